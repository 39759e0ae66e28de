// Random and hostile input for every reader and edit: nothing may crash, hang or allocate
// in proportion to a stored count, and whatever comes back must be stable when read again.

#include "document/animation/animation.h"
#include "document/animation/comment_records.h"
#include "document/animation/modifier_edits.h"
#include "document/animation/modifier_evaluation.h"
#include "document/animation/modifier_validation.h"
#include "document/animation/prototype.h"
#include "document/animation/timeline.h"

#include "test_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace zuv::doc;
using zuv::doc::animtest::node;
using zuv::doc::animtest::page;

namespace {

// All of these are doubles, including the whole ones, and they are the source of NaN and infinity
// in the generated data. The value 9007199254740993 is 2^53 + 1, which a double cannot hold, so it
// is stored as 9007199254740992.
const double kNumbers[] = {0,
                           1,
                           -1,
                           2,
                           3,
                           0.5,
                           -0.0,
                           7,
                           360,
                           361,
                           1e15,
                           1e300,
                           -1e300,
                           9007199254740993.0,
                           2000.4,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
// Mixes blank text, numeric text and an impossible date with the node ids of sampleNodes, the
// modifier types and some property names. Without such matches nearly all records would be refused
// early and the deeper code would not run.
const char* const kStrings[] = {"",
                                " ",
                                "n",
                                "n3",
                                "f",
                                "btn",
                                "linearArray",
                                "gridArray",
                                "circularArray",
                                "x",
                                "opacity",
                                "step.x",
                                "step.z",
                                "radius",
                                "hold",
                                "cubic-bezier(0.2, 3, 1, 1)",
                                "openLink",
                                "overlay",
                                "12",
                                "2024-02-30",
                                "2024-01-01T00:00:00Z",
                                "true",
                                "m"};
// Random objects draw their keys from here, so that readers meet fields they look at. A new field
// that should be tested with garbage has to be added to this list.
const char* const kKeys[] = {
    "id",           "type",       "targetId",   "enabled",    "count",    "rows",
    "cols",         "layers",     "step",       "x",          "y",        "z",
    "radius",       "startAngle", "arcSpan",    "animations", "property", "keyframes",
    "time",         "value",      "easing",     "sourceId",   "action",   "trigger",
    "url",          "duration",   "transition", "messages",   "body",     "author",
    "createdAt",    "resolved",   "left",       "top",        "comments", "interactions",
    "startFrameId", "fps",        "loop"};

// Makes random JSON from a fixed seed, so a failure comes back on the next run with the same
// standard library. One generator feeds every draw, which means that adding or removing a pick
// changes all values after it. Each test has its own instance and does not depend on the others.
class Garbage {
  public:
    explicit Garbage(unsigned seed) : rng_(seed) {}

    Json value(int depth = 0) {
        // From depth 3 on only the first five cases can be drawn, which are plain values. This
        // bounds the nesting: arrays and objects occur at depths 0, 1 and 2, so the recursion must
        // end.
        switch (pick(depth >= 3 ? 5 : 7)) {
        case 0:
            return nullptr;
        case 1:
            return pick(2) == 1;
        case 2:
            return kNumbers[pick(std::size(kNumbers))];
        case 3:
            return kStrings[pick(std::size(kStrings))];
        case 4:
            // Gives a true integer from 0 to 4, which JSON stores as another type than the doubles
            // of kNumbers. Readers must cope with both.
            return int(pick(5));
        case 5: {
            Json a = Json::array();
            for (size_t i = pick(4); i > 0; --i)
                a.push_back(value(depth + 1));
            return a;
        }
        default: {
            // Draws up to five fields. A key drawn twice overwrites the earlier value, so the
            // object may end up with fewer.
            Json o = Json::object();
            for (size_t i = pick(6); i > 0; --i)
                o[kKeys[pick(std::size(kKeys))]] = value(depth + 1);
            return o;
        }
        }
    }

    // A valid record with one field replaced by garbage.
    Json mutate(Json base) {
        // The key comes from the whole list, so this may also add a field that the record did not
        // have and leave its own fields intact. That is why many mutated records stay valid.
        base[kKeys[pick(std::size(kKeys))]] = value(1);
        return base;
    }

    // Both bounds are inclusive, hence n - 1. The argument must be at least 1, because 0 would
    // wrap round to the largest size_t and give an index far out of range.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    double number() { return kNumbers[pick(std::size(kNumbers))]; }

  private:
    std::mt19937 rng_;
};

// The order matters: the animation test reads "n" as index 0 and "locked" as index 4. The set
// covers a flat node, a 3D one, a frame with a child, and a locked node.
std::vector<NodePtr> sampleNodes() {
    return {node({{"id", "n"}}), node({{"id", "n3"}, {"is3d", true}}),
            node({{"id", "f"}, {"kind", "group"}, {"isFrame", true}, {"width", 100}}),
            node({{"id", "btn"}, {"parentId", "f"}}), node({{"id", "locked"}, {"locked", true}})};
}

// One accepted record for each array type, the grid on the 3D node because it has layers and a z
// step. The test draws with pick(3), so a fourth entry would need that number raised.
const Json kValidModifiers[] = {
    {{"id", "m"},
     {"type", "linearArray"},
     {"targetId", "n"},
     {"count", 3},
     {"step", {{"x", 1}, {"y", 2}}}},
    {{"id", "m"},
     {"type", "gridArray"},
     {"targetId", "n3"},
     {"rows", 2},
     {"cols", 3},
     {"layers", 2},
     {"step", {{"x", 1}, {"y", 2}, {"z", 3}}}},
    {{"id", "m"},
     {"type", "circularArray"},
     {"targetId", "n"},
     {"count", 5},
     {"radius", 10},
     {"startAngle", 0},
     {"arcSpan", 180}},
};

// Valid records for the mutations to start from, so that the checks on accepted data run.
const Json kValidTrack = {
    {"property", "x"},
    {"keyframes", Json::array({{{"time", 0}, {"value", 1}}, {{"time", 1}, {"value", 4}}})}};
const Json kValidLink = {{"id", "i1"}, {"sourceId", "btn"}, {"targetId", "f"}};
const Json kValidThread = {
    {"id", "t1"}, {"x", 1}, {"y", 2}, {"messages", Json::array({{{"id", "m1"}, {"body", "hi"}}})}};

} // namespace

TEST(AnimationGarbageInput, ModifierRecordsAndLists) {
    Garbage g(1);
    auto nodes = sampleNodes();
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        // Odd rounds damage a valid record and even rounds use pure garbage. Two rounds in three
        // wrap the record in a list, while the others validate an unrelated value.
        Json record = i % 2 ? g.mutate(kValidModifiers[g.pick(3)]) : g.value();
        Json list = i % 3 ? Json::array({record}) : g.value();
        auto valid = validateModifiers(list, nodes);
        auto single = validateModifier(record, nodes[g.pick(nodes.size())].get());
        // Compared as text: unknown keys are kept as they are, and NaN never equals itself.
        if (single.ok()) {
            // Validating an accepted record again must succeed and change nothing.
            EXPECT_EQ(validateModifier(single.value()).value().dump(), single.value().dump());
        }
        if (!valid.ok()) continue;
        ++accepted;
        EXPECT_EQ(validateModifiers(valid.value(), nodes).value().dump(), valid.value().dump());
        // Evaluates the raw list, not the validated one, so the evaluator must accept whatever the
        // validator accepts and reach the same reading of it.
        auto out = evaluateModifiers(nodes, list);
        ASSERT_TRUE(out.ok()) << out.error();
        size_t copies = 0;
        for (const Json& m : valid.value()) {
            ArrayModifier typed = *readArrayModifier(m);
            ASSERT_LE(typed.instanceCount(), kMaxArrayInstances);
            // The first instance is the source node itself, so a count of 5 adds four nodes. A
            // disabled modifier adds none.
            if (typed.enabled) copies += size_t(typed.instanceCount() - 1);
        }
        EXPECT_EQ(out->size(), nodes.size() + copies) << list.dump();
    }
    // Guards the test itself: if nearly everything were refused, the checks above would be skipped
    // and the test would pass without proving anything.
    EXPECT_GT(accepted, 300) << "the mutations must leave many records valid";
}

