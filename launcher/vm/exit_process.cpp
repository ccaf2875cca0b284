#include "launcher/vm/exit_process.h"

#include <cstdio>
#include <cstdlib>

void ExitLauncher(int code) {
  // Output written before a fatal error must reach a pipe even if exit's own flush is
  // skipped by a runtime that ends the process differently.
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}
