// main returns while a non-daemon thread keeps the program alive.
public class Lingers {
  public static void main(String[] args) {
    Thread worker = new Thread(() -> {
      try {
        Thread.sleep(1500);
      } catch (InterruptedException e) {
        return;
      }
      System.out.println("worker done");
    });
    worker.start();
    System.out.println("main done");
  }
}
