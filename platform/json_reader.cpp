#include "platform/json_reader.h"

#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/bounded_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds the value from the parser's events. Members are appended without
// the ordered map's own search for an equal name: an object looks its names
// up in a hash index once it has more than a few.
template <typename Json>
class JsonBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;
  using object_t = typename Json::object_t;

  JsonBuilder(Json& root, const JsonLimits& limits, std::string& error)
      : root_(root), limits_(limits), error_(error), deadline_(Clock::now() + limits.maxTime) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return put(Json(value)); }
  bool string(string_t& value) { return put(Json(std::move(value))); }
  bool binary(binary_t& value) { return put(Json(std::move(value))); }

  bool start_object(std::size_t) { return open(nlohmann::json::value_t::object); }
  bool start_array(std::size_t) { return open(nlohmann::json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    if (!inTime()) return false;
    Level& level = levels_.back();
    object_t& members = *level.container->template get_ptr<object_t*>();
    slot_ = member(level, members, std::move(name));
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) {
    if (error_.empty()) error_ = problem.what();
    return false;
  }

 private:
  struct Level {
    Json* container;
    std::unique_ptr<std::unordered_map<string_t, size_t>> index;  // ordered objects past kLinearMembers
  };
  static constexpr size_t kLinearMembers = 16;
  static constexpr bool kOrdered = !std::is_same_v<object_t, typename nlohmann::json::object_t>;

  // The value of the member `name` of the open object: a new member at the
  // end, or the one already there (its value is replaced).
  Json* member(Level& level, object_t& members, string_t&& name) {
    if constexpr (!kOrdered) {
      return &members[std::move(name)];
    } else {
      using Entries = std::vector<std::pair<const string_t, Json>, typename object_t::allocator_type>;
      Entries& entries = members;
      if (level.index == nullptr) {
        for (auto& entry : entries) {
          if (entry.first == name) return &entry.second;
        }
        if (entries.size() >= kLinearMembers) {
          level.index = std::make_unique<std::unordered_map<string_t, size_t>>();
          for (size_t i = 0; i < entries.size(); i++) level.index->emplace(entries[i].first, i);
        }
      } else {
        const auto found = level.index->find(name);
        if (found != level.index->end()) return &entries[found->second].second;
      }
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
      auto& elements = *container.template get_ptr<typename Json::array_t*>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool put(Json&& value) {
    if (!inTime()) return false;
    place(std::move(value));
    return true;
  }

  bool open(nlohmann::json::value_t kind) {
    if (!inTime()) return false;
    if (levels_.size() >= static_cast<size_t>(limits_.maxDepth)) {
      error_ = "JSON nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
      return false;
    }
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
    error_ = "JSON took longer than " + std::to_string(limits_.maxTime.count()) + " ms to read";
    return false;
  }

  Json& root_;
  const JsonLimits& limits_;
  std::string& error_;
  Clock::time_point deadline_;
  std::vector<Level> levels_;
  Json* slot_ = nullptr;
  uint64_t events_ = 0;
};

template <typename Json>
bool Read(std::string_view text, Json& value, std::string& error, const JsonLimits& limits) {
  value = nullptr;
  error.clear();
  if (text.size() > limits.maxBytes) {
    error = "JSON text larger than " + std::to_string(limits.maxBytes) + " bytes";
    return false;
  }
  bool parsed = false;
  try {
    JsonBuilder<Json> builder(value, limits, error);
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
  return Read(text, value, error, limits);
}

bool ReadJson(std::string_view text, nlohmann::json& value, std::string& error, const JsonLimits& limits) {
  return Read(text, value, error, limits);
}

bool ReadJsonFile(const std::string& path, nlohmann::ordered_json& value, std::string& error,
                  const JsonLimits& limits) {
  value = nullptr;
  std::string text;
  const FileReadStatus status = ReadRegularFile(path, limits.maxBytes, text);
  if (status.kind != FileReadStatus::Ok) {
    error = DescribeFileRead(status, "JSON file", path, limits.maxBytes);
    return false;
  }
  if (ReadJson(text, value, error, limits)) return true;
  error = path + ": " + error;
  return false;
}
