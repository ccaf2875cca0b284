// The checks of an installed service: its configuration in the Service Control Manager,
// its registry values as the wrapper reads them, its event source, the logs directory,
// its last exit codes and its account's rights. Windows only.
#ifndef ZANDREL_CHECK_SERVICE_CHECK_H_
#define ZANDREL_CHECK_SERVICE_CHECK_H_

#include <string>
#include <vector>

#include "check/check_line.h"
#include "check/security_rules.h"

struct ServiceCheckResult {
  std::vector<CheckLine> lines;
  bool running = false;  // the service holds its ports itself
};

// |wrapperPath| is this installation's zandrelsvc.exe; |name| the key or display name;
// |descriptors| reads the service's and its key's security descriptors.
ServiceCheckResult CheckService(const std::string& name, const std::string& wrapperPath,
                                const DescriptorSource& descriptors);

#endif  // ZANDREL_CHECK_SERVICE_CHECK_H_
