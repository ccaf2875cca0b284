// Windows implementation of the VM launcher's extra platform functions. Only Windows code
// belongs here.
#include "launcher/vm/platform_extra.h"

std::FILE* OpenTextFile(const std::string& path) { return std::fopen(path.c_str(), "r"); }
