/*
 * Answers point queries on a page by walking its nodes from the top of the list down. For the node
 * queries, a per-call tester gathers candidate positions, drops nodes ruled out by their own
 * state, ancestors or clip bases, then runs the shape test and finally the caller's reject
 * callback. Id lookups go through one table, either supplied by the caller or built on first need,
 * and clip base verdicts are remembered for the length of the call. The frame query borrows only
 * the tester's ancestor walk, and the image query uses plain box tests.
 */
#include "hit_test.h"

#include "hit_shapes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zuv::engine {

using doc::Json;
using doc::Node;
using doc::NodePtr;
using doc::PageDocument;
using doc::Point;

namespace {

bool isFillInstance(const Node& n) {
    if (n.kind() != doc::NodeKind::CanvasInstance) return false;
    const Json* instance = n.get("instance");
    const std::string* mode = instance ? doc::stringField(*instance, "layoutMode") : nullptr;
    return mode && *mode == "fill";
}

bool isHostedRegion(const Node& n) {
    return n.isRegion() && doc::stringField(n.json(), "hostId");
}

// Used both when a lookup is built and when a tester scans without one, so both routes offer the
// same extra candidates.
bool alwaysCandidate(const Node& n) {
    return isFillInstance(n) || isHostedRegion(n);
}

} // namespace

PageLookup::PageLookup(const PageDocument& doc) : doc_(&doc) {
    positions_.reserve(doc.nodes.size());
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        const Node& n = *doc.nodes[i];
        // A repeated id keeps its last position, the topmost one. The keys are views, so the id
        // strings in the document must stay in place while the lookup is used.
        positions_[n.id()] = i;
        if (const std::string* parent = n.parentId()) parents_.insert(*parent);
        if (alwaysCandidate(n)) always_.push_back(i);
        // An empty base does not count as a clip. While the flag stays false, the clip walk is
        // skipped for every node.
        if (const std::string* base = n.clipTo(); base && !base->empty()) hasClips_ = true;
    }
}

const Node* PageLookup::find(std::string_view id) const {
    int64_t at = position(id);
    return at < 0 ? nullptr : doc_->nodes[size_t(at)].get();
}

int64_t PageLookup::position(std::string_view id) const {
    auto it = positions_.find(id);
    return it == positions_.end() ? -1 : int64_t(it->second);
}

namespace {

// Only an explicit boolean false hides a node; a missing or non-boolean value leaves it visible.
bool hidden(const Node& n) {
    const Json* v = n.get("visible");
    return v && v->is_boolean() && !v->get<bool>();
}

bool locked(const Node& n) {
    return doc::truthy(n.get("locked"));
}

// Frames clip by default: an absent or non-boolean setting counts as clipping.
bool clipsContent(const Node& n) {
    const Json* v = n.get("clipContent");
    return n.isFrame() && !(v && v->is_boolean() && !v->get<bool>());
}

bool insideFrame(const Node& frame, Point p) {
    return insideRoundedBox(frame, doc::pageToLocal(frame, p));
}

// Any non-string, non-null fill, such as an object, counts as a fill.
bool lacksFill(const Node& n) {
    const Json* fill = n.get("fill");
    if (!fill || fill->is_null()) return true;
    if (!fill->is_string()) return false;
    const std::string& s = fill->get_ref<const std::string&>();
    return s.empty() || s == "none" || s == "transparent";
}

// Holds the document and options by reference, so both must outlive the tester. A zoom that is
// zero, negative or not finite is treated as 1, which keeps the tolerance divisions meaningful.
class HitTester {
  public:
    HitTester(const PageDocument& doc, Point p, const HitOptions& options)
        : doc_(doc), p_(p), options_(options),
          zoom_(std::isfinite(options.zoom) && options.zoom > 0 ? options.zoom : 1) {}

    std::vector<NodePtr> run(bool firstOnly) {
        std::vector<NodePtr> hits;
        if (doc_.nodes.empty() || !std::isfinite(p_.x) || !std::isfinite(p_.y)) return hits;
        for (size_t at : candidates()) {
            const NodePtr& node = doc_.nodes[at];
            if (!passes(*node)) continue;
            hits.push_back(node);
            if (firstOnly) break;
        }
        return hits;
    }

    // Ancestor rules shared with frameAtPoint: hidden or (unless allowed) locked
    // ancestors, and clipping frames that do not contain the point.
    bool ancestorsAllow(const Node& node, bool includeLocked) {
        size_t steps = 0;
        for (const std::string* parent = node.parentId(); parent; ++steps) {
            const Node* a = lookup().find(*parent);
            // A missing parent ends the walk with the verdict reached so far, so an orphan stays
            // hittable. The step limit does the same for parents that form a loop.
            if (!a || steps > doc_.nodes.size()) break; // missing or looping chain
            if (hidden(*a) || (!includeLocked && locked(*a))) return false;
            if (clipsContent(*a) && !insideFrame(*a, p_)) return false;
            parent = a->parentId();
        }
        return true;
    }

