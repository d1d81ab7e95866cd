// The compiler's side of the IDE's socket: compile events as frames of a
// u32 little-endian body length (one message) and a JSON body (one message).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The IDE reads bodies of 1 to 4095 bytes; longer texts are cut to fit.
constexpr size_t kMaxEventBody = 4095;

class IdeReporter {
 public:
  // Connects to the IDE's socket NAME (see zorv::LocalSocketPath), retrying
  // while it is not there yet. Prints its progress; false when not connected.
  static bool connect(const std::string& pipeName);
  static bool isConnected();
  static void close();

  static void sendProgress(int32_t percentage, std::string_view status);
  static void sendMessage(std::string_view type, std::string_view file, int32_t line,
                          int32_t column, std::string_view message);
  static void sendComplete(bool success, int32_t errorCount, int64_t durationMs,
                           std::string_view outputFile, std::string_view debugFile);
  static void sendFrame(const std::string& body);

  // Event bodies, each at most kMaxEventBody bytes.
  static std::string progressBody(int32_t percentage, std::string_view status);
  static std::string messageBody(std::string_view type, std::string_view file, int32_t line,
                                 int32_t column, std::string_view message);
  static std::string completeBody(bool success, int32_t errorCount, int64_t durationMs,
                                  std::string_view outputFile, std::string_view debugFile);

  static std::string escapeJson(std::string_view text);

  // Attempts and pause of connect(); tests shorten them.
  static int connectAttempts;
  static int retryDelayMs;
  // A send the IDE does not take within this time ends the events of this
  // compile: the compile goes on and finishes without them.
  static int sendTimeoutMs;

 private:
  static void stopWhenTimedOut();
};
