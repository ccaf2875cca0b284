// The least-privilege grants for a service's account: read and execute on the installation
// and on the Java runtime it runs, modify on logs, nothing on the service's registry key;
// and the "log on as a service" right for a user account. Windows only.
#ifndef ZANDREL_CTL_ACCOUNT_GRANTS_H_
#define ZANDREL_CTL_ACCOUNT_GRANTS_H_

#include <string>
#include <vector>

// The SID of |account| as the service manager stores it ("NT SERVICE\<name>" is computed:
// a virtual account has no entry to look up until the service exists on every system).
// False with the reason when it cannot be named.
bool AccountSid(const std::string& account, std::string* sid, std::string* reason);

struct GrantPlan {
  std::string account;      // as the service manager stores it
  std::string installRoot;  // the directory above bin
  std::string runtimeHome;  // "" when none is found; none of its own when inside installRoot
  std::string logDirectory;  // where the logs go (LogDirectory); "" for logs in installRoot
};

// Applies the plan; one line per grant, done or failed, into |lines|. False when one failed.
bool ApplyGrants(const GrantPlan& plan, std::vector<std::string>* lines);

// Gives |account| SeServiceLogonRight. False with the reason.
bool GrantServiceLogonRight(const std::string& account, std::string* reason);

#endif  // ZANDREL_CTL_ACCOUNT_GRANTS_H_
