// What install is given beyond the name, read into what the service manager takes: the
// account, the start type, the dependencies and the failure actions. Pure.
#ifndef ZANDREL_CTL_INSTALL_OPTIONS_H_
#define ZANDREL_CTL_INSTALL_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

enum class AccountKind { kLocalSystem, kLocalService, kNetworkService, kVirtual, kManaged, kUser };

struct ServiceAccount {
  AccountKind kind = AccountKind::kVirtual;
  std::string objectName;  // as the service manager stores it; "" for LocalSystem
  bool needsPassword = false;
  bool needsLogonRight = false;  // a user account: "log on as a service"
  bool leastPrivilege = true;    // everything but LocalSystem gets the grants
};

// |text| ("" gives the default, the virtual account) for service |serviceName|. False with
// the refusal otherwise.
bool ParseServiceAccount(const std::string& text, const std::string& serviceName,
                         ServiceAccount* account, std::string* refusal);

struct StartType {
  uint32_t managerType = 2;  // SERVICE_AUTO_START, SERVICE_DEMAND_START (3), SERVICE_DISABLED (4)
  bool delayed = false;
};

bool ParseStartType(const std::string& text, StartType* type, std::string* refusal);

// "A,B" into the manager's list: each name ended by a zero, one more zero at the end; ""
// gives an empty list (a single zero pair is not needed: empty means none).
bool ParseDependencies(const std::string& text, std::string* list, std::string* refusal);

// The service manager's failure action types.
enum class RecoveryType : uint32_t { kNone = 0, kRestart = 1, kReboot = 2 };

struct RecoveryAction {
  RecoveryType type = RecoveryType::kNone;
  uint32_t delayMs = 0;
};

// "restart/60000,restart/60000,none/0": action/delay in milliseconds, at most 8.
bool ParseRecovery(const std::string& text, std::vector<RecoveryAction>* actions,
                   std::string* refusal);

// Seconds, for --recovery-reset; "" gives 86400 (a day).
bool ParseResetSeconds(const std::string& text, uint32_t* seconds, std::string* refusal);

#endif  // ZANDREL_CTL_INSTALL_OPTIONS_H_
