#include "check/code_paths.h"

#include <strings.h>

#include "check/path_list.h"
#include "launcher/control/start_sequence.h"
#include "launcher/platform/platform.h"

namespace {

class PathList {
 public:
  void Add(const std::string& path) {
    if (path.empty() || !PathExists(path)) return;
    std::string canonical;
    if (!CanonicalizePath(path, &canonical)) canonical = path;
    for (const CodePath& known : paths_) {
      if (strcasecmp(known.path.c_str(), canonical.c_str()) == 0) return;
    }
    paths_.push_back({canonical, IsDirectory(path)});
  }
  const std::vector<CodePath>& paths() const { return paths_; }

 private:
  std::vector<CodePath> paths_;
};

// The non-empty parts of a ";"-separated list.
std::vector<std::string> Entries(const std::string& list) {
  std::vector<std::string> entries;
  for (const std::string& part : SplitPathList(list)) {
    if (!part.empty()) entries.push_back(part);
  }
  return entries;
}

// Each class path entry, then the archives it lists. Relative entries are taken under
// bin, the service launcher's current directory, before the expansion lists them: this
// process runs elsewhere.
void AddClassPath(const CodePathPlaces& places, PathList* list) {
  std::string absolute;
  for (const std::string& entry : Entries(NormalizeClassPath(places.classPath, kWindowsHost))) {
    absolute += PathFromBin(places.binDirectory, entry) + ";";
  }
  for (const std::string& entry :
       Entries(ExpandClassPath(absolute, places.binDirectory, kWindowsHost))) {
    list->Add(entry);
  }
}

void AddRuntime(const CodePathPlaces& places, PathList* list) {
  const std::string& home = places.runtimeHome;
  if (home.empty()) return;
  list->Add(home);
  list->Add(home + "\\bin");
  list->Add(home + "\\bin\\java.dll");
  for (const char* library : kRuntimeCLibraries) list->Add(home + "\\bin\\" + library);
  if (!places.vmType.empty()) {
    list->Add(home + "\\bin\\" + places.vmType);
    list->Add(home + "\\bin\\" + places.vmType + "\\jvm.dll");
  }
  list->Add(home + "\\lib");
  list->Add(home + "\\lib\\jvm.cfg");
  list->Add(home + "\\lib\\modules");
}

}  // namespace

std::vector<CodePath> ListCodePaths(const CodePathPlaces& places) {
  PathList list;
  const std::string& bin = places.binDirectory;
  // The installation itself: whoever may add to it may add a jre, config or lib that the
  // launcher would take.
  list.Add(bin + "\\..");
  list.Add(bin);
  for (const std::string& name : places.binFiles) list.Add(PathFromBin(bin, name));
  list.Add(bin + "\\..\\config");
  list.Add(bin + "\\..\\config\\application.properties");
  list.Add(bin + "\\..\\config\\jvm.config");
  list.Add(places.launchConfiguration);
  AddClassPath(places, &list);
  AddRuntime(places, &list);
  list.Add(bin + "\\..\\jre");
  return list.paths();
}
