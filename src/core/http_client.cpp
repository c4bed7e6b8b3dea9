/*
 * Performs a blocking HTTP exchange through a libcurl function table, with a fresh easy handle per
 * call. The options point into locals of the call and into the caller's request, so those must
 * live until the transfer ends. While it runs, callbacks gather the headers and hand the body to
 * the response or the caller's sink, noting in a shared BodyTarget why they stopped. The extra
 * trust store is cached across calls behind a mutex.
 */
#include "core/http_client.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/files.hpp"

#include "platform/curl_api.hpp"
#include "platform/system_info.hpp"

namespace varnix {

namespace {

using Curl = platform::CurlApi;

// Where the body goes: the caller's sink for a successful answer, else the
// response, never more than the cap.
struct BodyTarget {
  const Curl* api;
  CURL* curl;
  const HttpClientRequest* req;
  std::string* body;
  int64_t received = 0;
  bool tooLarge = false;
  bool sinkRefused = false;
  int64_t reported = -1;  // the progress last reported
  bool lengthReported = false;
};

// Returning a count other than n makes libcurl end the transfer with a write error, which is how
// both the size cap and the sink stop it; the flag set beforehand tells httpRequest which one it
// was.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<BodyTarget*>(user);
  size_t n = size * count;
  t->received += static_cast<int64_t>(n);
  // The running total catches bodies that came without an announced length or grew on decoding. A
  // cap of 0 or less means no limit.
  if (t->req->maxBody > 0 && t->received > t->req->maxBody) {
    t->tooLarge = true;
    return 0;
  }
  if (t->req->onBody) {
    // Only a 2xx body goes to the sink; an error page falls through to the response body, so a
    // download target does not receive it.
    long status = 0;
    t->api->easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) {
      // The announced length reaches the progress before the first piece
      // does, so no one watching sees bytes arriving with the total unknown.
      if (t->req->onProgress && !t->lengthReported) {
        t->lengthReported = true;
        curl_off_t length = -1;
        t->api->easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0) t->req->onProgress(0, static_cast<int64_t>(length));
      }
      if (!t->req->onBody(std::string_view(data, n))) {
        t->sinkRefused = true;
        return 0;
      }
      return n;
    }
  }
  t->body->append(data, n);
  return n;
}

int onTransferInfo(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<BodyTarget*>(user);
  // libcurl calls this also when nothing has moved, so equal counts are skipped. Since reported
  // starts at -1, the first call reports even a count of 0.
  if (dlnow != t->reported) {
    t->reported = dlnow;
    t->req->onProgress(static_cast<int64_t>(dlnow), static_cast<int64_t>(dltotal));
  }
  return 0;
}

// The system's certificate authorities plus those of VRNX_CA_FILE, read again
// when the variable changes. Null when it is unset: libcurl then uses its own
// default.
std::shared_ptr<const std::string> extraTrustStore(const Curl& c, CURL* curl) {
  static std::mutex lock;
  static std::string lastFile;
  static std::shared_ptr<const std::string> store;
  const std::string file = platform::environmentValue("VRNX_CA_FILE").value_or("");
  std::lock_guard guard(lock);
  // lastFile starts empty, so an unset variable returns the null store at once. The comparison is
  // by path: new contents under the same path are not read again.
  if (file == lastFile) return store;
  lastFile = file;
  store.reset();
  if (file.empty()) return store;
  std::string pem;
  char* systemFile = nullptr;
  // A CA blob takes the place of libcurl's CA file, so the system's certificates are copied in
  // ahead of the extra ones.
  if (c.easy_getinfo(curl, CURLINFO_CAINFO, &systemFile) == CURLE_OK && systemFile) {
    if (auto sys = readFile(systemFile)) pem = std::move(*sys);
  }
  if (auto more = readFile(file)) pem += "\n" + *more;
  store = std::make_shared<const std::string>(std::move(pem));
  return store;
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
  // Anything but the full count would make libcurl abort, so lines without a colon, such as the
  // closing empty one, are accepted and merely left out.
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
  const Curl& c = platform::curlApi();
  if (!c.loaded) return std::unexpected(std::string("HTTP-Client nicht verfügbar: libcurl fehlt."));
  CURL* curl = c.easy_init();
  if (!curl) return std::unexpected(std::string("curl: init failed"));
  HttpClientResponse res;
  curl_slist* headers = nullptr;
  for (const auto& [k, v] : req.headers) headers = c.slist_append(headers, (k + ": " + v).c_str());

  BodyTarget target{&c, curl, &req, &res.body};
  const char* protocols = req.httpsOnly ? "https" : "http,https";
  c.easy_setopt(curl, CURLOPT_URL, req.url.c_str());
  c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));
  c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeout.count()));
  if (req.stallTimeout.count() > 0) {
    c.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    c.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(req.stallTimeout.count()));
  }
  c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
  c.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  c.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  if (req.maxBody > 0) c.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.maxBody));
  const auto trustStore = extraTrustStore(c, curl);
  if (trustStore) {
    // NOCOPY leaves the certificates where they are, so trustStore has to stay alive through
    // easy_perform; holding the shared_ptr also keeps them when another call swaps the cached
    // store.
    curl_blob blob{const_cast<char*>(trustStore->data()), trustStore->size(), CURL_BLOB_NOCOPY};
    c.easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  }
  if (req.acceptGzip) c.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  // Streamed bodies are files: bigger pieces mean fewer calls and writes.
  if (req.onBody) c.easy_setopt(curl, CURLOPT_BUFFERSIZE, 128L * 1024);
  c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  c.easy_setopt(curl, CURLOPT_WRITEDATA, &target);
  if (req.onProgress) {
    c.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    c.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    c.easy_setopt(curl, CURLOPT_XFERINFODATA, &target);
  }
  c.easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  c.easy_setopt(curl, CURLOPT_HEADERDATA, &res.headers);
  if (headers) c.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (req.method == "HEAD") {
    c.easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (req.method != "GET" || !req.body.empty()) {
    c.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    // libcurl does not copy the body and takes its length from the size option, so it may contain
    // NUL bytes.
    c.easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.data());
    c.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  }

  CURLcode rc = c.easy_perform(curl);
  if (rc == CURLE_OK) c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &res.status);
  // The address belongs to the handle, so it is copied before easy_cleanup frees it.
  if (char* effective = nullptr; c.easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    res.finalUrl = effective;
  }
  c.slist_free_all(headers);
  c.easy_cleanup(curl);
  // An announced length over the cap fails with its own curl code, an unannounced one through
  // tooLarge; both give the same text. The flags come before the general test because a stop by
  // onBody also leaves rc as an error.
  if (target.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) return std::unexpected(std::string(kBodyTooLarge));
  if (target.sinkRefused) return std::unexpected(std::string("Übertragung abgebrochen"));
  if (rc != CURLE_OK) return std::unexpected(std::string(c.easy_strerror(rc)));
  return res;
}

}  // namespace varnix
