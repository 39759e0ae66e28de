/*
 * Pins the tables that name history entries and the JSON form of a history snapshot. Label texts,
 * action records and tool labels are checked as plain lookups with their fallbacks, and the action
 * stack through nested runAction calls. The snapshot tests check that an incomplete record is
 * refused with a list of what it lacks, and that a full one comes back as equal data held in new
 * objects.
 */
#include "document/history/action_registry.h"
#include "document/history/history_labels.h"
#include "document/history/snapshot.h"
#include "document/serialise.h"

#include "history_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::history;
using namespace zuv::doc::testing;

TEST(HistoryLabels, KeysShowTheirTextsAndOtherNamesShowThemselves) {
    struct Case {
        const char* name;
        const char* text;
    };
    // A name without a table entry is returned as it stands, even with the usual prefix, as
    // healing shows. The text need not resemble the key: resize reads Canvas Size.
    const std::vector<Case> cases = {
        {"editor.history.entry.transform", "Transform"},
        {"editor.history.entry.open", "Open"},
        {"editor.history.entry.boolean", "Combine Shapes"},
        {"editor.history.entry.moveOutOfGroup", "Move layer out of group"},
        {"editor.history.entry.replaceText", "Find and replace"},
        {"editor.history.entry.resize", "Canvas Size"},
        {"editor.history.entry.healing", "editor.history.entry.healing"},
        {"AI: Build layout", "AI: Build layout"},
        {"editor.tool.update", "editor.tool.update"},
    };
    for (const Case& c : cases) EXPECT_EQ(historyLabelText(c.name), c.text) << c.name;
    // A set drops duplicates, so equal sizes mean that no key is listed twice.
    std::set<std::string_view> keys;
    for (const HistoryLabel& l : HISTORY_LABELS) keys.insert(l.key);
    EXPECT_EQ(keys.size(), HISTORY_LABELS.size());
}

