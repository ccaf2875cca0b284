// Feeds arbitrary bytes to the launcher's text parsers: application.properties lines,
// jvm.config lines, java.args tokens and the per-executable name. Built with
// -DZANDREL_FUZZ=ON and clang (libFuzzer).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "launcher/control/application_properties.h"
#include "launcher/control/launch_configuration.h"
#include "launcher/control/start_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ApplicationProperties properties;
  ApplyPropertiesText(text, &properties);
  std::map<std::string, std::string> settings;
  ApplyLaunchConfigurationLine(text, &settings);
  for (const std::string& token : SplitVmArguments(text)) {
    if (token.size() > text.size()) __builtin_trap();
  }
  std::string name = PerExecutableConfigName(text);
  if (name == text) __builtin_trap();
  ReplaceAll(text, ",", ";");
  return 0;
}
