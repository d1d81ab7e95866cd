#include "compiler/driver/stdout_queue.h"

#include <malloc.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "compiler/codegen/console_text.h"

namespace {

// Bytes of text (written or to be formatted) the queue holds at most.
constexpr size_t kQueueBytes = size_t(4) << 20;
// The thread is woken when this much waits (or someone waits for it): every
// wake-up costs two context switches.
constexpr size_t kWakeBytes = size_t(512) << 10;

struct Entry {
  std::string text;
  std::unique_ptr<StdoutJob> job;
  bool flush = false;  // fflush the real stdout after this entry
  size_t bytes = 0;
};

struct Writer {
  std::FILE* realOut;
  std::FILE* realErr = nullptr;
  std::FILE* queuedOut = nullptr;
  std::FILE* queuedErr = nullptr;
  std::mutex mutex;
  std::condition_variable work;      // the thread waits for entries
  std::condition_variable progress;  // writers wait for room, Drain for the end
  std::vector<Entry> entries;
  // Entries written, freed by the writers: memory stays with the thread that made it, so
  // the two threads do not take turns at the allocator's lock.
  std::vector<Entry> written;
  size_t queuedBytes = 0;
  int waiting = 0;       // callers of Drain and Enqueue waiting for the thread
  bool writing = false;  // the thread holds entries taken from the queue
  bool stopping = false;
  ConsoleText out;  // the thread's, made with the rest (in the main heap)
  std::thread thread;

  explicit Writer(std::FILE* realOut) : realOut(realOut), out(realOut) {}
  bool worthWaking() const { return queuedBytes >= kWakeBytes || waiting > 0 || stopping; }
};

Writer* g_writer = nullptr;

void Enqueue(Writer& writer, Entry entry) {
  bool wake;
  std::vector<Entry> written;  // freed once the lock is released
  {
    std::unique_lock<std::mutex> lock(writer.mutex);
    written.swap(writer.written);
    // One entry larger than the bound still goes, alone.
    if (writer.queuedBytes + entry.bytes > kQueueBytes && writer.queuedBytes > 0) {
      writer.waiting++;
      writer.work.notify_one();
      writer.progress.wait(lock, [&] {
        return writer.queuedBytes + entry.bytes <= kQueueBytes || writer.queuedBytes == 0;
      });
      writer.waiting--;
    }
    writer.queuedBytes += entry.bytes;
    writer.entries.push_back(std::move(entry));
    wake = writer.worthWaking();
  }
  if (wake) writer.work.notify_one();
}

void WriteEntries(Writer* writer) {
  ConsoleText& out = writer->out;
  std::vector<Entry> taken;
  std::unique_lock<std::mutex> lock(writer->mutex);
  for (;;) {
    writer->work.wait(lock, [&] { return !writer->entries.empty() ? writer->worthWaking() : writer->stopping; });
    if (writer->entries.empty()) return;
    taken.swap(writer->entries);
    writer->writing = true;
    lock.unlock();
    size_t bytes = 0;
    for (Entry& entry : taken) {
      if (entry.job) {
        entry.job->write(out);
        out.flush();
      } else if (!entry.text.empty()) {
        std::fwrite(entry.text.data(), 1, entry.text.size(), writer->realOut);
      }
      if (entry.flush) std::fflush(writer->realOut);
      bytes += entry.bytes;
    }
    lock.lock();
    if (writer->written.empty()) writer->written.swap(taken);
    else taken.clear();
    writer->queuedBytes -= bytes;
    writer->writing = false;
    writer->progress.notify_all();
  }
}

// The stdout stream's text, as its buffer hands it on.
ssize_t QueueText(void* cookie, const char* text, size_t size) {
  Writer& writer = *static_cast<Writer*>(cookie);
  Enqueue(writer, Entry{std::string(text, size), nullptr, false, size});
  return (ssize_t)size;
}

// The stderr stream's text, once stdout's queue is through.
ssize_t WriteError(void* cookie, const char* text, size_t size) {
  Writer& writer = *static_cast<Writer*>(cookie);
  stdout_queue::Drain();
  const size_t written = std::fwrite(text, 1, size, writer.realErr);
  return written == 0 && size > 0 ? -1 : (ssize_t)written;
}

void StopAtExit() { stdout_queue::Stop(); }

}  // namespace

namespace stdout_queue {

bool Start() {
  if (g_writer != nullptr) return true;
  auto writer = std::make_unique<Writer>(stdout);
  writer->realErr = stderr;
  writer->queuedOut = fopencookie(writer.get(), "w", cookie_io_functions_t{nullptr, QueueText, nullptr, nullptr});
  writer->queuedErr = fopencookie(writer.get(), "w", cookie_io_functions_t{nullptr, WriteError, nullptr, nullptr});
  if (writer->queuedErr != nullptr) std::setvbuf(writer->queuedErr, nullptr, _IONBF, 0);  // as stderr
  if (writer->queuedOut != nullptr && writer->queuedErr != nullptr) {
    // The thread's allocations come from the main heap, already mapped, rather
    // than from a new arena of its own.
    mallopt(M_ARENA_MAX, 1);
    try {
      writer->thread = std::thread(WriteEntries, writer.get());
    } catch (const std::system_error&) {
    }
  }
  if (!writer->thread.joinable()) {
    if (writer->queuedOut != nullptr) std::fclose(writer->queuedOut);
    if (writer->queuedErr != nullptr) std::fclose(writer->queuedErr);
    return false;
  }
  g_writer = writer.release();
  stdout = g_writer->queuedOut;
  stderr = g_writer->queuedErr;
  std::atexit(StopAtExit);
  return true;
}

bool Running() { return g_writer != nullptr; }

void Push(std::unique_ptr<StdoutJob> job, size_t bytes) {
  if (g_writer == nullptr) {
    ConsoleText out;
    job->write(out);
    return;
  }
  std::fflush(g_writer->queuedOut);  // the text written before the job goes first
  Enqueue(*g_writer, Entry{std::string(), std::move(job), false, bytes});
}

void Drain() {
  if (g_writer == nullptr) return;
  Writer& writer = *g_writer;
  std::fflush(writer.queuedOut);
  std::unique_lock<std::mutex> lock(writer.mutex);
  if (writer.entries.empty() && !writer.writing) return;
  writer.waiting++;
  writer.work.notify_one();
  writer.progress.wait(lock, [&] { return writer.entries.empty() && !writer.writing; });
  writer.waiting--;
}

void Flush() {
  if (g_writer == nullptr) {
    std::fflush(stdout);
    return;
  }
  std::fflush(g_writer->queuedOut);
  Enqueue(*g_writer, Entry{std::string(), nullptr, true, 0});
  Drain();
}

void Stop() {
  if (g_writer == nullptr) return;
  Writer* writer = g_writer;
  Drain();
  {
    std::lock_guard<std::mutex> lock(writer->mutex);
    writer->stopping = true;
  }
  writer->work.notify_one();
  writer->thread.join();
  stdout = writer->realOut;
  stderr = writer->realErr;
  g_writer = nullptr;
  std::fclose(writer->queuedOut);
  std::fclose(writer->queuedErr);
  delete writer;
}

}  // namespace stdout_queue
