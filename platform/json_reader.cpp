#include "platform/json_reader.h"

#include <time.h>

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/bounded_file.h"

namespace {

// The time limit counts the reading thread's processor time: it bounds the
// work a text makes, and a busy machine never turns a good file into a
// refused one.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
  }
};

// A token the parser quotes in its message is cut to this many bytes.
constexpr size_t kQuotedTokenBytes = 40;

// The bytes malloc takes for a block asked for `bytes`: a header word,
// rounded up to 16, 32 at least.
constexpr uint64_t HeapBlock(uint64_t bytes) {
  return bytes == 0 ? 0 : std::max<uint64_t>(32, (bytes + sizeof(size_t) + 15) & ~uint64_t(15));
}

std::string MemoryAmount(uint64_t bytes) {
  if (bytes % (uint64_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// The parser's message with the token it quotes cut to its first bytes and
// "…" (a 30 MiB number would otherwise be quoted whole). The cut does not
// split a UTF-8 sequence.
std::string WithShortToken(std::string_view message, const std::string& token) {
  const size_t at = token.size() > kQuotedTokenBytes ? message.find(token) : std::string_view::npos;
  if (at == std::string_view::npos) return std::string(message);
  size_t cut = kQuotedTokenBytes;
  while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) cut--;
  std::string shortened(message.substr(0, at));
  shortened.append(token, 0, cut);
  shortened += "…";
  shortened += message.substr(at + token.size());
  return shortened;
}

// Builds the value from the parser's events. Members are appended without
// the ordered map's own search for an equal name: an object looks its names
// up in a hash index once it has more than a few.
//
// What the value takes is counted before each piece is made (memory_): the
// block of each object, array and string, texts too long to be kept in
// place, the vectors of elements and members as they grow (doubling, as
// libstdc++ grows them), and the index.
template <typename Json>
class JsonBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;
  using object_t = typename Json::object_t;
  using array_t = typename Json::array_t;

  // The read started at `start`; the parse may use half of the time.
  JsonBuilder(Json& root, const JsonLimits& limits, std::string& error, Clock::time_point start)
      : root_(root), limits_(limits), error_(error), deadline_(start + limits.maxTime / 2) {}

  bool null() { return put(Json(nullptr), 0); }
  bool boolean(bool value) { return put(Json(value), 0); }
  bool number_integer(number_integer_t value) { return put(Json(value), 0); }
  bool number_unsigned(number_unsigned_t value) { return put(Json(value), 0); }
  bool number_float(number_float_t value, const string_t&) { return put(Json(value), 0); }
  bool string(string_t& value) {
    const uint64_t own = HeapBlock(sizeof(string_t)) + textBlock(value);
    return put(Json(std::move(value)), own);
  }
  bool binary(binary_t& value) {
    const uint64_t own = HeapBlock(sizeof(binary_t)) + HeapBlock(value.capacity());
    return put(Json(std::move(value)), own);
  }

  bool start_object(std::size_t) { return open(nlohmann::json::value_t::object); }
  bool start_array(std::size_t) { return open(nlohmann::json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    if (!inTime()) return false;
    Level& level = levels_.back();
    object_t& members = *level.container->template get_ptr<object_t*>();
    slot_ = member(level, members, std::move(name));
    return slot_ != nullptr;
  }

  bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& problem) {
    if (error_.empty()) error_ = WithShortToken(problem.what(), token);
    return false;
  }

 private:
  struct Level {
    Json* container;
    std::unique_ptr<std::unordered_map<string_t, size_t>> index;  // ordered objects past kLinearMembers
  };
  static constexpr size_t kLinearMembers = 16;
  static constexpr bool kOrdered = !std::is_same_v<object_t, typename nlohmann::json::object_t>;

  // The bytes a text keeps outside its string object.
  static uint64_t textBlock(const string_t& text) {
    static const size_t inPlace = string_t().capacity();
    return text.capacity() > inPlace ? HeapBlock(text.capacity() + 1) : 0;
  }

  // What one more element costs a vector: nothing, or its doubling. While
  // it grows, the old block is still there (`during`).
  struct Cost {
    uint64_t bytes = 0;
    uint64_t during = 0;
  };
  template <typename Vector>
  static Cost growth(const Vector& elements) {
    if (elements.size() < elements.capacity()) return {};
    const uint64_t size = sizeof(typename Vector::value_type);
    const uint64_t before = HeapBlock(elements.capacity() * size);
    return {HeapBlock(std::max<uint64_t>(2 * elements.size(), 1) * size) - before, before};
  }

  // What one name takes in an object's index: its node, its bucket, its text.
  static uint64_t indexEntry(const string_t& name) {
    return HeapBlock(sizeof(void*) + sizeof(string_t) + 2 * sizeof(size_t)) + sizeof(void*) + textBlock(name);
  }

  // The value of the member `name` of the open object: a new member at the
  // end, or the one already there (its value is replaced). Null past the
  // memory limit.
  Json* member(Level& level, object_t& members, string_t&& name) {
    if constexpr (!kOrdered) {
      // A tree node holds the member; a repeated name is counted again.
      if (!take(HeapBlock(4 * sizeof(void*) + sizeof(typename object_t::value_type)) + textBlock(name))) return nullptr;
      return &members[std::move(name)];
    } else {
      using Entries = std::vector<std::pair<const string_t, Json>, typename object_t::allocator_type>;
      Entries& entries = members;
      if (level.index == nullptr) {
        for (auto& entry : entries) {
          if (entry.first == name) return &entry.second;
        }
        if (entries.size() >= kLinearMembers) {
          uint64_t indexBytes = 0;
          for (const auto& entry : entries) indexBytes += indexEntry(entry.first);
          if (!take(indexBytes)) return nullptr;
          level.index = std::make_unique<std::unordered_map<string_t, size_t>>();
          for (size_t i = 0; i < entries.size(); i++) level.index->emplace(entries[i].first, i);
        }
      } else {
        const auto found = level.index->find(name);
        if (found != level.index->end()) return &entries[found->second].second;
      }
      const uint64_t indexed = level.index != nullptr ? indexEntry(name) : 0;
      const Cost grown = growth(entries);
      if (!take(grown.bytes + textBlock(name) + indexed, grown.during)) return nullptr;
      if (level.index != nullptr) level.index->emplace(name, entries.size());
      entries.emplace_back(std::move(name), Json());
      return &entries.back().second;
    }
  }

  // Puts a value where the parser stands; the place it took.
  Json* place(Json&& value) {
    if (levels_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *levels_.back().container;
    if (container.is_array()) {
      array_t& elements = *container.template get_ptr<array_t*>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  // What placing one more value costs its array (a member's place was
  // counted with its name).
  Cost placing() const {
    if (levels_.empty() || !levels_.back().container->is_array()) return {};
    return growth(*levels_.back().container->template get_ptr<const array_t*>());
  }

  // Counts `bytes` more, and `during` for the moment the piece is made;
  // false, with the error, past the limit.
  bool take(uint64_t bytes, uint64_t during = 0) {
    memory_ += bytes;
    if (memory_ + during <= limits_.maxMemory) return true;
    error_ = "JSON would take more than " + MemoryAmount(limits_.maxMemory) + " of memory";
    return false;
  }

  bool put(Json&& value, uint64_t own) {
    const Cost grown = placing();
    if (!inTime() || !take(grown.bytes + own, grown.during)) return false;
    place(std::move(value));
    return true;
  }

  bool open(nlohmann::json::value_t kind) {
    if (!inTime()) return false;
    if (levels_.size() >= static_cast<size_t>(limits_.maxDepth)) {
      error_ = "JSON nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
      return false;
    }
    const bool object = kind == nlohmann::json::value_t::object;
    const Cost grown = placing();
    if (!take(grown.bytes + HeapBlock(object ? sizeof(object_t) : sizeof(array_t)), grown.during)) return false;
    levels_.push_back({place(Json(kind)), nullptr});
    return true;
  }

  bool close() {
    levels_.pop_back();
    return inTime();
  }

  // The clock is read once every so many events.
  bool inTime() {
    if (++events_ % 4096 != 0 || Clock::now() < deadline_) return true;
    error_ = "JSON could not be read within " + std::to_string(limits_.maxTime.count()) + " ms";
    return false;
  }

  Json& root_;
  const JsonLimits& limits_;
  std::string& error_;
  Clock::time_point deadline_;
  std::vector<Level> levels_;
  Json* slot_ = nullptr;
  uint64_t events_ = 0;
  uint64_t memory_ = 0;
};

// The read that started at `start`; what a refused value took is freed
// before it returns.
template <typename Json>
bool Read(std::string_view text, Json& value, std::string& error, const JsonLimits& limits, Clock::time_point start) {
  value = nullptr;
  error.clear();
  if (text.size() > limits.maxBytes) {
    error = "JSON text larger than " + std::to_string(limits.maxBytes) + " bytes";
    return false;
  }
  bool parsed = false;
  try {
    JsonBuilder<Json> builder(value, limits, error, start);
    parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read the JSON text";
  } catch (const std::exception& problem) {
    error = problem.what();
  }
  if (!parsed) {
    value = nullptr;
    if (error.empty()) error = "the JSON text could not be read";
  }
  return parsed;
}

}  // namespace

bool ReadJson(std::string_view text, nlohmann::ordered_json& value, std::string& error, const JsonLimits& limits) {
  return Read(text, value, error, limits, Clock::now());
}

bool ReadJson(std::string_view text, nlohmann::json& value, std::string& error, const JsonLimits& limits) {
  return Read(text, value, error, limits, Clock::now());
}

bool ReadJsonFile(const std::string& path, nlohmann::ordered_json& value, std::string& error,
                  const JsonLimits& limits) {
  const Clock::time_point start = Clock::now();
  value = nullptr;
  std::string text;
  const FileReadStatus status = ReadRegularFile(path, limits.maxBytes, text);
  if (status.kind != FileReadStatus::Ok) {
    error = DescribeFileRead(status, "JSON file", path, limits.maxBytes);
    return false;
  }
  if (Read(text, value, error, limits, start)) return true;
  error = path + ": " + error;
  return false;
}
