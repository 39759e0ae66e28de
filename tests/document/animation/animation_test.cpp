/*
 * Pins down how animation data is parsed, evaluated and edited: easing text, interpolation between
 * keyframes, the normalising of stored track lists, and setKeyframe on a page document. Bad easing
 * text falls back to linear, bad keyframes and tracks are dropped, and an edit with invalid input
 * changes nothing. Values are clamped to the range of their property both when a track is
 * evaluated and when it is stored. An edit returns a new document, so the tests chain calls and
 * compare each result with an earlier one.
 */
#include "document/animation/animation.h"

#include "test_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zuv::doc;
using zuv::doc::animtest::node;
using zuv::doc::animtest::page;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The keys go in without normalising, so a test can use values that are out of range, such as a
// width of -5.
AnimationTrack trackOf(AnimProperty p, std::vector<Keyframe> keys) {
    return {p, std::move(keys)};
}

// The explicit string_view selects the text overload of parseEasing, which also has one that takes
// a Json pointer.
Easing ease(const char* text) {
    return parseEasing(std::string_view(text));
}

} // namespace

TEST(Easing, ParsingAndSpelling) {
    // Each pair holds the input and its canonical spelling. The first and third curve numbers must
    // lie in 0..1, while the second and fourth may go from -2 to 2: -2 and 2 are accepted, -2.5
    // and 3 are not. Outer spaces are ignored, but upper case is not recognised.
    const std::pair<const char*, const char*> cases[] = {
        {"linear", "linear"},
        {"hold", "hold"},
        {"ease-in", "ease-in"},
        {"ease-out", "ease-out"},
        {"ease-in-out", "ease-in-out"},
        {" ease-in ", "ease-in"},
        {"cubic-bezier(0.25,0.1,0.25,1)", "cubic-bezier(0.25, 0.1, 0.25, 1)"},
        {"cubic-bezier( 0 , -2 , 1 , 2 )", "cubic-bezier(0, -2, 1, 2)"},
        {"bounce", "linear"},
        {"EASE-IN", "linear"},
        {"cubic-bezier(1.5, 0, 0, 1)", "linear"},
        {"cubic-bezier(0, 0, -0.1, 1)", "linear"},
        {"cubic-bezier(0, 3, 1, 1)", "linear"},
        {"cubic-bezier(0, 0, 1, -2.5)", "linear"},
        {"cubic-bezier(0, 0, 1)", "linear"},
        {"cubic-bezier(0, 0, 1, 1, 1)", "linear"},
        {"cubic-bezier(0, a, 1, 1)", "linear"},
        {"cubic-bezier(0, 0, 1, 1", "linear"},
        {"", "linear"},
    };
    for (const auto& [text, spelled] : cases)
        EXPECT_EQ(easingText(ease(text)), spelled) << text;
    // A value that is not a string and an absent value both mean linear.
    Json number = 5;
    EXPECT_EQ(parseEasing(&number).kind, EasingKind::Linear);
    EXPECT_EQ(parseEasing(static_cast<const Json*>(nullptr)).kind, EasingKind::Linear);
}

