/*
 * Holds one immutable document with its selection and turns edits into history entries. Node
 * patches are merged into a copy of the document by applyPatches and then, like whole documents
 * given to setDoc, go through accept, which replaces doc_ and, for a committed change, pushes a
 * snapshot. A coalesced edit is in doc_ at once but has no entry until flushCoalesced, so methods
 * that must not mix with it flush first. While a gesture is pending, accept only marks it changed
 * and commitGesture pushes the entry. Undo, redo and jumps pass a stored snapshot to restore,
 * which bypasses accept.
 */
#include "page_editor.h"

#include "document/draw/poly_points.h"

#include "document/boolean_sync.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace zuv::doc::history {

// An empty clock falls back to systemClockMs. history_ is built from clock_, which works because
// the class declares clock_ before it.
PageEditor::PageEditor(DocumentPtr doc, Clock clock)
    : clock_(clock ? std::move(clock) : Clock(systemClockMs)), doc_(std::move(doc)),
      history_(clock_) {
    if (!doc_) doc_ = std::make_shared<const PageDocument>();
    // The resolver reads tool_ when the store asks for a name, so a later setTool takes effect
    // without registering it again.
    history_.setDefaultNameResolver([this] {
        std::string label = defaultToolLabel(tool_);
        return label.empty() ? std::string() : historyEntryName(label);
    });
    // The store's first entry is a snapshot of doc_, so the null check above has to come first.
    history_.reset(snapshot());
    applied_.markApplied(doc_);
}

Result<bool> PageEditor::open(DocumentPtr doc) {
    if (!doc) doc = std::make_shared<const PageDocument>();
    // The filter runs before any member changes, so a failing filter leaves the old document,
    // selection, history and pending edit as they were.
    if (filter_) {
        auto filtered = filter_(doc);
        if (!filtered) return Error{filtered.error()};
        doc = std::move(filtered).value();
    }
    coalesced_.reset();
    gestureStart_.reset();
    doc_ = std::move(doc);
    selection_ = {};
    // snapshot() reads doc_ and selection_, so both must hold their new values by now. markApplied
    // then takes the filtered document, so changes made by the filter do not make a newly opened
    // page dirty.
    history_.reset(snapshot());
    applied_.markApplied(doc_);
    return true;
}

Snapshot PageEditor::snapshot() const {
    return {doc_, selection_.pixels, selection_.ids, selection_.groupId};
}

// An explicit name is used exactly as given, while an action's label is first turned into an entry
// name by historyEntryName.
std::string PageEditor::entryName(const std::string& explicitName) const {
    if (!explicitName.empty()) return explicitName;
    if (std::string label = actions_.outermostLabel(); !label.empty())
        return historyEntryName(label);
    return {}; // the store falls back to the tool's label, then "action"
}

// Drops selected ids, and the group id, that no node of doc_ carries any more. It must run after
// doc_ is replaced, since it looks the ids up there.
void PageEditor::pruneSelection() {
    if (selection_.ids.empty() && !selection_.groupId) return;
    std::unordered_set<std::string_view> ids;
    ids.reserve(doc_->nodes.size());
    for (const NodePtr& n : doc_->nodes) ids.insert(n->id());
    std::erase_if(selection_.ids, [&](const std::string& id) { return !ids.count(id); });
    if (selection_.groupId && !ids.count(*selection_.groupId)) selection_.groupId.reset();
}

// Every setDoc and patch ends here. A null document is ignored and gives false. The result tells
// whether doc_ now points to another object: pointers are compared, not contents, so an equal copy
// counts as a change.
Result<bool> PageEditor::accept(DocumentPtr doc, const SetDocOptions& options) {
    if (!doc) return false;
    const PendingGesture* gesture = history_.getPendingGesture();
    // A preview replaces doc_ without filtering, pruning or an entry. It still marks a pending
    // gesture as changed, so that commitGesture knows it has to filter the result.
    if (options.preview) {
        bool changed = doc != doc_;
        doc_ = std::move(doc);
        if (changed && gesture) history_.markGestureChanged(gesture->key);
        return changed;
    }
    // A filter error returns before doc_ is assigned, which keeps the current document in place.
    if (filter_) {
        auto filtered = filter_(doc);
        if (!filtered) return Error{filtered.error()};
        doc = std::move(filtered).value();
    }
    bool changed = doc != doc_;
    doc_ = std::move(doc);
    pruneSelection();
    if (gesture) {
        // A gesture leaves one entry: changes inside it, committed or not, fold into it.
        if (changed) history_.markGestureChanged(gesture->key);
        return changed;
    }
    if (options.commit) {
        // The name is worked out inside this action. If the caller is already running one, that
        // one is the outermost and still supplies the label.
        auto pushed = history::runAction(actions_, "editor.document.set", [&]() -> Result<bool> {
            return history_.push(snapshot(), entryName(options.name));
        });
        if (!pushed) return Error{pushed.error()};
    }
    return changed;
}

