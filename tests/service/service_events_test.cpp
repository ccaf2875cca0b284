// What the service wrapper hands to the event log, and the message file that turns it into
// sentences. Wine's event log is a stub, so the events are read from its trace of
// ReportEventA: the test runs its children with the advapi and eventlog channels on, and
// their trace lands in the file tests/run_windows_test.sh named in ZANDREL_TRACE_FILE.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/common/event_ids.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/wine_trace.h"

namespace {

// One ReportEventA call as Wine traced it.
struct TracedEvent {
  // One of the EVENTLOG_*_TYPE values.
  unsigned type = 0;
  unsigned category = 0;
  uint32_t id = 0;
  // The number of strings the call announced. It is read from the call's own line, apart from
  // strings, so the tests can check both.
  unsigned count = 0;
  // Filled from the trace lines that follow the call, in the order they appear.
  std::vector<std::string> strings;
};

// The trace file as a Windows path; empty when the test runs without the wrapper script.
std::string TraceFilePath() {
  const char* path = getenv("ZANDREL_TRACE_FILE");
  // Only an absolute Unix path can be turned into a Z: path; anything else counts as no trace
  // file.
  if (path == nullptr || path[0] != '/') return "";
  // Wine maps drive Z: to the Unix root by default, so /tmp/trace.log becomes Z:\tmp\trace.log.
  std::string windowsPath = std::string("Z:") + path;
  for (char& c : windowsPath) {
    if (c == '/') c = '\\';
  }
  return windowsPath;
}

// Returns everything from byte |offset| to the end of the file, or an empty string when the file
// cannot be opened. Binary mode keeps offsets equal to byte counts, so they agree with FileSize.
std::string ReadFrom(const std::string& path, std::streamoff offset) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(offset);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Opens at the end, so the read position is the size. A file that does not exist yet counts as 0
// bytes, and reading then starts at its beginning.
std::streamoff FileSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<std::streamoff>(file.tellg()) : 0;
}

// Rebuilds the events from two kinds of trace line. A ReportEventA line starts a new event, and
// each ReportEventW line after it adds one string to the latest event; other lines are passed
// over. The order of the lines is therefore what ties strings to their event.
std::vector<TracedEvent> ParseEvents(const std::string& trace) {
  std::vector<TracedEvent> events;
  std::istringstream lines(trace);
  std::string line;
  const std::string call = ":fixme:advapi:ReportEventA (";
  const std::string text = ":eventlog:ReportEventW L\"";
  while (std::getline(lines, line)) {
    // The file is read in binary, so a carriage return may be left at the end. It has to go,
    // because the test for the closing quote looks at the last character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t at = line.find(call);
    if (at != std::string::npos) {
      std::vector<std::string> fields;
      std::istringstream list(line.substr(at + call.size()));
      std::string field;
      while (std::getline(list, field, ',')) fields.push_back(field);
      // The fields follow the parameters of ReportEventA: 0 is the handle, 1 the type, 2 the
      // category, 3 the event id, 4 the user SID and 5 the string count. A line cut off before the
      // count is skipped.
      if (fields.size() < 6) continue;
      TracedEvent event;
      // Base 16 accepts the 0x prefix, so a count traced as 0x000a is read as 10.
      event.type = strtoul(fields[1].c_str(), nullptr, 16);
      event.category = strtoul(fields[2].c_str(), nullptr, 16);
      event.id = strtoul(fields[3].c_str(), nullptr, 16);
      event.count = strtoul(fields[5].c_str(), nullptr, 16);
      events.push_back(event);
      continue;
    }
    at = line.find(text);
    // A string with no event before it has nowhere to go and is dropped, as is a line that lacks
    // the closing quote. Checking for the quote also guarantees that pop_back below has a
    // character to remove.
    if (at != std::string::npos && !events.empty() && line.back() == '"') {
      std::string quoted = line.substr(at + text.size());
      quoted.pop_back();
      // The trace shows the string in escaped form; undoing that lets the tests compare it with
      // the text that was passed, line breaks included.
      events.back().strings.push_back(UnescapeWineTraceString(quoted));
    }
  }
  return events;
}

class ServiceEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tracePath_ = TraceFilePath();
    // A skip in SetUp keeps the test body from running, so no test goes on with an empty path.
    if (tracePath_.empty()) GTEST_SKIP() << "run through run_with_trace.sh to see the events";
  }

  // Runs |argv| with the event channels traced; returns its result and its trace.
  ProcessResult RunTraced(const std::vector<std::string>& argv, std::string* trace) {
    // The trace file is shared by all runs and grows at its end. Its size has to be taken before
    // the child starts, so that only the new child's lines are returned.
    std::streamoff before = FileSize(tracePath_);
    RunOptions options;
    options.environment.push_back({"WINEDEBUG", "-all,fixme+advapi,+eventlog"});
    ProcessResult result = RunProcess(argv, options);
    *trace = ReadFrom(tracePath_, before);
    return result;
  }

  // Starts the probe with ProbeSource as the source name; |arguments| follow it and select what
  // the probe reports.
  ProcessResult RunProbe(const std::vector<std::string>& arguments, std::string* trace) {
    std::vector<std::string> argv = {BinaryPath("zandrel_event_report_probe"), "ProbeSource"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunTraced(argv, trace);
  }

  std::string tracePath_;
};

// Returns the system's message for |code| exactly as FormatMessage gives it, trailing line break
// included, or an empty string when the system has none. Tests use it for expected values, so they
// do not depend on the wording or language.
std::string SystemText(DWORD code) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a buffer it allocated through the pointer, hence the
  // cast of the pointer's address. That buffer belongs to the caller and is released with
  // LocalFree after it has been copied.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                nullptr, code, 0, reinterpret_cast<char*>(&text), 256, nullptr);
  std::string result = length > 0 ? std::string(text, length) : "";
  if (text != nullptr) LocalFree(text);
  return result;
}

TEST_F(ServiceEventsTest, AtMostTenStringsAndNullIsNotSpecified) {
  std::string trace;
  ProcessResult result = RunProbe({"many"}, &trace);
  ASSERT_EQ(0u, result.exitCode) << result.err;
  // The null server name means the local machine.
  EXPECT_NE(std::string::npos, trace.find("RegisterEventSourceA ((null),\"ProbeSource\")"))
      << trace;
  std::vector<TracedEvent> events = ParseEvents(trace);
  ASSERT_EQ(1u, events.size()) << trace;
  EXPECT_EQ(static_cast<unsigned>(EVENTLOG_WARNING_TYPE), events[0].type);
  EXPECT_EQ(0u, events[0].category);
  EXPECT_EQ(kEventLauncherRestarted, events[0].id);
  EXPECT_EQ(10u, events[0].count);
  const std::vector<std::string> expected = {"one", "two",   "Not Specified", "four",  "five",
                                             "six", "seven", "eight",         "nine", "ten"};
  EXPECT_EQ(expected, events[0].strings);
  // The source handle is also closed again after the report.
  EXPECT_NE(std::string::npos, trace.find("DeregisterEventSource")) << trace;
}

TEST_F(ServiceEventsTest, AnEventWithoutStrings) {
  std::string trace;
  ASSERT_EQ(0u, RunProbe({"none"}, &trace).exitCode);
  std::vector<TracedEvent> events = ParseEvents(trace);
  ASSERT_EQ(1u, events.size()) << trace;
  EXPECT_EQ(static_cast<unsigned>(EVENTLOG_INFORMATION_TYPE), events[0].type);
  EXPECT_EQ(kEventServiceStopped, events[0].id);
  EXPECT_EQ(0u, events[0].count);
  EXPECT_TRUE(events[0].strings.empty());
}

TEST_F(ServiceEventsTest, ATypedReporterWritesItsStringsInTheListsOrder) {
  std::string trace;
  ASSERT_EQ(0u, RunProbe({"typed"}, &trace).exitCode);
  std::vector<TracedEvent> events = ParseEvents(trace);
  ASSERT_EQ(1u, events.size()) << trace;
  EXPECT_EQ(static_cast<unsigned>(EVENTLOG_ERROR_TYPE), events[0].type);
  EXPECT_EQ(kEventStartTimedOut, events[0].id);
  EXPECT_EQ(4u, events[0].count);
  // The service is %1 and %4 of the sentence: one argument, written twice.
  const std::vector<std::string> expected = {"ProbeSource", "60", "C:\\w\\zandrelsvc.exe",
                                             "ProbeSource"};
  EXPECT_EQ(expected, events[0].strings);
}

