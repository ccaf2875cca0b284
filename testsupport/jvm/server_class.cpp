#include "testsupport/jvm/server_class.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <thread>

#include "testsupport/jvm/builtin_classes.h"
#include "testsupport/jvm/output_pattern.h"
#include "testsupport/jvm/record_file.h"
#include "testsupport/jvm/start_clock.h"
#include "testsupport/jvm/runtime_state.h"
#include "testsupport/server/test_server.h"

namespace {

const char kServerWhere[] = "com.quorbel.kvd.ZandrelServer.main(ZandrelServer.java)";

// Null until StartServer succeeds and again once WaitForJavaThreads has seen the server end.
TestServer* runningServer = nullptr;
// Never destroyed: a process that ends through ExitProcess while it still runs must not
// meet a joinable std::thread in the static destructors.
std::thread* outputThread = nullptr;

jvalue Void() {
  jvalue v;
  // j is 64 bits wide, so setting it leaves no stray bits in the union.
  v.j = 0;
  return v;
}

// The arguments of main as texts; records them.
std::vector<std::string> RecordArguments(jobject arrayRef) {
  std::vector<std::string> texts;
  Object* array = Resolve(arrayRef, "main");
  // A null array is recorded as "main null", which a test can tell from "main 0" for an empty one.
  if (array == nullptr) {
    RecordLine("main null");
    return texts;
  }
  // Checked before elements is read: every Object has that field, so a String passed by mistake
  // would look like an empty array.
  if (array->cls != ObjectArrayClass()) FatalMisuse("main got a non-array argument");
  RecordLine("main " + std::to_string(array->elements.size()));
  for (Object* element : array->elements) {
    std::string text = element == nullptr ? "(null)" : element->bytes;
    if (element != nullptr && element->cls != StringClass()) {
      FatalMisuse("main got an array element that is not a String");
    }
    RecordLine("arg " + text);
    texts.push_back(text);
  }
  return texts;
}

// The server's configuration lives in ..\config beside the directory of the program.
std::string DefaultPropertiesPath() {
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof(exe));
  if (n == 0 || n >= sizeof(exe)) return std::string();
  std::string path(exe, n);
  // A program C:\app\bin\x.exe gives C:\app\bin\..\config\application.properties, which is then
  // folded to C:\app\config\application.properties.
  path = path.substr(0, path.find_last_of('\\') + 1) + "..\\config\\application.properties";
  char canonical[MAX_PATH];
  if (path.size() >= sizeof(canonical) || !PathCanonicalizeA(canonical, path.c_str())) {
    return path;
  }
  return canonical;
}

// The thread is detached and unknown to WaitForJavaThreads, so the exit comes after the delay
// whether or not main has returned, unless the process ends sooner.
void ExitLater(int delayMs, unsigned code) {
  std::thread([delayMs, code] {
    Sleep(static_cast<DWORD>(delayMs));
    RecordLine("exit " + std::to_string(code));
    ExitProcessNow(code);
  }).detach();
}

// The marker file says the output thread is done, and how it went. It is written beside
// and then moved into place, so a reader that sees the name finds the whole text.
void WriteMarker(const std::string& path, const std::string& text) {
  std::string partial = path + ".partial";
  HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  // The file was opened without sharing, so it must be closed before it can be moved.
  CloseHandle(file);
  MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Writes the marked output pattern to standard output and error, then says so in the
// record and in the marker file.
void WriteServerOutput(uint64_t outBytes, uint64_t errBytes, uint64_t chunk, std::string marker) {
  const HANDLE handles[2] = {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
  const uint64_t bytes[2] = {outBytes, errBytes};
  bool failed[2];
  WriteOutputPattern(handles, bytes, chunk, failed);
  RecordLine("output-written");
  if (!marker.empty()) {
    WriteMarker(marker, std::string(failed[0] ? "stdout write failed\n" : "") +
                            (failed[1] ? "stderr write failed\n" : "") + "output-written\n");
  }
}

bool StartServer(std::string* error) {
  TestServerOptions options;
  options.propertiesPath = testBehaviour.propertiesPath.empty() ? DefaultPropertiesPath()
                                                                : testBehaviour.propertiesPath;
  options.slowStopSeconds = testBehaviour.slowStopSeconds;
  options.ignoreShutdownWord = testBehaviour.ignoreStop;
  options.recordPath = testBehaviour.shutdownRecord;
  options.httpSwitchPath = testBehaviour.httpSwitch;
  options.httpRecordPath = testBehaviour.httpRecord;
  runningServer = StartTestServer(options, error);
  return runningServer != nullptr;
}

}  // namespace

jvalue ServerMain(Object*, const jvalue* args) {
  WriteStartClock("main");
  RecordArguments(args[0].l);
  const TestBehaviour& b = testBehaviour;
  if (b.mainThrows) {
    ThrowJava("java.lang.RuntimeException", "test failure", kServerWhere);
    return Void();
  }
  if (b.hasExitCode && b.exitAfterStartMs < 0) {
    RecordLine("exit " + std::to_string(b.exitCode));
    ExitProcessNow(b.exitCode);
  }
  std::string error;
  if (!StartServer(&error)) {
    ThrowJava("java.lang.IllegalStateException", error, kServerWhere);
    return Void();
  }
  RecordLine("server-started");
  if (b.hasExitCode) ExitLater(b.exitAfterStartMs, b.exitCode);
  if (b.writeOut > 0 || b.writeErr > 0) {
    outputThread =
        new std::thread(WriteServerOutput, b.writeOut, b.writeErr, b.chunk, b.writtenMarker);
  }
  if (b.mainNeverReturns) {
    RecordLine("main-blocks");
    for (;;) Sleep(INFINITE);
  }
  RecordLine("main-returned");
  return Void();
}

// Takes no notice of testBehaviour. Arguments "a" and "b" print the lines "OtherMain 2", "a" and
// "b".
jvalue OtherMain(Object*, const jvalue* args) {
  std::vector<std::string> texts = RecordArguments(args[0].l);
  std::printf("OtherMain %u\n", static_cast<unsigned>(texts.size()));
  for (const std::string& text : texts) std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  RecordLine("main-returned");
  return Void();
}

void WaitForJavaThreads() {
  if (runningServer != nullptr) {
    WaitForTestServer(runningServer);
    runningServer = nullptr;
  }
  if (outputThread != nullptr) {
    outputThread->join();
    // Deleted only after the join, because destroying a std::thread that is still joinable
    // terminates the process.
    delete outputThread;
    outputThread = nullptr;
  }
}
