// libcurl, loaded on first use. The VM links none of libcurl's thirty-odd
// libraries, so a program that never makes a request starts without loading
// them. These definitions stand for libcurl's own and forward to it; without
// the library every call fails as libcurl does when it cannot start.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <type_traits>

namespace {

struct CurlApi {
  CURLcode (*globalInit)(long);
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyPerform)(CURL*);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  void (*easyCleanup)(CURL*);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
  void (*free)(void*);
  CURLU* (*url)();
  CURLUcode (*urlSet)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*urlGet)(CURLU*, CURLUPart, char**, unsigned int);
  void (*urlCleanup)(CURLU*);
};

template <typename F>
bool Bind(void* library, const char* name, F* slot) {
  *slot = reinterpret_cast<F>(dlsym(library, name));
  return *slot != nullptr;
}

// Null when libcurl (or one of its functions) cannot be found.
const CurlApi* Api() {
  static CurlApi api;
  static const CurlApi* loaded = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    bool ok = Bind(library, "curl_global_init", &api.globalInit) && Bind(library, "curl_easy_init", &api.easyInit) &&
              Bind(library, "curl_easy_setopt", &api.easySetopt) &&
              Bind(library, "curl_easy_perform", &api.easyPerform) &&
              Bind(library, "curl_easy_getinfo", &api.easyGetinfo) &&
              Bind(library, "curl_easy_cleanup", &api.easyCleanup) &&
              Bind(library, "curl_slist_append", &api.slistAppend) &&
              Bind(library, "curl_slist_free_all", &api.slistFreeAll) && Bind(library, "curl_free", &api.free) &&
              Bind(library, "curl_url", &api.url) && Bind(library, "curl_url_set", &api.urlSet) &&
              Bind(library, "curl_url_get", &api.urlGet) && Bind(library, "curl_url_cleanup", &api.urlCleanup);
    if (ok) loaded = &api;
  });
  return loaded;
}

}  // namespace

// libcurl declares its option and information parameters as enumerations before
// the "...": as int-sized enumerations they undergo no promotion, so va_start on
// them is well defined (clang warns about enumerations in general).
static_assert(sizeof(std::underlying_type_t<CURLoption>) == sizeof(int));
static_assert(sizeof(std::underlying_type_t<CURLINFO>) == sizeof(int));
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) { return Api() ? Api()->globalInit(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return Api() ? Api()->easyInit() : nullptr; }

// One argument whose type the option's number range gives, as in libcurl.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  if (!Api()) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = Api()->easySetopt(curl, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = Api()->easySetopt(curl, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = Api()->easySetopt(curl, option, va_arg(args, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = Api()->easySetopt(curl, option, va_arg(args, curl_off_t));
  } else {
    result = Api()->easySetopt(curl, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

CURLcode curl_easy_perform(CURL* curl) { return Api() ? Api()->easyPerform(curl) : CURLE_FAILED_INIT; }

// Every information query takes one pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  if (!Api()) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return Api()->easyGetinfo(curl, info, out);
}

void curl_easy_cleanup(CURL* curl) {
  if (Api()) Api()->easyCleanup(curl);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return Api() ? Api()->slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (Api()) Api()->slistFreeAll(list);
}

void curl_free(void* pointer) {
  if (Api()) Api()->free(pointer);
}

CURLU* curl_url() { return Api() ? Api()->url() : nullptr; }

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
  return Api() ? Api()->urlSet(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
  return Api() ? Api()->urlGet(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_url_cleanup(CURLU* url) {
  if (Api()) Api()->urlCleanup(url);
}

}  // extern "C"
