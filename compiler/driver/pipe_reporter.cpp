/*
 * Builds the JSON bodies of the compile events and sends them to the IDE as frames over
 * compileContext.ideSocket. Each body is composed twice: once with empty text fields to measure
 * its fixed part, then with its texts escaped and cut to share what is left of kMaxEventBody.
 * connect must open the socket before anything is sent, because sends without an open socket do
 * nothing. A send that times out closes the socket, so every later event of the compile is dropped
 * quietly.
 */
#include "compiler/driver/pipe_reporter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

#include "compiler/compile_context.h"
#include "compiler/driver/stdout_queue.h"
#include "platform/local_socket.h"

namespace {


constexpr std::string_view kCutMark = "...";

bool isUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Escapes text, keeping at most budget bytes of output; a cut text ends in
// kCutMark and never splits a UTF-8 sequence or an escape.
std::string escapeWithin(std::string_view text, size_t budget) {
  // Cutting works on the raw text one UTF-8 sequence (a lead byte and its continuation bytes) at a
  // time, escaping each piece, so an escape or a multi-byte character is either kept whole or
  // dropped whole.
  std::string whole = IdeReporter::escapeJson(text);
  if (whole.size() <= budget) return whole;
  if (budget < kCutMark.size()) return std::string();
  // Example: a text of 10 plain bytes with budget 8 leaves room for 5, giving the first five bytes
  // followed by the cut mark, 8 bytes in all. The result never exceeds budget.
  size_t room = budget - kCutMark.size();
  std::string cut;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start + 1;
    while (end < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[end]))) ++end;
    std::string piece = IdeReporter::escapeJson(text.substr(start, end - start));
    if (cut.size() + piece.size() > room) break;
    cut += piece;
    start = end;
  }
  return cut + std::string(kCutMark);
}

// Escapes the texts so that together they take at most budget bytes: texts
// that fit an equal share keep their length, the others share what is left.
std::vector<std::string> escapeAllWithin(const std::vector<std::string_view>& texts, size_t budget) {
  // Texts are handled from the shortest escaped size up. Each gets an equal share of what remains,
  // and whatever it leaves unused passes on to the longer texts. Example: budget 100 with sizes 10
  // and 200 keeps the first whole (share 50), and the second gets the remaining 90. remaining
  // cannot go below zero, because escapeWithin returns no more than it is given.
  std::vector<size_t> sizes;
  for (std::string_view text : texts) sizes.push_back(IdeReporter::escapeJson(text).size());
  std::vector<size_t> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] < sizes[b]; });
  std::vector<std::string> escaped(texts.size());
  size_t remaining = budget;
  for (size_t k = 0; k < order.size(); ++k) {
    size_t index = order[k];
    size_t share = remaining / (order.size() - k);
    escaped[index] = escapeWithin(texts[index], std::min(sizes[index], share));
    remaining -= escaped[index].size();
  }
  return escaped;
}

// Builds a body whose text fields are cut so that it fits the IDE's limit.
// compose receives the escaped fields in the order of texts.
template <typename Compose>
std::string fittedBody(const std::vector<std::string_view>& texts, Compose compose) {
  std::vector<std::string> empty(texts.size());
  // With empty fields the composed body is just its fixed part. When that alone reaches the limit
  // the budget is 0, and every text field comes out empty.
  size_t fixedSize = compose(empty).size();
  size_t budget = fixedSize < kMaxEventBody ? kMaxEventBody - fixedSize : 0;
  return compose(escapeAllWithin(texts, budget));
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string member(std::string_view name, std::string_view jsonValue) {
  return quoted(name) + ":" + std::string(jsonValue);
}

std::string orNull(std::string_view path) { return path.empty() ? std::string("null") : std::string(path); }

// Length of the well-formed UTF-8 sequence at text[i], or 0 when there is none.
size_t utf8SequenceLength(std::string_view text, size_t i) {
  // Reading past the end yields 0, which fails both the second-byte range and the continuation
  // test, so a sequence cut short by the end of the text counts as malformed.
  const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  // Narrowing the second byte after E0, ED, F0 and F4 follows the UTF-8 standard. It rejects
  // overlong forms, UTF-16 surrogates and code points above U+10FFFF. Leads 80 to C1 and F5 upward
  // fail at once.
  unsigned low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (!isUtf8Continuation(static_cast<unsigned char>(byte(i + k)))) return 0;
  return length;
}

}  // namespace

// Defaults: up to 50 connection attempts with 100 ms between them.
int IdeReporter::connectAttempts = 50;
int IdeReporter::retryDelayMs = 100;
// Generous for an IDE that is busy, short against one that never reads.
int IdeReporter::sendTimeoutMs = 5000;

std::string IdeReporter::escapeJson(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  // i advances by a whole sequence for valid UTF-8 and by one byte otherwise, so the byte after a
  // stray byte is examined afresh.
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          // The IDE parses the body as JSON, which has no raw control characters.
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else if (size_t length = utf8SequenceLength(text, i)) {
          out.append(text.substr(i, length));
          i += length;
          continue;
        } else {
          out += "\xEF\xBF\xBD";  // the IDE decodes UTF-8: a stray byte becomes U+FFFD
        }
    }
    ++i;
  }
  return out;
}

