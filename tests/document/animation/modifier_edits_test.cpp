/*
 * Tests the calls that add, change and remove array modifiers, the records kept under the
 * "modifiers" key of the page header. Small factories turn each call into a function from document
 * to result, and chain runs a list of them on the same three-node page, so a case can be written
 * as one row of a table. The edits report refusals as error texts, which are compared word for
 * word. On success they return a new document, and the tests check that the input document keeps
 * its own records and that nodes are shared.
 */
#include "document/animation/modifier_edits.h"

#include "test_nodes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zuv::doc;
using zuv::doc::animtest::node;
using zuv::doc::animtest::page;

namespace {

// Node "n" is flat and "n3" is 3D, which decides whether a z step or layers are accepted. Node "o"
// is a second flat target for tests that need two modifiers at once.
PageDocument base() {
    return page({node({{"id", "n"}}), node({{"id", "n3"}, {"is3d", true}}), node({{"id", "o"}})});
}

using Edit = std::function<zuv::Result<PageDocument>(const PageDocument&)>;

// Applies edits in order; every one before the last must succeed.
zuv::Result<PageDocument> chain(const std::vector<Edit>& edits) {
    PageDocument doc = base();
    // Writing i + 1 < size, not i < size - 1, avoids an unsigned wrap for an empty list. The list
    // still needs at least one edit, because back() is called on it below.
    for (size_t i = 0; i + 1 < edits.size(); ++i) {
        auto r = edits[i](doc);
        // The prefix keeps a failed setup step from passing as the expected error of the last
        // edit.
        if (!r.ok()) return zuv::Error{"setup failed: " + r.error()};
        doc = r.value();
    }
    // The last result is returned as it is, so the same helper serves cases that should fail and
    // cases that should succeed.
    return edits.back()(doc);
}

// The lambda copies the options but holds just the pointer to the target. The text must therefore
// outlive the edit, which string literals do.
Edit addLinear(const char* target, Json options = Json::object()) {
    return [=](const PageDocument& d) { return addLinearArrayModifier(d, target, options); };
}
Edit addGrid(const char* target, Json options = Json::object()) {
    return [=](const PageDocument& d) { return addGridArrayModifier(d, target, options); };
}
Edit addCircle(const char* target, Json options = Json::object()) {
    return [=](const PageDocument& d) { return addCircularArrayModifier(d, target, options); };
}
// Goes through the general update, which finds the record by id whatever its type. The grid and
// circle versions below also check the type and refuse a record of another kind.
Edit update(const char* id, Json patch) {
    return [=](const PageDocument& d) { return updateArrayModifier(d, id, patch); };
}
Edit updateGrid(const char* id, Json patch) {
    return [=](const PageDocument& d) { return updateGridArrayModifier(d, id, patch); };
}
Edit updateCircle(const char* id, Json patch) {
    return [=](const PageDocument& d) { return updateCircularArrayModifier(d, id, patch); };
}
Edit removeAny(const char* id) {
    return [=](const PageDocument& d) { return removeArrayModifier(d, id); };
}
Edit removeCircle(const char* id) {
    return [=](const PageDocument& d) { return removeCircularArrayModifier(d, id); };
}

// Returns a reference into the document, valid as long as that document lives. The key must exist,
// because a const lookup cannot create it.
const Json& modifiers(const PageDocument& d) {
    return d.header["modifiers"];
}

} // namespace

