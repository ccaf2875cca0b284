#include "launcher/vm/launcher_helper.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/vm/debug_trace.h"
#include "launcher/vm/java_objects.h"
#include "launcher/vm/launcher_exit_codes.h"
#include "launcher/vm/vm_table.h"

namespace {

const char kHelperClass[] = "sun/launcher/LauncherHelper";

void FlushOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
}

jstring NewText(JNIEnv* env, const char* text) {
  jstring result = env->NewStringUTF(text);
  if (ClearedPendingException(env)) return nullptr;
  return result;
}

// Calls a static ()V or (Z)V style method that prints; false after a description.
bool CallPrinter(JNIEnv* env, jclass helper, jmethodID method, jboolean toStderr, bool withFlag) {
  FlushOutput();
  if (withFlag)
    env->CallStaticVoidMethod(helper, method, toStderr);
  else
    env->CallStaticVoidMethod(helper, method);
  return !DescribedPendingException(env);
}

// The VMs of the table the help lists: the known ones after the default, then the
// synonyms.
bool AppendVmMessages(bool debug, JNIEnv* env, jclass helper, const VmTable* table) {
  if (table == nullptr) return true;
  jmethodID select = FindHelperMethod(debug, env, helper, "appendVmSelectMessage",
                                      "(Ljava/lang/String;Ljava/lang/String;)V");
  jmethodID synonym = FindHelperMethod(debug, env, helper, "appendVmSynonymMessage",
                                       "(Ljava/lang/String;Ljava/lang/String;)V");
  for (int i = 0; i < table->count; ++i) {
    const VmTableEntry& entry = table->entries[i];
    jmethodID method = nullptr;
    const char* second = nullptr;
    if (i > 0 && entry.vmType == VM_KNOWN) {
      method = select;
      second = VmTypeOf(entry);
    } else if (entry.vmType == VM_ALIASED_TO && entry.alias[0] != '\0') {
      method = synonym;
      second = entry.alias + 1;
    }
    if (method == nullptr) continue;
    jstring name = NewText(env, entry.name);
    jstring type = name != nullptr ? NewText(env, second) : nullptr;
    if (type == nullptr) return false;
    env->CallStaticVoidMethod(helper, method, name, type);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(type);
    if (DescribedPendingException(env)) return false;
  }
  return true;
}

// The help of "-help" and "--help". Returns the status, or -1 when the helper lacks it.
int PrintHelp(JNIEnv* env, jclass helper, const LauncherOptions& options, bool toStderr) {
  jmethodID init =
      FindHelperMethod(options.host.debug, env, helper, "initHelpMessage", "(Ljava/lang/String;)V");
  jmethodID print = FindHelperMethod(options.host.debug, env, helper, "printHelpMessage", "(Z)V");
  if (init == nullptr || print == nullptr) return -1;
  jstring program = NewText(env, options.programName);
  if (program == nullptr) return kLauncherExitSetUpFailed;
  env->CallStaticVoidMethod(helper, init, program);
  env->DeleteLocalRef(program);
  if (DescribedPendingException(env)) return kLauncherExitSetUpFailed;
  if (!AppendVmMessages(options.host.debug, env, helper, options.vmTable))
    return kLauncherExitSetUpFailed;
  return CallPrinter(env, helper, print, toStderr ? JNI_TRUE : JNI_FALSE, true)
             ? kLauncherExitNormal
             : kLauncherExitSetUpFailed;
}

// java.runtime.version, for "-fullversion" on a runtime whose release file names none.
int PrintFullVersionProperty(JNIEnv* env, const LauncherOptions& options) {
  std::string version;
  if (!ReadSystemProperty(env, "java.runtime.version", &version)) {
    DescribedPendingException(env);
    return kLauncherExitSetUpFailed;
  }
  if (options.requestToStderr)
    std::fprintf(stderr, "%s full version \"%s\"\n", options.programName, version.c_str());
  else
    std::printf("%s %s\n", options.programName, version.c_str());
  return kLauncherExitNormal;
}

}  // namespace

bool DescribedPendingException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionDescribe();
  env->ExceptionClear();
  return true;
}

bool ClearedPendingException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

jclass FindLauncherHelper(bool debug, JNIEnv* env) {
  jclass helper = env->FindClass(kHelperClass);
  if (ClearedPendingException(env) || helper == nullptr) {
    TraceLine(debug, stdout, "The runtime has no %s: the launcher's own texts are used\n",
              kHelperClass);
    return nullptr;
  }
  return helper;
}

jmethodID FindHelperMethod(bool debug, JNIEnv* env, jclass helper, const char* name,
                           const char* signature) {
  jmethodID method = env->GetStaticMethodID(helper, name, signature);
  if (ClearedPendingException(env) || method == nullptr) {
    TraceLine(debug, stdout, "%s has no %s%s: this step keeps the launcher's own behaviour\n",
              kHelperClass, name, signature);
    return nullptr;
  }
  return method;
}

