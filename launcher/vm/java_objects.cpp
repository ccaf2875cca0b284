#include "launcher/vm/java_objects.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/vm/allocate.h"
#include "launcher/vm/debug_trace.h"

namespace {

// Clears a pending exception; true when there was one. A JNI function is never called
// with one pending.
bool Raised(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

}  // namespace

bool ReadSystemProperty(JNIEnv* env, const char* name, std::string* value) {
  jclass system = env->FindClass("java/lang/System");
  if (Raised(env) || system == nullptr) return false;
  jmethodID getProperty =
      env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
  if (Raised(env) || getProperty == nullptr) return false;
  jstring key = env->NewStringUTF(name);
  if (Raised(env) || key == nullptr) return false;
  auto text = static_cast<jstring>(env->CallStaticObjectMethod(system, getProperty, key));
  if (Raised(env) || text == nullptr) return false;
  const char* characters = env->GetStringUTFChars(text, nullptr);
  if (Raised(env) || characters == nullptr) return false;
  value->assign(characters);
  env->ReleaseStringUTFChars(text, characters);
  return true;
}

bool DetectPlatformEncoding(JNIEnv* env) {
  std::string encoding;
  return ReadSystemProperty(env, "file.encoding", &encoding) && encoding == "utf-16le";
}

jstring MakeJavaString(JNIEnv* env, bool utf16le, const char* text) {
  if (utf16le) return env->NewStringUTF(text);
  jclass stringClass = env->FindClass("java/lang/String");
  if (env->ExceptionCheck() || stringClass == nullptr) return nullptr;
  jmethodID constructor = env->GetMethodID(stringClass, "<init>", "([B)V");
  if (env->ExceptionCheck() || constructor == nullptr) return nullptr;
  auto length = static_cast<jsize>(std::strlen(text));
  jbyteArray bytes = env->NewByteArray(length);
  if (env->ExceptionCheck() || bytes == nullptr) return nullptr;
  env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text));
  jstring result = nullptr;
  // new String(byte[]) decodes with the VM's default charset, as the platform's text is.
  if (env->ExceptionOccurred() == nullptr)
    result = static_cast<jstring>(env->NewObject(stringClass, constructor, bytes));
  // The array goes whatever happened; DeleteLocalRef may be called with one pending.
  env->DeleteLocalRef(bytes);
  if (env->ExceptionCheck()) return nullptr;
  return result;
}

jobjectArray MakeJavaStringArray(JNIEnv* env, bool utf16le, char** vector, int count) {
  jclass stringClass = env->FindClass("java/lang/String");
  if (env->ExceptionCheck() || stringClass == nullptr) return nullptr;
  jobjectArray array = env->NewObjectArray(count, stringClass, nullptr);
  if (env->ExceptionCheck() || array == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) {
    jstring element = MakeJavaString(env, utf16le, vector[i]);
    if (element == nullptr) return nullptr;
    env->SetObjectArrayElement(array, i, element);
    env->DeleteLocalRef(element);
    if (env->ExceptionCheck()) return nullptr;
  }
  return array;
}

jstring ReadJarMainClass(JNIEnv* env, bool utf16le, const char* jarPath) {
  jclass jarFileClass = env->FindClass("java/util/jar/JarFile");
  if (env->ExceptionCheck() || jarFileClass == nullptr) return nullptr;
  jmethodID constructor = env->GetMethodID(jarFileClass, "<init>", "(Ljava/lang/String;)V");
  if (env->ExceptionCheck() || constructor == nullptr) return nullptr;
  jstring path = MakeJavaString(env, utf16le, jarPath);
  if (path == nullptr) return nullptr;
  jobject jarFile = env->NewObject(jarFileClass, constructor, path);
  if (env->ExceptionCheck() || jarFile == nullptr) return nullptr;
  jmethodID getManifest =
      env->GetMethodID(jarFileClass, "getManifest", "()Ljava/util/jar/Manifest;");
  if (env->ExceptionCheck() || getManifest == nullptr) return nullptr;
  jobject manifest = env->CallObjectMethod(jarFile, getManifest);
  if (env->ExceptionCheck() || manifest == nullptr) return nullptr;
  jclass manifestClass = env->GetObjectClass(manifest);
  if (env->ExceptionCheck() || manifestClass == nullptr) return nullptr;
  jmethodID getMainAttributes =
      env->GetMethodID(manifestClass, "getMainAttributes", "()Ljava/util/jar/Attributes;");
  if (env->ExceptionCheck() || getMainAttributes == nullptr) return nullptr;
  jobject attributes = env->CallObjectMethod(manifest, getMainAttributes);
  if (env->ExceptionCheck() || attributes == nullptr) return nullptr;
  jclass attributesClass = env->GetObjectClass(attributes);
  if (env->ExceptionCheck() || attributesClass == nullptr) return nullptr;
  jmethodID getValue =
      env->GetMethodID(attributesClass, "getValue", "(Ljava/lang/String;)Ljava/lang/String;");
  if (env->ExceptionCheck() || getValue == nullptr) return nullptr;
  jstring key = MakeJavaString(env, utf16le, "Main-Class");
  if (key == nullptr) return nullptr;
  return static_cast<jstring>(env->CallObjectMethod(attributes, getValue, key));
}

jclass LoadMainClass(bool debug, JNIEnv* env, const char* name) {
  int64_t start = ReadTimerTicks();
  char* internalName = CopyTextOrExit(name);
  for (char* c = internalName; *c != '\0'; ++c) {
    if (*c == '.') *c = '/';
  }
  jclass mainClass = env->FindClass(internalName);
  std::free(internalName);
  TraceLine(debug, stdout, "%ld micro seconds to load main class\n",
            ElapsedMicros(start, ReadTimerTicks()));
  TraceLine(debug, stdout, "----_JAVA_LAUNCHER_DEBUG----\n");
  return mainClass;
}
