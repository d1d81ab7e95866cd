// Blocking HTTP and HTTPS requests on libcurl. Only http and https are allowed
// (redirects too, at most 10); TLS verification stays on.
//
// libcurl and its thirty-odd libraries are linked by a library of our own,
// libzorv_http.so (net/curl/), which HttpPerform loads on its first request:
// a program that never makes one starts without them.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Responses longer than this are cut off and fail: a body becomes one string
// of the script, and a peer must not make it grow without end.
constexpr size_t kHttpMaxBodyBytes = 16u << 20;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int timeoutMs = 5000;  // connect time-out; the whole request may take 1 s more
  std::string userAgent = "ZORV/0.89.0";
  size_t maxBodyBytes = kHttpMaxBodyBytes;
};

enum HttpFailure : int {
  HTTP_CONNECTION_ERROR = -1,
  HTTP_PROTOCOL_ERROR = -2,
  HTTP_READ_ERROR = -3,
  HTTP_WRITE_ERROR = -4,
  HTTP_GENERIC_ERROR = -5,
};

struct HttpResponse {
  bool created = false;  // false: the URL was refused before any request
  bool completed = false;  // false: timed out or ended before the body was complete
  int status = 0;  // HTTP status, a negative HttpFailure, or 0
  bool bodyTooLarge = false;  // the body passed maxBodyBytes: the transfer was stopped
  std::string body;
};

// Without the HTTP library every response is one that was never created.
HttpResponse HttpPerform(const HttpRequest& request);

// True when the text may go into a header line (no CR, LF or NUL).
inline bool IsSafeHeaderText(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// The HTTP library's one entry point.
constexpr const char* kHttpLibraryFile = "libzorv_http.so";
constexpr const char* kHttpPerformSymbol = "ZorvHttpPerform";
typedef void (*HttpPerformFn)(const HttpRequest* request, HttpResponse* response);
