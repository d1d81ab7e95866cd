// Standard output through one writer thread. While it runs, `stdout` is a
// stream whose text joins one ordered queue, and a finished function's listing
// joins the same queue as a job that the thread formats; only the thread
// writes to the real standard output stream, in queue order, so the bytes and
// their order are those of a direct write. `stderr` is a stream that first
// waits until everything queued before it is in the real stdout stream (which
// keeps its own buffering), so the two streams interleave as when written
// directly. The queue holds a few MB at most: a writer blocks while it is full.
// Not running (never started, or no thread could be made), everything is
// written directly.
#pragma once

#include <cstddef>
#include <memory>

class ConsoleText;

// Output formatted on the writer thread. It reads only data that nothing
// changes or frees until the queue has drained (see Drain).
class StdoutJob {
 public:
  virtual ~StdoutJob() = default;
  virtual void write(ConsoleText& out) = 0;
};

namespace stdout_queue {

// Starts the thread and routes stdout and stderr through it; false (nothing
// changed) when no thread can be made. Stop runs at exit.
bool Start();
bool Running();
// Queues a job after everything written to stdout so far; `bytes` is about
// the size of its text. Not running, the job writes at once.
void Push(std::unique_ptr<StdoutJob> job, size_t bytes);
// Waits until everything queued is in the real stdout stream. Call it before
// freeing what a job reads.
void Drain();
// What fflush(stdout) does when written directly: drained, then flushed.
void Flush();
// Drains, ends the thread and gives stdout and stderr back.
void Stop();

}  // namespace stdout_queue
