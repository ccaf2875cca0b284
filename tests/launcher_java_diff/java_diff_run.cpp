/*
 * Runs the command lines of DiffCases that fit a JDK through its java and through the launcher,
 * and collects where the two differ. CompareWithJava lays out one DiffInstallation per worker; the
 * workers take case numbers from a shared counter, run java and then the launcher in their own
 * tree, and add to the results under one mutex. Text that changes from run to run is removed
 * before the comparison. FindDeliberate then looks a difference up among the accepted rows, and
 * DescribeDifference puts it into words.
 */
#include "tests/launcher_java_diff/java_diff_run.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

const char kMainClass[] = "com.quorbel.kvd.ZandrelServer";

// Argument files in bin/, named by the cases as @<name>.
const struct {
  const char* name;
  const char* text;
} kArgumentFiles[] = {
    {"props.args", "-Dfrom.file=1 -Dsecond=two\n"},
    {"quoted.args", "-Dquoted=\"a b c\" '-Dsingle=x y'\n# a comment -Dnot.this=1\n-Dafter=1\n"},
    {"continued.args", "-Dlong=abc\\\n    def -Dnext=1\n"},
    {"classpath.args", "-cp ../apps/probe.jar\n"},
    {"main.args", "-Dm=1 -cp ../lib probe.Other from-file\n"},
    {"nested.args", "@props.args -Dnested=1\n"},
    {"empty.args", ""},
    {"dangling.args", "-Dbefore=1 -cp\n"},
    {"jar.args", "-jar ../apps/probe.jar\n"},
    {"version.args", "-version\n"},
};

// A program in one source file, for java's source-file mode.
const char kSourceProgram[] =
    "public class Hello {\n"
    "  public static void main(String[] args) {\n"
    "    System.out.println(\"source ran with \" + args.length + \" arguments\");\n"
    "  }\n"
    "}\n";

// The launcher under test: the one built beside the test, or ZANDREL_JAVA_DIFF_LAUNCHER
// (another build, to count what an earlier launcher did differently).
std::string LauncherUnderTest() {
  // A variable that is set but empty counts as unset, so the launcher built beside the test is
  // used.
  const char* other = std::getenv("ZANDREL_JAVA_DIFF_LAUNCHER");
  return other != nullptr && *other != '\0' ? other : BinaryPath("zandrel");
}

// Gives an empty string for no words. The words can be told apart again only because none holds a
// blank; both java.args and the keys of the deliberate differences are made this way.
std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The first line of standard error, and before it the notices of the variables read
// ("NOTE: Picked up JDK_JAVA_OPTIONS: ...", "Picked up JAVA_TOOL_OPTIONS: ..."), which
// would otherwise hide every message that follows them.
std::string FirstErrorLine(const std::string& text) {
  size_t start = 0;
  // Steps over whole notice lines only. A notice without a line break ends the loop, since find
  // would give npos and the next start would wrap to 0, for ever.
  while ((text.compare(start, 10, "Picked up ") == 0 ||
          text.compare(start, 16, "NOTE: Picked up ") == 0) &&
         text.find('\n', start) != std::string::npos)
    start = text.find('\n', start) + 1;
  // The text is taken from 0, not from start, so the notices stay in the comparison: "NOTE: Picked
  // up A\nError: B\nmore" gives "NOTE: Picked up A\nError: B".
  return text.substr(0, text.find('\n', start));
}

// The VM's log decorations start with its uptime ("[0.003s]"), which no two runs share.
std::string WithoutUptimes(const std::string& text) {
  // The first group holds the line break before the bracket and $1 puts it back, so lines are not
  // joined. "[0.003s][info][gc]" becomes "[uptime][info][gc]"; a time further along a line is left
  // as it is.
  static const std::regex kUptime("(^|\n)\\[[0-9]+\\.[0-9]+s\\]");
  return std::regex_replace(text, kUptime, "$1[uptime]");
}

