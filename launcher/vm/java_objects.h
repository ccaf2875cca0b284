// The Java objects the embedded launcher makes and looks up through JNI: strings from
// launcher text, the main method's argument array, a jar's Main-Class and the main class.
// All functions run on the VM's main thread; returned references are local references.
#ifndef ZANDREL_LAUNCHER_VM_JAVA_OBJECTS_H_
#define ZANDREL_LAUNCHER_VM_JAVA_OBJECTS_H_

#include <jni.h>

// Set when the VM's "file.encoding" is exactly "utf-16le": text then goes through
// NewStringUTF instead of the platform charset.
extern bool platformEncodingIsUtf16le;

// Reads System.getProperty("file.encoding") and sets platformEncodingIsUtf16le.
void DetectPlatformEncoding(JNIEnv* env);

// A java.lang.String of |text| (decoded with the VM's default charset, or taken as
// modified UTF-8 under utf-16le); null on failure, maybe with an exception pending.
jstring MakeJavaString(JNIEnv* env, const char* text);

// A String[] of the |count| texts of |vector|; null on any failure.
jobjectArray MakeJavaStringArray(JNIEnv* env, char** vector, int count);

// The "Main-Class" attribute of the jar's manifest; null when any step yields null. The
// JarFile is left open.
jstring ReadJarMainClass(JNIEnv* env, const char* jarPath);

// FindClass on |name| with '.' made '/'; null (an exception pending) when not found.
jclass LoadMainClass(JNIEnv* env, const char* name);

#endif  // ZANDREL_LAUNCHER_VM_JAVA_OBJECTS_H_
