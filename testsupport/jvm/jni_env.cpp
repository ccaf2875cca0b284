/*
 * Builds the JNI function table through which a launcher talks to the test runtime. Each slot
 * first gets a stub that ends the run with the function's name, then the supported functions
 * replace their stubs. Those turn handles and method IDs into Object and MethodDesc pointers and
 * check them, and method calls then run the descriptor's impl. Misuse of the interface ends the
 * run through FatalMisuse, while failures a Java program could see are left as a pending
 * exception. On request, one chosen call also leaves an exception behind, to test the launcher's
 * checks.
 */
#include "testsupport/jvm/jni_env.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "testsupport/jvm/builtin_classes.h"
#include "testsupport/jvm/object_heap.h"
#include "testsupport/jvm/record_file.h"
#include "testsupport/jvm/runtime_state.h"

namespace {

// The one stack line of exceptions raised by JNI calls themselves.
const char kLoadWhere[] = "java.lang.ClassLoader.loadClass(Native Method)";
const char kNativeWhere[] = "zandrel.testjvm.JNI.call(Native Method)";

[[noreturn]] void Unsupported(const char* name) {
  FatalMisuse(std::string("unsupported JNI function ") + name);
}

// Makes one function per listed name, so that the message can tell which slot was called. The stub
// declares no parameters whatever the slot's real type is: it reads none and never returns to the
// caller.
#define X(name) \
  [[noreturn]] void JNICALL Unsupported_##name() { Unsupported(#name); }
#include "testsupport/jvm/jni_function_names.inc"
#undef X

// Where a stub belongs: |offset| counts bytes from the start of the function table.
struct StubSlot {
  size_t offset;
  void* stub;
};

// Reads the same name list a second time, so the stubs and their offsets cannot drift apart.
const StubSlot kStubSlots[] = {
#define X(name) {offsetof(JNINativeInterface_, name), reinterpret_cast<void*>(&Unsupported_##name)},
#include "testsupport/jvm/jni_function_names.inc"
#undef X
};

// Compares sizes only: with 8-byte pointers, n stubs must fill a table of 8n bytes. A jni.h whose
// table has more slots than the list has names does not compile.
static_assert(sizeof(kStubSlots) / sizeof(kStubSlots[0]) * sizeof(void*) ==
                  sizeof(JNINativeInterface_),
              "every slot of the JNI function table has a stub");

// Calling most JNI functions with an exception pending is undefined; the launcher should
// never do it, so it is reported (and recorded) but allowed.
void WarnIfPending(const char* function) {
  if (PendingException() == nullptr) return;
  std::fprintf(stderr, "test jvm: warning: %s called with an exception pending\n", function);
  std::fflush(stderr);
  RecordLine(std::string("jni-warning ") + function + " called with an exception pending");
}

// Only an object with classValue set stands for a class, so an instance passed in place of its
// class ends the run here.
const ClassDesc* ClassArgument(jclass ref, const char* function) {
  Object* o = Resolve(ref, function);
  if (o == nullptr || o->classValue == nullptr) {
    FatalMisuse(std::string(function) + " needs a class reference");
  }
  return o->classValue;
}

// A method ID is the address of a MethodDesc, as LookUpMethod hands it out. It must be checked
// before the cast, or a stray value would be read as a descriptor.
const MethodDesc* MethodArgument(jmethodID id, const char* function) {
  if (!IsMethodId(id)) FatalMisuse(std::string(function) + " got an invalid method ID");
  return reinterpret_cast<const MethodDesc*>(id);
}

// A null |kind| accepts either a byte array or an object array, which is what GetArrayLength
// needs. A null reference ends the run instead of raising a Java exception.
Object* ArrayArgument(jarray ref, const ClassDesc* kind, const char* function) {
  Object* a = Resolve(ref, function);
  if (a == nullptr || (kind != nullptr && a->cls != kind) ||
      (kind == nullptr && a->cls != ByteArrayClass() && a->cls != ObjectArrayClass())) {
    FatalMisuse(std::string(function) + " needs an array of the right kind");
  }
  return a;
}

// An owner a/B with a method run of signature (I)V reads "a/B.run(I)V".
std::string Describe(const MethodDesc* m) {
  return std::string(m->owner->name) + "." + m->name + m->signature;
}

// Pulls the arguments |signature| declares off |ap|, widened as C varargs are.
std::vector<jvalue> ReadArguments(const char* signature, va_list ap) {
  // The signature is the only guide to what lies in |ap|, so each step must take exactly the type
  // the caller pushed; one wrong step would shift the arguments after it.
  std::vector<jvalue> args;
  const char* p = std::strchr(signature, '(');
  for (p = p ? p + 1 : signature; *p != '\0' && *p != ')'; ++p) {
    jvalue v;
    v.j = 0;
    char kind = *p;
    // An array is one reference whatever its depth or element type. In ([Ljava/lang/String;I)V
    // this branch passes the '[', jumps to the ';' and takes one jobject; the loop's ++p then
    // lands on the I, which takes an int.
    if (kind == '[') {
      while (*p == '[') ++p;
      if (*p == 'L') p = std::strchr(p, ';');
      v.l = va_arg(ap, jobject);
    } else if (kind == 'L') {
      p = std::strchr(p, ';');
      v.l = va_arg(ap, jobject);
    } else if (kind == 'J') {
      v.j = va_arg(ap, jlong);
    } else if (kind == 'F' || kind == 'D') {
      v.d = va_arg(ap, double);
    } else {
      // The integer kinds narrower than long (Z, B, C, S and I) share this case, since C passes
      // the small ones as int.
      v.i = va_arg(ap, int);
    }
    args.push_back(v);
    // A class name without its ';' leaves |p| null; stop before the loop advances it.
    if (p == nullptr) break;
  }
  return args;
}

// Arrays are returned as references, so (I)[B gives 'L', the same as a class type. A signature
// without ')' counts as 'V'.
char ReturnKind(const MethodDesc* m) {
  const char* r = std::strchr(m->signature, ')');
  char c = r ? r[1] : 'V';
  return c == '[' ? 'L' : c;
}

// Steps over the signature as ReadArguments does, without taking values: (I[J[Ljava/lang/String;)V
// gives 3, one each for the int, the long array and the String array.
size_t ParameterCount(const char* signature) {
  size_t count = 0;
  const char* p = std::strchr(signature, '(');
  for (p = p ? p + 1 : signature; p != nullptr && *p != '\0' && *p != ')'; ++p) {
    while (*p == '[') ++p;
    if (*p == 'L') p = std::strchr(p, ';');
    ++count;
  }
  return count;
}

jvalue Call(const char* function, const MethodDesc* m, Object* self, char returnKind,
            std::vector<jvalue> args) {
  // The JNI function picks which member of the jvalue it returns, so a method of another kind
  // would have the wrong member read. CallIntMethod on a method that returns Z ends the run here.
  if (ReturnKind(m) != returnKind) FatalMisuse(std::string(function) + " used on " + Describe(m));
  if (args.empty()) args.push_back(jvalue{});  // impls may look at args[0]
  return m->impl(self, args.data());
}

jvalue InvokeV(const char* function, const MethodDesc* m, Object* self, char returnKind,
               va_list ap) {
  return Call(function, m, self, returnKind, ReadArguments(m->signature, ap));
}

jvalue InvokeA(const char* function, const MethodDesc* m, Object* self, char returnKind,
               const jvalue* args) {
  // A jvalue array carries no length, so the signature decides how many entries are read. With no
  // parameters |args| may be null, and the copied range is empty.
  size_t n = ParameterCount(m->signature);
  if (n > 0 && args == nullptr) FatalMisuse(std::string(function) + " got no argument array");
  return Call(function, m, self, returnKind, std::vector<jvalue>(args, args + n));
}

const MethodDesc* StaticTarget(const char* function, jclass cls, jmethodID id) {
  WarnIfPending(function);
  const ClassDesc* c = ClassArgument(cls, function);
  const MethodDesc* m = MethodArgument(id, function);
  // The class must be the very one that declares the method; superclasses are not searched.
  if (!m->isStatic || m->owner != c) {
    FatalMisuse(std::string(function) + " used on " + Describe(m) + " with class " + c->name);
  }
  return m;
}

const MethodDesc* InstanceTarget(const char* function, jobject obj, jmethodID id,
                                 Object** self) {
  WarnIfPending(function);
  *self = Resolve(obj, function);
  const MethodDesc* m = MethodArgument(id, function);
  // Must come before the next check, which reads the object's class.
  if (*self == nullptr) FatalMisuse(std::string(function) + " called on a null object");
  // Constructors are refused here because they go through NewObject. The object's class must be
  // the method's owner itself, so an inherited method needs a descriptor in the class's own list.
  if (m->isStatic || std::strcmp(m->name, "<init>") == 0 || m->owner != (*self)->cls) {
    FatalMisuse(std::string(function) + " used on " + Describe(m) + " for an object of " +
                (*self)->cls->name);
  }
  return m;
}

// The ID returned is the address of the matching descriptor inside the class's method list, so
// that list must stay in place for as long as IDs are in use. Without a match the result is null,
// with NoSuchMethodError pending.
jmethodID LookUpMethod(const char* function, jclass cls, const char* name,
                       const char* signature, bool isStatic) {
  WarnIfPending(function);
  const ClassDesc* c = ClassArgument(cls, function);
  if (name == nullptr || signature == nullptr) {
    FatalMisuse(std::string(function) + " got a null name or signature");
  }
  // Scripted failure of the lookup of main: kWithError leaves an exception pending, and the other
  // modes besides kOff return null with nothing pending. A launcher therefore has to check the
  // result as well as the exception.
  if (isStatic && c->isMainClass && std::strcmp(name, "main") == 0 &&
      testBehaviour.noMain != NoMainMode::kOff) {
    if (testBehaviour.noMain == NoMainMode::kWithError) {
      ThrowJava("java.lang.NoSuchMethodError", name, kNativeWhere);
    }
    return nullptr;
  }
  for (const MethodDesc& m : c->methods) {
    // The std::string wrapping makes these comparisons of text; comparing the char pointers would
    // compare addresses.
    if (m.isStatic == isStatic && m.name == std::string(name) &&
        m.signature == std::string(signature)) {
      return reinterpret_cast<jmethodID>(const_cast<MethodDesc*>(&m));
    }
  }
  ThrowJava("java.lang.NoSuchMethodError", name, kNativeWhere);
  return nullptr;
}

void ThrowOutOfBounds(jsize index, jsize length) {
  ThrowJava("java.lang.ArrayIndexOutOfBoundsException",
            "Index " + std::to_string(index) + " out of bounds for length " +
                std::to_string(length),
            kNativeWhere);
}

// Buffers from GetStringUTFChars that have not been released yet. ReleaseStringUTFChars frees only
// what it finds here.
std::set<const char*> handedOutChars;

// ---- the implemented slots ----

jclass JNICALL FindClass(JNIEnv*, const char* name) {
  WarnIfPending("FindClass");
  if (name == nullptr) FatalMisuse("FindClass got a null name");
  // Recorded before the lookup, so names that are not found show up in the record too.
  RecordLine(std::string("findclass ") + name);
  const ClassDesc* cls = FindBuiltinClass(name);
  if (cls == nullptr) {
    ThrowJava("java.lang.NoClassDefFoundError", name, kLoadWhere);
    return nullptr;
  }
  return static_cast<jclass>(NewLocalRef(ClassObjectOf(cls)));
}

jobject JNICALL ToReflectedMethod(JNIEnv*, jclass cls, jmethodID id, jboolean isStatic) {
  WarnIfPending("ToReflectedMethod");
  const ClassDesc* c = ClassArgument(cls, "ToReflectedMethod");
  const MethodDesc* m = MethodArgument(id, "ToReflectedMethod");
  // |isStatic| must agree with the descriptor; only JNI_TRUE itself counts as true.
  if (m->owner != c || m->isStatic != (isStatic == JNI_TRUE)) {
    FatalMisuse("ToReflectedMethod used on " + Describe(m) + " with class " + c->name +
                " and isStatic " + std::to_string(isStatic));
  }
  Object* reflected = NewObjectOf(MethodClass());
  reflected->method = m;
  return NewLocalRef(reflected);
}

// Leaves the exception pending: the caller gets a reference to it and still has to call
// ExceptionClear. There is no WarnIfPending here or in the other exception functions, since they
// are meant for that state.
jthrowable JNICALL ExceptionOccurred(JNIEnv*) {
  return static_cast<jthrowable>(NewLocalRef(PendingException()));
}

void JNICALL ExceptionDescribe(JNIEnv*) {
  Object* t = PendingException();
  if (t == nullptr) return;
  std::string line = "Exception in thread \"main\" " + t->throwableClass;
  // The message is kept in |bytes|; without one the line ends after the class name, with no colon.
  if (!t->bytes.empty()) line += ": " + t->bytes;
  std::fprintf(stderr, "%s\n\tat %s\n", line.c_str(), t->where.c_str());
  std::fflush(stderr);
  // Describing also clears, so a caller that wants the throwable must take it with
  // ExceptionOccurred first.
  ClearPendingException();
}

void JNICALL ExceptionClear(JNIEnv*) { ClearPendingException(); }

jboolean JNICALL ExceptionCheck(JNIEnv*) {
  return PendingException() != nullptr ? JNI_TRUE : JNI_FALSE;
}

// Allowed while an exception is pending, so that a caller can clean up on its error path; hence no
// warning.
void JNICALL DeleteLocalRef(JNIEnv*, jobject ref) { DeleteLocalRefHandle(ref, "DeleteLocalRef"); }

// Checks the descriptor only. No object exists yet, so NewObject passes a null self and the
// constructor's impl returns the new object.
const MethodDesc* ConstructorTarget(const char* function, jclass cls, jmethodID id) {
  WarnIfPending(function);
  const ClassDesc* c = ClassArgument(cls, function);
  const MethodDesc* m = MethodArgument(id, function);
  if (std::strcmp(m->name, "<init>") != 0 || m->owner != c) {
    FatalMisuse(std::string(function) + " used on " + Describe(m) + " with class " + c->name);
  }
  return m;
}

jclass JNICALL GetObjectClass(JNIEnv*, jobject obj) {
  WarnIfPending("GetObjectClass");
  Object* o = Resolve(obj, "GetObjectClass");
  if (o == nullptr) FatalMisuse("GetObjectClass got a null object");
  return static_cast<jclass>(NewLocalRef(ClassObjectOf(o->cls)));
}

jmethodID JNICALL GetMethodID(JNIEnv*, jclass cls, const char* name, const char* signature) {
  return LookUpMethod("GetMethodID", cls, name, signature, false);
}

jmethodID JNICALL GetStaticMethodID(JNIEnv*, jclass cls, const char* name,
                                    const char* signature) {
  return LookUpMethod("GetStaticMethodID", cls, name, signature, true);
}

// Each call comes in three forms (varargs, va_list, jvalue array): C callers use the
// first, the C++ wrappers in jni.h the second.
#define TARGET_CONSTRUCTOR(fn) \
  Object* self = nullptr;      \
  const MethodDesc* m = ConstructorTarget(fn, target, id)
// The TARGET macros declare |self| and |m| for the body that follows and read its parameters
// |target| and |id| by name, so those names must match the ones in CALL_FAMILY.
#define TARGET_STATIC(fn)   \
  Object* self = nullptr;   \
  const MethodDesc* m = StaticTarget(fn, target, id)
#define TARGET_INSTANCE(fn) \
  Object* self;             \
  const MethodDesc* m = InstanceTarget(fn, target, id, &self)
// Defines Name, NameV and NameA. They differ only in how the arguments arrive: the first wraps its
// "..." in a va_list and, like NameV, goes through InvokeV, while NameA goes through InvokeA.
// TARGET does the checks before an argument is read, |kind| is the return kind Call insists on,
// and FROM picks the matching member of the jvalue.
#define CALL_FAMILY(Name, Result, TargetType, TARGET, kind, FROM)                           \
  Result JNICALL Name(JNIEnv*, TargetType target, jmethodID id, ...) {                      \
    TARGET(#Name);                                                                          \
    va_list ap;                                                                             \
    va_start(ap, id);                                                                       \
    jvalue r = InvokeV(#Name, m, self, kind, ap);                                           \
    va_end(ap);                                                                             \
    return FROM(r);                                                                         \
  }                                                                                         \
  Result JNICALL Name##V(JNIEnv*, TargetType target, jmethodID id, va_list ap) {            \
    TARGET(#Name "V");                                                                      \
    jvalue r = InvokeV(#Name "V", m, self, kind, ap);                                       \
    return FROM(r);                                                                         \
  }                                                                                         \
  Result JNICALL Name##A(JNIEnv*, TargetType target, jmethodID id, const jvalue* args) {    \
    TARGET(#Name "A");                                                                      \
    jvalue r = InvokeA(#Name "A", m, self, kind, args);                                     \
    return FROM(r);                                                                         \
  }

#define FROM_OBJECT(r) (r).l
#define FROM_INT(r) (r).i
// A function returning void may return a void expression, so the void family can share the body of
// the others.
#define FROM_VOID(r) (void)(r)

// The kind is 'V' because a constructor's signature ends in V, although the new object comes back
// in the jvalue's l member.
CALL_FAMILY(NewObject, jobject, jclass, TARGET_CONSTRUCTOR, 'V', FROM_OBJECT)
CALL_FAMILY(CallObjectMethod, jobject, jobject, TARGET_INSTANCE, 'L', FROM_OBJECT)
CALL_FAMILY(CallIntMethod, jint, jobject, TARGET_INSTANCE, 'I', FROM_INT)
CALL_FAMILY(CallStaticObjectMethod, jobject, jclass, TARGET_STATIC, 'L', FROM_OBJECT)
CALL_FAMILY(CallStaticVoidMethod, void, jclass, TARGET_STATIC, 'V', FROM_VOID)

#undef CALL_FAMILY
#undef TARGET_CONSTRUCTOR
#undef TARGET_STATIC
#undef TARGET_INSTANCE

jstring JNICALL NewStringUTF(JNIEnv*, const char* utf) {
  WarnIfPending("NewStringUTF");
  // Null in gives null out, with no exception raised.
  return utf == nullptr ? nullptr : static_cast<jstring>(NewStringRef(utf));
}

const char* JNICALL GetStringUTFChars(JNIEnv*, jstring str, jboolean* isCopy) {
  Object* s = Resolve(str, "GetStringUTFChars");
  if (s == nullptr || s->cls != StringClass()) FatalMisuse("GetStringUTFChars needs a String");
  char* chars = static_cast<char*>(std::malloc(s->bytes.size() + 1));
  if (chars == nullptr) {
    ThrowJava("java.lang.OutOfMemoryError", "", kNativeWhere);
    return nullptr;
  }
  // The extra byte brings the terminating NUL along. The buffer is separate from the String, which
  // is why isCopy is JNI_TRUE.
  std::memcpy(chars, s->bytes.c_str(), s->bytes.size() + 1);
  handedOutChars.insert(chars);
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  return chars;
}

void JNICALL ReleaseStringUTFChars(JNIEnv*, jstring str, const char* chars) {
  Object* s = Resolve(str, "ReleaseStringUTFChars");
  if (s == nullptr || s->cls != StringClass()) FatalMisuse("ReleaseStringUTFChars needs a String");
  // Erasing before the free means that a second release of the same pointer finds nothing and ends
  // the run, instead of freeing the block twice.
  if (handedOutChars.erase(chars) != 1) {
    FatalMisuse("ReleaseStringUTFChars got characters it never handed out");
  }
  std::free(const_cast<char*>(chars));
}

jsize JNICALL GetArrayLength(JNIEnv*, jarray array) {
  Object* a = ArrayArgument(array, nullptr, "GetArrayLength");
  return static_cast<jsize>(a->cls == ByteArrayClass() ? a->bytes.size() : a->elements.size());
}

jobjectArray JNICALL NewObjectArray(JNIEnv*, jsize length, jclass elementClass, jobject initial) {
  WarnIfPending("NewObjectArray");
  // Called for its check alone: the element class is not kept, and object arrays share the one
  // ObjectArrayClass.
  ClassArgument(elementClass, "NewObjectArray");
  Object* init = Resolve(initial, "NewObjectArray");
  if (length < 0) {
    ThrowJava("java.lang.NegativeArraySizeException", std::to_string(length), kNativeWhere);
    return nullptr;
  }
  Object* a = NewObjectOf(ObjectArrayClass());
  // Each element starts as the same object, not as a copy of it.
  a->elements.assign(static_cast<size_t>(length), init);
  return static_cast<jobjectArray>(NewLocalRef(a));
}

jobject JNICALL GetObjectArrayElement(JNIEnv*, jobjectArray array, jsize index) {
  WarnIfPending("GetObjectArrayElement");
  Object* a = ArrayArgument(array, ObjectArrayClass(), "GetObjectArrayElement");
  jsize length = static_cast<jsize>(a->elements.size());
  if (index < 0 || index >= length) {
    ThrowOutOfBounds(index, length);
    return nullptr;
  }
  // Each read makes a new local reference, even for the same element; a loop over a long array
  // should delete them as it goes.
  return NewLocalRef(a->elements[static_cast<size_t>(index)]);
}

void JNICALL SetObjectArrayElement(JNIEnv*, jobjectArray array, jsize index, jobject value) {
  WarnIfPending("SetObjectArrayElement");
  Object* a = ArrayArgument(array, ObjectArrayClass(), "SetObjectArrayElement");
  Object* v = Resolve(value, "SetObjectArrayElement");
  jsize length = static_cast<jsize>(a->elements.size());
  if (index < 0 || index >= length) {
    ThrowOutOfBounds(index, length);
    return;
  }
  // The array holds the object behind the handle, not the handle, so a later read hands out a
  // reference of its own.
  a->elements[static_cast<size_t>(index)] = v;
}

jbyteArray JNICALL NewByteArray(JNIEnv*, jsize length) {
  WarnIfPending("NewByteArray");
  if (length < 0) {
    ThrowJava("java.lang.NegativeArraySizeException", std::to_string(length), kNativeWhere);
    return nullptr;
  }
  Object* a = NewObjectOf(ByteArrayClass());
  a->bytes.assign(static_cast<size_t>(length), '\0');
  return static_cast<jbyteArray>(NewLocalRef(a));
}

void JNICALL SetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length,
                                const jbyte* buffer) {
  WarnIfPending("SetByteArrayRegion");
  Object* a = ArrayArgument(array, ByteArrayClass(), "SetByteArrayRegion");
  jsize size = static_cast<jsize>(a->bytes.size());
  // Written as a subtraction because start + length could overflow a jsize; with both size and
  // length at least 0, size - length cannot. For 10 bytes, start 8 and length 3 raise, as 8 > 7,
  // while start 10 with length 0 passes.
  if (start < 0 || length < 0 || start > size - length) {
    ThrowJava("java.lang.ArrayIndexOutOfBoundsException",
              "Array region " + std::to_string(start) + ".." +
                  std::to_string(static_cast<long long>(start) + length) +
                  " out of bounds for length " + std::to_string(size),
              kNativeWhere);
    return;
  }
  // An empty region copies nothing, so its buffer may be null.
  if (length > 0) {
    if (buffer == nullptr) FatalMisuse("SetByteArrayRegion got a null buffer");
    std::memcpy(&a->bytes[static_cast<size_t>(start)], buffer, static_cast<size_t>(length));
  }
}

// ZANDREL_TEST_JVM_RAISE_AT=N: the N-th call (from 1) of a JNI function that can raise
// completes, then leaves java.lang.IllegalStateException "left pending after <name>"
// pending, recorded as "injected <N> <name>". A launcher that checks after each call
// notices it before its next call; one that does not draws a jni-warning.
long RaiseAt() {
  // The variable is read once, on the first call, and later changes to it have no effect. Text
  // that does not start with a number gives 0, which leaves injection off, as a negative number
  // does.
  static const long at = [] {
    const char* text = std::getenv("ZANDREL_TEST_JVM_RAISE_AT");
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
  }();
  return at;
}

void AfterCall(const char* name) {
  static long calls = 0;
  // The order of these tests matters. Calls are counted only while injection is on, and the count
  // moves on before the pending exception is looked at. With N=2, a second call that raised an
  // exception of its own keeps it, and nothing is injected later, because the count has passed 2.
  if (RaiseAt() <= 0 || ++calls != RaiseAt() || PendingException() != nullptr) return;
  ThrowJava("java.lang.IllegalStateException", std::string("left pending after ") + name,
            kNativeWhere);
  RecordLine("injected " + std::to_string(calls) + " " + name);
}

// Only declared: the specialization below does the work, and a |Function| that does not fit it
// fails to compile.
template <auto Function, const char* Name>
struct Injecting;

// Takes the function pointer's type apart, so that Call has the same parameters, result and
// calling convention and can sit in the same table slot.
template <typename Result, typename... Arguments, Result(JNICALL* Function)(Arguments...),
          const char* Name>
struct Injecting<Function, Name> {
  static Result JNICALL Call(Arguments... arguments) {
    // A void result cannot be held in a variable while AfterCall runs, so that case needs a branch
    // of its own.
    if constexpr (std::is_void_v<Result>) {
      Function(arguments...);
      AfterCall(Name);
    } else {
      Result result = Function(arguments...);
      AfterCall(Name);
      return result;
    }
  }
};

// The name goes into a static array because a string literal cannot be a template argument. With
// injection off the slot gets the plain function, without the wrapper.
#define ZANDREL_RAISING(slot)                   \
  static constexpr char kName_##slot[] = #slot; \
  table.slot = RaiseAt() > 0 ? &Injecting<slot, kName_##slot>::Call : slot

// The stubs must go in before the real functions, or they would overwrite them, and the null check
// runs between the two steps.
JNINativeInterface_ BuildTable() {
  JNINativeInterface_ table{};
  for (const StubSlot& slot : kStubSlots) {
    // Copied as bytes at an offset because the slots have many different function pointer types.
    std::memcpy(reinterpret_cast<char*>(&table) + slot.offset, &slot.stub, sizeof(void*));
  }
  // The name list must cover each slot once; a slot it missed would still be null.
  void* slots[sizeof(table) / sizeof(void*)];
  std::memcpy(slots, &table, sizeof(table));
  for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i) {
    if (slots[i] == nullptr) FatalMisuse("JNI table slot " + std::to_string(i) + " has no stub");
  }
  ZANDREL_RAISING(FindClass);
  ZANDREL_RAISING(ToReflectedMethod);
  // The functions assigned directly, here and below, do not count towards N. These ones inspect or
  // clear the exception state, so a launcher can still call them to notice an injected exception.
  table.ExceptionOccurred = ExceptionOccurred;
  table.ExceptionDescribe = ExceptionDescribe;
  table.ExceptionClear = ExceptionClear;
  table.ExceptionCheck = ExceptionCheck;
  table.DeleteLocalRef = DeleteLocalRef;
  // The varargs forms stay unwrapped: Injecting matches a fixed parameter list and could not pass
  // a "..." on. Injection reaches the V and A forms only.
  table.NewObject = NewObject;
  ZANDREL_RAISING(NewObjectV);
  ZANDREL_RAISING(NewObjectA);
  ZANDREL_RAISING(GetObjectClass);
  ZANDREL_RAISING(GetMethodID);
  table.CallObjectMethod = CallObjectMethod;
  ZANDREL_RAISING(CallObjectMethodV);
  ZANDREL_RAISING(CallObjectMethodA);
  table.CallIntMethod = CallIntMethod;
  ZANDREL_RAISING(CallIntMethodV);
  ZANDREL_RAISING(CallIntMethodA);
  ZANDREL_RAISING(GetStaticMethodID);
  table.CallStaticObjectMethod = CallStaticObjectMethod;
  ZANDREL_RAISING(CallStaticObjectMethodV);
  ZANDREL_RAISING(CallStaticObjectMethodA);
  table.CallStaticVoidMethod = CallStaticVoidMethod;
  ZANDREL_RAISING(CallStaticVoidMethodV);
  ZANDREL_RAISING(CallStaticVoidMethodA);
  ZANDREL_RAISING(NewStringUTF);
  ZANDREL_RAISING(GetStringUTFChars);
  table.ReleaseStringUTFChars = ReleaseStringUTFChars;
  ZANDREL_RAISING(GetArrayLength);
  ZANDREL_RAISING(NewObjectArray);
  ZANDREL_RAISING(GetObjectArrayElement);
  ZANDREL_RAISING(SetObjectArrayElement);
  ZANDREL_RAISING(NewByteArray);
  ZANDREL_RAISING(SetByteArrayRegion);
  return table;
}

}  // namespace

// Callers share one environment, built on the first call and valid until the process exits. The
// table is static as well because |env| keeps its address.
JNIEnv* TestJniEnv() {
  static JNINativeInterface_ table = BuildTable();
  static JNIEnv env = {&table};
  return &env;
}
