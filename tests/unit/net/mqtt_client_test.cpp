/*
 * Tests MqttClient at three levels: the exact bytes of the CONNECT, PUBLISH and SUBSCRIBE packets;
 * behaviour against small fake brokers written into the test as a TCP listener or a socket pair;
 * and a real mosquitto broker started per test on a free loopback port. The tests drive the client
 * by calling Sync, one round per call, and SyncUntil repeats rounds until a condition holds or
 * kPatience runs out. Start takes a socket descriptor and a client id. Publish and Subscribe
 * report refusal by returning false. error() and connected() expose the connection state that the
 * tests wait on.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peer_process.h"
#include "platform/net/mqtt_client.h"
#include "platform/net/tcp.h"

namespace {

// Lets packets be written with hex values and character literals side by side; each value is cut
// to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back((uint8_t)v);
  return bytes;
}

// A guard against a hang only: far above what a loaded machine needs.
constexpr auto kPatience = std::chrono::seconds(60);

// Runs Sync every 10 ms until the condition holds (it normally holds at once).
template <typename Condition>
bool SyncUntil(std::vector<MqttClient*> clients, Condition condition) {
  // The deadline uses the steady clock, so wall-clock changes cannot shorten or stretch it.
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < giveUp) {
    // Every client gets a round on each pass, since one client's progress can depend on what
    // another sent through the broker.
    for (MqttClient* client : clients) client->Sync();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Connects once the broker started for the test listens.
int ConnectWithRetry(int port) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < giveUp) {
    // A negative descriptor means no connection yet, for example while mosquitto is still
    // starting; attempts repeat every 50 ms, and -1 comes back once kPatience is used up.
    int fd = TcpConnect("127.0.0.1", port, 500);
    if (fd >= 0) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

}  // namespace

TEST(MqttPackets, ConnectPublishSubscribeBytes) {
  std::vector<uint8_t> connect = Bytes({0x10, 0x16, 0x00, 0x04, 'M', 'Q', 'T', 'T', 0x04, 0x02, 0x00, 0x3C, 0x00, 0x0A,
                                        'Z', 'O', 'R', 'V', '_', 'W', 'i', 'n', '3', '2'});
  // The expected CONNECT packet is 24 bytes in all; the fake broker below reads exactly that many.
  EXPECT_EQ(MqttClient::ConnectPacket("ZORV_Win32", 60), connect);
  EXPECT_EQ(MqttClient::PublishPacket("a/b", "hi"), Bytes({0x30, 0x07, 0x00, 0x03, 'a', '/', 'b', 'h', 'i'}));
  EXPECT_EQ(MqttClient::SubscribePacket(1, "t"), Bytes({0x82, 0x06, 0x00, 0x01, 0x00, 0x01, 't', 0x00}));
  // Remaining length over 127 takes two bytes.
  std::vector<uint8_t> big = MqttClient::PublishPacket("t", std::string(200, 'x'));
  // The remaining length is 2 bytes of topic length, 1 of topic and 200 of payload, 203 in all:
  // 203 % 128 = 75 with the continuation bit 0x80 set, then 203 / 128 = 1.
  EXPECT_EQ(big[1], 0x80 | (203 % 128));
  EXPECT_EQ(big[2], 203 / 128);
}

TEST(MqttClientFakeBroker, SendsConnectAndHandlesConnack) {
  // Port 0 from the zeroed address lets the system pick a free port, which getsockname reads back.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, (sockaddr*)&address, sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, (sockaddr*)&address, &length);

  std::vector<uint8_t> received;
  // The broker thread fills received, and the main thread reads it only after join, which orders
  // the two accesses.
  std::thread broker([&] {
    int peer = accept(listener, nullptr, nullptr);
    uint8_t buffer[64];
    // Reads until the 24 bytes of one CONNECT packet are in, or until the peer closes.
    while (received.size() < 24) {
      ssize_t n = read(peer, buffer, sizeof buffer);
      if (n <= 0) break;
      received.insert(received.end(), buffer, buffer + n);
    }
    const uint8_t connack[] = {0x20, 0x02, 0x00, 0x05};  // refused: not authorised
    write(peer, connack, sizeof connack);
    // The socket stays open 300 ms after the CONNACK, so the client meets the refusal before it
    // meets a closed connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(peer);
  });

  // With a null callback, this client has nothing to deliver messages to.
  MqttClient client(nullptr);
  client.Start(TcpConnect("127.0.0.1", ntohs(address.sin_port), 1000), "ZORV_Win32", 60);
  // error() leaving MQTT_OK is the sign that the CONNACK has been handled.
  EXPECT_TRUE(SyncUntil({&client}, [&] { return client.error() != MQTT_OK; }));
  EXPECT_EQ(client.error(), MQTT_ERROR_CONNECTION_REFUSED);
  broker.join();
  close(listener);
  EXPECT_EQ(received, MqttClient::ConnectPacket("ZORV_Win32", 60));
  EXPECT_FALSE(client.Publish("t", "x"));  // nothing is queued on a failed connection
}

// Publish queues without waiting for the client's round: here a round is held
// inside the message callback (as a peer that streams without pause would hold
// it) while the publishes run, up to a full queue.
TEST(MqttClientFakeBroker, PublishNeverWaitsForARoundInProgress) {
  int ends[2];
  // ends[0] goes to the client and ends[1] plays the broker; bytes written to ends[1] wait in the
  // socket buffer until the client reads them.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const int broker = ends[1];
  // The accepted CONNACK and one PUBLISH are written together, so the single Sync below both
  // connects and delivers a message into the callback.
  std::vector<uint8_t> incoming = Bytes({0x20, 0x02, 0x00, 0x00});  // CONNACK, accepted
  const std::vector<uint8_t> message = MqttClient::PublishPacket("zorv/in", "held");
  incoming.insert(incoming.end(), message.begin(), message.end());
  ASSERT_EQ(write(broker, incoming.data(), incoming.size()), (ssize_t)incoming.size());

  std::mutex lock;
  std::condition_variable changed;
  bool inCallback = false, released = false;
  // The callback marks that it was reached and then blocks until release sets released, which
  // keeps the round thread's Sync in progress.
  MqttClient client([&](std::string_view, std::string_view) {
    std::unique_lock<std::mutex> hold(lock);
    inCallback = true;
    changed.notify_all();
    changed.wait(hold, [&] { return released; });
  });
  client.Start(ends[0], "zorv-held", 60);
  // Only this one Sync runs; it is the round that the callback holds open.
  std::thread round([&] { client.Sync(); });
  auto release = [&] {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
    changed.notify_all();
  };
  {
    std::unique_lock<std::mutex> hold(lock);
    // Waits under the mutex the callback uses, so inCallback is seen only once the round is
    // actually parked inside it.
    ASSERT_TRUE(changed.wait_for(hold, kPatience, [&] { return inCallback; })) << "the round never reached the callback";
  }
  // The CONNACK was handled before the PUBLISH in the same round, so the client already counts as
  // connected.
  ASSERT_TRUE(client.connected());

  // Publishes run on another thread so that, if Publish did wait for the round, wait_for times out
  // instead of hanging the test; the loop stops at the first refusal or after 10000 successes.
  std::future<std::pair<int, int>> publishes = std::async(std::launch::async, [&] {
    int queued = 0, refused = 0;
    while (refused == 0 && queued < 10000) {
      if (client.Publish("zorv/out", "tick")) {
        queued++;
      } else {
        refused++;
      }
    }
    return std::make_pair(queued, refused);
  });
  // The round is released before any ASSERT can return, so round.join never waits on a callback
  // that is still blocked.
  const bool returned = publishes.wait_for(kPatience) == std::future_status::ready;
  release();
  round.join();
  ASSERT_TRUE(returned) << "Publish waited for the round";
  const auto [queued, refused] = publishes.get();
  EXPECT_GT(queued, 0);
  // The loop ends at the first refusal, so refused is 0 or 1; 1 shows the queue filled before
  // 10000 publishes and Publish then returned false instead of waiting.
  EXPECT_EQ(refused, 1) << "a full queue refuses at once";
  client.Disconnect();
  close(broker);
}

class MqttBrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own broker on a free port, and a config file named by process id, so test
    // processes running side by side do not share a file.
    port_ = FreeLoopbackPort();
    config_ = "/tmp/zorv-mosquitto-" + std::to_string(getpid()) + ".conf";
    std::ofstream(config_) << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\n";
    // Start returns right after fork without waiting for mosquitto to listen; ConnectWithRetry
    // absorbs that delay.
    ASSERT_TRUE(broker_.Start({"mosquitto", "-c", config_}));
  }
  void TearDown() override {
    broker_.Stop();
    std::remove(config_.c_str());
  }
  int port_ = 0;
  std::string config_;
  PeerProcess broker_;
};

TEST_F(MqttBrokerTest, PublishAndReceiveThroughARealBroker) {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> messages;
  // messages is guarded by lock both in the callback and wherever the test reads it.
  MqttClient subscriber([&](std::string_view topic, std::string_view payload) {
    std::lock_guard<std::mutex> guard(lock);
    messages.emplace_back(topic, payload);
  });
  MqttClient publisher(nullptr);
  subscriber.Start(ConnectWithRetry(port_), "zorv-sub", 60);
  publisher.Start(ConnectWithRetry(port_), "zorv-pub", 60);
  // Right after Start the broker has not answered yet, but no error is reported.
  ASSERT_EQ(subscriber.error(), MQTT_OK);
  // Subscribe is accepted before the CONNACK arrives, while Publish just below is refused in the
  // same state.
  ASSERT_TRUE(subscriber.Subscribe("zorv/+/data"));
  // Nothing is published before the broker accepted the connection.
  EXPECT_FALSE(publisher.connected());
  EXPECT_FALSE(publisher.Publish("zorv/room1/data", "too early"));
  ASSERT_TRUE(SyncUntil({&publisher, &subscriber}, [&] { return publisher.connected() && subscriber.connected(); }));
  // The broker keeps one connection's packets in order: once the subscriber
  // hears its own message, its subscription is in place.
  ASSERT_TRUE(subscriber.Publish("zorv/barrier/data", "ready"));
  ASSERT_TRUE(SyncUntil({&subscriber}, [&] {
    std::lock_guard<std::mutex> guard(lock);
    return !messages.empty();
  }));
  // The barrier message is dropped, so only messages from the publisher are counted next.
  messages.clear();
  ASSERT_TRUE(publisher.Publish("zorv/room1/data", "21.5"));
  // other/topic does not match zorv/+/data, so exactly one message is expected to arrive.
  ASSERT_TRUE(publisher.Publish("other/topic", "ignored"));
  EXPECT_TRUE(SyncUntil({&publisher, &subscriber}, [&] {
    std::lock_guard<std::mutex> guard(lock);
    return !messages.empty();
  }));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, "zorv/room1/data");
  EXPECT_EQ(messages[0].second, "21.5");

  // The broker goes away: the error is reported, and a new connection works again.
  broker_.Stop();
  // With the broker gone, the subscriber's rounds report the lost connection as an error.
  EXPECT_TRUE(SyncUntil({&subscriber}, [&] { return subscriber.error() != MQTT_OK; }));
  ASSERT_TRUE(broker_.Start({"mosquitto", "-c", config_}));
  // The same client object starts again on a fresh socket, and error() is back to MQTT_OK
  // afterwards.
  subscriber.Start(ConnectWithRetry(port_), "zorv-sub", 60);
  EXPECT_EQ(subscriber.error(), MQTT_OK);
  EXPECT_TRUE(subscriber.Subscribe("zorv/#"));
  subscriber.Disconnect();
  EXPECT_EQ(subscriber.error(), MQTT_ERROR_NOT_CONNECTED);
}

// Publishes from one thread while another runs the client's rounds, as the
// interpreter and the client thread do (ThreadSanitizer watches this one).
TEST_F(MqttBrokerTest, PublishFromAnotherThreadWhileSyncing) {
  // received, done and queued are atomics because the script thread and the syncing main thread
  // share them.
  std::atomic<int> received{0};
  MqttClient subscriber([&](std::string_view, std::string_view) { received++; });
  MqttClient publisher(nullptr);
  subscriber.Start(ConnectWithRetry(port_), "zorv-sub2", 60);
  publisher.Start(ConnectWithRetry(port_), "zorv-pub2", 60);
  ASSERT_TRUE(subscriber.Subscribe("zorv/threads"));
  ASSERT_TRUE(SyncUntil({&publisher, &subscriber}, [&] { return publisher.connected() && subscriber.connected(); }));
  ASSERT_TRUE(subscriber.Publish("zorv/threads", "ready"));  // heard back: the subscription is in place
  ASSERT_TRUE(SyncUntil({&subscriber}, [&] { return received > 0; }));
  received = 0;
  std::atomic<bool> done{false};
  std::atomic<int> queued{0};
  std::thread script([&] {
    // 200 publishes 1 ms apart interleave with the rounds on the main thread; refused publishes
    // are not counted.
    for (int i = 0; i < 200; i++) {
      if (publisher.Publish("zorv/threads", "n")) queued++;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
  });
  // The condition holds only once the script has finished and every queued message has come back,
  // so received is compared with the final queued count.
  EXPECT_TRUE(SyncUntil({&publisher, &subscriber}, [&] { return done && received >= queued; }));
  script.join();
  EXPECT_GT(queued.load(), 0);
  // Every accepted publish must arrive exactly once.
  EXPECT_EQ(received.load(), queued.load());
}
