// The runtime's own launcher helper (sun.launcher.LauncherHelper, Java 9 and later): the
// texts and checks that runtime's java takes from it. Every call checks for a pending
// exception; a method the helper lacks is reported by a trace line, and the caller then
// keeps its behaviour for runtimes without a helper.
#ifndef ZANDREL_LAUNCHER_VM_LAUNCHER_HELPER_H_
#define ZANDREL_LAUNCHER_VM_LAUNCHER_HELPER_H_

#include <jni.h>

#include "launcher/vm/launcher_options.h"

// The helper class; null (nothing pending) when the runtime has none (a trace line when
// |debug|).
jclass FindLauncherHelper(bool debug, JNIEnv* env);

// A static method of the helper; null (nothing pending) with a trace line when the
// helper lacks it and |debug| is set.
jmethodID FindHelperMethod(bool debug, JNIEnv* env, jclass helper, const char* name,
                           const char* signature);

// Runs what options.request asks and returns the status: 0, or 1 after a report. Falls
// back to the launcher's own texts when the helper lacks the method.
int RunHelperRequest(JNIEnv* env, jclass helper, const LauncherOptions& options);

// The runtime's usage for a run that names no program (standard error). False when the
// helper lacks it.
bool PrintHelperUsage(JNIEnv* env, jclass helper, const LauncherOptions& options);

// "-XshowSettings[:category]": the runtime's settings on standard error. False after a
// description of a pending exception.
bool ShowHelperSettings(JNIEnv* env, jclass helper, const LauncherOptions& options);

// The main class as java finds, loads and checks it (mode 1 a class, 2 a jar, 3 a
// module). Null after the helper's report; the helper may end the process itself with
// java's exit code. *found is false when the helper lacks the method.
jclass LoadHelperMainClass(bool debug, JNIEnv* env, jclass helper, int mode, const char* what,
                           bool* found);

// How java 25 calls the main method the helper validated: static or on a new instance,
// with or without the argument array. Older helpers: static with the array.
struct MainMethodForm {
  bool isStatic = true;
  bool noArguments = false;
};
MainMethodForm ReadMainMethodForm(JNIEnv* env, jclass helper);

// The runtime's version (java.lang.VersionProps): to standard error as "-version"
// prints it, or to standard output as "--version" does. False after a description.
bool PrintRuntimeVersionProps(JNIEnv* env, bool toStdout);

// Describes and clears a pending exception; true when there was one.
bool DescribedPendingException(JNIEnv* env);

// Clears a pending exception without a word; true when there was one.
bool ClearedPendingException(JNIEnv* env);

#endif  // ZANDREL_LAUNCHER_VM_LAUNCHER_HELPER_H_
