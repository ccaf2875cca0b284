// The rotation seams of the test programs, linked in place of the wrapper's own
// (service/runtime/capture/log_rotation_seams.h). Each falls back to the wrapper's behaviour
// unless the test steers it, in its own process through an environment variable, in a
// wrapper under the service manager (whose environment a test cannot set) through a file
// beside the wrapper:
//   ZANDREL_TEST_LOG_CLOCK, or bin\log-clock.txt: "YYYY-MM-DD HH:MM:SS", the local time
//     rotation by time sees, read anew at each look;
//   ZANDREL_TEST_REFUSE_RING_WRITE, or bin\refuse-ring-write: while it exists, the
//     registry refuses the ring's value with ERROR_ACCESS_DENIED.
#include <windows.h>

#include <cstdio>
#include <string>

#include "service/common/registry_settings.h"
#include "service/runtime/capture/log_rotation_seams.h"

namespace {

std::string BesideThisProgram(const char* name) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return name;
  std::string text(path, length);
  size_t slash = text.find_last_of('\\');
  return (slash == std::string::npos ? std::string() : text.substr(0, slash + 1)) + name;
}

// The variable's text, or the file's when the variable is not set; false when neither is.
bool SteeredBy(const char* variable, const char* fileName, std::string* text) {
  char buffer[64];
  DWORD length = GetEnvironmentVariableA(variable, buffer, sizeof buffer);
  if (length > 0 && length < sizeof buffer) {
    *text = std::string(buffer, length);
    return true;
  }
  FILE* file = fopen(BesideThisProgram(fileName).c_str(), "rb");
  if (file == nullptr) return false;
  size_t read = fread(buffer, 1, sizeof buffer - 1, file);
  fclose(file);
  *text = std::string(buffer, read);
  return true;
}

}  // namespace

LocalClockTime LogRotationClock() {
  std::string text;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (SteeredBy("ZANDREL_TEST_LOG_CLOCK", "log-clock.txt", &text) &&
      sscanf(text.c_str(), "%u-%u-%u %u:%u:%u", &year, &month, &day, &hour, &minute, &second) ==
          6) {
    SYSTEMTIME steered = {};
    steered.wYear = static_cast<WORD>(year);
    steered.wMonth = static_cast<WORD>(month);
    steered.wDay = static_cast<WORD>(day);
    steered.wHour = static_cast<WORD>(hour);
    steered.wMinute = static_cast<WORD>(minute);
    steered.wSecond = static_cast<WORD>(second);
    return LocalClockTimeOf(steered);
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalClockTimeOf(now);
}

bool StoreRingValue(const char* serviceName, DWORD slot) {
  std::string text;
  if (SteeredBy("ZANDREL_TEST_REFUSE_RING_WRITE", "refuse-ring-write", &text)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return SetCurrentOverwriteLog(serviceName, slot);
}