Result<bool> PageEditor::setDoc(DocumentPtr doc, SetDocOptions options) {
    // The pending edit is pushed before doc_ changes; otherwise its entry would hold the new
    // document as well.
    if (!options.preview) flushCoalesced();
    return accept(std::move(doc), options);
}

Result<bool> PageEditor::setDoc(PageDocument doc, SetDocOptions options) {
    return setDoc(std::make_shared<const PageDocument>(std::move(doc)), std::move(options));
}

namespace {

// The update rules a patch follows beyond the merge: a direct fill or stroke breaks the
// variable binding the patch does not mention; a node made a pen path drops the shape
// fields paths do not have.
Json patchWithRules(const Node& node, const Json& patch) {
    if (!patch.is_object()) return patch;
    Json out = patch;
    // For example, {"fill": x} on a node that has fillVariableId becomes {"fill": x,
    // "fillVariableId": null}. A patch that names the binding itself keeps its own value.
    for (auto [paint, binding] : {std::pair{"fill", "fillVariableId"}, {"stroke", "strokeVariableId"}})
        if (out.contains(paint) && !out.contains(binding) && node.has(binding)) out[binding] = nullptr;
    const Json* pen = field(out, "pen");
    const std::string* kind = stringField(out, "kind");
    // Setting kind to "path" counts only when the node is not a path yet, whereas pen true counts
    // on any node.
    bool becomesPath = (pen && pen->is_boolean() && pen->get<bool>()) ||
                       (kind && *kind == "path" && node.kind() != NodeKind::Path);
    if (becomesPath)
        for (const char* key : {"cornerRadius", "poly", "polyKind", "sides", "spikes", "innerRatio", "line"})
            if (node.has(key) && !out.contains(key)) out[key] = kRemoveKey;
    return out;
}

// Applies the patch; keys whose value is the removal marker are removed.
NodePtr patched(const Node& node, const Json& patch) {
    // The removal loop below walks the ruled patch, not the caller's, because patchWithRules may
    // have added removal markers of its own.
    Json ruled = patchWithRules(node, patch);
    // with() merges the markers in like ordinary values, and the loop then takes those keys out
    // again with without().
    NodePtr out = node.with(ruled);
    if (!out || !ruled.is_object()) return out;
    for (auto it = ruled.begin(); it != ruled.end(); ++it)
        if (it.value() == kRemoveKey && out) out = out->without(it.key());
    // A polygon's or star's points follow its sides, spikes and inner ratio.
    if (out && out->flag("poly") &&
        (ruled.contains("sides") || ruled.contains("spikes") || ruled.contains("innerRatio")))
        if (NodePtr rebuilt = draw::rebuildPoly(*out)) out = rebuilt;
    return out;
}

} // namespace

