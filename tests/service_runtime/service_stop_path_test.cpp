// The stop sequence in console mode, driven through the console control routine in a
// process of its own: this program runs itself again as the child, which links the
// service runtime, supervises a stand-in for the launcher and then receives a console
// control event as the console would hand it over, on a thread of its own. Each of the
// five events is sent so, Ctrl+Break and shutdown among them, which nothing here can
// deliver from outside.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rules/launcher_command_line.h"
#include "service/common/event_reporting.h"
#include "service/common/service_context.h"
#include "service/runtime/service_entry.h"
#include "service/runtime/service_run.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "tests/service_runtime/scripted_launcher_support.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/scripted_launcher/system_clock_ms.h"

namespace {

const char kModuleVariable[] = "ZANDREL_STOP_PATH_MODULE";
const char kServiceVariable[] = "ZANDREL_STOP_PATH_SERVICE";
const char kRecordVariable[] = "ZANDREL_STOP_PATH_RECORD";
const char kEventVariable[] = "ZANDREL_STOP_PATH_EVENT";

std::string ReadText(const std::string& path) {
  std::string text;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  fclose(file);
  return text;
}

// A console-mode context as the wrapper's entry makes it, for the service and wrapper the
// parent named.
ServiceContext& MakeConsoleContext(const char* module, const char* service, EventSink* events,
                                   ServiceContext* context, bool consoleMode = true) {
  context->consoleMode = consoleMode;
  context->events = events;
  snprintf(context->modulePath, sizeof context->modulePath, "%s", module);
  snprintf(context->serviceName, sizeof context->serviceName, "%s", service);
  LauncherBaseNameOf(module, context->launcherBaseName, sizeof context->launcherBaseName);
  return *context;
}

// The child's run, active for the console control routine as under -console.
struct ConsoleRun {
  // |consoleMode| false: the run as the service's, with no service manager to report to.
  ConsoleRun(const char* module, const char* service, bool consoleMode = true)
      : events(context.serviceName, consoleMode),
        run(MakeConsoleContext(module, service, &events, &context, consoleMode)) {
    SetActiveServiceRun(&run);
  }
  void End() {
    SetActiveServiceRun(nullptr);
    run.WaitForEnd();
  }
  ServiceContext context;
  EventLogSink events;
  ServiceRun run;
};

// Set by the stand-in once its server "runs".
bool StartEventIsSet(const char* service) {
  std::string name = std::string(service) + "-StartEvent";
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
  if (event == nullptr) return false;
  bool set = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  CloseHandle(event);
  return set;
}

// The child: only when the parent set the variables.
TEST(StopPathChild, Run) {
  const char* module = getenv(kModuleVariable);
  const char* service = getenv(kServiceVariable);
  const char* record = getenv(kRecordVariable);
  if (module == nullptr || service == nullptr || record == nullptr) GTEST_SKIP();
  ConsoleRun console(module, service);
  static char extra[] = "-Dextra=1";
  static char* extraArguments[] = {extra};
  std::thread loop([&console] { console.run.Supervise(1, extraArguments); });
  // Running once the stand-in has written its record and set the start event.
  if (!WaitUntil([&] {
        return Lines(ReadText(record)).size() >= 3 && StartEventIsSet(service);
      })) {
    printf("the launcher did not finish starting\n");
  }
  // The answers are printed once the stop has ended: printed at once, they could land
  // between the lines the stop sequence prints on its own thread.
  int ctrlCAnswer = ConsoleControlHandler(CTRL_C_EVENT);
  int againAnswer = ConsoleControlHandler(CTRL_C_EVENT);
  loop.join();
  console.End();
  printf("done\n");
  printf("ctrl-c %d\nagain %d\n", ctrlCAnswer, againAnswer);
  fflush(stdout);
}

// The child for a Ctrl+C that comes before the loop has made its events: the stop starts
// first, then the loop must return without starting a launcher of its own.
TEST(StopPathChild, StopBeforeTheLoop) {
  const char* module = getenv(kModuleVariable);
  const char* service = getenv(kServiceVariable);
  const char* record = getenv(kRecordVariable);
  if (module == nullptr || service == nullptr || record == nullptr) GTEST_SKIP();
  ConsoleRun console(module, service);
  // On a thread of its own, as the console calls it: it returns once the stop has ended,
  // and the stop's end waits for the loop.
  int answer = -1;
  std::thread handler([&answer] { answer = ConsoleControlHandler(CTRL_C_EVENT); });
  // The stop has told the loop once its stop command runs.
  if (!WaitUntil([&] { return ReadText(record).find("-stop") != std::string::npos; })) {
    printf("the stop command did not start\n");
  }
  console.run.Supervise(0, nullptr);
  handler.join();
  console.End();
  printf("ctrl-c %d\ndone\n", answer);
  fflush(stdout);
}

// The first process id after |kind| ("start", "grandchild") in the scripted stand-in's
// record; 0 when none.
DWORD RecordedId(const std::string& record, const std::string& kind) {
  for (const std::string& line : Lines(ReadText(record))) {
    if (line.rfind(kind + " ", 0) == 0) return std::stoul(line.substr(kind.size() + 1));
  }
  return 0;
}

// The child for one console control event (its type in the variable): once the scripted
// stand-in runs (with a grandchild, and a stop that takes it seconds), the event comes on
// a thread of its own, as the console sends it. What the child saw when the routine
// returned, or that it had not returned once the run was over, is printed at the end.
TEST(StopPathChild, Event) {
  const char* module = getenv(kModuleVariable);
  const char* service = getenv(kServiceVariable);
  const char* record = getenv(kRecordVariable);
  const char* event = getenv(kEventVariable);
  if (module == nullptr || service == nullptr || record == nullptr || event == nullptr) {
    GTEST_SKIP();
  }
  ConsoleRun console(module, service);
  std::thread loop([&console] { console.run.Supervise(0, nullptr); });
  if (!WaitUntil([&] {
        return RecordedId(record, "grandchild") != 0 && StartEventIsSet(service);
      })) {
    printf("the launcher did not finish starting\n");
  }
  ProcessWatch launcher(RecordedId(record, "start"));
  ProcessWatch grandchild(RecordedId(record, "grandchild"));
  DWORD type = static_cast<DWORD>(atoi(event));
  struct Seen {
    std::atomic<bool> returned{false};
    int answer = -1;
    unsigned long long atMs = 0;
    bool launcherEnded = false, grandchildEnded = false;
  } seen;
  std::thread handler([&, type] {
    seen.answer = ConsoleControlHandler(type);
    seen.atMs = SystemClockMs();
    seen.launcherEnded = launcher.Ended(0);
    seen.grandchildEnded = grandchild.Ended(0);
    seen.returned = true;
  });
  loop.join();
  console.End();
  bool treeGone = launcher.Ended(0) && grandchild.Ended(0);
  // Ctrl+C and Ctrl+Break are to return, the others never; the run is over either way.
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || seen.returned) {
    handler.join();
    printf("returned %d at %llu; launcher ended %d, grandchild ended %d\n", seen.answer,
           seen.atMs, seen.launcherEnded, seen.grandchildEnded);
  } else {
    // It waits for the process's end; the program's exit ends it with the run's code.
    handler.detach();
    printf("still in the routine once the run was over\n");
  }
  printf("tree gone %d\nexit code %d\n", treeGone, console.run.ConsoleExitCode());
  fflush(stdout);
}