int RunHelperRequest(JNIEnv* env, jclass helper, const LauncherOptions& options) {
  jboolean toStderr = options.requestToStderr ? JNI_TRUE : JNI_FALSE;
  switch (options.request) {
    case RuntimeRequest::kNone:
    case RuntimeRequest::kValidateModules:
      return kLauncherExitNormal;
    case RuntimeRequest::kFullVersion:
      return PrintFullVersionProperty(env, options);
    case RuntimeRequest::kHelp: {
      int status = helper != nullptr ? PrintHelp(env, helper, options, toStderr) : -1;
      if (status >= 0) return status;
      PrintLauncherUsage(options);
      return kLauncherExitNormal;
    }
    case RuntimeRequest::kHelpExtra: {
      jmethodID print = helper != nullptr ? FindHelperMethod(options.host.debug, env, helper,
                                                             "printXUsageMessage", "(Z)V")
                                          : nullptr;
      if (print == nullptr) {
        ReportMissingNonStandardHelp(NonStandardHelpPath(options.host.system));
        return kLauncherExitSetUpFailed;
      }
      return CallPrinter(env, helper, print, toStderr, true) ? kLauncherExitNormal
                                                             : kLauncherExitSetUpFailed;
    }
    case RuntimeRequest::kListModules: {
      jmethodID list = helper != nullptr
                           ? FindHelperMethod(options.host.debug, env, helper, "listModules", "()V")
                           : nullptr;
      if (list == nullptr) return kLauncherExitSetUpFailed;
      return CallPrinter(env, helper, list, JNI_FALSE, false) ? kLauncherExitNormal
                                                              : kLauncherExitSetUpFailed;
    }
    case RuntimeRequest::kDescribeModule: {
      jmethodID describe = helper != nullptr
                               ? FindHelperMethod(options.host.debug, env, helper, "describeModule",
                                                  "(Ljava/lang/String;)V")
                               : nullptr;
      if (describe == nullptr) return kLauncherExitSetUpFailed;
      jstring module = NewText(env, options.describedModule);
      if (module == nullptr) return kLauncherExitSetUpFailed;
      FlushOutput();
      env->CallStaticVoidMethod(helper, describe, module);
      env->DeleteLocalRef(module);
      return DescribedPendingException(env) ? kLauncherExitSetUpFailed : kLauncherExitNormal;
    }
  }
  return kLauncherExitSetUpFailed;
}

bool PrintHelperUsage(JNIEnv* env, jclass helper, const LauncherOptions& options) {
  if (helper == nullptr) return false;
  if (options.runtimeFeature >= 25) {
    jmethodID concise =
        FindHelperMethod(options.host.debug, env, helper, "printConciseUsageMessage", "(Z)V");
    if (concise != nullptr) {
      CallPrinter(env, helper, concise, JNI_TRUE, true);
      return true;
    }
  }
  return PrintHelp(env, helper, options, true) >= 0;
}

bool ShowHelperSettings(JNIEnv* env, jclass helper, const LauncherOptions& options) {
  jmethodID show = FindHelperMethod(options.host.debug, env, helper, "showSettings",
                                    "(ZLjava/lang/String;JJJ)V");
  if (show == nullptr) return true;
  jstring flag = NewText(env, options.showSettings);
  if (flag == nullptr) return true;
  FlushOutput();
  env->CallStaticVoidMethod(
      helper, show, JNI_TRUE, flag, static_cast<jlong>(options.initialHeapSize),
      static_cast<jlong>(options.maxHeapSize), static_cast<jlong>(options.threadStackSize));
  env->DeleteLocalRef(flag);
  return !DescribedPendingException(env);
}

jclass LoadHelperMainClass(bool debug, JNIEnv* env, jclass helper, int mode, const char* what,
                           bool* found) {
  *found = false;
  jmethodID load = FindHelperMethod(debug, env, helper, "checkAndLoadMain",
                                    "(ZILjava/lang/String;)Ljava/lang/Class;");
  if (load == nullptr) return nullptr;
  *found = true;
  jstring name = MakeJavaString(env, false, what);
  if (name == nullptr) {
    DescribedPendingException(env);
    return nullptr;
  }
  FlushOutput();
  int64_t start = ReadTimerTicks();
  auto mainClass =
      static_cast<jclass>(env->CallStaticObjectMethod(helper, load, JNI_TRUE, mode, name));
  env->DeleteLocalRef(name);
  TraceLine(debug, stdout, "%ld micro seconds to load main class\n",
            ElapsedMicros(start, ReadTimerTicks()));
  TraceLine(debug, stdout, "----_JAVA_LAUNCHER_DEBUG----\n");
  if (DescribedPendingException(env)) return nullptr;
  return mainClass;
}

MainMethodForm ReadMainMethodForm(JNIEnv* env, jclass helper) {
  MainMethodForm form;
  jfieldID isStatic = env->GetStaticFieldID(helper, "isStaticMain", "Z");
  if (ClearedPendingException(env) || isStatic == nullptr) return form;
  jfieldID noArguments = env->GetStaticFieldID(helper, "noArgMain", "Z");
  if (ClearedPendingException(env) || noArguments == nullptr) return form;
  form.isStatic = env->GetStaticBooleanField(helper, isStatic) == JNI_TRUE;
  form.noArguments = env->GetStaticBooleanField(helper, noArguments) == JNI_TRUE;
  return form;
}

bool PrintRuntimeVersionProps(JNIEnv* env, bool toStdout) {
  jclass props = env->FindClass("java/lang/VersionProps");
  if (ClearedPendingException(env) || props == nullptr) return false;
  // Java 9 to 24 print "--version" with println(false); Java 25 with print(false).
  jmethodID print = nullptr;
  if (toStdout) {
    print = env->GetStaticMethodID(props, "println", "(Z)V");
    ClearedPendingException(env);
  }
  if (print == nullptr) {
    print = env->GetStaticMethodID(props, "print", "(Z)V");
    if (ClearedPendingException(env) || print == nullptr) return false;
  }
  FlushOutput();
  env->CallStaticVoidMethod(props, print, toStdout ? JNI_FALSE : JNI_TRUE);
  return !DescribedPendingException(env);
}
