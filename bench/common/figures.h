// What a benchmark prints of its rounds: each figure with its spread, and one verdict line
// per goal, so that a figure is never read without the noise of the machine beside it.
#ifndef ZANDREL_BENCH_COMMON_FIGURES_H_
#define ZANDREL_BENCH_COMMON_FIGURES_H_

#include <string>
#include <vector>

// The median of a figure's rounds (the mean of the middle two for an even count) with
// its quartiles and extremes. All 0 for no rounds.
struct Spread {
  double median = 0, low = 0, high = 0;  // low and high: the least and the largest
  double lowerQuartile = 0, upperQuartile = 0;
  size_t count = 0;
};

Spread SpreadOf(std::vector<double> values);

// |numerator| divided by each round of |spread| (seconds to MB/s): the order flips.
Spread Inverted(const Spread& spread, double numerator);

// "12.3 (10.1-14.0)": the median, then the least and the largest, with |decimals|.
std::string WithRange(const Spread& spread, int decimals = 1);
// "12.3 (quartiles 11.0-13.2, largest 20.1)", for figures of many rounds.
std::string WithQuartiles(const Spread& spread, int decimals = 2);

// Prints "goal <what>: <figure> against <limit>: met" (or "missed").
void PrintGoal(const std::string& what, const std::string& figure, const std::string& limit,
               bool met);

#endif  // ZANDREL_BENCH_COMMON_FIGURES_H_
