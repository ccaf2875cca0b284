// How far apart two short texts are, for the near names a refusal suggests. Pure.
#ifndef ZANDREL_SERVICE_COMMON_EDIT_DISTANCE_H_
#define ZANDREL_SERVICE_COMMON_EDIT_DISTANCE_H_

#include <cstddef>
#include <string>

// The fewest insertions, deletions and replacements of single characters that turn |a|
// into |b| (case counts).
size_t EditDistance(const std::string& a, const std::string& b);

#endif  // ZANDREL_SERVICE_COMMON_EDIT_DISTANCE_H_
