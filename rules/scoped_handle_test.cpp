/*
 * Runs the Windows owners on real system objects: events, a job, a registry key and a file that
 * cannot be opened. Where a test must see that a close happened, it copies the raw handle out
 * first and asks GetHandleInformation about it later, since an emptied owner can no longer tell.
 * The last-error tests plant a known code just before the close and compare it afterwards.
 */
#include "rules/scoped_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(ScopedHandleTest, ClosingKeepsTheLastError) {
  ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event.valid());
  HANDLE raw = event.get();
  SetLastError(ERROR_FILE_NOT_FOUND);
  event.Close();
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(raw, &flags));  // it was closed
}

TEST(ScopedHandleTest, AReportedCloseEmptiesItsOwnerAndTellsAFailure) {
  ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event.valid());
  HANDLE raw = event.get();
  EXPECT_TRUE(CloseReportingFailure(&event));
  EXPECT_FALSE(event.valid());
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(raw, &flags));  // it was closed
  EXPECT_TRUE(CloseReportingFailure(&event));       // nothing left to close
  // A handle protected from closing: the close fails and says so; the owner lets it go.
  HANDLE protectedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(SetHandleInformation(protectedEvent, HANDLE_FLAG_PROTECT_FROM_CLOSE,
                                   HANDLE_FLAG_PROTECT_FROM_CLOSE));
  ScopedHandle refused(protectedEvent);
  SetLastError(0);
  bool closed = CloseReportingFailure(&refused);
  // Read at once, because the calls below may change the last error.
  DWORD error = GetLastError();
  // Take() emptied the owner before CloseHandle ran, so the destructor will not try this handle
  // again.
  EXPECT_FALSE(refused.valid());
  // The protection must come off first, or the next CloseHandle would be refused too.
  SetHandleInformation(protectedEvent, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0);
  CloseHandle(protectedEvent);
  EXPECT_FALSE(closed);
  EXPECT_NE(0u, error);
}

TEST(ScopedHandleTest, AFailedCreationIsTheOneNone) {
  // CreateEvent fails with a null handle, CreateFile with INVALID_HANDLE_VALUE.
  ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, "bad\\name\\for\\an\\event"));
  ScopedHandle file(CreateFileA("Z:\\no\\such\\directory\\x", GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(event.valid());
  // The constructor turned CreateEvent's null into this value.
  EXPECT_EQ(INVALID_HANDLE_VALUE, event.get());
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(INVALID_HANDLE_VALUE, file.get());
}

TEST(ScopedHandleTest, AMovedJobStaysOpenUntilItsLastOwnerGoes) {
  HANDLE raw = INVALID_HANDLE_VALUE;
  {
    ScopedJob moved;
    {
      ScopedJob job(CreateJobObjectA(nullptr, nullptr));
      ASSERT_TRUE(job.valid());
      raw = job.get();
      // The move empties |job|, so the end of this inner scope closes nothing.
      moved = std::move(job);
    }
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(raw, &flags));
  }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(raw, &flags));
}

TEST(ScopedHandleTest, ARegistryKeyIsReceivedAndClosed) {
  ScopedKey key;
  // The registry call returns its error code directly, so the result is compared and not the last
  // error.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM", 0, KEY_READ, key.Receive()));
  EXPECT_TRUE(key.valid());
  SetLastError(ERROR_ACCESS_DENIED);
  key.Close();
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_FALSE(key.valid());
}

}  // namespace
