/*
 * Keeps the test VM's objects and the references native code holds to them. A jobject is the
 * address of a RefSlot, which points at its object and tells in magic whether the reference is
 * live; Resolve maps it back and ends the process on a foreign or deleted one. Slots are marked
 * deleted but stay in the deque, so an old reference is still recognised.
 */
#include "testsupport/jvm/object_heap.h"

#include <cstdio>
#include <deque>

#include "testsupport/jvm/builtin_classes.h"
#include "testsupport/jvm/record_file.h"
#include "testsupport/jvm/runtime_state.h"

namespace {

constexpr unsigned kLiveRef = 0x7e57f00d;
constexpr unsigned kDeletedRef = 0xdeadf00d;

struct RefSlot {
  unsigned magic;
  Object* object;
};

// A deque keeps slot addresses stable as it grows.
std::deque<RefSlot> refSlots;
// Slots, array elements and pendingException hold raw pointers to these objects, so their
// addresses must not move either.
std::deque<Object> objects;
Object* pendingException = nullptr;

}  // namespace

void FatalMisuse(const std::string& what) {
  std::fprintf(stderr, "test jvm: %s\n", what.c_str());
  RecordLine("fatal " + what);
  std::fflush(nullptr);
  ExitProcessNow(99);
}

Object* NewObjectOf(const ClassDesc* cls) {
  objects.emplace_back();
  objects.back().cls = cls;
  return &objects.back();
}

jobject NewLocalRef(Object* object) {
  if (object == nullptr) return nullptr;
  refSlots.push_back(RefSlot{kLiveRef, object});
  return reinterpret_cast<jobject>(&refSlots.back());
}

namespace {

RefSlot* FindSlot(jobject ref) {
  // Only addresses handed out are looked at, so a stray pointer is never read.
  for (RefSlot& slot : refSlots) {
    if (reinterpret_cast<jobject>(&slot) == ref) return &slot;
  }
  return nullptr;
}

}  // namespace

Object* Resolve(jobject ref, const char* function) {
  if (ref == nullptr) return nullptr;
  RefSlot* slot = FindSlot(ref);
  if (slot == nullptr) FatalMisuse(std::string(function) + " got an invalid reference");
  if (slot->magic == kDeletedRef) {
    FatalMisuse(std::string(function) + " got a deleted local reference");
  }
  return slot->object;
}

void DeleteLocalRefHandle(jobject ref, const char* function) {
  if (ref == nullptr) return;
  // Resolve ends the process on a foreign or already deleted reference, so the lookup after it
  // finds a slot.
  Resolve(ref, function);
  RefSlot* slot = FindSlot(ref);
  slot->magic = kDeletedRef;
  slot->object = nullptr;
}

bool IsMethodId(jmethodID id) { return IsBuiltinMethod(reinterpret_cast<const MethodDesc*>(id)); }

void ThrowJava(const std::string& className, const std::string& message,
               const std::string& where) {
  // Throwables made here share one class descriptor; throwableClass tells them apart.
  Object* t = NewObjectOf(ThrowableClass());
  t->throwableClass = className;
  t->bytes = message;
  t->where = where;
  // A later throw replaces an exception still pending.
  pendingException = t;
}

Object* PendingException() { return pendingException; }

void ClearPendingException() { pendingException = nullptr; }
