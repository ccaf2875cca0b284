package probe;

/** A main class named in the words (and the jar's Main-Class). */
public final class Other {
  public static void main(String[] args) throws Exception {
    Probe.record(Other.class, args);
  }
}
