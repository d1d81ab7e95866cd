// The JSON reader (platform/json_reader.h) on the worst files a sender can
// make at each size limit the system reads JSON under: many empty objects,
// arrays or strings, many small numbers, nesting past the depth limit, one
// huge string and one huge number. Each file is read with ReadJsonFile in a
// forked child; the time includes freeing the value (or the refused partial
// value), the peak is the child's highest resident memory above that of a
// child that reads nothing.
//   json_reader_bench [MiB ...]     (default: 64 32 16 8 1 and 16 KiB)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/json_reader.h"

namespace {

struct Kind {
  const char* name;
  std::function<std::string(uint64_t bytes)> make;  // text of at most `bytes`
};

// `open` + repeated `element` (separated by commas) + `close`, filling `bytes`.
std::string Repeated(uint64_t bytes, const std::string& open, const std::string& element, const std::string& close) {
  std::string text = open;
  text.reserve(bytes);
  const uint64_t room = bytes - open.size() - close.size();
  text += element;
  while (text.size() - open.size() + element.size() + 1 <= room) {
    text += ',';
    text += element;
  }
  return text + close;
}

std::string Filled(uint64_t bytes, const std::string& open, char filler, const std::string& close) {
  std::string text = open;
  text.append(bytes - open.size() - close.size(), filler);
  return text + close;
}

const Kind kKinds[] = {
    {"empty objects", [](uint64_t n) { return Repeated(n, "{\"a\":[", "{}", "]}"); }},
    {"empty arrays", [](uint64_t n) { return Repeated(n, "[", "[]", "]"); }},
    {"empty strings", [](uint64_t n) { return Repeated(n, "[", "\"\"", "]"); }},
    {"small numbers", [](uint64_t n) { return Repeated(n, "[", "0", "]"); }},
    {"deep nesting", [](uint64_t n) { return Filled(n / 2, "", '[', "") + Filled(n - n / 2, "", ']', ""); }},
    {"nesting at the limit", [](uint64_t n) {
       return Repeated(n, "[", std::string(255, '[') + std::string(255, ']'), "]");
     }},
    {"huge string", [](uint64_t n) { return Filled(n, "[\"", 'a', "\"]"); }},
    {"huge number", [](uint64_t n) { return Filled(n, "[", '1', "]"); }},
};

struct Result {
  double seconds = 0;
  bool read = false;
  char error[120] = {};
};

// Peak resident memory (KiB) of a child running `body`; the child writes its
// Result to the pipe.
long RunInChild(const std::function<Result()>& body, Result& result) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    const Result own = body();
    if (write(channel[1], &own, sizeof own) != static_cast<ssize_t>(sizeof own)) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  if (read(channel[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = Result{};
  close(channel[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return usage.ru_maxrss;
}

void Measure(uint64_t limit, const std::filesystem::path& folder) {
  const std::string path = (folder / "bench.json").string();
  Result nothing;
  const long baseline = RunInChild([] { return Result{}; }, nothing);
  for (const Kind& kind : kKinds) {
    {
      const std::string text = kind.make(limit);
      std::ofstream(path, std::ios::binary) << text;
    }
    Result result;
    const long peak = RunInChild(
        [&] {
          Result own;
          const auto start = std::chrono::steady_clock::now();
          {
            JsonLimits limits;
            limits.maxBytes = limit;
            nlohmann::ordered_json value;
            std::string error;
            own.read = ReadJsonFile(path, value, error, limits);
            const std::string shown = error.empty() ? "" : error.substr(path.size() + 2);
            std::snprintf(own.error, sizeof own.error, "%s", shown.c_str());
          }
          own.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          return own;
        },
        result);
    std::printf("%9llu KiB  %-22s %7.2f s  %7ld MiB  %s\n", static_cast<unsigned long long>(limit >> 10), kind.name,
                result.seconds, (peak - baseline) / 1024, result.read ? "read" : result.error);
    std::fflush(stdout);
  }
  std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint64_t> limits;
  for (int i = 1; i < argc; i++) limits.push_back(static_cast<uint64_t>(std::strtod(argv[i], nullptr) * (1 << 20)));
  if (limits.empty()) limits = {uint64_t(64) << 20, uint64_t(32) << 20, uint64_t(16) << 20, uint64_t(8) << 20,
                                uint64_t(1) << 20, uint64_t(16) << 10};
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("json-reader-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::printf("%9s      %-22s %9s  %11s  %s\n", "limit", "file", "time", "peak", "outcome");
  for (uint64_t limit : limits) Measure(limit, folder);
  std::filesystem::remove_all(folder);
  return 0;
}
