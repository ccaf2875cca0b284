// Java 25 runs an instance main without arguments; the launcher must run it the same way.
public class InstanceMain {
  void main() {
    System.out.println("instance main ran");
  }
}
