// The least a program can do to reach the server's main: load jvm.dll, create the VM with
// the given options (one per line of a file) and call main. Used as the baseline of the
// launcher benchmark.
//   bench_vm_baseline <jvm.dll> <options file>
#include <windows.h>

#include <jni.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

typedef jint(JNICALL* CreateJavaVM)(JavaVM**, void**, void*);

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == nullptr) return 3;
  auto create = reinterpret_cast<CreateJavaVM>(GetProcAddress(library, "JNI_CreateJavaVM"));
  if (create == nullptr) return 3;
  std::ifstream file(argv[2], std::ios::binary);
  std::vector<std::string> texts;
  for (std::string line; std::getline(file, line);) texts.push_back(line);
  std::vector<JavaVMOption> options(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    options[i].optionString = &texts[i][0];
    options[i].extraInfo = nullptr;
  }
  JavaVMInitArgs args;
  args.version = 0x00010002;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (create(&vm, reinterpret_cast<void**>(&env), &args) != 0) return 4;
  jclass mainClass = env->FindClass("com/quorbel/kvd/ZandrelServer");
  if (mainClass == nullptr) return 5;
  jmethodID mainMethod = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
  jclass stringClass = env->FindClass("java/lang/String");
  if (mainMethod == nullptr || stringClass == nullptr) return 5;
  jobjectArray noArguments = env->NewObjectArray(0, stringClass, nullptr);
  env->CallStaticVoidMethod(mainClass, mainMethod, noArguments);
  vm->DestroyJavaVM();
  return 0;
}
