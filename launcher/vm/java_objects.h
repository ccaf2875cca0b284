// The Java objects the embedded launcher makes and looks up through JNI: strings from
// launcher text, the main method's argument array, a jar's Main-Class and the main class.
// All functions run on the VM's main thread; returned references are local references.
#ifndef ZANDREL_LAUNCHER_VM_JAVA_OBJECTS_H_
#define ZANDREL_LAUNCHER_VM_JAVA_OBJECTS_H_

#include <jni.h>

#include <string>

// The VM's system property |name| (System.getProperty); false, nothing pending, when it
// cannot be read or is null.
bool ReadSystemProperty(JNIEnv* env, const char* name, std::string* value);

// True when the VM's "file.encoding" (System.getProperty) is exactly "utf-16le": text
// then goes through NewStringUTF instead of the platform charset. False when it cannot
// be read.
bool DetectPlatformEncoding(JNIEnv* env);

// A java.lang.String of |text| (decoded with the VM's default charset, or taken as
// modified UTF-8 when |utf16le|); null on failure, maybe with an exception pending.
jstring MakeJavaString(JNIEnv* env, bool utf16le, const char* text);

// A String[] of the |count| texts of |vector|; null on any failure.
jobjectArray MakeJavaStringArray(JNIEnv* env, bool utf16le, char** vector, int count);

// The "Main-Class" attribute of the jar's manifest; null when any step yields null. The
// JarFile is left open.
jstring ReadJarMainClass(JNIEnv* env, bool utf16le, const char* jarPath);

// FindClass on |name| with '.' made '/'; null (an exception pending) when not found.
// Traces the time it took when |debug|.
jclass LoadMainClass(bool debug, JNIEnv* env, const char* name);

#endif  // ZANDREL_LAUNCHER_VM_JAVA_OBJECTS_H_