std::string IdeReporter::progressBody(int32_t percentage, std::string_view status) {
  return fittedBody({status}, [&](const std::vector<std::string>& text) {
    return "{" + member("event", quoted("EVENT_COMPILE_PROGRESS")) + "," +
           member("progress", std::to_string(percentage)) + "," +
           member("statusMessage", quoted(text[0])) + "}";
  });
}

std::string IdeReporter::messageBody(std::string_view type, std::string_view file, int32_t line,
                                     int32_t column, std::string_view message) {
  return fittedBody({file, message}, [&](const std::vector<std::string>& text) {
    return "{" + member("event", quoted("EVENT_COMPILE_MESSAGE")) + "," +
           member("type", quoted(type)) + "," + member("file", quoted(text[0])) + "," +
           member("line", std::to_string(line)) + "," + member("column", std::to_string(column)) +
           "," + member("message", quoted(text[1])) + "}";
  });
}

std::string IdeReporter::completeBody(bool success, int32_t errorCount, int64_t durationMs,
                                      std::string_view outputFile, std::string_view debugFile) {
  std::string output = orNull(outputFile);
  std::string debug = orNull(debugFile);
  return fittedBody({output, debug}, [&](const std::vector<std::string>& text) {
    return "{" + member("event", quoted("EVENT_COMPILE_COMPLETE")) + "," +
           member("status", quoted(success ? "success" : "failure")) + "," +
           member("errorCount", std::to_string(errorCount)) + "," + member("warningCount", "0") +
           "," + member("durationMs", std::to_string(durationMs)) + "," +
           member("outputFile", quoted(text[0])) + "," + member("debugFile", quoted(text[1])) + "}";
  });
}

bool IdeReporter::connect(const std::string& pipeName) {
  std::string path = zorv::LocalSocketPath(pipeName);
  std::printf(" \xC3\x9B Conectando con el IDE via %s...\n", path.c_str());
  // The message is pushed out before the retries, which can pause for seconds.
  stdout_queue::Flush();
  int errorCode = 0;
  // Only an absent socket is retried: any other error stops at once. No pause follows the last
  // attempt, so the defaults wait at most 49 × 100 ms. errorCode reports the last attempt.
  for (int attempt = 1; attempt <= connectAttempts; ++attempt) {
    compileContext.ideSocket = zorv::ConnectLocalSocket(path, &errorCode, sendTimeoutMs);
    if (compileContext.ideSocket.isOpen() || !zorv::LocalSocketIsAbsent(errorCode)) break;
    if (attempt < connectAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(retryDelayMs));
  }
  if (!compileContext.ideSocket.isOpen()) {
    std::fprintf(stderr, "[Error] No se pudo conectar con el IDE. Codigo: %d\n", errorCode);
    return false;
  }
  std::printf(" \xC3\x9B Conexion con el IDE establecida.\n");
  return true;
}

bool IdeReporter::isConnected() { return compileContext.ideSocket.isOpen(); }

void IdeReporter::close() { compileContext.ideSocket.close(); }

void IdeReporter::sendFrame(const std::string& body) {
  if (!compileContext.ideSocket.isOpen()) return;
  uint32_t size = static_cast<uint32_t>(body.size());
  // The length goes out least significant byte first. A 300-byte body sends 2C 01 00 00.
  unsigned char count[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                            static_cast<unsigned char>(size >> 16),
                            static_cast<unsigned char>(size >> 24)};
  // A short send counts as a failure. The body is sent only after the whole length has gone, so
  // the IDE never sees a body without its length.
  if (compileContext.ideSocket.send(count, sizeof count) != static_cast<long>(sizeof count)) {
    std::fprintf(stderr, "[Error] Fallo al enviar la longitud del mensaje al IDE. Codigo: %d\n", errno);
    stopWhenTimedOut();
    return;
  }
  if (compileContext.ideSocket.send(body.data(), body.size()) != static_cast<long>(body.size())) {
    std::fprintf(stderr, "[Error] Fallo al enviar el cuerpo del mensaje al IDE. Codigo: %d\n", errno);
    stopWhenTimedOut();
  }
}

// An IDE that does not read (or never accepted) gets no more events.
void IdeReporter::stopWhenTimedOut() {
  // Only a would-block result, meaning the send timeout ran out, closes the socket. After other
  // send errors the socket stays open and later events are still attempted.
  if (errno != EAGAIN && errno != EWOULDBLOCK) return;
  std::fprintf(stderr, "[Error] El IDE no recibe los mensajes en %d ms; no se envian mas eventos.\n", sendTimeoutMs);
  compileContext.ideSocket.close();
}

void IdeReporter::sendProgress(int32_t percentage, std::string_view status) {
  sendFrame(progressBody(percentage, status));
}

void IdeReporter::sendMessage(std::string_view type, std::string_view file, int32_t line,
                              int32_t column, std::string_view message) {
  sendFrame(messageBody(type, file, line, column, message));
}

void IdeReporter::sendComplete(bool success, int32_t errorCount, int64_t durationMs,
                               std::string_view outputFile, std::string_view debugFile) {
  sendFrame(completeBody(success, errorCount, durationMs, outputFile, debugFile));
}
