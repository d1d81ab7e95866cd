// One timer thread serving every timer of the process: a min-heap of due times
// and a condition variable. Callbacks run on that thread and must be short
// (ours only push a pending event).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

typedef void (*TimerCallback)(void* context);

class TimerQueue {
 public:
  TimerQueue() = default;
  ~TimerQueue();
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  using Clock = std::chrono::steady_clock;

  // Fires first after dueMs, then every periodMs (0: once). Returns a handle
  // that is never 0, or 0 when the timer thread cannot be started.
  uint64_t Create(uint32_t dueMs, uint32_t periodMs, TimerCallback callback, void* context);
  // The same, with dueMs counted from `start` instead of now (tests give
  // several timers one start).
  uint64_t CreateFrom(Clock::time_point start, uint32_t dueMs, uint32_t periodMs, TimerCallback callback,
                      void* context);
  // Removes the timer and waits until a callback of it that is running has
  // returned (unless called from that callback). Unknown handles are ignored.
  void Delete(uint64_t handle);
  // Deletes every timer and ends the thread. The queue can be used again later.
  void Shutdown();
  // Live timers (tests).
  size_t Count();

 private:
  struct Timer {
    Clock::time_point due;
    uint32_t periodMs;
    TimerCallback callback;
    void* context;
  };
  struct Due {
    Clock::time_point due;
    uint64_t handle;
    bool operator>(const Due& other) const { return due > other.due; }
  };

  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;      // new earliest timer, or stop
  std::condition_variable finished_;  // a callback has returned
  std::map<uint64_t, Timer> timers_;
  // One entry per live timer; entries of deleted timers are skipped when they surface.
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> heap_;
  uint64_t nextHandle_ = 1;
  uint64_t running_ = 0;  // handle whose callback runs now
  bool stopping_ = false;
  std::thread thread_;
};

// The process-wide queue used by the Timer module.
TimerQueue& DefaultTimerQueue();
