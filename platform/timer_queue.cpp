/*
 * Runs every timer on one worker thread, started on first use. CreateFrom records a timer in
 * timers_ under a new handle and pushes its due time onto heap_. Run sleeps until the top entry is
 * due, then runs the callback with mutex_ released and reschedules periodic timers. Delete and
 * Shutdown coordinate with Run through running_ and finished_, so a deleted timer's callback has
 * returned before Delete returns.
 */
#include "platform/timer_queue.h"

#include <system_error>

using Clock = TimerQueue::Clock;

TimerQueue::~TimerQueue() { Shutdown(); }

uint64_t TimerQueue::Create(uint32_t dueMs, uint32_t periodMs, TimerCallback callback, void* context) {
  return CreateFrom(Clock::now(), dueMs, periodMs, callback, context);
}

uint64_t TimerQueue::CreateFrom(Clock::time_point start, uint32_t dueMs, uint32_t periodMs, TimerCallback callback,
                                void* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The thread starts on first use, and again after Shutdown, which leaves thread_ empty.
  if (!thread_.joinable()) {
    stopping_ = false;
    try {
      thread_ = std::thread(&TimerQueue::Run, this);
    } catch (const std::system_error&) {
      return 0;
    }
  }
  uint64_t handle = nextHandle_++;
  Clock::time_point due = start + std::chrono::milliseconds(dueMs);
  timers_[handle] = Timer{due, periodMs, callback, context};
  // Only a new earliest due time changes how long Run sleeps, so any other timer needs no wake.
  bool earliest = heap_.empty() || due < heap_.top().due;
  heap_.push(Due{due, handle});
  if (earliest) wake_.notify_one();
  return handle;
}

void TimerQueue::Delete(uint64_t handle) {
  std::unique_lock<std::mutex> lock(mutex_);
  timers_.erase(handle);
  // A callback that deletes its own timer must not wait for itself.
  if (std::this_thread::get_id() == thread_.get_id()) return;
  finished_.wait(lock, [&] { return running_ != handle; });
}

void TimerQueue::Shutdown() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.clear();
    heap_ = {};
    stopping_ = true;
    // The thread is moved out and joined outside the lock, because Run needs mutex_ to see
    // stopping_.
    thread = std::move(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) {
    // Shutdown called from a callback cannot join its own thread, so it detaches it instead.
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}

size_t TimerQueue::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return timers_.size();
}

void TimerQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (heap_.empty()) {
      wake_.wait(lock);
      continue;
    }
    Due next = heap_.top();
    auto found = timers_.find(next.handle);
    if (found == timers_.end() || found->second.due != next.due) {
      heap_.pop();  // deleted meanwhile
      continue;
    }
    if (Clock::now() < next.due) {
      wake_.wait_until(lock, next.due);
      continue;
    }
    heap_.pop();
    // This is a copy, because the callback runs unlocked and Delete may erase the map entry
    // meanwhile.
    Timer timer = found->second;
    running_ = next.handle;
    lock.unlock();
    timer.callback(timer.context);
    lock.lock();
    running_ = 0;
    finished_.notify_all();

    found = timers_.find(next.handle);
    if (found == timers_.end()) continue;
    if (timer.periodMs == 0) {
      timers_.erase(found);  // one-shot: done
      continue;
    }
    Clock::time_point now = Clock::now();
    Clock::time_point due = timer.due + std::chrono::milliseconds(timer.periodMs);
    // Example: period 100 ms, due at 0, and the callback ends at 350. Then 100 lies behind, so the
    // next due time is 450 rather than firing at 100, 200 and 300.
    if (due < now) due = now + std::chrono::milliseconds(timer.periodMs);  // fell behind: no burst
    found->second.due = due;
    heap_.push(Due{due, next.handle});
  }
}

TimerQueue& DefaultTimerQueue() {
  static TimerQueue queue;
  return queue;
}
