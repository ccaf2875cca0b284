// main returns at once; a non-daemon thread ends the program after a few seconds.
public class Waits {
  public static void main(String[] args) {
    Thread worker = new Thread(() -> {
      try {
        Thread.sleep(Integer.parseInt(args[0]));
      } catch (InterruptedException e) {
        return;
      }
      System.out.println("worker done");
    });
    worker.start();
    System.out.println("main done");
  }
}
