package probe;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.TreeSet;

/**
 * What a main class sees, written to the file named by ZANDREL_PROBE_RECORD: its name, its
 * arguments, its module, the assertion state, every system property, the VM's input
 * arguments and the boot layer's modules. One line on standard output says it ran; nothing
 * goes to standard error.
 */
public final class Probe {
  private Probe() {}

  public static void record(Class<?> main, String[] args) throws IOException {
    System.out.println("probe ran: " + main.getName());
    String path = System.getenv("ZANDREL_PROBE_RECORD");
    if (path == null || path.isEmpty()) return;
    List<String> lines = new ArrayList<>();
    lines.add("main " + main.getName());
    lines.add("args " + args.length);
    for (String arg : args) lines.add("arg " + escape(arg));
    String module = main.getModule().getName();
    lines.add("module " + (module == null ? "(unnamed)" : module));
    lines.add("assertions main " + main.desiredAssertionStatus()
        + ", probe " + Probe.class.desiredAssertionStatus()
        + ", system " + Map.class.desiredAssertionStatus());
    TreeMap<String, String> properties = new TreeMap<>();
    for (String name : System.getProperties().stringPropertyNames())
      properties.put(name, System.getProperty(name));
    for (Map.Entry<String, String> p : properties.entrySet())
      lines.add("property " + p.getKey() + "=" + escape(p.getValue()));
    for (String input : inputArguments()) lines.add("input " + escape(input));
    TreeSet<String> modules = new TreeSet<>();
    for (Module m : ModuleLayer.boot().modules()) modules.add(m.getName());
    lines.add("modules " + String.join(",", modules));
    try (PrintStream out = new PrintStream(new FileOutputStream(path), true, "UTF-8")) {
      for (String line : lines) out.print(line + "\n");
    }
  }

  // Through reflection: with --limit-modules the management module may be absent.
  private static List<String> inputArguments() {
    List<String> result = new ArrayList<>();
    try {
      Class<?> factory = Class.forName("java.lang.management.ManagementFactory");
      Object bean = factory.getMethod("getRuntimeMXBean").invoke(null);
      Method get = Class.forName("java.lang.management.RuntimeMXBean")
          .getMethod("getInputArguments");
      for (Object o : (List<?>) get.invoke(bean)) result.add(String.valueOf(o));
    } catch (ReflectiveOperationException | LinkageError e) {
      result.add("(no management: " + e.getClass().getSimpleName() + ")");
    }
    return result;
  }

  private static String escape(String text) {
    StringBuilder b = new StringBuilder();
    for (char c : text.toCharArray()) {
      if (c == '\\') b.append("\\\\");
      else if (c < 32) b.append(String.format("\\x%02x", (int) c));
      else b.append(c);
    }
    return b.toString();
  }
}
