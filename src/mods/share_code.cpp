/*
 * Packs a mod profile into a short text for pasting and reads such a text back. Encoding runs from
 * JSON through raw deflate and a checksum to base32 behind a prefix with the format version.
 * Decoding takes the same steps backwards, checks each result before the next step uses it, and
 * returns a message at the first failure. The checksum is compared before anything is unpacked,
 * and the names are checked last, one mod at a time.
 */
#include "mods/share_code.hpp"

#include <re2/re2.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "core/json.hpp"

namespace varnix {

namespace {

constexpr std::string_view kPrefix = "VXP";
// A character's position is its 5-bit value, from A = 0 to 7 = 31. Both directions use this
// string, so a changed order would make codes already shared unreadable.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
// No real profile comes near these; they stop a pasted novel or a
// decompression bomb before any work is done.
constexpr size_t kMaxCodeChars = 1 << 20;
constexpr size_t kMaxPayload = 4 << 20;

// The messages follow the progress of decoding: kNotACode while prefix and version are being read,
// kDamaged for the base32 text and what it holds.
constexpr const char* kEmpty = "Bitte einen Profil-Code einfügen.";
constexpr const char* kNotACode = "Das ist kein Profil-Code von Varnix.drive.";
constexpr const char* kNewer =
    "Dieser Profil-Code stammt aus einer neueren Version von Varnix.drive. Bitte zuerst den Launcher aktualisieren.";
constexpr const char* kDamaged =
    "Der Profil-Code ist beschädigt – bitte prüfen, ob er vollständig und unverändert kopiert wurde.";

// Collects bits and writes a character for every five. The byte 0xFF gives 11111 = "7"; the three
// bits left are filled with zeros to 11100 = "4", so the result is "74".
std::string base32(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 8 + 4) / 5);
  uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 5) {
      out += kAlphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
  return out;
}

// Also refuses set bits after the last whole byte: otherwise a changed last
// character could decode to the same bytes and pass unnoticed.
std::expected<std::string, std::string> unbase32(std::string_view text) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char ch : text) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The letter was raised to upper case first, so lower-case codes work. A character outside the
    // alphabet ends decoding.
    const size_t v = kAlphabet.find(c);
    if (v == std::string_view::npos) return std::unexpected(kDamaged);
    buffer = (buffer << 5) | static_cast<uint32_t>(v);
    bits += 5;
    if (bits >= 8) {
      out += static_cast<char>((buffer >> (bits - 8)) & 0xff);
      bits -= 8;
    }
    // Keeps only the bits not yet written out, so the check after the loop sees exactly the
    // remainder.
    buffer &= (1u << bits) - 1;
  }
  // The encoder leaves fewer than five spare bits, all zero. "74" is accepted with the rest 00,
  // "75" is refused for its rest 01, and a single "A" for its five spare bits.
  if (bits >= 5 || buffer != 0) return std::unexpected(kDamaged);
  return out;
}

std::string deflateRaw(std::string_view data) {
  // Negative window bits mean raw deflate without header or trailer; inflateRaw() must use the
  // same value.
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  // deflateBound() is enough room for the whole stream in a single Z_FINISH call; total_out then
  // cuts the buffer to the real length.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::expected<std::string, std::string> inflateRaw(std::string_view data) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::unexpected(kDamaged);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char chunk[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
    // Checked after each chunk, so the output passes the limit by at most one chunk. The error
    // code only serves to leave the loop and fail the test below it.
    if (out.size() > kMaxPayload) rc = Z_MEM_ERROR;
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // input ended before the stream did
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::unexpected(kDamaged);
  return out;
}

