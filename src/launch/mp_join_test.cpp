// The pieces of a multiplayer join that need no game: the request, the guest
// name, the readiness wait on Launcher.log and the end of the bridge.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "launch/beammp_bridge.hpp"
#include "launch/mp_join.hpp"
#include "launch/player_name.hpp"
#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs each body through decodeJoinRequest and compares the message, then checks that a complete
// body reaches every field it names.
TEST(MPJoinRequest, BodiesAndTheirAnswers) {
  struct Case {
    std::string body;
    std::string error;  // empty: accepted
  };
  // The port rows separate two failures: 65536 is read as an integer and fails the range check,
  // while 99999999999999 and 30814.5 already fail in the reader and give the type message. The
  // addresses with quotes, brackets or spaces are refused by the character check, and "-x" by its
  // first character.
  const Case cases[] = {
      {R"({"ip":"1.2.3.4","port":30814,"name":"A"})", ""},
      {R"({"IP":"srv-1.example.org","Port":1,"NAME":"x","Model":"pickup","CONFIG":"race","career":true})", ""},
      {R"({"ip":"::1","port":65535})", ""},
      {"not json", "Ungültige Anfrage."},
      {"[]", "Ungültige Anfrage."},
      {R"({"port":30814})", "Ungültige Serveradresse."},
      {R"({"ip":"","port":30814})", "Ungültige Serveradresse."},
      {R"({"ip":"1.2.3.4"})", "Ungültiger Port (1–65535)."},
      {R"({"ip":"1.2.3.4","port":null})", "Ungültiger Port (1–65535)."},
      {R"({"ip":"1.2.3.4","port":0})", "Ungültiger Port (1–65535)."},
      {R"({"ip":"1.2.3.4","port":65536})", "Ungültiger Port (1–65535)."},
      {R"({"ip":"1.2.3.4","port":-5})", "Ungültiger Port (1–65535)."},
      {R"({"ip":"1.2.3.4","port":99999999999999})", "Falscher Typ für \"port\": erwartet ganze Zahl, erhalten Zahl."},
      {R"({"ip":"1.2.3.4","port":"30814"})", "Falscher Typ für \"port\": erwartet ganze Zahl, erhalten Text."},
      {R"({"ip":"1.2.3.4","port":30814.5})", "Falscher Typ für \"port\": erwartet ganze Zahl, erhalten Zahl."},
      {R"({"ip":1234,"port":30814})", "Falscher Typ für \"ip\": erwartet Text, erhalten Zahl."},
      {R"({"ip":"1.2.3.4","port":30814,"career":"yes"})", "Falscher Typ für \"career\": erwartet Wahrheitswert, erhalten Text."},
      {R"({"ip":"1.2.3.4","port":30814,"name":["a"]})", "Falscher Typ für \"name\": erwartet Text, erhalten Liste."},
      {R"({"ip":"1.2.3.4') os.exit() --","port":30814})", "Ungültige Serveradresse."},
      {R"({"ip":"1.2.3.4\"","port":30814})", "Ungültige Serveradresse."},
      {R"({"ip":"]] os.execute('x') [[","port":30814})", "Ungültige Serveradresse."},
      {R"({"ip":"a b","port":30814})", "Ungültige Serveradresse."},
      {R"({"ip":"-x","port":30814})", "Ungültige Serveradresse."},
  };
  for (const auto& c : cases) {
    auto got = decodeJoinRequest(c.body);
    if (c.error.empty()) {
      // The streamed text is evaluated only when the expectation fails, so error() is not called
      // on an accepted request.
      EXPECT_TRUE(got) << c.body << ": " << got.error();
    } else {
      // Has to be an ASSERT, because the lines below read error(), which needs a failed result.
      ASSERT_FALSE(got) << c.body;
      // The type messages come from the shared reader; only their subject is ours.
      if (c.error.starts_with("Falscher Typ")) {
        // Compares only up to the colon, for example Falscher Typ für "port"; the expected and
        // received types in the table are not checked.
        EXPECT_TRUE(got.error().starts_with(c.error.substr(0, c.error.find(':')))) << c.body << ": " << got.error();
      } else {
        EXPECT_EQ(got.error(), c.error) << c.body;
      }
    }
  }
  auto full = decodeJoinRequest(R"({"IP":"h.example","Port":2,"Name":"N","model":"pickup","config":"race","Career":true})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->IP, "h.example");
  EXPECT_EQ(full->Port, 2);
  EXPECT_EQ(full->Name, "N");
  EXPECT_EQ(full->Join.Model, "pickup");
  EXPECT_EQ(full->Join.Config, "race");
  EXPECT_TRUE(full->Join.Career);
  EXPECT_EQ(full->Join.Player, "") << "the player name never comes from a request";
}

TEST(MPJoinGuestName, AccountNames) {
  // The rows show the rules: only the part after the last slash or backslash counts, and spaces
  // and umlauts are dropped. A rest under three characters gets "Spieler" in front, so "a b"
  // becomes "Spielerab" while "Bob" stays. The 30 letters are cut to 20.
  const std::pair<std::string, std::string> cases[] = {
      {"DOMAIN\\Jo", "SpielerJo"},
      {"Anna-Lena Müller", "Anna-LenaMller"},
      {"abcdefghijklmnopqrstuvwxyzABCD", "abcdefghijklmnopqrst"},
      {"corp/dept/max_1", "max_1"},
      {"", "Spieler"},
      {"ÄÖÜ", "Spieler"},
      {"a b", "Spielerab"},
      {"x\\", "Spieler"},
      {"Bob", "Bob"},
  };
  for (const auto& [account, guest] : cases) EXPECT_EQ(guestNameFrom(account), guest) << account;
  // This name depends on the machine running the test, so only its length and its stability under
  // a second pass can be checked.
  const std::string mine = playerName();
  EXPECT_GE(mine.size(), 3u);
  EXPECT_LE(mine.size(), 20u);
  EXPECT_EQ(guestNameFrom(mine), mine) << "a guest name is already clean";
}

// Gives each test its own folder for the log and short waiting times. bridgeTiming() hands out a
// reference to shared settings, so the old values are saved on construction and put back in
// TearDown for the tests that follow.
class BeamMPReadyWait : public ::testing::Test {
 public:
  test::TempDir dir;
  BridgeTiming saved = bridgeTiming();
  fs::path log = dir / "Launcher.log";

  void SetUp() override {
    // A case that expects false has to sit out the wait, so the limit is short; it still leaves
    // ample room after the write at 100 ms.
    bridgeTiming() = {.readyLimit = 1500ms, .readyPoll = 20ms, .readyGrace = 1ms, .freshSlack = 2000ms};
  }
  void TearDown() override { bridgeTiming() = saved; }
  // Opens and closes the file on each call, and creates it when there is none yet.
  void append(const std::string& text) {
    std::ofstream(log, std::ios::app) << text << std::flush;
  }
  // Waits on a thread and lets `during` write while it waits.
  bool waitWhile(const BeamMPLogMark& mark, const std::function<void()>& during) {
    bool ready = false;
    // The waiter writes the plain bool and this thread reads it only after join(), so the two
    // accesses cannot overlap. The pause before during() gives the waiter time to begin polling.
    std::thread waiter([&] { ready = waitBeamMPReady(log, mark); });
    std::this_thread::sleep_for(100ms);
    during();
    waiter.join();
    return ready;
  }
};

// Each case prepares a log, takes the mark, changes the log during the wait and checks whether
// that change counts as readiness.
TEST_F(BeamMPReadyWait, OnlyThisStartsPartOfTheLogCounts) {
  struct Case {
    std::string name;
    std::string before;  // the log before the start ("" : none)
    bool yesterday = false;
    std::function<void(BeamMPReadyWait&)> during;
    bool ready;
  };
  // Holds the phrase itself, so a wait that read the log from its beginning would wrongly succeed
  // on the untouched old log.
  const std::string oldRun = "[INFO] BeamMP Launcher\n[INFO] Core Network on start!\n";
  // The two rewrites differ in length: one ends well before the marked size, the other runs past
  // it and differs from the old text at its very start. The shorter one also lacks the exclamation
  // mark, which is therefore not needed for a match.
  const Case cases[] = {
      {"no log at all", "", false, [](BeamMPReadyWait&) {}, false},
      {"fresh log with the phrase", "", false, [&](BeamMPReadyWait& t) { t.append(oldRun); }, true},
      {"yesterday's log left alone", oldRun, true, [](BeamMPReadyWait&) {}, false},
      {"yesterday's log appended without the phrase", oldRun, true,
       [](BeamMPReadyWait& t) { t.append("[INFO] BeamMP Launcher\n[INFO] still waiting\n"); }, false},
      {"appended log: the phrase again", oldRun, true, [&](BeamMPReadyWait& t) { t.append(oldRun); }, true},
      {"log written anew, shorter", oldRun + oldRun, false,
       [](BeamMPReadyWait& t) { std::ofstream(t.log, std::ios::trunc) << "Core Network on start\n"; }, true},
      {"log written anew, longer, other beginning", oldRun, false,
       [&](BeamMPReadyWait& t) { std::ofstream(t.log, std::ios::trunc) << "[INFO] v2 " << oldRun << oldRun; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, and append() would otherwise add to the log of the case before.
    fs::remove(log);
    if (!c.before.empty()) {
      append(c.before);
      if (c.yesterday) fs::last_write_time(log, fs::file_time_type::clock::now() - 24h);
    }
    // Taken after the old text and its date are in place and before the change, the same order as
    // in launchMultiplayerJoin.
    const BeamMPLogMark mark = markBeamMPLog(log);
    EXPECT_EQ(waitWhile(mark, [&] { c.during(*this); }), c.ready);
  }
}

TEST_F(BeamMPReadyWait, TheOldPhraseWithAFreshDateDoesNotEndTheWait) {
  // The same run's log touched again just before the start (fresh date, old phrase).
  append("[INFO] Core Network on start!\n");
  const BeamMPLogMark mark = markBeamMPLog(log);
  // The new line lacks the phrase, and the old one lies before the mark, so the wait must run out.
  EXPECT_FALSE(waitWhile(mark, [&] { append("[INFO] BeamMP Launcher\n"); }));
}

TEST(BeamMPBridge, StoppingEndsTheProcessAndItsChildren) {
  if (test::onWindows()) GTEST_SKIP() << "needs a POSIX shell to start a process tree";
  test::TempDir dir;
  // The shell puts one sleep in the background and writes its pid, which $! holds, to a file. The
  // second sleep keeps the child itself alive until it is stopped.
  auto child = platform::spawn({.program = "/bin/sh",
                                .args = {"-c", "sleep 300 & echo $! > " + (dir / "child").string() + "; sleep 300"},
                                .tiedToLauncher = true});
  ASSERT_TRUE(child) << child.error();
  // On POSIX an ended child stays in the process table until its parent waits for it, so without
  // this thread it could still look alive below.
  std::thread([pid = child->pid] { platform::waitChild(pid); }).detach();
  std::string grandchild;
  // Tries for up to about 4 s (200 times 20 ms). While the file is missing or empty the read
  // leaves the string empty, and the loop goes on.
  for (int i = 0; i < 200 && grandchild.empty(); ++i) {
    std::this_thread::sleep_for(20ms);
    std::ifstream(dir / "child") >> grandchild;
  }
  ASSERT_FALSE(grandchild.empty());
  setBeamMPBridge(child->pid);
  EXPECT_TRUE(launcherNeededForMP());
  stopBeamMPBridge();
  EXPECT_FALSE(launcherNeededForMP());
  // Ending a process takes a moment, so this polls for up to about 10 s (500 times 20 ms) before
  // it gives the final answer.
  const auto gone = [](platform::Pid pid) {
    for (int i = 0; i < 500 && platform::processAlive(pid); ++i) std::this_thread::sleep_for(20ms);
    return !platform::processAlive(pid);
  };
  EXPECT_TRUE(gone(child->pid));
  // The background sleep is checked by its own pid, since ending the shell alone would leave it
  // running.
  EXPECT_TRUE(gone(std::stoll(grandchild)));
  stopBeamMPBridge();  // an empty slot: nothing to do
}

}  // namespace
}  // namespace varnix
