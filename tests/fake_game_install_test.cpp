// The stand-in game installed as the game's native Linux build of a generated
// installation: found where the launcher looks for it, and it records its start.
#include <gtest/gtest.h>

#include "catalogue/detect.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "fake_install/fake_install.hpp"
#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

TEST(StandInGame, InstalledAsTheNativeBuildAndRecordsItsStart) {
  test::TempDir dir;
  auto made = fake::makeFakeInstall({.root = dir / "install", .gameProgram = FAKE_GAME_BINARY});
  ASSERT_TRUE(made) << made.error();
  const std::string exe = gameExePath(made->gameFolder.string());
  EXPECT_EQ(exe, (made->gameFolder / "BinLinux" / "BeamNG.drive.x64").string());

  const auto log = dir / "start.json";
  auto child = platform::spawn({.program = exe,
                                .args = {"-level", "west_coast_usa/info.json", "-lua", "print('a b')"},
                                .workDir = made->gameFolder,
                                .extraEnv = {{"FAKE_GAME_MODE", "exit"}, {"FAKE_GAME_LOG", log.string()},
                                             {"VRNX_RUN", "x"}}});
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(platform::waitChild(child->pid), 0);
  auto text = readFile(log);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("print('a b')"), std::string::npos) << *text;
  EXPECT_NE(text->find(made->gameFolder.string()), std::string::npos) << "its working folder";
}

}  // namespace
}  // namespace varnix
