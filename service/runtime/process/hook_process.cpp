#include "service/runtime/process/hook_process.h"

#include <cstring>
#include <vector>

#include "service/runtime/process/process_containment.h"

namespace {

// How long Finish waits for the reader once the job has ended: the pipe closes with the
// last process that held it.
constexpr DWORD kReaderWaitMs = 5000;

}  // namespace

HookProcess::~HookProcess() { Finish(); }

DWORD WINAPI HookProcess::ReadOutput(LPVOID self) {
  HookProcess& hook = *static_cast<HookProcess*>(self);
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(hook.readEnd_.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    std::lock_guard<std::mutex> guard(hook.lock_);
    hook.output_.append(buffer, read);
    if (hook.output_.size() > kHookOutputKept) {
      hook.output_.erase(0, hook.output_.size() - kHookOutputKept);
    }
  }
  return 0;
}

bool HookProcess::Start(const char* commandLine, const char* directory,
                        const char* environmentBlock, DWORD* errorCode) {
  Finish();
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  ScopedHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, 0) ||
      !SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
    *errorCode = GetLastError();
    return false;
  }
  ScopedHandle nullInput(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullInput.get();
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  // CreateProcessA may write into the command line.
  std::vector<char> line(commandLine, commandLine + strlen(commandLine) + 1);
  PROCESS_INFORMATION created = {};
  // Suspended until it is in its job, so that nothing it starts escapes the job.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED | CREATE_NO_WINDOW, const_cast<char*>(environmentBlock),
                      directory, &startup, &created)) {
    *errorCode = GetLastError();
    return false;
  }
  process_.Hold(created.hProcess, created.dwProcessId);
  ScopedHandle thread(created.hThread);
  job_ = CreateKillOnCloseJob();
  // Without a job (the system refused one) only the hook itself can be ended.
  if (job_.valid() && !AssignProcessToJobObject(job_.get(), created.hProcess)) job_.Close();
  ResumeThread(created.hThread);
  writeEnd.Close();
  readEnd_ = std::move(readEnd);
  output_.clear();
  reader_.Reset(CreateThread(nullptr, 0, ReadOutput, this, 0, nullptr));
  return true;
}

bool HookProcess::Terminate(DWORD exitCode) {
  if (job_.valid()) return TerminateJobObject(job_.get(), exitCode) != FALSE;
  return process_.valid() && TerminateProcess(process_.handle(), exitCode) != FALSE;
}

std::string HookProcess::Finish() {
  if (!process_.valid() && !reader_.valid()) return "";
  // Whatever it started and left running goes with it.
  if (job_.valid()) TerminateJobObject(job_.get(), 0);
  if (reader_.valid() && WaitForSingleObject(reader_.get(), kReaderWaitMs) != WAIT_OBJECT_0) {
    // A process outside the job still holds the pipe: its read is given up.
    CancelSynchronousIo(reader_.get());
    WaitForSingleObject(reader_.get(), kReaderWaitMs);
  }
  reader_.Close();
  readEnd_.Close();
  job_.Close();
  process_.Close();
  std::lock_guard<std::mutex> guard(lock_);
  std::string output;
  output.swap(output_);
  return output;
}
