// The MQTT module: publish, subscribe, message callback, event counters.
#include "vm/modules/mqtt_module.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/mqtt_client.h"
#include "platform/net/tcp.h"
#include "vm/calls.h"
#include "vm/errors.h"
#include "vm/events.h"
#include "vm/memory.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/string.h"

namespace {

// kConnectTimeoutMs bounds each reconnect attempt and is split across the kStartAttempts tries of
// MqttStart.
constexpr const char* kClientId = "ZORV_Win32";
constexpr uint16_t kKeepAliveSeconds = 60;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kStartAttempts = 3;
// How long the start waits for the broker's CONNACK, so that a script's first
// publish finds the connection accepted.
constexpr int kConnackWaitMs = 3000;

// Owned by the event that carries it until dispatched.
struct MqttMessage {
  // Heap copies, each NUL-terminated, released with free by FreeMessage.
  char* topic;
  char* payload;
};

void FreeMessage(MqttMessage* message) {
  if (message == nullptr) return;
  std::free(message->topic);
  std::free(message->payload);
  std::free(message);
}

// Returns a malloc'd NUL-terminated copy, or null when allocation fails.
char* CopyBytes(std::string_view text) {
  char* copy = (char*)std::malloc(text.size() + 1);
  if (copy != nullptr) {
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
  }
  return copy;
}

// Client thread: turns a PUBLISH into a type-1 event.
void MqttMessageReceived(std::string_view topic, std::string_view payload) {
  // calloc zeroes both pointers, so FreeMessage can run after only one copy succeeded.
  MqttMessage* message = (MqttMessage*)std::calloc(1, sizeof(MqttMessage));
  if (message == nullptr) return;
  message->topic = CopyBytes(topic);
  message->payload = CopyBytes(payload);
  if (message->topic == nullptr || message->payload == nullptr) {
    FreeMessage(message);
    return;
  }
  // A 32-bit FNV-1a hash of the topic; a zero hash is stored as 1, so the field is never 0.
  uint32_t hash = 2166136261u;
  for (unsigned char c : topic) hash = (hash ^ c) * 16777619u;
  PendingEvent event{EVENT_MQTT_MESSAGE, 0, EventTimestampNow(), hash == 0 ? 1u : hash, (uintptr_t)message};
  // When the ring refuses the event, the message is freed here; otherwise DispatchMqttEvent frees
  // it.
  if (!PushEvent(event)) FreeMessage(message);
}

// Process-wide client state; stop is atomic because MqttStop sets it while the client thread reads
// it.
struct MqttState {
  std::string server;
  int port = 1883;
  MqttClient client{MqttMessageReceived};
  std::thread thread;
  std::atomic<bool> stop{false};
  bool started = false;
};

MqttState& State() {
  static MqttState* state = new MqttState();  // lives until the process ends
  return *state;
}

// The script's side; the client above belongs to the process (the VM entry
// starts it from boot.cfg).
struct MqttScriptState : ModuleState {
  Value messageCallback = NIL_VAL;
};

Value MessageCallback() {
  // Null when the script has not yet set up the module's state, and then there is no callback.
  MqttScriptState* state = ExistingModuleState<MqttScriptState>(NativeModuleIndexOf_MQTT);
  return state == nullptr ? NIL_VAL : state->messageCallback;
}

// Registered as a GC root marker so the stored callback is not collected.
void MarkMqttRoots() { MarkValue(MessageCallback()); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool MqttReconnect() {
  MqttState& state = State();
  // A client without an error is left alone. Otherwise connect attempts repeat once a second until
  // one succeeds or stop is set, and the client is then restarted on the new socket.
  if (state.client.error() == MQTT_OK) return true;
  int socket = -1;
  for (int attempt = 1; socket < 0 && !state.stop; attempt++) {
    socket = TcpConnect(state.server, state.port, kConnectTimeoutMs);
    if (socket < 0) {
      SleepMs(1000);
      std::printf("Reconexion %d\n", attempt);
      std::fflush(stdout);
    }
  }
  if (socket < 0) return false;
  state.client.Start(socket, kClientId, kKeepAliveSeconds);
  if (state.client.error() == MQTT_OK) return true;
  std::fprintf(stderr, "Fallo en mqtt_connect: %s\n", MqttErrorText(state.client.error()));
  return false;
}

// Sleeps up to ms, returning early when the client is stopped.
void SleepUnlessStopped(int ms) {
  // Checks stop every 100 ms, so MqttStop's join waits at most about one more step.
  for (int slept = 0; slept < ms && !State().stop; slept += 100) SleepMs(100);
}

void MqttClientThread() {
  MqttState& state = State();
  while (!state.stop) {
    // Sync runs every 100 ms. On any failure the thread reconnects, first pausing a second when
    // the broker connection is not up.
    if (state.client.Sync() != MQTT_OK) {
      // A broker that refuses or never accepts is not asked again at once.
      if (!state.client.connected()) SleepUnlessStopped(1000);
      if (!state.stop) MqttReconnect();
    }
    SleepMs(100);
  }
}

bool DispatchMqttEvent() {
  PendingEvent event;
  // Takes one queued message; gives false when none is pending.
  if (!TakePendingEvent(EVENT_MQTT_MESSAGE, &event)) return false;
  MqttMessage* message = (MqttMessage*)event.b;
  if (message == nullptr) return false;
  bool started = false;
  Value callback = MessageCallback();
  if (IsScriptCallback(callback)) {
    Value arguments[2];
    arguments[0] = ObjValue(CopyCString(message->topic));
    // The topic string is pushed so that a collection during the payload's allocation keeps it.
    Push(arguments[0]);  // reachable while the payload is interned
    arguments[1] = ObjValue(CopyCString(message->payload));
    Pop();
    started = CallScriptCallback(arguments, 2, callback);
  }
  // The message is freed whether or not a callback was set, so each message is dispatched at most
  // once.
  FreeMessage(message);
  return started;
}

// --- natives -------------------------------------------------------------

constexpr Value kWrongCount = ErrorValue(ERR_INVALID_ARG_NUMBER);

Value Publish(int argCount, Value* args) {
  if (argCount != 2) return kWrongCount;
  // A wrong count gives an error value; wrong types, or a client not yet started, give false
  // instead.
  if (!IsString(args[1]) || !IsString(args[2]) || !State().started) return FALSE_VAL;
  return BoolValue(State().client.Publish(AsCString(args[1]), AsCString(args[2])));
}

Value Subscribe(int argCount, Value* args) {
  if (argCount != 1) return kWrongCount;
  if (!IsString(args[1])) return FALSE_VAL;
  // The && keeps Subscribe from being called before MqttStart.
  bool queued = State().started && State().client.Subscribe(AsCString(args[1]));
  std::printf("Subscrito a Tópico  --> %s\n", AsCString(args[1]));
  return BoolValue(queued);
}

Value Callback(int argCount, Value* args) {
  if (argCount != 1) return kWrongCount;
  Value callback = args[1];
  if (!IsScriptCallback(callback)) return kWrongCount;
  ModuleStateOf<MqttScriptState>(NativeModuleIndexOf_MQTT).messageCallback = callback;
  AddRootMarker(MarkMqttRoots);
  return TRUE_VAL;
}

Value IsConnect(int argCount, Value*) {
  if (argCount != 0) return kWrongCount;
  return BoolValue(State().started && State().client.connected());
}

Value PubInfo(int argCount, Value*) {
  if (argCount != 0) return kWrongCount;
  std::printf("{\"HWVersion\":\"0.9.8\"}");
  return TRUE_VAL;
}

Value IntStats(int argCount, Value*) {
  if (argCount != 0) {
    return ArgCountError("Function 'MQTT.intStats' expects 0 arguments, but got %d.", argCount);
  }
  // false reads the counters without clearing them; ResetIntStats passes true.
  EventRingCounters counters = ReadEventCounters(false);
  bool pending = HasPendingEvents();
  ObjMap* map = NewMap();
  // The map is pushed so it stays reachable while DefineConstant allocates its members; Pop
  // returns it.
  Push(ObjValue(map));
  const struct {
    const char* name;
    Value value;
  } members[] = {
      {"enqueued", IntValue((int32_t)counters.pushed)},
      {"dequeued", IntValue((int32_t)counters.taken)},
      {"dropped", IntValue((int32_t)counters.dropped)},
      {"hasPending", BoolValue(pending)},
  };
  for (const auto& member : members) DefineConstant(&map->entries, member.name, member.value);
  return Pop();
}

Value ResetIntStats(int argCount, Value*) {
  if (argCount != 0) return kWrongCount;
  ReadEventCounters(true);
  return TRUE_VAL;
}

const NativeEntry kMqttFunctions[] = {
    {"publish", Publish}, {"subscribe", Subscribe}, {"callback", Callback},           {"isConnect", IsConnect},
    {"pubinfo", PubInfo}, {"intStats", IntStats},   {"resetIntStats", ResetIntStats},
};

}  // namespace

bool MqttStart(const char* server, int port) {
  MqttState& state = State();
  // While started, a second call is refused, so at most one client thread runs.
  if (state.started) return false;
  state.server = server;
  state.port = port;
  SetEventHandler(EVENT_MQTT_MESSAGE, DispatchMqttEvent);

  // The connectivity check is the broker connection itself; a bounded number of
  // attempts, then the client thread goes on trying in the background.
  int socket = -1;
  for (int attempt = 0; attempt < kStartAttempts && socket < 0; attempt++) {
    // Each attempt gets a third of the timeout: 10000 / 3 gives 3333 ms, with a 200 ms pause after
    // each failure.
    socket = TcpConnect(state.server, state.port, kConnectTimeoutMs / kStartAttempts);
    if (socket < 0) {
      std::fprintf(stderr, "Failed to open socket: connection to %s:%d failed\n", server, port);
      SleepMs(200);
    }
  }
  state.client.Start(socket, kClientId, kKeepAliveSeconds);
  // Polls Sync every 10 ms until the broker accepts, an error occurs or 3000 ms (300 steps) pass.
  for (int waited = 0; waited < kConnackWaitMs && state.client.Sync() == MQTT_OK && !state.client.connected();
       waited += 10) {
    SleepMs(10);
  }
  if (state.client.error() != MQTT_OK) {
    std::fprintf(stderr, "error: %s\n", MqttErrorText(state.client.error()));
  }
  // Cleared before the thread starts, so a stop left from an earlier MqttStop does not end the new
  // thread at once.
  state.stop = false;
  state.thread = std::thread(MqttClientThread);
  state.started = true;
  std::printf("ZORV MQTT is ready to begin publishing the time.\n");
  std::printf("\nZORV MQTT Connected to server %s\n", server);
  std::fflush(stdout);
  return false;
}

void MqttStop() {
  MqttState& state = State();
  if (!state.started) return;
  state.stop = true;
  // The thread is joined before Disconnect, so it cannot run Sync or reconnect on a client being
  // disconnected.
  if (state.thread.joinable()) state.thread.join();
  state.client.Disconnect();
  state.started = false;
}

ObjModule* OpenMqttModule() {
  // The handler is also set here, so messages dispatch whichever of this and MqttStart runs.
  SetEventHandler(EVENT_MQTT_MESSAGE, DispatchMqttEvent);
  ObjModule* module = BeginModule("MQTT");
  DefineNatives(&module->members, kMqttFunctions);
  EndModule();
  return module;
}
