// The class path and the main class as the launcher under the service has them: java.args
// through the launcher's own word walk, java.class.path through its own expansion, every
// relative path taken from bin (the launcher's current directory under the service)
// whatever directory zandrelcheck runs in, and each jar read from its central directory.
#ifndef ZANDREL_CHECK_CLASS_PATH_CHECK_H_
#define ZANDREL_CHECK_CLASS_PATH_CHECK_H_

#include <string>
#include <vector>

#include "check/check_line.h"
#include "check/path_list.h"
#include "launcher/vm/argument_expansion.h"

// |path| canonical when it can be, as the launcher would open it.
std::string ShownPath(const std::string& path);

// java.class.path as the start expands it, its directories listed from |bin|.
std::string ExpandClassPathFromBin(const std::string& bin, const std::string& classPath);

// Reads an argument file as the launcher under the service does: a relative name from
// |bin|.
ArgumentFileReader ArgumentFilesFromBin(const std::string& bin);

// The lines of java.args's words (the word that ends the options, an argument file that
// cannot be read), of each class path entry and damaged jar, and of the main class: the
// server's, or the one java.args names, looked for in the directories and jars of the
// class path that the VM gets. |modernRuntime|: the runtime is of Java 9 or later, whose
// -jar and -m the lines describe.
std::vector<CheckLine> CheckClassPath(const std::string& bin, const std::string& javaArgs,
                                      const std::string& classPath, bool modernRuntime = false);

#endif  // ZANDREL_CHECK_CLASS_PATH_CHECK_H_
