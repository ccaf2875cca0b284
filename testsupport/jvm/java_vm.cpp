// The invocation interface of the test runtime: the DLL's exports and the JavaVM table.
// Built twice: the second build (ZANDREL_TESTJVM_NO_DEFAULT_ARGS) leaves out
// JNI_GetDefaultJavaVMInitArgs, for a runtime whose JNI interfaces are incomplete. A
// third (ZANDREL_TESTJVM_C_RUNTIME) calls into the runtime's own vcruntime140_1.dll when
// a VM is created and records where that library was loaded from, and where a library
// it then loads by its bare name came from.
#define _JNI_IMPLEMENTATION_
#include <jni.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testsupport/jvm/jni_env.h"
#include "testsupport/jvm/record_file.h"
#include "testsupport/jvm/start_clock.h"
#include "testsupport/jvm/runtime_state.h"
#include "testsupport/jvm/server_class.h"
#include "testsupport/jvm/vm_options.h"

#ifdef ZANDREL_TESTJVM_C_RUNTIME
extern "C" __declspec(dllimport) const char* ZandrelTestCRuntimePath();
#endif

namespace {

// Compared for equality, so a newer version such as 0x00010006 is refused with JNI_EVERSION too.
constexpr jint kRequiredVersion = 0x00010002;

// Set once creation has passed its checks and not reset by DestroyJavaVM, so a process gets at
// most one VM.
bool created = false;
// Describes the creating thread alone: DetachCurrentThread clears it, and from then on GetEnv
// answers JNI_EDETACHED.
bool attached = false;
DWORD mainThreadId = 0;

std::string Hex(jint value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08lx", static_cast<unsigned long>(value));
  return text;
}

#ifdef ZANDREL_TESTJVM_C_RUNTIME
// A library the VM loads by its bare name once it runs, as System.loadLibrary may: the
// one ZANDREL_TEST_JVM_LOAD_LATER names, recorded as "later <path>" or "later failed".
void RecordLaterLoad() {
  char name[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableA("ZANDREL_TEST_JVM_LOAD_LATER", name, sizeof name);
  // The call returns 0 for an unset variable and the needed size for a value that does not fit;
  // neither leaves a usable name, so nothing is recorded.
  if (length == 0 || length >= sizeof name) return;
  HMODULE library = LoadLibraryA(name);
  char path[MAX_PATH] = {};
  // A truncated path comes back with a length equal to the buffer size, which is why the check
  // below accepts smaller lengths only.
  DWORD pathLength = library != nullptr ? GetModuleFileNameA(library, path, sizeof path) : 0;
  RecordLine(std::string("later ") +
             (pathLength > 0 && pathLength < sizeof path ? path : "failed"));
}
#endif

// Runs before the version and the options are judged, so the record also shows calls that are then
// refused. It walks the option array unchecked and relies on JNI_CreateJavaVM having validated the
// count and pointer.
void RecordCreation(const JavaVMInitArgs& args) {
  RecordLine("create version=" + Hex(args.version) +
             " ignoreUnrecognized=" + (args.ignoreUnrecognized ? "1" : "0") +
             " nOptions=" + std::to_string(args.nOptions));
  for (jint i = 0; i < args.nOptions; ++i) {
    const char* text = args.options[i].optionString;
    RecordLine(std::string("option ") + (text ? text : "(null)"));
  }
  char cwd[MAX_PATH];
  // A result of sizeof(cwd) or more is the size needed, not a length written; the line then has an
  // empty path.
  DWORD n = GetCurrentDirectoryA(sizeof(cwd), cwd);
  RecordLine(std::string("cwd ") + (n > 0 && n < sizeof(cwd) ? cwd : ""));
  RecordLine("jvmdll " + RuntimeDllPath());
#ifdef ZANDREL_TESTJVM_C_RUNTIME
  RecordLine(std::string("c-runtime ") + ZandrelTestCRuntimePath());
  RecordLaterLoad();
#endif
}

// The options as texts, or false after printing the first one the runtime refuses.
bool CheckOptions(const JavaVMInitArgs& args, std::vector<std::string>* options) {
  for (jint i = 0; i < args.nOptions; ++i) {
    const char* text = args.options[i].optionString;
    std::string option = text ? text : "";
    if (!IsRecognizedVmOption(option)) {
      // A skipped option is not added to the list, so the system properties made from that list
      // never see it.
      if (args.ignoreUnrecognized) continue;
      std::fprintf(stderr, "Unrecognized option: %s\n", option.c_str());
      std::fflush(stderr);
      return false;
    }
    options->push_back(option);
  }
  return true;
}

// The two lines bracket the wait: a record that ends with "destroy" shows that the process went
// away while Java threads were still being waited for.
jint JNICALL DestroyJavaVM(JavaVM*) {
  RecordLine("destroy");
  WaitForJavaThreads();
  RecordLine("destroy-returned");
  return JNI_OK;
}

jint JNICALL AttachCurrentThread(JavaVM*, void**, void*) {
  std::fprintf(stderr, "test jvm: unsupported JNI function AttachCurrentThread\n");
  RecordLine("fatal unsupported JNI function AttachCurrentThread");
  // There is no return value after this, so the function depends on ExitProcessNow not coming
  // back.
  ExitProcessNow(99);
}

jint JNICALL AttachCurrentThreadAsDaemon(JavaVM*, void**, void*) {
  std::fprintf(stderr, "test jvm: unsupported JNI function AttachCurrentThreadAsDaemon\n");
  RecordLine("fatal unsupported JNI function AttachCurrentThreadAsDaemon");
  ExitProcessNow(99);
}

jint JNICALL DetachCurrentThread(JavaVM*) {
  RecordLine("detach");
  // Tested before the thread check, so a forced failure leaves the thread attached and GetEnv
  // still works.
  if (testBehaviour.detachFails) return JNI_ERR;
  if (GetCurrentThreadId() != mainThreadId || !attached) return JNI_EDETACHED;
  attached = false;
  return JNI_OK;
}

jint JNICALL GetEnv(JavaVM*, void** penv, jint version) {
  *penv = nullptr;
  // A thread other than the creating one counts as detached, since attaching further threads is
  // not supported here.
  if (GetCurrentThreadId() != mainThreadId || !attached) return JNI_EDETACHED;
  if (version < JNI_VERSION_1_1 || version > JNI_VERSION_10) return JNI_EVERSION;
  *penv = TestJniEnv();
  MarkStartClock("created");
  return JNI_OK;
}

// The first three entries are the reserved slots of the invocation table, and the rest must follow
// the order in jni.h, where the daemon variant comes last. Both objects are static so that the
// pointer given to the caller stays valid after creation.
JavaVM* TheVm() {
  static JNIInvokeInterface_ table = {nullptr,
                                      nullptr,
                                      nullptr,
                                      DestroyJavaVM,
                                      AttachCurrentThread,
                                      DetachCurrentThread,
                                      GetEnv,
                                      AttachCurrentThreadAsDaemon};
  static JavaVM vm = {&table};
  return &vm;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** pvm, void** penv, void* rawArgs) {
  MarkStartClock("create");
  if (created) {
    std::fprintf(stderr, "test jvm: a VM was already created in this process\n");
    return JNI_EEXIST;
  }
  if (pvm == nullptr || penv == nullptr || rawArgs == nullptr) {
    std::fprintf(stderr, "test jvm: JNI_CreateJavaVM needs the VM, environment and arguments\n");
    return JNI_ERR;
  }
  const JavaVMInitArgs& args = *static_cast<JavaVMInitArgs*>(rawArgs);
  // Must come before RecordCreation, which reads options[i] for each i below nOptions. A null
  // array is fine when the count is 0.
  if (args.nOptions < 0 || (args.nOptions > 0 && args.options == nullptr)) {
    std::fprintf(stderr, "test jvm: JNI_CreateJavaVM got %ld options and no array\n",
                 static_cast<long>(args.nOptions));
    return JNI_ERR;
  }
  RecordCreation(args);
  if (args.version != kRequiredVersion) {
    std::fprintf(stderr, "test jvm: unsupported JNI version %s\n", Hex(args.version).c_str());
    return JNI_EVERSION;
  }
  std::vector<std::string> options;
  if (!CheckOptions(args, &options)) return JNI_ERR;
  // The behaviour switches are read from these properties, so the properties have to be in place
  // first.
  systemProperties = MakeSystemProperties(options);
  std::vector<std::string> problems;
  testBehaviour = ReadTestBehaviour(systemProperties, &problems);
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "test jvm: ignored bad number in -D%s\n", problem.c_str());
  }
  // State changes only after the last check that can refuse the call, so a caller turned down for
  // a bad version or option may try again in the same process.
  created = true;
  attached = true;
  mainThreadId = GetCurrentThreadId();
  *pvm = TheVm();
  *penv = TestJniEnv();
  MarkStartClock("created");
  return JNI_OK;
}

#ifndef ZANDREL_TESTJVM_NO_DEFAULT_ARGS
extern "C" JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args) {
  RecordLine("default-init-args");
  JavaVMInitArgs* a = static_cast<JavaVMInitArgs*>(args);
  // Writes nothing into the structure; the result alone tells whether the version is accepted, and
  // a null pointer counts as an unsupported version.
  return a != nullptr && a->version >= JNI_VERSION_1_2 ? JNI_OK : JNI_EVERSION;
}
#endif
