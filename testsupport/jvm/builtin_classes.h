// The classes the test runtime knows: the few of the class library the launcher uses, the
// reflected-method class, and the two main classes of server_class.h.
#ifndef ZANDREL_TESTSUPPORT_JVM_BUILTIN_CLASSES_H_
#define ZANDREL_TESTSUPPORT_JVM_BUILTIN_CLASSES_H_

#include <string>

#include "testsupport/jvm/object_heap.h"

// The class named |name| (slashes), or null when the runtime has no such class (also for
// "sun/misc/Version" under -Dzandrel.test.noVersionClass=true).
const ClassDesc* FindBuiltinClass(const std::string& name);

// The java.lang.Class object of |cls|, made on first use.
Object* ClassObjectOf(const ClassDesc* cls);

const ClassDesc* ThrowableClass();
const ClassDesc* StringClass();
const ClassDesc* ByteArrayClass();
const ClassDesc* ObjectArrayClass();
const ClassDesc* MethodClass();

// True when |method| is one of the runtime's method descriptors.
bool IsBuiltinMethod(const MethodDesc* method);

// The contents of a java.lang.String reference; false (with a NullPointerException
// pending) for null. A reference to another kind of object is a fatal misuse.
bool StringArgument(jobject ref, const char* where, std::string* text);

// A new java.lang.String holding |bytes|, as a local reference.
jobject NewStringRef(const std::string& bytes);

#endif  // ZANDREL_TESTSUPPORT_JVM_BUILTIN_CLASSES_H_
