// The embedded VM launcher's main sequence: runtime home, VM table and selection, jvm.dll,
// option translation, VM creation, main class, main method, start signal, and the wait
// for the Java program's end.
#include "launcher/vm/java_launcher.h"

#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/platform/platform.h"
#include "launcher/vm/argument_expansion.h"
#include "launcher/vm/debug_trace.h"
#include "launcher/vm/exit_process.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/jar_file_check.h"
#include "launcher/vm/java_objects.h"
#include "launcher/vm/launcher_exit_codes.h"
#include "launcher/vm/launcher_helper.h"
#include "launcher/vm/launcher_options.h"
#include "launcher/vm/path_buffer.h"
#include "launcher/vm/runtime_home.h"
#include "launcher/vm/runtime_release.h"
#include "launcher/vm/start_signal.h"
#include "launcher/vm/vm_selection.h"
#include "launcher/vm/vm_table.h"

namespace {

typedef jint(JNICALL* CreateJavaVmFunction)(JavaVM** vm, void** env, void* args);

// What option parsing left for the run: the class (or jar) and the application arguments.
struct JavaProgram {
  char* jarFile = nullptr;
  char* className = nullptr;
  int argc = 0;
  char** argv = nullptr;
};

// The state of one run, passed down the sequence; options.host holds the run's
// conventions and trace switch.
struct LaunchContext {
  // What the start signals once main has returned; the caller's.
  StartSignal* startSignal = nullptr;
  VmTable vmTable;
  // The launcher's words after JDK_JAVA_OPTIONS and argument files, and the vector of
  // them (program path first, null-terminated) that the selection and the walk read.
  std::vector<std::string> words;
  std::vector<char*> vector;
  LauncherOptions options;
  JavaProgram program;
};

// Output written before the VM takes over the console must not be overtaken by the VM's.
void FlushOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
}

// A vector may carry null entries inside its count; the first one ends it.
int CountPresentArguments(int argc, char** argv) {
  int count = 0;
  if (argv == nullptr) return 0;
  while (count < argc && argv[count] != nullptr) ++count;
  return count;
}

const char* BaseName(const HostSystem& host, const char* path) {
  const char* slash = std::strrchr(path, host.separator);
  return slash != nullptr ? slash + 1 : path;
}

// Loads bin\<vmType>\jvm.dll (lib/<vmType>/libjvm.so) and finds its creation entry.
// Returns 0, or the status.
int LoadJavaVm(const LaunchHost& host, const std::string& home, const std::string& vmType,
               CreateJavaVmFunction* create) {
  std::string vmPath = VmLibraryPath(host.system, home, vmType);
  // A path too long for a path buffer cannot name the VM: report it whole.
  if (!PathFoundWithinLimit(vmPath)) {
    std::fprintf(stderr, "Error: no `%s' JVM at `%s'.\n", vmType.c_str(), vmPath.c_str());
    return kLauncherExitNoVmLibrary;
  }
  TraceLine(host.debug, stdout, "JVM path is %s\n", vmPath.c_str());
  void* library = LoadRuntimeVmLibrary(home, vmPath);
  if (library == nullptr) {
    std::fprintf(stderr, "Error loading: %s\n", vmPath.c_str());
    return kLauncherExitVmLibraryUnusable;
  }
  void* createSymbol = FindLibrarySymbol(library, kVmLibraryEntryPoints[0]);
  void* defaultArgsSymbol = FindLibrarySymbol(library, kVmLibraryEntryPoints[1]);
  if (createSymbol == nullptr || defaultArgsSymbol == nullptr) {
    std::fprintf(stderr, "Error: can't find JNI interfaces in: %s\n", vmPath.c_str());
    return kLauncherExitVmLibraryUnusable;
  }
  *create = reinterpret_cast<CreateJavaVmFunction>(createSymbol);
  return kLauncherExitNormal;
}

void TraceVmArguments(bool debug, const JavaVMInitArgs& args) {
  if (!debug) return;
  std::printf("JavaVM args:\n    ");
  std::printf("version 0x%08lx, ", static_cast<unsigned long>(args.version));
  std::printf("ignoreUnrecognized is %s, ", args.ignoreUnrecognized ? "JNI_TRUE" : "JNI_FALSE");
  std::printf("nOptions is %ld\n", static_cast<long>(args.nOptions));
  for (int i = 0; i < args.nOptions; ++i)
    std::printf("    option[%2d] = '%s'\n", i, args.options[i].optionString);
}

