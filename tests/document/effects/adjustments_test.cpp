/*
 * Checks how stored adjustment JSON becomes a full record, covering defaults, clamping, flags,
 * colours, compound fields and the comparison with the default record. Two hand-written tables
 * drive much of it: entryDefaults holds whole entries and ranges holds single numbers, so a
 * changed numeric default has to be edited in both. The tests mostly wrap one stored value in a
 * record with a single entry, pass its address to normalizeAdjustments and look at the same place
 * in the result. The shared constants are only read, so the tests can run in any order.
 */
#include "document/effects/adjustments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zuv::doc;

namespace {

Json parse(const std::string& text) {
    return Json::parse(text);
}

// Joins text without quoting anything, so both arguments must already be valid JSON:
// valueEntry("false", "128") gives {"enabled": false, "value": 128}.
std::string valueEntry(const char* enabled, const char* value) {
    return std::string(R"({"enabled": )") + enabled + R"(, "value": )" + value + "}";
}

// These three stay as JSON text because entryDefaults splices them into larger literals that are
// parsed only once complete.
const std::string kDiagonal = R"([{"x": 0, "y": 0}, {"x": 1, "y": 1}])";
const std::string kCmyk = R"({"c": 0, "m": 0, "y": 0, "k": 0})";
const std::string kBalance = R"({"cyanRed": 0, "magentaGreen": 0, "yellowBlue": 0})";

struct EntryDefault {
    const char* kind;
    std::string expected;
};

// Every entry of the record with its default, written out independently of the code.
std::vector<EntryDefault> entryDefaults() {
    std::vector<EntryDefault> rows;
    // These kinds share one shape: enabled starts true and value starts at 0. Threshold has the
    // same two fields but other defaults, so it needs its own row below.
    for (const char* k :
         {"brightness",  "contrast",   "saturation", "lightness", "temperature", "tint",
          "highlights",  "shadows",    "clarity",    "twirl",     "vibrance",    "exposure",
          "vignette",    "blur",       "sharpen",    "highPass",  "noise",       "clouds",
          "pixelate",    "posterize",  "solarize",   "halftone",  "sepia",       "emboss",
          "median",      "bloom",      "zoomBlur",   "denoise",   "defringe",    "hazeRemoval",
          "diffuseGlow", "unsharpMask"})
        rows.push_back({k, valueEntry("true", "0")});
    // Without any band changes, bands is null and not an empty object. CompoundFields expects the
    // same null when all stored bands are zero.
    rows.push_back({"hue", R"({"enabled": true, "value": 0, "colorize": false, "bands": null})"});
    rows.push_back({"motionBlur", R"({"enabled": true, "value": 0, "angle": 0})"});
    rows.push_back({"levels", R"({"enabled": true, "black": 0, "white": 100, "outBlack": 0,
                                  "outWhite": 100, "gamma": 1})"});
    rows.push_back({"curves", R"({"enabled": true, "luminance": )" + kDiagonal + R"(, "r": )" +
                                  kDiagonal + R"(, "g": )" + kDiagonal + R"(, "b": )" + kDiagonal +
                                  "}"});
    // invert has no amount, so the flag is its only field. It is one of four kinds that start
    // disabled, with threshold, blackAndWhite and gradientMap.
    rows.push_back({"invert", R"({"enabled": false})"});
    rows.push_back({"threshold", valueEntry("false", "128")});
    rows.push_back({"colorBalance", R"({"enabled": true, "shadows": )" + kBalance +
                                        R"(, "midtones": )" + kBalance + R"(, "highlights": )" +
                                        kBalance + R"(, "preserveLuminosity": true})"});
    rows.push_back({"blackAndWhite", R"({"enabled": false, "reds": 40, "yellows": 60,
        "greens": 40, "cyans": 60, "blues": 20, "magentas": 80, "useTint": false,
        "tintColor": "#ffffff"})"});
    rows.push_back({"photoFilter", R"({"enabled": true, "color": "#f5a623", "density": 0,
                                       "preserveLuminosity": true})"});
    // The colour rows form an identity: each output takes 100 of its own channel and 0 of the
    // others, which leaves the colours as they are. The gray weights 40, 40 and 20 also add up to
    // 100.
    rows.push_back({"channelMixer", R"({"enabled": true, "monochrome": false,
        "red": {"red": 100, "green": 0, "blue": 0, "constant": 0},
        "green": {"red": 0, "green": 100, "blue": 0, "constant": 0},
        "blue": {"red": 0, "green": 0, "blue": 100, "constant": 0},
        "gray": {"red": 40, "green": 40, "blue": 20, "constant": 0}})"});
    // The object is left open here. Each pass of the loop adds a comma, a quoted name and a zero
    // entry, and the closing brace is added only when the row is pushed.
    std::string selective = R"({"enabled": true, "mode": "relative")";
    for (const char* range : {"reds", "yellows", "greens", "cyans", "blues", "magentas", "whites",
                              "neutrals", "blacks"})
        selective += std::string(", \"") + range + "\": " + kCmyk;
    rows.push_back({"selectiveColor", selective + "}"});
    rows.push_back({"gradientMap", R"({"enabled": false, "reverse": false, "stops": [
        {"color": "#000000", "location": 0}, {"color": "#ffffff", "location": 1}]})"});
    return rows;
}