uint32_t crc(std::string_view data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Allows a bare file name of up to 255 bytes. Separators, the colon and control characters are
// refused; bytes of UTF-8 letters pass, and so do dots inside a name.
bool plainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 32 || c == 127 || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Checks nothing: the cap on mods and the rules for names apply only when decoding. An entry has
// one element, or three if the repository id is known; a version without an id is not written.
std::string encodeShareCode(const SharedProfile& profile) {
  Json mods = Json::array();
  for (const SharedMod& m : profile.Mods) {
    Json entry = Json::array();
    entry.push(m.File);
    if (!m.RepoID.empty()) {
      entry.push(m.RepoID);
      entry.push(m.Version);
    }
    mods.push(std::move(entry));
  }
  Json payload = Json::object();
  payload.set("n", profile.Name);
  payload.set("m", std::move(mods));
  const std::string packed = deflateRaw(payload.dump());
  const uint32_t sum = crc(packed);
  std::string bytes;
  // Highest byte first, the order in which decodeShareCode() puts the sum together again.
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((sum >> shift) & 0xff);
  bytes += packed;
  return std::string(kPrefix) + std::to_string(kShareCodeVersion) + "-" + base32(bytes);
}

std::expected<SharedProfile, std::string> decodeShareCode(std::string_view code) {
  // Measured on the raw input, so white space counts towards the limit as well.
  if (code.size() > kMaxCodeChars) return std::unexpected(kNotACode);
  std::string text;
  for (char c : code) {
    if (!std::isspace(static_cast<unsigned char>(c))) text += c;
  }
  if (text.empty()) return std::unexpected(kEmpty);
  // "VXP" + version digits + "-".
  std::string head = text.substr(0, std::min(text.size(), kPrefix.size()));
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (head != kPrefix) return std::unexpected(kNotACode);
  size_t at = kPrefix.size();
  // At most six digits are taken, so std::stoi() cannot overflow. A seventh digit then stands
  // where the "-" must be and the code is refused.
  size_t digits = 0;
  while (at + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[at + digits])) && digits < 6) ++digits;
  if (digits == 0 || at + digits >= text.size() || text[at + digits] != '-') return std::unexpected(kNotACode);
  const int version = std::stoi(text.substr(at, digits));
  // Decided before the body is read, as a newer format may pack it differently. Version 0 is not a
  // code at all.
  if (version > kShareCodeVersion) return std::unexpected(kNewer);
  if (version < 1) return std::unexpected(kNotACode);
  std::string body;
  for (char c : text.substr(at + digits + 1)) {
    if (c != '-') body += c;
  }

  auto bytes = unbase32(body);
  if (!bytes) return std::unexpected(bytes.error());
  // Four bytes of checksum and at least one packed byte.
  if (bytes->size() < 5) return std::unexpected(kDamaged);
  uint32_t sum = 0;
  // The cast keeps bytes from 0x80 up from being widened as negative numbers, which would set all
  // the higher bits of the sum.
  for (int i = 0; i < 4; ++i) sum = (sum << 8) | static_cast<unsigned char>((*bytes)[i]);
  if (crc(std::string_view(*bytes).substr(4)) != sum) return std::unexpected(kDamaged);
  auto payload = inflateRaw(std::string_view(*bytes).substr(4));
  if (!payload) return std::unexpected(kDamaged);

  auto parsed = Json::parse(*payload);
  if (!parsed || !parsed->isObject()) return std::unexpected(kDamaged);
  const Json* name = parsed->find("n");
  const Json* mods = parsed->find("m");
  if (!name || !name->isString() || !mods || !mods->isArray()) return std::unexpected(kDamaged);
  SharedProfile profile;
  profile.Name = name->asString();
  const auto& items = mods->items();
  // Refused before any entry is copied, with the real number in the message.
  if (items.size() > kShareCodeMaxMods) {
    return std::unexpected("Der Profil-Code nennt " + std::to_string(items.size()) + " Mods – höchstens " +
                           std::to_string(kShareCodeMaxMods) + " sind erlaubt.");
  }
  // An id ends in a dot and a number, as in "drift-pack.201". FullMatch ties the pattern to both
  // ends, so "name.201?a=b" fails, and no slash can occur.
  static const RE2 repoID(R"([a-z0-9_\-%.]+\.\d+)");
  for (const Json& item : items) {
    if (!item.isArray()) return std::unexpected(kDamaged);
    const auto& parts = item.items();
    // Two elements are accepted too; the version is then empty.
    if (parts.empty() || parts.size() > 3) return std::unexpected(kDamaged);
    for (const Json& p : parts) {
      if (!p.isString() || p.asString().size() > 255) return std::unexpected(kDamaged);
    }
    SharedMod m{parts[0].asString(), parts.size() > 1 ? parts[1].asString() : "",
                parts.size() > 2 ? parts[2].asString() : ""};
    if (!plainFileName(m.File)) return std::unexpected(kDamaged);
    if (!m.RepoID.empty() && !RE2::FullMatch(m.RepoID, repoID)) return std::unexpected(kDamaged);
    profile.Mods.push_back(std::move(m));
  }
  return profile;
}

}  // namespace varnix
