#include "bench/common/timed_process.h"

#include <windows.h>

#include <memory>

#include "rules/scoped_handle.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/fixtures/process.h"

namespace {

// What the draining thread owns: the read end and what came through it.
struct Drain {
  ScopedHandle pipe;
  std::string output;
  int64_t endTicks = 0;
};

// Blocking reads until every writer has closed the pipe.
DWORD WINAPI DrainPipe(void* parameter) {
  Drain* drain = static_cast<Drain*>(parameter);
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(drain->pipe.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    drain->output.append(buffer, got);
  }
  drain->endTicks = CounterTicks();
  return 0;
}

// Sets |environment| in this process and puts the old values back when it goes, so that
// a child created meanwhile inherits them.
class EnvironmentOverride {
 public:
  explicit EnvironmentOverride(const Environment& values) {
    for (const auto& value : values) {
      char old[32768];
      DWORD length = GetEnvironmentVariableA(value.first.c_str(), old, sizeof old);
      bool had = length > 0 && length < sizeof old;
      saved_.push_back({value.first, had ? std::string(old, length) : std::string()});
      present_.push_back(had);
      SetEnvironmentVariableA(value.first.c_str(), value.second.c_str());
    }
  }
  ~EnvironmentOverride() {
    for (size_t i = 0; i < saved_.size(); ++i) {
      SetEnvironmentVariableA(saved_[i].first.c_str(),
                              present_[i] ? saved_[i].second.c_str() : nullptr);
    }
  }

 private:
  Environment saved_;
  std::vector<bool> present_;
};

}  // namespace

int64_t CounterTicks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double MillisecondsBetween(int64_t from, int64_t to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to - from) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

TimedRun RunTimed(const std::vector<std::string>& argv, const Environment& environment,
                  const std::function<void(void* process)>& whileRunning) {
  TimedRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (argv.empty() || !CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  std::unique_ptr<Drain> drain(new Drain);
  drain->pipe.Reset(readEnd);
  ScopedHandle writer(writeEnd);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  ScopedHandle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr));
  std::string commandLine = BuildWindowsCommandLine(argv);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = writer.get();
  startup.hStdError = writer.get();
  PROCESS_INFORMATION created = {};
  BOOL started;
  {
    EnvironmentOverride overridden(environment);
    run.createdTicks = CounterTicks();
    started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &created);
  }
  // The child holds its own copies: the pipe ends when the child (and what it started) ends.
  writer.Reset();
  input.Reset();
  if (!started) return run;
  ScopedHandle process(created.hProcess);
  CloseHandle(created.hThread);
  ScopedHandle drainer(CreateThread(nullptr, 0, DrainPipe, drain.get(), 0, nullptr));
  if (whileRunning) whileRunning(process.get());
  bool ended = WaitForSingleObject(process.get(), kPatienceMs) == WAIT_OBJECT_0;
  run.endedTicks = CounterTicks();
  if (!ended) TerminateProcess(process.get(), 1);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  run.exitCode = code;
  bool drained =
      drainer.valid() && WaitForSingleObject(drainer.get(), kPatienceMs) == WAIT_OBJECT_0;
  if (drainer.valid() && !drained) {
    // Something the child started still holds the pipe: give its read up.
    CancelSynchronousIo(drainer.get());
    if (WaitForSingleObject(drainer.get(), kPatienceMs) != WAIT_OBJECT_0) {
      drain.release();  // the thread still reads: what it owns stays with it
      return run;
    }
  }
  if (drained || !drainer.valid()) {
    run.output = std::move(drain->output);
    run.outputEndTicks = drain->endTicks;
  }
  run.finished = ended && drained;
  return run;
}
