#pragma once
// Solid colours of fill values: parsing every stored form and formatting hex.

#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc::paint {

// Channels 0-255, alpha 0-1.
struct Rgba {
    int r = 0, g = 0, b = 0;
    double a = 1;
    bool operator==(const Rgba&) const = default;
};

// Accepts "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" (last digit or pair is alpha), rgb() and
// rgba() with comma or space separated channels (0-255 or percent, clamped) and alpha
// (0-1 or percent, clamped), and "transparent"/"none" (alpha 0). Case-insensitive and
// trimmed. Anything else is std::nullopt.
std::optional<Rgba> parseColour(std::string_view text);

// True for the values that paint nothing: empty, "transparent", "none".
bool isNoPaint(std::string_view text);

// "#RRGGBB", upper case; alpha is dropped.
std::string formatHex6(const Rgba& c);
// "#RRGGBBAA", upper case, AA = round(a x 255).
std::string formatHex8(const Rgba& c);

// A gradient stop's colour: "#RRGGBB" at opacity 100 % and above, else "#RRGGBBAA" with
// AA = alphaByte(opacityPercent). The alpha of `c` is ignored.
std::string formatStopColour(const Rgba& c, double opacityPercent);

// Channel-by-channel linear mix at t in [0, 1] (clamped), channels rounded.
Rgba mixColour(const Rgba& from, const Rgba& to, double t);

// A percentage opacity (0-100) as the alpha byte: round(opacity / 100 x 255).
int alphaByte(double opacityPercent);
// The whole-percent opacity of an alpha 0-1: round(a x 100).
double opacityPercent(double alpha);

} // namespace zuv::doc::paint
