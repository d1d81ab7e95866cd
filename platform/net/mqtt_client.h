// A small MQTT 3.1.1 client: CONNECT/CONNACK, PUBLISH QoS 0 both ways,
// SUBSCRIBE/SUBACK, PINGREQ/PINGRESP, DISCONNECT. Packets are queued by any
// thread and exchanged by Sync, which the client thread calls periodically.
//
// Two locks: queueLock_ guards what other threads touch (the send queue, the
// subscriptions) and is never held across socket I/O, so Publish never waits
// on the network; ioLock_ serialises the socket's users (Sync, Start,
// Disconnect). Each Sync does a bounded amount of work, so a peer that streams
// without pause cannot keep the client thread inside one round.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

enum MqttError : int {
  MQTT_OK = 1,
  MQTT_ERROR_NOT_CONNECTED = -1,
  MQTT_ERROR_SOCKET = -2,
  MQTT_ERROR_CONNECTION_CLOSED = -3,
  MQTT_ERROR_CONNECTION_REFUSED = -4,
  MQTT_ERROR_MALFORMED_PACKET = -5,
  MQTT_ERROR_SEND_BUFFER_FULL = -6,
  MQTT_ERROR_RECV_BUFFER_TOO_SMALL = -7,
  MQTT_ERROR_PING_TIMEOUT = -8,
  MQTT_ERROR_INVALID_ARGUMENT = -9,
};

const char* MqttErrorText(int code);

class MqttClient {
 public:
  using MessageFn = std::function<void(std::string_view topic, std::string_view payload)>;

  static constexpr size_t kSendBufferSize = 2048;
  static constexpr size_t kReceiveBufferSize = 1024;
  // Bytes read from the socket in one Sync at most.
  static constexpr size_t kReceiveBytesPerSync = 64 * 1024;
  // A CONNECT not answered by a CONNACK within this time fails the connection.
  static constexpr std::chrono::seconds kConnackTimeout{10};

  explicit MqttClient(MessageFn onMessage) : onMessage_(std::move(onMessage)) {}
  ~MqttClient();

  // Takes over a connected socket and queues CONNECT (clean session, keep-alive),
  // then a SUBSCRIBE for every topic filter subscribed to before.
  void Start(int socket, const std::string& clientId, uint16_t keepAliveSeconds);
  // Queues a QoS 0 PUBLISH. False when nothing was queued: not connected (no
  // CONNACK accepting the connection yet), a packet larger than the send
  // buffer, or a full queue. Never waits on the network.
  bool Publish(std::string_view topic, std::string_view payload);
  // Remembers the filter (every reconnection subscribes again) and queues a
  // SUBSCRIBE with requested QoS 0 when the socket works. False when nothing was queued.
  bool Subscribe(std::string_view topicFilter);
  // Sends what is queued, receives what has arrived, sends keep-alive pings.
  // Returns the error code (MQTT_OK while the connection works).
  int Sync();
  // Queues DISCONNECT, sends it and closes the socket.
  void Disconnect();

  int error() const { return error_; }
  // True from the CONNACK that accepted the connection until the connection fails.
  bool connected() const { return connected_ && error_ == MQTT_OK; }

  // Packet builders (exposed for tests).
  static std::vector<uint8_t> ConnectPacket(const std::string& clientId, uint16_t keepAliveSeconds);
  static std::vector<uint8_t> PublishPacket(std::string_view topic, std::string_view payload);
  static std::vector<uint8_t> SubscribePacket(uint16_t packetId, std::string_view topicFilter);

 private:
  bool QueueLocked(const std::vector<uint8_t>& packet);  // queueLock_ held
  int Flush();                                             // ioLock_ held
  int Receive();                                           // ioLock_ held
  int HandlePacket(uint8_t header, const uint8_t* body, size_t length);
  void Fail(int code);

  MessageFn onMessage_;
  std::mutex ioLock_;
  std::mutex queueLock_;
  // Guarded by ioLock_.
  int socket_ = -1;
  std::vector<uint8_t> outgoing_;  // taken from the send queue, not yet sent
  std::vector<uint8_t> receiveBuffer_;
  uint16_t keepAlive_ = 60;
  bool pingPending_ = false;
  std::chrono::steady_clock::time_point lastSend_;
  std::chrono::steady_clock::time_point pingSent_;
  std::chrono::steady_clock::time_point connectSent_;
  // Guarded by queueLock_.
  std::vector<uint8_t> sendQueue_;
  std::vector<std::string> subscriptions_;
  uint16_t nextPacketId_ = 1;
  // Read by any thread.
  std::atomic<int> error_{MQTT_ERROR_NOT_CONNECTED};
  std::atomic<bool> connected_{false};
};