TEST_F(ServiceEventsTest, SystemErrorsCarryTheSystemText) {
  std::string trace;
  ASSERT_EQ(0u, RunProbe({"system", "5"}, &trace).exitCode);
  std::vector<TracedEvent> events = ParseEvents(trace);
  ASSERT_EQ(1u, events.size()) << trace;
  EXPECT_EQ(static_cast<unsigned>(EVENTLOG_ERROR_TYPE), events[0].type);
  EXPECT_EQ(kEventSystemError, events[0].id);
  EXPECT_EQ(2u, events[0].count);
  // Without this, a system that has no text for error 5 would let the comparison below pass with
  // an empty string.
  ASSERT_FALSE(SystemText(5).empty());
  // Passed as it comes, line break included.
  const std::vector<std::string> expected = {"CreateProcess", SystemText(5)};
  EXPECT_EQ(expected, events[0].strings);
}

TEST_F(ServiceEventsTest, SystemErrorsWithoutTextCarryTheCode) {
  std::string trace;
  ASSERT_EQ(0u, RunProbe({"system", "0x2000FFFF"}, &trace).exitCode);
  // The case needs a code the system has no text for, so this is checked first. The event then
  // carries the code in decimal: 0x2000FFFF is 536870912 + 65535 = 536936447.
  ASSERT_TRUE(SystemText(0x2000FFFF).empty());
  std::vector<TracedEvent> events = ParseEvents(trace);
  ASSERT_EQ(1u, events.size()) << trace;
  const std::vector<std::string> expected = {"CreateProcess", "536936447"};
  EXPECT_EQ(expected, events[0].strings);
}

TEST_F(ServiceEventsTest, ConsoleModeWritesNoEvent) {
  std::string trace;
  ProcessResult result = RunProbe({"console"}, &trace);
  ASSERT_EQ(0u, result.exitCode);
  EXPECT_EQ("", result.out);
  // No source is even opened in console mode, so the absence of events is not just a failed
  // report.
  EXPECT_EQ(std::string::npos, trace.find("RegisterEventSourceA")) << trace;
  EXPECT_TRUE(ParseEvents(trace).empty()) << trace;
}

TEST_F(ServiceEventsTest, ConsoleModePrintsTheEventsConsoleLine) {
  std::string trace;
  ProcessResult result = RunProbe({"console-line"}, &trace);
  ASSERT_EQ(0u, result.exitCode);
  // Two events are printed, each as one line; the second begins with "Warning: " and the first has
  // no prefix.
  EXPECT_EQ(
      "ProbeSource did not answer 2 probes in a row (no answer within the time-out); stopping "
      "launcher 1234.\n"
      "Warning: the Parameters value of ProbeSource is Not Specified bytes long, more than the "
      "4196 bytes there is room for; the launcher runs without it.\n",
      result.out);
  EXPECT_EQ(std::string::npos, trace.find("RegisterEventSourceA")) << trace;
  EXPECT_TRUE(ParseEvents(trace).empty()) << trace;
}

TEST_F(ServiceEventsTest, PrintLastErrorPrintsCodeAndText) {
  std::string trace;
  ProcessResult result = RunProbe({"print", "5"}, &trace);
  ASSERT_EQ(0u, result.exitCode);
  // Message 12, the system text on a line of its own, then what the probe says.
  const std::string first = "RegOpenKeyEx failed with error 5.\n";
  const std::string last = "\nreturned 5, last error 5\n";
  // Leaves at least two characters between the two known parts. It also keeps the unsigned
  // subtractions below from wrapping round when the output is too short.
  ASSERT_GT(result.out.size(), first.size() + last.size() + 1) << result.out;
  EXPECT_EQ(first, result.out.substr(0, first.size()));
  EXPECT_EQ(last, result.out.substr(result.out.size() - last.size()));
  std::string text = result.out.substr(first.size(), result.out.size() - first.size() - last.size());
  // The line break that ends the system text is already part of |last|, so any other one would
  // mean that the text was split or followed by a blank line.
  EXPECT_EQ(std::string::npos, text.find('\n')) << text;

  // Without a system text only message 12 is printed.
  result = RunProbe({"print", "0x2000FFFF"}, &trace);
  EXPECT_EQ("RegOpenKeyEx failed with error 536936447.\nreturned 536936447, last error 536936447\n",
            result.out);

  // No pending error: nothing printed, 0 returned.
  result = RunProbe({"print", "0"}, &trace);
  EXPECT_EQ("returned 0, last error 0\n", result.out);
}

