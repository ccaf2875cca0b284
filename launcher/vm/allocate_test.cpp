/*
 * Checks that the allocation helpers return usable memory and that failure ends the process
 * properly. The death tests run the exiting code in a child process and compare its exit code and
 * standard error.
 */
#include "launcher/vm/allocate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/vm/exit_process.h"

namespace {

TEST(AllocateTest, CopiesText) {
  char* copy = CopyTextOrExit("-Djava.class.path=lib");
  EXPECT_STREQ(copy, "-Djava.class.path=lib");
  std::free(copy);
}

TEST(AllocateTest, ZeroBytesIsNotFailure) {
  void* memory = AllocateOrExit(0);
  EXPECT_NE(memory, nullptr);
  std::free(memory);
}

// The text has no newline, so nothing but the exit itself prompts a flush.
TEST(AllocateDeathTest, ExitLauncherEndsWithTheCodeAfterFlushing) {
  EXPECT_EXIT(
      {
        std::fprintf(stderr, "held back");
        ExitLauncher(3);
      },
      testing::ExitedWithCode(3), "held back");
}

// The sanitizers' allocator reports a huge request itself instead of returning null.
#ifndef __SANITIZE_ADDRESS__
TEST(AllocateDeathTest, ExhaustedMemoryReportsLikePerrorAndExits1) {
  EXPECT_EXIT(AllocateOrExit(SIZE_MAX / 2), testing::ExitedWithCode(1), "malloc: ");
}
#endif

}  // namespace
