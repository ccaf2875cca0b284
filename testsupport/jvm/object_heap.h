// The test runtime's objects, classes, methods and local references, and the pending
// exception. Objects are never freed (a test process is short); a local reference is a
// handle that points at an object until DeleteLocalRef clears it, so a reference used
// after its deletion is caught. Only the VM's main thread may use these.
#ifndef ZANDREL_TESTSUPPORT_JVM_OBJECT_HEAP_H_
#define ZANDREL_TESTSUPPORT_JVM_OBJECT_HEAP_H_

#include <jni.h>

#include <string>
#include <vector>

#include "testsupport/jvm/manifest.h"

struct ClassDesc;
struct Object;

// A method implementation: |self| is null for static methods and constructors; object
// arguments arrive as local references. A constructor returns the new object's reference
// in |l| (null when it threw).
using MethodImpl = jvalue (*)(Object* self, const jvalue* args);

struct MethodDesc {
  const char* name;
  const char* signature;
  bool isStatic;
  int modifiers;  // java.lang.reflect.Modifier bits
  MethodImpl impl;
  const ClassDesc* owner = nullptr;  // set when the class table is built
  unsigned magic = 0;
};

struct ClassDesc {
  const char* name;  // with slashes
  std::vector<MethodDesc> methods;
  bool isMainClass = false;  // subject to the main-method test behaviours
  Object* classObject = nullptr;
};

struct Object {
  const ClassDesc* cls = nullptr;
  std::string bytes;                   // String and byte[] contents; a throwable's message
  std::string throwableClass;          // with dots
  std::string where;                   // a throwable's one stack line
  std::vector<Object*> elements;       // Object[]
  const ClassDesc* classValue = nullptr;   // java.lang.Class
  const MethodDesc* method = nullptr;      // java.lang.reflect.Method
  bool hasManifest = false;            // JarFile
  std::string manifest;                // JarFile, Manifest
  ManifestAttributes attributes;       // Attributes
};

// Ends the process with exit code 99 after printing "test jvm: <what>" to stderr: the
// caller broke a JNI rule the test runtime checks.
[[noreturn]] void FatalMisuse(const std::string& what);

Object* NewObjectOf(const ClassDesc* cls);
jobject NewLocalRef(Object* object);  // null for null
// The object behind |ref|; null for a null reference. A deleted or foreign reference is
// a fatal misuse, reported with |function|.
Object* Resolve(jobject ref, const char* function);
void DeleteLocalRefHandle(jobject ref, const char* function);
bool IsMethodId(jmethodID id);

// Pending exception. |className| with dots.
void ThrowJava(const std::string& className, const std::string& message,
               const std::string& where);
Object* PendingException();
void ClearPendingException();

#endif  // ZANDREL_TESTSUPPORT_JVM_OBJECT_HEAP_H_