// The child for the pre-shutdown control, run as the service's run (not in console mode)
// with StopOnPreshutdown and the stand-in ignoring its stop: the control starts the stop
// sequence, which lasts the whole StopTimeout before it terminates the launcher.
TEST(StopPathChild, Preshutdown) {
  const char* module = getenv(kModuleVariable);
  const char* service = getenv(kServiceVariable);
  const char* record = getenv(kRecordVariable);
  if (module == nullptr || service == nullptr || record == nullptr) GTEST_SKIP();
  ConsoleRun run(module, service, false);
  std::thread loop([&run] { run.run.Supervise(0, nullptr); });
  if (!WaitUntil([&] { return RecordedId(record, "start") != 0 && StartEventIsSet(service); })) {
    printf("the launcher did not finish starting\n");
  }
  ProcessWatch launcher(RecordedId(record, "start"));
  unsigned long long controlAtMs = SystemClockMs();
  ServiceControlHandler(SERVICE_CONTROL_PRESHUTDOWN);
  loop.join();
  run.End();
  printf("stopped after %llu ms; launcher exit code %lu\n", SystemClockMs() - controlAtMs,
         static_cast<unsigned long>(launcher.ExitCode()));
  fflush(stdout);
}

// Runs the child |child| of this program for the service |name| of |installation|, whose
// stand-in records into |record| (a file of its bin directory), with |extra| variables.
ProcessResult RunChild(const char* child, Installation& installation, const std::string& name,
                       const std::string& record,
                       std::vector<std::pair<std::string, std::string>> extra = {}) {
  RunOptions options;
  options.environment = {{kModuleVariable, installation.Wrapper()},
                         {kServiceVariable, name},
                         {kRecordVariable, installation.BinDirectory() + "\\" + record}};
  options.environment.insert(options.environment.end(), extra.begin(), extra.end());
  return RunProcess({BinaryPath("service_stop_path_test"), std::string("--gtest_filter=") + child},
                    options);
}

