/*
 * Turns a stored adjustments value into a complete, clamped record, driven by constant field
 * tables. kEntries pairs each kind with its table, and readRecord walks that table to build the
 * entry, using defaults where input is missing or unusable. The default record takes the same path
 * with null input, so editing a rule's default also changes what isDefaultAdjustments accepts.
 * Rule order sets the order in which keys are written.
 */
#include "adjustments.h"

#include "adjustment_catalogue.h"
#include "field_table.h"
#include "live_filters.h"

namespace zuv::doc {

namespace {

using namespace fx;

constexpr std::array kSigned = {
    flag("enabled", true),
    number("value", 0, -100, 100),
};
constexpr std::array kUnsigned = {
    flag("enabled", true),
    number("value", 0, 0, 100),
};
// isAdjustmentActive dereferences the normalised "bands" field directly, so its rule must stay in
// this table. Without usable bands the field is still written, as JSON null.
constexpr std::array kHue = {
    flag("enabled", true),
    number("value", 0, -180, 180),
    flag("colorize", false),
    hueBands("bands"),
};
constexpr std::array kExposure = {
    flag("enabled", true),
    number("value", 0, -2, 2),
};
// Activity depends on value alone: angle 45 with value 0 counts as inactive.
constexpr std::array kMotionBlur = {
    flag("enabled", true),
    number("value", 0, 0, 100),
    number("angle", 0, -180, 180),
};
// The defaults double as the neutral setting: an enabled entry is active once it differs from
// them, so changing one changes which stored levels count as active.
constexpr std::array kLevels = {
    flag("enabled", true),         number("black", 0, 0, 100),      number("white", 100, 0, 100),
    number("outBlack", 0, 0, 100), number("outWhite", 100, 0, 100), number("gamma", 1, 0.1, 5),
};
constexpr std::array kCurves = {
    flag("enabled", true), curvePoints("luminance"), curvePoints("r"),
    curvePoints("g"),      curvePoints("b"),
};
// An enabled invert counts as active with no further test, so a default of true would make a fresh
// adjustments record active.
constexpr std::array kInvert = {
    flag("enabled", false),
};
constexpr std::array kThreshold = {
    flag("enabled", false),
    number("value", 128, 0, 255),
};

constexpr std::array kBalance = {
    number("cyanRed", 0, -100, 100),
    number("magentaGreen", 0, -100, 100),
    number("yellowBlue", 0, -100, 100),
};
// A missing tonal range still comes out as a full record of zeros. Activity looks for non-zero
// numbers inside these nested records, so preserveLuminosity alone does not make the entry active.
constexpr std::array kColorBalance = {
    flag("enabled", true),          record("shadows", kBalance),      record("midtones", kBalance),
    record("highlights", kBalance), flag("preserveLuminosity", true),
};

// The weights are non-zero by default and so cannot show whether the entry is in use; enabled
// alone decides.
constexpr std::array kBlackAndWhite = {
    flag("enabled", false),
    number("reds", 40, -200, 300),
    number("yellows", 60, -200, 300),
    number("greens", 40, -200, 300),
    number("cyans", 60, -200, 300),
    number("blues", 20, -200, 300),
    number("magentas", 80, -200, 300),
    flag("useTint", false),
    rgbColour("tintColor", "#ffffff"),
};

// Density 0 keeps the entry inactive even though it is enabled and has a colour by default.
constexpr std::array kPhotoFilter = {
    flag("enabled", true),
    rgbColour("color", "#f5a623"),
    number("density", 0, 0, 100),
    flag("preserveLuminosity", true),
};

// The arguments are the default weights of one output channel; the constant term starts at 0.
constexpr std::array<FieldRule, 4> mixerChannel(double r, double g, double b) {
    return {
        number("red", r, -200, 200),
        number("green", g, -200, 200),
        number("blue", b, -200, 200),
        number("constant", 0, -200, 200),
    };
}
// Red, green and blue each default to 100 of their own input and 0 of the others, which leaves
// colours as they are. The gray weights also total 100: 40 + 40 + 20.
constexpr auto kMixRed = mixerChannel(100, 0, 0);
constexpr auto kMixGreen = mixerChannel(0, 100, 0);
constexpr auto kMixBlue = mixerChannel(0, 0, 100);
constexpr auto kMixGray = mixerChannel(40, 40, 20);
constexpr std::array kChannelMixer = {
    flag("enabled", true),      flag("monochrome", false), record("red", kMixRed),
    record("green", kMixGreen), record("blue", kMixBlue),  record("gray", kMixGray),
};

constexpr std::array<std::string_view, 2> kSelectiveModes = {"relative", "absolute"};
constexpr std::array kCmyk = {
    number("c", 0, -100, 100),
    number("m", 0, -100, 100),
    number("y", 0, -100, 100),
    number("k", 0, -100, 100),
};
// The mode is a string, so the activity test ignores it: "absolute" with zeros in each range is
// still inactive.
constexpr std::array kSelectiveColor = {
    flag("enabled", true),   choice("mode", kSelectiveModes, "relative"),
    record("reds", kCmyk),   record("yellows", kCmyk),
    record("greens", kCmyk), record("cyans", kCmyk),
    record("blues", kCmyk),  record("magentas", kCmyk),
    record("whites", kCmyk), record("neutrals", kCmyk),
    record("blacks", kCmyk),
};

constexpr std::array kGradientMap = {
    flag("enabled", false),
    flag("reverse", false),
    colourStops("stops"),
};

struct Entry {
    std::string_view kind;
    FieldTable fields;
};

// Rows must follow ADJUSTMENT_KINDS position by position, because normalizeAdjustments writes
// entries in this order.
constexpr std::array<Entry, ADJUSTMENT_KINDS.size()> kEntries = {{
    {"brightness", table(kSigned)},
    {"contrast", table(kSigned)},
    {"saturation", table(kSigned)},
    {"lightness", table(kSigned)},
    {"temperature", table(kSigned)},
    {"tint", table(kSigned)},
    {"highlights", table(kSigned)},
    {"shadows", table(kSigned)},
    {"clarity", table(kSigned)},
    {"twirl", table(kSigned)},
    {"vibrance", table(kSigned)},
    {"hue", table(kHue)},
    {"exposure", table(kExposure)},
    {"vignette", table(kUnsigned)},
    {"blur", table(kUnsigned)},
    {"sharpen", table(kUnsigned)},
    {"highPass", table(kUnsigned)},
    {"noise", table(kUnsigned)},
    {"clouds", table(kUnsigned)},
    {"pixelate", table(kUnsigned)},
    {"posterize", table(kUnsigned)},
    {"solarize", table(kUnsigned)},
    {"halftone", table(kUnsigned)},
    {"sepia", table(kUnsigned)},
    {"emboss", table(kUnsigned)},
    {"median", table(kUnsigned)},
    {"bloom", table(kUnsigned)},
    {"zoomBlur", table(kUnsigned)},
    {"denoise", table(kUnsigned)},
    {"defringe", table(kUnsigned)},
    {"hazeRemoval", table(kUnsigned)},
    {"diffuseGlow", table(kUnsigned)},
    {"unsharpMask", table(kUnsigned)},
    {"motionBlur", table(kMotionBlur)},
    {"levels", table(kLevels)},
    {"curves", table(kCurves)},
    {"invert", table(kInvert)},
    {"threshold", table(kThreshold)},
    {"colorBalance", table(kColorBalance)},
    {"blackAndWhite", table(kBlackAndWhite)},
    {"photoFilter", table(kPhotoFilter)},
    {"channelMixer", table(kChannelMixer)},
    {"selectiveColor", table(kSelectiveColor)},
    {"gradientMap", table(kGradientMap)},
}};

// Also catches a forgotten row at compile time: the array size is fixed, so a missing row leaves
// an empty kind at the end, which matches no name.
constexpr bool entriesMatchKinds() {
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        if (kEntries[i].kind != ADJUSTMENT_KINDS[i]) return false;
    return true;
}
static_assert(entriesMatchKinds());

const Json& defaults() {
    // Built on first use and then shared. normalizeAdjustments must not call defaults(), or this
    // initialisation would re-enter itself.
    static const Json value = normalizeAdjustments(nullptr);
    return value;
}

} // namespace

Json normalizeAdjustmentEntry(std::string_view kind, const Json* value) {
    for (const Entry& e : kEntries)
        if (e.kind == kind) return readRecord(e.fields, value);
    return nullptr;
}

Json normalizeAdjustments(const Json* value) {
    // A value that is not a record is treated like null, so each entry below falls back to its
    // defaults.
    const Json* input = value && value->is_object() ? value : nullptr;
    Json out = Json::object();
    for (const Entry& e : kEntries)
        out[std::string(e.kind)] = readRecord(e.fields, input ? field(*input, e.kind) : nullptr);
    out["liveFilters"] = normalizeLiveFilters(input ? field(*input, "liveFilters") : nullptr);
    return out;
}

Json createDefaultAdjustments() {
    return defaults();
}

bool isDefaultAdjustments(const Json& value) {
    return sameJson(value, defaults());
}

} // namespace zuv::doc
