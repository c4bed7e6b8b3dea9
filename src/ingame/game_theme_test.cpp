/*
 * Checks the theme helpers from single colours up to the whole style sheet. The first tests pin
 * down how hex text is read, how channels are rounded and how greys and mixes are worked out. The
 * later ones search the text of gameThemeCSS for complete declarations and take some of the
 * expected values from mix, neutral and radialCSS. If one of those helpers breaks, the sheet tests
 * can therefore fail along with its own test.
 */
#include "ingame/game_theme.hpp"

#include <gtest/gtest.h>

namespace varnix {
namespace {

TEST(GameTheme, ParsesLongAndShortHexColours) {
  struct Case {
    std::string text;
    std::optional<RGB> want;
  };
  const Case cases[] = {
      {"#ff6b1a", RGB{255, 107, 26}},
      {"FF6B1A", RGB{255, 107, 26}},
      {"#F60", RGB{255, 102, 0}},
      {"abc", RGB{0xaa, 0xbb, 0xcc}},
      {"#12345678", RGB{0x12, 0x34, 0x56}},  // of a longer text the first six digits
      {"orange", std::nullopt},
      {"#ff6b1", std::nullopt},  // five digits
      {"#ff", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#ggg", std::nullopt},
      {"#ff6b1z", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(hexRGB(c.text), c.want) << c.text;
}

// Rounding comes before limiting: -0.5 may round to -1 and still ends at 0, and 254.5 becomes 255.
// 2.49 stays at 2, so the value is not simply raised.
TEST(GameTheme, RoundsHalfAwayFromZeroAndLimits) {
  EXPECT_EQ(clamp255(2.5), 3);
  EXPECT_EQ(clamp255(2.49), 2);
  EXPECT_EQ(clamp255(-0.5), 0);
  EXPECT_EQ(clamp255(254.5), 255);
  EXPECT_EQ(clamp255(300), 255);
  EXPECT_EQ(clamp255(-20), 0);
}

TEST(GameTheme, NeutralGreyKeepsTheBrightness) {
  // The expected values fit brightness minus 1, brightness, and brightness plus 3, limited to
  // 0..255: black gives -1, 0, 3 and so 0, 0, 3; white gives 254, 255, 258 and so 254, 255, 255.
  EXPECT_EQ(neutral("#000000").hex, "#000003");
  EXPECT_EQ(neutral("#000000").rgb, "0, 0, 3");
  EXPECT_EQ(neutral("#ffffff").hex, "#feffff");
  EXPECT_EQ(neutral("#ffffff").rgb, "254, 255, 255");
  // #808696: 0.2126*128 + 0.7152*134 + 0.0722*150 = 133.88 -> 133, 134, 137
  EXPECT_EQ(neutral("#808696").hex, "#858689");
  // Text that is no colour comes back unchanged as hex, with no rgb part.
  EXPECT_EQ(neutral("nope").hex, "nope");
  EXPECT_EQ(neutral("nope").rgb, "");
}

TEST(GameTheme, MixMovesEachChannel) {
  EXPECT_EQ(mix("#ff6b1a", "#ffffff", 0), "#ff6b1a");
  EXPECT_EQ(mix("#ff6b1a", "#0c0d10", 1), "#0c0d10");
  // 255 + (12-255)*0.14 = 220.98; 107 + (13-107)*0.14 = 93.84; 26 + (16-26)*0.14 = 24.6
  EXPECT_EQ(mix("#ff6b1a", "#0c0d10", 0.14), "#dd5e19");
  EXPECT_EQ(mix("#000000", "#ffffff", 0.5), "#808080");  // 127.5 rounds up
}

TEST(GameTheme, SheetFollowsTheAccent) {
  struct Case {
    std::string accent;
    std::string orange;      // --bng-orange
    std::string orangeRgb;   // --bng-orange-rgb
    std::string shade500;    // --bng-orange-500
  };
  // The 500 shade is the accent mixed 0.14 towards #0c0d10. For 00aaff: 0+1.68, 170-21.98 and
  // 255-33.46 give 2, 148, 222, which is #0294de. A word such as "orange" is not hex, so the sheet
  // falls back to #ff6b1a.
  const Case cases[] = {
      {"#ff6b1a", "#ff6b1a", "255, 107, 26", "#dd5e19"},
      {"#F60", "#ff6600", "255, 102, 0", "#dd5a02"},  // 255-34.02, 102-12.46, 0+2.24
      {"00aaff", "#00aaff", "0, 170, 255", "#0294de"},
      {"orange", "#ff6b1a", "255, 107, 26", "#dd5e19"},
      {"", "#ff6b1a", "255, 107, 26", "#dd5e19"},
  };
  for (const auto& c : cases) {
    const std::string css = gameThemeCSS(c.accent);
    EXPECT_TRUE(css.starts_with("html.varnix-theme{")) << c.accent;
    // The colon after the name and the closing semicolon are part of the search, so
    // --bng-orange-500 cannot match in place of --bng-orange.
    EXPECT_NE(css.find("--bng-orange:" + c.orange + ";--bng-orange-rgb:" + c.orangeRgb + ";"), std::string::npos)
        << c.accent;
    EXPECT_NE(css.find("--bng-orange-500:" + c.shade500 + ";"), std::string::npos) << c.accent;
    // 400 and b400 are the accent itself.
    EXPECT_NE(css.find("--bng-orange-400:" + c.orange + ";--bng-orange-400-rgb:" + c.orangeRgb + ";"),
              std::string::npos)
        << c.accent;
    EXPECT_NE(css.find("--bng-orange-b400:" + c.orange + ";"), std::string::npos) << c.accent;
    EXPECT_NE(css.find("--bng-gradient-orange:linear-gradient(to right," + mix(c.orange, "#000000", 0.3) + "," +
                       c.orange + ");"),
              std::string::npos);
  }
}

TEST(GameTheme, PaletteShadesInTextOrderAndFixedParts) {
  const std::string css = gameThemeCSS("#ff6b1a");
  const size_t s400 = css.find("--bng-cool-gray-400:");
  const size_t s50 = css.find("--bng-cool-gray-50:");
  const size_t s500 = css.find("--bng-cool-gray-500:");
  // npos is the largest size_t, so a missing 50 shade would pass the s400 < s50 check below; it
  // has to be found first.
  ASSERT_NE(s50, std::string::npos);
  // Shades are sorted as text, not as numbers: "400" comes before "50", and "50" before "500".
  EXPECT_LT(s400, s50);
  EXPECT_LT(s50, s500);
  EXPECT_LT(css.find("--bng-cool-gray-900:"), css.find("--bng-ter-blue-gray-100:"));
  EXPECT_NE(css.find("--bng-cool-gray-50:" + neutral("#dadee8").hex + ";--bng-cool-gray-50-rgb:" +
                     neutral("#dadee8").rgb + ";"),
            std::string::npos);
  EXPECT_NE(css.find("--bng-orange-shade1:rgba(255,107,26,.7);--bng-orange-shade2:rgba(255,107,26,.4);"),
            std::string::npos);
  EXPECT_NE(css.find("--bng-off-black:#0c0d10;--bng-off-black-rgb:12, 13, 16;"), std::string::npos);
  EXPECT_NE(css.find("--fnt-defs:\"Overpass\",\"Noto Sans\",\"Noto Sans JP\",\"Noto Sans KR\",\"Noto Sans SC\";"),
            std::string::npos);
  // The closing brace is part of the match: the corner sizes end their rule block.
  EXPECT_NE(css.find("--bng-corners-1:.375rem;--bng-corners-2:.625rem;}"), std::string::npos);
  EXPECT_NE(css.find(radialCSS()), std::string::npos);
  EXPECT_NE(css.find("/ui/varnix/fonts/Kanit-ExtraBoldItalic.ttf"), std::string::npos);
  // The radial menu is neutral: its own orange is the off-white.
  EXPECT_NE(radialCSS().find("--bng-orange:#f4f4f5;"), std::string::npos);
  EXPECT_NE(radialCSS().find("vnxRadIn"), std::string::npos);
}

}  // namespace
}  // namespace varnix