TEST(Easing, Values) {
    struct Case {
        const char* easing;
        double u, expected, tolerance;
    };
    // The named easings are quadratic: ease-in gives 0.5 * 0.5 = 0.25, and ease-in-out gives 2 *
    // 0.25 * 0.25 = 0.125 in its first half and the mirror image in the second. They differ from
    // the CSS curves of the same names, so those appear as cubic-bezier rows. Curves are solved
    // numerically and get a tolerance, except at their ends.
    const Case cases[] = {
        {"linear", 0.25, 0.25, 0},
        {"hold", 0.5, 0, 0},
        {"hold", 0.999, 0, 0},
        {"ease-in", 0.5, 0.25, 0},
        {"ease-out", 0.5, 0.75, 0},
        {"ease-in-out", 0.25, 0.125, 0},
        {"ease-in-out", 0.5, 0.5, 0},
        {"ease-in-out", 0.75, 0.875, 0},
        // CSS "ease" at one half, solved to full precision independently.
        {"cubic-bezier(0.25, 0.1, 0.25, 1)", 0.5, 0.802403387584857, 1e-6},
        {"cubic-bezier(0.42, 0, 1, 1)", 0.3, 0.12957676084535252, 1e-6},
        {"cubic-bezier(0, 0, 1, 1)", 0.3, 0.3, 1e-6},
        {"cubic-bezier(0.42, 0, 0.58, 1)", 0.5, 0.5, 1e-6},
        // Curve endpoints are exact, however far the control points overshoot.
        {"cubic-bezier(0.5, -1, 0.5, 2)", 0, 0, 0},
        {"cubic-bezier(0.5, -1, 0.5, 2)", 1, 1, 0},
        {"cubic-bezier(0.25, 0.1, 0.25, 1)", 0, 0, 0},
        {"cubic-bezier(0.25, 0.1, 0.25, 1)", 1, 1, 0},
        // Fractions outside 0..1 are clamped.
        {"ease-in", 2, 1, 0},
        {"linear", -1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(applyEasing(ease(c.easing), c.u), c.expected, c.tolerance)
            << c.easing << " at " << c.u;
    // A NaN fraction counts as the start of the segment instead of spreading into the result.
    EXPECT_EQ(applyEasing(ease("linear"), kNaN), 0);
}

TEST(Interpolation, EdgesSegmentsAndEasings) {
    // The key that begins a segment supplies its easing. At t = 3 the linear key at 2 gives 75;
    // the ease-in on the last key begins no segment and has no effect, otherwise the result would
    // be 87.5.
    const AnimationTrack x =
        trackOf(AnimProperty::X,
                {{0, 0, ease("linear")}, {2, 100, ease("linear")}, {4, 50, ease("ease-in")}});
    // Hold keeps the old value right up to the next key and jumps exactly on it: 0 at 1.9, 100 at
    // 2.
    const AnimationTrack hold = trackOf(AnimProperty::X, {{0, 0, ease("hold")}, {2, 100, {}}});
    // Outside its keys a track keeps its nearest end value: 7 before time 3 and 9 after time 5. A
    // default easing acts as linear, which gives 8 halfway.
    const AnimationTrack late = trackOf(AnimProperty::Y, {{3, 7, {}}, {5, 9, {}}});
    const AnimationTrack easeIn =
        trackOf(AnimProperty::Rotation, {{0, 0, ease("ease-in")}, {1, 10, {}}});
    // Opacity overshooting through its curve is clamped to 1; width never drops below 1.
    const AnimationTrack opacity =
        trackOf(AnimProperty::Opacity, {{0, 0, ease("cubic-bezier(0, 2, 1, 2)")}, {1, 1, {}}});
    // At t = 0.5 the plain result is 3 - 8 * 0.5 = -1, raised to 1; at 0.25 it is exactly 1. The
    // opacity curve above reaches 1.625 at t = 0.5 and is cut to 1.
    const AnimationTrack width = trackOf(AnimProperty::Width, {{0, 3, {}}, {1, -5, {}}});
    struct Case {
        const AnimationTrack* track;
        double t, expected;
    };
    const Case cases[] = {
        {&x, -1, 0},      {&x, 0, 0},        {&x, 1, 50},         {&x, 2, 100},
        {&x, 3, 75},      {&x, 4, 50},       {&x, 10, 50},        {&x, kNaN, 0},
        {&hold, 1.9, 0},  {&hold, 2, 100},   {&hold, 5, 100},     {&late, 0, 7},
        {&late, 4, 8},    {&late, 9, 9},     {&easeIn, 0.5, 2.5}, {&opacity, 0.5, 1},
        {&width, 0.5, 1}, {&width, 0.25, 1},
    };
    for (const auto& c : cases) {
        auto v = interpolateTrack(*c.track, c.t);
        ASSERT_TRUE(v.has_value());
        EXPECT_NEAR(*v, c.expected, 1e-9) << animPropertyName(c.track->property) << " at " << c.t;
    }
    // A track without keys has no value at all, which differs from a value of 0. One key is enough
    // to give its value at another time.
    EXPECT_FALSE(interpolateTrack(trackOf(AnimProperty::X, {}), 1).has_value());
    auto single = interpolateTrack(trackOf(AnimProperty::Y, {{2, 42, {}}}), 0);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(*single, 42);
}

TEST(AnimationTracks, Normalising) {
    // Built by assignment because JSON text has no spelling for NaN.
    Json nan = Json::object();
    nan["time"] = kNaN;
    nan["value"] = 1;
    // Tracks of the same property merge into the place of the first one, with keys sorted by time.
    // When two keys share a time the later one replaces the earlier as a whole: at time 1, value
    // 20 wins over 10, and its unknown easing "zig" becomes linear rather than inheriting "hold".
    // A track that loses all its keys is dropped. Clamping turns opacity 3 into 1 and width 0 into
    // 1.
    const std::pair<Json, Json> cases[] = {
        {nullptr, Json::array()},
        {"tracks", Json::array()},
        {Json::array({5, nullptr, "x"}), Json::array()},
        {Json::parse(R"([{"property": "color", "keyframes": [{"time": 0, "value": 1}]},
                         {"property": "x", "keyframes": {"time": 0}},
                         {"property": "y", "keyframes": []}])"),
         Json::array()},
        {Json::parse(R"([{"property": "x", "keyframes": [
                            {"time": -1, "value": 1}, {"time": "1", "value": 1},
                            {"time": 1, "value": "2"}, 7, {"time": 3, "value": 4}]}])"),
         Json::parse(R"([{"property": "x", "keyframes": [
                            {"time": 3, "value": 4, "easing": "linear"}]}])")},
        {Json::parse(
             R"([{"property": "x", "keyframes": [{"time": 1, "value": 10, "easing": "hold"}]},
                         {"property": "opacity", "keyframes": [{"time": 2, "value": 3}]},
                         {"property": "x", "keyframes": [{"time": 0, "value": 5},
                                                          {"time": 1, "value": 20, "easing": "zig"}]}])"),
         Json::parse(R"([{"property": "x", "keyframes": [
                            {"time": 0, "value": 5, "easing": "linear"},
                            {"time": 1, "value": 20, "easing": "linear"}]},
                         {"property": "opacity", "keyframes": [
                            {"time": 2, "value": 1, "easing": "linear"}]}])")},
        {Json::parse(R"([{"property": "width", "keyframes": [
                            {"time": 5, "value": 0, "easing": "ease-out"},
                            {"time": 1, "value": 30}]}])"),
         Json::parse(R"([{"property": "width", "keyframes": [
                            {"time": 1, "value": 30, "easing": "linear"},
                            {"time": 5, "value": 1, "easing": "ease-out"}]}])")},
        {Json::array({{{"property", "y"}, {"keyframes", Json::array({nan})}}}), Json::array()},
    };
    for (const auto& [in, expected] : cases) {
        // A null input is passed as a null pointer, to cover an absent field.
        Json out = normalizeAnimationTracks(in.is_null() ? nullptr : &in);
        EXPECT_EQ(out, expected) << in.dump();
        EXPECT_EQ(normalizeAnimationTracks(&out), out) << "normalising twice changes nothing";
    }
}

