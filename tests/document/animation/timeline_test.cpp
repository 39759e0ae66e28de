/*
 * Covers playback from stored keyframes to a drawable frame. normalizeTimeline settles duration,
 * rate and looping, timelineSampleTime maps a playback time into that duration, and evaluateFrame
 * samples the tracks and then applies the modifiers. The result is marked as an evaluated frame,
 * which both saving and a second evaluation refuse. FrameSampler does the same job with state kept
 * between calls, so its test holds it against evaluateFrame.
 */
#include "document/animation/timeline.h"

#include "document/serialise.h"
#include "test_nodes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zuv::doc;
using zuv::doc::animtest::node;
using zuv::doc::animtest::page;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The node's own x and y stay at the builder's default of 0, so another value in a result must
// come from the track.
NodePtr animated(const char* id, const char* property, double t0, double v0, double t1, double v1) {
    Json keys = Json::array({{{"time", t0}, {"value", v0}}, {{"time", t1}, {"value", v1}}});
    return node(
        {{"id", id}, {"animations", Json::array({{{"property", property}, {"keyframes", keys}}})}});
}

} // namespace

TEST(Timeline, Normalising) {
    const std::vector<NodePtr> still = {node({{"id", "s"}})};
    const std::vector<NodePtr> seven = {animated("a", "x", 0, 0, 7, 10), node({{"id", "s"}})};
    struct Case {
        const char* name;
        Json stored; // null: none stored
        const std::vector<NodePtr>* nodes;
        bool had;
        Json expected; // null: no timeline
    };
    // The longer of the stored duration and the latest keyframe wins: 5 against 7 gives 7, 10
    // against 7 gives 10. Missing, non-positive or non-numeric values fall back to 5 seconds and
    // 30 frames per second, and loop is kept only when it is the boolean true.
    const Case cases[] = {
        {"nothing", nullptr, &still, false, nullptr},
        {"stored defaults", Json::object(), &still, true, {{"duration", 5}, {"fps", 30}}},
        {"keyframe beyond the stored duration",
         {{"duration", 5}},
         &seven,
         true,
         {{"duration", 7}, {"fps", 30}}},
        {"stored duration beyond the keyframes",
         {{"duration", 10}, {"fps", 24}},
         &seven,
         true,
         {{"duration", 10}, {"fps", 24}}},
        {"animated without a stored timeline",
         nullptr,
         &seven,
         false,
         {{"duration", 7}, {"fps", 30}}},
        {"non-positive values",
         {{"duration", -3}, {"fps", 0}},
         &still,
         true,
         {{"duration", 5}, {"fps", 30}}},
        {"strings are not numbers",
         {{"duration", "9"}, {"fps", "60"}},
         &still,
         true,
         {{"duration", 5}, {"fps", 30}}},
        {"loop",
         {{"duration", 2}, {"fps", 12}, {"loop", true}},
         &still,
         true,
         {{"duration", 2}, {"fps", 12}, {"loop", true}}},
        {"loop only when true", {{"loop", "true"}}, &still, true, {{"duration", 5}, {"fps", 30}}},
        {"not a record", 5, &still, true, {{"duration", 5}, {"fps", 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A JSON null in the table becomes a null pointer, meaning nothing is stored; the 5 in the
        // last case is passed on as a stored value of the wrong type.
        auto out = normalizeTimeline(c.stored.is_null() ? nullptr : &c.stored, *c.nodes, c.had);
        ASSERT_EQ(out.has_value(), !c.expected.is_null());
        if (out) {
            EXPECT_EQ(*out, c.expected);
        }
    }
    EXPECT_EQ(latestKeyframeTime(seven), 7);
    EXPECT_EQ(latestKeyframeTime(still), 0);
}

TEST(Timeline, SampleTimeWithAndWithoutLoop) {
    // Both last 4 seconds. Without loop the time is held within 0 to 4; with loop it wraps, so 5
    // gives 1, -1 gives 3, and the end itself, 4, is already 0 of the next pass.
    const Timeline once{4, 30, false}, looping{4, 30, true};
    const std::tuple<const Timeline*, double, double> cases[] = {
        {&once, -1, 0},   {&once, 1.5, 1.5},    {&once, 5, 4},       {&once, kNaN, 0},
        {&once, kInf, 4}, {&looping, 1.5, 1.5}, {&looping, 5, 1},    {&looping, 8, 0},
        {&looping, 4, 0}, {&looping, -1, 3},    {&looping, kInf, 0}, {&looping, kNaN, 0},
    };
    for (const auto& [timeline, t, expected] : cases)
        EXPECT_DOUBLE_EQ(timelineSampleTime(*timeline, t), expected)
            << (timeline->loop ? "loop " : "once ") << t;
}

TEST(EvaluatedFrame, AnimatedValuesLoopAndCopies) {
    // A count of 3 includes the original, so a, two copies and the still node make the 4 nodes
    // checked below. The copies sit 10 and 20 beside the sampled x, so sampling has to come before
    // the modifiers.
    Json mods = Json::array({{{"id", "m"},
                              {"type", "linearArray"},
                              {"targetId", "a"},
                              {"count", 3},
                              {"step", {{"x", 10}, {"y", 0}}}}});
    NodePtr still = node({{"id", "s"}, {"x", 3}});
    PageDocument once = page({animated("a", "x", 0, 0, 2, 100), still}, {{"modifiers", mods}});
    PageDocument looping = once;
    looping.header["timeline"] = {{"duration", 2}, {"fps", 30}, {"loop", true}};
    // Playback time 3 s: clamped to the 2 s end without loop, 1 s into the second pass with it.
    const std::pair<const PageDocument*, double> cases[] = {{&once, 100}, {&looping, 50}};
    for (const auto& [doc, x] : cases) {
        auto frame = evaluateFrame(*doc, 3);
        ASSERT_TRUE(frame.ok()) << frame.error();
        ASSERT_EQ(frame->nodes.size(), 4u);
        EXPECT_DOUBLE_EQ(frame->nodes[0]->x(), x);
        EXPECT_DOUBLE_EQ(frame->nodes[1]->x(), x + 10);
        EXPECT_DOUBLE_EQ(frame->nodes[2]->x(), x + 20);
        // Same pointer: a node with neither track nor modifier is shared with the document, not
        // copied.
        EXPECT_EQ(frame->nodes[3], still);
        EXPECT_TRUE(isTrue(frame->header, "isEvaluatedFrame"));
        // A frame holds sampled values in place of tracks, so writing it out would lose the
        // animation.
        auto stored = serialiseDocument(*frame);
        ASSERT_FALSE(stored.ok());
        EXPECT_EQ(stored.error(), kEvaluatedFrameError);
        EXPECT_TRUE(serialiseDocument(*doc).ok());
        EXPECT_EQ(doc->nodes[0]->x(), 0) << "the stored document keeps its own values";
    }
}

TEST(EvaluatedFrame, RefusesFramesAndReportsModifierErrors) {
    PageDocument doc = page({node({{"id", "a"}})});
    auto frame = evaluateFrame(doc, 0);
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame->nodes, doc.nodes);
    auto again = evaluateFrame(*frame, 0);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "Invalid engine or document provided");

    doc.header["modifiers"] = Json::array({{{"id", "m"},
                                            {"type", "linearArray"},
                                            {"targetId", "ghost"},
                                            {"count", 2},
                                            {"step", {{"x", 1}, {"y", 1}}}}});
    // A modifier whose target is missing fails the whole frame instead of being skipped.
    auto bad = evaluateFrame(doc, 0);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Modifier target node not found: \"ghost\" for modifier \"m\"");
}