// Applies all patches or none: they go into a copy, and an error returns before accept sees it.
// Nodes without a patch stay shared with the old document, which history snapshots may still hold.
Result<bool> PageEditor::applyPatches(const std::vector<NodePatch>& patches,
                                      SetDocOptions options) {
    std::unordered_map<std::string_view, const Json*> byId;
    byId.reserve(patches.size());
    // A later patch for the same id replaces an earlier one. Patches for a, a and b give two map
    // entries, and only the second patch for a is applied.
    for (const NodePatch& p : patches) byId[p.first] = &p.second;
    PageDocument next = *doc_;
    size_t found = 0, changed = 0;
    for (NodePtr& n : next.nodes) {
        auto it = byId.find(n->id());
        if (it == byId.end()) continue;
        ++found;
        NodePtr next = patched(*n, *it->second);
        if (!next) return Error{kNodePatchInvalid};
        if (next->json() == n->json()) continue; // an edit that changes nothing
        n = std::move(next);
        ++changed;
    }
    // found counts nodes matched, so with ids a and b but only a on the page, 1 < 2 reports the
    // missing node.
    if (found < byId.size()) return Error{kNodeNotFound};
    // Passing doc_ itself keeps the pointer the same, so an edit without effect is not taken for a
    // change, yet a requested commit still goes through accept.
    if (!changed) return accept(doc_, options);
    // Most pages hold no boolean container; the resync would only look through them.
    bool anyBoolean = std::any_of(next.nodes.begin(), next.nodes.end(),
                                  [](const NodePtr& n) { return n->isBoolean(); });
    // doc_ still holds the state before the patches here, so the resync receives both the old
    // document and the new nodes.
    if (anyBoolean) next.nodes = resyncBooleans(*doc_, std::move(next.nodes), false);
    return accept(std::make_shared<const PageDocument>(std::move(next)), options);
}

Result<bool> PageEditor::updateNode(const std::string& id, const Json& patch,
                                    UpdateOptions options) {
    return updateNodes({{id, patch}}, std::move(options));
}

Result<bool> PageEditor::updateNodes(const std::vector<NodePatch>& patches, UpdateOptions options) {
    flushCoalesced();
    return applyPatches(patches, {options.commit, options.name, false});
}

// Each edit moves the deadline on. Edits at 1000 and 1200 ms set it to 1250 and then 1450, so a
// tick at 1300 does nothing and one at 1450 commits both as one entry. A failed patch leaves an
// earlier pending edit of the same node and its deadline untouched.
Result<bool> PageEditor::updateNodeCoalesced(const std::string& id, const Json& patch,
                                             UpdateOptions options) {
    // Flushing before the patch is applied keeps the new node's change out of the previous node's
    // entry.
    if (coalesced_ && coalesced_->nodeId != id) flushCoalesced();
    auto applied = applyPatches({{id, patch}}, {false, {}, false});
    if (!applied) return applied;
    std::string name = options.name.empty() ? std::string(kToolUpdateEntry) : options.name;
    coalesced_ = Coalesced{id, std::move(name), clock_() + COALESCE_DELAY_MS};
    return applied;
}

std::optional<std::int64_t> PageEditor::coalesceDeadline() const {
    if (!coalesced_) return std::nullopt;
    return coalesced_->deadline;
}

bool PageEditor::tick() {
    if (!coalesced_ || clock_() < coalesced_->deadline) return false;
    return flushCoalesced();
}

// Pushes the current state under the name stored with the edit, whether or not it is due. False
// means nothing was pending, the push failed or it added no entry.
bool PageEditor::flushCoalesced() {
    if (!coalesced_) return false;
    std::string name = std::move(coalesced_->name);
    coalesced_.reset();
    auto pushed = history_.push(snapshot(), std::move(name));
    return pushed.ok() && pushed.value();
}

Result<bool> PageEditor::commit(const std::string& name) {
    flushCoalesced();
    return history_.push(snapshot(), entryName(name));
}

Result<bool> PageEditor::runAction(std::string_view actionId,
                                   const std::function<Result<bool>()>& reducer) {
    return history::runAction(actions_, actionId, reducer);
}

// Flushing first gives the pending edit its own entry instead of folding it into the gesture.
Result<bool> PageEditor::beginGesture(const std::string& key, GestureContext context) {
    flushCoalesced();
    auto begun = history_.beginGesture(key, std::move(context));
    // The start state is recorded only when the store really begins a gesture, so a refused call
    // does not overwrite the start of one already running.
    if (begun.ok() && begun.value()) gestureStart_ = GestureStart{doc_, selection_};
    return begun;
}

// A key that is not the pending gesture's returns false and changes nothing.
Result<bool> PageEditor::commitGesture(const std::string& key) {
    const PendingGesture* g = history_.getPendingGesture();
    if (!g || g->key != key) return false;
    if (g->changed && filter_) {
        // Previews during the drag were not laid out; in-flow children return to their place.
        auto filtered = filter_(doc_);
        if (!filtered) {
            // When the filter fails, the whole gesture is rolled back to its start before the
            // error is returned.
            cancelGesture(key);
            return Error{filtered.error()};
        }
        doc_ = std::move(filtered).value();
        pruneSelection();
    }
    gestureStart_.reset();
    return history_.commitGesture(key, snapshot());
}