TEST(HistoryActionRegistry, RecordsAndFallback) {
    struct Case {
        const char* id;
        ActionBoundary boundary;
        const char* label;
        bool registered;
    };
    // An empty label does not mean an unknown action: editor.document.set is registered without
    // one. Unknown ids still get a usable record, atomic and unlabelled.
    const std::vector<Case> cases = {
        {"editor.layer.move", ActionBoundary::Gesture, "transform", true},
        {"editor.document.set", ActionBoundary::Atomic, "", true},
        {"editor.document.commit", ActionBoundary::Gesture, "", true},
        {"editor.layout.selection", ActionBoundary::Atomic, "align", true},
        {"editor.command.brush_stroke", ActionBoundary::Gesture, "brush", true},
        {"editor.command.clone_stroke", ActionBoundary::Gesture, "clone", true},
        {"editor.command.send_to_back", ActionBoundary::Atomic, "sendToBack", true},
        {"editor.command.resize_document_edges", ActionBoundary::Atomic, "documentResize", true},
        {"editor.command.nope", ActionBoundary::Atomic, "", false},
        {"editor.autolayout.toggle", ActionBoundary::Atomic, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ActionRecord r = actionRecord(c.id);
        EXPECT_EQ(r.actionId, c.id);
        EXPECT_EQ(r.boundary, c.boundary);
        EXPECT_EQ(r.historyLabel, c.label);
        EXPECT_EQ(isRegisteredAction(c.id), c.registered);
        EXPECT_EQ(r.domain, "editor");
        EXPECT_EQ(r.expectedEntries, 1);
        EXPECT_EQ(r.noOpEntries, 0);
        EXPECT_FALSE(r.pendingEntries);
        EXPECT_TRUE(r.requiresHistoryWriter);
        // In the fallback record the id itself stands in for the user action.
        if (!c.registered) {
            EXPECT_EQ(r.userAction, c.id);
        }
        if (!r.historyLabel.empty()) {
            // Records carry the short key, such as transform, and isHistoryLabelKey has to accept
            // it without the prefix.
            EXPECT_TRUE(isHistoryLabelKey(r.historyLabel)) << r.historyLabel;
        }
    }
    // Adding or removing a registered action changes this total of 64, so the two have to be
    // updated together.
    EXPECT_EQ(registeredActionIds().size(), 35u + 29u);
}

TEST(HistoryActionRegistry, ToolLabelsAndTheActionStack) {
    EXPECT_EQ(defaultToolLabel("select"), "transform");
    EXPECT_EQ(defaultToolLabel("puppet_warp"), "distort");
    EXPECT_EQ(defaultToolLabel("star"), "shape");
    EXPECT_EQ(defaultToolLabel("free_pen"), "pen");
    // An empty label leaves the naming to a later fallback; the page editor tests show such an
    // entry named as a plain action.
    EXPECT_EQ(defaultToolLabel("hand"), "");
    ActionStack stack;
    // Runs with both frames open. The outer editor.document.set has no label, so outermostLabel
    // passes over it and gives group from the inner frame.
    auto inner = [&]() -> Result<bool> {
        EXPECT_EQ(stack.depth(), 2u);
        EXPECT_EQ(stack.outermostLabel(), "group");
        return Error{"inner-failed"};
    };
    auto result = runAction(stack, "editor.document.set", [&]() -> Result<bool> {
        EXPECT_EQ(stack.outermostLabel(), "");
        return runAction(stack, "editor.group.change", inner);
    });
    // The inner error travels out through both runAction calls, and each must pop its frame on the
    // way. A frame left behind would go on supplying its label to later entries.
    EXPECT_EQ(result.error(), "inner-failed");
    EXPECT_TRUE(stack.empty());
}

TEST(HistorySnapshot, ContractOfTheRecordForm) {
    struct Case {
        const char* record;
        const char* missing; // empty: valid
    };
    // A null pixelSelection is valid but an absent one is not. Missing parts are listed with the
    // top level first, and a missing doc is reported alone without its members. A member of the
    // wrong type counts as missing, as with nodes given as an object.
    const std::vector<Case> cases = {
        {R"({"doc": {"version": 2, "width": 1, "height": 1, "backgroundColor": "#fff",
             "nodes": []}, "pixelSelection": null})",
         ""},
        {R"({"doc": {"version": 2, "width": 1, "height": 1, "nodes": []}})",
         "pixelSelection, doc.backgroundColor"},
        {R"({"pixelSelection": null})", "doc"},
        {R"({"doc": {"version": 2, "width": 1, "height": 1, "backgroundColor": "#fff",
             "nodes": {}}, "pixelSelection": null})",
         "doc.nodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto r = validateSnapshotRecord(Json::parse(c.record));
        if (*c.missing == 0) {
            EXPECT_TRUE(r.ok()) << r.error();
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), std::string(kSnapshotContractPrefix) + " missing: " + c.missing);
    }
}

TEST(HistorySnapshot, JsonFormRoundTrips) {
    // No node on this page is called g, and the group id still has to survive: the round trip does
    // not check it against the document.
    Snapshot s{threeRects(), nullptr, {"b"}, "g"};
    s.pixelSelection =
        std::make_shared<PixelSelection>(PixelSelection{"contours-3", "replace", true});
    auto record = snapshotToJson(s);
    ASSERT_TRUE(record.ok()) << record.error();
    auto back = snapshotFromJson(record->dump());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->selectedIds, s.selectedIds);
    EXPECT_EQ(back->selectedGroupId, "g");
    ASSERT_TRUE(back->pixelSelection);
    EXPECT_EQ(back->pixelSelection->contoursRef, "contours-3");
    EXPECT_TRUE(back->pixelSelection->inverted);
    EXPECT_FALSE(sameSnapshot(*back, s)); // a new document object
    // The document went through the one reader: what it wrote is what the reader gives.
    Json written = serialiseDocument(*s.doc).value();
    EXPECT_EQ(serialiseDocument(*back->doc).value(),
              serialiseDocument(deserialiseDocument(written).value()).value());
    // Text that does not parse comes back as an error value and not as an exception, like a record
    // that is refused.
    EXPECT_FALSE(snapshotFromJson("{not json").ok());
    EXPECT_FALSE(snapshotFromJson(R"({"doc": {"version": 7}})").ok());
}
