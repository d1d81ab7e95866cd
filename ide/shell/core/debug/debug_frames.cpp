#include "ide/shell/core/debug/debug_frames.h"

QByteArray EncodeDebugFrame(uint8_t code, const QByteArray& payload) {
  QByteArray frame;
  frame.reserve(static_cast<qsizetype>(kDebugFrameHeader) + payload.size());
  uint32_t length = static_cast<uint32_t>(payload.size());
  frame.append(static_cast<char>(code));
  for (int i = 0; i < 4; ++i) frame.append(static_cast<char>((length >> (8 * i)) & 0xFF));
  frame.append(payload);
  return frame;
}

std::optional<DecodedDebugFrame> DecodeDebugFrame(const QByteArray& message) {
  if (static_cast<size_t>(message.size()) < kDebugFrameHeader) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(message.constData());
  uint32_t length = bytes[1] | (bytes[2] << 8) | (bytes[3] << 16) | (static_cast<uint32_t>(bytes[4]) << 24);
  if (length > kMaxReceivedPayload) return std::nullopt;
  if (static_cast<size_t>(message.size()) - kDebugFrameHeader < length) return std::nullopt;
  return DecodedDebugFrame{bytes[0], message.mid(static_cast<qsizetype>(kDebugFrameHeader), static_cast<qsizetype>(length))};
}
