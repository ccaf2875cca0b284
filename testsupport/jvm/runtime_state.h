// Process-wide state of the test runtime, set once by JNI_CreateJavaVM.
#ifndef ZANDREL_TESTSUPPORT_JVM_RUNTIME_STATE_H_
#define ZANDREL_TESTSUPPORT_JVM_RUNTIME_STATE_H_

#include <string>

#include "testsupport/jvm/vm_options.h"

extern SystemProperties systemProperties;
extern TestBehaviour testBehaviour;

// Flushes every C stream, then ends the process with |code| (ExitProcess, so buffered
// text of the host program is kept).
[[noreturn]] void ExitProcessNow(unsigned code);

// The full path of the loaded test runtime DLL.
std::string RuntimeDllPath();

#endif  // ZANDREL_TESTSUPPORT_JVM_RUNTIME_STATE_H_
