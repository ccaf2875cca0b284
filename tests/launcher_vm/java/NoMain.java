public class NoMain {
  public static void other(String[] args) {}
}