// The store decides first: if it does not cancel this key, document and selection stay as they
// are. Selection changes made during the gesture are rolled back too.
bool PageEditor::cancelGesture(const std::string& key) {
    if (!history_.cancelGesture(key)) return false;
    if (gestureStart_) {
        doc_ = gestureStart_->doc;
        selection_ = gestureStart_->selection;
    }
    gestureStart_.reset();
    return true;
}

// Puts a snapshot's state back; a snapshot without a document keeps the current one. The group id
// returns only if it names a group in the restored document.
void PageEditor::restore(const Snapshot& s) {
    DocumentPtr doc = s.doc ? s.doc : doc_;
    if (filter_) {
        // The history is muted around the filter so that running it adds no entry in the middle of
        // an undo or redo. If the filter fails, the stored document is used unfiltered.
        history_.beginMute();
        if (auto filtered = filter_(doc)) doc = std::move(filtered).value();
        history_.endMute();
    }
    doc_ = std::move(doc);
    selection_.pixels = s.pixelSelection;
    selection_.ids = s.selectedIds;
    selection_.groupId.reset();
    if (s.selectedGroupId)
        if (const Node* g = doc_->find(*s.selectedGroupId); g && g->isGroup())
            selection_.groupId = s.selectedGroupId;
    pruneSelection();
}

// A pending gesture is cancelled, then a pending coalesced edit is pushed, so that the edit has
// its own entry for this undo to step back from.
bool PageEditor::undo() {
    if (const PendingGesture* g = history_.getPendingGesture()) cancelGesture(g->key);
    flushCoalesced();
    auto s = history_.undo();
    if (s) restore(*s);
    return s.has_value();
}

bool PageEditor::redo() {
    if (const PendingGesture* g = history_.getPendingGesture()) cancelGesture(g->key);
    flushCoalesced();
    auto s = history_.redo();
    if (s) restore(*s);
    return s.has_value();
}

bool PageEditor::jumpToHistory(int index) {
    if (const PendingGesture* g = history_.getPendingGesture()) cancelGesture(g->key);
    flushCoalesced();
    // The index is read after the flush, so it applies to the list including any entry just added.
    auto s = history_.jumpTo(index);
    if (s) restore(*s);
    return s.has_value();
}

void PageEditor::setSelection(std::vector<std::string> ids, std::optional<std::string> groupId) {
    // The pending edit's entry must be pushed with the selection it was made under, before the new
    // one is stored.
    flushCoalesced();
    selection_.ids = std::move(ids);
    selection_.groupId = std::move(groupId);
    history_.updateCurrentSelection(selection_.ids, selection_.groupId);
}

// Neither flushes nor touches the current entry; the new pixels enter the history with the next
// snapshot.
void PageEditor::setPixelSelection(PixelSelectionPtr pixels) {
    selection_.pixels = std::move(pixels);
}

DocumentSession PageEditor::captureDocumentSession() const {
    return {history_.captureSession(), doc_, selection_, applied_};
}

// A pending coalesced edit or gesture belongs to the state being left, so both are dropped, not
// committed. The filter does not run, and the dirty state comes from the session.
void PageEditor::restoreDocumentSession(DocumentSession session) {
    coalesced_.reset();
    gestureStart_.reset();
    history_.restoreSession(std::move(session.history));
    doc_ = session.doc ? std::move(session.doc) : doc_;
    selection_ = std::move(session.selection);
    applied_ = std::move(session.applied);
}

std::vector<DocumentPtr> PageEditor::getAssetRetentionNodes() const {
    // doc_ is listed first because a preview or uncommitted edit may be in no snapshot. Duplicates
    // are found by pointer.
    std::vector<DocumentPtr> out{doc_};
    for (const Snapshot& s : history_.getSnapshots())
        if (s.doc && std::find(out.begin(), out.end(), s.doc) == out.end()) out.push_back(s.doc);
    return out;
}

} // namespace zuv::doc::history
