// The link to the IDE: connection, the reader thread, the command ring, the
// wait loop, command dispatch and event frames.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "vm/debugger/client.h"
#include "vm/debugger/debugger.h"
#include "vm/debugger/variables.h"
#include "vm/launch.h"
#include "vm/vm.h"

namespace {

// Receive timeout for each pass of the reader loop. It also bounds how long the reader takes to
// notice that threadRunning went false, which keeps it well inside kReaderStopTimeoutMs.
constexpr int kReaderPollMs = 100;
constexpr int kPausedPollMs = 10;
// Total time one DebuggerSendEvent may spend waiting for the socket to become writable again.
constexpr int kSendTimeoutMs = 1000;
// How long DebuggerShutdown waits for the reader to report readerFinished before detaching it.
constexpr int kReaderStopTimeoutMs = 2000;

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// commandsWaiting is what the line hook polls with a relaxed load. A value of 1 makes the next
// hooked instruction call DebuggerRunQueuedCommands, either because commands are queued or because
// the link is lost.
void SetCommandsWaiting(bool waiting) {
  std::atomic_ref<int32_t>(vm.debugger.commandsWaiting).store(waiting ? 1 : 0, std::memory_order_relaxed);
}

// Replaces every slot with an empty command to release its text, then zeroes the indices. It holds
// ringLock because the reader thread may be enqueuing at the same moment.
void ClearRing(DebuggerClient& client) {
  std::lock_guard<std::mutex> hold(client.ringLock);
  for (QueuedCommand& entry : client.ring) entry = QueuedCommand{};
  client.head = client.tail = client.count = 0;
}

// Puts the client into a fresh state for a new connection. lastOffset and lastLine start at -1 so
// the first hooked instruction never matches a cached position. The link and the reader thread are
// left untouched.
void ResetState(DebuggerClient& client) {
  ClearRing(client);
  client.linkLost = false;
  client.breakpoints.clear();
  client.info.Clear();
  client.stepStartDepth = 0;
  client.stopFunction = nullptr;
  client.stopLine = 0;
  client.lastFunction = nullptr;
  client.lastRecord = nullptr;
  client.lastOffset = -1;
  client.lastLine = -1;
  client.lastSource = nullptr;
  vm.debugger.breakpointCount = 0;
  vm.debugger.infoLoaded = false;
  SetCommandsWaiting(false);
}

// Sets commandsWaiting even when the ring is empty. The line hook then enters
// DebuggerRunQueuedCommands, which drains what is left and ends debugging.
void MarkLinkLost(DebuggerClient& client) {
  std::lock_guard<std::mutex> hold(client.ringLock);
  client.linkLost = true;
  SetCommandsWaiting(true);
}

// Whether the IDE closed its end. A message socket reads an empty message and
// the end of the link alike; only the latter marks the socket hung up.
bool PeerHungUp(int fd) {
  // A zero timeout only samples the current state. POLLRDHUP is requested explicitly, while HUP,
  // ERR and NVAL are always reported.
  pollfd entry{fd, POLLRDHUP, 0};
  return poll(&entry, 1, 0) != 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Receives messages until told to stop or the IDE goes away. A message longer
// than a frame arrives cut short and is dropped whole: its tail is never read
// as a command of its own.
void ReaderThread(DebuggerClient* client) {
  uint8_t buffer[kDebugFrameMax];
  // DebuggerShutdown clears threadRunning. The flag is rechecked each time receive returns, so at
  // least every kReaderPollMs.
  while (client->threadRunning.load()) {
    bool truncated = false;
    const long received = client->link.receive(buffer, sizeof buffer, kReaderPollMs, &truncated);
    if (received < 0) {
      // Timeouts and interrupted waits just end a poll interval. Any other error ends the link.
      if (errno == ETIMEDOUT || errno == EINTR || errno == EAGAIN) continue;
      MarkLinkLost(*client);
      break;
    }
    // A zero-length result from a link that is still open goes on to parsing like any other
    // message.
    if (received == 0 && PeerHungUp(client->link.fd())) {
      MarkLinkLost(*client);
      break;
    }
    DebugFrame frame;
    if (truncated || !ParseDebugFrame(buffer, (size_t)received, &frame)) continue;
    // The result is not checked, so when the ring is full the command is dropped.
    DebuggerEnqueueCommand(frame.code, frame.payload, frame.length);
  }
  // The flag is set and notified under readerDoneLock so that the wait_for predicate in
  // DebuggerShutdown cannot miss it.
  std::lock_guard<std::mutex> hold(client->readerDoneLock);
  client->readerFinished = true;
  client->readerDone.notify_all();
}

// The IDE has gone: the program runs on without a debugger.
void EndDebuggingOnLostLink() {
  Say("VM: Lost the connection to the IDE. Continuing without debugging.\n");
  // With debugMode off, the dispatch loops and the hook stop acting. Clearing commandsWaiting
  // keeps the hook from calling back in.
  vm.debugger.debugMode = false;
  SetCommandsWaiting(false);
}

// An empty reply from the builder is answered with the fallback error JSON instead of an empty
// frame.
void SendReply(uint8_t code, const std::string& reply, const char* fallback) {
  if (reply.empty()) {
    DebuggerSendEvent(code, fallback);
  } else {
    DebuggerSendEvent(code, reply.c_str());
  }
}

// Recomputes the remaining time on each round so retries after EINTR never run past the deadline.
// Because the cast truncates, under 1 ms left counts as 0 and returns false. It also returns false
// on any poll error other than EINTR.
bool WaitWritable(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLOUT, 0};
    const int ready = poll(&entry, 1, (int)left.count());
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

// Creates the client on first call and returns the same object afterwards. DebuggerShutdown checks
// the raw pointer first so that it does not create one.
DebuggerClient& Client() {
  if (vm.debugger.client == nullptr) vm.debugger.client = new DebuggerClient();
  return *vm.debugger.client;
}

// Called from the reader thread. tail is the next slot to write and head the next to read; count
// tells full from empty when they are equal. With kCommandRingSize 8 and count 8, the call returns
// false and the command is lost. A null text is stored as an empty string whatever the length.
bool DebuggerEnqueueCommand(int32_t code, const char* text, size_t length) {
  DebuggerClient& client = Client();
  {
    std::lock_guard<std::mutex> hold(client.ringLock);
    if (client.count == kCommandRingSize) return false;
    QueuedCommand& entry = client.ring[client.tail];
    entry.code = code;
    entry.text.assign(text != nullptr ? text : "", text != nullptr ? length : 0);
    client.tail = (client.tail + 1) % kCommandRingSize;
    client.count++;
    SetCommandsWaiting(true);
  }
  return true;
}

// Runs on the VM thread and moves the oldest command out, then blanks its slot. commandsWaiting is
// cleared only once the ring is empty and the link is intact, so a lost link keeps the hook coming
// back.
bool DebuggerTakeCommand(QueuedCommand* command) {
  DebuggerClient& client = Client();
  std::lock_guard<std::mutex> hold(client.ringLock);
  if (client.count == 0) {
    if (!client.linkLost) SetCommandsWaiting(false);
    return false;
  }
  *command = std::move(client.ring[client.head]);
  client.ring[client.head] = QueuedCommand{};
  client.head = (client.head + 1) % kCommandRingSize;
  client.count--;
  if (client.count == 0 && !client.linkLost) SetCommandsWaiting(false);
  return true;
}

void DebuggerRunQueuedCommands() {
  QueuedCommand command;
  while (vm.debugger.debugMode && DebuggerTakeCommand(&command)) DebuggerDispatchCommand(command.code, command.text);
  // Commands queued before the link broke have run; nothing more can come.
  if (vm.debugger.debugMode && Client().linkLost) EndDebuggingOnLostLink();
}

// Steps run in order: reset, enter paused debug mode, connect, start the reader, load debug info
// (which needs debugMode set), then send READY. It returns false only when the socket or the
// thread cannot start; failing to load the info or send READY still returns true.
bool DebuggerConnect(const char* pipeName, const char* programPath) {
  DebuggerClient& client = Client();
  ResetState(client);
  vm.debugger.debugMode = true;
  vm.debugger.runMode = DEBUG_PAUSED;

  const std::string path = zorv::LocalSocketPath(pipeName != nullptr ? pipeName : kDefaultDebugPipeName);
  std::printf("VM: Connecting as CLIENT to pipe: %s\n", path.c_str());
  std::fflush(stdout);
  int error = 0;
  // Refuses a server of another user: the IDE's socket is the user's own.
  client.link = zorv::ConnectLocalSocket(path, &error);
  if (!client.link.isOpen()) {
    std::printf("VM: Error connecting to pipe as client (%d)\n", error);
    std::fflush(stdout);
    return false;
  }
  Say("VM: Successfully connected to the IDE\n");

  // Both flags are set before the thread starts, so its first loop check sees true and shutdown
  // waits for a real finish.
  client.threadRunning = true;
  client.readerFinished = false;
  try {
    client.reader = std::thread(ReaderThread, &client);
  } catch (const std::system_error&) {
    Say("VM: Error creating processing thread\n");
    client.threadRunning = false;
    // No reader holds the link yet, so it can be closed here.
    client.link.close();
    vm.debugger.debugMode = false;
    return false;
  }

  DebuggerLoadDebugInfo(programPath);
  if (DebuggerSendEvent(EVT_READY, "{\"status\":\"ready\"}")) {
    Say("VM: Evento READY enviado al IDE\n");
  } else {
    Say("VM: Error al enviar evento READY\n");
  }
  return true;
}

// Drops the old info together with the lastFunction and lastRecord caches, because the record
// pointer points into that info. After a successful load, it re-resolves breakpoints that were
// added while no info was loaded and so carry sourceIndex -1.
bool DebuggerLoadDebugInfo(const char* programPath) {
  if (!vm.debugger.debugMode || programPath == nullptr || programPath[0] == '\0') return false;
  DebuggerClient& client = Client();
  client.info.Clear();
  vm.debugger.infoLoaded = false;
  client.lastFunction = nullptr;
  client.lastRecord = nullptr;
  const std::string path = DebugPathOf(programPath);
  std::printf("VM: Attempting to load JSON debug file: %s\n", path.c_str());
  std::fflush(stdout);
  const bool loaded = DebugLoader(path, &client.info);
  std::fflush(stderr);
  if (!loaded) {
    Say("VM: Failed to load JSON debug file\n");
    return false;
  }
  Say("VM: JSON debug file loaded successfully\n");
  vm.debugger.infoLoaded = true;
  for (Breakpoint& breakpoint : client.breakpoints) {
    breakpoint.sourceIndex = ResolveBreakpointSource(client.info, breakpoint.file);
  }
  return true;
}

// Builds header and payload in the shared sendBuffer under sendLock, so frames from different
// threads never interleave. It sends without blocking and with MSG_NOSIGNAL, so a closed peer
// yields EPIPE rather than a signal. When the socket is full, it waits up to kSendTimeoutMs.
bool DebuggerSendEvent(uint8_t code, const char* text) {
  DebuggerClient& client = Client();
  if (!vm.debugger.debugMode || !client.link.isOpen()) return false;
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > kDebugPayloadMax) {
    Say("VM: Error: data too large for the buffer\n");
    return false;
  }
  std::lock_guard<std::mutex> hold(client.sendLock);
  EncodeDebugFrameHeader(code, (uint32_t)length, client.sendBuffer);
  if (length > 0) std::memcpy(client.sendBuffer + kDebugFrameHeader, text, length);
  const size_t total = kDebugFrameHeader + length;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
  for (;;) {
    const ssize_t sent = ::send(client.link.fd(), client.sendBuffer, total, MSG_DONTWAIT | MSG_NOSIGNAL);
    // A short write counts as failure, and the rest of the frame is never sent.
    if (sent >= 0) return (size_t)sent == total;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (WaitWritable(client.link.fd(), deadline)) continue;
      return false;  // the IDE did not take the frame in time
    }
    std::printf("VM: Error starting asynchronous write (%d)\n", errno);
    std::fflush(stdout);
    // Only these errors mark the link lost. Any other error fails just this send.
    if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) MarkLinkLost(client);
    return false;
  }
}

