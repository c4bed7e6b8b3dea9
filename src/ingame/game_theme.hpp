#pragma once
// The launcher's look for the game's own screens: a style sheet that redefines
// the game UI's palette variables under the class "varnix-theme" on the root
// element of the game's UI page. The in-game script injects it and switches
// the class on while the launcher runs.
#include <optional>
#include <string>
#include <string_view>

namespace varnix {

struct RGB {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const RGB&) const = default;
};

// Six hexadecimal digits or three (each doubled), with or without "#"; of a
// longer text the first six digits count. nullopt for anything else.
std::optional<RGB> hexRGB(std::string_view colour);

// Rounds half away from zero, then limits to 0..255.
int clamp255(double v);

struct NeutralGrey {
  std::string hex;  // "#rrggbb"
  std::string rgb;  // "r, g, b"; empty when the colour did not parse
};
// A grey of the colour's brightness, a hair cooler than pure grey. A colour
// that does not parse comes back unchanged.
NeutralGrey neutral(std::string_view colour);

// Each channel moved from a towards b by t, as "#rrggbb" (lower case).
// Colours that do not parse count as black.
std::string mix(std::string_view a, std::string_view b, double t);

std::string gameThemeCSS(std::string_view accent);
std::string radialCSS();


}  // namespace varnix