TEST(SetKeyframe, IgnoredCasesLeaveTheDocumentAsItWas) {
    // "child" is not locked itself but sits in a locked group, so its rows show that a lock on the
    // parent counts as well.
    PageDocument doc = page({node({{"id", "a"}, {"x", 10}}), node({{"id", "l"}, {"locked", true}}),
                             node({{"id", "g"}, {"kind", "group"}, {"locked", true}}),
                             node({{"id", "child"}, {"parentId", "g"}})});
    struct Case {
        const char* id;
        const char* property;
        double time;
        Json value;
    };
    // A null value asks for removal, so the last row removes a key that is not there. The other
    // rows fail on the property, the time, the value's type, a lock or an unknown id.
    const Case ignored[] = {
        {"a", "color", 1, 5},   {"a", "fill", 1, 5},          {"a", "x", -1, 5},
        {"a", "x", kNaN, 5},    {"a", "x", INFINITY, 5},      {"a", "x", 1, "5"},
        {"a", "x", 1, true},    {"a", "x", 1, Json::array()}, {"a", "x", 1, kNaN},
        {"l", "x", 1, 5},       {"child", "x", 1, 5},         {"ghost", "x", 1, 5},
        {"a", "x", 1, nullptr},
    };
    for (const auto& c : ignored) {
        PageDocument out = setKeyframe(doc, c.id, c.property, c.time, c.value);
        EXPECT_EQ(out.nodes, doc.nodes) << c.id << " " << c.property << " " << c.value.dump();
        EXPECT_EQ(out.header, doc.header);
    }
    // Without this call, a setKeyframe that ignored everything would pass the whole table.
    PageDocument set = setKeyframe(doc, "a", "x", 1, 5);
    EXPECT_NE(set.nodes[0], doc.nodes[0]) << "the same table entry with valid input does change";
    EXPECT_EQ(set.nodes[1], doc.nodes[1]);
}

