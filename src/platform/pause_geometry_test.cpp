#include "platform/pause_geometry.hpp"

#include <gtest/gtest.h>

namespace varnix::platform {
namespace {

struct WidthCase {
  int areaWidth;
  double scale;
  int expected;
};

class PausePanelWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(PausePanelWidth, FollowsTheWidthRule) {
  EXPECT_EQ(pausePanelWidth(GetParam().areaWidth, GetParam().scale), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PausePanelWidth,
                         ::testing::Values(WidthCase{1920, 1.0, 691},   // 0.36 share, cut toward zero
                                           WidthCase{3840, 1.0, 760},   // capped
                                           WidthCase{1280, 1.0, 560},   // the least width
                                           WidthCase{1280, 1.5, 840},   // larger of 460.8 and 840, cap 1140
                                           WidthCase{400, 1.0, 400},    // never wider than the area
                                           WidthCase{1600, 1.25, 700},  // 560·1.25 above 576
                                           WidthCase{2560, 1.0, 760}));

TEST(PauseTargetArea, UsesTheGameOrTheScreen) {
  const ScreenSize screen{1600, 900};
  struct Case {
    std::optional<rect> game;
    rect expected;
  } cases[] = {
      {rect{100, 50, 1380, 770}, rect{100, 50, 1380, 770}},
      {std::nullopt, rect{0, 0, 1600, 900}},
      {rect{0, 0, 150, 900}, rect{0, 0, 1600, 900}},   // too narrow: treated as absent
      {rect{0, 0, 1280, 199}, rect{0, 0, 1600, 900}},  // too low
      {rect{10, 10, 210, 210}, rect{10, 10, 210, 210}},
  };
  for (const auto& c : cases) {
    auto got = pauseTargetArea(c.game, screen);
    EXPECT_EQ(got.L, c.expected.L);
    EXPECT_EQ(got.T, c.expected.T);
    EXPECT_EQ(got.R, c.expected.R);
    EXPECT_EQ(got.B, c.expected.B);
  }
}

TEST(PauseInsets, FromTheContentChildWhenPlausible) {
  const rect window{100, 100, 900, 700};
  EXPECT_EQ(insetsFromContent(window, rect{108, 140, 892, 692}), (PauseInsets{8, 40, 8, 8}));
  EXPECT_EQ(insetsFromContent(window, window), (PauseInsets{0, 0, 0, 0}));
  EXPECT_FALSE(insetsFromContent(window, rect{90, 140, 892, 692}));   // child sticks out
  EXPECT_FALSE(insetsFromContent(window, rect{108, 400, 892, 692}));  // title bar of 300 px
  EXPECT_FALSE(insetsFromContent(window, rect{200, 140, 892, 692}));  // side of 100 px
}

TEST(PauseInsets, FromTheFrameAndThePageMetrics) {
  const PauseFrame frame = pauseFrameOf(rect{100, 100, 900, 700}, 784, 552, 108, 140);
  EXPECT_EQ(frame, (PauseFrame{8, 40, 16, 48}));
  EXPECT_EQ(insetsFromFrame(frame, {}), (PauseInsets{8, 40, 8, 8}));
  EXPECT_EQ(insetsFromFrame(frame, {.known = true, .topInset = 30, .sideInset = 2}), (PauseInsets{10, 70, 10, 10}));
  // An implausible frame counts as none; without metrics the window is placed with zero insets.
  EXPECT_EQ(pauseFrameOf(rect{0, 0, 800, 600}, 800, 300, 0, 300), PauseFrame{});
  EXPECT_EQ(insetsFromFrame(PauseFrame{}, {}), PauseInsets{});
  // Negative right and bottom are clipped to zero.
  EXPECT_EQ(insetsFromFrame(PauseFrame{8, 40, 4, 20}, {}), (PauseInsets{8, 40, 0, 0}));
}

TEST(PauseScale, FromDpi) {
  EXPECT_DOUBLE_EQ(scaleForDpi(96), 1.0);
  EXPECT_DOUBLE_EQ(scaleForDpi(144), 1.5);
  EXPECT_DOUBLE_EQ(scaleForDpi(47), 1.0);
  EXPECT_DOUBLE_EQ(scaleForDpi(0), 1.0);
}

}  // namespace
}  // namespace varnix::platform
