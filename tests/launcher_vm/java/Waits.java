// main returns at once; a non-daemon thread ends the program after a few seconds. The
// worker says when main's thread has ended: the launcher detaches that thread only after
// it has done what follows main's return (the start signal and its console handler), so a
// test that interrupts after that line knows the handler is in place.
public class Waits {
  public static void main(String[] args) {
    Thread mainThread = Thread.currentThread();
    Thread worker = new Thread(() -> {
      try {
        mainThread.join();
        System.out.println("main returned");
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
