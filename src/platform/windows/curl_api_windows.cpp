// libcurl is linked in statically (TLS through Windows' own Schannel and its
// certificate store), so the program needs no DLL beside it.
#include "platform/curl_api.hpp"

namespace varnix::platform {

const CurlApi& curlApi() {
  static const CurlApi api = [] {
    CurlApi c{&curl_global_init, &curl_easy_init,     &curl_easy_setopt,  &curl_easy_perform,
              &curl_easy_getinfo, &curl_easy_cleanup, &curl_easy_strerror, &curl_slist_append,
              &curl_slist_free_all, true};
    c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return api;
}

}  // namespace varnix::platform