// A numeric field (JSON pointer inside its entry) with default and range.
struct Range {
    const char* kind;
    // Starts with a slash and goes one level deeper at each further slash, so "/gray/blue" reaches
    // the blue weight inside the gray channel.
    std::string pointer;
    // Both limits are inclusive, since the tests expect exactly lo or hi back after clamping. The
    // default need not lie in the middle: for the white point of levels it equals hi.
    double def, lo, hi;
};

// Gives one row per clamped number, so a kind with several numbers appears several times; levels
// has five rows and motionBlur two.
std::vector<Range> ranges() {
    std::vector<Range> rows;
    for (const char* k : {"brightness", "contrast", "saturation", "lightness", "temperature",
                          "tint", "highlights", "shadows", "clarity", "twirl", "vibrance"})
        rows.push_back({k, "/value", 0, -100, 100});
    // One-sided amounts, where the default is also the lower limit. A negative stored value
    // therefore ends at 0, the same result as no value.
    for (const char* k :
         {"vignette",    "blur",        "sharpen",   "highPass", "noise",    "clouds",
          "pixelate",    "posterize",   "solarize",  "halftone", "sepia",    "emboss",
          "median",      "bloom",       "zoomBlur",  "denoise",  "defringe", "hazeRemoval",
          "diffuseGlow", "unsharpMask", "motionBlur"})
        rows.push_back({k, "/value", 0, 0, 100});
    rows.push_back({"hue", "/value", 0, -180, 180});
    rows.push_back({"exposure", "/value", 0, -2, 2});
    rows.push_back({"motionBlur", "/angle", 0, -180, 180});
    rows.push_back({"levels", "/black", 0, 0, 100});
    rows.push_back({"levels", "/white", 100, 0, 100});
    rows.push_back({"levels", "/outBlack", 0, 0, 100});
    rows.push_back({"levels", "/outWhite", 100, 0, 100});
    // The lower limit is 0.1 and not 0, so a stored gamma of 0 or less comes back as 0.1.
    rows.push_back({"levels", "/gamma", 1, 0.1, 5});
    rows.push_back({"threshold", "/value", 128, 0, 255});
    for (const char* tone : {"shadows", "midtones", "highlights"})
        for (const char* c : {"cyanRed", "magentaGreen", "yellowBlue"})
            rows.push_back({"colorBalance", std::string("/") + tone + "/" + c, 0, -100, 100});
    // The midpoint of -200 to 300 is 50, which differs from all six defaults. Reading 50 back in
    // the clamping test therefore shows that the stored number was kept and not replaced.
    const std::vector<std::pair<const char*, double>> bw = {{"reds", 40},   {"yellows", 60},
                                                            {"greens", 40}, {"cyans", 60},
                                                            {"blues", 20},  {"magentas", 80}};
    for (auto [key, def] : bw)
        rows.push_back({"blackAndWhite", std::string("/") + key, def, -200, 300});
    rows.push_back({"photoFilter", "/density", 0, 0, 100});
    const std::vector<std::pair<const char*, std::vector<double>>> mixer = {
        {"red", {100, 0, 0, 0}},
        {"green", {0, 100, 0, 0}},
        {"blue", {0, 0, 100, 0}},
        {"gray", {40, 40, 20, 0}}};
    // Must keep the column order of mixer, because one index i picks both the name and the
    // default. For gray, i = 2 gives "/gray/blue" with default 20.
    const char* sources[] = {"red", "green", "blue", "constant"};
    for (const auto& [channel, defs] : mixer)
        for (int i = 0; i < 4; ++i)
            rows.push_back({"channelMixer", std::string("/") + channel + "/" + sources[i], defs[i],
                            -200, 200});
    // Nine colour ranges with four components each add 36 rows.
    for (const char* range : {"reds", "yellows", "greens", "cyans", "blues", "magentas", "whites",
                              "neutrals", "blacks"})
        for (const char* c : {"c", "m", "y", "k"})
            rows.push_back({"selectiveColor", std::string("/") + range + "/" + c, 0, -100, 100});
    return rows;
}