TEST_F(ServiceEventsTest, StartedByHandTheDispatcherFailureGoesToTheEventLog) {
  std::string trace;
  // Without arguments the program tries to connect as a service. It was not started by the service
  // manager, so StartServiceCtrlDispatcher fails; the exit code is still 0 and the failure shows
  // up only as an event.
  ProcessResult result = RunTraced({BinaryPath("zandrelsvc")}, &trace);
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("Connecting to the Service Control Manager; run with -help to see the commands.\n",
            result.out);
  std::vector<TracedEvent> events = ParseEvents(trace);
  ASSERT_EQ(1u, events.size()) << trace;
  EXPECT_EQ(static_cast<unsigned>(EVENTLOG_ERROR_TYPE), events[0].type);
  EXPECT_EQ(kEventSystemError, events[0].id);
  ASSERT_EQ(2u, events[0].strings.size());
  EXPECT_EQ("StartServiceCtrlDispatcher", events[0].strings[0]);
  EXPECT_EQ(SystemText(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT), events[0].strings[1]);
  // The source is the still empty service name.
  EXPECT_NE(std::string::npos, trace.find("RegisterEventSourceA ((null),\"\")")) << trace;
}

// The message file, loaded as data the way an event viewer loads it.
TEST(EventMessageFileTest, HoldsTheListsSentenceForEveryEvent) {
  std::string path = BinaryDirectory() + "\\zandrelsvcmsg.dll";
  // As a data file the library is only mapped for its resources and none of its code is run.
  HMODULE messages = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, messages) << path;
  // Markers that differ from each other and contain no percent sign, so each one found in a
  // sentence shows which insert was used.
  const char* inserts[] = {"<1>", "<2>", "<3>", "<4>"};
  // With FORMAT_MESSAGE_ARGUMENT_ARRAY the inserts are an array of pointer-sized values.
  DWORD_PTR arguments[4];
  for (int i = 0; i < 4; ++i) arguments[i] = reinterpret_cast<DWORD_PTR>(inserts[i]);
  for (const EventDefinition& event : kEventDefinitions) {
    char raw[1024] = {};
    // First pass: IGNORE_INSERTS leaves %1 and the like untouched, so the stored text can be
    // compared with the sentence in the event list. A missing message has length 0 and fails as an
    // empty string.
    DWORD rawLength = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     messages, event.id, 0, raw, sizeof raw, nullptr);
    EXPECT_EQ(std::string(event.sentence) + "\r\n", std::string(raw, rawLength)) << event.name;
    char text[1024] = {};
    // Second pass: the inserts are filled in. The parameter is declared as va_list*, but with
    // ARGUMENT_ARRAY it is read as a plain array, hence the cast.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                  messages, event.id, 0, text, sizeof text,
                                  reinterpret_cast<va_list*>(arguments));
    char id[16];
    snprintf(id, sizeof id, "0x%08X", event.id);
    // Stops at a missing or very short message, since taking the last two characters below needs
    // at least two.
    ASSERT_GT(length, 20u) << id;
    std::string sentence(text, length);
    for (int i = 0; i < event.stringCount; ++i) {
      EXPECT_NE(std::string::npos, sentence.find(inserts[i])) << id << ": " << sentence;
    }
    // A percent sign left over would be an insert that was not replaced.
    EXPECT_EQ(std::string::npos, sentence.find('%')) << id << ": " << sentence;
    // No sentence asks for more strings than its event carries.
    for (int i = event.stringCount; i < 4; ++i) {
      EXPECT_EQ(std::string::npos, sentence.find(inserts[i])) << id << ": " << sentence;
    }
    EXPECT_EQ("\r\n", sentence.substr(sentence.size() - 2)) << id;
  }
  char text[64];
  // An id the file does not hold must give 0, which shows that the lookups above succeed only for
  // messages that are there.
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                               messages, 0xC0010199, 0, text, sizeof text, nullptr));
  FreeLibrary(messages);
}

}  // namespace
