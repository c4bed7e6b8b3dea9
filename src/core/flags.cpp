/*
 * Turns the argument list into a LaunchFlags value in one pass from left to right. Each word is
 * split into name and optional value, then handled by name; the two parsers at the top convert
 * booleans and integers. The first mistake ends the pass with a message, and flags not given keep
 * their defaults.
 */
#include "core/flags.hpp"

#include <charconv>

namespace varnix {

namespace {

std::expected<bool, std::string> parseBool(const std::string& v) {
  for (const char* t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (v == t) return true;
  }
  for (const char* f : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (v == f) return false;
  }
  return std::unexpected(std::string("parse error"));
}

// The sign is taken off before the prefix is looked for, so -0x10 becomes base 16 with the digits
// 10 and gives -16. A bare 0x is too short for the prefix rule and fails as a decimal number.
std::expected<int64_t, std::string> parseInt(std::string v) {
  bool negative = false;
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
    negative = v[0] == '-';
    v.erase(0, 1);
  }
  int base = 10;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    v.erase(0, 2);
  }
  int64_t n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
  // Parsing must reach the end of the text: 12abc stops at the a and is an error.
  if (v.empty() || ec != std::errc() || p != v.data() + v.size()) return std::unexpected(std::string("parse error"));
  return negative ? -n : n;
}

}  // namespace

std::expected<LaunchFlags, std::string> parseFlags(const std::vector<std::string>& args) {
  LaunchFlags flags;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // A lone dash is too short to be a flag and also ends them.
    if (arg.size() < 2 || arg[0] != '-') break;  // the first non-flag ends the flags
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) break;  // "--" ends the flags
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return std::unexpected("bad flag syntax: " + arg);
    std::string value;
    bool hasValue = false;
    // Only the first equals sign splits, so -addr=a=b gives the value a=b.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    // Help returns at once; later arguments are not checked.
    if (name == "help" || name == "h") {
      flags.help = true;
      return flags;
    }
    if (name == "nobrowser") {
      // A bool flag never takes the next word, so a value must be joined with an equals sign.
      if (!hasValue) {
        flags.nobrowser = true;
        continue;
      }
      auto b = parseBool(value);
      if (!b) return std::unexpected("invalid boolean value \"" + value + "\" for -" + name + ": parse error");
      flags.nobrowser = *b;
      continue;
    }
    // Unknown names are refused before a value is looked for, so a last word -foo is reported as
    // undefined, not as lacking an argument.
    if (name != "addr" && name != "devui" && name != "after-update") {
      return std::unexpected("flag provided but not defined: -" + name);
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return std::unexpected("flag needs an argument: -" + name);
      // Advancing the index here keeps the loop from reading the value as a flag, even when it
      // starts with a dash.
      value = args[++i];
    }
    if (name == "addr") {
      flags.addr = value;
    } else if (name == "devui") {
      flags.devui = value;
    } else {
      auto n = parseInt(value);
      if (!n) return std::unexpected("invalid value \"" + value + "\" for flag -" + name + ": parse error");
      flags.afterUpdate = *n;
    }
  }
  return flags;
}

std::string flagUsage(const std::string& program) {
  return "Usage of " + program +
         ":\n"
         "  -addr string\n    \tlisten address\n"
         "  -after-update int\n    \tpid of the launcher that just updated itself\n"
         "  -devui string\n    \tserve UI from this folder instead of embedded\n"
         "  -nobrowser\n    \tdo not open a window\n";
}

}  // namespace varnix
