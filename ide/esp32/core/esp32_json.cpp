/*
 * Wraps the shared JSON reader for texts and files, writes values as one compact line, compares
 * values structurally, and masks passwords in place. SameJsonValue recurses through objects and
 * arrays and falls back to comparing the written text of any other value; MaskPasswordMembers
 * walks the whole tree the same way.
 */
#include "ide/esp32/core/esp32_json.h"

#include <QFile>

#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace {

// Above 32 members an object comparison builds a hash index; with 40 members that is 40 inserts
// and 40 lookups rather than linear walks for each name.
constexpr size_t kLinearLookupMembers = 32;

enum class JsonKind { Object, Array, String, Number, Boolean, Null, Other };

JsonKind kindOf(const OrderedJson& value) {
  if (value.is_object()) return JsonKind::Object;
  if (value.is_array()) return JsonKind::Array;
  if (value.is_string()) return JsonKind::String;
  if (value.is_number()) return JsonKind::Number;
  if (value.is_boolean()) return JsonKind::Boolean;
  if (value.is_null()) return JsonKind::Null;
  return JsonKind::Other;
}

}  // namespace

OrderedJson ParseJsonText(const std::string& text) {
  OrderedJson value;
  std::string error;
  if (!ReadJson(text, value, error)) throw std::runtime_error(error);
  return value;
}

bool ReadJsonFileAt(const QString& path, OrderedJson& value, QString& error) {
  std::string message;
  if (ReadJsonFile(QFile::encodeName(path).toStdString(), value, message)) return true;
  error = QString::fromStdString(message);
  return false;
}

std::string JsonLine(const OrderedJson& value) {
  // An indent of -1 writes without newlines or blanks; replace writes invalid UTF-8 as a
  // replacement character instead of throwing.
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

bool SameJsonValue(const OrderedJson* x, const OrderedJson* y) {
  if (x == nullptr || y == nullptr) return x == y;
  const JsonKind kind = kindOf(*x);
  if (kind != kindOf(*y)) return false;
  switch (kind) {
    case JsonKind::Object: {
      // Equal sizes plus every member of x found in y means both objects hold the same names, so
      // one direction of lookup is enough.
      if (x->size() != y->size()) return false;
      // ordered_json finds a member by walking the members before it: with
      // many members, look them up in an index instead.
      if (y->size() > kLinearLookupMembers) {
        // The string_view keys point at y's member names, which stay in place for the call because
        // y is const.
        std::unordered_map<std::string_view, const OrderedJson*> index;
        index.reserve(y->size());
        for (auto member = y->begin(); member != y->end(); ++member) index.emplace(member.key(), &member.value());
        for (const auto& [name, member] : x->items()) {
          const auto other = index.find(name);
          if (other == index.end() || !SameJsonValue(&member, other->second)) return false;
        }
        return true;
      }
      for (const auto& [name, member] : x->items()) {
        const auto other = y->find(name);
        if (other == y->end() || !SameJsonValue(&member, &*other)) return false;
      }
      return true;
    }
    case JsonKind::Array: {
      if (x->size() != y->size()) return false;
      for (size_t i = 0; i < x->size(); ++i) {
        if (!SameJsonValue(&(*x)[i], &(*y)[i])) return false;
      }
      return true;
    }
    // Numbers, strings, booleans and null compare by their written text, so 1 and 1.0 differ.
    default: return JsonLine(*x) == JsonLine(*y);
  }
}

void MaskPasswordMembers(OrderedJson& value) {
  if (value.is_object()) {
    for (auto& [name, member] : value.items()) {
      if (name == "password") {
        // The member is replaced whatever its type, so an object named "password" is replaced
        // whole and never walked.
        member = "********";
      } else {
        MaskPasswordMembers(member);
      }
    }
  } else if (value.is_array()) {
    for (OrderedJson& element : value) MaskPasswordMembers(element);
  }
}
