// The timer thread: due order, periods, and deletes that wait for a running callback.
#include "platform/timer_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(TimerQueue, DeleteWaitsForARunningCallback) {
  struct Probe {
    std::atomic<int> entered{0};
    std::atomic<int> finished{0};
  } probe;
  TimerQueue queue;
  uint64_t handle = queue.Create(0, 1, [](void* context) {
    Probe* p = (Probe*)context;
    p->entered++;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p->finished++;
  }, &probe);
  ASSERT_NE(handle, 0u);
  while (probe.entered == 0) std::this_thread::yield();
  queue.Delete(handle);
  EXPECT_EQ(probe.entered.load(), probe.finished.load());
  int runs = probe.finished;
  queue.Delete(handle);  // unknown now: ignored
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_EQ(probe.finished.load(), runs);
}

TEST(TimerQueue, OneShotsFireInDueOrderAndLeave) {
  static std::vector<int> order;
  static std::mutex orderLock;
  order.clear();
  TimerQueue queue;
  auto record = [](void* context) {
    std::lock_guard<std::mutex> guard(orderLock);
    order.push_back((int)(intptr_t)context);
  };
  // One start for the three: their order does not hang on how long the
  // calls take.
  const TimerQueue::Clock::time_point start = TimerQueue::Clock::now();
  queue.CreateFrom(start, 60, 0, record, (void*)3);
  queue.CreateFrom(start, 0, 0, record, (void*)1);
  queue.CreateFrom(start, 30, 0, record, (void*)2);
  while (queue.Count() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::lock_guard<std::mutex> guard(orderLock);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  queue.Shutdown();
  EXPECT_NE(queue.Create(1000, 0, record, nullptr), 0u);  // usable again after a shutdown
}

}  // namespace
