// Drives a jvm.dll as a launcher would, for the test runtime's own tests:
//   zandrel_testjvm_driver DLL SCENARIO [WORD...] [VM-OPTION...] [-- MAIN-ARG...]
// VM options are passed to JNI_CreateJavaVM in order ("@ignore" sets ignoreUnrecognized
// instead). Scenarios:
//   create              only creates the VM
//   main CLASS          looks up CLASS and its main, checks the modifiers, calls main with
//                       the main arguments, detaches, destroys
//   findclass CLASS     looks CLASS up and reports the pending exception
//   jar PATH            reads the jar's Main-Class as a launcher does
//   property NAME       System.getProperty(NAME)
//   version             sun/misc/Version.print()
//   unsupported         calls a JNI function the runtime does not offer
//   deletedref          uses a local reference after deleting it
// Results go to stdout, one "key value" line each; the exit code is 0 unless a step the
// scenario needs failed (then 1), or the runtime ended the process itself.
#include <windows.h>

#include <jni.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using CreateJavaVmFunction = jint(JNICALL*)(JavaVM**, void**, void*);

// Both are filled in by JNI_CreateJavaVM. The helpers below use them unchecked, so they may run
// only after it has returned 0.
JavaVM* vm = nullptr;
JNIEnv* env = nullptr;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Flushed per line, so a result is out before the next call prints something itself or ends the
  // process.
  std::fflush(stdout);
}

// Describes and clears a pending exception; true when there was one.
bool DescribePending(const char* step) {
  if (!env->ExceptionCheck()) return false;
  jthrowable t = env->ExceptionOccurred();
  // Says whether ExceptionOccurred agrees with ExceptionCheck, which has just reported an
  // exception.
  Say(std::string(step) + " pending " + (t != nullptr ? "yes" : "no"));
  env->ExceptionDescribe();
  // ExceptionDescribe clears the pending exception as a side effect; this line shows whether it
  // did.
  Say(std::string("cleared ") + (env->ExceptionCheck() ? "no" : "yes"));
  return true;
}

// Passes the raw bytes through the String(byte[]) constructor, so the text need not be in the
// modified UTF-8 that NewStringUTF expects. The result is a local reference for the caller to
// delete.
jstring MakeString(const std::string& text) {
  jclass stringClass = env->FindClass("java/lang/String");
  jmethodID init = env->GetMethodID(stringClass, "<init>", "([B)V");
  jbyteArray bytes = env->NewByteArray(static_cast<jsize>(text.size()));
  env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()),
                          reinterpret_cast<const jbyte*>(text.data()));
  jstring s = static_cast<jstring>(env->NewObject(stringClass, init, bytes));
  env->DeleteLocalRef(bytes);
  return s;
}

std::string Text(jstring s) {
  if (s == nullptr) return "null";
  const char* chars = env->GetStringUTFChars(s, nullptr);
  // Copies the characters, which may not be used once they are released.
  std::string text = chars;
  env->ReleaseStringUTFChars(s, chars);
  return text;
}

