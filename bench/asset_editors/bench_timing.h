// Timing for the asset editors' benchmarks: medians of repeated runs and one
// report line per figure, beside a reference measured in the same run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// One line; a goal of 0 shows the figure for information. False when a goal was missed.
inline bool Report(const char* what, double figure, const char* referenceName, double reference, double goal) {
  std::printf("%-48s %8.2f ms   %s %7.2f ms (x%.1f)", what, figure, referenceName, reference,
              reference > 0 ? figure / reference : 0.0);
  const bool met = goal <= 0 || figure <= goal;
  if (goal > 0) std::printf("   goal <= %g ms %s", goal, met ? "met" : "MISSED");
  std::printf("\n");
  return met;
}

}  // namespace bench
