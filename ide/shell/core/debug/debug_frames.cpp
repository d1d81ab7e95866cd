/*
 * Wraps payloads into debugger-link frames and unwraps received messages with the VM's own header
 * helpers. Payload text is turned into JSON only through the limited JSON reader.
 */
#include "ide/shell/core/debug/debug_frames.h"

#include "ide/shell/core/json_text.h"

QByteArray EncodeDebugFrame(uint8_t code, const QByteArray& payload) {
  // An over-long payload gives an empty array, never a truncated frame.
  if (static_cast<size_t>(payload.size()) > kDebugPayloadMax) return QByteArray();
  uint8_t header[kDebugFrameHeader];
  EncodeDebugFrameHeader(code, static_cast<uint32_t>(payload.size()), header);
  QByteArray frame;
  frame.reserve(static_cast<qsizetype>(kDebugFrameHeader) + payload.size());
  frame.append(reinterpret_cast<const char*>(header), static_cast<qsizetype>(kDebugFrameHeader));
  frame.append(payload);
  return frame;
}

std::optional<DecodedDebugFrame> DecodeDebugFrame(const QByteArray& message) {
  DebugFrame frame;
  if (!ParseDebugFrame(reinterpret_cast<const uint8_t*>(message.constData()), static_cast<size_t>(message.size()), &frame)) {
    return std::nullopt;
  }
  // The payload is copied out by its declared length, so any bytes after it are dropped here.
  return DecodedDebugFrame{frame.code, QByteArray(frame.payload, static_cast<qsizetype>(frame.length))};
}

nlohmann::ordered_json DebugPayloadJson(const QString& payload) {
  nlohmann::ordered_json value;
  ReadJsonBytes(payload.toUtf8(), value);
  return value;
}
