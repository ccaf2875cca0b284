// What a DLL file is, read from its bytes alone (it is never loaded): a PE image, for which
// machine, and whether it exports a given name.
#ifndef ZANDREL_CHECK_PE_IMAGE_H_
#define ZANDREL_CHECK_PE_IMAGE_H_

#include <string>

// Empty when |bytes| are a 64-bit (PE32+) image for x64 that exports |symbol| (null:
// exports are not looked at); otherwise why not, in a few words. Any bytes are safe.
std::string PeImageProblem(const std::string& bytes, const char* symbol);

#endif  // ZANDREL_CHECK_PE_IMAGE_H_
