/*
 * Reduces a measurement's rounds to order statistics and turns them into text. SpreadOf sorts its
 * own copy and reads the median and quartiles through At. Inverted works on a finished spread,
 * without the rounds, and both formatters go through Format.
 */
#include "bench/common/figures.h"

#include <algorithm>
#include <cstdio>

namespace {

// The value at |fraction| of the sorted |values|, between neighbours where it falls
// between two.
double At(const std::vector<double>& values, double fraction) {
  // Needs at least one value, as size() - 1 would wrap at 0. Four values at 0.25 give position
  // 0.75, three quarters of the way from the first to the second.
  double position = fraction * static_cast<double>(values.size() - 1);
  size_t below = static_cast<size_t>(position);
  if (below + 1 >= values.size()) return values.back();
  double part = position - static_cast<double>(below);
  return values[below] + part * (values[below + 1] - values[below]);
}

// Arguments the pattern does not use are passed over, as printf allows.
std::string Format(const char* pattern, int decimals, double a, double b, double c, double d = 0) {
  char text[160];
  // Each %.*f takes an int precision before its double, hence the repeated |decimals|.
  snprintf(text, sizeof text, pattern, decimals, a, decimals, b, decimals, c, decimals, d);
  return text;
}

}  // namespace

Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  spread.count = values.size();
  spread.low = values.front();
  spread.high = values.back();
  spread.median = At(values, 0.5);
  spread.lowerQuartile = At(values, 0.25);
  spread.upperQuartile = At(values, 0.75);
  return spread;
}

Spread Inverted(const Spread& spread, double numerator) {
  // A zero or negative value gives 0 instead of being divided by.
  auto over = [numerator](double value) { return value > 0 ? numerator / value : 0; };
  Spread inverted = spread;
  inverted.median = over(spread.median);
  // With numerator 100, rounds of 2 to 5 become 20 to 50, so the ends swap.
  inverted.low = over(spread.high);
  inverted.high = over(spread.low);
  inverted.lowerQuartile = over(spread.upperQuartile);
  inverted.upperQuartile = over(spread.lowerQuartile);
  return inverted;
}

std::string WithRange(const Spread& spread, int decimals) {
  return Format("%.*f (%.*f-%.*f)", decimals, spread.median, spread.low, spread.high);
}

std::string WithQuartiles(const Spread& spread, int decimals) {
  return Format("%.*f (quartiles %.*f-%.*f, largest %.*f)", decimals, spread.median,
                spread.lowerQuartile, spread.upperQuartile, spread.high);
}

void PrintGoal(const std::string& what, const std::string& figure, const std::string& limit,
               bool met) {
  printf("goal %s: %s against %s: %s\n", what.c_str(), figure.c_str(), limit.c_str(),
         met ? "met" : "missed");
}
