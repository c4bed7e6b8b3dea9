#pragma once
// Share codes of mod profiles: a short text that names a set of mods, for
// pasting into a chat.
//
//   "VXP1-" + base32(CRC-32 of the packed bytes, 4 bytes big-endian + the packed bytes)
//   packed: the payload, raw deflate
//
// The payload is compact JSON: {"n": profile name, "m": [[file, repository id, version], ...]}
// (id and version left out for mods not known to come from the repository).
// Base32 is RFC 4648 without padding; decoding ignores letter case, white
// space and "-". The checksum over the bytes sent (not over the unpacked
// payload, which the unused bits of deflate's last byte would leave alone)
// and refused stray bits after the last byte make any changed character an
// error instead of a different set of mods.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace varnix {

inline constexpr size_t kShareCodeMaxMods = 5000;
inline constexpr int kShareCodeVersion = 1;

struct SharedMod {
  std::string File;     // the archive's file name, no folders
  std::string RepoID;   // repository id ("name.201"), or ""
  std::string Version;  // the repository version, or ""
};

struct SharedProfile {
  std::string Name;
  std::vector<SharedMod> Mods;
};

std::string encodeShareCode(const SharedProfile& profile);

// Every failure is a German message for the player: empty, not a code of
// this launcher, from a newer format, damaged (checksum), too many mods.
// The decoded names are checked (plain file names, repository ids of the
// repository's form) so nothing from a code can name a path.
std::expected<SharedProfile, std::string> decodeShareCode(std::string_view code);

}  // namespace varnix
