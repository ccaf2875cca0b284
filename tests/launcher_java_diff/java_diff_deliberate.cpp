// The differences from java that stay, each with its reason. The operator guide lists
// the same ones ("Differences from java").
#include "tests/launcher_java_diff/java_diff_run.h"

const std::vector<DeliberateDifference>& DeliberateDifferences() {
  static const std::vector<DeliberateDifference> kRows = {
  };
  return kRows;
}