TEST(EvaluatedFrame, AnimatedNodesCarryValuesInsteadOfTracks) {
    NodePtr still = node({{"id", "s"}, {"opacity", 0.5}});
    EXPECT_EQ(animatedNode(still, 0.5), still);
    NodePtr moving = animated("b", "y", 0, 0, 1, 10);
    NodePtr at = animatedNode(moving, 0.5);
    EXPECT_NE(at, moving);
    EXPECT_DOUBLE_EQ(at->y(), 5);
    EXPECT_FALSE(at->has("animations"));
    EXPECT_EQ(at->id(), "b");
    EXPECT_TRUE(moving->has("animations"));
}

// Playback keeps parsed tracks per node version: frames must match the one-shot evaluation,
// and an edited node (a new pointer in the same place) must be re-read, not served stale.
TEST(FrameSampler, MatchesOneShotFramesAndFollowsEdits) {
    NodePtr still = node({{"id", "s"}, {"x", 3}});
    PageDocument doc = page({animated("a", "x", 0, 0, 2, 100), still});
    // One sampler serves the whole test, so later calls meet tracks kept from earlier documents.
    FrameSampler sampler;
    for (double t : {0.0, 0.5, 1.0, 2.0, 3.0, kNaN}) {
        auto expected = evaluateFrame(doc, t);
        auto played = sampler.frame(doc, t);
        ASSERT_TRUE(played.ok());
        ASSERT_EQ(played->nodes.size(), expected->nodes.size());
        // Both evaluations build their own animated nodes, so records are compared rather than
        // pointers.
        for (size_t i = 0; i < played->nodes.size(); ++i)
            EXPECT_EQ(played->nodes[i]->json(), expected->nodes[i]->json()) << "t=" << t;
        EXPECT_EQ(played->nodes[1], still);
    }
    PageDocument edited = doc;
    // Same id and same place but a new pointer; at time 1 of 2 the new track gives 20, where the
    // old one would give 50.
    edited.nodes[0] = animated("a", "x", 0, 0, 2, 40);
    EXPECT_DOUBLE_EQ(sampler.frame(edited, 1)->nodes[0]->x(), 20);
    // Nodes removed and reordered: the cache follows positions, never stale identities.
    PageDocument reordered = page({still, animated("b", "y", 0, 10, 1, 20)});
    auto frame = sampler.frame(reordered, 1);
    ASSERT_EQ(frame->nodes.size(), 2u);
    EXPECT_EQ(frame->nodes[0], still);
    EXPECT_DOUBLE_EQ(frame->nodes[1]->y(), 20);
    EXPECT_FALSE(frame->nodes[1]->has("animations"));
    EXPECT_FALSE(sampler.frame(*frame, 0).ok()) << "an evaluated frame is refused";
}