// Creates the VM with the parsed options; the option array is freed whatever the result.
bool CreateJavaVm(CreateJavaVmFunction create, LauncherOptions* options, JavaVM** vm,
                  JNIEnv** env) {
  JavaVMInitArgs args;
  args.version = 0x00010002;
  args.nOptions = options->vmOptionCount;
  args.options = options->vmOptions;
  args.ignoreUnrecognized = JNI_FALSE;
  TraceVmArguments(options->host.debug, args);
  FlushOutput();
  jint result = create(vm, reinterpret_cast<void**>(env), &args);
  FreeVmOptionArray(options);
  if (result != 0) {
    std::fprintf(stderr, "Could not create the Java virtual machine.\n");
    return false;
  }
  return true;
}

// The runtime's version on standard error: sun.misc.Version.print() where it exists (to
// Java 8), else VersionProps.print(true), which is what java -version prints from Java 9
// on. False after a description: a runtime with neither class gets the description of the
// missing sun.misc.Version.
bool PrintRuntimeVersion(JNIEnv* env) {
  jclass version = env->FindClass("sun/misc/Version");
  if (version != nullptr) {
    if (DescribedPendingException(env)) return false;
    jmethodID print = env->GetStaticMethodID(version, "print", "()V");
    if (print != nullptr && !env->ExceptionCheck()) env->CallStaticVoidMethod(version, print);
    return !DescribedPendingException(env);
  }
  env->ExceptionClear();
  jclass props = env->FindClass("java/lang/VersionProps");
  if (props == nullptr) {
    env->ExceptionClear();
    // Asked again, rather than held across the calls, the old class gives the failure
    // a runtime without it has always described.
    env->FindClass("sun/misc/Version");
    DescribedPendingException(env);
    return false;
  }
  if (DescribedPendingException(env)) return false;
  jmethodID print = env->GetStaticMethodID(props, "print", "(Z)V");
  if (print != nullptr && !env->ExceptionCheck()) env->CallStaticVoidMethod(props, print, JNI_TRUE);
  return !DescribedPendingException(env);
}

// "-X" on a runtime without Xusage.txt: its launcher helper prints the help on standard
// error, as its java -X does. Returns the status; 1 after the "Can't open" line when the
// runtime has no such helper either.
int PrintRuntimeExtraHelp(JNIEnv* env, const std::string& xusagePath) {
  jclass helper = env->FindClass("sun/launcher/LauncherHelper");
  jmethodID print = nullptr;
  if (helper != nullptr && !env->ExceptionCheck())
    print = env->GetStaticMethodID(helper, "printXUsageMessage", "(Z)V");
  if (print == nullptr || env->ExceptionCheck()) {
    env->ExceptionClear();
    ReportMissingNonStandardHelp(xusagePath);
    return kLauncherExitSetUpFailed;
  }
  env->CallStaticVoidMethod(helper, print, JNI_TRUE);
  return DescribedPendingException(env) ? kLauncherExitSetUpFailed : kLauncherExitNormal;
}

// Prints the runtime's version for "-version" and "-showversion". Returns false when the
// run ends here (*status then holds the result).
bool PrintVersionIfAsked(JNIEnv* env, const LauncherOptions& options, int* status) {
  if (!options.printVersion && !options.showVersion) return true;
  if (options.versionToStdout) {
    if (!PrintRuntimeVersionProps(env, true)) return false;
    if (options.printVersion) *status = kLauncherExitNormal;
    return !options.printVersion;
  }
  if (!PrintRuntimeVersion(env)) return false;
  if (options.printVersion) {
    *status = kLauncherExitNormal;
    return false;
  }
  std::fprintf(stderr, "\n");
  return true;
}

void TraceProgram(bool debug, const JavaProgram& program, int64_t start) {
  if (!debug) return;
  std::printf("%ld micro seconds to InitializeJVM\n", ElapsedMicros(start, ReadTimerTicks()));
  std::printf("Main-Class is '%s'\n", program.className != nullptr ? program.className : "");
  std::printf("Apps' argc is %d\n", program.argc);
  for (int i = 0; i < program.argc; ++i) std::printf("    argv[%2d] = '%s'\n", i, program.argv[i]);
}

