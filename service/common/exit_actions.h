// What the wrapper does when the running server's launcher ends with a given exit code:
// the service's ExitActions value, one "<code>=<action>" or "default=<action>" a string,
// codes in decimal (a negative one as its 32-bit form: -1 is 4294967295) or 0x hex,
// actions restart, stop or fail; a later string for the same code wins; blanks around the
// parts and the case of the words do not matter. Pure, so that the loop and zandrelcheck
// read it alike.
#ifndef ZANDREL_SERVICE_COMMON_EXIT_ACTIONS_H_
#define ZANDREL_SERVICE_COMMON_EXIT_ACTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

enum class ExitAction : uint8_t {
  kNone,     // no string names the code: as without the value
  kRestart,  // restarted, with the back-off
  kStop,     // the service stops and reports success
  kFail,     // the service stops with its own service-specific code
};

struct ExitActions {
  struct Entry {
    uint32_t code;
    ExitAction action;
  };
  std::vector<Entry> entries;
  ExitAction fallback = ExitAction::kNone;  // default=
};

struct ExitActionsParse {
  ExitActions actions;
  std::vector<std::string> refused;  // strings that are no code and action: left out
};

ExitActionsParse ParseExitActions(const std::vector<std::string>& strings);

// The action for |code|: its own string's, else default='s, else kNone.
ExitAction ExitActionFor(const ExitActions& actions, uint32_t code);

// "restart", "stop", "fail"; "none" for kNone.
const char* ExitActionWord(ExitAction action);

#endif  // ZANDREL_SERVICE_COMMON_EXIT_ACTIONS_H_
