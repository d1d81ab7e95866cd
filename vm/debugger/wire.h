// The debugger link's wire format, both directions: one frame per socket
// message: code (1 byte), payload length (u32 little-endian), UTF-8 JSON.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kDebugFrameHeader = 5;
constexpr size_t kDebugFrameMax = 16384;  // whole frame, both directions
constexpr size_t kDebugPayloadMax = kDebugFrameMax - kDebugFrameHeader;

// IDE to VM.
enum DebugCommandCode : uint8_t {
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

// VM to IDE. The VM never sends 0, 3 and 6; the IDE handles them when they come.
enum DebugEventCode : uint8_t {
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

struct DebugFrame {
  uint8_t code;
  const char* payload;  // not terminated
  uint32_t length;
};

// Reads a frame from one received message: false when the message is shorter
// than the header or its length field runs past the message. Bytes after the
// payload are ignored.
inline bool ParseDebugFrame(const uint8_t* message, size_t size, DebugFrame* frame) {
  if (size < kDebugFrameHeader) return false;
  const uint32_t length = (uint32_t)message[1] | (uint32_t)message[2] << 8 | (uint32_t)message[3] << 16 |
                          (uint32_t)message[4] << 24;
  if (length > size - kDebugFrameHeader) return false;
  frame->code = message[0];
  frame->payload = (const char*)message + kDebugFrameHeader;
  frame->length = length;
  return true;
}

inline void EncodeDebugFrameHeader(uint8_t code, uint32_t length, uint8_t out[kDebugFrameHeader]) {
  out[0] = code;
  for (int i = 0; i < 4; i++) out[1 + i] = (uint8_t)(length >> (8 * i));
}