TEST(ModifierEdits, EveryEditingError) {
    // Each row ends in the edit that must fail, and the edits before it prepare the page. A target
    // can carry one array modifier of any type, and the error names the one already there, not the
    // one being added. An update of a circle lists its unsupported fields in patch order, "step,
    // rows", and leaves out the valid radius. The flat-node error for layers 3 still reports a
    // z-offset of 0, because both values are in one message.
    const std::pair<std::vector<Edit>, std::string> cases[] = {
        {{addLinear("ghost")}, "Target node not found: \"ghost\""},
        {{addLinear("n", 5)}, "Modifier configuration must be an object"},
        {{addLinear("n", {{"count", 0}})}, "Modifier count must be an integer >= 1"},
        {{addLinear("n", {{"step", {{"z", 5}}}})},
         "Cannot apply 3D z-offset (5) to 2D target node \"n\""},
        {{addLinear("n", {{"id", "m"}}), addGrid("n3", {{"id", "m"}})},
         "Modifier with id \"m\" already exists"},
        {{addLinear("n"), addLinear("n")}, "Linear array modifier already exists on target \"n\""},
        {{addLinear("n"), addGrid("n")}, "Linear array modifier already exists on target \"n\""},
        {{addGrid("n"), addCircle("n")}, "Grid array modifier already exists on target \"n\""},
        {{addCircle("n"), addLinear("n")},
         "Circular array modifier already exists on target \"n\""},
        {{update("ghost", Json::object())}, "Modifier not found: \"ghost\""},
        {{update(" ", Json::object())}, "modifierId must be a non-empty string"},
        {{removeAny("")}, "modifierId must be a non-empty string"},
        {{removeCircle("ghost")}, "Modifier not found: \"ghost\""},
        {{addLinear("n", {{"id", "m"}}), updateGrid("m", {{"rows", 2}})},
         "Modifier \"m\" is not a grid array modifier (type: \"linearArray\")"},
        {{addLinear("n", {{"id", "m"}}), updateCircle("m", {{"radius", 2}})},
         "Modifier \"m\" is not a circular array"},
        {{addLinear("n", {{"id", "m"}}), removeCircle("m")},
         "Modifier \"m\" is not a circular array"},
        {{addCircle("n", {{"id", "c"}}),
          updateCircle("c", {{"step", Json::object()}, {"rows", 2}, {"radius", 5}})},
         "Circular array does not support: step, rows"},
        {{addLinear("n", {{"id", "m"}}), update("m", {{"radius", 3}})},
         "Cannot patch unsupported property: \"radius\""},
        {{addLinear("n", {{"id", "m"}}), update("m", 7)}, "Modifier patch must be an object"},
        {{addLinear("n", {{"id", "m"}}), update("m", {{"step", 1}})},
         "Modifier step must be an object"},
        {{addLinear("n", {{"id", "m"}}), update("m", {{"count", -1}})},
         "Modifier count must be an integer >= 1"},
        {{addGrid("n", {{"id", "g"}}), updateGrid("g", {{"layers", 3}})},
         "Cannot apply 3D z-offset (0) or layers (3) to 2D target node \"n\""},
    };
    for (const auto& [edits, error] : cases) {
        auto r = chain(edits);
        ASSERT_FALSE(r.ok()) << error;
        EXPECT_EQ(r.error(), error);
    }
}

TEST(ModifierEdits, EvaluatedFramesAndBrokenListsAreRefused) {
    PageDocument frame = base();
    // A page marked as an evaluated frame is a result, not a source to edit, so the call is
    // refused even though the target exists.
    frame.header["isEvaluatedFrame"] = true;
    auto r = addLinearArrayModifier(frame, "n");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Invalid engine or document provided");

    PageDocument broken = base();
    // A value that is not a list must cause an error. Replacing it with a new list would silently
    // lose what was stored.
    broken.header["modifiers"] = "nope";
    auto b = addLinearArrayModifier(broken, "n");
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error(), "doc.modifiers must be an array");
}

