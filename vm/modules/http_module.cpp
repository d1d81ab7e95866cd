// The Http module: GET and POST for scripts. Failures are returned as values,
// never raised; the script asks `status` and `error` for the outcome.
#include <strings.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/http_client.h"
#include "vm/error_codes.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

// Headers set by setHeader are added to every get and post. The timeout is copied into each
// request. lastStatus and lastError describe only the most recent request, for status() and
// error().
struct HttpState : ModuleState {
  std::vector<std::pair<std::string, std::string>> headers;
  int timeoutMs = 10000;
  int lastStatus = 0;
  std::string lastError;
};

HttpState& State() { return ModuleStateOf<HttpState>(NativeModuleIndexOf_Http); }

// These texts are what error() reports. Any status not listed here gives "Network error".
const char* FailureText(int status) {
  switch (status) {
    case HTTP_CONNECTION_ERROR: return "Connection error";
    case HTTP_PROTOCOL_ERROR: return "Protocol error";
    case HTTP_READ_ERROR: return "Read error";
    case HTTP_WRITE_ERROR: return "Write error";
    case HTTP_GENERIC_ERROR: return "Generic error";
    default: return "Network error";
  }
}

Value Perform(HttpRequest& request) {
  HttpState& state = State();
  // The outcome is cleared first so that a failure from an earlier request never shows through
  // after this one.
  state.lastError.clear();
  state.lastStatus = 0;
  request.timeoutMs = state.timeoutMs;
  // Each header option is prepended to the request's list: the wire order is reversed.
  std::reverse(request.headers.begin(), request.headers.end());
  HttpResponse response = HttpPerform(request);
  // A request that could not be created leaves the status at 0.
  if (!response.created) {
    state.lastError = "Invalid URL";
    return NIL_VAL;
  }
  // The status is stored before the size check, so status() still reports the server's code when
  // the body is rejected as too large.
  state.lastStatus = response.status;
  if (response.bodyTooLarge || !FitsInString((int64_t)response.body.size())) {
    state.lastError = "Response too large";
    return NIL_VAL;
  }
  // Any completed response with a positive status counts as success, so a completed 404 returns
  // its body with status 404 and an empty error.
  if (response.completed && response.status > 0) {
    return ObjValue(CopyString(response.body.data(), (int32_t)response.body.size()));
  }
  state.lastError = FailureText(response.status);
  return NIL_VAL;
}

Value Get(int argCount, Value* args) {
  // Misuse is returned as an error value, not raised. A wrong count and a non-string URL both give
  // ERR_INVALID_ARG_NUMBER.
  if (argCount != 1 || !IsString(args[1])) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  HttpRequest request;
  request.url = AsCString(args[1]);
  // The stored list is copied into the request, so the reversal in Perform does not reorder it.
  request.headers = State().headers;
  return Perform(request);
}

Value Post(int argCount, Value* args) {
  if (argCount != 2 && argCount != 3) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  for (int i = 1; i <= argCount; i++) {
    if (!IsString(args[i])) return ErrorValue(ERR_TYPE_MISMATCH);
  }
  HttpRequest request;
  request.method = "POST";
  request.url = AsCString(args[1]);
  request.headers = State().headers;
  // The third argument replaces the JSON default. An empty string adds no Content-Type at all.
  std::string contentType = argCount == 3 ? AsCString(args[3]) : "application/json";
  bool named = false;
  // A Content-Type already set through setHeader wins, matched in any letter case, so
  // "content-type" counts.
  for (const auto& header : request.headers) named |= strcasecmp(header.first.c_str(), "Content-Type") == 0;
  if (!named && !contentType.empty()) request.headers.emplace_back("Content-Type", contentType);
  request.body = AsCString(args[2]);  // up to the first zero byte
  return Perform(request);
}

Value SetHeader(int argCount, Value* args) {
  if (argCount != 2) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  if (!IsString(args[1]) || !IsString(args[2])) return ErrorValue(ERR_TYPE_MISMATCH);
  std::string name = AsCString(args[1]);
  std::string value = AsCString(args[2]);
  // A line break would let the value start a header or a request of its own.
  if (name.empty() || !IsSafeHeaderText(name) || !IsSafeHeaderText(value) || name.find(':') != std::string::npos) {
    return ErrorValue(ERR_INVALID_VALUE);
  }
  for (auto& header : State().headers) {
    // This match is case-sensitive, unlike the Content-Type check in Post, so "Accept" and
    // "accept" become two entries.
    if (header.first == name) {
      header.second = value;
      return TRUE_VAL;
    }
  }
  State().headers.emplace_back(name, value);
  return TRUE_VAL;
}

Value ClearHeaders(int argCount, Value*) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  State().headers.clear();
  return TRUE_VAL;
}

Value Status(int argCount, Value*) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  return IntValue(State().lastStatus);
}

Value Error(int argCount, Value*) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  const std::string& text = State().lastError;
  // After a successful request this returns an empty string.
  return ObjValue(CopyString(text.data(), (int32_t)text.size()));
}

Value Timeout(int argCount, Value* args) {
  if (argCount > 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  if (argCount == 0) return IntValue(State().timeoutMs);
  // Only integer values are accepted, so a double such as 2.5 is a type mismatch.
  if (!IsInt(args[1])) return ErrorValue(ERR_TYPE_MISMATCH);
  // A negative timeout is stored as 0.
  State().timeoutMs = AsInt(args[1]) < 0 ? 0 : AsInt(args[1]);
  return TRUE_VAL;
}

const NativeEntry kHttpFunctions[] = {
    {"get", Get},       {"post", Post},   {"setHeader", SetHeader}, {"clearHeaders", ClearHeaders},
    {"status", Status}, {"error", Error}, {"timeout", Timeout},
};

}  // namespace

ObjModule* OpenHttpModule() {
  ObjModule* module = BeginModule("Http");
  DefineNatives(&module->members, kHttpFunctions);
  EndModule();
  return module;
}
