/*
 * Builds the style sheet as one string from an accent colour. Colours are parsed to numbers,
 * turned grey or mixed, and written back as hex text and as bare "r, g, b" lists. gameThemeCSS
 * first fills a block of variables on the root element, then adds the scroll bars, the rules of
 * radialCSS and the fixed element rules. Those later rules refer to the variables, so a new accent
 * needs no change to them.
 */
#include "ingame/game_theme.hpp"

#include <cmath>
#include <map>

#include <fmt/format.h>

#include "core/settings.hpp"

namespace varnix {

namespace {

// Returns -1 for anything that isn't a hexadecimal digit; hexRGB relies on that to reject a
// colour.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects channels within 0..255. A larger value would take three digits and spoil the colour, so
// callers limit them with clamp255 first.
std::string hexText(const RGB& c) { return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b); }

// The game's two blue-grey palettes, shade name → colour.
using Palette = std::map<std::string, std::string>;
// Built on the first call and then shared. The map sorts shade names as text, so 100 comes before
// 50; that is harmless, as each shade sets variables of its own.
const std::map<std::string, Palette>& palettes() {
  static const std::map<std::string, Palette> p = {
      {"bng-cool-gray",
       {{"50", "#dadee8"}, {"100", "#c8cedc"}, {"200", "#b6bdcf"}, {"300", "#a7aebf"}, {"400", "#979dad"},
        {"500", "#808696"}, {"550", "#707686"}, {"600", "#606570"}, {"650", "#525761"}, {"700", "#424651"},
        {"750", "#363a45"}, {"800", "#282b33"}, {"850", "#1f222a"}, {"900", "#151820"}}},
      {"bng-ter-blue-gray",
       {{"50", "#d2e4f0"}, {"100", "#b5d1e4"}, {"200", "#a1c0d5"}, {"300", "#91b4cb"}, {"400", "#7d9fb5"},
        {"500", "#6a8ba1"}, {"550", "#5a7b90"}, {"600", "#4a697e"}, {"650", "#3c5b6f"}, {"700", "#2b475d"},
        {"750", "#213e53"}, {"800", "#172d40"}, {"850", "#0e2437"}, {"900", "#08192a"}}},
  };
  return p;
}

// One step of the accent's scale: the accent is moved towards the target by the factor, where 0
// leaves it as it is and 1 would give the target.
struct AccentShade {
  // Becomes the end of the variable name, as in --bng-orange-500.
  const char* name;
  const char* target;
  double factor;
};
// Shades below 400 get lighter towards white, those above get darker towards a near-black. 400 and
// b400 are the accent itself. Each target must be a valid colour, because mix would silently take
// black instead.
constexpr AccentShade kAccentShades[] = {
    {"50", "#ffffff", 0.78},  {"100", "#ffffff", 0.62}, {"200", "#ffffff", 0.45}, {"300", "#ffffff", 0.25},
    {"400", "#ffffff", 0},    {"b400", "#ffffff", 0},   {"500", "#0c0d10", 0.14}, {"550", "#0c0d10", 0.22},
    {"600", "#0c0d10", 0.32}, {"650", "#0c0d10", 0.4},  {"700", "#0c0d10", 0.52}, {"750", "#0c0d10", 0.58},
    {"800", "#0c0d10", 0.68}, {"850", "#0c0d10", 0.74}, {"900", "#0c0d10", 0.8},
};

// Fixed rules for the game's own screens: headings, cards, tabs, the pause
// rail, the replay player and the tuning cards. Colours other than the accent
// are fixed; the accent comes in through the palette variables above.
constexpr std::string_view kElementRules =
    "@font-face{font-family:\"Varnix Kanit\";font-weight:800;font-style:italic;"
    "src:url(\"/ui/varnix/fonts/Kanit-ExtraBoldItalic.ttf\") format(\"truetype\");}"
    "@font-face{font-family:\"Varnix Kanit\";font-weight:700;font-style:normal;"
    "src:url(\"/ui/varnix/fonts/Kanit-Bold.ttf\") format(\"truetype\");}"
    "html.varnix-theme .screen-heading,html.varnix-theme .bng-screen-heading{font-family:\"Varnix Kanit\","
    "var(--fnt-defs);font-weight:800;font-style:italic;background:rgba(12,13,16,.86);"
    "border-radius:var(--bng-corners-2);box-shadow:inset 0 0 0 1px rgba(255,255,255,.08);}"
    "html.varnix-theme .layout-card,html.varnix-theme .bng-card{background:rgba(12,13,16,.88);"
    "box-shadow:0 8px 28px rgba(0,0,0,.45);border-radius:var(--bng-corners-2);}"
    "html.varnix-theme .layout-card .card-footer,html.varnix-theme .bng-card-footer{"
    "background:rgba(8,9,11,.92);}"
    "html.varnix-theme .tab-switcher,html.varnix-theme .bng-tabs{background:rgba(12,13,16,.9);}"
    "html.varnix-theme .tab-switcher .active,html.varnix-theme .bng-tabs .active{"
    "box-shadow:inset 0 -3px 0 var(--bng-orange);}"
    "html.varnix-theme .breadcrumbs,html.varnix-theme .system-info,html.varnix-theme .resume-panel{"
    "background:rgba(12,13,16,.86);border-radius:var(--bng-corners-1);}"
    "html.varnix-theme .pause-rail .rail-button{background:rgba(22,23,26,.9);}"
    "html.varnix-theme .pause-rail .rail-button:hover{background:rgba(34,35,39,.95);}"
    "html.varnix-theme .pause-rail .rail-button:focus{background:rgba(42,43,48,.95);}"
    "html.varnix-theme .pause-rail .rail-button:active{background:rgba(52,53,58,.95);}"
    "html.varnix-theme .pause-rail .rail-button.selected{box-shadow:inset 3px 0 0 var(--bng-orange);}"
    "html.varnix-theme .replay-player{background:rgba(12,13,16,.88);}"
    "html.varnix-theme .replay-player h1,html.varnix-theme .replay-player .heading{"
    "font-family:\"Varnix Kanit\",var(--fnt-defs);font-weight:800;font-style:italic;}"
    "html.varnix-theme .tuning-card{background:rgba(12,13,16,.88);border-bottom:1px solid "
    "rgba(255,255,255,.08);}"
    "html.varnix-theme .tuning-card .category-heading{color:#fff;font-family:\"Varnix Kanit\","
    "var(--fnt-defs);font-weight:700;box-shadow:inset 3px 0 0 var(--bng-orange);padding-left:.6em;}";

}  // namespace