// Returns 1 only when the class or its main cannot be found. An exception thrown by main is a
// result to print, so that still returns 0.
int RunMain(const char* className, const std::vector<std::string>& args) {
  jclass cls = env->FindClass(className);
  if (cls == nullptr) {
    DescribePending("findclass");
    return 1;
  }
  jmethodID main = env->GetStaticMethodID(cls, "main", "([Ljava/lang/String;)V");
  if (main == nullptr) {
    // A failed lookup should leave an exception pending; its absence gets a line of its own, so a
    // test can notice it.
    if (!DescribePending("getstaticmethodid")) Say("main missing, nothing pending");
    return 1;
  }
  // The modifiers are asked of the reflected Method, as a launcher does: a public static main has
  // bits 1 and 8 and prints "modifiers 0x0009".
  jobject reflected = env->ToReflectedMethod(cls, main, JNI_TRUE);
  jmethodID getModifiers =
      env->GetMethodID(env->GetObjectClass(reflected), "getModifiers", "()I");
  char modifiers[32];
  std::snprintf(modifiers, sizeof(modifiers), "modifiers 0x%04lx",
                static_cast<unsigned long>(env->CallIntMethod(reflected, getModifiers)));
  Say(modifiers);
  jobjectArray array =
      env->NewObjectArray(static_cast<jsize>(args.size()), env->FindClass("java/lang/String"),
                          nullptr);
  for (size_t i = 0; i < args.size(); ++i) {
    jstring s = MakeString(args[i]);
    env->SetObjectArrayElement(array, static_cast<jsize>(i), s);
    // The array keeps the string, so the local reference can go; otherwise one would pile up per
    // argument.
    env->DeleteLocalRef(s);
  }
  // Reads the first element back out of the array after its local reference was deleted, which
  // shows that the string outlived it. Arguments x and y print "array length 2 first x".
  Say("array length " + std::to_string(env->GetArrayLength(array)) + " first " +
      (args.empty() ? "-" : Text(static_cast<jstring>(env->GetObjectArrayElement(array, 0)))));
  env->CallStaticVoidMethod(cls, main, array);
  // Must come straight after the call, as few JNI functions may be used while an exception is
  // pending.
  if (DescribePending("main")) {
    Say("main threw");
  } else {
    Say("main returned");
  }
  // After this env must not be used by this thread; what is left is DestroyJavaVM in main, which
  // goes through vm.
  Say("detach " + std::to_string(vm->DetachCurrentThread()));
  return 0;
}

// Walks from JarFile to its manifest, the main attributes and the value. Each way this can end
// without a value prints its own line and still returns 0: "Main-Class none" for a jar that cannot
// be opened, "manifest null" for one without a manifest, "Main-Class null" for a missing
// attribute.
int ReadJar(const char* path) {
  jclass jarClass = env->FindClass("java/util/jar/JarFile");
  jmethodID init = env->GetMethodID(jarClass, "<init>", "(Ljava/lang/String;)V");
  jobject jar = env->NewObject(jarClass, init, MakeString(path));
  if (jar == nullptr) {
    DescribePending("jarfile");
    Say("Main-Class none");
    return 0;
  }
  jmethodID getManifest = env->GetMethodID(jarClass, "getManifest", "()Ljava/util/jar/Manifest;");
  jobject manifest = env->CallObjectMethod(jar, getManifest);
  if (manifest == nullptr) {
    Say("manifest null");
    return 0;
  }
  jmethodID getMain = env->GetMethodID(env->GetObjectClass(manifest), "getMainAttributes",
                                       "()Ljava/util/jar/Attributes;");
  jobject attributes = env->CallObjectMethod(manifest, getMain);
  jmethodID getValue = env->GetMethodID(env->GetObjectClass(attributes), "getValue",
                                        "(Ljava/lang/String;)Ljava/lang/String;");
  jstring value =
      static_cast<jstring>(env->CallObjectMethod(attributes, getValue, MakeString("Main-Class")));
  Say("Main-Class " + Text(value));
  return 0;
}

int Property(const char* name) {
  jclass system = env->FindClass("java/lang/System");
  jmethodID get =
      env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
  jstring value =
      static_cast<jstring>(env->CallStaticObjectMethod(system, get, env->NewStringUTF(name)));
  // A property that is not set prints as "null", by way of Text.
  Say(std::string("property ") + name + "=" + Text(value));
  return 0;
}

int Version() {
  jclass version = env->FindClass("sun/misc/Version");
  // A runtime may lack this class; that is described like other failed lookups and gives exit code
  // 1.
  if (version == nullptr) {
    DescribePending("version");
    return 1;
  }
  env->CallStaticVoidMethod(version, env->GetStaticMethodID(version, "print", "()V"));
  Say("version printed");
  return 0;
}

