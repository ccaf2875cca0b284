#include "ctl/install_options.h"

#include <cctype>
#include <sstream>

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool ParseNumber(const std::string& text, uint32_t* number) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  *number = static_cast<uint32_t>(value);
  return true;
}

const char kAccountsAccepted[] =
    "virtual, LocalSystem, LocalService, NetworkService, DOMAIN\\account$ (a group managed "
    "service account) or DOMAIN\\user";

}  // namespace

bool ParseServiceAccount(const std::string& text, const std::string& serviceName,
                         ServiceAccount* account, std::string* refusal) {
  std::string lower = Lower(text);
  ServiceAccount parsed;
  if (text.empty() || lower == "virtual") {
    parsed.objectName = "NT SERVICE\\" + serviceName;
  } else if (lower == "localsystem") {
    parsed.kind = AccountKind::kLocalSystem;
    parsed.leastPrivilege = false;
  } else if (lower == "localservice" || lower == "nt authority\\localservice") {
    parsed.kind = AccountKind::kLocalService;
    parsed.objectName = "NT AUTHORITY\\LocalService";
  } else if (lower == "networkservice" || lower == "nt authority\\networkservice") {
    parsed.kind = AccountKind::kNetworkService;
    parsed.objectName = "NT AUTHORITY\\NetworkService";
  } else if (text.back() == '$' && text.size() > 1) {
    parsed.kind = AccountKind::kManaged;
    parsed.objectName = text;
  } else if ((text.find('\\') != std::string::npos && text.front() != '\\' &&
              text.back() != '\\') ||
             (text.find('@') != std::string::npos && text.front() != '@')) {
    parsed.kind = AccountKind::kUser;
    parsed.objectName = text;
    parsed.needsPassword = true;
    parsed.needsLogonRight = true;
  } else {
    *refusal = "--account: \"" + text + "\" is none of " + kAccountsAccepted;
    return false;
  }
  *account = parsed;
  return true;
}

bool ParseStartType(const std::string& text, StartType* type, std::string* refusal) {
  std::string lower = Lower(text);
  StartType parsed;
  if (lower.empty() || lower == "auto") {
    parsed.managerType = 2;
  } else if (lower == "delayed") {
    parsed.managerType = 2;
    parsed.delayed = true;
  } else if (lower == "manual") {
    parsed.managerType = 3;
  } else if (lower == "disabled") {
    parsed.managerType = 4;
  } else {
    *refusal = "--start: \"" + text + "\" is none of auto, delayed, manual, disabled";
    return false;
  }
  *type = parsed;
  return true;
}

bool ParseDependencies(const std::string& text, std::string* list, std::string* refusal) {
  std::string parsed;
  if (!text.empty()) {
    std::istringstream names(text);
    for (std::string name; std::getline(names, name, ',');) {
      if (name.empty() || name.find('/') != std::string::npos ||
          name.find('\\') != std::string::npos) {
        *refusal = "--depends-on: \"" + text +
                   "\" is not a list of service names separated by commas (A,B)";
        return false;
      }
      parsed += name;
      parsed += '\0';
    }
    if (text.back() == ',') {
      *refusal = "--depends-on: \"" + text + "\" ends with a comma; give A,B";
      return false;
    }
    parsed += '\0';
  }
  *list = parsed;
  return true;
}

bool ParseRecovery(const std::string& text, std::vector<RecoveryAction>* actions,
                   std::string* refusal) {
  std::vector<RecoveryAction> parsed;
  const std::string accepted =
      " is not a list of action/milliseconds separated by commas (restart/60000,none/0; "
      "actions: restart, reboot, none; at most 8)";
  if (!text.empty()) {
    std::istringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
      size_t slash = item.find('/');
      RecoveryAction action;
      std::string word = Lower(item.substr(0, slash));
      if (slash == std::string::npos || !ParseNumber(item.substr(slash + 1), &action.delayMs)) {
        *refusal = "--recovery: \"" + text + "\"" + accepted;
        return false;
      }
      if (word == "restart") {
        action.type = RecoveryType::kRestart;
      } else if (word == "reboot") {
        action.type = RecoveryType::kReboot;
      } else if (word == "none") {
        action.type = RecoveryType::kNone;
      } else {
        *refusal = "--recovery: \"" + text + "\"" + accepted;
        return false;
      }
      parsed.push_back(action);
    }
    if (parsed.empty() || parsed.size() > 8 || text.back() == ',') {
      *refusal = "--recovery: \"" + text + "\"" + accepted;
      return false;
    }
  }
  *actions = parsed;
  return true;
}

bool ParseResetSeconds(const std::string& text, uint32_t* seconds, std::string* refusal) {
  if (text.empty()) {
    *seconds = 86400;
    return true;
  }
  if (!ParseNumber(text, seconds)) {
    *refusal = "--recovery-reset: \"" + text + "\" is not a whole number of seconds";
    return false;
  }
  return true;
}
