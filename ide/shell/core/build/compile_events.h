// The compile events the compiler sends over the IDE's socket: each event is
// two messages, a 4-byte little-endian length and then that many bytes of
// JSON text.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

struct CompileProgress {
  int32_t progress = 0;
  QString statusMessage;
};

struct CompileMessage {
  QString type;  // "error" for an error
  QString file;  // for an error, its kind
  int32_t line = 0;
  int32_t column = 0;
  QString message;
};

struct CompileComplete {
  bool success = false;
  int32_t errorCount = 0;
  int32_t warningCount = 0;
  int64_t durationMs = 0;
  QString outputFile;
  QString debugFile;
};

using CompileEvent = std::variant<CompileProgress, CompileMessage, CompileComplete>;

// The event of a JSON text: an object whose "event" names one of the three
// events and that has all of that event's members with their types. Anything
// else (another name, a missing member, not JSON) gives nothing.
std::optional<CompileEvent> ParseCompileEvent(const QByteArray& json);

// Pairs the length messages with the text messages that follow them.
class CompileFrameReader {
 public:
  static constexpr uint32_t kMaxText = 4095;

  // Feeds one message; returns the text of a complete frame. A message that
  // is not a 4-byte length where one is expected is skipped; a length outside
  // 1..4095 makes the next message be discarded; a text shorter than its
  // length is dropped.
  std::optional<QByteArray> feed(const QByteArray& message);

 private:
  enum class Expect { Length, Text, Discard };
  Expect expect_ = Expect::Length;
  uint32_t length_ = 0;
};
