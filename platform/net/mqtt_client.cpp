/*
 * Builds MQTT 3.1.1 packets as byte vectors and exchanges them over a non-blocking socket. Publish
 * and Subscribe append whole packets to sendQueue_ under queueLock_. Sync, under ioLock_, checks
 * the CONNACK and ping deadlines and may add a PINGREQ; then Flush moves the queue into outgoing_
 * and sends, and Receive reassembles packets for HandlePacket. Start must come first: it takes the
 * socket and queues CONNECT and a SUBSCRIBE per remembered filter. Fail keeps only the first
 * error.
 */
#include "platform/net/mqtt_client.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/net/tcp.h"

namespace {

// First header bytes: packet type in the high nibble, flags in the low one.
constexpr uint8_t kConnect = 0x10;
constexpr uint8_t kConnack = 0x20;
constexpr uint8_t kPublish = 0x30;
constexpr uint8_t kSubscribe = 0x82;  // SUBSCRIBE requires flags 0010
constexpr uint8_t kSuback = 0x90;
constexpr uint8_t kPingreq = 0xC0;
constexpr uint8_t kPingresp = 0xD0;
constexpr uint8_t kDisconnect = 0xE0;

// Seven bits per byte, least significant first, 0x80 meaning more follow; 321 gives 65 with 2
// left, so 0xC1 then 0x02, and zero still writes one byte.
void PutRemainingLength(std::vector<uint8_t>& out, size_t length) {
  do {
    uint8_t byte = length % 128;
    length /= 128;
    if (length > 0) byte |= 0x80;
    out.push_back(byte);
  } while (length > 0);
}

// Only the low 16 bits of the size are written, so Publish and Subscribe reject strings over 65535
// first.
void PutString(std::vector<uint8_t>& out, std::string_view text) {
  const uint8_t length[] = {(uint8_t)(text.size() >> 8), (uint8_t)(text.size() & 0xFF)};
  out.insert(out.end(), std::begin(length), std::end(length));
  out.insert(out.end(), text.begin(), text.end());
}

std::vector<uint8_t> Packet(uint8_t header, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> packet{header};
  PutRemainingLength(packet, body.size());
  packet.insert(packet.end(), body.begin(), body.end());
  return packet;
}

}  // namespace

const char* MqttErrorText(int code) {
  switch (code) {
    case MQTT_OK: return "MQTT_OK";
    case MQTT_ERROR_NOT_CONNECTED: return "MQTT_ERROR_NOT_CONNECTED";
    case MQTT_ERROR_SOCKET: return "MQTT_ERROR_SOCKET_ERROR";
    case MQTT_ERROR_CONNECTION_CLOSED: return "MQTT_ERROR_CONNECTION_CLOSED";
    case MQTT_ERROR_CONNECTION_REFUSED: return "MQTT_ERROR_CONNECTION_REFUSED";
    case MQTT_ERROR_MALFORMED_PACKET: return "MQTT_ERROR_MALFORMED_RESPONSE";
    case MQTT_ERROR_SEND_BUFFER_FULL: return "MQTT_ERROR_SEND_BUFFER_IS_FULL";
    case MQTT_ERROR_RECV_BUFFER_TOO_SMALL: return "MQTT_ERROR_RECV_BUFFER_TOO_SMALL";
    case MQTT_ERROR_PING_TIMEOUT: return "MQTT_ERROR_CONNECTION_TIMED_OUT";
    case MQTT_ERROR_INVALID_ARGUMENT: return "MQTT_ERROR_INVALID_ARGUMENT";
    default: return "MQTT_ERROR_UNKNOWN";
  }
}

MqttClient::~MqttClient() { TcpClose(socket_); }

std::vector<uint8_t> MqttClient::ConnectPacket(const std::string& clientId, uint16_t keepAliveSeconds) {
  std::vector<uint8_t> body;
  PutString(body, "MQTT");
  body.push_back(4);     // protocol level 3.1.1
  body.push_back(0x02);  // clean session; no will, user name or password
  body.push_back((uint8_t)(keepAliveSeconds >> 8));
  body.push_back((uint8_t)(keepAliveSeconds & 0xFF));
  PutString(body, clientId);
  return Packet(kConnect, body);
}

std::vector<uint8_t> MqttClient::PublishPacket(std::string_view topic, std::string_view payload) {
  std::vector<uint8_t> body;
  PutString(body, topic);
  // QoS 0 carries no packet id, so the payload follows the topic and its length comes only from
  // the remaining length.
  body.insert(body.end(), payload.begin(), payload.end());
  return Packet(kPublish, body);
}

std::vector<uint8_t> MqttClient::SubscribePacket(uint16_t packetId, std::string_view topicFilter) {
  std::vector<uint8_t> body;
  body.push_back((uint8_t)(packetId >> 8));
  body.push_back((uint8_t)(packetId & 0xFF));
  PutString(body, topicFilter);
  body.push_back(0);  // requested QoS 0
  return Packet(kSubscribe, body);
}