std::optional<RGB> hexRGB(std::string_view colour) {
  // Takes off a single "#"; a second one would then fail as a digit.
  if (colour.starts_with('#')) colour.remove_prefix(1);
  int d[6];
  // Text after the sixth digit isn't looked at, so an eight-digit colour loses its alpha part and
  // "112233zz" is accepted.
  if (colour.size() >= 6) {
    for (int i = 0; i < 6; ++i) {
      d[i] = hexDigit(colour[i]);
      if (d[i] < 0) return std::nullopt;
    }
  } else if (colour.size() == 3) {
    for (int i = 0; i < 3; ++i) {
      // Each digit fills both places of its channel: "#f80" reads as ff, 88, 00 and gives 255,
      // 136, 0. A bad digit puts -1 in both, so checking one is enough.
      d[2 * i] = d[2 * i + 1] = hexDigit(colour[i]);
      if (d[2 * i] < 0) return std::nullopt;
    }
  } else {
    // Lengths of 0, 1, 2, 4 and 5 end here.
    return std::nullopt;
  }
  return RGB{d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]};
}

int clamp255(double v) {
  double r = std::round(v);  // half away from zero
  // Written as "not greater than" so that NaN lands here too. Both limits have to be checked
  // before the cast, which is undefined for values an int can't hold.
  if (!(r > 0)) return 0;
  if (r > 255) return 255;
  return static_cast<int>(r);
}

