// What the stand-ins for the launcher share: where they lie, and the records and marker
// files they append to beside themselves. Windows only.
#ifndef ZANDREL_TESTSUPPORT_STAND_IN_STAND_IN_FILES_H_
#define ZANDREL_TESTSUPPORT_STAND_IN_STAND_IN_FILES_H_

#include <string>

// The running executable's path; "" when it cannot be had.
std::string OwnPath();

// The directory part of |path|; "." when it has none.
std::string DirectoryOf(const std::string& path);

// Appends |text| to the file at |path|, making it when it is missing; readers and writers
// may hold it open meanwhile. Does nothing when the file cannot be opened.
void AppendToFile(const std::string& path, const std::string& text);

#endif  // ZANDREL_TESTSUPPORT_STAND_IN_STAND_IN_FILES_H_
