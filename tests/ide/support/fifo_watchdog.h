// For a reader that must run on the GUI thread and is handed a FIFO: when the
// reader is still blocked on the FIFO after a while, the watchdog opens it for
// writing and closes it again, so the reader sees end of file and the test
// goes on to fail instead of hanging.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::string fifo, std::chrono::seconds patience = std::chrono::seconds(10))
      : thread_([this, fifo = std::move(fifo), patience] {
          const auto deadline = std::chrono::steady_clock::now() + patience;
          while (!stop_) {
            if (std::chrono::steady_clock::now() >= deadline) {
              // Succeeds only while some reader has the FIFO open.
              const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) {
                fired_ = true;
                ::close(fd);
              }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  ~FifoWatchdog() {
    stop_ = true;
    thread_.join();
  }
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;

  // Whether a reader was found blocked on the FIFO.
  bool fired() const { return fired_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> fired_{false};
  std::thread thread_;
};