// Blocks the interpreter on the VM thread, dispatching at most one command per 10 ms round; five
// queued commands take about 50 ms. It returns once a command changes runMode or clears debugMode.
// It also returns when the ring is empty and the link is lost.
void DebuggerWaitWhilePaused() {
  Say("VM: Waiting for continue command from IDE...\n");
  DebuggerClient& client = Client();
  while (vm.debugger.debugMode && vm.debugger.runMode == DEBUG_PAUSED) {
    QueuedCommand command;
    if (DebuggerTakeCommand(&command)) {
      DebuggerDispatchCommand(command.code, command.text);
    } else if (client.linkLost) {
      EndDebuggingOnLostLink();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPausedPollMs));
  }
}

// Unknown codes are ignored. Variable requests are answered at once with a reply event, and the
// other commands only change breakpoints or mode flags that the line hook acts on.
void DebuggerDispatchCommand(int32_t code, const std::string& text) {
  DebuggerClient& client = Client();
  switch (code) {
    case CMD_SET_BREAKPOINT:
      if (!text.empty()) DebuggerAddBreakpoint(text);
      break;
    case CMD_REMOVE_BREAKPOINT:
      if (!text.empty()) DebuggerRemoveBreakpoint(text);
      break;
    case CMD_CONTINUE:
      vm.debugger.runMode = DEBUG_RUN;
      break;
    case CMD_STEP_OVER:
      // Records the depth at the moment of the command. If paused at frameCount 3, step over ends
      // on a new line at depth 3 or less, and step out ends below 3.
      client.stepStartDepth = vm.frameCount;
      vm.debugger.runMode = DEBUG_STEP_OVER;
      break;
    case CMD_STEP_INTO:
      vm.debugger.runMode = DEBUG_STEP_INTO;
      break;
    case CMD_STEP_OUT:
      client.stepStartDepth = vm.frameCount;
      vm.debugger.runMode = DEBUG_STEP_OUT;
      break;
    case CMD_GET_VARIABLE:
      SendReply(EVT_VARIABLE_VALUE, DebuggerGetVariable(text),
                "{\"error\":{\"value\":\"internal memory error processing get_variable_path\",\"type\":\"error\"}}");
      break;
    case CMD_GET_VARIABLE_PAGE:
      if (text.empty()) {
        DebuggerSendEvent(EVT_VARIABLE_PAGE,
                          "{\"error\":{\"value\":\"missing page request parameters for path pagination\","
                          "\"type\":\"error\"}}");
      } else {
        SendReply(EVT_VARIABLE_PAGE, DebuggerGetVariablePage(text),
                  "{\"error\":{\"value\":\"internal processing error for get_variable_page_path\",\"type\":\"error\"}}");
      }
      break;
    case CMD_STOP_DEBUGGING:
      vm.debugger.debugMode = false;
      SetCommandsWaiting(false);
      break;
    default:
      break;
  }
}

