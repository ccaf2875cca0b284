// The embedded VM launcher: creates the Java VM inside this process and runs the main
// class on the calling thread.
#ifndef ZANDREL_LAUNCHER_VM_JAVA_LAUNCHER_H_
#define ZANDREL_LAUNCHER_VM_JAVA_LAUNCHER_H_

#include "launcher/vm/vm_launch.h"

// |launch| says how to find the runtime and what to signal once main has returned; it
// must outlive the call. |argv| is a java-launcher style vector: program path, VM options, class name (or -jar
// and a jar file), application arguments; |argc| entries are used. Returns the status
// (0 success, 1 failure, 2 no runtime, 4 no jvm.dll, 6 jvm.dll unusable); some failures
// end the process with exit code 1 instead. Returns only after the Java program ended.
int JavaLauncherMain(VmLaunch* launch, int argc, char** argv);

// The functions looked up in jvm.dll; without either the launcher stops with status 6.
inline constexpr const char* kVmLibraryEntryPoints[] = {"JNI_CreateJavaVM",
                                                        "JNI_GetDefaultJavaVMInitArgs"};

#endif  // ZANDREL_LAUNCHER_VM_JAVA_LAUNCHER_H_