// Sends one value through the whole normaliser and reads it from the same pointer. get<double>()
// throws when the result is not a number, so a field that came back as text or null fails the
// test.
double readBack(const Range& r, const Json& value) {
    Json entry = Json::object();
    // Writing through a pointer creates the missing objects on the way: "/gray/blue" on the empty
    // entry gives {"gray": {"blue": value}}.
    entry[Json::json_pointer(r.pointer)] = value;
    // The library reads a brace list of pairs that start with a string as an object, so this is
    // {kind: entry} and not a nested array.
    Json stored = {{r.kind, entry}};
    return normalizeAdjustments(&stored)[r.kind][Json::json_pointer(r.pointer)].get<double>();
}

} // namespace

TEST(Adjustments, DefaultRecordHoldsEveryEntry) {
    Json defaults = createDefaultAdjustments();
    auto rows = entryDefaults();
    ASSERT_TRUE(defaults.is_object());
    // The loop below finds missing or wrong entries only. The count is what catches an entry that
    // the code has and the table lacks: 44 rows mean 45 keys.
    EXPECT_EQ(defaults.size(), rows.size() + 1) << "every entry plus liveFilters";
    for (const EntryDefault& row : rows) {
        SCOPED_TRACE(row.kind);
        // Stops the test here if the key is absent, because the non-const [] in the next check
        // would insert a null under that key.
        ASSERT_TRUE(defaults.contains(row.kind));
        // The library compares numbers by value, so a 0 in the table equals a 0.0 in the record.
        EXPECT_EQ(defaults[row.kind], parse(row.expected));
        EXPECT_EQ(normalizeAdjustmentEntry(row.kind, nullptr), parse(row.expected));
    }
    EXPECT_EQ(defaults["liveFilters"], Json::array());
    // liveFilters is a list beside the entries and has no entry default, so asking for one gives
    // null, just as for the unknown kind "glow".
    EXPECT_TRUE(normalizeAdjustmentEntry("liveFilters", nullptr).is_null());
    EXPECT_TRUE(normalizeAdjustmentEntry("glow", nullptr).is_null());
}

TEST(Adjustments, NonRecordsGiveTheDefaults) {
    Json defaults = createDefaultAdjustments();
    for (Json stored : {Json(nullptr), Json(3), Json("x"), Json::array({1, 2}), Json::object()})
        EXPECT_EQ(normalizeAdjustments(&stored), defaults) << stored.dump();
    // A null pointer means no stored value at all and is a separate input from the JSON null in
    // the loop.
    EXPECT_EQ(normalizeAdjustments(nullptr), defaults);

    // An entry that is not an object is replaced by its own defaults, without affecting its
    // neighbours. The last key has a well-formed entry under an unknown kind and has to disappear,
    // or the records would differ.
    Json brokenEntries = {{"brightness", 5},
                          {"curves", "x"},
                          {"levels", nullptr},
                          {"channelMixer", Json::array()},
                          {"unknown", {{"value", 3}}}};
    EXPECT_EQ(normalizeAdjustments(&brokenEntries), defaults);
}

TEST(Adjustments, NumbersAreClampedPerEntry) {
    for (const Range& r : ranges()) {
        SCOPED_TRACE(std::string(r.kind) + r.pointer);
        // For gamma this is (0.1 + 5) / 2 = 2.55, and for threshold 127.5, so the check also shows
        // that fractions are not rounded away.
        double mid = (r.lo + r.hi) / 2;
        EXPECT_DOUBLE_EQ(readBack(r, r.lo - 1000), r.lo);
        EXPECT_DOUBLE_EQ(readBack(r, r.hi + 1000), r.hi);
        EXPECT_DOUBLE_EQ(readBack(r, mid), mid);
        // Numeric text is read as a number. to_string writes six decimals, which is enough for
        // every midpoint in the table.
        EXPECT_DOUBLE_EQ(readBack(r, std::to_string(mid)), mid);
        // Unusable input takes the default and is not treated as 0 and then clamped: "abc" or
        // false as the white point of levels gives 100.
        for (Json bad : {Json("abc"), Json(false), Json(nullptr), Json::object()})
            EXPECT_DOUBLE_EQ(readBack(r, bad), r.def) << bad.dump();
    }
}

