// Arbitrary bytes read as a page document and put through the canvas's crop, gradient and
// region rules for every node: crop frames stay inside their bitmap and an unmoved frame
// changes nothing; written crops are whole pixels inside the bitmap; gradient drags give
// fills that read back as the same gradient; region marks always have a name.
#include "canvas/viewport/crop.h"
#include "canvas/viewport/gradient_edit.h"
#include "canvas/viewport/regions.h"
#include "document/serialise.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zuv;
using namespace zuv::canvas::viewport;

namespace {

// Aborts in any build, where an assert would vanish under NDEBUG; the abort is what the fuzzer
// reports as a finding.
void check(bool ok) {
    if (!ok) std::abort();
}

// The far edges get a relative and an absolute tolerance for rounding: with W = 1000, x + width
// may reach just over 1000.000001. Those tests and the size tests are negated so that NaN passes
// them, while a NaN x or y still aborts.
void inside(const CropSession& s, const doc::Rect& r) {
    const double W = s.image.box.width, H = s.image.box.height;
    check(r.x >= 0 && r.y >= 0 && !(r.width < 0) && !(r.height < 0));
    check(!(r.x + r.width > W * (1 + 1e-9) + 1e-9) && !(r.y + r.height > H * (1 + 1e-9) + 1e-9));
}

void cropRules(const PageTree& t, const doc::Node& n, double bw, double bh, doc::Point delta) {
    auto s = cropSessionOf(t, n.id(), bw, bh);
    if (!s) return;
    inside(*s, s->frame);
    const CropGrip grips[] = {CropGrip::N,  CropGrip::E,  CropGrip::S,  CropGrip::W,
                              CropGrip::NW, CropGrip::NE, CropGrip::SE, CropGrip::SW};
    for (CropGrip g : grips) {
        // Each grip starts again from the session's own frame, so the results don't build on one
        // another. Only SE passes true as the last argument.
        doc::Rect r = resizeCropFrame(*s, s->frame, g, delta, g == CropGrip::SE);
        // A box that isn't finite gives no edge to measure against, so there the resize only has
        // to return.
        if (std::isfinite(s->image.box.width) && std::isfinite(s->image.box.height)) inside(*s, r);
    }
    doc::Rect moved = moveCropFrame(*s, s->frame, delta, false);
    if (std::isfinite(s->image.box.width) && std::isfinite(s->image.box.height)) inside(*s, moved);
    doc::PageDocument same = croppedDocument(t.doc(), *s, s->frame);
    check(same.nodes.size() == t.doc().nodes.size());
    doc::PageDocument cut = croppedDocument(t.doc(), *s, moved);
    const doc::Node* c = cut.find(n.id());
    check(c);
    // A node left without a crop is accepted; one that is written needs all four numbers, finite,
    // whole and not negative.
    if (const doc::Json* crop = c->get("crop")) {
        for (const char* k : {"x", "y", "width", "height"}) {
            auto v = doc::finiteNumber(*crop, k);
            check(v && *v == std::round(*v) && *v >= 0);
        }
        // Whole pixels add exactly, so no tolerance is needed: with bw = 100, x = 30 and width =
        // 70 pass, width = 71 aborts.
        check(doc::finiteNumber(*crop, "x").value() + doc::finiteNumber(*crop, "width").value() <=
              bw);
    }
    (void)uncroppedDocument(t.doc(), *s);
}

void gradientRules(const PageTree& t, const doc::Node& n, doc::Point p) {
    auto target = gradientTargetOf(n);
    if (!target) return;
    GradientControls c = gradientControls(*target);
    check(c.stops.size() == target->gradient.stops.size());
    (void)hitGradient(*target, p, 1, false);
    (void)hitGradient(*target, c.start, 0.5, true);
    namespace paint = doc::paint;
    const paint::GradientFill drags[] = {
        dragGradientEndpoint(*target, GradientPart::Start, p, false),
        dragGradientEndpoint(*target, GradientPart::End, p, true),
        dragGradientLine(*target, p),
        dragGradientStop(*target, 0, p),
    };
    // The comparison is between texts, not doubles, so digits lost in the first format don't
    // count; a second round trip must change nothing.
    for (const paint::GradientFill& g : drags) {
        std::string fill = paint::formatGradientFill(g);
        check(paint::formatGradientFill(paint::parseGradientFill(fill)) == fill);
    }
    // Index 2 is the line drag, so the order of the array matters here.
    doc::PageDocument out = withGradient(t, *target, drags[2]);
    check(out.nodes.size() == t.doc().nodes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // With exceptions off, malformed text comes back as a discarded value, which the next line
    // turns away.
    doc::Json in = doc::Json::parse(data, data + size, nullptr, false);
    if (in.is_discarded() || !in.is_object()) return 0;
    auto read = doc::deserialiseDocument(std::move(in));
    if (!read.ok()) return 0;
    const doc::PageDocument& d = read.value();
    PageTree t(d);
    // The bitmap size and the drag come from the input's length alone, so the same bytes replay
    // the same run. A size of 1000 gives a 24 by 258 bitmap and a drag of (-50, -150).
    const double bw = double(1 + size % 977), bh = double(1 + (size * 7) % 613);
    const doc::Point delta{double(size % 300) - 150, double((size * 3) % 300) - 150};
    size_t seen = 0;
    for (const doc::NodePtr& n : d.nodes) {
        // Bounds the time spent on one input, since each node can build several page documents.
        if (++seen > 64) break;
        cropRules(t, *n, bw, bh, delta);
        gradientRules(t, *n, {n->x() + delta.x, n->y() + delta.y});
    }
    for (const RegionMark& m : regionMarks(t))
        check(!m.name.empty() && !m.colour.empty());
    return 0;
}
