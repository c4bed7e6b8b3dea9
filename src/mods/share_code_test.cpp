/*
 * Checks share codes mostly by encoding a profile and decoding the result, either untouched,
 * altered or built from names that must be refused. The tests compare whole German messages, so a
 * changed wording in the decoder has to be changed here as well. The encoder does not check its
 * input, which lets the tests make codes with a correct checksum and bad contents.
 */
#include "mods/share_code.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace varnix {
namespace {

// Covers the three forms of an entry: id and version, neither, and an id without a version.
// Quotes, markup and Cyrillic letters in the name test JSON escaping and UTF-8.
SharedProfile sample() {
  return {"Drift-Abend \"Nacht\" <b>фары</b>",
          {{"drift_pack.zip", "drift-pack.201", "1.2"}, {"Nur Karten.zip", "", ""}, {"map_x.zip", "x.202", ""}}};
}

TEST(ShareCode, RoundTripKeepsNameAndMods) {
  const std::string code = encodeShareCode(sample());
  EXPECT_TRUE(code.starts_with("VXP1-"));
  auto back = decodeShareCode(code);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->Name, sample().Name);
  ASSERT_EQ(back->Mods.size(), 3u);
  EXPECT_EQ(back->Mods[0].RepoID, "drift-pack.201");
  EXPECT_EQ(back->Mods[0].Version, "1.2");
  EXPECT_EQ(back->Mods[1].File, "Nur Karten.zip");
  EXPECT_TRUE(back->Mods[1].RepoID.empty());

  // Pasted from a chat: lower case, broken into lines.
  std::string pasted;
  for (size_t i = 0; i < code.size(); ++i) {
    pasted += static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    if (i % 20 == 19) pasted += "\n  ";
  }
  EXPECT_TRUE(decodeShareCode(pasted));
}

TEST(ShareCode, EveryChangedCharacterIsRefused) {
  const std::string code = encodeShareCode(sample());
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  // Each character after the prefix replaced by two different others.
  for (size_t i = 5; i < code.size(); ++i) {
    for (size_t shift : {1u, 17u}) {
      std::string changed = code;
      // Neither 1 nor 17 is a multiple of 32, so the new character always differs from the old one
      // and is still in the alphabet. The refusal thus cannot come from an unknown letter.
      changed[i] = alphabet[(alphabet.find(code[i]) + shift) % 32];
      auto r = decodeShareCode(changed);
      ASSERT_FALSE(r) << "position " << i;
      EXPECT_EQ(r.error(),
                "Der Profil-Code ist beschädigt – bitte prüfen, ob er vollständig und unverändert kopiert wurde.");
    }
  }
  EXPECT_FALSE(decodeShareCode(code.substr(0, code.size() - 3))) << "cut short";
}

TEST(ShareCode, BadInputTable) {
  const std::string good = encodeShareCode(sample());
  struct Case {
    std::string code;
    std::string error;
  };
  // "VXP-ABC" lacks the version and "VXP1" the dash, so neither is a code; "VXP1-" is one, but
  // with no bytes behind it, and so counts as damaged. "VXP2-" carries a body that is valid for
  // version 1, which shows that the version alone decides.
  const std::vector<Case> cases = {
      {"", "Bitte einen Profil-Code einfügen."},
      {"  \n\t", "Bitte einen Profil-Code einfügen."},
      {"hello world", "Das ist kein Profil-Code von Varnix.drive."},
      {"VXP-ABC", "Das ist kein Profil-Code von Varnix.drive."},
      {"VXP1", "Das ist kein Profil-Code von Varnix.drive."},
      {"VXP1-!!!!", "Der Profil-Code ist beschädigt – bitte prüfen, ob er vollständig und unverändert kopiert wurde."},
      {"VXP1-", "Der Profil-Code ist beschädigt – bitte prüfen, ob er vollständig und unverändert kopiert wurde."},
      {"VXP2-" + good.substr(5),
       "Dieser Profil-Code stammt aus einer neueren Version von Varnix.drive. Bitte zuerst den Launcher "
       "aktualisieren."},
      {"VXP10-AAAA",
       "Dieser Profil-Code stammt aus einer neueren Version von Varnix.drive. Bitte zuerst den Launcher "
       "aktualisieren."},
  };
  for (const auto& c : cases) {
    auto r = decodeShareCode(c.code);
    ASSERT_FALSE(r) << c.code;
    EXPECT_EQ(r.error(), c.error) << c.code;
  }
}

TEST(ShareCode, CapAndUnsafeNames) {
  SharedProfile many{"viele", {}};
  // Twice the cap, to see both the length of such a code and the refusal with its number.
  for (int i = 0; i < 10000; ++i) many.Mods.push_back({"mod_" + std::to_string(i) + ".zip", "", ""});
  const std::string code = encodeShareCode(many);
  EXPECT_LT(code.size(), 65536u) << "deflate keeps even a huge list pasteable";
  auto refused = decodeShareCode(code);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Der Profil-Code nennt 10000 Mods – höchstens 5000 sind erlaubt.");

  // Exactly 5000 mods are still allowed.
  many.Mods.resize(kShareCodeMaxMods);
  EXPECT_TRUE(decodeShareCode(encodeShareCode(many)));

  // A well-formed code whose names would lead out of the mods folder or
  // whose repository id is not of the repository's form.
  for (const SharedMod& bad : std::vector<SharedMod>{{"../evil.zip", "", ""},
                                                    {"sub/dir.zip", "", ""},
                                                    {"C:\\x.zip", "", ""},
                                                    {"", "", ""},
                                                    {"ok.zip", "../../etc", "1"},
                                                    {"ok.zip", "name.201?a=b", "1"}}) {
    // These codes have a correct checksum, so only the checks on file names and ids can refuse
    // them.
    EXPECT_FALSE(decodeShareCode(encodeShareCode({"x", {bad}}))) << bad.File << " " << bad.RepoID;
  }
}

}  // namespace
}  // namespace varnix