TEST(ModifierEdits, AddUsesBuilderDefaultsAndSharesNodes) {
    PageDocument doc = base();
    struct Case {
        Edit edit;
        Json expected; // the record without its generated id
    };
    // Each builder is called without options to show its full set of defaults. The last case gives
    // part of a step: y becomes 9, while x and z keep the default 50 and 0.
    const Case cases[] = {
        {addLinear("n"),
         {{"type", "linearArray"},
          {"targetId", "n"},
          {"enabled", true},
          {"count", 2},
          {"step", {{"x", 50}, {"y", 0}, {"z", 0}}}}},
        {addGrid("n"),
         {{"type", "gridArray"},
          {"targetId", "n"},
          {"enabled", true},
          {"rows", 2},
          {"cols", 2},
          {"layers", 1},
          {"step", {{"x", 50}, {"y", 50}, {"z", 0}}}}},
        {addCircle("n"),
         {{"type", "circularArray"},
          {"targetId", "n"},
          {"enabled", true},
          {"count", 2},
          {"radius", 100},
          {"startAngle", 0},
          {"arcSpan", 360}}},
        {addLinear("n", {{"count", 4}, {"step", {{"y", 9}}}}),
         {{"type", "linearArray"},
          {"targetId", "n"},
          {"enabled", true},
          {"count", 4},
          {"step", {{"x", 50}, {"y", 9}, {"z", 0}}}}},
    };
    for (const auto& c : cases) {
        auto r = c.edit(doc);
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(modifiers(*r).size(), 1u);
        // Works on a copy, since the generated id has to be removed before the comparison with a
        // fixed record.
        Json record = modifiers(*r)[0];
        EXPECT_FALSE(record["id"].get<std::string>().empty());
        record.erase("id");
        EXPECT_EQ(record, c.expected);
        // Compares the node pointers, so it fails if an edit clones nodes instead of sharing them.
        EXPECT_EQ(r->nodes, doc.nodes);
        EXPECT_FALSE(doc.header.contains("modifiers")) << "the input stays as it was";
    }
}

TEST(ModifierEdits, UpdateMergesStepAndUnchangedUpdatesKeepTheDocument) {
    auto added = chain({addLinear("n", {{"id", "m"}})});
    ASSERT_TRUE(added.ok());
    // The step is merged by axis: {50, 0, 0} patched with y 7 gives {50, 7, 0}. Replacing the
    // whole object would lose x and z.
    auto updated = updateArrayModifier(*added, "m", {{"count", 5}, {"step", {{"y", 7}}}});
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_EQ(modifiers(*updated)[0]["count"], 5);
    EXPECT_EQ(modifiers(*updated)[0]["step"], (Json{{"x", 50}, {"y", 7}, {"z", 0}}));
    // The earlier document still has its count of 2, so the record was copied before it was
    // changed.
    EXPECT_EQ(modifiers(*added)[0]["count"], 2);

    // A patch that repeats the present value must leave the header equal.
    auto same = updateArrayModifier(*updated, "m", {{"count", 5}});
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same->header, updated->header);

    auto circle = chain(
        {addCircle("o", {{"id", "c"}}), updateCircle("c", {{"radius", 40}, {"arcSpan", 90}})});
    ASSERT_TRUE(circle.ok()) << circle.error();
    EXPECT_EQ(modifiers(*circle)[0]["radius"], 40);
    EXPECT_EQ(modifiers(*circle)[0]["arcSpan"], 90);
}

TEST(ModifierEdits, RemovingLeavesNoListAndMissingIdsChangeNothing) {
    auto doc = chain({addLinear("n", {{"id", "m"}}), addCircle("o", {{"id", "c"}})});
    ASSERT_TRUE(doc.ok());
    auto once = removeArrayModifier(*doc, "m");
    ASSERT_TRUE(once.ok());
    ASSERT_EQ(modifiers(*once).size(), 1u);
    EXPECT_EQ(modifiers(*once)[0]["id"], "c");
    auto twice = removeCircularArrayModifier(*once, "c");
    ASSERT_TRUE(twice.ok());
    // Removing the last modifier also removes the key. An empty list would make the page differ
    // from one that never had a modifier.
    EXPECT_FALSE(twice->header.contains("modifiers"));
    // Removing an unknown id this way succeeds and changes nothing. The circular version differs:
    // in the error table above it reports "Modifier not found".
    auto missing = removeArrayModifier(*twice, "m");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing->header, twice->header);
}
