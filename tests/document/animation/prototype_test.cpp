/*
 * Checks how links between screens are cleaned up, stored under header["prototype"] and turned
 * into hotspots. Normalising either repairs a raw record with defaults or refuses it, and adding
 * or updating a link goes by that verdict, leaving the header unchanged on refusal. Edits return a
 * new PageDocument, so tests compare it with the one passed in. The lookup tests climb from a
 * source node to its enclosing frame and express its box as fractions of that frame.
 */
#include "document/animation/prototype.h"

#include "test_nodes.h"

#include <gtest/gtest.h>

#include <regex>

using namespace zuv::doc;
using zuv::doc::animtest::node;
using zuv::doc::animtest::page;

namespace {

NodePtr frame(const char* id, double x, double y, double w, double h) {
    return node({{"id", id},
                 {"kind", "group"},
                 {"isFrame", true},
                 {"x", x},
                 {"y", y},
                 {"width", w},
                 {"height", h}});
}

// btn reaches f1 through the plain group grp, so a frame lookup has to climb two parent links.
// loose has no parent and so no frame.
PageDocument screens() {
    return page({frame("f1", 100, 100, 200, 100),
                 node({{"id", "grp"}, {"kind", "group"}, {"parentId", "f1"}}),
                 node({{"id", "btn"},
                       {"parentId", "grp"},
                       {"x", 150},
                       {"y", 125},
                       {"width", 50},
                       {"height", 25}}),
                 node({{"id", "f2"}, {"kind", "group"}, {"containerType", "frame"}}),
                 node({{"id", "loose"}, {"width", -4}})});
}

// Entries in extra are written over the valid base link. A null value stays in the record as null;
// it does not remove the key.
Json link(Json extra = Json::object()) {
    Json i = {{"id", "i1"}, {"sourceId", "btn"}, {"targetId", "f2"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        i[it.key()] = it.value();
    return i;
}

// The reference points into d, so d must outlive it, and the prototype record must already exist
// because a const lookup cannot create it.
const Json& interactions(const PageDocument& d) {
    return d.header["prototype"]["interactions"];
}

} // namespace

TEST(Interactions, DefaultsAndLimits) {
    PageDocument doc = screens();
    const std::string longUrl(3000, 'u');
    // 2100 two-byte characters make 4200 bytes. The case below keeps 4096 bytes, which is 2048
    // characters, so the URL limit does not count bytes.
    std::string wideUrl;
    for (int i = 0; i < 2100; ++i)
        wideUrl += "\xc3\xa9"; // é, two bytes
    struct Case {
        Json in;
        const char* key;
        Json expected;
    };
    // Unknown words fall back to the default instead of failing the record. Durations are rounded
    // and held within 0 to 2000, so 1234.5 gives 1235 and 5000 gives 2000, while the string "100"
    // is not converted and gives 300.
    const Case cases[] = {
        {link(), "trigger", "click"},
        {link(), "action", "navigate"},
        {link(), "transition", "instant"},
        {link(), "easing", "ease-out"},
        {link(), "duration", 300},
        {link({{"trigger", "whilePress"}}), "trigger", "whilePress"},
        {link({{"trigger", "hover"}}), "trigger", "click"},
        {link({{"action", "zoom"}}), "action", "navigate"},
        {link({{"transition", "move-up"}}), "transition", "move-up"},
        {link({{"transition", "fade"}}), "transition", "instant"},
        {link({{"easing", "linear"}}), "easing", "linear"},
        {link({{"easing", "bounce"}}), "easing", "ease-out"},
        {link({{"duration", 1234.5}}), "duration", 1235},
        {link({{"duration", 1234.4}}), "duration", 1234},
        {link({{"duration", 5000}}), "duration", 2000},
        {link({{"duration", -5}}), "duration", 0},
        {link({{"duration", "100"}}), "duration", 300},
        {link({{"sourceId", " btn "}}), "sourceId", "btn"},
        {link({{"action", "openLink"}, {"url", "  https://a.example  "}}), "url",
         "https://a.example"},
        {link({{"action", "openLink"}, {"url", longUrl}}), "url", longUrl.substr(0, 2048)},
        {link({{"action", "openLink"}, {"url", wideUrl}}), "url", wideUrl.substr(0, 4096)},
        {link({{"action", "openLink"}}), "url", ""},
        {link({{"action", "back"}, {"targetId", "ghost"}}), "action", "back"},
    };
    for (const auto& c : cases) {
        auto out = normalizeInteraction(c.in, doc.nodes);
        ASSERT_TRUE(out.has_value()) << c.in.dump();
        EXPECT_EQ((*out)[c.key], c.expected) << c.in.dump().substr(0, 120);
    }
    // Going back needs no destination, so an unknown target is dropped rather than making the link
    // invalid.
    auto back = normalizeInteraction(link({{"action", "back"}, {"targetId", "ghost"}}), doc.nodes);
    EXPECT_FALSE(back->contains("targetId"));
    EXPECT_FALSE(normalizeInteraction(link(), doc.nodes)->contains("url"));
    // A blank id counts as missing and is replaced by a UUID; the pattern demands version digit 4
    // and a variant digit of 8, 9, a or b.
    auto fresh = normalizeInteraction(link({{"id", " "}}), doc.nodes);
    EXPECT_TRUE(std::regex_match(
        (*fresh)["id"].get<std::string>(),
        std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")));
}

TEST(Interactions, InvalidOnesAreDropped) {
    PageDocument doc = screens();
    // These lack something no default can supply: a record, or source and target ids that name
    // existing nodes. The zoom case falls back to navigate, which needs a target, and a blank one
    // does not count.
    const Json cases[] = {
        "click",
        Json::array(),
        {{"targetId", "f2"}},
        link({{"sourceId", "ghost"}}),
        link({{"sourceId", 5}}),
        link({{"targetId", nullptr}}),
        link({{"action", "overlay"}, {"targetId", "ghost"}}),
        link({{"action", "zoom"}, {"targetId", " "}}),
    };
    for (const Json& c : cases) {
        EXPECT_FALSE(normalizeInteraction(c, doc.nodes).has_value()) << c.dump();
        PageDocument out = addInteraction(doc, c);
        EXPECT_EQ(out.header, doc.header) << c.dump();
    }
}

TEST(Prototype, NormalisingTheRecord) {
    PageDocument doc = screens();
    Json many = Json::array();
    for (int i = 0; i < 250; ++i)
        many.push_back(link({{"id", "i" + std::to_string(i)}}));
    // The link with the unknown source goes in front to show that refused entries do not use up
    // the limit and that the rest keep their order, with i0 first.
    many.insert(many.begin(), link({{"sourceId", "ghost"}}));
    Json stored = {{"startFrameId", "f2"}, {"interactions", many}};
    auto out = normalizePrototype(&stored, doc.nodes);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ((*out)["startFrameId"], "f2");
    ASSERT_EQ((*out)["interactions"].size(), kMaxInteractions);
    EXPECT_EQ((*out)["interactions"][0]["id"], "i0");

    // btn is not a frame, so the start frame is discarded; with no interactions either, there is
    // nothing left to store.
    Json notFrame = {{"startFrameId", "btn"}, {"interactions", Json::array()}};
    EXPECT_FALSE(normalizePrototype(&notFrame, doc.nodes).has_value());
    // On a repeated id the first link keeps it and the later one gets a new id, so neither is
    // lost.
    Json dup = {{"interactions", Json::array({link(), link()})}};
    auto deduped = normalizePrototype(&dup, doc.nodes);
    ASSERT_EQ((*deduped)["interactions"].size(), 2u);
    EXPECT_EQ((*deduped)["interactions"][0]["id"], "i1");
    EXPECT_NE((*deduped)["interactions"][1]["id"], "i1");
    // The nullptr here becomes a JSON null behind a valid pointer; the check after the loop passes
    // a null pointer instead.
    const Json junk[] = {nullptr, 5, "x", Json::array()};
    for (const Json& j : junk)
        EXPECT_FALSE(normalizePrototype(&j, doc.nodes).has_value()) << j.dump();
    EXPECT_FALSE(normalizePrototype(nullptr, doc.nodes).has_value());
}

TEST(Prototype, AddStopsAtTwoHundred) {
    PageDocument doc = screens();
    for (int i = 0; i < 200; ++i)
        doc = addInteraction(doc, link({{"id", "i" + std::to_string(i)}}));
    ASSERT_EQ(interactions(doc).size(), 200u);
    // At the limit a valid link is turned away and the header stays as it was; removing a link
    // frees a place again.
    PageDocument more = addInteraction(doc, link({{"id", "extra"}}));
    EXPECT_EQ(more.header, doc.header);
    PageDocument fewer = removeInteraction(doc, "i5");
    ASSERT_EQ(interactions(fewer).size(), 199u);
    EXPECT_EQ(interactions(addInteraction(fewer, link({{"id", "extra"}}))).size(), 200u);
}

TEST(Prototype, AddUpdateRemoveAndStartFrame) {
    PageDocument doc = addInteraction(screens(), link());
    ASSERT_EQ(interactions(doc).size(), 1u);
    PageDocument taken = addInteraction(doc, link());
    ASSERT_EQ(interactions(taken).size(), 2u);
    EXPECT_NE(interactions(taken)[1]["id"], "i1");

    PageDocument updated = updateInteraction(doc, "i1", {{"trigger", "whilePress"}, {"id", "zz"}});
    EXPECT_EQ(interactions(updated)[0]["trigger"], "whilePress");
    EXPECT_EQ(interactions(updated)[0]["id"], "i1");
    // The patched link must still be valid as a whole: an unknown target or a null source cancels
    // the edit, as do an unknown id and a patch that is no record.
    const std::pair<const char*, Json> unchanged[] = {
        {"i1", {{"targetId", "ghost"}}},
        {"i1", {{"sourceId", nullptr}}},
        {"nope", {{"trigger", "whilePress"}}},
        {"i1", 5},
    };
    for (const auto& [id, patch] : unchanged)
        EXPECT_EQ(updateInteraction(doc, id, patch).header, doc.header) << patch.dump();

    EXPECT_EQ(removeInteraction(doc, "nope").header, doc.header);
    // No start frame is set here, so removing the last link takes the whole prototype record out
    // of the header.
    EXPECT_FALSE(removeInteraction(doc, "i1").header.contains("prototype"));

    PageDocument started = setStartFrame(doc, "f2");
    EXPECT_EQ(started.header["prototype"]["startFrameId"], "f2");
    EXPECT_EQ(setStartFrame(started, "btn").header, started.header);
    EXPECT_EQ(setStartFrame(started, "ghost").header, started.header);
    // An empty id clears the start frame, whereas an unknown one keeps the previous choice.
    EXPECT_FALSE(setStartFrame(started, "").header["prototype"].contains("startFrameId"));
    EXPECT_EQ(started.nodes, doc.nodes);
}

TEST(Prototype, ListsFramesAndHotspots) {
    PageDocument doc = screens();
    doc = addInteraction(doc, link({{"id", "a"}}));
    doc = addInteraction(doc, link({{"id", "b"}, {"sourceId", "f1"}}));
    doc = addInteraction(doc, link({{"id", "c"}, {"sourceId", "loose"}}));
    auto idsOf = [](const Json& list) {
        std::vector<std::string> out;
        for (const Json& i : list)
            out.push_back(i["id"]);
        return out;
    };
    EXPECT_EQ(idsOf(interactionsForSource(doc, "btn")), (std::vector<std::string>{"a"}));
    // a counts because btn lies inside f1 through grp, b because its source is f1 itself; c starts
    // outside both frames.
    EXPECT_EQ(idsOf(interactionsForFrame(doc, "f1")), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(interactionsForFrame(doc, "btn").empty());

    EXPECT_EQ(frameOf(doc, "btn")->id(), "f1");
    EXPECT_EQ(frameOf(doc, "f2")->id(), "f2");
    EXPECT_EQ(frameOf(doc, "loose"), nullptr);

    auto rect = hotspotRect(doc, interactions(doc)[0]);
    ASSERT_TRUE(rect.has_value());
    // (150 - 100) / 200, (125 - 100) / 100, 50 / 200 and 25 / 100 each give 0.25.
    EXPECT_EQ(*rect, (Rect{0.25, 0.25, 0.25, 0.25}));
    EXPECT_EQ(*hotspotRect(doc, interactions(doc)[1]), (Rect{0, 0, 1, 1}));
    EXPECT_FALSE(hotspotRect(doc, interactions(doc)[2]).has_value());
    EXPECT_FALSE(hotspotRect(doc, Json{{"sourceId", "ghost"}}).has_value());
    EXPECT_FALSE(hotspotRect(doc, 5).has_value());

    // A frame of zero width would mean dividing by zero, so there is no hotspot.
    PageDocument flat = page({frame("z", 0, 0, 0, 50), node({{"id", "k"}, {"parentId", "z"}})});
    EXPECT_FALSE(hotspotRect(flat, Json{{"sourceId", "k"}}).has_value());
    // The negative width counts as 0, and the height is 5 / 50 = 0.1.
    PageDocument neg = page({frame("z", 0, 0, 100, 50),
                             node({{"id", "k"}, {"parentId", "z"}, {"width", -3}, {"height", 5}})});
    EXPECT_EQ(*hotspotRect(neg, Json{{"sourceId", "k"}}), (Rect{0, 0, 0, 0.1}));
}

TEST(Prototype, FrameSearchFollowsAtMostSixtyFourParentLinks) {
    // g_k sits k parent links below the frame.
    std::vector<NodePtr> nodes = {frame("top", 0, 0, 10, 10)};
    std::string parent = "top";
    // g64 is the deepest group that still finds top; g65 needs one link more and is treated as
    // having no frame.
    for (int k = 1; k <= 65; ++k) {
        std::string id = "g" + std::to_string(k);
        nodes.push_back(node({{"id", id}, {"kind", "group"}, {"parentId", parent}}));
        parent = id;
    }
    // The two groups are each other's parent, so a search without a bound would not end.
    nodes.push_back(node({{"id", "loopA"}, {"kind", "group"}, {"parentId", "loopB"}}));
    nodes.push_back(node({{"id", "loopB"}, {"kind", "group"}, {"parentId", "loopA"}}));
    PageDocument doc = page(nodes);
    const std::pair<const char*, bool> cases[] = {{"g1", true},     {"g63", true},
                                                  {"g64", true},    {"g65", false},
                                                  {"loopA", false}, {"ghost", false}};
    for (const auto& [id, found] : cases)
        EXPECT_EQ(frameOf(doc, id) != nullptr, found) << id;
}
