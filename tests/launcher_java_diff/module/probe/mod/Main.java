package probe.mod;

/** The main class of the module. */
public final class Main {
  public static void main(String[] args) throws Exception {
    probe.Probe.record(Main.class, args);
  }
}
