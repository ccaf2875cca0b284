// Whether a Java runtime is of Java 9 or later, the generation that reads JDK_JAVA_OPTIONS
// and that replaced sun.misc.Version and Xusage.txt: its "release" file says so, or it
// keeps its classes in lib\modules.
#ifndef ZANDREL_LAUNCHER_VM_RUNTIME_RELEASE_H_
#define ZANDREL_LAUNCHER_VM_RUNTIME_RELEASE_H_

#include <string>

// The feature version that a release file's JAVA_VERSION line names: 8 for "1.8.0_292",
// 17 for "17.0.2", 9 for "9"; 0 when the text has no such line or it names no number.
// Pure.
int ReleaseFeatureVersion(const std::string& releaseText);

// True when the runtime at |home| is of Java 9 or later.
bool RuntimeHasModules(const std::string& home);

#endif  // ZANDREL_LAUNCHER_VM_RUNTIME_RELEASE_H_
