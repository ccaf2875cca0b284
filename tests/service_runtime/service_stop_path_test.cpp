// The stop sequence in console mode, driven through the console control routine in a
// process of its own: this program runs itself again as the child, which links the
// service runtime, supervises the recording stand-in for the launcher and then receives
// Ctrl+Break and Ctrl+C (twice) as the console would hand them over.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "service/common/service_context.h"
#include "service/common/event_reporting.h"
#include "service/runtime/launcher_command_line.h"
#include "service/runtime/service_entry.h"
#include "service/runtime/service_run.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/patience.h"

namespace {

const char kModuleVariable[] = "ZANDREL_STOP_PATH_MODULE";
const char kServiceVariable[] = "ZANDREL_STOP_PATH_SERVICE";
const char kRecordVariable[] = "ZANDREL_STOP_PATH_RECORD";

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
                                   ServiceContext* context) {
  context->consoleMode = true;
  context->events = events;
  snprintf(context->modulePath, sizeof context->modulePath, "%s", module);
  snprintf(context->serviceName, sizeof context->serviceName, "%s", service);
  LauncherBaseNameOf(module, context->launcherBaseName, sizeof context->launcherBaseName);
  return *context;
}

// The child's run, active for the console control routine as under -console.
struct ConsoleRun {
  ConsoleRun(const char* module, const char* service)
      : events(context.serviceName, true),
        run(MakeConsoleContext(module, service, &events, &context)) {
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
  int breakAnswer = ConsoleControlHandler(CTRL_BREAK_EVENT);
  int ctrlCAnswer = ConsoleControlHandler(CTRL_C_EVENT);
  int againAnswer = ConsoleControlHandler(CTRL_C_EVENT);
  loop.join();
  console.End();
  printf("done\n");
  printf("break %d\nctrl-c %d\nagain %d\n", breakAnswer, ctrlCAnswer, againAnswer);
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
  printf("ctrl-c %d\n", static_cast<int>(ConsoleControlHandler(CTRL_C_EVENT)));
  fflush(stdout);
  // The stop has told the loop once its stop command runs; the stop's end waits for the
  // loop.
  if (!WaitUntil([&] { return ReadText(record).find("-stop") != std::string::npos; })) {
    printf("the stop command did not start\n");
  }
  console.run.Supervise(0, nullptr);
  console.End();
  printf("done\n");
  fflush(stdout);
}

TEST(StopPathTest, AStopBeforeTheLoopKeepsItFromStartingTheLauncher) {
  Installation installation(LauncherKind::kRecording);
  ASSERT_TRUE(installation.ready());
  std::string name = UniqueServiceName("EarlyStop");
  RunOptions options;
  options.environment = {{kModuleVariable, installation.Wrapper()},
                         {kServiceVariable, name},
                         {kRecordVariable, installation.BinDirectory() + "\\recorded-launches.txt"}};
  ProcessResult result = RunProcess(
      {BinaryPath("service_stop_path_test"), "--gtest_filter=StopPathChild.StopBeforeTheLoop"},
      options);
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
  RunOptions options;
  options.environment = {{kModuleVariable, installation.Wrapper()},
                         {kServiceVariable, name},
                         {kRecordVariable, installation.BinDirectory() + "\\recorded-launches.txt"}};
  ProcessResult result = RunProcess(
      {BinaryPath("service_stop_path_test"), "--gtest_filter=StopPathChild.Run"}, options);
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
  EXPECT_TRUE(Contains(out, "break 0\nctrl-c 1\nagain 1\n")) << out;
  EXPECT_TRUE(Contains(out, "CreateProcess: \"" + installation.BinDirectory() +
                                "\\zandrel.exe\" \"zandrel.exe -Xmx64m -nohup -stop  -username "
                                "admin -password ********\"\nzandrel process id is " +
                                stopPid + "\n"))
      << out;
  EXPECT_TRUE(Contains(out, "Stop exit code is 0.\ndone\n")) << out;
  EXPECT_FALSE(Contains(out, "secret")) << out;
}

}  // namespace
