// Files a hostile sender would hand the tools: JSON nested far deeper than
// any stack allows, objects with very many members, a FIFO where a file is
// expected (opening it would wait for a writer for ever), a link to
// /dev/zero (reading it never ends). With them, a guard against hangs and a
// probe of the memory a reader takes. Header only, no Qt.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

// {"a":[[[[…]]]],"b":1}: the first member an array nested `depth` deep.
inline void WriteDeeplyNestedJson(const std::string& path, int depth = 200000, bool trailingMember = true) {
  std::string text = "{\"a\":";
  text.append(static_cast<size_t>(depth), '[');
  text.append(static_cast<size_t>(depth), ']');
  if (trailingMember) text += ",\"b\":1";
  text += "}";
  std::ofstream(path, std::ios::binary) << text;
}

// {"m0":0,"m1":1,…}: about 1.1 MB for 100,000 members.
inline void WriteManyMembersJson(const std::string& path, int members = 100000) {
  std::string text = "{";
  for (int i = 0; i < members; i++) {
    if (i > 0) text += ',';
    text += "\"m" + std::to_string(i) + "\":" + std::to_string(i);
  }
  text += "}";
  std::ofstream(path, std::ios::binary) << text;
}

inline void MakeFifo(const std::string& path) {
  std::remove(path.c_str());
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
}

inline void MakeLinkToDevZero(const std::string& path) {
  std::remove(path.c_str());
  if (::symlink("/dev/zero", path.c_str()) != 0) throw std::runtime_error("symlink failed: " + path);
}

// The four kinds a table of readers goes through.
enum class HostileFile { DeepNesting, ManyMembers, Fifo, LinkToDevZero };
inline constexpr HostileFile kHostileFiles[] = {HostileFile::DeepNesting, HostileFile::ManyMembers, HostileFile::Fifo,
                                                HostileFile::LinkToDevZero};

inline const char* HostileFileName(HostileFile kind) {
  switch (kind) {
    case HostileFile::DeepNesting: return "deep nesting";
    case HostileFile::ManyMembers: return "many members";
    case HostileFile::Fifo: return "FIFO";
    case HostileFile::LinkToDevZero: return "link to /dev/zero";
  }
  return "?";
}

// Makes a file of that kind at path, with its folder when missing.
inline void MakeHostileFile(HostileFile kind, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  switch (kind) {
    case HostileFile::DeepNesting: WriteDeeplyNestedJson(path); break;
    case HostileFile::ManyMembers: WriteManyMembersJson(path); break;
    case HostileFile::Fifo: MakeFifo(path); break;
    case HostileFile::LinkToDevZero: MakeLinkToDevZero(path); break;
  }
}

// A bound for a read that must not hang: far beyond what a linear read takes,
// even in the sanitizer build on a busy machine, so only a hang or a
// quadratic read reaches it.
constexpr double kHangSeconds = 120;

// Runs body on a thread of its own; false when it has not finished after
// `seconds` (a hang: the thread is left behind, blocked, and the test fails).
// A finished body's thread is joined, so the test goes on single-threaded
// (a fork() while a thread is still ending can leave the child stuck on a
// lock that thread held).
inline bool FinishesWithin(double seconds, std::function<void()> body) {
  struct State {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
  };
  auto state = std::make_shared<State>();
  std::thread worker([state, body = std::move(body)] {
    body();
    std::lock_guard<std::mutex> guard(state->lock);
    state->finished = true;
    state->done.notify_all();
  });
  bool finished = false;
  {
    std::unique_lock<std::mutex> guard(state->lock);
    finished = state->done.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return state->finished; });
  }
  if (finished)
    worker.join();
  else
    worker.detach();
  return finished;
}

// Peak memory (KiB) of `body` run in a forked child, above that of a child
// that does nothing. A child still running after two minutes is killed and
// counts as unbounded. Call it with no other thread running (see
// FinishesWithin).
inline long PeakGrowthInChild(const std::function<void()>& body) {
  auto peak = [](const std::function<void()>& run) {
    const pid_t pid = fork();
    if (pid == 0) {
      run();
      _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    struct rusage usage {};
    int status = 0;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        return std::numeric_limits<long>::max() / 2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return usage.ru_maxrss;
  };
  return peak(body) - peak([] {});
}
