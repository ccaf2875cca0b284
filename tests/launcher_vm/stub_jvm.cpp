// A stand-in jvm.dll for the launcher's tests of the steps up to VM creation. It writes
// what JNI_CreateJavaVM received to the file named by ZANDREL_STUB_JVM_RECORD (one line
// for the header fields, one per option) and refuses to create a VM. Built without
// JNI_GetDefaultJavaVMInitArgs when ZANDREL_STUB_JVM_NO_DEFAULT_ARGS is defined.
// The exports are this library's own, not imports.
#define _JNI_IMPLEMENTATION_
#include <jni.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Record(const JavaVMInitArgs* args) {
  const char* path = std::getenv("ZANDREL_STUB_JVM_RECORD");
  if (path == nullptr || *path == '\0') return;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  std::fprintf(file, "version=0x%08lx nOptions=%ld ignoreUnrecognized=%d\n",
               static_cast<unsigned long>(args->version), static_cast<long>(args->nOptions),
               static_cast<int>(args->ignoreUnrecognized));
  for (int i = 0; i < args->nOptions; ++i) {
    std::fprintf(file, "option %s%s\n", args->options[i].optionString,
                 args->options[i].extraInfo == nullptr ? "" : " (extraInfo set)");
  }
  std::fclose(file);
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* args) {
  *vm = nullptr;
  *env = nullptr;
  Record(static_cast<const JavaVMInitArgs*>(args));
  return JNI_ERR;
}

#ifndef ZANDREL_STUB_JVM_NO_DEFAULT_ARGS
extern "C" JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void*) { return JNI_ERR; }
#endif
