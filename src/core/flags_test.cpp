/*
 * Checks the flag parser with two tables, one of accepted command lines and one of rejected ones.
 * Successful rows compare the four value fields, so a flag that leaks into another field is
 * noticed as well.
 */
#include "core/flags.hpp"

#include <gtest/gtest.h>

namespace varnix {
namespace {

TEST(Flags, GoStyle) {
  struct Case {
    std::vector<std::string> args;
    bool nobrowser;
    std::string addr, devui;
    int64_t afterUpdate;
  };
  // The hexadecimal row gives 16 because the 0x prefix selects the base. In the last two rows
  // -nobrowser stays false, since parsing has already stopped in front of it.
  const Case cases[] = {
      {{}, false, "", "", 0},
      {{"-nobrowser"}, true, "", "", 0},
      {{"--nobrowser"}, true, "", "", 0},
      {{"-nobrowser=false"}, false, "", "", 0},
      {{"-nobrowser=1", "-addr", "127.0.0.1:5000"}, true, "127.0.0.1:5000", "", 0},
      {{"--addr=127.0.0.1:1", "-devui", "/tmp/ui"}, false, "127.0.0.1:1", "/tmp/ui", 0},
      {{"-after-update", "1234"}, false, "", "", 1234},
      {{"-after-update=0x10"}, false, "", "", 16},
      {{"-addr", "-nobrowser"}, false, "-nobrowser", "", 0},  // a string flag takes the next word
      {{"rest", "-nobrowser"}, false, "", "", 0},              // flags end at the first other word
      {{"--", "-nobrowser"}, false, "", "", 0},
  };
  for (const auto& c : cases) {
    auto f = parseFlags(c.args);
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(f->nobrowser, c.nobrowser);
    EXPECT_EQ(f->addr, c.addr);
    EXPECT_EQ(f->devui, c.devui);
    EXPECT_EQ(f->afterUpdate, c.afterUpdate);
  }
}

TEST(Flags, Errors) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Messages are compared whole, so any change of wording must be made here too. The flag name is
  // printed with one dash, while a syntax error repeats the argument as typed.
  const Case cases[] = {
      {{"-verbose"}, "flag provided but not defined: -verbose"},
      {{"-addr"}, "flag needs an argument: -addr"},
      {{"-after-update", "soon"}, "invalid value \"soon\" for flag -after-update: parse error"},
      {{"-nobrowser=maybe"}, "invalid boolean value \"maybe\" for -nobrowser: parse error"},
      {{"---addr=x"}, "bad flag syntax: ---addr=x"},
  };
  for (const auto& c : cases) {
    auto f = parseFlags(c.args);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error(), c.error);
  }
  EXPECT_TRUE(parseFlags({"-h"})->help);
}

}  // namespace
}  // namespace varnix
