/*
 * Checks the ini helpers on lists of lines and the ReShade, add-on, sharpening and DLSS steps on
 * real files in a temporary folder. The fixture's post() parses a JSON body and passes it straight
 * to applyUpscalerRequest, so no HTTP request is involved. Results are read back through
 * upscalerState or from the files themselves. Inside a test the steps build on the files left by
 * the earlier ones, so their order matters.
 */
#include "tuning/upscaler.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.hpp"
#include "test_support.hpp"
#include "tuning/ini.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::touch;

// An unreadable file yields the text "<missing>", so a comparison fails with a readable message.
std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

// Keeps the empty piece after a final newline: "a\n" gives "a" and "", and an empty text gives one
// empty line. joined() is the exact inverse, which lets the table below compare trailing newlines
// too.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1) lines.push_back(s.substr(start, nl - start));
  lines.push_back(s.substr(start));
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

TEST(Ini, SetTableByteForByte) {
  struct Case {
    const char* name;
    std::string before, section, key, value, after;
  };
  // The rows work on split lines, so a trailing newline counts as an empty line. "Techniques=A\n"
  // is two lines, the second empty; a missing section adds an empty line, its header and the key,
  // hence the three newlines in a row in the expected text.
  const Case cases[] = {
      {"replaces in place, spaces around = dropped", "Techniques = A,B\nX=1", "", "Techniques", "C",
       "Techniques=C\nX=1"},
      {"only the key's line changes", "; c\n[CAS.fx]\n  Sharpening = 0.5  \nContrast=0\n", "CAS.fx", "Sharpening",
       "0.750000", "; c\n[CAS.fx]\nSharpening=0.750000\nContrast=0\n"},
      {"section missing: empty line, header, line", "Techniques=A\n", "CAS.fx", "Sharpening", "0.750000",
       "Techniques=A\n\n\n[CAS.fx]\nSharpening=0.750000"},
      {"key missing: after the last non-blank line", "[A]\nx=1\n\n\n[B]\ny=2", "A", "k", "v",
       "[A]\nx=1\nk=v\n\n\n[B]\ny=2"},
      {"section at the end: trailing blanks dropped, one empty line after", "[A]\nx=1\n\n\n", "A", "k", "v",
       "[A]\nx=1\nk=v\n"},
      {"empty section before the first header", "top=1\n\n[A]\nx=1", "", "k", "v", "top=1\nk=v\n\n[A]\nx=1"},
      {"empty section, unterminated header", "top=1\n[broken\nx=1", "", "k", "v", "top=1\nk=v\n[broken\nx=1"},
      {"repeated section: its last occurrence", "[A]\na=1\n[B]\nb=1\n[A]\nc=1\n[C]", "A", "k", "v",
       "[A]\na=1\n[B]\nb=1\n[A]\nc=1\nk=v\n[C]"},
      {"key in another section is not it", "[B]\nk=1", "A", "k", "v", "[B]\nk=1\n\n[A]\nk=v"},
      {"case-sensitive key and section", "[a]\nK=1", "A", "k", "v", "[a]\nK=1\n\n[A]\nk=v"},
      {"no lines", "", "", "k", "v", "k=v\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joined(iniSet(split(c.before), c.section, c.key, c.value)), c.after) << c.name;
  }
}

TEST(Ini, GetAndLines) {
  // Covers spaces around key and value, a line with an empty key, and a key repeated within [S],
  // where the first one wins.
  const std::vector<std::string> lines = split("k=top\n[S]\n  k =  in s \n=v\nk=second\n[T]\nk=t");
  EXPECT_EQ(iniGet(lines, "", "k"), "top");
  EXPECT_EQ(iniGet(lines, "S", "k"), "in s");
  EXPECT_EQ(iniGet(lines, "T", "k"), "t");
  EXPECT_FALSE(iniGet(lines, "s", "k"));
  TempDir dir;
  touch(dir / "a.ini", "a=1\r\nb=2\r\n");
  // The carriage returns are gone, while the empty line after the last line break stays.
  EXPECT_EQ(iniLines(dir / "a.ini"), (std::vector<std::string>{"a=1", "b=2", ""}));
  EXPECT_TRUE(iniLines(dir / "missing.ini").empty());
}

// Each test gets its own folder. `dir` must stay declared before `game` and `bin`, because members
// are initialised in declaration order and both paths are built from it.
class Bin64 : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path game = dir / "game";
  fs::path bin = game / "Bin64";
  void SetUp() override { fs::create_directories(bin); }
  // The odd letter case and the AMD subfolder are deliberate: on a case-sensitive file system the
  // shader is found only by a search that goes into subfolders and ignores case.
  void withCAS() { touch(bin / "reshade-shaders" / "Shaders" / "AMD" / "cas.FX", "// shader"); }
  std::expected<void, std::string> post(const std::string& body) {
    // value() throws on malformed JSON, so a typo in a test body fails the test and cannot pass
    // for a refused request.
    return applyUpscalerRequest(game, Json::parse(body).value());
  }
};

