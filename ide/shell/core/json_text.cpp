/*
 * Writes OrderedJson values as text by recursive descent. JsonToText starts AppendValue at depth
 * 0, which writes containers member by member and hands strings to AppendString and doubles to
 * JsonFloatText. Reading goes the other way, through ReadRegularFile and ReadJson, with the byte
 * limit taken from the JsonLimits passed in.
 */
#include "ide/shell/core/json_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ide/shell/core/staged_write.h"

namespace {

void AppendString(std::string& out, const std::string& text) {
  out += '"';
  // Bytes from 0x80 upward are copied unchanged, so UTF-8 text passes through. Only quotes,
  // backslashes and control bytes are escaped.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void AppendIndent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }

void AppendValue(std::string& out, const OrderedJson& value, JsonLayout layout, int depth) {
  const bool indented = layout == JsonLayout::Indented;
  switch (value.type()) {
    case OrderedJson::value_t::object: {
      // An empty object is written "{}" in both layouts, without inner blanks or line breaks.
      if (value.empty()) {
        out += "{}";
        return;
      }
      // On a single line this gives { "a" : 1, "b" : 2 }. Indented, each member sits on its own
      // line, two spaces deeper than the braces.
      out += indented ? "{\n" : "{ ";
      bool first = true;
      // ordered_json keeps members in insertion order, so they are written in the order they were
      // added.
      for (const auto& [key, member] : value.items()) {
        if (!first) out += indented ? ",\n" : ", ";
        first = false;
        if (indented) AppendIndent(out, depth + 1);
        AppendString(out, key);
        out += " : ";
        AppendValue(out, member, layout, depth + 1);
      }
      if (indented) {
        out += '\n';
        AppendIndent(out, depth);
        out += '}';
      } else {
        out += " }";
      }
      return;
    }
    case OrderedJson::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      // On a single line, arrays have no blank inside the brackets: [1, 2].
      out += indented ? "[\n" : "[";
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += indented ? ",\n" : ", ";
        first = false;
        if (indented) AppendIndent(out, depth + 1);
        AppendValue(out, element, layout, depth + 1);
      }
      if (indented) {
        out += '\n';
        AppendIndent(out, depth);
      }
      out += ']';
      return;
    }
    case OrderedJson::value_t::string:
      AppendString(out, value.get_ref<const std::string&>());
      return;
    case OrderedJson::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case OrderedJson::value_t::number_integer:
      out += std::to_string(value.get<int64_t>());
      return;
    case OrderedJson::value_t::number_unsigned:
      out += std::to_string(value.get<uint64_t>());
      return;
    case OrderedJson::value_t::number_float:
      out += JsonFloatText(value.get<double>());
      return;
    // Null and any other remaining type are written as null.
    default:
      out += "null";
      return;
  }
}

}  // namespace

std::string JsonFloatText(double value) {
  // %.16E gives one digit before the point and 16 after, which are the 17 significant digits of
  // the layout.
  if (!std::isfinite(value)) value = 0;
  char text[40];
  std::snprintf(text, sizeof text, "%.16E", value);
  // printf writes at least two exponent digits; the layout wants three.
  std::string result(text);
  size_t e = result.find('E');
  std::string mantissa = result.substr(0, e);
  char sign = result[e + 1];
  int exponent = std::atoi(result.c_str() + e + 2);
  char tail[16];
  // Trace for 0.25: printf gives "2.5000000000000000E-01", the sign is '-' and the exponent is 1,
  // so the result is "2.5000000000000000E-001". A three-digit exponent such as E+100 stays as it
  // is.
  std::snprintf(tail, sizeof tail, "E%c%03d", sign, exponent);
  return mantissa + tail;
}

std::string JsonToText(const OrderedJson& value, JsonLayout layout) {
  std::string out;
  AppendValue(out, value, layout, 0);
  return out;
}

bool ReadJsonBytes(const QByteArray& bytes, OrderedJson& value, QString* error, const JsonLimits& limits) {
  std::string message;
  if (ReadJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), value, message, limits)) return true;
  if (error != nullptr) *error = QString::fromStdString(message);
  return false;
}

JsonFileStatus ReadJsonFromFile(const QString& path, OrderedJson& value, QString* error, const JsonLimits& limits) {
  // Cleared first so that value is null on every failure, including when the file is never read.
  value = nullptr;
  QByteArray bytes;
  // The limit is clamped to the largest qint64, so a very large maxBytes still fits the reader's
  // signed limit.
  const qint64 limit = static_cast<qint64>(std::min<uint64_t>(limits.maxBytes, INT64_MAX));
  if (ReadRegularFile(path, limit, &bytes, error) != ReadStatus::Ok) return JsonFileStatus::NotRead;
  return ReadJsonBytes(bytes, value, error, limits) ? JsonFileStatus::Ok : JsonFileStatus::NotJson;
}

QString JsonStringMember(const OrderedJson& object, const char* key, const QString& fallback) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : fallback;
}
