/*
 * Holds a fixed table of Java classes and the native functions that stand behind their methods.
 * Each function takes a receiver and an argument array, and reports a Java-level failure by
 * throwing and returning a null reference. Jar data moves in steps: NewJarFile stores the manifest
 * text, GetManifest passes it to a new object, GetMainAttributes parses it and GetAttributeValue
 * searches the result. Class and method identity is the address of a table entry, so the table
 * must not change size once Classes() has built it.
 */
#include "testsupport/jvm/builtin_classes.h"

#include <windows.h>

#include <cstdio>

#include "testsupport/jvm/runtime_state.h"
#include "testsupport/jvm/server_class.h"
#include "testsupport/jvm/zip_reader.h"

namespace {

// Classes() stamps this into each method descriptor, and IsBuiltinMethod expects to find it there.
constexpr unsigned kMethodMagic = 0x3e7a0d;
// These are the bit values of java.lang.reflect.Modifier, because GetModifiers returns them to
// callers as they are.
constexpr int kPublic = 0x0001;
constexpr int kStatic = 0x0008;
constexpr int kPublicStatic = kPublic | kStatic;
// A manifest bigger than this is not a test jar.
constexpr long long kMaxJarSize = 64LL * 1024 * 1024;

jvalue Ref(jobject ref) {
  jvalue v;
  v.l = ref;
  return v;
}

// Clears the 64-bit member, so a caller that reads the result of a void method sees zero and not
// leftover stack bytes.
jvalue Void() {
  jvalue v;
  v.j = 0;
  return v;
}

// An unset property gives null without an exception. Using find() keeps a lookup from adding an
// empty property.
jvalue GetProperty(Object*, const jvalue* args) {
  std::string key;
  if (!StringArgument(args[0].l, "java.lang.System.getProperty(System.java)", &key)) {
    return Ref(nullptr);
  }
  auto it = systemProperties.find(key);
  return Ref(it == systemProperties.end() ? nullptr : NewStringRef(it->second));
}

// Constructors here act as factories: the receiver is ignored and the returned reference is the
// new object. NewJarFile works the same way.
jvalue StringFromBytes(Object*, const jvalue* args) {
  Object* bytes = Resolve(args[0].l, "String(byte[])");
  if (bytes == nullptr) {
    ThrowJava("java.lang.NullPointerException", "", "java.lang.String.<init>(String.java)");
    return Ref(nullptr);
  }
  if (bytes->cls != ByteArrayClass()) FatalMisuse("String(byte[]) got a non-byte[] argument");
  // The default charset keeps bytes as they are, so UTF-8 text stays UTF-8.
  return Ref(NewStringRef(bytes->bytes));
}

// Fails when the file cannot be opened, exceeds kMaxJarSize or is read short. The size limit also
// keeps the cast to DWORD exact, since 64 MiB is far below 4 GiB.
bool ReadWholeFile(const std::string& path, std::string* contents) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxJarSize;
  if (ok) {
    contents->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file succeeds here without a ReadFile call; rejecting it as an archive is left to
    // the zip reader.
    ok = contents->empty() ||
         (ReadFile(file, &(*contents)[0], static_cast<DWORD>(contents->size()), &read, nullptr) &&
          read == contents->size());
  }
  CloseHandle(file);
  return ok;
}

// A file that cannot be read becomes an IOException and a malformed archive a ZipException. An
// archive that merely lacks a manifest still gives a JarFile, with hasManifest not set, and
// GetManifest then returns null.
jvalue NewJarFile(Object*, const jvalue* args) {
  const char* where = "java.util.jar.JarFile.<init>(JarFile.java)";
  std::string path;
  if (!StringArgument(args[0].l, where, &path)) return Ref(nullptr);
  std::string archive;
  if (!ReadWholeFile(path, &archive)) {
    ThrowJava("java.io.IOException", path + " (cannot be opened)", where);
    return Ref(nullptr);
  }
  Object* jar = NewObjectOf(FindBuiltinClass("java/util/jar/JarFile"));
  std::string error;
  switch (ReadZipEntry(archive, "META-INF/MANIFEST.MF", &jar->manifest, &error)) {
    case ZipStatus::kOk:
      jar->hasManifest = true;
      break;
    case ZipStatus::kNotFound:
      break;
    case ZipStatus::kBadArchive:
      ThrowJava("java.util.zip.ZipException", error, where);
      return Ref(nullptr);
  }
  return Ref(NewLocalRef(jar));
}

jvalue GetManifest(Object* self, const jvalue*) {
  if (!self->hasManifest) return Ref(nullptr);
  Object* manifest = NewObjectOf(FindBuiltinClass("java/util/jar/Manifest"));
  manifest->manifest = self->manifest;
  return Ref(NewLocalRef(manifest));
}

// Parses the text again on each call, so two calls give two separate Attributes objects.
jvalue GetMainAttributes(Object* self, const jvalue*) {
  Object* attributes = NewObjectOf(FindBuiltinClass("java/util/jar/Attributes"));
  attributes->attributes = ParseMainAttributes(self->manifest);
  return Ref(NewLocalRef(attributes));
}

// An absent attribute gives null, while a null name leaves a NullPointerException pending from
// StringArgument.
jvalue GetAttributeValue(Object* self, const jvalue* args) {
  std::string name;
  if (!StringArgument(args[0].l, "java.util.jar.Attributes.getValue(Attributes.java)", &name)) {
    return Ref(nullptr);
  }
  std::string value;
  return Ref(FindAttribute(self->attributes, name, &value) ? NewStringRef(value) : nullptr);
}

jvalue PrintVersion(Object*, const jvalue*) {
  std::fprintf(stderr, "test runtime version \"%s\"\n", systemProperties["java.version"].c_str());
  std::fflush(stderr);
  return Void();
}

