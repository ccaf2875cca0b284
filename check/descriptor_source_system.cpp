// zandrelcheck as shipped: the system's descriptors only.
#include "check/security_descriptors.h"

DescriptorSource MakeDescriptorSource(const std::string&) { return SystemDescriptorSource(); }
