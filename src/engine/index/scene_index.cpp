/*
 * Translates between document nodes and engine slots in both directions. Updates enter through
 * sync or applyJournal, which fill a Batch by way of setNode and removeId, and flush hands the
 * gathered operations to the engine in one apply. Those two helpers change slots_, items_ and
 * freeSlots_ while they append, so the records describe what the batch will make of the engine and
 * serve as the baseline for the next comparison. Queries run the engine first, then collect maps
 * the slots it reports back to items.
 */
#include "scene_index.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_set>

namespace zuv::engine {

namespace {

// Closed on both axes, so a shared edge counts: spans 0..10 and 10..20 meet.
bool meetsClosed(const Box& b, const Box& q) {
    return b.minX <= q.maxX && b.maxX >= q.minX && b.minY <= q.maxY && b.maxY >= q.minY;
}

// The range test comes before the cast because converting a NaN or an oversized double to int64_t
// is undefined. A z of 2.7 gives 2; a negative one gives -1.
int64_t positionOf(double z) {
    return std::isfinite(z) && z >= 0 && z < 9.0e15 ? int64_t(z) : -1;
}

} // namespace

bool onlyPositionDiffers(const doc::Node& before, const doc::Node& after) {
    const doc::Json& a = before.json();
    const doc::Json& b = after.json();
    if (!a.is_object() || !b.is_object() || a.size() != b.size()) return false;
    // Edits keep key order, so walk both records together and look a key up only when
    // the orders part.
    auto bi = b.begin();
    // The equal sizes checked above let bi advance in step with ai without running past the end of
    // b.
    for (auto ai = a.begin(); ai != a.end(); ++ai, ++bi) {
        const std::string& key = ai.key();
        if (key == "x" || key == "y") continue;
        if (bi.key() == key) {
            if (*bi != *ai) return false;
            continue;
        }
        auto found = b.find(key);
        if (found == b.end() || *found != *ai) return false;
    }
    return true;
}

// Returns nothing once the free list is empty and items_ holds kMaxSlots records. items_ never
// shrinks, so a slot number stays a valid index.
std::optional<uint32_t> SceneIndex::takeSlot() {
    if (!freeSlots_.empty()) {
        uint32_t s = freeSlots_.back();
        freeSlots_.pop_back();
        return s;
    }
    if (items_.size() >= kMaxSlots) return std::nullopt;
    items_.emplace_back();
    return uint32_t(items_.size() - 1);
}

void SceneIndex::removeId(const std::string& id, Batch& batch) {
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    uint32_t slot = it->second;
    appendRemove(batch.ops, slot);
    // The blank item has a null node, which makes item() return null for this slot until setNode
    // fills it again.
    items_[slot] = SceneItem{};
    freeSlots_.push_back(slot);
    slots_.erase(it);
}

// Ends in one of three ways: nothing for an unchanged node and z, a translation for a pure move,
// or a full set. A known id keeps its slot in all of them.
void SceneIndex::setNode(const doc::NodePtr& node, double z, Batch& batch) {
    auto it = slots_.find(node->id());
    if (it != slots_.end()) {
        SceneItem& item = items_[it->second];
        if (item.node == node && item.z == z) return;
        if (item.z == z && onlyPositionDiffers(*item.node, *node)) {
            // The offset is taken from the last recorded node, not from drawNode, so successive
            // moves add up. Moving x from 10 to 25 sends dx = 15 and shifts a box starting at 8 to
            // 23, with no need to compute the visual bounds again.
            double dx = node->x() - item.node->x(), dy = node->y() - item.node->y();
            appendTranslate(batch.ops, it->second, dx, dy);
            item.box = {item.box.minX + dx, item.box.minY + dy, item.box.maxX + dx,
                        item.box.maxY + dy};
            item.node = node;
            return;
        }
    }
    uint32_t slot;
    if (it != slots_.end()) {
        slot = it->second;
    } else if (auto fresh = takeSlot()) {
        slot = *fresh;
        slots_.emplace(node->id(), slot);
    } else {
        batch.report.error = kSlotOutOfRange;
        return;
    }
    Box box = visualBounds(*node);
    appendSet(batch.ops, slot, box.minX, box.minY, box.maxX, box.maxY, toF32(z));
    // Take this reference only after takeSlot, whose emplace_back may reallocate items_. The item
    // keeps z as a double although the engine got a float, so the next comparison uses the full
    // value.
    SceneItem& item = items_[slot];
    item.id = node->id();
    item.node = node;
    item.drawNode = node;
    item.box = box;
    item.z = z;
    item.position = positionOf(z);
}

ApplyReport SceneIndex::flush(Batch& batch) {
    if (!batch.ops.empty()) {
        ApplyReport sent = scene_.apply(batch.ops);
        // An engine error replaces one recorded while the batch was built; if the engine succeeds,
        // the earlier error stays in the report.
        if (!sent.ok()) batch.report.error = sent.error;
        batch.report.applied = sent.applied;
    }
    lastReport_ = batch.report;
    return batch.report;
}

ApplyReport SceneIndex::applyJournal(const std::vector<NodeChange>& changes) {
    Batch batch;
    try {
        // Order matters: a removal frees its slot for a later addition in the same journal.
        for (const NodeChange& change : changes) {
            if (change.isRemoval())
                removeId(change.removedId, batch);
            else
                setNode(change.node, change.z, batch);
        }
    } catch (const std::bad_alloc&) {
        // Operations appended before memory ran out are still sent by the flush below.
        batch.report.error = kOutOfMemory;
    }
    return flush(batch);
}

SceneIndex& SceneIndex::sync(const NodeList& nodes, const std::vector<NodeChange>* journal) {
    if (synced_ && sameNodeList(last_, nodes)) return *this;
    if (journal) {
        applyJournal(*journal);
    } else {
        Batch batch;
        try {
            std::unordered_set<std::string_view> present;
            present.reserve(nodes.size());
            for (size_t i = 0; i < nodes.size(); ++i) {
                if (!nodes[i]) continue;
                present.insert(nodes[i]->id());
                // Null entries are skipped but still use up a position: in a, null, b the last
                // node gets z = 2.
                setNode(nodes[i], double(i), batch);
            }
            // Ids are copied out first because removeId erases from slots_, which would invalidate
            // the iterator of a loop over it.
            std::vector<std::string> gone;
            for (const auto& [id, slot] : slots_)
                if (!present.count(id)) gone.push_back(id);
            for (const std::string& id : gone)
                removeId(id, batch);
        } catch (const std::bad_alloc&) {
            batch.report.error = kOutOfMemory;
        }
        flush(batch);
    }
    last_ = nodes;
    synced_ = true;
    return *this;
}

std::vector<const IndexItem*> SceneIndex::search(const Box& rect) {
    return collect(rect, true);
}

std::vector<const IndexItem*> SceneIndex::searchUnordered(const Box& rect) {
    return collect(rect, false);
}

std::vector<const IndexItem*> SceneIndex::collect(const Box& rect, bool ordered) {
    Box q = normaliseQueryRect(rect);
    SceneEngine& engine = scene_.engine();
    if (ordered)
        engine.query(q.minX, q.minY, q.maxX, q.maxY);
    else
        engine.querySet(q.minX, q.minY, q.maxX, q.maxY);
    std::vector<const IndexItem*> out;
    out.reserve(engine.output().size());
    for (uint32_t slot : engine.output()) {
        const SceneItem* it = item(slot);
        // The engine's float boxes are widened; the exact test drops what they add.
        if (it && meetsClosed(it->box, q)) out.push_back(it);
    }
    return out;
}

std::vector<const IndexItem*> SceneIndex::pointQuery(doc::Point p, double tolerance) {
    // Without this test normaliseQueryRect would open a NaN coordinate to -inf..inf and match
    // every box on that axis.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    // A negative or NaN tolerance fails the comparison and becomes 0. Growing the query by t finds
    // the same items as growing each box by t.
    double t = tolerance > 0 ? tolerance : 0;
    return search({p.x - t, p.y - t, p.x + t, p.y + t});
}

DrawList SceneIndex::drawList(const Box& rect) {
    Box q = normaliseQueryRect(rect);
    return scene_.drawList(q.minX, q.minY, q.maxX, q.maxY);
}

int32_t SceneIndex::bucketForZoom(double zoom) {
    if (zoom == 0) zoom = 1;
    // Math.round: halves go up.
    double b = std::floor(std::log2(zoom) + 0.5);
    // A negative or NaN zoom ends up here as NaN and must not reach the integer cast. Infinity is
    // clamped to the top bucket; zoom 3 gives floor(1.58 + 0.5) = 2.
    if (std::isnan(b)) return 0;
    return int32_t(std::clamp(b, double(kMinTileBucket), double(kMaxTileBucket)));
}

DirtyTiles SceneIndex::takeDirtyTiles(double zoom) {
    DirtyTiles out;
    out.bucket = bucketForZoom(zoom);
    out.size = tileSizeForBucket(out.bucket);
    // The bucket is set before the tiles are taken, so the keys belong to the bucket and size
    // returned with them.
    scene_.setTileBucket(out.bucket);
    std::vector<int32_t> taken = scene_.takeTiles();
    // The first number is the reset flag and the rest are keys: 0, 3, 4 means no reset and tile
    // (3, 4). An empty answer counts as a reset.
    out.reset = taken.empty() || taken[0] != 0;
    if (taken.size() > 1) out.keys.assign(taken.begin() + 1, taken.end());
    return out;
}

const SceneItem* SceneIndex::item(uint32_t slot) const {
    if (slot >= items_.size() || !items_[slot].node) return nullptr;
    return &items_[slot];
}

std::optional<uint32_t> SceneIndex::slotOf(const std::string& id) const {
    auto it = slots_.find(id);
    if (it == slots_.end()) return std::nullopt;
    return it->second;
}

} // namespace zuv::engine