// The main class: named, or read from the jar's manifest. Null after a report.
jclass FindProgramClass(bool debug, JNIEnv* env, bool utf16le, const JavaProgram& program) {
  if (program.jarFile == nullptr) return LoadMainClass(debug, env, program.className);
  if (program.jarFile != nullptr && env->ExceptionCheck()) return nullptr;
  jstring mainClassName = ReadJarMainClass(env, utf16le, program.jarFile);
  if (env->ExceptionOccurred() != nullptr) return nullptr;
  if (mainClassName == nullptr) {
    std::fprintf(stderr, "Failed to load Main-Class manifest attribute from\n%s\n",
                 program.jarFile);
    return nullptr;
  }
  const char* name = env->GetStringUTFChars(mainClassName, nullptr);
  if (name == nullptr || env->ExceptionCheck()) return nullptr;
  jclass mainClass = LoadMainClass(debug, env, name);
  env->ReleaseStringUTFChars(mainClassName, name);
  return mainClass;
}

void DescribePendingException(JNIEnv* env) {
  if (env->ExceptionOccurred() != nullptr) env->ExceptionDescribe();
}

// The main class as the runtime's java finds, loads and checks it, with its messages.
// Null after a report; *found false when the helper cannot do it.
jclass FindCheckedProgramClass(JNIEnv* env, jclass helper, const LauncherOptions& options,
                               const JavaProgram& program, bool* found) {
  *found = false;
  if (helper == nullptr) return nullptr;
  const char* what = program.jarFile != nullptr ? program.jarFile : program.className;
  return LoadHelperMainClass(options.host.debug, env, helper, options.launchMode, what, found);
}

// Java 9 and later: main as the helper validated it (Java 25 also runs an instance main
// and a main without arguments). Returns 0 once main returned, 1 after a report.
int CallCheckedMain(JNIEnv* env, jclass helper, jclass mainClass, jobjectArray arguments) {
  MainMethodForm form = ReadMainMethodForm(env, helper);
  const char* signature = form.noArguments ? "()V" : "([Ljava/lang/String;)V";
  jmethodID mainMethod = form.isStatic ? env->GetStaticMethodID(mainClass, "main", signature)
                                       : env->GetMethodID(mainClass, "main", signature);
  if (DescribedPendingException(env) || mainMethod == nullptr) {
    if (mainMethod == nullptr) std::fprintf(stderr, "No main method found in specified class.\n");
    return kLauncherExitSetUpFailed;
  }
  FlushOutput();
  if (form.isStatic) {
    if (form.noArguments)
      env->CallStaticVoidMethod(mainClass, mainMethod);
    else
      env->CallStaticVoidMethod(mainClass, mainMethod, arguments);
  } else {
    jmethodID constructor = env->GetMethodID(mainClass, "<init>", "()V");
    if (DescribedPendingException(env) || constructor == nullptr) return kLauncherExitSetUpFailed;
    jobject instance = env->NewObject(mainClass, constructor);
    if (DescribedPendingException(env) || instance == nullptr) return kLauncherExitSetUpFailed;
    if (form.noArguments)
      env->CallVoidMethod(instance, mainMethod);
    else
      env->CallVoidMethod(instance, mainMethod, arguments);
  }
  return DescribedPendingException(env) ? kLauncherExitSetUpFailed : kLauncherExitNormal;
}