NeutralGrey neutral(std::string_view colour) {
  auto c = hexRGB(colour);
  if (!c) return {std::string(colour), ""};
  // The weights add up to 1, so a pure grey keeps its brightness. For #424651 this gives about
  // 69.94, and the channels become 69, 70 and 73, or #454649.
  double x = 0.2126 * c->r + 0.7152 * c->g + 0.0722 * c->b;
  // Slightly less red and more blue make the cool tint. At the ends the limits flatten it: black
  // becomes 0, 0, 3 and white 254, 255, 255.
  RGB g{clamp255(x - 1), clamp255(x), clamp255(x + 3)};
  return {hexText(g), fmt::format("{}, {}, {}", g.r, g.g, g.b)};
}

// Mixing #c86400 towards black by 0.3 gives 140, 70, 0, or #8c4600. A t outside 0..1 overshoots,
// and each channel is then limited on its own.
std::string mix(std::string_view a, std::string_view b, double t) {
  RGB ca = hexRGB(a).value_or(RGB{});
  RGB cb = hexRGB(b).value_or(RGB{});
  return hexText({clamp255(ca.r + (cb.r - ca.r) * t), clamp255(ca.g + (cb.g - ca.g) * t),
                  clamp255(ca.b + (cb.b - ca.b) * t)});
}

std::string gameThemeCSS(std::string_view accent) {
  // The default is parsed on every call, even when the accent is valid, so kDefaultAccent must
  // itself be a readable colour.
  const RGB rgb = hexRGB(accent).value_or(*hexRGB(kDefaultAccent));
  // From here on only the parsed colour is used, never the caller's text. That keeps stray
  // characters out of the style sheet and gives short forms such as #F80 as #ff8800.
  const std::string A = hexText(rgb);
  std::string css = "html.varnix-theme{";
  for (const auto& [name, shades] : palettes()) {
    for (const auto& [shade, colour] : shades) {
      NeutralGrey g = neutral(colour);
      // Each shade is written twice, since rules that set their own transparency need the bare
      // channel list inside rgba().
      css += fmt::format("--{}-{}:{};--{}-{}-rgb:{};", name, shade, g.hex, name, shade, g.rgb);
    }
  }
  for (const AccentShade& s : kAccentShades) {
    std::string m = mix(A, s.target, s.factor);
    // Can be read without a check, because mix returns six valid digits whatever it is given.
    RGB c = *hexRGB(m);
    css += fmt::format("--bng-orange-{}:{};--bng-orange-{}-rgb:{}, {}, {};", s.name, m, s.name, c.r, c.g, c.b);
  }
  css += fmt::format("--bng-orange:{};--bng-orange-rgb:{}, {}, {};", A, rgb.r, rgb.g, rgb.b);
  css += fmt::format("--bng-gradient-orange:linear-gradient(to right,{},{});", mix(A, "#000000", 0.3), A);
  // The two see-through shades pair with the opaque ones below: the accent at .7 over black looks
  // like the accent mixed 0.3 towards black, and .4 matches 0.6.
  css += fmt::format("--bng-orange-shade1:rgba({},{},{},.7);--bng-orange-shade2:rgba({},{},{},.4);", rgb.r,
                     rgb.g, rgb.b, rgb.r, rgb.g, rgb.b);
  css += fmt::format("--bng-orange-shade1opaque:{};--bng-orange-shade2opaque:{};", mix(A, "#000000", 0.3),
                     mix(A, "#000000", 0.6));
  css += "--bng-off-black:#0c0d10;--bng-off-black-rgb:12, 13, 16;";
  css += "--fnt-defs:\"Overpass\",\"Noto Sans\",\"Noto Sans JP\",\"Noto Sans KR\",\"Noto Sans SC\";";
  // The closing brace ends the variable block opened at the top, so anything meant for the root
  // element has to be added before this.
  css += "--bng-corners-1:.375rem;--bng-corners-2:.625rem;}";
  // Doubled braces come out as single ones, because this text goes through fmt. The plain strings
  // above are added as they are and use single braces.
  css += fmt::format(
      "html.varnix-theme ::-webkit-scrollbar-thumb{{background:{};}}"
      "html.varnix-theme ::-webkit-scrollbar-track{{background:#16171a;}}",
      A);
  css += radialCSS();
  // Added without formatting, so its braces stay single; passing it through fmt would break it.
  css += kElementRules;
  return css;
}

