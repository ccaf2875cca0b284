/*
 * The wrapper's process-wide storage, zeroed at start: empty texts, consoleMode 0.
 */
#include "service/common/service_globals.h"

char modulePath[kNameBufferSize];
char serviceName[kNameBufferSize];
char displayName[kNameBufferSize];
char serviceDescription[kNameBufferSize];
int consoleMode;
