// Placeholder until the embedded VM launcher lands.
#include <cstdio>

#include "launcher/vm/java_launcher.h"

int JavaLauncherMain(int, char**) {
  std::fprintf(stderr, "Error: could not find Java 2 Runtime Environment.\n");
  return 2;
}
