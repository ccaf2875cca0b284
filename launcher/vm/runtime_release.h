// Whether a Java runtime is of Java 9 or later, the generation that reads JDK_JAVA_OPTIONS
// and that replaced sun.misc.Version and Xusage.txt: its "release" file says so, or it
// keeps its classes in lib\modules.
#ifndef ZANDREL_LAUNCHER_VM_RUNTIME_RELEASE_H_
#define ZANDREL_LAUNCHER_VM_RUNTIME_RELEASE_H_

#include <string>

#include "launcher/vm/host_system.h"

// The feature version that a release file's JAVA_VERSION line names: 8 for "1.8.0_292",
// 17 for "17.0.2", 9 for "9"; 0 when the text has no such line or it names no number.
// Pure.
int ReleaseFeatureVersion(const std::string& releaseText);

// The value of the release file's |key| line (its quotes removed); empty when there is
// no such line. Pure.
std::string ReleaseValue(const std::string& releaseText, const std::string& key);

// True when the runtime at |home| (a path written by |host|) is of Java 9 or later.
bool RuntimeHasModules(const std::string& home, const HostSystem& host);

// What the runtime's release file says about it.
struct RuntimeRelease {
  bool present = false;        // the runtime has a release file (Java 8 and later ship one)
  int feature = 0;             // its feature version; 0 when it names none
  std::string runtimeVersion;  // its JAVA_RUNTIME_VERSION ("17.0.15+6"); may be empty
};
RuntimeRelease ReadRuntimeRelease(const std::string& home, const HostSystem& host);

#endif  // ZANDREL_LAUNCHER_VM_RUNTIME_RELEASE_H_
