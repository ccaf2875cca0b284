/*
 * Turns launcher text into Java objects through JNI and reads the few Java values the launcher
 * needs to start a program. The flag from DetectPlatformEncoding is passed by the caller into the
 * string makers, so it has to be worked out before them. MakeJavaString is the shared step: the
 * argument array and the jar lookup both build their strings with it. A null result ends a chain
 * of calls at once, and an exception that caused it stays pending for the caller.
 */
#include "launcher/vm/java_objects.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/vm/allocate.h"
#include "launcher/vm/debug_trace.h"

// A lookup that fails gives the same false as another encoding, so callers then convert text
// through the default charset.
bool DetectPlatformEncoding(JNIEnv* env) {
  jclass system = env->FindClass("java/lang/System");
  if (system == nullptr) return false;
  jmethodID getProperty =
      env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
  if (getProperty == nullptr) return false;
  jstring key = env->NewStringUTF("file.encoding");
  auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, getProperty, key));
  if (value == nullptr) return false;
  const char* encoding = env->GetStringUTFChars(value, nullptr);
  if (encoding == nullptr) return false;
  // The comparison is case-sensitive and needs the whole name: "UTF-16LE" or "utf-16" gives false.
  bool utf16le = std::strcmp(encoding, "utf-16le") == 0;
  // The characters belong to the VM until released, so the comparison has to come first.
  env->ReleaseStringUTFChars(value, encoding);
  return utf16le;
}

jstring MakeJavaString(JNIEnv* env, bool utf16le, const char* text) {
  if (utf16le) return env->NewStringUTF(text);
  jclass stringClass = env->FindClass("java/lang/String");
  if (stringClass == nullptr) return nullptr;
  jmethodID constructor = env->GetMethodID(stringClass, "<init>", "([B)V");
  if (constructor == nullptr) return nullptr;
  // The terminator is not counted, so "abc" becomes a three-byte array and empty text a
  // zero-length one.
  auto length = static_cast<jsize>(std::strlen(text));
  jbyteArray bytes = env->NewByteArray(length);
  if (bytes == nullptr) return nullptr;
  env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text));
  jstring result = nullptr;
  // new String(byte[]) decodes with the VM's default charset, as the platform's text is.
  if (env->ExceptionOccurred() == nullptr)
    result = static_cast<jstring>(env->NewObject(stringClass, constructor, bytes));
  // MakeJavaStringArray comes through here once per element, so the byte array's reference is
  // dropped at once. JNI allows this call even while an exception is pending.
  env->DeleteLocalRef(bytes);
  return result;
}

jobjectArray MakeJavaStringArray(JNIEnv* env, bool utf16le, char** vector, int count) {
  jclass stringClass = env->FindClass("java/lang/String");
  if (stringClass == nullptr) return nullptr;
  // A count of 0 gives an empty array rather than null, which is what a main method without
  // arguments receives.
  jobjectArray array = env->NewObjectArray(count, stringClass, nullptr);
  if (array == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) {
    jstring element = MakeJavaString(env, utf16le, vector[i]);
    // One failed element gives up the whole array, so main never sees an array with holes.
    if (element == nullptr) return nullptr;
    env->SetObjectArrayElement(array, i, element);
    // The array now keeps the string alive, so the local reference can go; otherwise a long
    // command line would use one reference slot per argument.
    env->DeleteLocalRef(element);
  }
  return array;
}

jstring ReadJarMainClass(JNIEnv* env, bool utf16le, const char* jarPath) {
  jclass jarFileClass = env->FindClass("java/util/jar/JarFile");
  if (jarFileClass == nullptr) return nullptr;
  jmethodID constructor = env->GetMethodID(jarFileClass, "<init>", "(Ljava/lang/String;)V");
  if (constructor == nullptr) return nullptr;
  jstring path = MakeJavaString(env, utf16le, jarPath);
  if (path == nullptr) return nullptr;
  jobject jarFile = env->NewObject(jarFileClass, constructor, path);
  // The JarFile constructor throws when the file cannot be opened, and NewObject then returns null
  // with that exception pending.
  if (jarFile == nullptr) return nullptr;
  jmethodID getManifest =
      env->GetMethodID(jarFileClass, "getManifest", "()Ljava/util/jar/Manifest;");
  if (getManifest == nullptr) return nullptr;
  jobject manifest = env->CallObjectMethod(jarFile, getManifest);
  // A jar without a manifest gives null with no exception pending, so callers cannot rely on an
  // exception to explain a null result.
  if (manifest == nullptr) return nullptr;
  jmethodID getMainAttributes = env->GetMethodID(env->GetObjectClass(manifest), "getMainAttributes",
                                                 "()Ljava/util/jar/Attributes;");
  if (getMainAttributes == nullptr) return nullptr;
  jobject attributes = env->CallObjectMethod(manifest, getMainAttributes);
  if (attributes == nullptr) return nullptr;
  jmethodID getValue = env->GetMethodID(env->GetObjectClass(attributes), "getValue",
                                        "(Ljava/lang/String;)Ljava/lang/String;");
  if (getValue == nullptr) return nullptr;
  jstring key = MakeJavaString(env, utf16le, "Main-Class");
  if (key == nullptr) return nullptr;
  return static_cast<jstring>(env->CallObjectMethod(attributes, getValue, key));
}

jclass LoadMainClass(JNIEnv* env, const char* name) {
  int64_t start = ReadTimerTicks();
  // The name is rewritten in place, so the work is done on a heap copy and the caller's text stays
  // as it was.
  char* internalName = CopyTextOrExit(name);
  for (char* c = internalName; *c != '\0'; ++c) {
    // FindClass wants slashes between packages: "a.b.Main" is looked up as "a/b/Main".
    if (*c == '.') *c = '/';
  }
  jclass mainClass = env->FindClass(internalName);
  std::free(internalName);
  // The measured time covers the copy and the rewriting as well as FindClass, and is traced
  // whether or not the class was found.
  TraceLine(stdout, "%ld micro seconds to load main class\n",
            ElapsedMicros(start, ReadTimerTicks()));
  TraceLine(stdout, "----_JAVA_LAUNCHER_DEBUG----\n");
  return mainClass;
}