TEST(StopPathTest, AStopBeforeTheLoopKeepsItFromStartingTheLauncher) {
  Installation installation(LauncherKind::kRecording);
  ASSERT_TRUE(installation.ready());
  std::string name = UniqueServiceName("EarlyStop");
  ProcessResult result =
      RunChild("StopPathChild.StopBeforeTheLoop", installation, name, "recorded-launches.txt");
  EXPECT_FALSE(result.timedOut) << "the child did not finish";
  EXPECT_EQ(result.exitCode, 0u) << result.out << result.err;
  std::string recorded = installation.RecordedLaunches();
  EXPECT_TRUE(Contains(recorded, "-stop")) << recorded;
  EXPECT_FALSE(Contains(recorded, "-ntservice")) << recorded;
  EXPECT_TRUE(Contains(result.out, "ctrl-c 1\n")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Stop exit code is 0.\n")) << result.out;
  EXPECT_TRUE(Contains(result.out, "done\n")) << result.out;
}

TEST(StopPathTest, CtrlCRunsTheStopCommandOnceAndPrintsTheExitCode) {
  Installation installation(LauncherKind::kRecording);
  ASSERT_TRUE(installation.ready());
  std::string name = UniqueServiceName("StopPath");
  ASSERT_TRUE(CreateRegistryKey(ServiceKeyPath(name)));
  ASSERT_TRUE(WriteRegistryString(ServiceKeyPath(name), "Parameters",
                                  "-Xmx64m\t-username\tadmin\t-password\tsecret"));
  ProcessResult result =
      RunChild("StopPathChild.Run", installation, name, "recorded-launches.txt");
  DeleteRegistryKey(ServiceKeyPath(name));
  EXPECT_FALSE(result.timedOut) << "the child did not finish";
  EXPECT_EQ(result.exitCode, 0u) << result.out << result.err;

  std::vector<std::string> recorded = Lines(installation.RecordedLaunches());
  ASSERT_EQ(recorded.size(), 6u) << installation.RecordedLaunches();
  EXPECT_EQ(recorded[1], "cmdline zandrel.exe -Xmx64m -Dextra=1 -nohup -ntservice \"" + name +
                             "-StartEvent\" -startByNTService ");
  EXPECT_EQ(recorded[4],
            "cmdline zandrel.exe -Xmx64m -nohup -stop  -username admin -password secret")
      << "the stop line keeps the password and carries no extra argument";
  EXPECT_EQ(recorded[5], "cwd " + installation.BinDirectory());
  std::string stopPid = recorded[3].substr(std::string("launch ").size());

  std::string out = result.out;
  EXPECT_TRUE(Contains(out, "ctrl-c 1\nagain 1\n")) << out;
  EXPECT_TRUE(Contains(out, "CreateProcess: \"" + installation.BinDirectory() +
                                "\\zandrel.exe\" \"zandrel.exe -Xmx64m -nohup -stop  -username "
                                "admin -password ********\"\nzandrel process id is " +
                                stopPid + "\n"))
      << out;
  EXPECT_TRUE(Contains(out, "Stop exit code is 0.\ndone\n")) << out;
  EXPECT_FALSE(Contains(out, "secret")) << out;
}

struct EventCase {
  const char* name;
  DWORD type;
  bool returns;  // Ctrl+C and Ctrl+Break; the others end the process instead
};

class ConsoleEventTest : public testing::TestWithParam<EventCase> {};

// Every event stops the run as a service stop does, once: the stop command, the launcher
// given the seconds it takes, its grandchild ended with it, exit code 0. The routine
// returns only after all of that, or (close, log-off, shutdown) not at all.
TEST_P(ConsoleEventTest, RunsTheStopToItsEndBeforeTheRoutineReturns) {
  const EventCase& c = GetParam();
  ScriptedInstallation installation({"grandchild start linger 2000 until-stop"});
  ASSERT_TRUE(installation.scripted());
  std::string name = UniqueServiceName(std::string("Event") + c.name);
  ProcessResult result = RunChild("StopPathChild.Event", installation, name, "launches.txt",
                                  {{kEventVariable, std::to_string(c.type)}});
  EXPECT_FALSE(result.timedOut) << "the child did not finish";
  EXPECT_EQ(result.exitCode, 0u) << result.out << result.err;

  std::string out = result.out;
  EXPECT_TRUE(installation.StopCommandRan()) << installation.tree().ReadFile("bin/launches.txt");
  std::vector<ScriptedInstallation::Launch> launches = installation.Launches();
  ASSERT_EQ(launches.size(), 1u) << installation.tree().ReadFile("bin/launches.txt");
  ASSERT_NE(launches[0].endMs, 0u) << "the launcher was terminated instead of ending";
  EXPECT_TRUE(Contains(out, "Stop exit code is 0.\n")) << out;
  EXPECT_TRUE(Contains(out, "tree gone 1\nexit code 0\n")) << out;
  size_t at = out.find("returned ");
  if (!c.returns) {
    EXPECT_EQ(at, std::string::npos) << out;
    EXPECT_TRUE(Contains(out, "still in the routine once the run was over\n")) << out;
    return;
  }
  ASSERT_NE(at, std::string::npos) << out;
  unsigned long long returnedAtMs = 0;
  int answer = -1, launcherEnded = -1, grandchildEnded = -1;
  ASSERT_EQ(sscanf(out.c_str() + at, "returned %d at %llu; launcher ended %d, grandchild ended %d",
                   &answer, &returnedAtMs, &launcherEnded, &grandchildEnded),
            4)
      << out;
  EXPECT_EQ(answer, 1);
  EXPECT_GE(returnedAtMs, launches[0].endMs) << "returned before the launcher had ended";
  EXPECT_EQ(launcherEnded, 1);
  EXPECT_EQ(grandchildEnded, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Events, ConsoleEventTest,
    testing::Values(EventCase{"CtrlC", CTRL_C_EVENT, true},
                    EventCase{"CtrlBreak", CTRL_BREAK_EVENT, true},
                    EventCase{"Close", CTRL_CLOSE_EVENT, false},
                    EventCase{"Logoff", CTRL_LOGOFF_EVENT, false},
                    EventCase{"Shutdown", CTRL_SHUTDOWN_EVENT, false}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST(StopPathTest, ThePreshutdownControlRunsTheWholeStop) {
  ScriptedInstallation installation({"start ignore-stop"});
  ASSERT_TRUE(installation.scripted());
  std::string name = UniqueServiceName("Preshutdown");
  ASSERT_TRUE(CreateRegistryKey(ServiceKeyPath(name)));
  ASSERT_TRUE(WriteRegistryString(ServiceKeyPath(name), "StopTimeout", "60"));
  ASSERT_TRUE(WriteRegistryDword(ServiceKeyPath(name), "StopOnPreshutdown", 1));
  ProcessResult result =
      RunChild("StopPathChild.Preshutdown", installation, name, "launches.txt");
  DeleteRegistryKey(ServiceKeyPath(name));
  EXPECT_FALSE(result.timedOut) << "the child did not finish";
  EXPECT_EQ(result.exitCode, 0u) << result.out << result.err;
  EXPECT_TRUE(installation.StopCommandRan()) << installation.tree().ReadFile("bin/launches.txt");
  size_t at = result.out.find("stopped after ");
  ASSERT_NE(at, std::string::npos) << result.out;
  unsigned long long stoppedAfterMs = 0;
  unsigned long launcherExitCode = 0;
  ASSERT_EQ(sscanf(result.out.c_str() + at, "stopped after %llu ms; launcher exit code %lu",
                   &stoppedAfterMs, &launcherExitCode),
            2)
      << result.out;
  EXPECT_GE(stoppedAfterMs, 60000u) << "the stop had its whole StopTimeout";
  EXPECT_EQ(launcherExitCode, 727727u);
}

}  // namespace
