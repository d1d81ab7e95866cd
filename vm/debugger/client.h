// The VM's debugger client: the link to the IDE, breakpoints and stepping.
//
// Threads. The reader thread only receives: it turns each socket message into
// a queued command (a ring of 32) and raises vm.debugger.commandsWaiting. Every
// command is executed on the interpreter thread: by the line hook before the
// next instruction while the program runs, and by the wait loop while it is
// paused. So breakpoint edits, run-mode changes and variable requests never
// race the interpreter, and events are sent from that one thread.
//
// State. All of it lives in one DebuggerClient per VM, reached through
// vm.debugger.client; `active` is vm.debugger.debugMode and the run mode is
// vm.debugger.runMode, which the core reads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/local_socket.h"
#include "vm/debug_hooks.h"
#include "vm/debugger/debug_info.h"
#include "vm/debugger/wire.h"

struct ObjFunction;

constexpr int kCommandRingSize = 32;

struct QueuedCommand {
  int32_t code;
  std::string text;  // the payload; empty when there was none
};

struct Breakpoint {
  std::string file;  // as the IDE sent it, separators normalised to '/'
  int32_t line;
  int32_t sourceIndex;  // matching source of the debug information, -1 when none
};

struct DebuggerClient {
  zorv::LocalSocket link;
  DebugInfo info;

  // Command ring; the lock guards the ring and nothing else.
  std::mutex ringLock;
  QueuedCommand ring[kCommandRingSize];
  int head = 0;  // oldest entry
  int tail = 0;
  int count = 0;

  std::thread reader;
  std::atomic<bool> threadRunning{false};
  std::atomic<bool> linkLost{false};
  std::mutex readerDoneLock;
  std::condition_variable readerDone;
  bool readerFinished = false;

  std::mutex sendLock;  // one frame at a time through the send buffer
  uint8_t sendBuffer[kDebugFrameMax];

  int32_t stepStartDepth = 0;
  const ObjFunction* stopFunction = nullptr;
  int32_t stopLine = 0;
  std::vector<Breakpoint> breakpoints;

  // Line hook tracking.
  const ObjFunction* lastFunction = nullptr;
  const DebugFunction* lastRecord = nullptr;  // none when the function has no lines
  int64_t lastOffset = -1;
  int32_t lastLine = -1;
  const char* lastSource = nullptr;
};

// The client of this VM, made on first use.
DebuggerClient& Client();

// Link (link.cpp).
bool DebuggerConnect(const char* pipeName, const char* programPath);
void DebuggerShutdown();
bool DebuggerSendEvent(uint8_t code, const char* text);
void DebuggerWaitWhilePaused();
void DebuggerDispatchCommand(int32_t code, const std::string& text);
bool DebuggerEnqueueCommand(int32_t code, const char* text, size_t length);
// Takes the oldest queued command; false when the ring is empty.
bool DebuggerTakeCommand(QueuedCommand* command);
// Executes every queued command (the line hook, while the program runs).
void DebuggerRunQueuedCommands();
bool DebuggerLoadDebugInfo(const char* programPath);

// Breakpoints and stops (stops.cpp).
bool DebuggerAddBreakpoint(const std::string& payload);
void DebuggerRemoveBreakpoint(const std::string& payload);
bool DebuggerLineHook(CallFrame* frame);
bool DebuggerCheckBreakpoint(const ObjFunction* function, const DebugFunction* record, uint32_t offset);
// The source index a breakpoint's file names, -1 when none: the source whose
// whole relative path the file ends with, the longest such source winning.
int32_t ResolveBreakpointSource(const DebugInfo& info, const std::string& file);
// Separators as '/', no leading "./" or '/'.
std::string NormalizeSourcePath(const std::string& path);
const char* DebuggerSourceFileOf(const ObjFunction* function, int offset);
