// Reading security descriptors from the system, the thin layer under the security rules:
// GetNamedSecurityInfo for files and registry keys, QueryServiceObjectSecurity for
// services. Windows only.
#ifndef ZANDREL_CHECK_SECURITY_DESCRIPTORS_H_
#define ZANDREL_CHECK_SECURITY_DESCRIPTORS_H_

#include <string>

#include "check/security_rules.h"

// The system's descriptors. Keys are named "HKLM\<path>"; services by their key name.
DescriptorSource SystemDescriptorSource();

// |sddl| read through the system's converter, with each principal's name looked up.
bool DescriptorFromSddl(const std::string& sddl, AccessDescriptor* descriptor,
                        std::string* reason);

// Prepared descriptors in place of the system's: |text| holds lines
// "<file|key|service><TAB><object or *><TAB><SDDL>"; the first line whose kind and object
// (case-insensitive; * for any) match gives the descriptor, and objects no line names go
// to |fallback|. A file line covers directories too.
DescriptorSource PreparedDescriptorSource(const std::string& text, DescriptorSource fallback);

// The source zandrelcheck reads through for the installation whose bin is |binDirectory|:
// the system's in the product; the test build's reads prepared descriptors from
// <bin>\zandrelcheck.descriptors when that file exists (descriptor_source_*.cpp).
DescriptorSource MakeDescriptorSource(const std::string& binDirectory);

#endif  // ZANDREL_CHECK_SECURITY_DESCRIPTORS_H_
