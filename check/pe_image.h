// What a DLL file is, read from its bytes alone (it is never loaded): a PE image, for which
// machine, whether it exports a given name, and which DLLs it imports.
#ifndef ZANDREL_CHECK_PE_IMAGE_H_
#define ZANDREL_CHECK_PE_IMAGE_H_

#include <string>
#include <vector>

// The work is bounded whatever the bytes claim: at most this many section headers,
// export names and import entries are read (more than any real image holds; the
// system's loader takes 96 sections), each table's section is found once, and a question
// gives up after kMostPeSteps steps (a section header looked at, a name or an entry read).
constexpr unsigned kMostPeSections = 96;
constexpr unsigned kMostPeExportNames = 100000;
constexpr unsigned kMostPeImports = 100000;
constexpr unsigned long kMostPeSteps = 1000000;

// Empty when |bytes| are a 64-bit (PE32+) image for x64 that exports |symbol| (null:
// exports are not looked at); otherwise why not, in a few words. Any bytes are safe.
// |steps|, when given, gets the steps taken.
std::string PeImageProblem(const std::string& bytes, const char* symbol,
                           unsigned long* steps = nullptr);

// The names of the DLLs that the 64-bit image |bytes| imports, in the order of its import
// table (an image without one imports nothing). Empty with a few words in |problem| when
// the image or its import table is damaged. Any bytes are safe.
std::vector<std::string> PeImageImports(const std::string& bytes, std::string* problem,
                                        unsigned long* steps = nullptr);

#endif  // ZANDREL_CHECK_PE_IMAGE_H_
