// The mods endpoints on a user folder with 5,000 mods, and a 1 GB upload.
//   bench_mods [folder [earlier-launcher]]   (a scratch folder; removed at the end)
// Prints GET /api/mods and one toggle end to end (median of repeated calls)
// against the baseline of the same run, GET /api/ping, and the launcher's
// resident memory before and during a streamed 1 GB upload. Given an earlier
// build of the launcher, its list and toggle are measured first on the same
// folder, for a before/after in one run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/http_client.hpp"
#include "platform/platform.hpp"

#include "bench_support.hpp"

using namespace std::chrono;
using namespace varnix;
namespace fs = std::filesystem;

namespace {

using bench::median;
using bench::msSince;

// Both helpers append the low byte first, the order zip fields use. 0x04034b50 therefore comes out
// as 50 4b 03 04, which starts with the letters PK.
void put16(std::string& s, uint32_t v) { s.push_back(char(v & 255)); s.push_back(char((v >> 8) & 255)); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); }

// A stored zip of one entry, written piece by piece: header, data, then the
// data descriptor and the central directory once the checksum is known.
struct StreamedZip {
  // The name's length is part of each offset: 7 characters make the local header 30 + 7 = 37
  // bytes. The size is written into 32-bit fields, so an entry of 4 GiB or more would be cut off.
  std::string name = "big.bin";
  uint64_t size;
  uint32_t crc = 0;
  // Flag value 8 announces that checksum and sizes follow the data, so they are zero here and the
  // header can go out before the checksum is known. Method 0 means stored: the data bytes are sent
  // as they are.
  std::string head() const {
    std::string s;
    put32(s, 0x04034b50); put16(s, 20); put16(s, 8); put16(s, 0); put16(s, 0); put16(s, 0);
    put32(s, 0); put32(s, 0); put32(s, 0); put16(s, uint32_t(name.size())); put16(s, 0);
    return s + name;
  }
  // Call this only once `crc` covers all the data, because the checksum is copied into both the
  // descriptor and the central directory.
  std::string tail() const {
    std::string s;
    put32(s, 0x08074b50); put32(s, crc); put32(s, uint32_t(size)); put32(s, uint32_t(size));
    // The directory starts after the local header, the data and the 16-byte descriptor. For 1 GiB
    // that is 37 + 1073741824 + 16 = 1073741877; a changed name or descriptor has to show up in
    // this sum, or readers look for the directory in the wrong place.
    const uint64_t centralAt = head().size() + size + 16;
    std::string c;
    put32(c, 0x02014b50); put16(c, 20); put16(c, 20); put16(c, 8); put16(c, 0); put16(c, 0); put16(c, 0);
    put32(c, crc); put32(c, uint32_t(size)); put32(c, uint32_t(size)); put16(c, uint32_t(name.size()));
    put16(c, 0); put16(c, 0); put16(c, 0); put16(c, 0); put32(c, 0); put32(c, 0);
    c += name;
    std::string e;
    // The end record gives one entry, the directory's length (46 + 7 = 53 bytes) and its offset,
    // which is how a reader starting from the end finds the entry.
    put32(e, 0x06054b50); put16(e, 0); put16(e, 0); put16(e, 1); put16(e, 1); put32(e, uint32_t(c.size()));
    put32(e, uint32_t(centralAt)); put16(e, 0);
    return s + c + e;
  }
};

// A socket may take fewer bytes than offered, so this loops until everything is handed over.
// MSG_NOSIGNAL turns a connection closed by the other side into a false result, where a SIGPIPE
// would end the benchmark.
bool sendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

void writeModsFolder(const fs::path& mods) {
  // 5,000 registered mods; each zip is an empty archive (the list reads the register and the folder).
  const std::string emptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  std::string db = "{\"header\":{\"version\":1.1},\"mods\":{";
  for (int i = 0; i < 5000; ++i) {
    const std::string name = fmt::format("bench_mod_{:04}", i);
    writeFileDirect(mods / (name + ".zip"), emptyZip);
    // Doubled braces are literal braces to fmt. The comma goes before every entry but the first,
    // and every fifth mod, starting with 0000, is registered as inactive. The filesize of 22 is
    // the length of the empty archive above: 4 signature bytes and 18 zeros.
    db += fmt::format("{}\"{}\":{{\"fullpath\":\"/mods/{}.zip\",\"active\":{},\"modType\":\"vehicle\",\"dateAdded\":"
                      "1700000000,\"stat\":{{\"filesize\":22}},\"modData\":{{\"title\":\"Bench Mod {}\",\"username\":"
                      "\"Bencher\",\"version_string\":\"1.0\",\"tag_line\":\"A mod for measuring\"}}}}",
                      i ? "," : "", name, name, i % 5 ? "true" : "false", i);
  }
  db += "}}";
  writeFileDirect(mods / "db.json", db);
}

