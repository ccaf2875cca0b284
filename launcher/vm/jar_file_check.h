// The check java makes of a "-jar" file before it creates the VM (Java 9 and later).
#ifndef ZANDREL_LAUNCHER_VM_JAR_FILE_CHECK_H_
#define ZANDREL_LAUNCHER_VM_JAR_FILE_CHECK_H_

#include <string>

// True when |bytes| end with a zip archive's end record, as every jar does. Pure.
bool EndsWithZipDirectory(const std::string& bytes);

// Empty when the jar at |path| can be read as an archive; else java's error line:
// "Error: Unable to access jarfile <path>\n" (it cannot be read, and nothing is there) or
// "Error: Invalid or corrupt jarfile <path>\n".
std::string CheckJarFile(const std::string& path);

#endif  // ZANDREL_LAUNCHER_VM_JAR_FILE_CHECK_H_