TEST(Adjustments, FlagsFollowTheirDefault) {
    struct Flag {
        const char* kind;
        const char* key;
        bool def;
    };
    std::vector<Flag> flags = {
        {"hue", "colorize", false},
        {"colorBalance", "preserveLuminosity", true},
        {"blackAndWhite", "useTint", false},
        {"photoFilter", "preserveLuminosity", true},
        {"channelMixer", "monochrome", false},
        {"gradientMap", "reverse", false},
        {"invert", "enabled", false},
        {"threshold", "enabled", false},
        {"blackAndWhite", "enabled", false},
        {"gradientMap", "enabled", false},
    };
    // These kinds start enabled. Together with the four disabled ones above, they show that the
    // fallback for enabled depends on the kind.
    for (const char* k :
         {"brightness", "hue", "exposure", "vignette", "motionBlur", "levels", "curves",
          "colorBalance", "photoFilter", "channelMixer", "selectiveColor"})
        flags.push_back({k, "enabled", true});
    for (const Flag& f : flags) {
        SCOPED_TRACE(std::string(f.kind) + "." + f.key);
        // Builds a record such as {"hue": {"colorize": v}}. The auto return type drops the
        // reference, so the caller gets its own copy of the flag and not a link into the
        // normalised record.
        auto read = [&](Json v) {
            Json stored = {{f.kind, {{f.key, v}}}};
            return normalizeAdjustments(&stored)[f.kind][f.key];
        };
        // One of these two values is the opposite of the default, so a field that ignored what was
        // stored would fail here.
        EXPECT_EQ(read(true), true);
        EXPECT_EQ(read(false), false);
        // Only a JSON boolean counts. Neither 1 nor "true" turns colorize on, and neither 0 nor
        // "false" turns brightness off; each falls back to the default.
        for (Json other : {Json(nullptr), Json("true"), Json("false"), Json(1), Json(0)})
            EXPECT_EQ(read(other), f.def) << other.dump();
    }
}

TEST(Adjustments, ColourFieldsMustBeSixDigitHex) {
    struct Colour {
        const char* kind;
        const char* key;
        const char* def;
    };
    for (const Colour& c : {Colour{"photoFilter", "color", "#f5a623"},
                            Colour{"blackAndWhite", "tintColor", "#ffffff"}}) {
        SCOPED_TRACE(c.kind);
        auto read = [&](Json v) {
            Json stored = {{c.kind, {{c.key, v}}}};
            return normalizeAdjustments(&stored)[c.kind][c.key];
        };
        // Mixed letter case is accepted and comes back unchanged, not folded to lower case.
        EXPECT_EQ(read("#12ab9F"), "#12ab9F");
        // The near misses each break one rule: "12ab9f0" has the right length but no hash sign,
        // "#12ab9g" ends in a letter that is not a hex digit, and "#abcdef00" has two digits too
        // many.
        for (Json bad : {Json("#abc"), Json("#abcdef00"), Json("red"), Json("12ab9f0"),
                         Json("#12ab9g"), Json(""), Json(5)})
            EXPECT_EQ(read(bad), c.def) << bad.dump();
    }
}