int Scenario(const std::string& scenario, const std::vector<std::string>& words,
             const std::vector<std::string>& mainArgs) {
  // A missing word becomes an empty string, so the scenario runs and reports the failed lookup
  // itself.
  const char* word = words.empty() ? "" : words[0].c_str();
  if (scenario == "create") return 0;
  if (scenario == "main") return RunMain(word, mainArgs);
  if (scenario == "findclass") {
    jclass cls = env->FindClass(word);
    Say(std::string("class ") + (cls != nullptr ? "found" : "null"));
    DescribePending("findclass");
    return 0;
  }
  if (scenario == "jar") return ReadJar(word);
  if (scenario == "property") return Property(word);
  if (scenario == "version") return Version();
  if (scenario == "unsupported") {
    // The runtime should end the process inside this call, so reaching the next line is the
    // failure.
    env->MonitorEnter(nullptr);
    Say("still running");
    return 1;
  }
  if (scenario == "deletedref") {
    jstring s = env->NewStringUTF("gone");
    env->DeleteLocalRef(s);
    // Uses the reference after its deletion; again the process should end here.
    env->GetStringUTFChars(s, nullptr);
    Say("still running");
    return 1;
  }
  Say("unknown scenario " + scenario);
  return 1;
}

// How many words a scenario takes before its VM options.
size_t WordCount(const std::string& scenario) {
  // An unknown scenario also takes one word. It is reported by Scenario, so only after a VM has
  // been created.
  return scenario == "create" || scenario == "version" || scenario == "unsupported" ||
                 scenario == "deletedref"
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DLL SCENARIO [WORD] [VM-OPTION...] [-- ARG...]\n", argv[0]);
    return 2;
  }
  std::string scenario = argv[2];
  std::vector<std::string> words, options, mainArgs;
  bool ignoreUnrecognized = false;
  int i = 3;
  // The arguments "DLL main a/B -Xint -- x y" give the word a/B, the option -Xint and the main
  // arguments x and y.
  for (size_t w = 0; w < WordCount(scenario) && i < argc; ++w) words.push_back(argv[i++]);
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "@ignore") == 0) {
      ignoreUnrecognized = true;
    } else {
      options.push_back(argv[i]);
    }
  }
  // Steps over the "--". When there was none, i is already argc and the loop does not run.
  for (++i; i < argc; ++i) mainArgs.push_back(argv[i]);

  HMODULE dll = LoadLibraryA(argv[1]);
  if (dll == nullptr) {
    Say("load failed " + std::to_string(GetLastError()));
    return 1;
  }
  auto create = reinterpret_cast<CreateJavaVmFunction>(
      reinterpret_cast<void*>(GetProcAddress(dll, "JNI_CreateJavaVM")));
  std::vector<JavaVMOption> vmOptions(options.size());
  for (size_t k = 0; k < options.size(); ++k) {
    // Points into the strings of options, which must therefore stay unchanged until the VM has
    // been created.
    vmOptions[k].optionString = const_cast<char*>(options[k].c_str());
    vmOptions[k].extraInfo = nullptr;
  }
  JavaVMInitArgs args;
  args.version = 0x00010002;
  args.nOptions = static_cast<jint>(vmOptions.size());
  args.options = vmOptions.empty() ? nullptr : vmOptions.data();
  args.ignoreUnrecognized = ignoreUnrecognized ? JNI_TRUE : JNI_FALSE;
  jint created = create(&vm, reinterpret_cast<void**>(&env), &args);
  Say("create " + std::to_string(created));
  // Without a VM neither pointer can be used, so there is nothing to destroy.
  if (created != 0) return 1;
  int result = Scenario(scenario, words, mainArgs);
  // Runs even after a failed scenario and can block while threads started by main are alive. Its
  // status is printed but does not change the exit code.
  Say("destroy " + std::to_string(vm->DestroyJavaVM()));
  return result;
}
