// Placeholder until the service runtime arrives: returns at once.
#include "service/runtime/supervision.h"

void SuperviseLauncher(DWORD /*argumentCount*/, LPSTR* /*arguments*/) {}
