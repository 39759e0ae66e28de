#pragma once
// Names and slider settings of adjustments and live filters, as constant data for the
// normalisers, menus and the inspector.

#include <array>
#include <string>
#include <string_view>

namespace zuv::doc {

// Every entry of an adjustments record except `liveFilters`, in stored order.
inline constexpr std::array<std::string_view, 44> ADJUSTMENT_KINDS = {
    "brightness",     "contrast",    "saturation",   "lightness",     "temperature", "tint",
    "highlights",     "shadows",     "clarity",      "twirl",         "vibrance",    "hue",
    "exposure",       "vignette",    "blur",         "sharpen",       "highPass",    "noise",
    "clouds",         "pixelate",    "posterize",    "solarize",      "halftone",    "sepia",
    "emboss",         "median",      "bloom",        "zoomBlur",      "denoise",     "defringe",
    "hazeRemoval",    "diffuseGlow", "unsharpMask",  "motionBlur",    "levels",      "curves",
    "invert",         "threshold",   "colorBalance", "blackAndWhite", "photoFilter", "channelMixer",
    "selectiveColor", "gradientMap"};

// Kinds a live filter may have.
inline constexpr std::array<std::string_view, 23> LIVE_FILTER_KINDS = {
    "blur",        "sharpen",     "clarity",     "highPass", "motionBlur", "noise",
    "clouds",      "pixelate",    "posterize",   "solarize", "halftone",   "emboss",
    "median",      "bloom",       "zoomBlur",    "twirl",    "denoise",    "defringe",
    "hazeRemoval", "diffuseGlow", "unsharpMask", "sepia",    "vignette"};

// Blend modes of a live filter (a smaller set than node blend modes; "normal" is default).
inline constexpr std::array<std::string_view, 12> LIVE_FILTER_BLEND_MODES = {
    "normal",      "multiply",   "screen",     "overlay",    "darken",     "lighten",
    "color-dodge", "color-burn", "hard-light", "soft-light", "difference", "exclusion"};
inline constexpr std::string_view DEFAULT_LIVE_FILTER_BLEND_MODE = "normal";

// Colour adjustments offered in menus, in menu order.
inline constexpr std::array<std::string_view, 20> COLOR_ADJUSTMENT_KINDS = {
    "brightness",   "contrast",       "levels",       "curves",        "exposure",
    "highlights",   "shadows",        "temperature",  "tint",          "hue",
    "saturation",   "vibrance",       "colorBalance", "blackAndWhite", "photoFilter",
    "channelMixer", "selectiveColor", "gradientMap",  "invert",        "threshold"};

// One slider of a simple adjustment. `starter` is the value a newly added adjustment gets.
struct AdjustmentSlider {
    std::string_view kind;
    double min;
    double max;
    double step;
    std::string_view unit; // "%", "°" (UTF-8) or "EV"
    double starter;
};

inline constexpr std::array<AdjustmentSlider, 33> ADJUSTMENT_SLIDERS = {{
    {"brightness", -100, 100, 1, "%", 10}, {"contrast", -100, 100, 1, "%", 10},
    {"lightness", -100, 100, 1, "%", 10},  {"temperature", -100, 100, 1, "%", 10},
    {"tint", -100, 100, 1, "%", 10},       {"hue", -180, 180, 1, "°", 15},
    {"saturation", -100, 100, 1, "%", 20}, {"exposure", -2, 2, 0.1, "EV", 0.5},
    {"highlights", -100, 100, 1, "%", 15}, {"shadows", -100, 100, 1, "%", 15},
    {"vignette", 0, 100, 1, "%", 20},      {"sharpen", 0, 100, 1, "%", 20},
    {"posterize", 0, 100, 1, "%", 20},     {"blur", 0, 100, 1, "%", 10},
    {"noise", 0, 100, 1, "%", 10},         {"pixelate", 0, 100, 1, "%", 10},
    {"clarity", -100, 100, 1, "%", 20},    {"highPass", 0, 100, 1, "%", 30},
    {"motionBlur", 0, 100, 1, "%", 30},    {"sepia", 0, 100, 1, "%", 30},
    {"emboss", 0, 100, 1, "%", 30},        {"bloom", 0, 100, 1, "%", 30},
    {"zoomBlur", 0, 100, 1, "%", 30},      {"denoise", 0, 100, 1, "%", 30},
    {"twirl", -100, 100, 1, "%", 30},      {"clouds", 0, 100, 1, "%", 50},
    {"solarize", 0, 100, 1, "%", 50},      {"halftone", 0, 100, 1, "%", 50},
    {"unsharpMask", 0, 100, 1, "%", 50},   {"median", 0, 100, 1, "%", 25},
    {"defringe", 0, 100, 1, "%", 40},      {"hazeRemoval", 0, 100, 1, "%", 40},
    {"diffuseGlow", 0, 100, 1, "%", 40},
}};

// The slider of `kind`, or null when the kind has no simple slider.
const AdjustmentSlider* findAdjustmentSlider(std::string_view kind);

// Translation key of an adjustment's label: "editor.props." followed by the kind.
std::string adjustmentLabelKey(std::string_view kind);

bool isAdjustmentKind(std::string_view kind);
bool isLiveFilterKind(std::string_view kind);
bool isColorAdjustmentKind(std::string_view kind);

} // namespace zuv::doc
