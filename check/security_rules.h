// zandrelcheck's security judgements over plain values: who besides the system may change
// the files that run the server, the service's key or the service itself; an unquoted
// binary path; the default shutdown word; a password in Parameters. Pure: descriptors come
// in through a DescriptorSource, so a test can hand in prepared ones.
#ifndef ZANDREL_CHECK_SECURITY_RULES_H_
#define ZANDREL_CHECK_SECURITY_RULES_H_

#include <functional>
#include <string>
#include <vector>

#include "check/access_rule.h"
#include "check/check_line.h"
#include "check/check_rules.h"

// Reads the security descriptor of |object|: a file or directory path, a registry key
// "HKLM\<path>", or a service's key name. False with a short |reason| when it cannot.
using DescriptorSource = std::function<bool(SecuredKind kind, const std::string& object,
                                            AccessDescriptor* descriptor, std::string* reason)>;

// A file or directory whose change changes what runs.
struct CodePath {
  std::string path;
  bool directory = false;
};

// A FAIL line for each untrusted principal that may change one of |paths| (principal,
// path, rights and the icacls command that removes them), then a WARN for each path whose
// descriptor cannot be read; else one OK line. An inherited right or an ownership that a
// directory listed earlier has too goes on that directory's line, counted.
std::vector<CheckLine> JudgeCodePaths(const std::vector<CodePath>& paths,
                                      const DescriptorSource& source);

// A WARN for each untrusted principal (the service's own account included) that may write
// the service's key |keyPath| ("HKLM\SYSTEM\...") or change the service |serviceName|;
// else one OK line.
std::vector<CheckLine> JudgeServiceKeyAccess(const std::string& keyPath,
                                             const AccessDescriptor& descriptor);
std::vector<CheckLine> JudgeServiceObjectAccess(const std::string& serviceName,
                                                const AccessDescriptor& descriptor);

// The service's binary path against this installation's wrapper |wrapperPath|: FAIL when
// unquoted with a blank (the system may run another program), with the sc.exe command
// that quotes it; FAIL with |moveHint| when it names another program; else OK.
CheckLine JudgeBinaryPath(const std::string& binaryPath, const std::string& wrapperPath,
                          const std::string& serviceName, const std::string& moveHint);

// WARN when the server's shutdown word |word| is the default (or empty, which means it).
CheckLine JudgeShutdownWord(const std::string& word);

// WARN when "Parameters" holds a "-password" in any form (any case, any number of dashes,
// a value glued on, or between blanks instead of tabs); the password is never shown. False
// when it holds none.
bool JudgeParametersPassword(const StoredValue& stored, const std::string& serviceName,
                             CheckLine* line);

#endif  // ZANDREL_CHECK_SECURITY_RULES_H_
