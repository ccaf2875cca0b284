/*
 * Turns two settings into values for starting the launcher: a priority word into a class number,
 * and a requested processor mask into a mask to apply or a refusal. Neither function keeps state
 * or calls the system, and 0 stands for "leave it as it is" in both results.
 */
#include "rules/launcher_placement.h"

#include <cctype>

uint32_t PriorityClassOf(const std::string& word) {
  size_t first = word.find_first_not_of(" \t");
  // Once |first| is found, |last| exists too and is not before it.
  size_t last = word.find_last_not_of(" \t");
  if (first == std::string::npos) return 0;
  std::string lower = word.substr(first, last - first + 1);
  // tolower needs a value in the range of unsigned char; a plain negative char would be undefined
  // behaviour.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const struct {
    const char* word;
    uint32_t priorityClass;
  } classes[] = {{"idle", kIdlePriorityClass},
                 {"below_normal", kBelowNormalPriorityClass},
                 {"normal", kNormalPriorityClass},
                 {"above_normal", kAboveNormalPriorityClass},
                 {"high", kHighPriorityClass}};
  for (const auto& c : classes) {
    if (lower == c.word) return c.priorityClass;
  }
  return 0;
}

AffinityDecision DecideAffinity(uint64_t requested, uint64_t systemMask) {
  AffinityDecision decision;
  if (requested == 0) return decision;
  // One bit outside the system's mask refuses the whole request: 0x11 on 0xF leaves 0x10, so the
  // mask stays 0 and is not trimmed to 0x1.
  if ((requested & ~systemMask) != 0) {
    decision.refused = true;
    return decision;
  }
  decision.mask = requested;
  return decision;
}