    // A supplied lookup must describe this same document, since its positions index directly into
    // the node list.
    const PageLookup& lookup() {
        if (options_.lookup) return *options_.lookup;
        if (!own_) own_.emplace(doc_);
        return *own_;
    }

  private:
    std::vector<size_t> candidates() {
        std::vector<size_t> out;
        if (!options_.spatialIndex) {
            // Testing before decrementing lets the unsigned index reach 0 without wrapping.
            for (size_t i = doc_.nodes.size(); i-- > 0;)
                out.push_back(i);
            return out;
        }
        // At zoom 0.5 the margin is 24 / 0.5 = 48 units; at zoom 2 it stays at 24, and below zoom
        // 0.1 it stops growing at 240.
        double m = std::max(kHitQueryPixels, kHitQueryPixels / std::max(kHitMinZoom, zoom_));
        std::vector<const IndexItem*> items = options_.spatialIndex->pointQuery(p_, m);
        for (const IndexItem* item : items) {
            int64_t at = item->position;
            // Positions recorded by the index are checked, not trusted.
            if (at < 0 || size_t(at) >= doc_.nodes.size() ||
                doc_.nodes[size_t(at)]->id() != item->id)
                at = lookup().position(item->id);
            // An indexed id that the document no longer has resolves to -1 and is dropped.
            if (at >= 0) out.push_back(size_t(at));
        }
        appendAlwaysCandidates(out);
        // Descending positions put the topmost node first. Sorting must precede unique, which
        // removes only adjacent repeats, such as a fill instance that the index also returned.
        std::sort(out.begin(), out.end(), std::greater<>());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    void appendAlwaysCandidates(std::vector<size_t>& out) {
        if (options_.lookup) {
            const auto& always = options_.lookup->alwaysCandidates();
            out.insert(out.end(), always.begin(), always.end());
            return;
        }
        for (size_t i = 0; i < doc_.nodes.size(); ++i)
            if (alwaysCandidate(*doc_.nodes[i])) out.push_back(i);
    }

    bool skipped(const Node& n) {
        // Plain groups are never hit themselves; their members stand as candidates of their own.
        if (n.isGroup() && !n.isFrame() && !n.isSection()) return true;
        if (hidden(n) || doc::truthy(n.get("maskBase"))) return true;
        if (!options_.includeLocked && locked(n)) return true;
        // A boolean node gives way to its members and is hit directly only when no node names it
        // as parent.
        if (n.isBoolean() && lookup().hasMembers(n.id())) return true;
        return !ancestorsAllow(n, options_.includeLocked) || clippedAway(n);
    }

    bool hiddenByAncestor(const Node& node) {
        size_t steps = 0;
        for (const std::string* parent = node.parentId(); parent; ++steps) {
            const Node* a = lookup().find(*parent);
            if (!a || steps > doc_.nodes.size()) break;
            if (hidden(*a)) return true;
            parent = a->parentId();
        }
        return false;
    }

    // The node or one of its ancestors is clipped to a base that draws nothing.
    bool clippedAway(const Node& node) {
        if (!lookup().hasClips()) return false;
        const Node* n = &node;
        for (size_t steps = 0; n && steps <= doc_.nodes.size(); ++steps) {
            if (const std::string* base = n->clipTo(); base && !base->empty() && !baseDrawn(*base))
                return true;
            const std::string* parent = n->parentId();
            n = parent ? lookup().find(*parent) : nullptr;
        }
        return false;
    }

    // Walks the chain of bases (each base's own `clipTo`) iteratively, so a long chain cannot
    // exhaust the stack; every base is decided once per test. A missing base is left to the
    // document reader, which drops such references; a cycle ends the walk.
    bool baseDrawn(const std::string& first) {
        std::vector<const std::string*> chain;
        std::unordered_set<std::string_view> seen;
        bool drawn = true;
        for (const std::string* id = &first; id && !id->empty();) {
            if (auto known = drawnBases_.find(*id); known != drawnBases_.end()) {
                drawn = known->second;
                break;
            }
            if (!seen.insert(*id).second) break;
            chain.push_back(id);
            const Node* base = lookup().find(*id);
            if (!base) break;
            if (hidden(*base) || hiddenByAncestor(*base)) {
                drawn = false;
                break;
            }
            id = base->clipTo();
        }
        for (const std::string* id : chain)
            drawnBases_.emplace(*id, drawn);
        return drawn;
    }

    bool shapeHit(const Node& n) {
        if (n.isRegion()) {
            if (const std::string* hostId = doc::stringField(n.json(), "hostId")) {
                const Node* host = lookup().find(*hostId);
                if (!host) return false;
                // The region's stored box is compared in the host's local space, with edges
                // included and no tolerance.
                Point q = doc::pageToLocal(*host, p_);
                return q.x >= n.x() && q.x <= n.x() + n.width() && q.y >= n.y() &&
                       q.y <= n.y() + n.height();
            }
        }
        // A fill instance covers the whole page, whatever its stored box says.
        if (isFillInstance(n))
            return p_.x >= 0 && p_.x <= doc_.width() && p_.y >= 0 && p_.y <= doc_.height();
        Point local = doc::pageToLocal(n, p_);
        double w = n.width(), h = n.height();
        double k = w <= kThinNodeSize || h <= kThinNodeSize ? kThinHitTolerancePixels
                                                            : kHitTolerancePixels;
        // With stroke width 10 at zoom 2, a normal node gets max(4 / 2, 10 / 2) = 5 units.
        double t = std::max(k / std::max(kHitMinZoom, zoom_), n.number("strokeWidth", 0) / 2);
        // Phrased as a negated conjunction so that a NaN coordinate is a miss.
        if (!(local.x >= -t && local.x <= w + t && local.y >= -t && local.y <= h + t)) return false;
        bool inBox = local.x >= 0 && local.x <= w && local.y >= 0 && local.y <= h;
        if ((n.isFrame() || n.isSection()) && inBox && !insideRoundedBox(n, local)) return false;
        // Ellipses get no tolerance: the wider box above only filters, and this test decides.
        if (n.kind() == doc::NodeKind::Ellipse) return insideEllipse(w, h, local);
        if (n.kind() == doc::NodeKind::Path) return openPathHit(n, local, t);
        return true;
    }

    // Unfilled open pen paths are hit along their outline only; brush strokes and closed
    // or filled paths anywhere in the tolerance box.
    bool openPathHit(const Node& n, Point local, double t) {
        const Json* points = n.get("points");
        if (!lacksFill(n) || n.flag("closed") || !isPenAnchorList(points) || closesSubpath(*points))
            return true;
        // A zero base size gives infinity or NaN, which falls back to a scale of 1.
        auto scale = [](double size, double base) {
            double s = size / base;
            return std::isfinite(s) && s > 0 ? s : 1.0;
        };
        double sx = scale(n.width(), n.number("baseWidth", n.width()));
        double sy = scale(n.height(), n.number("baseHeight", n.height()));
        // Anchors keep their base coordinates, so the point is scaled back to them: with width 200
        // and base width 100, local x 50 becomes 25. The distance is then multiplied by the
        // smaller scale, which under uneven scaling can understate the true distance and so
        // favours a hit.
        auto d = penPathDistance(*points, {local.x / sx, local.y / sy});
        return d && *d * std::min(sx, sy) <= t;
    }

    bool passes(const Node& n) {
        if (skipped(n) || !shapeHit(n)) return false;
        // The callback runs last, only for nodes that passed everything else. It is checked first
        // because calling an empty std::function throws.
        return !(options_.reject && options_.reject(n, p_));
    }

    const PageDocument& doc_;
    Point p_;
    const HitOptions& options_;
    double zoom_;
    std::optional<PageLookup> own_;
    std::unordered_map<std::string, bool> drawnBases_;
};

} // namespace

NodePtr nodeAtPoint(const PageDocument& doc, Point p, const HitOptions& options) {
    auto hits = HitTester(doc, p, options).run(true);
    return hits.empty() ? nullptr : hits.front();
}

std::vector<NodePtr> nodesAtPoint(const PageDocument& doc, Point p, const HitOptions& options) {
    return HitTester(doc, p, options).run(false);
}

NodePtr frameAtPoint(const PageDocument& doc, Point p) {
    HitOptions options;
    // One tester serves the whole loop, so its lookup is built at most once, and only when a
    // containing frame has a parent to look up.
    HitTester tester(doc, p, options);
    for (size_t i = doc.nodes.size(); i-- > 0;) {
        const Node& n = *doc.nodes[i];
        if (!(n.isFrame() || n.isSection()) || hidden(n) || locked(n)) continue;
        if (insideFrame(n, p) && tester.ancestorsAllow(n, false)) return doc.nodes[i];
    }
    return nullptr;
}

// Consults only the image's own visibility; locks and ancestors play no part.
NodePtr imageAtPoint(const PageDocument& doc, Point p) {
    for (size_t i = doc.nodes.size(); i-- > 0;) {
        const Node& n = *doc.nodes[i];
        if (n.kind() != doc::NodeKind::Image || hidden(n)) continue;
        if (p.x >= n.x() && p.x <= n.x() + n.width() && p.y >= n.y() && p.y <= n.y() + n.height())
            return doc.nodes[i];
    }
    return nullptr;
}

} // namespace zuv::engine