void MqttClient::Start(int socket, const std::string& clientId, uint16_t keepAliveSeconds) {
  // ioLock_ is taken before queueLock_, the same nesting Flush has under Sync and Disconnect.
  std::lock_guard<std::mutex> io(ioLock_);
  TcpClose(socket_);
  socket_ = socket;
  keepAlive_ = keepAliveSeconds;
  outgoing_.clear();
  receiveBuffer_.clear();
  pingPending_ = false;
  lastSend_ = connectSent_ = std::chrono::steady_clock::now();
  connected_ = false;
  std::lock_guard<std::mutex> queue(queueLock_);
  sendQueue_.clear();
  error_ = socket >= 0 ? MQTT_OK : MQTT_ERROR_NOT_CONNECTED;
  if (socket < 0) return;
  // Packets may follow CONNECT before its CONNACK; the broker handles them in order.
  sendQueue_ = ConnectPacket(clientId, keepAliveSeconds);
  for (const std::string& filter : subscriptions_) {
    auto packet = SubscribePacket(nextPacketId_++, filter);
    // Id 0 is skipped: after 65535 the counter wraps to 0 and is set to 1.
    if (nextPacketId_ == 0) nextPacketId_ = 1;
    sendQueue_.insert(sendQueue_.end(), packet.begin(), packet.end());
  }
}

bool MqttClient::QueueLocked(const std::vector<uint8_t>& packet) {
  // All of a packet goes in or none of it, and nothing once an error is set; 2000 queued plus 100
  // more exceeds 2048 and is refused.
  if (error_ != MQTT_OK || sendQueue_.size() + packet.size() > kSendBufferSize) return false;
  sendQueue_.insert(sendQueue_.end(), packet.begin(), packet.end());
  return true;
}

bool MqttClient::Publish(std::string_view topic, std::string_view payload) {
  if (topic.empty() || topic.size() > 65535) return false;
  // Refused before it is queued: a packet the buffer cannot hold never reaches the connection.
  if (topic.size() + payload.size() + 3 > kSendBufferSize) return false;  // the smallest framing
  if (!connected()) return false;
  auto packet = PublishPacket(topic, payload);
  if (packet.size() > kSendBufferSize) return false;
  {
    std::lock_guard<std::mutex> queue(queueLock_);
    if (QueueLocked(packet)) return true;
  }
  // A full queue: send what waits if the socket is free at this moment (a
  // non-blocking send), never waiting for the client thread's round.
  if (ioLock_.try_lock()) {
    // Flush checks neither socket nor error, so both are checked here; the queue is then tried
    // once more.
    if (socket_ >= 0 && error_ == MQTT_OK) Flush();
    ioLock_.unlock();
  }
  std::lock_guard<std::mutex> queue(queueLock_);
  return QueueLocked(packet);
}

bool MqttClient::Subscribe(std::string_view topicFilter) {
  if (topicFilter.empty() || topicFilter.size() > 65535) return false;
  std::lock_guard<std::mutex> queue(queueLock_);
  bool known = false;
  for (const std::string& filter : subscriptions_) known = known || filter == topicFilter;
  if (!known) subscriptions_.emplace_back(topicFilter);
  uint16_t id = nextPacketId_++;
  if (nextPacketId_ == 0) nextPacketId_ = 1;
  return QueueLocked(SubscribePacket(id, topicFilter));
}

// The code is stored only while error_ is MQTT_OK, so the first failure stays reported.
void MqttClient::Fail(int code) {
  int expected = MQTT_OK;
  error_.compare_exchange_strong(expected, code);
  connected_ = false;
}

int MqttClient::Flush() {
  {
    // Bounded: what is queued moves on only while little waits to be sent.
    std::lock_guard<std::mutex> queue(queueLock_);
    if (!sendQueue_.empty() && outgoing_.size() < kSendBufferSize) {
      outgoing_.insert(outgoing_.end(), sendQueue_.begin(), sendQueue_.end());
      sendQueue_.clear();
    }
  }
  size_t sent = 0;
  while (sent < outgoing_.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; EAGAIN ends the
    // loop, keeping the rest for the next round.
    ssize_t n = send(socket_, outgoing_.data() + sent, outgoing_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      Fail(MQTT_ERROR_SOCKET);
      return error_;
    }
    sent += (size_t)n;
  }
  if (sent > 0) {
    // Only the sent prefix is erased, so a partly sent packet resumes at its next byte; lastSend_,
    // which the ping timer measures, moves only when bytes left.
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + (long)sent);
    lastSend_ = std::chrono::steady_clock::now();
  }
  return error_;
}

