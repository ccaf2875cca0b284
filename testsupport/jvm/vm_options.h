// The test runtime's option rules: which creation options it accepts, the system
// properties they define, and the test behaviours chosen by "zandrel.test.*" properties.
// Pure functions.
#ifndef ZANDREL_TESTSUPPORT_JVM_VM_OPTIONS_H_
#define ZANDREL_TESTSUPPORT_JVM_VM_OPTIONS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// True for the option forms a VM of the launcher's era accepts ("-D...", "-Xmx...",
// "-verbose:gc", "-ea:...", "-XX:..." and the like); false for anything else, "-J..."
// and "-server" included.
bool IsRecognizedVmOption(const std::string& option);

// "-Dname=value" gives name and value, "-Dname" gives name and an empty value. False
// for any other option and for "-D" without a name.
bool ParsePropertyOption(const std::string& option, std::string* name, std::string* value);

using SystemProperties = std::map<std::string, std::string>;

// The defaults ("file.encoding" = "Cp1252", ...) overlaid with the "-D" options in order,
// a later definition winning.
SystemProperties MakeSystemProperties(const std::vector<std::string>& options);

enum class NoMainMode { kOff, kWithError, kSilent };

// What the test behaviours ask for. Numbers that do not parse are reported in |problems|
// and left at their defaults.
struct TestBehaviour {
  bool mainThrows = false;
  bool hasExitCode = false;
  uint32_t exitCode = 0;
  int exitAfterStartMs = -1;  // -1: the exit code ends main itself
  bool mainNeverReturns = false;
  bool mainNotPublic = false;
  NoMainMode noMain = NoMainMode::kOff;
  int slowStopSeconds = 0;
  bool ignoreStop = false;
  bool detachFails = false;
  bool noVersionClass = false;
  std::string propertiesPath;   // empty: beside the executable, ..\config
  std::string shutdownRecord;   // empty: no record of shutdown connections
  std::string httpSwitch;       // empty: HTTP requests are always answered (see test_server.h)
  std::string httpRecord;       // empty: no record of HTTP requests
  uint64_t writeOut = 0;        // bytes the output thread writes to stdout
  uint64_t writeErr = 0;        // ... and to stderr
  uint64_t chunk = 4096;        // size of each marked piece
  std::string writtenMarker;    // empty: no file tells when the output thread is done
};

TestBehaviour ReadTestBehaviour(const SystemProperties& properties,
                                std::vector<std::string>* problems);

// One piece of the output pattern: "#<sequence, 8 digits> ", filler, "\n", |size| bytes
// in all (a piece shorter than the marker gets the marker cut short, still ending in "\n").
std::string MakeOutputChunk(uint64_t sequence, uint64_t size);

#endif  // ZANDREL_TESTSUPPORT_JVM_VM_OPTIONS_H_
