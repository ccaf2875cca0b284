// Helpers for the VM launcher's unit tests: captured output, scratch directories and
// environment variables. Test code only.
#ifndef ZANDREL_LAUNCHER_VM_VM_TEST_SUPPORT_H_
#define ZANDREL_LAUNCHER_VM_VM_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/vm/host_system.h"

namespace vmtest {

// The run's conventions and trace for a test; passed to the code under test, so no test
// changes them for another.
inline LaunchHost Host(const HostSystem& system, bool debug) {
  LaunchHost host;
  host.system = system;
  host.debug = debug;
  return host;
}
inline LaunchHost TracedHost() { return Host(kWindowsHost, true); }
inline LaunchHost LinuxHost() { return Host(kLinuxHost, false); }

struct Output {
  std::string out;
  std::string err;
};

// Text-mode streams on Windows add a CR before each LF; compare the text without it.
inline std::string WithoutCarriageReturns(std::string text) {
  std::string result;
  for (char c : text) {
    if (c != '\r') result += c;
  }
  return result;
}

// True when |line| is a decimal number (maybe negative) followed by |suffix|.
inline bool IsTimingLine(const std::string& line, const std::string& suffix) {
  if (line.size() <= suffix.size()) return false;
  if (line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  std::string number = line.substr(0, line.size() - suffix.size());
  size_t start = number[0] == '-' ? 1 : 0;
  if (start == number.size()) return false;
  for (size_t i = start; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') return false;
  }
  return true;
}

// Runs |action| with standard output and standard error captured.
template <typename Action>
Output Capture(Action action) {
  std::fflush(stdout);
  std::fflush(stderr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  action();
  std::fflush(stdout);
  std::fflush(stderr);
  Output output;
  output.out = WithoutCarriageReturns(testing::internal::GetCapturedStdout());
  output.err = WithoutCarriageReturns(testing::internal::GetCapturedStderr());
  return output;
}

// A fresh directory, removed with everything in it at the end of the scope.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    // Named after the test and this object: two that live at once never share a name.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zandrel-vm-") + (test ? test->name() : "x") + "-" +
                       std::to_string(reinterpret_cast<uintptr_t>(this));
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The directory as the launcher writes paths (native separators).
  std::string path() const { return path_.string(); }

  // Writes |content| byte for byte to |relative| (with '/' separators), making its
  // directories.
  void Write(const std::string& relative, const std::string& content) const {
    std::filesystem::path file = path_ / std::filesystem::path(relative).make_preferred();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary);
    stream << content;
  }

 private:
  std::filesystem::path path_;
};

inline void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  std::string entry = std::string(name) + "=" + value;
  // An empty value would remove the variable; tests that need one use the POSIX build.
  _putenv(entry.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnvironment(const char* name) {
#ifdef _WIN32
  std::string entry = std::string(name) + "=";
  _putenv(entry.c_str());
#else
  unsetenv(name);
#endif
}

// Sets or removes a variable for one scope and restores it afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadValue_ = old != nullptr;
    if (hadValue_) oldValue_ = old;
    if (value != nullptr)
      SetEnvironment(name, value);
    else
      UnsetEnvironment(name);
  }
  ~ScopedEnvironment() {
    if (hadValue_)
      SetEnvironment(name_, oldValue_);
    else
      UnsetEnvironment(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  bool hadValue_ = false;
  std::string oldValue_;
};

}  // namespace vmtest

#endif  // ZANDREL_LAUNCHER_VM_VM_TEST_SUPPORT_H_
