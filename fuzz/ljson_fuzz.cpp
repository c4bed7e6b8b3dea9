// Relaxed JSON reader: any bytes must give a value and at most one error,
// never a crash, and the value must be writable as strict JSON again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/ljson.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const varnix::LenientResult r = varnix::ParseLenient(text);

  // The error is "empty document" or "<what> at offset N" with N within the input.
  if (!r.error.empty() && r.error != "empty document") {
    const size_t at = r.error.find(" at offset ");
    if (at == std::string::npos) std::abort();
    if (std::stoull(r.error.substr(at + 11)) > size) std::abort();
  }
  if (r.error == "empty document" && !r.value.isNull()) std::abort();

  // What was read is a tree the strict reader takes back.
  const std::string strict = r.value.dump();
  if (!varnix::Json::parse(strict)) std::abort();

  (void)varnix::asStr(r.value);
  (void)varnix::asNum(r.value);
  for (const auto& [key, value] : r.value.members()) {
    (void)varnix::asStr(value);
    (void)varnix::asNum(value);
  }
  for (const auto& item : r.value.items()) {
    (void)varnix::asStr(item);
    (void)varnix::asNum(item);
  }
  (void)varnix::parseDecimal(text);
  return 0;
}
