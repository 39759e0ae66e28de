/*
 * Builds the outlines the canvas draws for regions and applies a new name to a region's label.
 * `regionMarks` takes structure from the tree and geometry from the optional preview, matching the
 * two by list position, and brings hosted shapes into page units through their host. Renaming goes
 * from the label text to a new node to a copied document, and returns the tree's own document
 * whenever there is nothing to change.
 */
#include "regions.h"

#include "document/queries.h"

#include <cmath>

namespace zuv::canvas::viewport {

namespace {

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

std::vector<RegionMark> regionMarks(const PageTree& t, const doc::PageDocument* shown) {
    std::vector<RegionMark> out;
    // Regions always stand last in the node list (the reader and every edit keep them
    // there), so only that block is read: the overlay asks every frame.
    const std::vector<doc::NodePtr>& structure = t.doc().nodes;
    // Tree positions are used to index this list, so a preview of another length is ignored.
    const std::vector<doc::NodePtr>& nodes =
        shown && shown->nodes.size() == structure.size() ? shown->nodes : structure;
    // The shown version of a node the tree knows, found by its list position.
    auto shownNode = [&](const doc::Node& n) -> const doc::Node* {
        int at = t.position(n.id());
        // The id is compared as well as the position; on a mismatch the tree's own node serves.
        return at >= 0 && nodes[size_t(at)]->id() == n.id() ? nodes[size_t(at)].get() : &n;
    };
    size_t first = nodes.size();
    while (first > 0 && nodes[first - 1]->isRegion())
        --first;
    for (size_t i = first; i < nodes.size(); ++i) {
        const doc::Node& n = *nodes[i];
        // Counted before hidden regions are skipped, so hiding one does not shift the palette
        // colours of those after it.
        const int place = int(i - first);
        const doc::Node* known = t.find(n.id());
        if (!known || t.hidden(*known)) continue;
        // Hosted regions are stored in the host's unrotated box units.
        const doc::Node* host = nullptr;
        if (const std::string* hostId = doc::stringField(n.json(), "hostId")) {
            host = t.find(*hostId);
            if (!host) continue;
            host = shownNode(*host);
        }
        auto toPage = [&](doc::Point p) { return host ? doc::localToPage(*host, p) : p; };
        RegionMark m;
        m.id = n.id();
        std::string name = doc::regionName(n.string("label"));
        m.name = name.empty() ? kRegionDefaultName : name;
        const std::string* colour = doc::stringField(n.json(), "color");
        m.colour = colour ? *colour : doc::getRegionColor(place).hex;
        const double x = n.x(), y = n.y(), w = n.width(), h = n.height();
        const doc::Point box[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        for (int i = 0; i < 4; ++i)
            m.corners[size_t(i)] = toPage(box[i]);
        m.ellipse = n.string("shape") == "ellipse";
        // Points share the coordinate space of `x` and `y`; they are not offsets from the box.
        // Entries without two finite numbers are dropped, and if fewer than three points remain
        // the polygon is emptied, leaving the box corners as the outline.
        if (const doc::Json* pts = n.get("points"); pts && pts->is_array() && pts->size() >= 3) {
            for (const doc::Json& p : *pts) {
                auto px = doc::finiteNumber(p, "x"), py = doc::finiteNumber(p, "y");
                if (px && py) m.polygon.push_back(toPage({*px, *py}));
            }
            if (m.polygon.size() < 3) m.polygon.clear();
        }
        m.locked = t.locked(*known);
        out.push_back(std::move(m));
    }
    return out;
}

std::string renamedRegionLabel(const std::string& label, const std::string& name) {
    doc::RegionLabelParts parts = doc::regionParts(label);
    std::string out = trimmed(name);
    // With detail lines "a" and "b", the name " Banner " gives "Banner\na\nb", and a blank name
    // gives "a\nb" with no leading line break.
    for (const std::string& line : parts.detail)
        out += (out.empty() ? "" : "\n") + line;
    return out;
}

doc::PageDocument renameRegion(const PageTree& t, const std::string& id, const std::string& name) {
    const doc::Node* n = t.find(id);
    int at = t.position(id);
    if (!n || at < 0 || !n->isRegion() || t.locked(*n)) return t.doc();
    std::string label = n->string("label");
    std::string next = renamedRegionLabel(label, name);
    if (next == label) return t.doc();
    doc::NodePtr renamed = n->with({{"label", next}});
    if (!renamed) return t.doc();
    // The copy holds the same node pointers, so only the slot at `at` differs from the tree's
    // document.
    doc::PageDocument out = t.doc();
    out.nodes[size_t(at)] = std::move(renamed);
    return out;
}

} // namespace zuv::canvas::viewport