TEST(AnimationGarbageInput, ModifierEditsWithHostileOptionsAndPatches) {
    Garbage g(2);
    PageDocument doc = page(sampleNodes());
    int added = 0;
    for (int i = 0; i < 1500; ++i) {
        // Half the options can be of any type, and the other half are objects with a single
        // garbage field, which get past the first type check more often.
        Json options = g.pick(2) ? g.value() : g.mutate(Json::object());
        // Each builder is chosen about a third of the time. The grid goes to either the 3D or the
        // flat node, so depth settings meet both kinds of target.
        auto one = g.pick(3) == 0   ? addGridArrayModifier(doc, g.pick(2) ? "n3" : "n", options)
                   : g.pick(2) == 0 ? addCircularArrayModifier(doc, "n", options)
                                    : addLinearArrayModifier(doc, "n3", options);
        if (!one.ok()) continue;
        ++added;
        ASSERT_TRUE(validateModifiers(one->header["modifiers"], one->nodes).ok());
        // The page itself is never changed in this loop, so each round starts without modifiers
        // and the added record is at index 0.
        std::string id = one->header["modifiers"][0]["id"];
        // The circular update may well meet a record of another type. A refusal is fine here; what
        // counts is that an accepted update leaves a valid list.
        auto updated = g.pick(2) ? updateArrayModifier(*one, id, g.value())
                                 : updateCircularArrayModifier(*one, id, g.mutate(Json::object()));
        if (updated.ok()) {
            EXPECT_TRUE(validateModifiers(updated->header["modifiers"], updated->nodes).ok());
        }
        // Removes from the document before the update, so this check runs whether or not the patch
        // was accepted.
        auto removed = removeArrayModifier(*one, id);
        ASSERT_TRUE(removed.ok());
        EXPECT_FALSE(removed->header.contains("modifiers"));
    }
    EXPECT_GT(added, 100);
}

