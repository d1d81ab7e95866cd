/*
 * Forwards each request to the HTTP library's entry point, which is resolved once per process on
 * first use. When that entry point is not found, every call returns the default response, with
 * created false.
 */
#include "platform/net/http_client.h"

#include <mutex>

#include "platform/on_demand_library.h"

namespace {

HttpPerformFn LoadHttpLibrary() {
  static HttpPerformFn perform = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = OpenOnDemandLibrary(kHttpLibraryFile, nullptr);
    perform = reinterpret_cast<HttpPerformFn>(OnDemandSymbol(library, kHttpPerformSymbol));
  });
  return perform;
}

}  // namespace

HttpResponse HttpPerform(const HttpRequest& request) {
  HttpResponse response;
  HttpPerformFn perform = LoadHttpLibrary();
  if (perform != nullptr) perform(&request, &response);
  return response;
}