TEST(Adjustments, CompoundFields) {
    struct Case {
        const char* name;
        const char* stored;
        const char* pointer;
        const char* expected;
    };
    // Mode names are matched with their case, so "Absolute" falls back. A band with one non-zero
    // component gets 0 for the others, and if no band is left, bands becomes null. The curve x
    // values 0.5 and 0.5000001 count as one point, too few for a curve, so the diagonal returns; a
    // single gradient stop is replaced in the same way.
    const std::vector<Case> cases = {
        {"selective mode kept", R"({"selectiveColor": {"mode": "absolute"}})",
         "/selectiveColor/mode", R"("absolute")"},
        {"selective mode fallback", R"({"selectiveColor": {"mode": "Absolute"}})",
         "/selectiveColor/mode", R"("relative")"},
        {"hue bands kept", R"({"hue": {"bands": {"blues": {"h": 20}}}})", "/hue/bands",
         R"({"blues": {"h": 20, "s": 0, "l": 0}})"},
        {"hue bands dropped", R"({"hue": {"bands": {"blues": {"h": 0}}}})", "/hue/bands", "null"},
        {"curve channel collapses",
         R"({"curves": {"r": [{"x": 0.5, "y": 0.2}, {"x": 0.5000001, "y": 0.4}]}})", "/curves/r",
         R"([{"x": 0, "y": 0}, {"x": 1, "y": 1}])"},
        {"curve channel kept", R"({"curves": {"b": [{"x": 0, "y": 0.2}, {"x": 1, "y": 0.9}]}})",
         "/curves/b", R"([{"x": 0, "y": 0.2}, {"x": 1, "y": 0.9}])"},
        {"gradient map stops", R"({"gradientMap": {"stops": [
            {"color": "#ff0000", "location": 1}, {"color": "#0000ff", "location": 0.5}]}})",
         "/gradientMap/stops",
         R"([{"color": "#0000ff", "location": 0.5}, {"color": "#ff0000", "location": 1}])"},
        {"gradient map stops restored",
         R"({"gradientMap": {"stops": [{"color": "#ff0000", "location": 1}]}})",
         "/gradientMap/stops",
         R"([{"color": "#000000", "location": 0}, {"color": "#ffffff", "location": 1}])"},
        {"unknown entry fields dropped", R"({"brightness": {"value": 4, "note": "x"}})",
         "/brightness", R"({"enabled": true, "value": 4})"},
        {"live filters normalised", R"({"liveFilters": [{"kind": "nope"}]})", "/liveFilters", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json stored = parse(c.stored);
        // The pointer picks out the part under test, so a case need not spell out the defaults
        // around it.
        EXPECT_EQ(normalizeAdjustments(&stored)[Json::json_pointer(c.pointer)], parse(c.expected));
    }
}

TEST(Adjustments, IsDefaultComparesEveryKey) {
    Json defaults = createDefaultAdjustments();
    EXPECT_TRUE(isDefaultAdjustments(defaults));
    EXPECT_TRUE(isDefaultAdjustments(normalizeAdjustments(&defaults)));

    // Inserts the keys in reverse to show that their order does not matter. levels is then
    // replaced by an entry with its own fields reversed, which checks the same for nested objects.
    Json reordered = Json::object();
    for (auto it = defaults.rbegin(); it != defaults.rend(); ++it)
        reordered[it.key()] = *it;
    reordered["levels"] = parse(
        R"({"gamma": 1, "outWhite": 100, "outBlack": 0, "white": 100, "black": 0,
            "enabled": true})");
    EXPECT_TRUE(isDefaultAdjustments(reordered)) << "key order and integer spelling";

    struct Change {
        const char* name;
        const char* pointer;
        Json value;
    };
    // Each change is made alone on a fresh copy. The 0.0001 case shows that numbers are compared
    // without a tolerance, and the text "0" shows that a string does not pass for the number 0.
    const std::vector<Change> changes = {
        {"value", "/brightness/value", 1},
        {"tiny value", "/exposure/value", 0.0001},
        {"enabled", "/invert/enabled", true},
        {"flag", "/hue/colorize", true},
        {"nested", "/channelMixer/gray/blue", 21},
        {"curve point", "/curves/g/1/y", 0.5},
        {"stop colour", "/gradientMap/stops/0/color", "#000001"},
        {"live filter", "/liveFilters/0", {{"kind", "blur"}}},
        {"extra key", "/somethingElse", 1},
        {"string for number", "/contrast/value", "0"},
    };
    for (const Change& c : changes) {
        Json changed = defaults;
        // Assigning through the pointer also adds what is not there yet: "/liveFilters/0" puts a
        // first element into the empty list, and "/somethingElse" adds a new key.
        changed[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_FALSE(isDefaultAdjustments(changed)) << c.name;
    }
    Json oneChange = defaults;
    oneChange["brightness"]["value"] = 1;
    EXPECT_FALSE(isDefaultAdjustments(normalizeAdjustments(&oneChange)));
    // A partial record is not default, even if normalising it would fill the gap. Callers with
    // sparse data have to run normalizeAdjustments first.
    Json missing = defaults;
    missing.erase("sepia");
    EXPECT_FALSE(isDefaultAdjustments(missing)) << "missing key";
    // The empty object is the telling case: it normalises to the defaults, yet is not itself a
    // default record.
    for (Json other : {Json(nullptr), Json::object(), Json::array()})
        EXPECT_FALSE(isDefaultAdjustments(other)) << other.dump();
}
