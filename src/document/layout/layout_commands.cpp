/*
 * Editor commands for resizing and auto layout. They build a new document from the current one
 * with a pure function and hand it to commitIfChanged, which compares the two and runs an editor
 * action if they differ. A result of false therefore means that nothing was changed, while errors
 * stand for a missing node, an empty selection or a failed action. The text and layout pass is
 * installed separately as the editor's document filter.
 */
#include "layout_commands.h"

#include "document/geometry.h"
#include "document/ids.h"
#include "document/queries.h"

#include <algorithm>
#include <unordered_set>

namespace zuv::doc::layout {

using history::PageEditor;

namespace {

// Runs `build` on the current document; commits when it built a different one.
template <class F> Result<bool> commitIfChanged(PageEditor& editor, const char* action, F build) {
    DocumentPtr before = editor.doc();
    PageDocument next = build(*before);
    // Leaves before any action is started, so a command without effect does not reach runAction.
    if (next.nodes == before->nodes && next.header == before->header) return false;
    Result<bool> out = false;
    auto ran = editor.runAction(action, [&]() -> Result<bool> {
        // next is moved away here, so the action body can run just once. out carries the value of
        // setDoc past runAction.
        out = editor.setDoc(std::make_shared<const PageDocument>(std::move(next)));
        return out;
    });
    if (!ran) return Error{ran.error()};
    return out;
}

Json autoLayoutRecord(const char* direction, const char* widthMode, const char* heightMode) {
    return {{"direction", direction}, {"gap", 8},
            {"padding", 0},           {"alignItems", "start"},
            {"justifyContent", "start"}, {"widthMode", widthMode},
            {"heightMode", heightMode}};
}

// Tries a single selected group, then the selection's groupId, then the one top-level unit that
// the selected nodes share. Two children of the same top-level group give that group; adding a
// node from elsewhere gives null. Ids not found in the document are skipped.
const Node* selectedTarget(const PageDocument& doc, const history::Selection& sel) {
    auto groupOrFrame = [](const Node* n) { return n && n->isGroup() ? n : nullptr; };
    if (sel.ids.size() == 1)
        if (const Node* n = groupOrFrame(doc.find(sel.ids[0]))) return n;
    if (sel.groupId)
        if (const Node* n = groupOrFrame(doc.find(*sel.groupId))) return n;
    const Node* unit = nullptr;
    for (const std::string& id : sel.ids) {
        const Node* n = doc.find(id);
        if (!n) continue;
        const Node* top = topLevelGroupOf(doc, *n);
        const Node* u = top ? top : n;
        if (unit && unit != u) return nullptr;
        unit = u;
    }
    return groupOrFrame(unit);
}

// Returns the input when no selected id exists or the group cannot be made, which the caller sees
// as no change.
PageDocument wrapInAutoLayoutGroup(const PageDocument& doc, const std::vector<std::string>& ids,
                                   std::string& groupId) {
    std::unordered_set<std::string> selected(ids.begin(), ids.end());
    // The selected nodes whose ancestors are not selected.
    std::vector<int> tops;
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        const Node& n = *doc.nodes[i];
        if (!selected.count(n.id())) continue;
        bool covered = false;
        // A node below a selected ancestor moves along with it; giving it the new parent too would
        // flatten the structure. A parent id that is not found ends the walk.
        for (const std::string* p = n.parentId(); p && !covered;) {
            covered = selected.count(*p) > 0;
            const Node* parent = doc.find(*p);
            p = parent ? parent->parentId() : nullptr;
        }
        if (!covered) tops.push_back(int(i));
    }
    if (tops.empty()) return doc;
    Bounds b;
    for (int i : tops) {
        const Rect& r = doc.nodes[size_t(i)]->box();
        b.add({r.x, r.y});
        b.add({r.x + r.width, r.y + r.height});
    }
    Rect box = b.rect();
    groupId = newId();
    Json record = {{"id", groupId},       {"kind", "group"},        {"x", box.x},
                   {"y", box.y},          {"width", box.width},     {"height", box.height},
                   {"autoLayout", defaultHorizontalAutoLayout()}};
    // The new group keeps the parent that the wrapped nodes share. Once common is null it stays
    // null, so differing parents, or one node without a parent, put the group at the top level.
    const std::string* common = doc.nodes[size_t(tops[0])]->parentId();
    for (int i : tops) {
        const std::string* p = doc.nodes[size_t(i)]->parentId();
        if (!p || !common || *p != *common) common = nullptr;
    }
    if (common) record["parentId"] = *common;
    NodePtr group = Node::make(std::move(record));
    if (!group) return doc;
    PageDocument out = doc;
    for (int i : tops)
        if (NodePtr moved = out.nodes[size_t(i)]->with({{"parentId", groupId}}))
            out.nodes[size_t(i)] = std::move(moved);
    // Comes after the parent changes because inserting shifts the indexes in tops. tops is
    // ascending, so the group lands just before the first node it wraps.
    out.nodes.insert(out.nodes.begin() + tops[0], group);
    return out;
}

} // namespace

