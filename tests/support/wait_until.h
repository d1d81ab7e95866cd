// Waiting in tests for something another thread or process does.
#pragma once

#include <chrono>
#include <thread>

// Asks `done` every millisecond until it answers true. That first true answer
// counts: `done` is not asked again, since it may tick or take something. The
// minute only stops a hang.
template <typename Done>
bool WaitUntil(Done done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
