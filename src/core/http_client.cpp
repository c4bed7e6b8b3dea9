#include "core/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "platform/platform.hpp"

namespace varnix {

namespace {

// libcurl and the thirty libraries behind it are loaded when the first
// request is made, not at every start of the launcher.
struct Curl {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  bool loaded = false;
};

const Curl& curlApi() {
  static const Curl api = [] {
    Curl c{};
    void* lib = platform::loadLibrary("libcurl.so.4");
    if (!lib) return c;
    auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(platform::librarySymbol(lib, name));
      return fn != nullptr;
    };
    c.loaded = bind(c.global_init, "curl_global_init") && bind(c.easy_init, "curl_easy_init") &&
               bind(c.easy_setopt, "curl_easy_setopt") && bind(c.easy_perform, "curl_easy_perform") &&
               bind(c.easy_getinfo, "curl_easy_getinfo") && bind(c.easy_cleanup, "curl_easy_cleanup") &&
               bind(c.easy_strerror, "curl_easy_strerror") && bind(c.slist_append, "curl_slist_append") &&
               bind(c.slist_free_all, "curl_slist_free_all");
    if (c.loaded) c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return api;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  std::string_view line(data, size * count);
  auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
  if (line.starts_with("HTTP/")) headers->clear();  // a new answer after a redirect
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    headers->emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

}  // namespace

std::string HttpClientResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(a) == std::tolower(b);
        })) {
      return v;
    }
  }
  return {};
}

std::expected<HttpClientResponse, std::string> httpRequest(const HttpClientRequest& req) {
  const Curl& c = curlApi();
  if (!c.loaded) return std::unexpected(std::string("HTTP-Client nicht verfügbar: libcurl fehlt."));
  CURL* curl = c.easy_init();
  if (!curl) return std::unexpected(std::string("curl: init failed"));
  HttpClientResponse res;
  curl_slist* headers = nullptr;
  for (const auto& [k, v] : req.headers) headers = c.slist_append(headers, (k + ": " + v).c_str());

  c.easy_setopt(curl, CURLOPT_URL, req.url.c_str());
  c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));
  c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
  c.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  c.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (req.acceptGzip) c.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  c.easy_setopt(curl, CURLOPT_WRITEDATA, &res.body);
  c.easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  c.easy_setopt(curl, CURLOPT_HEADERDATA, &res.headers);
  if (headers) c.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (req.method == "HEAD") {
    c.easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (req.method != "GET" || !req.body.empty()) {
    c.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    c.easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.data());
    c.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  }

  CURLcode rc = c.easy_perform(curl);
  if (rc == CURLE_OK) c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &res.status);
  c.slist_free_all(headers);
  c.easy_cleanup(curl);
  if (rc != CURLE_OK) return std::unexpected(std::string(c.easy_strerror(rc)));
  return res;
}

}  // namespace varnix