TEST_F(Bin64, StateWithoutAnything) {
  const Json s = upscalerState(game);
  EXPECT_FALSE(s["reshade"].asBool());
  EXPECT_FALSE(s["reshadeInstalled"].asBool());
  EXPECT_TRUE(s["addons"].isArray());
  EXPECT_EQ(s["addons"].size(), 0u);
  EXPECT_FALSE(s.contains("dlss"));
  // Comparing the dump also fixes member order and number format. Without a preset, sharpening
  // reads 0.6 and contrast 0.
  EXPECT_EQ(s["fsr"].dump(), R"({"available":false,"enabled":false,"sharpening":0.6,"contrast":0})");
  // With no game folder, "fsr" is left out altogether, whereas an existing but empty Bin64 still
  // reports it as unavailable.
  EXPECT_EQ(upscalerState("").dump(), R"({"nativeLinux":false,"reshade":false,"reshadeInstalled":false,"addons":[]})");
}

TEST_F(Bin64, ReshadeSwitchAndTheTwoFilesGuard) {
  touch(bin / "ReShade.ini", "");
  // Neither file: not installed, and switching on changes nothing.
  ASSERT_TRUE(post(R"({"reshade": true})"));
  EXPECT_FALSE(upscalerState(game)["reshadeInstalled"].asBool());
  // With ReShade.ini already there, adding dxgi.dll is what makes ReShade count as installed and
  // on.
  touch(bin / "dxgi.dll", "injector");
  EXPECT_TRUE(upscalerState(game)["reshade"].asBool());
  ASSERT_TRUE(post(R"({"reshade": false})"));
  EXPECT_FALSE(fs::exists(bin / "dxgi.dll"));
  // Switching off is a rename, so the bytes move along, and the ".off" file still counts as
  // installed.
  EXPECT_EQ(slurp(bin / "dxgi.dll.off"), "injector");
  EXPECT_TRUE(upscalerState(game)["reshadeInstalled"].asBool());
  EXPECT_FALSE(upscalerState(game)["reshade"].asBool());
  ASSERT_TRUE(post(R"({"reshade": false})"));  // already off
  // Both files: a rename would replace one silently; refused, both untouched.
  touch(bin / "dxgi.dll", "other");
  auto r = post(R"({"reshade": true})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "dxgi.dll.off und dxgi.dll liegen beide im Bin64-Ordner – bitte eine der beiden Dateien entfernen.");
  EXPECT_EQ(slurp(bin / "dxgi.dll"), "other");
  EXPECT_EQ(slurp(bin / "dxgi.dll.off"), "injector");
  // With both files present, switching off is refused too, since that rename would replace
  // dxgi.dll.off.
  EXPECT_FALSE(post(R"({"reshade": false})"));
}

TEST_F(Bin64, AddonsListedAndToggledByTheirFileAsFound) {
  // The extension matches in any letter case, and the file keeps its spelling when toggled:
  // Depth.ADDON64 becomes Depth.ADDON64.off.
  touch(bin / "Depth.ADDON64", "a");
  touch(bin / "beta.addon64.off", "b");
  touch(bin / "notes.txt", "");
  const Json s = upscalerState(game);
  EXPECT_EQ(s["addons"].dump(),
            R"([{"name":"Depth","file":"Depth.ADDON64","enabled":true},{"name":"beta","file":"beta.addon64.off","enabled":false}])");
  ASSERT_TRUE(post(R"({"addon": "Depth", "enabled": false})"));
  EXPECT_TRUE(fs::exists(bin / "Depth.ADDON64.off"));
  ASSERT_TRUE(post(R"({"addon": "../../beta", "enabled": true})"));  // only the last path element counts
  EXPECT_TRUE(fs::exists(bin / "beta.addon64"));
  ASSERT_TRUE(post(R"({"addon": "beta", "enabled": true})"));  // already on: nothing to do
  // Now both names exist for beta; switching off would overwrite the ".off" file, so it is refused
  // and the enabled file keeps its bytes.
  touch(bin / "beta.addon64.off", "again");
  EXPECT_FALSE(post(R"({"addon": "beta", "enabled": false})"));
  EXPECT_EQ(slurp(bin / "beta.addon64"), "b");
  auto missing = post(R"({"addon": "nothing", "enabled": true})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Add-on nothing nicht gefunden");
}

TEST_F(Bin64, SharpeningInThePreset) {
  // Even a request that only sets a value needs CAS.fx to be present.
  auto noCAS = post(R"({"fsr": {"sharpening": 0.5}})");
  ASSERT_FALSE(noCAS);
  EXPECT_EQ(noCAS.error(), kCASMissing);
  withCAS();
  // The path mixes a backslash and a slash and is relative, so it must be resolved against Bin64
  // with either separator.
  touch(bin / "ReShade.ini", "[GENERAL]\nPresetPath=.\\presets/My.ini\n");
  const fs::path preset = bin / "presets" / "My.ini";
  EXPECT_EQ(reshadePresetPath(bin), preset);
  touch(preset, "Techniques = SMAA@SMAA.fx, CAS@CAS.fx, Vibrance@Vibrance.fx\n");
  EXPECT_TRUE(upscalerState(game)["fsr"]["enabled"].asBool());
  // Disabling takes CAS out of the list and joins the rest with bare commas. The value is written
  // with six decimals, and the whole file gets CRLF line ends, while the backup keeps the LF bytes
  // from before.
  ASSERT_TRUE(post(R"({"fsr": {"enabled": false, "sharpening": 0.75}})"));
  EXPECT_EQ(slurp(preset),
            "Techniques=SMAA@SMAA.fx,Vibrance@Vibrance.fx\r\n\r\n\r\n[CAS.fx]\r\nSharpening=0.750000");
  EXPECT_EQ(slurp(preset.string() + ".launcher-backup"),
            "Techniques = SMAA@SMAA.fx, CAS@CAS.fx, Vibrance@Vibrance.fx\n");
  // Values are clamped to the range 0 to 1: 1.7 becomes 1 and -0.2 becomes 0. CAS was removed
  // above, so it returns at the end of the list, not at its old place.
  ASSERT_TRUE(post(R"({"fsr": {"enabled": true, "sharpening": 1.7, "contrast": -0.2}})"));
  const Json fsr = upscalerState(game)["fsr"];
  EXPECT_EQ(fsr.dump(), R"({"available":true,"enabled":true,"sharpening":1,"contrast":0})");
  EXPECT_NE(slurp(preset).find("Techniques=SMAA@SMAA.fx,Vibrance@Vibrance.fx,CAS@CAS.fx\r\n"), std::string::npos);
  EXPECT_NE(slurp(preset).find("Sharpening=1.000000\r\nContrast=0.000000"), std::string::npos);
  // The same values again: nothing written, the backup stays.
  const std::string backup = slurp(preset.string() + ".launcher-backup");
  ASSERT_TRUE(post(R"({"fsr": {"enabled": true, "sharpening": 1}})"));
  // A rewrite would have put the current preset, with its Contrast line, into the backup; equal
  // bytes show that none happened.
  EXPECT_EQ(slurp(preset.string() + ".launcher-backup"), backup);
  // A preset that is not text is never rewritten.
  touch(preset, std::string("Techniques=A\0\x01", 14));
  EXPECT_EQ(post(R"({"fsr": {"sharpening": 0.2}})").error(), "My.ini ist beschädigt und wird nicht überschrieben");
}

TEST_F(Bin64, DlssFeedFile) {
  // A missing feed file is an error; the request does not create it.
  EXPECT_EQ(post(R"({"dlss": {"preset": "K"}})").error(), "dlss5-feed.cfg nicht gefunden");
  const fs::path cfg = bin / "dlss5-feed.cfg";
  touch(cfg, "# feed\nenabled=1\nwork_resolution=1280x720\nother=x\n");
  // The line break inside the value is removed and the outer spaces are trimmed, giving KJ; a kept
  // break would split the entry into two lines. The unknown key "bogus" is dropped.
  ASSERT_TRUE(post(R"({"dlss": {"preset": " K\r\nJ ", "enabled": "0", "bogus": "1"}})"));
  // Existing keys keep their order and the new one goes last, but the "# feed" comment line does
  // not survive the rewrite.
  EXPECT_EQ(slurp(cfg), "enabled=0\nwork_resolution=1280x720\nother=x\npreset=KJ\n");
  EXPECT_EQ(slurp(cfg.string() + ".launcher-backup"), "# feed\nenabled=1\nwork_resolution=1280x720\nother=x\n");
  EXPECT_EQ(upscalerState(game)["dlss"].dump(), R"({"enabled":"0","other":"x","preset":"KJ","work_resolution":"1280x720"})");
  ASSERT_TRUE(post(R"({"dlss": {"enabled": "0"}})"));  // unchanged: the backup stays
  EXPECT_EQ(slurp(cfg.string() + ".launcher-backup"), "# feed\nenabled=1\nwork_resolution=1280x720\nother=x\n");
  // The content is plain text, so its length alone is what gets it refused.
  touch(cfg, "a=1\nb=" + std::string(70000, 'x') + "\n");
  EXPECT_EQ(post(R"({"dlss": {"enabled": "1"}})").error(), "dlss5-feed.cfg ist beschädigt und wird nicht überschrieben");
}

TEST_F(Bin64, BodyMembersOfTheWrongTypeAreLeftOut) {
  touch(bin / "ReShade.ini", "");
  touch(bin / "dxgi.dll", "");
  // Each member would have an effect if it were accepted: a false "reshade" would rename dxgi.dll,
  // and the "dlss" and "fsr" steps would fail because their files are missing. Success with
  // dxgi.dll in place shows that all were skipped.
  ASSERT_TRUE(post(R"({"reshade": "no", "addon": 5, "dlss": [], "fsr": 1})"));
  EXPECT_TRUE(fs::exists(bin / "dxgi.dll"));
}

TEST_F(Bin64, NativeLinuxGameHasNoReshade) {
  if (test::onWindows()) GTEST_SKIP() << "the Linux game exists only on Linux";
  // This file marks the game as native Linux. The two ReShade files below would otherwise report
  // ReShade as on; here it reads as off and even switching it off is refused.
  touch(game / "BinLinux" / "BeamNG.drive.x64", "");
  touch(bin / "ReShade.ini", "");
  touch(bin / "dxgi.dll", "");
  const Json s = upscalerState(game);
  EXPECT_TRUE(s["nativeLinux"].asBool());
  EXPECT_FALSE(s["reshade"].asBool());
  EXPECT_FALSE(s.contains("fsr"));
  EXPECT_FALSE(post(R"({"reshade": false})"));
  EXPECT_TRUE(fs::exists(bin / "dxgi.dll"));
}

}  // namespace
}  // namespace varnix
