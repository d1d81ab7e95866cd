// A small MQTT 3.1.1 client: CONNECT/CONNACK, PUBLISH QoS 0 both ways,
// SUBSCRIBE/SUBACK, PINGREQ/PINGRESP, DISCONNECT. Packets are queued by any
// thread and exchanged by Sync, which the client thread calls periodically.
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

  explicit MqttClient(MessageFn onMessage) : onMessage_(std::move(onMessage)) {}
  ~MqttClient();

  // Takes over a connected socket and queues CONNECT (clean session, keep-alive).
  void Start(int socket, const std::string& clientId, uint16_t keepAliveSeconds);
  // Queues a QoS 0 PUBLISH / a SUBSCRIBE with requested QoS 0. False when nothing was queued.
  bool Publish(std::string_view topic, std::string_view payload);
  bool Subscribe(std::string_view topicFilter);
  // Sends what is queued, receives what has arrived, sends keep-alive pings.
  // Returns the error code (MQTT_OK while the connection works).
  int Sync();
  // Queues DISCONNECT, sends it and closes the socket.
  void Disconnect();

  int error() const { return error_; }

  // Packet builders (exposed for tests).
  static std::vector<uint8_t> ConnectPacket(const std::string& clientId, uint16_t keepAliveSeconds);
  static std::vector<uint8_t> PublishPacket(std::string_view topic, std::string_view payload);
  static std::vector<uint8_t> SubscribePacket(uint16_t packetId, std::string_view topicFilter);

 private:
  bool Queue(const std::vector<uint8_t>& packet);
  int Flush();
  int Receive();
  int HandlePacket(uint8_t header, const uint8_t* body, size_t length);
  void Fail(int code);

  MessageFn onMessage_;
  std::mutex lock_;
  int socket_ = -1;
  std::atomic<int> error_{MQTT_ERROR_NOT_CONNECTED};
  std::vector<uint8_t> sendQueue_;
  std::vector<uint8_t> receiveBuffer_;
  uint16_t nextPacketId_ = 1;
  uint16_t keepAlive_ = 60;
  bool pingPending_ = false;
  std::chrono::steady_clock::time_point lastSend_;
  std::chrono::steady_clock::time_point pingSent_;
};
