// Arbitrary bytes read as JSON and taken as a pen node's `points` (a list, or an object with
// `points` and the node's box and transform): the anchor reader, hit testing and every
// path edit run on it. Counts must follow each edit's rule (an insert adds one anchor, a
// break one, a delete removes what it says, simplify never adds), and writing the anchors
// back must keep them.
#include "document/builders.h"
#include "document/paths/anchor_edits.h"
#include "document/paths/pen_node.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::paths;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

NodePtr nodeFrom(const Json& in) {
    Json record = createPenNode(Json::array(), "#000000", 1)->json();
    const Json* points = in.is_object() ? field(in, "points") : &in;
    if (!points) return nullptr;
    record["points"] = *points;
    if (in.is_object())
        for (const char* key : {"x", "y", "width", "height", "rotation", "shear", "baseWidth",
                                "baseHeight", "flipH", "strokeWidth"})
            if (const Json* v = field(in, key)) record[key] = *v;
    return Node::make(record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!jsonNestingWithin(std::string_view(reinterpret_cast<const char*>(data), size), 32))
        return 0;
    Json in = Json::parse(data, data + size, nullptr, false);
    if (in.is_discarded()) return 0;
    NodePtr node = nodeFrom(in);
    if (!node) return 0;
    PenAnchors a = readPageAnchors(*node);
    if (a.empty() || a.size() > 2000) return 0;
    size_t n = a.size();

    PathHit hit = hitTestAnchors(a, a[size % n].p, double(size % 7) / 2);
    check(hit.kind == HitKind::Anchor || hit.kind == HitKind::InHandle ||
          hit.kind == HitKind::OutHandle || hit.kind == HitKind::Segment ||
          hit.kind == HitKind::None);

    if (NodePtr back = withPageAnchors(*node, a)) check(readPageAnchors(*back).size() == n);

    std::vector<Segment> segments = segmentsOf(a);
    if (!segments.empty()) {
        PenAnchors split = a;
        if (insertAnchor(split, segments[size % segments.size()], 0.5) >= 0)
            check(split.size() == n + 1);
        PenAnchors cut = a;
        if (cutSegment(cut, segments[size % segments.size()], 0.25)) check(cut.size() >= n + 1);
    }
    PenAnchors broken = a;
    if (!breakAtAnchor(broken, int(size % n))) check(broken.size() == n + 1);
    PenAnchors edited = a;
    int removed = deleteAnchors(edited, {0, int(n / 2)});
    check(edited.size() == n - size_t(removed));
    PenAnchors converted = a;
    convertAnchor(converted, int(size % n), size % 2 ? "smooth" : "corner");
    check(converted.size() == n);
    PenAnchors smoothed = a;
    smoothAnchors(smoothed, double(size % 5) / 4);
    check(smoothed.size() == n);
    if (n <= 200) {
        PenAnchors simple = a;
        int gone = simplifyAnchors(simple, 1);
        check(gone >= 0 && simple.size() == n - size_t(gone));
    }
    return 0;
}