// Steps from the main class to the return of main. Returns 0 once main returned, the
// start was signalled and the thread detached (or, for "--dry-run", once the class was
// checked); 1 after a report.
int RunMainMethod(JavaVM* vm, JNIEnv* env, jclass helper, const LauncherOptions& options,
                  const JavaProgram& program, StartSignal* startSignal) {
  // Java code runs from here on (property lookups, class initialisers): what the
  // launcher wrote so far must come out before anything it prints.
  FlushOutput();
  bool utf16le = DetectPlatformEncoding(env);
  bool checked = false;
  jclass mainClass = FindCheckedProgramClass(env, helper, options, program, &checked);
  if (checked) {
    FlushOutput();
    if (mainClass == nullptr) return kLauncherExitSetUpFailed;
    if (options.dryRun) return kLauncherExitNormal;
    jobjectArray arguments = MakeJavaStringArray(env, utf16le, program.argv, program.argc);
    if (arguments == nullptr) {
      DescribePendingException(env);
      return kLauncherExitSetUpFailed;
    }
    if (CallCheckedMain(env, helper, mainClass, arguments) != 0) return kLauncherExitSetUpFailed;
    SignalServerStarted(options.host, startSignal);
    if (vm->DetachCurrentThread() != 0) {
      std::fprintf(stderr, "Could not detach main thread.\n");
      return kLauncherExitSetUpFailed;
    }
    return kLauncherExitNormal;
  }
  mainClass = FindProgramClass(options.host.debug, env, utf16le, program);
  FlushOutput();
  if (mainClass == nullptr || env->ExceptionCheck()) {
    DescribePendingException(env);
    return kLauncherExitSetUpFailed;
  }
  jmethodID mainMethod = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
  if (mainMethod == nullptr || env->ExceptionCheck()) {
    if (env->ExceptionOccurred() != nullptr)
      env->ExceptionDescribe();
    else
      std::fprintf(stderr, "No main method found in specified class.\n");
    return kLauncherExitSetUpFailed;
  }
  jobject reflected = env->ToReflectedMethod(mainClass, mainMethod, JNI_TRUE);
  jclass methodClass = nullptr;
  if (reflected != nullptr && !env->ExceptionCheck()) methodClass = env->GetObjectClass(reflected);
  jmethodID getModifiers = nullptr;
  if (methodClass != nullptr && !env->ExceptionCheck())
    getModifiers = env->GetMethodID(methodClass, "getModifiers", "()I");
  if (env->ExceptionOccurred() != nullptr || getModifiers == nullptr) {
    DescribePendingException(env);
    return kLauncherExitSetUpFailed;
  }
  jint modifiers = env->CallIntMethod(reflected, getModifiers);
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    return kLauncherExitSetUpFailed;
  }
  if ((modifiers & 0x0001) == 0) {
    std::fprintf(stderr, "Main method not public.\n");
    return kLauncherExitSetUpFailed;
  }
  jobjectArray arguments = MakeJavaStringArray(env, utf16le, program.argv, program.argc);
  if (arguments == nullptr) {
    DescribePendingException(env);
    return kLauncherExitSetUpFailed;
  }
  FlushOutput();
  env->CallStaticVoidMethod(mainClass, mainMethod, arguments);
  if (env->ExceptionOccurred() != nullptr) {
    env->ExceptionDescribe();
    return kLauncherExitSetUpFailed;
  }
  SignalServerStarted(options.host, startSignal);
  if (vm->DetachCurrentThread() != 0) {
    std::fprintf(stderr, "Could not detach main thread.\n");
    return kLauncherExitSetUpFailed;
  }
  return kLauncherExitNormal;
}

// From VM creation to the end of the Java program. |status| is what parsing left.
int RunJavaProgram(CreateJavaVmFunction create, LaunchContext* launch, int status) {
  const JavaProgram& program = launch->program;
  int64_t start = ReadTimerTicks();
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (!CreateJavaVm(create, &launch->options, &vm, &env)) return kLauncherExitSetUpFailed;
  const LauncherOptions& options = launch->options;
  jclass helper = options.runtimeHasModules ? FindLauncherHelper(options.host.debug, env) : nullptr;
  if (options.printExtraHelp) {
    FlushOutput();
    status = PrintRuntimeExtraHelp(env, options.xusagePath);
  } else if (options.request != RuntimeRequest::kNone) {
    status = RunHelperRequest(env, helper, options);
  } else if (helper != nullptr && options.showSettings != nullptr &&
             !ShowHelperSettings(env, helper, options)) {
    // The settings come before the version, as from java.
    status = kLauncherExitSetUpFailed;
  } else if (PrintVersionIfAsked(env, options, &status)) {
    if (program.className == nullptr && program.jarFile == nullptr) {
      FlushOutput();
      if (!PrintHelperUsage(env, helper, options)) PrintLauncherUsage(options);
    } else {
      ReleaseVmTable(&launch->vmTable);
      TraceProgram(options.host.debug, program, start);
      status = RunMainMethod(vm, env, helper, options, program, launch->startSignal);
    }
  }
  FlushOutput();
  // Blocks until the last non-daemon Java thread has ended: for the server's whole life.
  vm->DestroyJavaVM();
  return status;
}