struct Figures {
  double ping = 0, list = 0, toggle = 0;
  size_t listed = 0;
};

// Starts the launcher on the folder and measures it; the launcher keeps running.
std::optional<platform::Child> measure(const std::string& binary, const fs::path& root, int port, Figures& f) {
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  // Data, user and game folders all lie under `root`, so the launcher works on the generated mods
  // and not on a real installation. Nothing here creates `nogame`.
  auto launcher = platform::spawn({.program = binary,
                                   .args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(port)},
                                   .extraEnv = {{"VRNX_DATA", (root / "data").string()},
                                                {"VRNX_USERPATH", (root / "user").string()},
                                                {"VRNX_GAMEPATH", (root / "nogame").string()}},
                                   .discardOutput = true});
  if (!launcher) return std::nullopt;
  // Polling the ping keeps the launcher's start-up out of the figures below.
  for (auto t0 = steady_clock::now(); msSince(t0) < 60000;) {
    if (auto r = httpRequest({.url = base + "api/ping", .timeout = seconds(2)}); r && r->status == 200) break;
    std::this_thread::sleep_for(milliseconds(50));
  }

  // Runs the call n times and returns the median, so a single slow request hardly moves the
  // figure. The call receives its index and can vary the request with it.
  auto timed = [&](int n, auto&& call) {
    std::vector<double> runs;
    for (int i = 0; i < n; ++i) {
      const auto t0 = steady_clock::now();
      call(i);
      runs.push_back(msSince(t0));
    }
    return median(runs);
  };
  f.ping = timed(30, [&](int) { (void)httpRequest({.url = base + "api/ping", .acceptGzip = true}); });
  f.list = timed(20, [&](int) {
    auto r = httpRequest({.url = base + "api/mods", .acceptGzip = true});
    // Counts opening braces and takes one off for the enclosing object. This equals the number of
    // mods as long as each entry is a flat object; a nested one would be counted too.
    if (r) f.listed = size_t(std::count(r->body.begin(), r->body.end(), '{')) - 1;
  });
  f.toggle = timed(40, [&](int i) {
    (void)httpRequest({.method = "POST",
                       .url = base + "api/mods",
                       .headers = {{"Content-Type", "application/json"}},
                       .body = fmt::format(R"({{"action":"toggle","name":"bench_mod_{:04}","active":{}}})", 1 + (i % 8),
                                           i % 2 ? "true" : "false")});
  });
  // The caller now has the running process and must kill it and wait for it.
  return std::move(*launcher);
}

