import java.io.InputStream;
import java.util.Optional;

// Reports what the VM was given, one line per argument: "<argument> <answer>". An argument
// "kind:subject" asks: prop:<name> (the system property), opens:<module>/<package> and
// exports:<module>/<package> (to this class's module), module:<name> (in the boot layer),
// reads:<module>/<other>, resource:<module>/<name> (the module holds it); any other
// argument is answered "arg".
public class Reports {
  static Optional<Module> find(String name) {
    return ModuleLayer.boot().findModule(name);
  }

  static String answer(String argument) throws Exception {
    int colon = argument.indexOf(':');
    if (colon < 0) return "arg";
    String subject = argument.substring(colon + 1);
    String[] parts = subject.split("/", 2);
    String second = parts.length > 1 ? parts[1] : "";
    Module self = Reports.class.getModule();
    switch (argument.substring(0, colon)) {
      case "prop":
        return String.valueOf(System.getProperty(subject));
      case "opens":
        return String.valueOf(find(parts[0]).map(m -> m.isOpen(second, self)).orElse(false));
      case "exports":
        return String.valueOf(find(parts[0]).map(m -> m.isExported(second, self)).orElse(false));
      case "module":
        return String.valueOf(find(subject).isPresent());
      case "reads":
        return String.valueOf(
            find(parts[0]).flatMap(m -> find(second).map(m::canRead)).orElse(false));
      case "resource":
        Optional<Module> module = find(parts[0]);
        if (!module.isPresent()) return "false";
        try (InputStream in = module.get().getResourceAsStream(second)) {
          return String.valueOf(in != null);
        }
      default:
        return "arg";
    }
  }

  public static void main(String[] args) throws Exception {
    for (String argument : args) System.out.println(argument + " " + answer(argument));
  }
}
