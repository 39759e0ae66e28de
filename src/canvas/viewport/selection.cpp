/*
 * Computes each new selection as a fresh `SelectionState` from the old one and a `PageTree`,
 * leaving its inputs untouched. Clicks are first raised to a unit by `clickUnit`, and a plain
 * group is then stored as its leaves plus its id in `group`; the "exactly" variants, select all
 * and the marquee store node ids directly. Most results pass through `withIds`, which sets ids and
 * group together so that a stale group never accompanies new ids. `pruneSelection` brings a state
 * in line with a changed document, and `transformRoots` turns a state into the nodes a transform
 * acts on.
 */
#include "selection.h"

#include "document/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

namespace zuv::canvas::viewport {

namespace {

using doc::Point;

void addOnce(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// The ids a unit selects: a plain group its leaves, anything else itself.
std::vector<std::string> unitIds(const PageTree& t, const doc::Node& unit) {
    if (!isPlainGroup(unit)) return {unit.id()};
    std::vector<std::string> out;
    for (const doc::Node* leaf : t.leaves(unit.id()))
        out.push_back(leaf->id());
    return out;
}

// Carries over the rest of the state, isolation and hover included, so a caller that wants to
// leave isolation must reset it afterwards.
SelectionState withIds(const SelectionState& s, std::vector<std::string> ids,
                       std::optional<std::string> group) {
    SelectionState out = s;
    out.ids = std::move(ids);
    out.group = std::move(group);
    out.background = false;
    return out;
}

// Isolation survives when the unit is the isolated group or lies below it.
std::optional<std::string> isolationFor(const SelectionState& s, const PageTree& t,
                                        const doc::Node& unit) {
    if (!s.isolation) return std::nullopt;
    if (unit.id() == *s.isolation || t.isAncestor(*s.isolation, unit)) return s.isolation;
    return std::nullopt; // selecting outside the isolation group leaves it
}

std::array<Point, 4> corners(const doc::Node& n) {
    return {doc::localToPage(n, {0, 0}), doc::localToPage(n, {n.width(), 0}),
            doc::localToPage(n, {n.width(), n.height()}), doc::localToPage(n, {0, n.height()})};
}

// Projects both shapes on the axis and compares the two ranges. The axis need not have unit
// length, since both are scaled alike, and the strict comparisons make shapes that merely share an
// edge count as touching.
bool separated(const std::array<Point, 4>& a, const std::array<Point, 4>& b, Point axis) {
    double a0 = INFINITY, a1 = -INFINITY, b0 = INFINITY, b1 = -INFINITY;
    for (const Point& p : a) {
        double d = p.x * axis.x + p.y * axis.y;
        a0 = std::min(a0, d);
        a1 = std::max(a1, d);
    }
    for (const Point& p : b) {
        double d = p.x * axis.x + p.y * axis.y;
        b0 = std::min(b0, d);
        b1 = std::max(b1, d);
    }
    return a1 < b0 || b1 < a0;
}

// True when the origin lies inside the polygon or an edge comes within 1 of it. Both tests are
// needed: a large rectangle around the whole circle has no edge near it, and a small one inside
// the circle may not contain the origin.
bool polygonTouchesUnitCircle(const std::array<Point, 4>& poly) {
    bool inside = false;
    for (size_t i = 0, j = 3; i < 4; j = i++) {
        const Point &a = poly[j], &b = poly[i];
        // The ends must lie on different sides of the x axis, which also rules out a zero divisor.
        // Each crossing to the right of the origin flips `inside`.
        if ((a.y > 0) != (b.y > 0) && 0 < (b.x - a.x) * (0 - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
        double ex = b.x - a.x, ey = b.y - a.y, len = ex * ex + ey * ey;
        // `u` is the place on the edge nearest the origin, held between its ends; an edge of no
        // length uses its first point. From (2,-1) to (2,1), `u` is 0.5 and the nearest point
        // (2,0) is outside the circle.
        double u = len > 0 ? std::clamp(-(a.x * ex + a.y * ey) / len, 0.0, 1.0) : 0;
        double px = a.x + u * ex, py = a.y + u * ey;
        if (px * px + py * py <= 1) return true;
    }
    return inside;
}

std::string lower(std::string s) {
    // The cast matters: `tolower` is undefined for negative values, which bytes of non-ASCII text
    // can be where char is signed.
    for (char& c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

// Only the first `fills` entry is compared; when it has no `color` string, the node's plain `fill`
// stands in.
std::string fillKey(const doc::Node& n) {
    if (const doc::Json* fills = n.get("fills"); fills && fills->is_array() && !fills->empty()) {
        if (const std::string* c = doc::stringField((*fills)[0], "color")) return lower(*c);
    }
    return lower(n.string("fill"));
}

std::string strokeKey(const doc::Node& n) {
    if (const doc::Json* st = n.get("strokes"); st && st->is_array() && !st->empty()) {
        if (const std::string* c = doc::stringField((*st)[0], "color")) return lower(*c);
    }
    return lower(n.string("stroke"));
}

// The empty key for other kinds makes `selectSame` leave the selection alone when the anchor is
// not text.
std::string fontKey(const doc::Node& n) {
    if (n.kind() != doc::NodeKind::Text) return {};
    return lower(n.string("fontFamily")) + "|" + std::to_string(n.number("fontSize", 0)) + "|" +
           std::to_string(n.number("fontWeight", 400));
}

// Plain groups are left out because a selection holds their leaves instead. A node with only its
// position locked can still be selected.
bool selectable(const PageTree& t, const doc::Node& n) {
    return !isPlainGroup(n) && !t.hidden(n) && !t.locked(n);
}

} // namespace

bool SelectionState::isSelected(std::string_view id) const {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

SelectionState select(const SelectionState& s, const PageTree& t, std::optional<std::string> id) {
    const doc::Node* n = id ? t.find(*id) : nullptr;
    // No id or an unknown one clears the ids and group but keeps the isolation.
    if (!n) return withIds(s, {}, std::nullopt);
    const doc::Node* unit = t.clickUnit(*n, s.isolation.value_or(""));
    SelectionState out = isPlainGroup(*unit) ? selectGroup(s, t, unit->id())
                                             : withIds(s, {unit->id()}, std::nullopt);
    out.isolation = isolationFor(s, t, *unit);
    return out;
}

SelectionState selectGroup(const SelectionState& s, const PageTree& t, const std::string& id) {
    const doc::Node* g = t.find(id);
    if (!g) return s;
    if (!isPlainGroup(*g)) return withIds(s, {id}, std::nullopt);
    // Keeping the group id beside its leaves is what lets `transformRoots` treat the group as one
    // object.
    return withIds(s, unitIds(t, *g), id);
}

SelectionState selectMany(const SelectionState& s, const PageTree& t,
                          const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    std::vector<std::string> units;
    for (const std::string& id : ids) {
        const doc::Node* n = t.find(id);
        if (!n) continue;
        const doc::Node* unit = t.clickUnit(*n, s.isolation.value_or(""));
        addOnce(units, unit->id());
        for (const std::string& leaf : unitIds(t, *unit))
            addOnce(out, leaf);
    }
    std::optional<std::string> group;
    // A group is recorded only when every id found led to the same unit; a mixture keeps just the
    // leaves. The lookup cannot fail, since the unit came from this tree.
    if (units.size() == 1 && isPlainGroup(*t.find(units[0]))) group = units[0];
    return withIds(s, std::move(out), group);
}

SelectionState selectExactly(const SelectionState& s, const PageTree& t,
                             const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const std::string& id : ids)
        if (t.find(id)) addOnce(out, id);
    return withIds(s, std::move(out), std::nullopt);
}

SelectionState toggleSelect(const SelectionState& s, const PageTree& t, const std::string& id) {
    const doc::Node* n = t.find(id);
    if (!n) return s;
    const doc::Node* unit = t.clickUnit(*n, s.isolation.value_or(""));
    std::vector<std::string> members = unitIds(t, *unit);
    // A unit counts as selected only when all its members are, so toggling a partly selected group
    // completes it. The empty test is needed because `all_of` is true for no members.
    bool selected = !members.empty() && std::all_of(members.begin(), members.end(),
                                                    [&](auto& m) { return s.isSelected(m); });
    std::vector<std::string> ids = s.ids;
    if (selected) {
        std::erase_if(ids, [&](const std::string& x) {
            return std::find(members.begin(), members.end(), x) != members.end();
        });
    } else {
        for (const std::string& m : members)
            addOnce(ids, m);
    }
    std::optional<std::string> group;
    // The group is recorded only when it is added to an empty selection; any other toggle leaves a
    // plain set of ids.
    if (!selected && s.ids.empty() && isPlainGroup(*unit)) group = unit->id();
    return withIds(s, std::move(ids), group);
}

SelectionState toggleExactly(const SelectionState& s, const PageTree& t, const std::string& id) {
    if (!t.find(id)) return s;
    std::vector<std::string> ids = s.ids;
    if (s.isSelected(id))
        std::erase(ids, id);
    else
        ids.push_back(id);
    return withIds(s, std::move(ids), std::nullopt);
}

SelectionState selectAll(const SelectionState& s, const PageTree& t) {
    std::vector<std::string> ids;
    for (const doc::NodePtr& n : t.doc().nodes)
        if (selectable(t, *n)) ids.push_back(n->id());
    return withIds(s, std::move(ids), std::nullopt);
}

SelectionState selectBackground(const SelectionState& s) {
    SelectionState out = withIds(s, {}, std::nullopt);
    // Set after `withIds`, which clears the flag.
    out.background = true;
    out.isolation.reset();
    return out;
}

bool boxTouchesRect(const doc::Node& n, const doc::Rect& r) {
    std::array<Point, 4> box = corners(n);
    std::array<Point, 4> rect = {Point{r.x, r.y}, Point{r.x + r.width, r.y},
                                 Point{r.x + r.width, r.y + r.height}, Point{r.x, r.y + r.height}};
    // The rectangle is taken into the node's frame and scaled so that the ellipse becomes the unit
    // circle: for a 100 by 50 ellipse, local (100,25) becomes (1,0). This also handles rotation,
    // because the rectangle turns instead of the ellipse.
    if (n.kind() == doc::NodeKind::Ellipse) {
        double rx = n.width() / 2, ry = n.height() / 2;
        // Written as a negation so that a NaN radius is refused along with zero and negative ones.
        if (!(rx > 0) || !(ry > 0)) return false;
        std::array<Point, 4> local;
        for (size_t i = 0; i < 4; ++i) {
            Point l = doc::pageToLocal(n, rect[i]);
            local[i] = {(l.x - rx) / rx, (l.y - ry) / ry};
        }
        return polygonTouchesUnitCircle(local);
    }
    // Two rectangles are apart exactly when an edge normal of one of them separates them, so the
    // page axes and the node's two normals are enough. A box without width or height yields a zero
    // axis, which separates nothing and leaves the decision to the others.
    const std::array<Point, 4> axes = {Point{1, 0}, Point{0, 1},
                                       Point{-(box[1].y - box[0].y), box[1].x - box[0].x},
                                       Point{-(box[3].y - box[0].y), box[3].x - box[0].x}};
    for (const Point& a : axes)
        if (separated(box, rect, a)) return false;
    return true;
}

std::vector<std::string> nodesWithin(const PageTree& t, const doc::Rect& rect,
                                     const std::vector<int>* candidates) {
    std::vector<int> order;
    // Candidates are positions in the node list and may come unordered or repeated; sorting and
    // removing repeats gives the result in document order. Null means every node is tested, while
    // an empty list finds nothing.
    if (candidates) {
        order = *candidates;
        std::sort(order.begin(), order.end());
        order.erase(std::unique(order.begin(), order.end()), order.end());
    } else {
        order.resize(t.doc().nodes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
    }
    std::vector<std::string> out;
    for (int i : order) {
        // Positions outside the current list are skipped, not treated as errors.
        if (i < 0 || size_t(i) >= t.doc().nodes.size()) continue;
        const doc::Node& n = *t.doc().nodes[size_t(i)];
        if (n.isRegion() || !selectable(t, n)) continue;
        if (boxTouchesRect(n, rect)) out.push_back(n.id());
    }
    return out;
}

SelectionState selectWithin(const SelectionState& s, const PageTree& t, const doc::Rect& rect,
                            bool add, const std::vector<int>* candidates) {
    std::vector<std::string> ids = add ? s.ids : std::vector<std::string>{};
    for (const std::string& id : nodesWithin(t, rect, candidates))
        addOnce(ids, id);
    return withIds(s, std::move(ids), std::nullopt);
}

SelectionState selectSame(const SelectionState& s, const PageTree& t, std::string_view what) {
    if (s.ids.size() != 1) return s;
    const doc::Node* anchor = t.find(s.ids.front());
    if (!anchor) return s;
    std::string (*key)(const doc::Node&) = nullptr;
    if (what == "fill")
        key = fillKey;
    else if (what == "stroke")
        key = strokeKey;
    else if (what == "font")
        key = fontKey;
    else if (what == "kind")
        key = [](const doc::Node& n) { return std::string(n.kindName()); };
    if (!key) return s;
    const std::string want = key(*anchor);
    if (want.empty()) return s;
    // The anchor goes in first without the `selectable` test, so it stays selected even if locked
    // or hidden; the others follow in document order.
    std::vector<std::string> ids{anchor->id()};
    for (const doc::NodePtr& n : t.doc().nodes)
        if (n->id() != anchor->id() && selectable(t, *n) && key(*n) == want) ids.push_back(n->id());
    return withIds(s, std::move(ids), std::nullopt);
}

SelectionState enterGroup(const SelectionState& s, const PageTree& t, const std::string& id) {
    const doc::Node* g = t.find(id);
    if (!g || !isPlainGroup(*g)) return s;
    // Entering starts with nothing selected, and later clicks then resolve to children of this
    // group.
    SelectionState out = withIds(s, {}, std::nullopt);
    out.isolation = id;
    return out;
}

SelectionState exitGroup(const SelectionState& s, const PageTree& t) {
    if (!s.isolation) return s;
    const doc::Node* g = t.find(*s.isolation);
    SelectionState out = s;
    out.isolation.reset();
    if (!g) return out;
    // Steps out one plain group at a time, passing over frames, and selects the group just left.
    // With inner inside outer, leaving inner isolates outer and selects inner; leaving again
    // selects outer with no isolation.
    for (const doc::Node* a : t.ancestors(*g))
        if (isPlainGroup(*a)) {
            out.isolation = a->id();
            break;
        }
    SelectionState chosen = selectGroup(out, t, g->id());
    chosen.isolation = out.isolation;
    return chosen;
}

// Drops only references to nodes that are gone; nodes that have since become hidden or locked stay
// selected.
SelectionState pruneSelection(const SelectionState& s, const PageTree& t) {
    SelectionState out = s;
    std::erase_if(out.ids, [&](const std::string& id) { return !t.find(id); });
    if (out.group && !t.find(*out.group)) out.group.reset();
    if (out.isolation && !t.find(*out.isolation)) out.isolation.reset();
    if (out.hovered && !t.find(*out.hovered)) out.hovered.reset();
    return out;
}

std::vector<const doc::Node*> transformRoots(const SelectionState& s, const PageTree& t) {
    std::vector<std::string> wanted = s.ids;
    // The group stands in for its leaves, so it moves as one object.
    if (s.group) wanted = {*s.group};
    // The set holds views into `wanted`, which must therefore not change while the set is in use.
    std::unordered_set<std::string_view> set(wanted.begin(), wanted.end());
    std::vector<const doc::Node*> out;
    for (const std::string& id : wanted) {
        const doc::Node* n = t.find(id);
        if (!n || t.positionLocked(*n)) continue;
        bool below = false;
        // A node below another wanted node is left out, so that a transform of the ancestor is not
        // applied to it twice: with a frame and its child selected, only the frame is returned.
        for (const doc::Node* a : t.ancestors(*n))
            below |= set.count(a->id()) > 0;
        if (!below && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    return out;
}

} // namespace zuv::canvas::viewport
