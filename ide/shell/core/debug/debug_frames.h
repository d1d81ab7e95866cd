// Frames of the debugger link: a one-byte code, the payload length as an
// unsigned 32-bit little-endian number, and the payload (compact UTF-8 JSON).
// One socket message carries one frame.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

#include "vm/debugger/wire.h"  // the codes and the header size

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