Json defaultVerticalAutoLayout() {
    return autoLayoutRecord("vertical", "fixed", "hug");
}
Json defaultHorizontalAutoLayout() {
    return autoLayoutRecord("horizontal", "hug", "hug");
}

void installTextAndLayoutPass(PageEditor& editor, std::shared_ptr<TextLayoutPass> pass) {
    // The filter holds its own shared pointer, which keeps the pass alive as long as the filter.
    editor.setDocumentFilter([pass](const DocumentPtr& doc) { return pass->run(doc); });
}

Result<bool> openPage(PageEditor& editor, TextLayoutPass& pass, DocumentPtr doc) {
    // Has to precede open, which takes doc by move.
    if (doc) pass.startPage(*doc);
    return editor.open(std::move(doc));
}

Result<bool> updateFrameNode(PageEditor& editor, const std::string& id, const Json& patch) {
    // Checked up front so that an unknown id is an error and not a silent false.
    if (!editor.doc()->find(id)) return Error{history::kNodeNotFound};
    return commitIfChanged(editor, "editor.node.frameResize", [&](const PageDocument& d) {
        return frameResized(d, id, patch);
    });
}

Result<bool> resizeDocumentEdges(PageEditor& editor, const Edges& edges, double dx, double dy,
                                 bool fromCentre) {
    return commitIfChanged(editor, "editor.document.resize", [&](const PageDocument& d) {
        return documentEdgesResized(d, edges, dx, dy, fromCentre);
    });
}

Result<bool> setDocumentSize(PageEditor& editor, double width, double height, ScaleMode mode) {
    return commitIfChanged(editor, "editor.document.resize", [&](const PageDocument& d) {
        return documentResized(d, width, height, mode);
    });
}

Result<bool> toggleAutoLayoutSelection(PageEditor& editor) {
    const PageDocument& doc = *editor.doc();
    const history::Selection sel = editor.selection();
    if (const Node* target = selectedTarget(doc, sel)) {
        if (target->flag("locked") || isLockedByGroup(doc, *target)) return false;
        const Json* al = target->get("autoLayout");
        // A missing or null record switches auto layout on; an existing one is replaced by null.
        Json value = al && !al->is_null() ? Json(nullptr) : defaultVerticalAutoLayout();
        std::string id = target->id();
        return commitIfChanged(editor, "editor.autolayout.toggle", [&](const PageDocument& d) {
            PageDocument out = d;
            int i = d.indexOf(id);
            if (NodePtr n = d.nodes[size_t(i)]->with({{"autoLayout", value}})) out.nodes[size_t(i)] = n;
            return out;
        });
    }
    if (sel.ids.empty()) return Error{"NO_SELECTION"};
    std::string groupId;
    auto made = commitIfChanged(editor, "editor.autolayout.create", [&](const PageDocument& d) {
        return wrapInAutoLayoutGroup(d, sel.ids, groupId);
    });
    // groupId was filled while the document was being built, and it is selected only once the
    // commit has reported a change.
    if (made.ok() && made.value()) editor.setSelection({groupId});
    return made;
}

} // namespace zuv::doc::layout