// Steps after the VM type is known. |argv| still holds the program path.
int LoadAndRun(LaunchContext* launch, const std::string& home, const std::string& vmType, int argc,
               char** argv) {
  CreateJavaVmFunction create = nullptr;
  const LaunchHost& host = launch->options.host;
  int status = LoadJavaVm(host, home, vmType, &create);
  if (status != 0) return status;
  launch->options.programName = argc > 0 ? BaseName(host.system, argv[0]) : "";
  if (argc > 0) {
    --argc;
    ++argv;
  }
  JavaProgram& program = launch->program;
  if (!ParseLauncherOptions(&launch->options, &argc, &argv, &program.jarFile, &program.className,
                            &status))
    return status;
  program.argc = argc;
  program.argv = argv;
  if (launch->options.launchMode == 2) {
    std::string problem = CheckJarFile(program.jarFile);
    if (!problem.empty()) {
      std::fputs(problem.c_str(), stderr);
      return kLauncherExitSetUpFailed;
    }
  }
  return RunJavaProgram(create, launch, status);
}

bool ReadArgumentFile(const std::string& name, std::string* text) {
  return ReadWholeFile(name, text);
}

// JDK_JAVA_OPTIONS (read by Java 9 and later only, as by java) and the argument files,
// into launch->vector. False after the error on standard error: the run stops with 1.
bool ExpandArguments(LaunchContext* launch, const std::string& home, int argc, char** argv,
                     int configuredWords) {
  std::string javaOptions;
  LauncherOptions& options = launch->options;
  bool readVariable = RuntimeHasModules(home, options.host.system);
  options.runtimeHasModules = readVariable;
  RuntimeRelease release = ReadRuntimeRelease(home, options.host.system);
  options.runtimeHasRelease = release.present;
  options.runtimeFeature = release.feature;
  options.runtimeVersion = release.runtimeVersion;
  readVariable = readVariable && ReadEnvironmentVariable("JDK_JAVA_OPTIONS", &javaOptions);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  size_t launcherWordsFrom = arguments.size();
  if (configuredWords >= 0 && static_cast<size_t>(configuredWords) < arguments.size())
    launcherWordsFrom = static_cast<size_t>(configuredWords);
  ArgumentExpansion expansion = ExpandLauncherArguments(
      arguments, readVariable ? &javaOptions : nullptr, ReadArgumentFile, launcherWordsFrom);
  std::fputs(expansion.standardError.c_str(), stderr);
  if (!expansion.ok) return false;
  if (argc > 0) launch->words.push_back(argv[0]);
  launch->words.insert(launch->words.end(), expansion.words.begin(), expansion.words.end());
  for (std::string& word : launch->words) launch->vector.push_back(&word[0]);
  launch->vector.push_back(nullptr);
  size_t first = (argc > 0 ? 1 : 0) + expansion.launcherWordsAt;
  if (expansion.launcherWordsAt < expansion.words.size())
    options.firstLauncherWord = launch->vector[first];
  return true;
}

}  // namespace

int JavaLauncherMain(VmLaunch* request, int argc, char** argv) {
  LaunchHost host = request->host;
  host.debug = host.debug || ReadLauncherDebugSwitch();
  if (host.debug) std::printf("----_JAVA_LAUNCHER_DEBUG----\n");
  argc = CountPresentArguments(argc, argv);
  std::string home;
  RuntimeSearchInputs search = request->runtimeSearch;
  search.host = host;
  if (!LocateRuntimeHome(search, &home)) {
    std::fprintf(stderr, "Error: could not find Java 2 Runtime Environment.\n");
    FlushOutput();
    return kLauncherExitNotFound;
  }
  LaunchContext launch;
  launch.startSignal = &request->startSignal;
  launch.options.host = host;
  if (LoadVmTable(home, &launch.vmTable, host) == 0) {
    std::fprintf(stderr, "Error: no known VMs. (check for corrupt jvm.cfg file)\n");
    ExitLauncher(kLauncherExitSetUpFailed);
  }
  launch.options.vmTable = &launch.vmTable;
  if (!ExpandArguments(&launch, home, argc, argv, request->configuredWords)) {
    FlushOutput();
    return kLauncherExitSetUpFailed;
  }
  argc = static_cast<int>(launch.vector.size()) - 1;
  argv = launch.vector.data();
  // The VM type may point into the table, which is released before the main class loads.
  std::string vmType = SelectVmType(host.debug, launch.vmTable, &argc, &argv);
  char** selectionVector = argv;
  TraceLine(host.debug, stdout, "Using jvmtype %s\n", vmType.c_str());
  int status = LoadAndRun(&launch, home, vmType, argc, argv);
  std::free(selectionVector);
  FlushOutput();
  return status;
}
