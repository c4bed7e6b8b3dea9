/*
 * Fills a table of libcurl functions from the shared library on the first curlApi() call, and
 * hands out that same table afterwards; the pointers are complete only when `loaded` is true.
 */
#include "platform/curl_api.hpp"

#include <type_traits>

#include "platform/platform.hpp"

namespace varnix::platform {

const CurlApi& curlApi() {
  static const CurlApi api = [] {
    CurlApi c{};
    void* lib = loadLibrary("libcurl.so.4");
    if (!lib) return c;
    auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(librarySymbol(lib, name));
      return fn != nullptr;
    };
    // The chain stops at the first missing symbol, and `loaded` is then false.
    c.loaded = bind(c.global_init, "curl_global_init") && bind(c.easy_init, "curl_easy_init") &&
               bind(c.easy_setopt, "curl_easy_setopt") && bind(c.easy_perform, "curl_easy_perform") &&
               bind(c.easy_getinfo, "curl_easy_getinfo") && bind(c.easy_cleanup, "curl_easy_cleanup") &&
               bind(c.easy_strerror, "curl_easy_strerror") && bind(c.slist_append, "curl_slist_append") &&
               bind(c.slist_free_all, "curl_slist_free_all");
    // Runs once, inside the static's initialisation.
    if (c.loaded) c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return api;
}

}  // namespace varnix::platform