TEST(AnimationGarbageInput, AnimationReadersAndKeyframeEdits) {
    Garbage g(3);
    PageDocument doc = page(sampleNodes());
    int keyframes = 0, frames = 0;
    for (int i = 0; i < 3000; ++i) {
        Json tracks = g.pick(3) == 0   ? g.value()
                      : g.pick(2) == 0 ? Json::array({g.mutate({{"property", "x"}})})
                                       : Json::array({g.mutate(kValidTrack), kValidTrack});
        Json out = normalizeAnimationTracks(&tracks);
        ASSERT_TRUE(out.is_array());
        EXPECT_EQ(normalizeAnimationTracks(&out), out);
        for (const AnimationTrack& t : readAnimationTracks(&out))
            for (size_t k = 0; k < t.keyframes.size(); ++k) {
                ASSERT_TRUE(std::isfinite(t.keyframes[k].value));
                if (k) {
                    ASSERT_LT(t.keyframes[k - 1].time, t.keyframes[k].time);
                }
                auto v = interpolateTrack(t, g.number());
                ASSERT_TRUE(v && std::isfinite(*v));
                ++keyframes;
            }
        const char* property = kStrings[g.pick(std::size(kStrings))];
        doc = setKeyframe(doc, g.pick(2) ? "n" : "locked", property, g.number(), g.value());
        const Json* anim = doc.nodes[0]->get("animations");
        if (anim) {
            EXPECT_EQ(normalizeAnimationTracks(anim), *anim);
            ++frames;
        }
        EXPECT_FALSE(doc.nodes[4]->has("animations"));
        Json stored = g.value();
        auto timeline = normalizeTimeline(&stored, doc.nodes, true);
        ASSERT_TRUE(timeline.has_value());
        double duration = (*timeline)["duration"], fps = (*timeline)["fps"];
        EXPECT_TRUE(std::isfinite(duration) && duration > 0);
        EXPECT_TRUE(std::isfinite(fps) && fps > 0);
    }
    auto frame = evaluateFrame(doc, 1.5);
    EXPECT_TRUE(frame.ok());
    // The per-keyframe and stored-track checks above ran on real data, not only on refusals.
    EXPECT_GT(keyframes, 100);
    EXPECT_GT(frames, 100);
}

TEST(AnimationGarbageInput, PrototypeAndComments) {
    Garbage g(4);
    PageDocument doc = page(sampleNodes());
    int hotspots = 0, messages = 0, prototypes = 0;
    for (int i = 0; i < 3000; ++i) {
        // Edits copy the header; a fresh page now and then keeps the run short.
        if (i % 100 == 0) doc = page(sampleNodes());
        Json stored = g.pick(3) == 0 ? g.value()
                      : g.pick(2) == 0
                          ? Json{{"interactions", Json::array({g.value(), g.value()})}}
                          : Json{{"interactions", Json::array({g.mutate(kValidLink), g.value()})}};
        auto proto = normalizePrototype(&stored, doc.nodes);
        if (proto) {
            EXPECT_EQ(normalizePrototype(&*proto, doc.nodes), proto);
            EXPECT_LE((*proto)["interactions"].size(), kMaxInteractions);
            ++prototypes;
        }
        doc = addInteraction(doc, g.mutate({{"sourceId", "btn"}, {"targetId", "f"}}));
        doc = updateInteraction(doc, "i", g.value());
        Json list = interactionsForFrame(doc, "f");
        for (const Json& item : list) {
            auto r = hotspotRect(doc, item);
            EXPECT_TRUE(!r || (std::isfinite(r->x) && std::isfinite(r->width)));
            hotspots += r ? 1 : 0;
        }

        Json raw = g.pick(3) == 0   ? g.value()
                   : g.pick(2) == 0 ? Json::array({g.value(), g.value()})
                                    : Json::array({g.mutate(kValidThread), g.value()});
        Json threads = parseComments(g.pick(4) ? raw : Json(raw.dump()));
        EXPECT_EQ(parseComments(threads), threads);
        EXPECT_TRUE(isNormalizedCommentList(threads));
        if (isNormalizedCommentList(raw)) {
            EXPECT_EQ(parseComments(raw), raw);
        }
        for (const Json& t : threads)
            for (const Json& m : t["messages"]) {
                const std::string& body = m["body"].get_ref<const std::string&>();
                EXPECT_FALSE(body.empty());
                EXPECT_LE(body.size(), 4 * kMaxCommentBodyLength);
                ++messages;
            }
        doc = addCommentThread(doc, g.number(), g.number(), kStrings[g.pick(std::size(kStrings))],
                               g.value());
    }
    EXPECT_GT(prototypes, 0);
    EXPECT_GT(hotspots, 0);
    EXPECT_GT(messages, 0);
    EXPECT_LE(interactionsForSource(doc, "btn").size(), kMaxInteractions);
    EXPECT_EQ(countUnresolvedComments(doc), listUnresolvedComments(doc).size());
}
