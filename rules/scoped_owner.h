// The one owner of a system handle: it closes what it holds when it goes, and it moves,
// so a handle that lives as long as a run (a thread, an event, a job, a pipe) has an
// owner from the call that opened it to its close. What a handle is, which value means
// "none" and how it closes come from a traits class; this template knows no system
// header, so it is tested with a fake trait natively too.
//
// Traits: a type Handle; Handle None(); bool IsNone(Handle) (also true for other values
// the system gives for "none", which the owner then treats as None()); void Close(Handle),
// which keeps the thread's last error as it was.
#ifndef ZANDREL_RULES_SCOPED_OWNER_H_
#define ZANDREL_RULES_SCOPED_OWNER_H_

template <typename Traits>
class ScopedOwner {
 public:
  using Handle = typename Traits::Handle;

  ScopedOwner() = default;
  explicit ScopedOwner(Handle handle) : handle_(Normalized(handle)) {}
  ~ScopedOwner() { Close(); }
  ScopedOwner(const ScopedOwner&) = delete;
  ScopedOwner& operator=(const ScopedOwner&) = delete;
  ScopedOwner(ScopedOwner&& other) noexcept : handle_(other.Take()) {}
  ScopedOwner& operator=(ScopedOwner&& other) noexcept {
    if (this != &other) Reset(other.Take());
    return *this;
  }

  // The handle, still owned here; None() when there is none.
  Handle get() const { return Normalized(handle_); }
  bool valid() const { return !Traits::IsNone(handle_); }

  // Hands the handle over to the caller, who closes it; None() when there was none.
  Handle Take() {
    Handle taken = get();
    handle_ = Traits::None();
    return taken;
  }
  // Closes what is held and takes |handle| instead.
  void Reset(Handle handle = Traits::None()) {
    Handle old = handle_;
    handle_ = Normalized(handle);
    if (!Traits::IsNone(old) && old != handle_) Traits::Close(old);
  }
  void Close() { Reset(); }
  // For out-parameters: closes what is held and hands out the slot to be written.
  Handle* Receive() {
    Close();
    return &handle_;
  }

 private:
  static Handle Normalized(Handle handle) {
    return Traits::IsNone(handle) ? Traits::None() : handle;
  }

  Handle handle_ = Traits::None();
};

#endif  // ZANDREL_RULES_SCOPED_OWNER_H_
