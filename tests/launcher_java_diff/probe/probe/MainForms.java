package probe;

/** Main classes that java checks and runs in different ways; each names its form. */
final class MainForms {
  private MainForms() {}
}

/** main is not static: refused by java 17, run by java 25. */
class NotStatic {
  public void main(String[] args) throws Exception {
    Probe.record(NotStatic.class, args);
  }
}

/** main returns a value. */
class ReturnsInt {
  public static int main(String[] args) {
    return 0;
  }
}

/** main is private. */
class PrivateMain {
  private static void main(String[] args) throws Exception {
    Probe.record(PrivateMain.class, args);
  }
}

/** main takes no arguments: refused by java 17, run by java 25. */
class NoArguments {
  public static void main() throws Exception {
    Probe.record(NoArguments.class, new String[0]);
  }
}

/** The class cannot be initialised. */
class BadInit {
  static final int VALUE = Integer.parseInt("not a number");

  public static void main(String[] args) {
    System.out.println(VALUE);
  }
}

/** main throws. */
class Throws {
  public static void main(String[] args) {
    throw new IllegalStateException("thrown by main");
  }
}

/** main ends the process with its own exit code. */
class Exits {
  public static void main(String[] args) {
    System.out.println("exiting with 3");
    System.exit(3);
  }
}

/** main returns while another thread still has work to do. */
class ThreadAfterMain {
  public static void main(String[] args) {
    Thread worker = new Thread(() -> {
      try {
        Thread.sleep(200);
      } catch (InterruptedException e) {
        return;
      }
      System.out.println("worker done");
    });
    System.out.println("main returns");
    worker.start();
  }
}
