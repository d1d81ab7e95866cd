// Blocking HTTP and HTTPS requests on libcurl. Only http and https are allowed
// (redirects too, at most 10); TLS verification stays on.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int timeoutMs = 5000;  // connect time-out; the whole request may take 1 s more
  std::string userAgent = "ZORV/0.89.0";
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
  std::string body;
};

HttpResponse HttpPerform(const HttpRequest& request);

// True when the text may go into a header line (no CR, LF or NUL).
bool IsSafeHeaderText(const std::string& text);