// Where the VM puts its heap, and so its compressed pointers' mode, depends on the
// address space the process leaves free, which the sanitizers' shadow memory in the
// test build of the launcher takes a share of: not something the launcher decides.
std::string WithoutHeapPlacement(const std::string& record) {
  static const std::regex kMode("property java\\.vm\\.compressedOopsMode=[^\n]*\n");
  return std::regex_replace(record, kMode, "");
}

// One installation that runs one case at a time: the launcher, its configuration, the
// probe's classes in lib/, its jars in apps/ and the argument files in bin/.
class DiffInstallation {
 public:
  // LayOut runs in the body, not in the initializer list, because it writes to tree, which is
  // declared last and so is constructed after ready_.
  explicit DiffInstallation(const std::string& jdk) : jdk_(jdk) { ready_ = LayOut(); }

  bool ready() const { return ready_; }

  // The two words added at the end are those the launcher adds itself. If the case already names a
  // main class or a jar, java hands them to the program as arguments.
  Observation RunJava(const DiffCase& c) {
    std::vector<std::string> argv = {jdk_ + "/bin/java"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    argv.push_back("-Djava.class.path=" + tree.Path("lib"));
    argv.push_back(kMainClass);
    return Observe(argv, c, "");
  }

  // The configuration is written anew for each case and lies in the shared tree, so two cases must
  // not run in one installation at once.
  Observation RunLauncher(const DiffCase& c) {
    std::string javaArgs = Join(c.words);
    std::string classPath = tree.Path("lib");
    tree.WriteFile("config/jvm.config", "java.home=" + jdk_ + "\njava.args=" + javaArgs +
                                            "\njava.class.path=" + classPath + "\n");
    return Observe({tree.Path("bin/zandrel"), "start"}, c,
                   jdk_ + "\n" + javaArgs + "\n" + classPath + "\n");
  }

 private:
  bool LayOut() {
    std::vector<int> ports = FindFreePorts(2);
    std::error_code error;
    std::filesystem::copy(BinaryPath("java-diff-probe"), tree.root(),
                          std::filesystem::copy_options::recursive, error);
    if (ports.size() != 2 || error) return false;
    bool written = tree.CopyFileFrom(LauncherUnderTest(), "bin/zandrel") &&
                   tree.WriteFile("config/application.properties",
                                  "zandrel.httpPort=" + std::to_string(ports[0]) +
                                      "\nzandrel.shutdownPort=" + std::to_string(ports[1]) +
                                      "\nzandrel.host=localhost\nzandrel.ip=127.0.0.1\n") &&
                   tree.WriteFile("apps/corrupt.jar", "not a jar\n") &&
                   tree.WriteFile("apps/Hello.java", kSourceProgram) &&
                   tree.WriteFile("bin/vm.options", "-Dfrom.vm.options=1\n");
    // Once a write has failed, the && skips the remaining ones and the result stays false.
    for (const auto& file : kArgumentFiles)
      written = written && tree.WriteFile(std::string("bin/") + file.name, file.text);
    return written;
  }

  // Runs one program; |header| is what the launcher prints before anything else.
  Observation Observe(const std::vector<std::string>& argv, const DiffCase& c,
                      const std::string& header) {
    // Java and the launcher write to the same record. Without this, a launcher that stops before
    // the program starts would be credited with the record of the java run before it.
    tree.Remove("record.txt");
    RunOptions options;
    options.directory = tree.Path("bin");
    // These variables would carry the tester's own settings into both runs. A case that needs one
    // of them sets it through its environment below.
    options.unsetEnvironment = {"JAVA_HOME",         "_JAVA_LAUNCHER_DEBUG", "JDK_ALTERNATE_VM",
                                "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS",        "JDK_JAVA_OPTIONS",
                                "NOTIFY_SOCKET",     "ASAN_OPTIONS",         "CLASSPATH"};
    options.environment = c.environment;
    options.environment.emplace_back("ZANDREL_PROBE_RECORD", tree.Path("record.txt"));
    ProcessResult result = RunProcess(argv, options);
    Observation seen;
    seen.finished = result.started && !result.timedOut;
    if (!result.started) seen.why = "not started: " + result.err;
    if (result.timedOut) seen.why = "killed after " + std::to_string(options.timeoutMs) + " ms";
    seen.exitCode = result.exitCode;
    seen.out = result.out;
    // The header goes only if it matches in full at the very start; otherwise it stays and shows
    // up as a difference in standard output.
    if (!header.empty() && seen.out.compare(0, header.size(), header) == 0)
      seen.out.erase(0, header.size());
    seen.out = WithoutUptimes(seen.out);
    seen.firstErrorLine = WithoutUptimes(FirstErrorLine(result.err));
    seen.view = WithoutHeapPlacement(tree.ReadFile("record.txt"));
    return seen;
  }

  std::string jdk_;
  bool ready_ = false;
  TempTree tree;
};

unsigned DifferingAspects(const Observation& a, const Observation& b) {
  unsigned aspects = 0;
  if (a.exitCode != b.exitCode) aspects |= kExitCode;
  if (a.out != b.out) aspects |= kStandardOutput;
  if (a.firstErrorLine != b.firstErrorLine) aspects |= kFirstErrorLine;
  if (a.view != b.view) aspects |= kProgramView;
  return aspects;
}

// The lines of |a| that |b| lacks.
std::vector<std::string> MissingLines(const std::string& a, const std::string& b) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < a.size()) {
    size_t end = a.find('\n', start);
    if (end == std::string::npos) end = a.size();
    std::string line = a.substr(start, end - start);
    // The line breaks around both texts make this a match of whole lines: "arg a" is not found in
    // "arg ab". Order and repetition do not count, so a line that stands twice in one text and
    // once in the other is not missing.
    if (("\n" + b + "\n").find("\n" + line + "\n") == std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The lines only one of the two texts has.
std::vector<std::string> OneSidedLines(const std::string& a, const std::string& b) {
  std::vector<std::string> lines = MissingLines(a, b);
  std::vector<std::string> more = MissingLines(b, a);
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

std::string Marked(const std::vector<std::string>& lines, const char* mark) {
  std::string text;
  for (const std::string& line : lines) text += std::string("      ") + mark + " " + line + "\n";
  return text;
}

std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text.substr(0, 400)) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
  return "\"" + shown + (text.size() > 400 ? "...\"" : "\"");
}

}  // namespace

