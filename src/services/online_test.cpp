#include "services/online.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "test_support.hpp"

namespace varnix {
namespace {

// A counter service stand-in with fixed counters and a clock the test moves.
class OnlineCount : public ::testing::Test {
 protected:
  void SetUp() override {
    // t = 15000: live slot 1000 (previous 999), five-minute slot 50 (previous 49).
    counter("live-1000", 3);
    counter("live-999", 5);
    counter("online-50", 2);
    test::touch(site_ / "hit" / "varnix-drive" / "live-1000", "{\"value\": 4}");
    web_ = std::make_unique<test::WebStandin>(site_.path());
  }
  void counter(const std::string& name, int value) {
    test::touch(site_ / "info" / "varnix-drive" / name, "{\"exists\": true, \"value\": " + std::to_string(value) + "}");
  }
  OnlineService service(std::string address = "") {
    return {.address = address.empty() ? web_->url() : address,
            .now = [this] { return now_.load(); },
            .optedOut = [this] { return optedOut_.load(); }};
  }
  // Paths the service was asked for since the last look.
  std::vector<std::string> asked() {
    auto all = web_->requests();
    std::vector<std::string> out;
    for (size_t i = seen_; i < all.size(); ++i) out.push_back((*Json::parse(all[i]))["path"].asString());
    seen_ = all.size();
    return out;
  }

  test::TempDir site_;
  std::unique_ptr<test::WebStandin> web_;
  std::atomic<int64_t> now_{15000};
  std::atomic<bool> optedOut_{false};
  size_t seen_ = 0;
};

TEST_F(OnlineCount, HeartbeatCountsOncePerSlotAndRetriesAfterAFailure) {
  OnlineCounter c(service());
  EXPECT_TRUE(c.heartbeatOnce());
  EXPECT_FALSE(c.heartbeatOnce());
  now_ += 14;
  EXPECT_FALSE(c.heartbeatOnce());
  EXPECT_EQ(asked(), std::vector<std::string>{"/hit/varnix-drive/live-1000"});
  now_ += 1;  // slot 1001: the service answers 404, so every round tries again
  EXPECT_FALSE(c.heartbeatOnce());
  EXPECT_FALSE(c.heartbeatOnce());
  EXPECT_EQ(asked(), (std::vector<std::string>{"/hit/varnix-drive/live-1001", "/hit/varnix-drive/live-1001"}));
}

TEST_F(OnlineCount, CountAddsTheLargerLiveSlotToTheFiveMinuteSumAndCaches) {
  OnlineCounter c(service());
  EXPECT_EQ(c.count(), 7);  // 2 + max(3, 5)
  EXPECT_EQ(asked().size(), 4u);
  now_ += 7;
  EXPECT_EQ(c.count(), 7);
  EXPECT_TRUE(asked().empty()) << "two requests within 8 s read the service once";
  now_ += 1;  // 15008: slot 1000 still; the five-minute sum is fresh for 60 s
  counter("live-1000", 9);
  EXPECT_EQ(c.count(), 11);
  EXPECT_EQ(asked(), (std::vector<std::string>{"/info/varnix-drive/live-1000", "/info/varnix-drive/live-999"}));
  // At the slot boundary the previous slot still counts: the number does not drop.
  now_ = 15016;  // slot 1001 has no counter yet: slot 1000's 9 still counts
  EXPECT_EQ(c.count(), 11);
  EXPECT_EQ(asked(), (std::vector<std::string>{"/info/varnix-drive/live-1001", "/info/varnix-drive/live-1000"}));
}

TEST_F(OnlineCount, NobodyElseOnlineStillCountsThisLauncher) {
  OnlineCounter c(service());
  now_ = 30000;  // no counter exists: every read answers 404 without JSON, the sum 0
  counter("live-2000", 0);
  EXPECT_EQ(c.count(), 1);
}

TEST_F(OnlineCount, OptOutAndMissingServiceContactNothing) {
  optedOut_ = true;
  OnlineCounter off(service());
  EXPECT_FALSE(off.heartbeatOnce());
  EXPECT_EQ(off.count(), std::nullopt);
  EXPECT_TRUE(asked().empty()) << "with noOnlineCount nothing is sent, reads included";

  optedOut_ = false;
  OnlineCounter none({.address = "", .now = [] { return int64_t{15000}; }, .optedOut = [] { return false; }});
  EXPECT_FALSE(none.heartbeatOnce());
  EXPECT_EQ(none.count(), std::nullopt);

  OnlineCounter unreachable(service(test::kNoService));
  EXPECT_FALSE(unreachable.heartbeatOnce());
  EXPECT_EQ(unreachable.count(), std::nullopt);
}

}  // namespace
}  // namespace varnix
