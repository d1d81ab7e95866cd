// libzorv_http.so: HttpPerform on libcurl, linked the ordinary way. Its one
// exported symbol is the entry point that the loader in http_client.cpp finds.
#include <curl/curl.h>

#include <mutex>

#include "platform/net/http_client.h"

namespace {

// curl_global_init is not thread safe, so it runs once per process, on the first request.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Carries the response being filled and its byte cap into AppendBody through CURLOPT_WRITEDATA.
struct BodySink {
  HttpResponse* response;
  size_t limit;
};

// Returning less than was given stops the transfer (CURLE_WRITE_ERROR).
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  BodySink* sink = (BodySink*)user;
  const size_t bytes = size * count;
  // The body never exceeds the limit, so the subtraction cannot wrap. e.g. with limit 100 and body
  // 90, a 20-byte chunk is refused whole, and body stays at 90 bytes.
  if (bytes > sink->limit - sink->response->body.size()) {
    sink->response->bodyTooLarge = true;
    return 0;
  }
  sink->response->body.append(data, bytes);
  return bytes;
}

// Passes only URLs that libcurl itself parses with an http or https scheme and a nonempty host.
// Any other URL leaves the response with created false.
bool IsHttpUrl(const std::string& url) {
  CURLU* handle = curl_url();
  bool ok = false;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      std::string s = scheme;
      ok = (s == "http" || s == "https") && host[0] != '\0';
    }
    // curl_free accepts null, so both parts are freed whether or not both were fetched.
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(handle);
  return ok;
}

// Maps libcurl failures to negative HttpFailure values. A time-out gives 0, so Perform keeps
// whatever status the server had sent: 200 when the body stalled after the headers, 0 when nothing
// arrived.
int FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return HTTP_CONNECTION_ERROR;
    case CURLE_HTTP2:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS: return HTTP_PROTOCOL_ERROR;
    case CURLE_RECV_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_PARTIAL_FILE: return HTTP_READ_ERROR;
    case CURLE_SEND_ERROR:
    case CURLE_READ_ERROR: return HTTP_WRITE_ERROR;
    case CURLE_OPERATION_TIMEDOUT: return 0;  // the wait gave up
    default: return HTTP_GENERIC_ERROR;
  }
}

HttpResponse Perform(const HttpRequest& request) {
  HttpResponse response;
  if (!IsHttpUrl(request.url)) return response;
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return response;
  response.created = true;

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    // Pairs with CR, LF or NUL are dropped, so no name or value can split into a second header
    // line.
    if (!IsSafeHeaderText(name) || !IsSafeHeaderText(value)) continue;
    headers = curl_slist_append(headers, (name + ":" + value).c_str());
  }
  // curl adds "Expect: 100-continue" to larger bodies; a plain request is wanted.
  headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  // A connect time-out of 0 would select libcurl's default, so it is raised to 1 ms; the whole
  // transfer gets one second more than timeoutMs.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, (long)(request.timeoutMs > 0 ? request.timeoutMs : 1));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, (long)request.timeoutMs + 1000L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  BodySink sink{&response, request.maxBodyBytes};
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // CURLOPT_POSTFIELDS keeps the pointer without copying, so request.body must outlive
    // curl_easy_perform. The explicit size lets the body contain NUL bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)request.body.size());
  }

  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  // The status is read even on failure, because a transfer stopped by AppendBody or a time-out may
  // already have received its status line.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (code == CURLE_OK) {
    response.completed = true;
    response.status = (int)status;
  } else {
    int failure = FailureOf(code);
    // e.g. a body over the cap ends with CURLE_WRITE_ERROR, giving HTTP_READ_ERROR with
    // bodyTooLarge set.
    response.status = failure != 0 ? failure : (int)status;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}

}  // namespace

// C linkage and default visibility keep this name findable in the loaded library. It assigns over
// *response, replacing the caller's defaults.
extern "C" __attribute__((visibility("default"))) void ZorvHttpPerform(const HttpRequest* request,
                                                                       HttpResponse* response) {
  *response = Perform(*request);
}