int MqttClient::HandlePacket(uint8_t header, const uint8_t* body, size_t length) {
  switch (header & 0xF0) {
    case kConnack:
      if (length < 2) return MQTT_ERROR_MALFORMED_PACKET;
      if (body[1] != 0) return MQTT_ERROR_CONNECTION_REFUSED;
      connected_ = true;
      return MQTT_OK;
    case kPublish: {
      if (length < 2) return MQTT_ERROR_MALFORMED_PACKET;
      // Example: topic length 3 with QoS bits clear gives offset 5, payload the remaining bytes.
      // Both views point into receiveBuffer_, erased after this returns.
      size_t topicLength = ((size_t)body[0] << 8) | body[1];
      size_t offset = 2 + topicLength;
      if ((header & 0x06) != 0) offset += 2;  // a packet id follows for QoS > 0
      if (offset > length) return MQTT_ERROR_MALFORMED_PACKET;
      if (onMessage_) {
        onMessage_(std::string_view((const char*)body + 2, topicLength),
                   std::string_view((const char*)body + offset, length - offset));
      }
      return MQTT_OK;
    }
    case kPingresp & 0xF0:
      pingPending_ = false;
      return MQTT_OK;
    case kSuback & 0xF0:
    default: return MQTT_OK;
  }
}

int MqttClient::Receive() {
  uint8_t chunk[kReceiveBufferSize];
  // At most kReceiveBytesPerSync per round: the rest waits for the next one.
  for (size_t received = 0; received < kReceiveBytesPerSync;) {
    ssize_t n = recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0) {
      Fail(MQTT_ERROR_CONNECTION_CLOSED);
      return error_;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      Fail(MQTT_ERROR_SOCKET);
      return error_;
    }
    received += (size_t)n;
    receiveBuffer_.insert(receiveBuffer_.end(), chunk, chunk + n);
    // Complete packets are handled as they arrive.
    for (;;) {
      if (receiveBuffer_.size() < 2) break;
      size_t remaining = 0, multiplier = 1, position = 1;
      bool complete = false;
      // Length bytes sit at positions 1 to 4; a fourth with its continuation bit fails as
      // malformed, while too few bytes waits. C1 02 decodes to 65 + 2*128 = 321.
      while (position < receiveBuffer_.size() && position <= 4) {
        uint8_t byte = receiveBuffer_[position++];
        remaining += (byte & 0x7F) * multiplier;
        multiplier *= 128;
        if ((byte & 0x80) == 0) {
          complete = true;
          break;
        }
      }
      if (!complete) {
        if (position > 4) {
          Fail(MQTT_ERROR_MALFORMED_PACKET);
          return error_;
        }
        break;
      }
      // Header and body together beyond kReceiveBufferSize fail the connection before the body
      // arrives.
      if (position + remaining > kReceiveBufferSize) {
        Fail(MQTT_ERROR_RECV_BUFFER_TOO_SMALL);
        return error_;
      }
      if (receiveBuffer_.size() < position + remaining) break;
      int result = HandlePacket(receiveBuffer_[0], receiveBuffer_.data() + position, remaining);
      receiveBuffer_.erase(receiveBuffer_.begin(), receiveBuffer_.begin() + (long)(position + remaining));
      if (result != MQTT_OK) {
        Fail(result);
        return error_;
      }
    }
  }
  return error_;
}

int MqttClient::Sync() {
  std::lock_guard<std::mutex> io(ioLock_);
  if (socket_ < 0) return error_ = MQTT_ERROR_NOT_CONNECTED;
  if (error_ != MQTT_OK) return error_;
  auto now = std::chrono::steady_clock::now();
  // A missing CONNACK reports MQTT_ERROR_PING_TIMEOUT, the same code as an unanswered ping.
  if (!connected_ && now - connectSent_ > kConnackTimeout) {
    Fail(MQTT_ERROR_PING_TIMEOUT);
    return error_;
  }
  if (pingPending_ && now - pingSent_ > std::chrono::seconds(keepAlive_)) {
    Fail(MQTT_ERROR_PING_TIMEOUT);
    return error_;
  }
  // A ping at three quarters of the keep-alive keeps the broker from dropping us.
  if (!pingPending_ && keepAlive_ > 0 && now - lastSend_ >= std::chrono::milliseconds(keepAlive_ * 750)) {
    // PINGREQ goes straight into outgoing_, ahead of the queue; keep-alive 60 sends it after 45000
    // ms without a send, and keep-alive 0 sends none.
    outgoing_.push_back(kPingreq);
    outgoing_.push_back(0);
    pingPending_ = true;
    pingSent_ = now;
  }
  if (Flush() != MQTT_OK) return error_;
  return Receive();
}

void MqttClient::Disconnect() {
  std::lock_guard<std::mutex> io(ioLock_);
  if (socket_ >= 0 && error_ == MQTT_OK) {
    // The first Flush sends what is queued so DISCONNECT follows in order; both sends are
    // non-blocking, and unsent bytes are dropped by the clear below.
    Flush();
    outgoing_.push_back(kDisconnect);
    outgoing_.push_back(0);
    Flush();
  }
  TcpClose(socket_);
  socket_ = -1;
  outgoing_.clear();
  connected_ = false;
  error_ = MQTT_ERROR_NOT_CONNECTED;
}
