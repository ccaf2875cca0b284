/*
 * Turns the option strings given at VM creation into a yes or no for each option, a property map,
 * and a struct of test behaviours. The acceptance check and the map builder share one parser for
 * "-D" options, so what counts as a property is decided in one place. The behaviours are read from
 * the finished map and not from the options, so the map has to be built first, and a repeated
 * option has already been settled by then. The chunk builder stands apart and makes the numbered
 * pieces of the output pattern.
 */
#include "testsupport/jvm/vm_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// compare clips the range to the string's length, so a string shorter than the prefix is simply
// unequal.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// "-ea" or "-ea:<what>".
bool SwitchWithOptionalTarget(const std::string& s, const std::string& word) {
  // The colon is part of the prefix, so "-ea:a.b" matches while "-eax" does not.
  return s == word || StartsWith(s, (word + ":").c_str());
}

// Accepts a decimal number only if the whole text is used up and the value lies within low and
// high, both included. On failure *value is left untouched.
bool ParseNumber(const std::string& text, long long low, long long high, long long* value) {
  // strtoll would turn empty text into 0 with nothing left over, which would pass the checks
  // below.
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not reset it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

// Holds the map by reference, so the map must outlive the reader. Keys are given without the
// "zandrel.test." prefix, and problems may be null when nobody wants the reports.
struct Reader {
  const SystemProperties& properties;
  std::vector<std::string>* problems;

  // The pointer leads into the map. Null means the property is absent, which differs from present
  // but empty.
  const std::string* Find(const char* key) const {
    auto it = properties.find(std::string("zandrel.test.") + key);
    return it == properties.end() ? nullptr : &it->second;
  }

  bool Flag(const char* key) const {
    const std::string* v = Find(key);
    return v != nullptr && *v == "true";
  }

  // Leaves *out alone unless the number is good, so the caller's default survives both a missing
  // and a bad value; only the bad one is reported. The limits must fit T, because the cast does
  // not check: for a uint32_t, -1 becomes 4294967295.
  template <typename T>
  bool Number(const char* key, long long low, long long high, T* out) const {
    const std::string* v = Find(key);
    if (v == nullptr) return false;
    long long n;
    if (!ParseNumber(*v, low, high, &n)) {
      if (problems) problems->push_back(std::string("zandrel.test.") + key + "=" + *v);
      return false;
    }
    *out = static_cast<T>(n);
    return true;
  }

  std::string Text(const char* key) const {
    const std::string* v = Find(key);
    return v == nullptr ? std::string() : *v;
  }
};

}  // namespace

bool IsRecognizedVmOption(const std::string& o) {
  static const char* const kExact[] = {
      "-Xrs",   "-Xint", "-Xbatch", "-Xdebug", "-Xnoclassgc", "-Xt",
      "-Xtm",   "-Xfuture", "-verbose", "-esa", "-dsa", "-enablesystemassertions",
      "-disablesystemassertions", "-Xcheck:jni"};
  // Only the beginning is checked, so "-Xmx" with any ending passes. The colons matter: they keep
  // out "-verbosegc" and "-XXaltjvm=x".
  static const char* const kPrefix[] = {"-Xms", "-Xmx", "-Xss", "-Xoss", "-Xverify:",
                                        "-Xrunhprof", "-verbose:", "-XX:"};
  static const char* const kSwitches[] = {"-ea", "-da", "-enableassertions",
                                          "-disableassertions"};
  std::string name, value;
  if (ParsePropertyOption(o, &name, &value)) return true;
  for (const char* e : kExact) {
    if (o == e) return true;
  }
  for (const char* p : kPrefix) {
    if (StartsWith(o, p)) return true;
  }
  for (const char* s : kSwitches) {
    if (SwitchWithOptionalTarget(o, s)) return true;
  }
  return false;
}

bool ParsePropertyOption(const std::string& option, std::string* name, std::string* value) {
  if (!StartsWith(option, "-D") || option.size() == 2) return false;
  // The first '=' ends the name, so "-Dc=x=y" gives "c" and "x=y". An '=' at index 2 means that
  // the name is empty.
  size_t equals = option.find('=', 2);
  if (equals == 2) return false;
  if (equals == std::string::npos) {
    *name = option.substr(2);
    // The caller's string may still hold an earlier value.
    value->clear();
  } else {
    *name = option.substr(2, equals - 2);
    *value = option.substr(equals + 1);
  }
  return true;
}

SystemProperties MakeSystemProperties(const std::vector<std::string>& options) {
  SystemProperties properties = {
      {"file.encoding", "Cp1252"},
      {"java.version", "1.4-test"},
      {"java.vm.name", "Zandrel test runtime"},
      {"line.separator", "\r\n"},
      {"path.separator", ";"},
      {"file.separator", "\\"},
  };
  for (const std::string& option : options) {
    std::string name, value;
    // Assignment replaces both defaults and earlier options, while options of other forms define
    // nothing.
    if (ParsePropertyOption(option, &name, &value)) properties[name] = value;
  }
  return properties;
}

TestBehaviour ReadTestBehaviour(const SystemProperties& properties,
                                std::vector<std::string>* problems) {
  Reader r{properties, problems};
  TestBehaviour b;
  b.mainThrows = r.Flag("mainThrows");
  // Any 32-bit code, written as unsigned or as a negative number.
  b.hasExitCode = r.Number("exitCode", -2147483648LL, 4294967295LL, &b.exitCode);
  r.Number("exitAfterStartMs", 0, 86400000, &b.exitAfterStartMs);
  b.mainNeverReturns = r.Flag("mainNeverReturns");
  b.mainNotPublic = r.Flag("mainNotPublic");
  const std::string* noMain = r.Find("noMain");
  // Any other value leaves the mode at kOff and is not reported.
  if (noMain != nullptr && *noMain == "true") b.noMain = NoMainMode::kWithError;
  if (noMain != nullptr && *noMain == "silent") b.noMain = NoMainMode::kSilent;
  r.Number("slowStop", 0, 3600, &b.slowStopSeconds);
  b.ignoreStop = r.Flag("ignoreStop");
  b.detachFails = r.Flag("detachFails");
  b.noVersionClass = r.Flag("noVersionClass");
  b.propertiesPath = r.Text("properties");
  b.shutdownRecord = r.Text("shutdownRecord");
  b.httpSwitch = r.Text("httpSwitch");
  b.httpRecord = r.Text("httpRecord");
  // The LL suffix is needed: shifting a 32-bit int by 40 would be undefined. The limit is 1 TiB.
  r.Number("writeOut", 0, 1LL << 40, &b.writeOut);
  r.Number("writeErr", 0, 1LL << 40, &b.writeErr);
  r.Number("chunk", 1, 1LL << 24, &b.chunk);
  b.writtenMarker = r.Text("writtenMarker");
  return b;
}

// For sequence 7 and size 16 the marker "#00000007 " takes 10 characters, resize adds five of 'h'
// ('a' + 7) to reach 15, and the line end is the 16th.
std::string MakeOutputChunk(uint64_t sequence, uint64_t size) {
  // size - 1 below would wrap around for 0.
  if (size == 0) return std::string();
  char marker[32];
  std::snprintf(marker, sizeof(marker), "#%08llu ", static_cast<unsigned long long>(sequence));
  std::string chunk(marker);
  // The last byte is always the line end; the marker is cut when the piece is tiny.
  chunk.resize(size - 1, static_cast<char>('a' + sequence % 26));
  chunk.push_back('\n');
  return chunk;
}
