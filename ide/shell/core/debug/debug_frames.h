// Frames of the debugger link: a one-byte code, the payload length as an
// unsigned 32-bit little-endian number, and the payload (compact UTF-8 JSON).
// One socket message carries one frame.
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "vm/debugger/wire.h"  // the codes and the header size

// The VM's limit holds both ways: the IDE sends no frame longer than
// kDebugFrameMax (the VM would drop it unread) and takes none longer.

// The frame of a payload; empty when the frame would pass kDebugFrameMax.
QByteArray EncodeDebugFrame(uint8_t code, const QByteArray& payload);

struct DecodedDebugFrame {
  int code;
  QByteArray payload;
};

// The frame of one message (read by the VM's own ParseDebugFrame): nothing
// for a message shorter than its header or a declared length beyond the
// bytes that came. Bytes after the payload are ignored.
std::optional<DecodedDebugFrame> DecodeDebugFrame(const QByteArray& message);

// A payload's JSON, read within the JSON reader's limits (json_text.h): null
// when it is not JSON. The VM is a peer like any other: nothing it sends is
// parsed without them.
nlohmann::ordered_json DebugPayloadJson(const QString& payload);