void printFigures(const char* which, const Figures& f) {
  std::printf("%s GET /api/mods (%zu mods): median %.1f ms (target <= 100 ms); baseline GET /api/ping %.2f ms, ratio %.0fx\n",
              which, f.listed, f.list, f.ping, f.ping > 0 ? f.list / f.ping : 0);
  std::printf("%s toggle one mod end to end (5,000-mod db.json rewritten): median %.1f ms (target <= 30 ms), ratio %.0fx\n",
              which, f.toggle, f.ping > 0 ? f.toggle / f.ping : 0);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "varnix-bench-mods";
  // The folder is emptied before the run as well as removed after it, so never pass one whose
  // contents matter.
  fs::remove_all(root);
  const fs::path mods = root / "user/mods";
  fs::create_directories(mods);
  const int port = 47981;
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  std::optional<Figures> earlier;
  if (argc > 2) {
    writeModsFolder(mods);
    Figures f;
    // The earlier build gets its own port and is stopped and reaped before the folder is written
    // again, so two launchers never work on the same register.
    auto before = measure(argv[2], root, port + 1, f);
    if (!before) return 1;
    platform::killProcess(before->pid);
    platform::waitChild(before->pid);
    earlier = f;
  }
  // Writing the register anew undoes the toggles of the earlier build, so both builds start from
  // the same active flags.
  writeModsFolder(mods);
  Figures now;
  auto launcher = measure(VARNIX_BINARY, root, port, now);
  if (!launcher) return 1;
  if (earlier) {
    printFigures("before:", *earlier);
    printFigures("after: ", now);
    std::printf("after/before: GET /api/mods %.2f, toggle %.2f (medians; each against its own ping: %.0fx -> %.0fx, %.0fx -> %.0fx)\n",
                now.list / earlier->list, now.toggle / earlier->toggle, earlier->list / earlier->ping,
                now.list / now.ping, earlier->toggle / earlier->ping, now.toggle / now.ping);
  } else {
    printFigures("", now);
  }

  // A 1 GB upload, streamed from here without holding it.
  StreamedZip zip{.size = uint64_t(1) << 30};
  const long before = bench::residentKB(std::to_string(launcher->pid));
  std::atomic<long> peak{before};
  std::atomic<bool> uploading{true};
  // Only this thread writes `peak` once it runs, so the separate load and store cannot lose a
  // value. A peak shorter than the 20 ms between samples can be missed.
  std::thread sampler([&] {
    while (uploading) {
      peak = std::max(peak.load(), bench::residentKB(std::to_string(launcher->pid)));
      std::this_thread::sleep_for(milliseconds(20));
    }
  });
  const std::string head = zip.head();
  std::string chunk(size_t(1) << 20, '\0');
  // 131 is odd, so the pattern 0, 131, 6, 137 … goes through all 256 byte values before it
  // repeats.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char((i * 131) & 255);
  // The checksum needs a full pass over the data before `tail` is built; done here, it stays out
  // of the upload time. The same 1 MiB chunk is used 1024 times, and its size must divide
  // `zip.size` exactly, or this loop and the sending one would run past the announced length.
  for (uint64_t sent = 0; sent < zip.size; sent += chunk.size()) {
    zip.crc = uint32_t(crc32(zip.crc, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size())));
  }
  const std::string tail = zip.tail();
  // Content-Length has to match what is sent to the byte: 37 + 1073741824 + 91 = 1073741952.
  const uint64_t total = head.size() + zip.size + tail.size();
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto t0 = steady_clock::now();
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  const std::string request = fmt::format(
      "POST /api/mods/upload?name=big_upload.zip HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: "
      "application/octet-stream\r\nContent-Length: {}\r\nConnection: close\r\n\r\n",
      port, total);
  // Once one step has failed, `ok` skips all later sends, a failed connect included.
  ok = ok && sendAll(fd, request.data(), request.size()) && sendAll(fd, head.data(), head.size());
  for (uint64_t sent = 0; ok && sent < zip.size; sent += chunk.size()) ok = sendAll(fd, chunk.data(), chunk.size());
  ok = ok && sendAll(fd, tail.data(), tail.size());
  std::string answer;
  char buf[4096];
  // The answer is read even after a failed send, since the launcher may have refused early and
  // said why. "Connection: close" asks it to hang up afterwards, which ends this loop.
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, size_t(n));
  ::close(fd);
  const double uploadMs = msSince(t0);
  uploading = false;
  // The sampler must have ended before the final peak is read and before the launcher is killed.
  sampler.join();
  // A 200 alone does not count: the file must also be in the mods folder.
  const bool stored = answer.starts_with("HTTP/1.1 200") && fs::exists(mods / "big_upload.zip");
  std::printf("1 GB upload: %s in %.1f s (%.0f MB/s); launcher resident %ld MB before, at most %ld MB during "
              "(+%ld MB, target <= +32 MB)\n",
              stored ? "stored" : "FAILED", uploadMs / 1000, 1024.0 / (uploadMs / 1000), before / 1024, peak.load() / 1024,
              (peak.load() - before) / 1024);
  if (!stored) std::printf("answer: %s\n", answer.substr(0, 300).c_str());

  platform::killProcess(launcher->pid);
  platform::waitChild(launcher->pid);
  fs::remove_all(root);
  return 0;
}
