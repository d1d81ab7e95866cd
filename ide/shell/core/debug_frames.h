// Frames of the debugger link: a one-byte code, the payload length as an
// unsigned 32-bit little-endian number, and the payload (compact UTF-8 JSON).
// One socket message carries one frame.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// Commands (IDE to VM) and events (VM to IDE).
enum DebugCommand : uint8_t {
  CMD_SET_BREAKPOINT = 1,
  CMD_REMOVE_BREAKPOINT = 2,
  CMD_CONTINUE = 3,
  CMD_STEP_OVER = 4,
  CMD_STEP_INTO = 5,
  CMD_STEP_OUT = 6,
  CMD_GET_VARIABLE = 7,
  CMD_GET_VARIABLE_PAGE = 8,
  CMD_STOP_DEBUGGING = 9,
};

enum DebugEvent : int {
  EVT_STOPPED = 0,
  EVT_BREAKPOINT_HIT = 1,
  EVT_STEP_COMPLETE = 2,
  EVT_EXCEPTION = 3,
  EVT_TERMINATED = 4,
  EVT_READY = 5,
  EVT_POSITION = 6,
  EVT_VARIABLE_VALUE = 7,
  EVT_VARIABLE_PAGE = 8,
};

inline constexpr size_t kDebugFrameHeader = 5;
// The IDE sends frames of at most this many bytes...
inline constexpr size_t kMaxSentFrame = 65536;
// ...and accepts payloads of at most this many.
inline constexpr size_t kMaxReceivedPayload = 1048576;

QByteArray EncodeDebugFrame(uint8_t code, const QByteArray& payload);

struct DecodedDebugFrame {
  int code;
  QByteArray payload;
};

// The frame of one message: nothing for a message shorter than its header,
// a declared length over kMaxReceivedPayload or beyond the bytes that came.
// Bytes after the payload are ignored.
std::optional<DecodedDebugFrame> DecodeDebugFrame(const QByteArray& message);
