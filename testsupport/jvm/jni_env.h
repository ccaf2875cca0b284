// The JNI function table of the test runtime. The functions the launcher uses behave as a
// VM's would; every other slot names itself on stderr and ends the process with exit
// code 99, so an unexpected call is never silent.
#ifndef ZANDREL_TESTSUPPORT_JVM_JNI_ENV_H_
#define ZANDREL_TESTSUPPORT_JVM_JNI_ENV_H_

#include <jni.h>

// The environment of the VM's main thread (the one that created the VM).
JNIEnv* TestJniEnv();

#endif  // ZANDREL_TESTSUPPORT_JVM_JNI_ENV_H_
