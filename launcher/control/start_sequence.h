// The start command: reads the launch configuration, prepares the class path and the VM
// arguments and runs the server's VM in this process.
#ifndef ZANDREL_LAUNCHER_CONTROL_START_SEQUENCE_H_
#define ZANDREL_LAUNCHER_CONTROL_START_SEQUENCE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/control/launcher_state.h"
#include "launcher/vm/host_system.h"

extern const char kServerMainClass[];

// The "java.class.path" value as the expansion takes it: "," becomes ";", and "/" becomes
// "\" on Windows ("\" becomes "/" on Linux).
std::string NormalizeClassPath(const std::string& classPath, const HostSystem& host);

// Each entry of a ";"-separated class path, followed by the .jar and then the .zip files
// its directory lists; empty entries are dropped. "" when there is no entry. The result
// is written in the host's way: ";" and "\" on Windows; ":" and "/" on Linux, where a
// relative entry is taken under |launcherDirectory|.
std::string ExpandClassPath(const std::string& classPath, const std::string& launcherDirectory,
                            const HostSystem& host);

// The same with another lister in place of the platform's ListDirectory.
using DirectoryLister = std::function<std::vector<std::string>(const std::string& pattern)>;
std::string ExpandClassPath(const std::string& classPath, const std::string& launcherDirectory,
                            const DirectoryLister& listDirectory, const HostSystem& host);

// The tokens of a "java.args" value (blank-separated, with its own quoting).
std::vector<std::string> SplitVmArguments(const std::string& text);

// A java launcher style argument vector: the program name, the VM arguments, the class
// path option, the main class and "-console", then a null entry. |count| is how many of
// them the VM launcher sees: up to the main class, plus "-console" when the command line
// asked for a console. The result owns the texts and the vector: the VM launcher keeps
// pointers into them, so it must outlive the run. Movable, not copyable.
struct VmArgumentVector {
  int count = 0;
  char** vector = nullptr;
  int configuredWords = 0;  // the java.args tokens; the class path and main class follow
  std::vector<std::unique_ptr<char[]>> texts;
  std::unique_ptr<char*[]> entries;
};
VmArgumentVector BuildVmArgumentVector(int commandCount, const char* programName,
                                       const std::string& vmArguments,
                                       const std::string& expandedClassPath);

// Runs the start sequence for the command line in |state|; |argv| is the launcher's own.
// 2 when there is no launch configuration file, otherwise the VM launcher's status.
// Returns when the server has ended.
int StartServer(const LauncherState& state, char** argv);

#endif  // ZANDREL_LAUNCHER_CONTROL_START_SEQUENCE_H_