// A case without words but with a variable has a key that begins with a blank, as in "
// {JDK_JAVA_OPTIONS=-p}"; a row for it must be written the same way.
std::string CaseKey(const DiffCase& c) {
  std::string key = Join(c.words);
  for (const auto& variable : c.environment)
    key += " {" + variable.first + "=" + variable.second + "}";
  return key;
}

// The names stand in the order of the aspect bits, lowest first. Bits 0 and 2 together give "exit
// code, first error line".
std::string AspectNames(unsigned aspects) {
  static const char* const kNames[] = {"exit code", "standard output", "first error line",
                                       "what the program sees"};
  std::string names;
  for (unsigned i = 0; i < 4; ++i)
    if (aspects & (1u << i)) names += std::string(names.empty() ? "" : ", ") + kNames[i];
  return names;
}

// The first row that fits wins, and null means the difference is not accepted.
const DeliberateDifference* FindDeliberate(const Difference& difference, int jdk) {
  std::string key = CaseKey(*difference.diffCase);
  std::vector<std::string> oneSided = OneSidedLines(difference.java.view, difference.launcher.view);
  for (const DeliberateDifference& row : DeliberateDifferences()) {
    if (row.jdk != 0 && row.jdk != jdk) continue;
    if (std::string(row.family) != difference.diffCase->family) continue;
    if (row.key != nullptr && key != row.key) continue;
    // The aspects must be equal, not just included: a row for the program's view alone does not
    // excuse a case whose exit code differs too.
    if (row.aspects != difference.aspects) continue;
    if (row.viewLines != nullptr) {
      std::regex pattern(row.viewLines);
      bool all = std::all_of(oneSided.begin(), oneSided.end(), [&](const std::string& line) {
        // The pattern has to cover the whole line. One line outside it, say a changed property
        // beside "args 3", rejects the row.
        return std::regex_match(line, pattern);
      });
      if (!all) continue;
    }
    return &row;
  }
  return nullptr;
}

