// A scan running while the catalogue is read and rescanned from other threads;
// also built with ThreadSanitizer (scripts/tsan-catalogue).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "catalogue/catalogue.hpp"
#include "catalogue/catalogue_api.hpp"
#include "catalogue/gamedata.hpp"
#include "fake_install/fake_install.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

// Three kinds of reader loop without pause while one blocking load and three rescans overlap. A
// rescan marks the catalogue as not loaded, so readers that call waitLoaded may be caught waiting
// in the middle.
TEST(CatalogueConcurrency, ReadsAndRescansDuringAScan) {
  test::TempDir dir;
  auto made = fake::makeFakeInstall({.root = dir / "install"});
  ASSERT_TRUE(made) << made.error();
  ::setenv("VRNX_GAMEPATH", made->gameFolder.c_str(), 1);
  ::setenv("VRNX_USERPATH", made->userFolder.c_str(), 1);

  std::atomic<bool> stop{false};
  std::atomic<int> answers{0};
  std::vector<std::thread> readers;
  // The call is copied into its thread, but "stop" and "answers" are used by reference, so the
  // threads must be joined before those go out of scope.
  auto reader = [&](auto call) {
    return std::thread([&, call] {
      while (!stop) {
        call();
        ++answers;
      }
    });
  };
  readers.push_back(reader([] {
    Response res;
    handleLevels(Request{}, res);
    EXPECT_EQ(res.status, 200);
  }));
  readers.push_back(reader([] {
    Request req;
    req.params = {{"m", "pickup"}};
    Response res;
    handleVehImg(req, res);
  }));
  readers.push_back(reader([] { catalogueStatus(); }));
  std::thread loader([] { loadCatalogue(); });
  for (int i = 0; i < 3; ++i) {
    Response res;
    handleRescan(Request{}, res);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // Covers the explicit load alone. The rescans run in detached threads that cannot be joined.
  loader.join();
  waitLoaded();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop = true;
  for (auto& t : readers) t.join();
  // Let the background loads finish before the installation goes away.
  for (int i = 0; i < 500 && catalogueStatus().loading; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(answers, 0);
  const auto status = catalogueStatus();
  EXPECT_TRUE(status.loaded);
  EXPECT_EQ(status.gamePath, made->gameFolder.string());
  EXPECT_GT(status.levels, 0u);
  ::unsetenv("VRNX_GAMEPATH");
  ::unsetenv("VRNX_USERPATH");
}

}  // namespace
}  // namespace varnix
