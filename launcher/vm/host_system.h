// The conventions of the system the launcher serves: how it writes paths and class paths,
// where a Java runtime keeps its files, and how the no-hang-up mode and the start signal
// reach the system. The Windows conventions are the default, also in the native build,
// whose tests drive the launcher as the Windows program; the Linux program's main picks
// the Linux conventions and passes them down in its LaunchHost.
#ifndef ZANDREL_LAUNCHER_VM_HOST_SYSTEM_H_
#define ZANDREL_LAUNCHER_VM_HOST_SYSTEM_H_

#include <string>

struct HostSystem {
  bool windows;
  char separator;           // in the paths the launcher makes
  char classPathSeparator;  // between the class path entries handed to the VM
  // Relative to a runtime home (written with |separator|).
  const char* runtimeProgram;        // a home chosen from jvm.config holds it: bin\java.exe
  const char* runtimeLibrary;        // marks a home found on its own: bin\java.dll
  const char* vmDirectory;           // holds <vm type>\<vmLibrary>: bin
  const char* vmLibrary;             // jvm.dll
  const char* vmTableArchDirectory;  // lib\<this>\jvm.cfg is read before lib\jvm.cfg; or null
};

inline constexpr HostSystem kWindowsHost = {true,  '\\',      ';',   "bin\\java.exe", "bin\\java.dll",
                                            "bin", "jvm.dll", "i386"};
inline constexpr HostSystem kLinuxHost = {false, '/',         ':',    "bin/java", "lib/libjava.so",
                                          "lib", "libjvm.so", nullptr};

// The conventions of the system the program was built for.
const HostSystem& NativeHostSystem();

// What the launcher's code needs to know of the run it serves: the conventions in force
// and whether the debug trace is on. main picks the conventions, JavaLauncherMain reads
// the trace switch; both are passed down from there. The defaults are the Windows
// program's without a trace.
struct LaunchHost {
  HostSystem system = kWindowsHost;
  bool debug = false;
};

// The conventions of the system the program was built for, without a trace.
LaunchHost NativeLaunchHost();

// |base|, the separator and |relative|.
std::string JoinHostPath(const HostSystem& host, const std::string& base,
                         const std::string& relative);

// The VM library of |vmType| below |home|: home\bin\<vmType>\jvm.dll on Windows,
// home/lib/<vmType>/libjvm.so on Linux.
std::string VmLibraryPath(const HostSystem& host, const std::string& home,
                          const std::string& vmType);

// A path from the launch configuration as the host takes it. Windows: unchanged (a
// relative path resolves against the current directory, which the service wrapper makes
// the launcher's). Linux: backslashes become slashes, and a relative path is put under
// |launcherDirectory|, which is where the Windows service runs it from.
std::string HostPathFromConfiguration(const HostSystem& host, const std::string& path,
                                      const std::string& launcherDirectory);

#endif  // ZANDREL_LAUNCHER_VM_HOST_SYSTEM_H_
