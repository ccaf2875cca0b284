#include "tests/service_runtime/scripted_launcher_support.h"

#include <sstream>

#include "testsupport/fixtures/paths.h"

ScriptedInstallation::ScriptedInstallation(const std::vector<std::string>& script)
    : Installation(LauncherKind::kRecording) {
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  // Both steps are skipped when the base installation is not ready. The copy takes the launcher's
  // own name, so the wrapper starts it.
  scripted_ = ready() &&
              tree().CopyFileFrom(BinaryPath("zandrel_scripted_launcher"), "bin/zandrel.exe") &&
              tree().WriteFile("bin/launcher-script.txt", text);
}

std::vector<ScriptedInstallation::Launch> ScriptedInstallation::Launches() {
  std::vector<Launch> launches;
  for (const std::string& line : Lines(tree().ReadFile("bin/launches.txt"))) {
    std::istringstream words(line);
    std::string kind;
    DWORD processId = 0;
    unsigned long long ms = 0;
    if (!(words >> kind >> processId >> ms)) continue;
    if (kind == "start") {
      Launch launch;
      launch.processId = processId;
      launch.startMs = ms;
      launches.push_back(launch);
    } else if (kind == "end") {
      // Wine gives an ended process's id to a later one: an end is its id's latest start's.
      for (auto launch = launches.rbegin(); launch != launches.rend(); ++launch) {
        if (launch->processId != processId) continue;
        launch->endMs = ms;
        break;
      }
    }
  }
  return launches;
}

std::vector<DWORD> ScriptedInstallation::Grandchildren() {
  std::vector<DWORD> ids;
  for (const std::string& line : Lines(tree().ReadFile("bin/launches.txt"))) {
    std::istringstream words(line);
    std::string kind;
    DWORD processId = 0;
    if (words >> kind >> processId && kind == "grandchild") ids.push_back(processId);
  }
  return ids;
}

bool ScriptedInstallation::StopCommandRan() {
  for (const std::string& line : Lines(tree().ReadFile("bin/launches.txt"))) {
    if (line.rfind("stop ", 0) == 0) return true;
  }
  return false;
}

ProcessWatch::ProcessWatch(DWORD processId)
    : handle_(processId == 0
                  ? nullptr
                  : OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE,
                                processId)) {}

ProcessWatch::~ProcessWatch() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool ProcessWatch::Ended(DWORD timeoutMs) const {
  return handle_ != nullptr && WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0;
}

DWORD ProcessWatch::ExitCode() const {
  // STILL_ACTIVE is also what a watch that never opened its process returns, so check valid()
  // first.
  DWORD code = STILL_ACTIVE;
  if (handle_ != nullptr) GetExitCodeProcess(handle_, &code);
  return code;
}

void ProcessWatch::Terminate() const {
  if (handle_ != nullptr) TerminateProcess(handle_, 1);
}
