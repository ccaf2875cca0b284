// Where the system would find a DLL that jvm.dll imports, when the launcher loads it: the
// system's own names first, then the runtime's C runtime libraries (loaded beforehand from
// its bin), then the directories of that load in their order, then PATH, where the
// launcher's fallback load would look. Pure: the file system comes in as a function.
#ifndef ZANDREL_CHECK_DLL_RESOLUTION_H_
#define ZANDREL_CHECK_DLL_RESOLUTION_H_

#include <functional>
#include <set>
#include <string>
#include <vector>

struct DllSearch {
  std::set<std::string> knownDlls;   // the system's known DLLs, in lower case
  std::string vmDirectory;           // <home>\bin\<vm>, where jvm.dll lies
  std::string applicationDirectory;  // the launcher's directory
  std::string runtimeBin;            // <home>\bin
  std::string systemDirectory;       // empty: none
  std::vector<std::string> pathDirectories;
  std::function<bool(const std::string& path)> fileExists;
};

struct DllResolution {
  enum Place {
    kApiSet,           // api-ms-* and ext-ms-*: the system resolves them
    kKnownDll,         // one of the system's known DLLs
    kRuntime,          // in the runtime's bin or its VM's directory
    kSystemDirectory,  // in the system directory
    kOutside,          // only in the launcher's directory or on PATH
    kNowhere,
  };
  Place place = kNowhere;
  std::string path;  // the file found; empty for the first two and the last
};

DllResolution ResolveImportedDll(const std::string& name, const DllSearch& search);

#endif  // ZANDREL_CHECK_DLL_RESOLUTION_H_