// Gives the radial menu a look of its own by setting palette variables again on its element.
// Inside the menu these win over the inherited root values, while other screens keep theirs.
std::string radialCSS() {
  constexpr std::string_view p = "html.varnix-theme ";
  std::string css;
  // Here --bng-orange and --bng-orange-500 turn near-white, so parts of the menu drawn with them
  // don't take on the accent.
  css += fmt::format(
      "{0}.radial-menu{{--bng-black:rgba(8,8,9,.93);--bng-black-o8:rgba(6,6,7,.96);--bng-black-o4:rgba(6,6,7,.86);"
      "--bng-ter-blue-gray-700:#2b2b2e;--bng-ter-blue-gray-700-rgb:43, 43, 46;--bng-ter-blue-gray-600:#3a3a3e;"
      "--bng-ter-blue-gray-800:#1c1c1f;--bng-ter-blue-gray-850:#121214;--bng-ter-blue-gray-900:#0c0c0d;"
      "--bng-cool-gray-700:#2c2c30;--bng-cool-gray-700-rgb:44, 44, 48;--bng-cool-gray-500:#9a9aa0;"
      "--bng-cool-gray-800-rgb:18, 18, 20;--bng-off-white:#f4f4f5;--bng-orange:#f4f4f5;"
      "--bng-orange-500:#f4f4f5;}}",
      p);
  css += fmt::format("{0}.radial-menu .radial-backdrop{{background:rgba(0,0,0,.55);}}", p);
  css += fmt::format(
      "{0}.radial-menu .radial-wheel{{box-shadow:0 0 0 1px rgba(255,255,255,.14),0 10px 40px rgba(0,0,0,.5);"
      "border-radius:50%;animation:vnxRadIn .16s ease-out;}}",
      p);
  // Keyframes have no selector, so this name applies to the whole page and must match the one used
  // in the wheel's animation.
  css += "@keyframes vnxRadIn{from{opacity:0;transform:scale(.96);}to{opacity:1;transform:none;}}";
  // Has to follow the wheel rule above: both selectors weigh the same, so the later one wins and
  // switches the animation off. The four closing braces give two, one for the rule and one for the
  // media block.
  css += fmt::format("@media (prefers-reduced-motion:reduce){{{0}.radial-menu .radial-wheel{{animation:none;}}}}", p);
  // In a selector list the prefix is repeated before each part. Without it the second part would
  // apply even while the theme class is off.
  css += fmt::format(
      "{0}.radial-menu .radial-label{{font-family:\"Overpass\",var(--fnt-defs);font-weight:650;}}"
      "{0}.radial-menu .radial-title{{font-family:\"Overpass\",var(--fnt-defs);font-weight:750;font-size:1.9em;"
      "text-shadow:0 2px 12px rgba(0,0,0,.6);}}"
      "{0}.radial-menu .radial-breadcrumbs{{color:rgba(244,244,245,.6);}}"
      "{0}.radial-menu .radial-category{{border-radius:12px;background:rgba(8,8,9,.9);"
      "border:1px solid rgba(255,255,255,.1);}}"
      "{0}.radial-menu .radial-category:hover{{background:#18181b;}}"
      "{0}.radial-menu .radial-category.selected{{background:#1e1e21;border-bottom:3px solid #f4f4f5;}}"
      "{0}.radial-menu .radial-plate,{0}.radial-menu .radial-side-tab{{background:rgba(8,8,9,.8);}}"
      "{0}.radial-menu .radial-plate:hover,{0}.radial-menu .radial-side-tab:hover{{background:#1e1e21;}}"
      "{0}.radial-menu .radial-description{{background:rgba(8,8,9,.92);border-radius:10px;"
      "box-shadow:0 8px 24px rgba(0,0,0,.45);}}",
      p);
  return css;
}

}  // namespace varnix
