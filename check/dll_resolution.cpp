/*
 * Predicts where an imported DLL would be loaded from by trying a fixed order of places and
 * stopping at the first that has the file. API sets and known DLLs are settled by name alone,
 * without a path; the rest depends on the fileExists callback of the search.
 */
#include "check/dll_resolution.h"

#include <cctype>

#include "launcher/platform/platform.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool IsRuntimeCLibrary(const std::string& lowerName) {
  for (const char* library : kRuntimeCLibraries) {
    if (lowerName == library) return true;
  }
  return false;
}

}  // namespace

DllResolution ResolveImportedDll(const std::string& name, const DllSearch& search) {
  DllResolution resolution;
  std::string lower = Lower(name);
  if (StartsWith(lower, "api-ms-") || StartsWith(lower, "ext-ms-")) {
    resolution.place = DllResolution::kApiSet;
    return resolution;
  }
  if (search.knownDlls.count(lower) > 0) {
    resolution.place = DllResolution::kKnownDll;
    return resolution;
  }
  struct Place {
    const std::string& directory;
    DllResolution::Place place;
    bool onlyRuntimeCLibraries;
  };
  // The order decides the answer, and runtimeBin stands in it twice. A C runtime library found
  // both there and in the application directory gives kRuntime, while another DLL in the same two
  // places, absent from vmDirectory, gives kOutside.
  const Place places[] = {
      {search.runtimeBin, DllResolution::kRuntime, true},
      {search.vmDirectory, DllResolution::kRuntime, false},
      {search.applicationDirectory, DllResolution::kOutside, false},
      {search.runtimeBin, DllResolution::kRuntime, false},
      {search.systemDirectory, DllResolution::kSystemDirectory, false},
  };
  for (const Place& place : places) {
    // An empty directory means the place is unknown; without the skip, the path would become
    // "\name" at the root of the drive.
    if (place.directory.empty() || (place.onlyRuntimeCLibraries && !IsRuntimeCLibrary(lower)))
      continue;
    std::string path = place.directory + "\\" + name;
    if (search.fileExists(path)) {
      resolution.place = place.place;
      resolution.path = path;
      return resolution;
    }
  }
  for (const std::string& directory : search.pathDirectories) {
    std::string path = directory + "\\" + name;
    if (search.fileExists(path)) {
      resolution.place = DllResolution::kOutside;
      resolution.path = path;
      return resolution;
    }
  }
  return resolution;
}
