#include "launcher/control/launcher_state.h"

std::string launcherDirectory;
int noHangupMode = 0;
char* startEventName = nullptr;
// Holds at most 259 characters and the terminating null.
char configuredRuntimeHome[260] = {};
std::string configuredRuntimeReason;