// Needs at least one job, since with 0 no worker starts and nothing is compared. Differences come
// back in the order of the cases, while the unfinished ones stand in the order they ended.
std::vector<Difference> CompareWithJava(const std::string& jdk, int major, unsigned jobs, int* runs,
                                        std::vector<std::string>* unfinished) {
  std::vector<const DiffCase*> cases;
  for (const DiffCase& c : DiffCases())
    if (c.onlyJdk == 0 || c.onlyJdk == major) cases.push_back(&c);
  *runs = static_cast<int>(cases.size());
  std::vector<Difference> differences;
  std::mutex mutex;
  std::atomic<size_t> next{0};
  // Every installation is laid out before any program starts: a child forked while
  // another thread still holds a copied launcher open for writing would keep that file
  // busy, and its exec would fail.
  std::vector<std::unique_ptr<DiffInstallation>> installations;
  for (unsigned j = 0; j < jobs; ++j) installations.emplace_back(new DiffInstallation(jdk));
  auto work = [&](DiffInstallation& installation) {
    // Taking and raising the counter is one atomic step, so no case goes to two workers, and a
    // slow case holds up only its own worker.
    for (size_t i = next++; i < cases.size(); i = next++) {
      Difference difference;
      difference.diffCase = cases[i];
      if (installation.ready()) {
        difference.java = installation.RunJava(*cases[i]);
        difference.launcher = installation.RunLauncher(*cases[i]);
      } else {
        difference.java.why = difference.launcher.why = "the installation was not laid out";
      }
      difference.aspects = DifferingAspects(difference.java, difference.launcher);
      // The lock is taken after both programs have ended, so the runs themselves go on side by
      // side.
      std::lock_guard<std::mutex> lock(mutex);
      if (!difference.java.finished || !difference.launcher.finished)
        unfinished->push_back(CaseKey(*cases[i]) + " (java: " + difference.java.why +
                              "; launcher: " + difference.launcher.why + ")");
      else if (difference.aspects != 0)
        differences.push_back(difference);
    }
  };
  std::vector<std::thread> threads;
  for (auto& installation : installations) threads.emplace_back(work, std::ref(*installation));
  // The workers hold references to locals of this function, so all must end before the results are
  // sorted and returned.
  for (std::thread& thread : threads) thread.join();
  // All case pointers lead into one vector, so comparing addresses compares positions in it.
  std::sort(differences.begin(), differences.end(),
            [](const Difference& a, const Difference& b) { return a.diffCase < b.diffCase; });
  return differences;
}

std::string DescribeDifference(const Difference& d) {
  std::string text = "[" + std::string(d.diffCase->family) + "] " + CaseKey(*d.diffCase) +
                     "\n    differs in: " + AspectNames(d.aspects) + "\n";
  if (d.aspects & kExitCode)
    text += "    exit code: java " + std::to_string(d.java.exitCode) + ", launcher " +
            std::to_string(d.launcher.exitCode) + "\n";
  if (d.aspects & kStandardOutput)
    text += "    standard output: java " + Shown(d.java.out) + "\n                     launcher " +
            Shown(d.launcher.out) + "\n";
  if (d.aspects & kFirstErrorLine)
    text += "    first error line: java " + Shown(d.java.firstErrorLine) +
            "\n                      launcher " + Shown(d.launcher.firstErrorLine) + "\n";
  if (d.aspects & kProgramView) {
    // An empty view means the program left no record. Listing the other side's lines would then
    // only print its whole record, so one sentence says who ran it.
    if (d.java.view.empty() || d.launcher.view.empty())
      text += std::string("    the program ran under ") +
              (d.java.view.empty() ? "the launcher" : "java") + " only\n";
    else
      text += "    the program saw (- java only, + launcher only):\n" +
              Marked(MissingLines(d.java.view, d.launcher.view), "-") +
              Marked(MissingLines(d.launcher.view, d.java.view), "+");
  }
  return text;
}