TEST(SetKeyframe, AddReplaceKeepEasingRemoveAndClamp) {
    PageDocument doc =
        page({node({{"id", "a"}, {"animations", Json::parse(R"([{"property": "x", "keyframes": [
                                        {"time": 1, "value": 0, "easing": "hold"}]}])")}}),
              node({{"id", "b"}})});
    // The call carries no easing, so replacing the value at an existing time keeps "hold", while a
    // key at a new time starts as linear.
    PageDocument replaced = setKeyframe(doc, "a", "x", 1, 9);
    EXPECT_EQ(replaced.nodes[0]->json()["animations"],
              Json::parse(R"([{"property": "x", "keyframes": [
                  {"time": 1, "value": 9, "easing": "hold"}]}])"));
    PageDocument added = setKeyframe(replaced, "a", "x", 0.5, 3);
    EXPECT_EQ(added.nodes[0]->json()["animations"][0]["keyframes"],
              Json::parse(R"([{"time": 0.5, "value": 3, "easing": "linear"},
                              {"time": 1, "value": 9, "easing": "hold"}])"));
    // The first key for another property appends a track, and the value 3 is stored already
    // clamped to 1.
    PageDocument opacity = setKeyframe(added, "a", "opacity", 0, 3);
    EXPECT_EQ(opacity.nodes[0]->json()["animations"][1],
              Json::parse(R"({"property": "opacity", "keyframes": [
                  {"time": 0, "value": 1, "easing": "linear"}]})"));
    // Removing the only opacity key takes its track away too, which leaves the list as it was
    // before that track was added.
    PageDocument noOpacity = setKeyframe(opacity, "a", "opacity", 0, nullptr);
    EXPECT_EQ(noOpacity.nodes[0]->json()["animations"], added.nodes[0]->json()["animations"]);
    // The inner call removes the key at 0.5 and the outer one the last key, at 1. After that the
    // "animations" field itself is gone, not left as an empty array.
    PageDocument gone =
        setKeyframe(setKeyframe(noOpacity, "a", "x", 0.5, nullptr), "a", "x", 1, nullptr);
    EXPECT_FALSE(gone.nodes[0]->has("animations"));
    EXPECT_EQ(gone.nodes[1], doc.nodes[1]);
    EXPECT_TRUE(doc.nodes[0]->has("animations")) << "the input document is untouched";
}
