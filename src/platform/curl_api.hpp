#pragma once
// The libcurl functions the HTTP client uses. Where they come from is the
// system's business: loaded on first use here on Linux (libcurl and the
// libraries behind it would otherwise slow down every start), linked into the
// program on Windows so that it needs no DLL beside it.
#include <curl/curl.h>

namespace varnix::platform {

struct CurlApi {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  bool loaded = false;  // false: libcurl is missing, no request can be made
};

// The functions, with curl_global_init done once.
const CurlApi& curlApi();

}  // namespace varnix::platform
