/*
 * Turns one frame's JSON text into a typed compile event and pairs the length and text messages
 * into frames. ParseCompileEvent reads the text with ReadJson and dispatches on the "event"
 * string. It fills a struct only when every member of that event is present with the right JSON
 * type. CompileFrameReader is a three-state machine that takes one message per call: Length leads
 * to Text or Discard, and both lead back to Length.
 */
#include "ide/shell/core/build/compile_events.h"

#include <nlohmann/json.hpp>

#include "platform/json_reader.h"

namespace {

using nlohmann::json;

// A member that is missing or is not a JSON string gives false and leaves *out untouched.
bool stringMember(const json& object, const char* name, QString* out) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return false;
  *out = QString::fromStdString(found->get<std::string>());
  return true;
}

// Only JSON integers pass, so 3.0 is rejected; the value is read as int64 and then static_cast to
// Integer.
template <typename Integer>
bool integerMember(const json& object, const char* name, Integer* out) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) return false;
  *out = static_cast<Integer>(found->get<int64_t>());
  return true;
}

}  // namespace

std::optional<CompileEvent> ParseCompileEvent(const QByteArray& text) {
  json object;
  std::string error;
  if (!ReadJson(std::string_view(text.constData(), static_cast<size_t>(text.size())), object, error) ||
      !object.is_object()) {
    return std::nullopt;
  }
  QString event;
  // Valid JSON without a string "event" member gives nothing.
  if (!stringMember(object, "event", &event)) return std::nullopt;
  if (event == QStringLiteral("EVENT_COMPILE_PROGRESS")) {
    CompileProgress progress;
    if (integerMember(object, "progress", &progress.progress) &&
        stringMember(object, "statusMessage", &progress.statusMessage)) {
      return progress;
    }
  } else if (event == QStringLiteral("EVENT_COMPILE_MESSAGE")) {
    CompileMessage message;
    if (stringMember(object, "type", &message.type) && stringMember(object, "file", &message.file) &&
        integerMember(object, "line", &message.line) && integerMember(object, "column", &message.column) &&
        stringMember(object, "message", &message.message)) {
      return message;
    }
  } else if (event == QStringLiteral("EVENT_COMPILE_COMPLETE")) {
    CompileComplete complete;
    QString status;
    if (stringMember(object, "status", &status) && integerMember(object, "errorCount", &complete.errorCount) &&
        integerMember(object, "warningCount", &complete.warningCount) &&
        integerMember(object, "durationMs", &complete.durationMs) &&
        stringMember(object, "outputFile", &complete.outputFile) &&
        stringMember(object, "debugFile", &complete.debugFile)) {
      // Compared case-insensitively, so "SUCCESS" also counts; any other status still gives a
      // valid event, just an unsuccessful one.
      complete.success = status.compare(QStringLiteral("success"), Qt::CaseInsensitive) == 0;
      return complete;
    }
  }
  return std::nullopt;
}

std::optional<QByteArray> CompileFrameReader::feed(const QByteArray& message) {
  switch (expect_) {
    case Expect::Length: {
      if (message.size() != 4) return std::nullopt;
      const auto* bytes = reinterpret_cast<const unsigned char*>(message.constData());
      // Little-endian: bytes 10 00 00 00 give 16. bytes[3] is widened to uint32 first so the shift
      // by 24 stays unsigned.
      length_ = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
      // A length of 0 or above 4095 sends the reader to Discard, which throws away the next
      // message whatever it holds.
      expect_ = length_ >= 1 && length_ <= kMaxText ? Expect::Text : Expect::Discard;
      return std::nullopt;
    }
    case Expect::Discard:
      expect_ = Expect::Length;
      return std::nullopt;
    case Expect::Text:
      expect_ = Expect::Length;
      // Either way the reader is back at Length. A text longer than its length is cut to that
      // length.
      if (static_cast<uint32_t>(message.size()) < length_) return std::nullopt;
      return message.left(static_cast<qsizetype>(length_));
  }
  return std::nullopt;
}