// Clears threadRunning and waits up to 2 s for the reader to signal. If it signalled, the thread
// is joined and the link closed. Otherwise the thread is detached and the link left open, because
// the detached reader still reads it. The client object itself is kept.
void DebuggerShutdown() {
  if (vm.debugger.client == nullptr) return;  // never connected
  DebuggerClient& client = Client();
  bool readerStopped = true;
  if (client.reader.joinable()) {
    client.threadRunning = false;
    std::unique_lock<std::mutex> hold(client.readerDoneLock);
    readerStopped = client.readerDone.wait_for(hold, std::chrono::milliseconds(kReaderStopTimeoutMs),
                                               [&] { return client.readerFinished; });
    hold.unlock();
    if (readerStopped) {
      client.reader.join();
    } else {
      Say("VM: Warning: Could not wait for the thread to finish\n");
      client.reader.detach();  // it still reads the socket: leave that open
    }
  }
  ClearRing(client);
  if (readerStopped) client.link.close();
  client.breakpoints.clear();
  client.info.Clear();
  vm.debugger.breakpointCount = 0;
  vm.debugger.infoLoaded = false;
  vm.debugger.debugMode = false;
  SetCommandsWaiting(false);
}

// Fills the VM's hook tables with these functions. The VM reaches the debugger only through them,
// so this must run before it calls connect.
void InstallDebuggerClient() {
  vm.debuggerClient.connect = DebuggerConnect;
  vm.debuggerClient.loadDebugInfo = DebuggerLoadDebugInfo;
  vm.debuggerClient.waitWhilePaused = DebuggerWaitWhilePaused;
  vm.debuggerClient.sendEvent = DebuggerSendEvent;
  vm.debuggerClient.shutdown = DebuggerShutdown;
  vm.debugger.lineHook = DebuggerLineHook;
  vm.debugger.sourceFileOf = DebuggerSourceFileOf;
}
