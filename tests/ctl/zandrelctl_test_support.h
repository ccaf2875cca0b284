// Helpers for zandrelctl's end-to-end tests: an installation with zandrelctl beside the
// wrapper and the scripted stand-in for the launcher, running zandrelctl in it, services
// that go away with the test, and what the service manager and the registry keep.
#ifndef ZANDREL_TESTS_CTL_ZANDRELCTL_TEST_SUPPORT_H_
#define ZANDREL_TESTS_CTL_ZANDRELCTL_TEST_SUPPORT_H_

#include <windows.h>

#include <string>
#include <vector>

#include "tests/service_runtime/scripted_launcher_support.h"

class CtlInstallation : public ScriptedInstallation {
 public:
  explicit CtlInstallation(const std::vector<std::string>& script = {"start until-stop"});
  bool withCtl() const { return withCtl_; }
  // Runs bin\zandrelctl.exe with |arguments| from the installation's directory.
  ProcessResult Ctl(const std::vector<std::string>& arguments);
  std::string Root() { return tree().root(); }

 private:
  bool withCtl_ = false;
};

// Removes the service |name| (stopping it) and its event source when it goes.
struct CtlServiceRemoval {
  std::string name;
  ~CtlServiceRemoval();
};
void RemoveCtlService(const std::string& name);

// The manager's configuration of |name|: start type, account, binary path, dependencies.
struct ManagerConfig {
  bool read = false;
  DWORD startType = 0;
  std::string account;
  std::string binaryPath;
  std::string dependencies;  // as returned: names each ended by a zero
};
ManagerConfig ReadManagerConfig(const std::string& name);

// A value under HKLM\<keyPath> whole: false when missing.
bool ReadRawValue(const std::string& keyPath, const char* name, DWORD* type, std::string* bytes);
bool DeleteRawValue(const std::string& keyPath, const char* name);

#endif  // ZANDREL_TESTS_CTL_ZANDRELCTL_TEST_SUPPORT_H_