// The receiver is a reflected Method object whose descriptor holds the flags. With mainNotPublic
// set, a main class's 0x0009 is reported as 0x0008; the mask changes the returned copy, not the
// table.
jvalue GetModifiers(Object* self, const jvalue*) {
  jvalue v;
  v.i = self->method->modifiers;
  if (self->method->owner->isMainClass && testBehaviour.mainNotPublic) v.i &= ~kPublic;
  return v;
}

// Built on the first call and deliberately not freed, so descriptor pointers held elsewhere stay
// valid until the process ends, even during static destruction.
std::vector<ClassDesc>& Classes() {
  static std::vector<ClassDesc>* classes = [] {
    auto* c = new std::vector<ClassDesc>{
        {"java/lang/Object", {}},
        {"java/lang/Class", {}},
        {"java/lang/Throwable", {}},
        {"[B", {}},
        {"[Ljava/lang/Object;", {}},
        {"java/lang/System",
         {{"getProperty", "(Ljava/lang/String;)Ljava/lang/String;", true, kPublicStatic,
           GetProperty}}},
        {"java/lang/String", {{"<init>", "([B)V", false, kPublic, StringFromBytes}}},
        {"java/util/jar/JarFile",
         {{"<init>", "(Ljava/lang/String;)V", false, kPublic, NewJarFile},
          {"getManifest", "()Ljava/util/jar/Manifest;", false, kPublic, GetManifest}}},
        {"java/util/jar/Manifest",
         {{"getMainAttributes", "()Ljava/util/jar/Attributes;", false, kPublic,
           GetMainAttributes}}},
        {"java/util/jar/Attributes",
         {{"getValue", "(Ljava/lang/String;)Ljava/lang/String;", false, kPublic,
           GetAttributeValue}}},
        {"sun/misc/Version", {{"print", "()V", true, kPublicStatic, PrintVersion}}},
        {"java/lang/reflect/Method", {{"getModifiers", "()I", false, kPublic, GetModifiers}}},
        {"com/quorbel/kvd/ZandrelServer",
         {{"main", "([Ljava/lang/String;)V", true, kPublicStatic, ServerMain}},
         true},
        {"com/quorbel/kvd/OtherMain",
         {{"main", "([Ljava/lang/String;)V", true, kPublicStatic, OtherMain}},
         true},
    };
    // Owner pointers can be set only now, when the vector is complete and its elements have their
    // final addresses.
    for (ClassDesc& cls : *c) {
      for (MethodDesc& m : cls.methods) {
        m.owner = &cls;
        m.magic = kMethodMagic;
      }
    }
    return c;
  }();
  return *classes;
}

// Applies no filter, unlike FindBuiltinClass, so the accessors below can reach the array classes
// and Throwable.
const ClassDesc* ClassNamed(const char* name) {
  for (const ClassDesc& cls : Classes()) {
    if (std::string(cls.name) == name) return &cls;
  }
  return nullptr;
}

}  // namespace

// For example, "[B" gives null here although ByteArrayClass() finds it. java/lang/Object and
// java/lang/Class do pass this filter.
const ClassDesc* FindBuiltinClass(const std::string& name) {
  // Array and root classes exist for objects, not for lookup by name.
  if (name.empty() || name[0] == '[' || name == "java/lang/Throwable") return nullptr;
  if (name == "sun/misc/Version" && testBehaviour.noVersionClass) return nullptr;
  return ClassNamed(name.c_str());
}

// Caching gives one Class object per descriptor, so repeated calls return the same pointer. The
// cast is valid because the descriptors live in a non-const vector; |cls| must point into that
// table.
Object* ClassObjectOf(const ClassDesc* cls) {
  auto* mutableClass = const_cast<ClassDesc*>(cls);
  if (mutableClass->classObject == nullptr) {
    mutableClass->classObject = NewObjectOf(ClassNamed("java/lang/Class"));
    mutableClass->classObject->classValue = cls;
  }
  return mutableClass->classObject;
}

// Each accessor returns the same address every time, which lets callers test an object's type by
// comparing pointers, as StringArgument does.
const ClassDesc* ThrowableClass() { return ClassNamed("java/lang/Throwable"); }
const ClassDesc* StringClass() { return ClassNamed("java/lang/String"); }
const ClassDesc* ByteArrayClass() { return ClassNamed("[B"); }
const ClassDesc* ObjectArrayClass() { return ClassNamed("[Ljava/lang/Object;"); }
const ClassDesc* MethodClass() { return ClassNamed("java/lang/reflect/Method"); }

// Compares addresses first and reads the magic only from the table's own entry, so |method| is not
// dereferenced and may be null or stale.
bool IsBuiltinMethod(const MethodDesc* method) {
  for (const ClassDesc& cls : Classes()) {
    for (const MethodDesc& m : cls.methods) {
      if (&m == method) return m.magic == kMethodMagic;
    }
  }
  return false;
}

// On false, |text| is unchanged and the calling method should return at once, leaving the
// exception pending. |where| names the Java frame for both the exception and the misuse message.
bool StringArgument(jobject ref, const char* where, std::string* text) {
  Object* s = Resolve(ref, where);
  if (s == nullptr) {
    ThrowJava("java.lang.NullPointerException", "", where);
    return false;
  }
  if (s->cls != StringClass()) FatalMisuse(std::string(where) + " got a non-String argument");
  *text = s->bytes;
  return true;
}

// The bytes are stored without conversion or validation, so StringArgument reads back exactly what
// was put in.
jobject NewStringRef(const std::string& bytes) {
  Object* s = NewObjectOf(StringClass());
  s->bytes = bytes;
  return NewLocalRef(s);
}
