// Documents built in memory without the reader's repairs: parent loops, clip links upwards
// and in circles, repeated ids. Every edit must end, refuse or give a consistent result.

#include "document/edit/duplicate.h"
#include "document/edit/layer_clipboard.h"
#include "document/edit/structure_edits.h"

#include "edit_fixture.h"

#include <functional>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::edit;
using namespace zuv::doc::testing;

TEST(EditHostile, LoopsAndBadLinksNeitherHangNorCrash) {
    // Each node breaks a rule the edits would like to lean on: g and h are each other's parent, a
    // and b clip to each other with a pointing upwards, b occurs twice, and bo and self are their
    // own parents. A walk up the parents or along the clip links that keeps no record of its steps
    // would not end.
    PageDocument doc = page({
        group("g", {{"parentId", "h"}}),
        group("h", {{"parentId", "g"}}),
        rect("a", {{"parentId", "g"}, {"clipTo", "b"}}),
        rect("b", {{"clipTo", "a"}}),
        rect("b"), // a repeated id
        node("boolean", "bo", {{"parentId", "bo"}}),
        rect("self", {{"parentId", "self"}, {"clipTo", "self"}}),
    });
    // The repeated id is listed once, so a lookup of b has two nodes to choose from.
    const std::vector<std::string> all = {"g", "h", "a", "b", "bo", "self"};
    const EditSelection everything{all, {}};
    std::vector<std::function<EditOutcome()>> ops = {
        [&] { return insertNode(doc, rect("n", {{"parentId", "g"}})); },
        [&] { return groupSelection(doc, everything); },
        [&] { return frameSelection(doc, everything); },
        [&] { return ungroupSelection(doc, everything); },
        [&] { return moveIntoGroup(doc, {"b"}, "g"); },
        [&] { return clipNodeInto(doc, "self", "a"); },
        [&] { return createClippingMask(doc, everything); },
        [&] { return releaseClippingMask(doc, {}); },
        [&] { return combineSelected(doc, sel({"a", "b"}), "union"); },
        [&] { return releaseBoolean(doc, everything); },
        [&] { return reorderNodes(doc, all, +1); },
        [&] { return reorderNodes(doc, all, -1); },
        [&] { return moveToFront(doc, all); },
        [&] { return moveToBack(doc, all); },
        [&] { return reorderNodeTo(doc, {"a"}, 5); },
        [&] { return removeIds(doc, all); },
        [&] { return moveNodeToRoot(doc, {"a"}, 0); },
        [&] { return reorderGroupTo(doc, "g", 4); },
        [&] { return flattenBoolean(doc, "bo"); },
        [&] { return insertNodeAt(doc, node("group", "f", {{"isFrame", true}}, 0, 0, 100, 100), {5, 5}); },
        [&] {
            // Duplicating returns its own result type, so the edit inside it, or its error, is
            // wrapped to fit the common list.
            auto d = duplicateSelected(doc, everything, {});
            return d ? EditOutcome(d->edit) : EditOutcome(Error{d.error()});
        },
        [&] { return pasteLayers(doc, sel({"a"}), copyLayers(doc, everything), Point{0, 0}); },
    };
    // Counts the edits that really changed something, for the check at the end.
    int results = 0;
    for (size_t k = 0; k < ops.size(); ++k) {
        EditOutcome out = ops[k]();
        if (!out || !out->changed) continue; // refused, or the document as it was
        ++results;
        // Whatever an edit made has no clip link pointing at or above its node.
        for (size_t i = 0; i < out->doc.nodes.size(); ++i)
            if (const std::string* c = out->doc.nodes[i]->clipTo()) {
                // Only nodes before index i are searched, so a link to the node itself or to one
                // above it counts as broken, as does a link to an id that is gone.
                bool below = false;
                for (size_t j = 0; j < i; ++j)
                    below = below || out->doc.nodes[j]->id() == *c;
                EXPECT_TRUE(below) << "op " << k << ": " << out->doc.nodes[i]->id() << " -> " << *c;
            }
    }
    // Without this floor the test would pass if every edit were refused. At least nine of the 22
    // have to produce a changed document.
    EXPECT_GT(results, 8);
}
