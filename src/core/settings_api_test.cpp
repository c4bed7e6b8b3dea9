/*
 * Checks which background jobs runSettingsFollowUps starts for a given pair of old and new
 * settings. The fixture swaps four seams of the global subsystems() table for recorders that
 * append a short name to calls_, and puts the saved table back afterwards. The test changes one
 * copy of the defaults per case and compares the recorded names with the expected list.
 */
#include "core/settings_api.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/subsystems.hpp"

namespace varnix {
namespace {

// Records which follow-ups a settings change starts.
class FollowUps : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = subsystems();
    auto record = [this](const char* name) {
      return [this, name] {
        std::lock_guard lock(m_);
        calls_.push_back(name);
      };
    };
    subsystems().perfSettingsSync = record("perf");
    subsystems().installMenuLoader = record("menu");
    subsystems().reloadCatalogue = record("rescan");
    subsystems().reloadTranslations = record("translations");
  }
  void TearDown() override { subsystems() = saved_; }

  // The lock is released before runSettingsFollowUps, because a recorder that runs on this same
  // thread takes m_ as well and would deadlock. The names are sorted since background calls arrive
  // in no fixed order, so a case must list its names alphabetically.
  std::vector<std::string> callsAfter(const Settings& before, const Settings& after) {
    {
      std::lock_guard lock(m_);
      calls_.clear();
    }
    runSettingsFollowUps(before, after);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // some run in the background
    std::lock_guard lock(m_);
    auto out = calls_;
    std::sort(out.begin(), out.end());
    return out;
  }

  Subsystems saved_;
  std::mutex m_;
  std::vector<std::string> calls_;
};

TEST_F(FollowUps, WhatEachChangeStarts) {
  const Settings base = defaultSettings();
  struct Case {
    std::function<void(Settings&)> change;
    std::vector<std::string> want;
  };
  // The UserPath case also changes the language, yet expects only "rescan": a folder change takes
  // the place of the separate translations reload.
  const std::vector<Case> cases = {
      {[](Settings&) {}, {}},
      {[](Settings& s) { s.Language = "de"; }, {"translations"}},
      {[](Settings& s) { s.GamePath = "/games/beamng"; }, {"rescan"}},
      {[](Settings& s) {
         s.UserPath = "/u";
         s.Language = "fr";
       },
       {"rescan"}},
      {[](Settings& s) { s.Accent = "#00ff00"; }, {"menu"}},
      {[](Settings& s) { s.NoInGameMenu = true; }, {"menu"}},
      {[](Settings& s) { s.VROnStart = true; }, {"menu"}},
      {[](Settings& s) { s.PerfMode = true; }, {"perf"}},
      {[](Settings& s) { s.LastPage = "mods"; }, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Settings after = base;
    cases[i].change(after);
    EXPECT_EQ(callsAfter(base, after), cases[i].want) << "case " << i;
  }
}

}  // namespace
}  // namespace varnix
