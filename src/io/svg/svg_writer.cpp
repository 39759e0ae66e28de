/*
 * Writes a page, a list of nodes or a selection as an SVG document. A Writer indexes the nodes by
 * parent, then walks them from the top, appending markup to its body and shared definitions to a
 * separate list; assemble puts the definitions first, so it runs after the walk. Nodes that SVG
 * markup does not express here become images through the caller's hooks, and a page with effects
 * over its backdrop becomes one image as a whole. Canvas instances are written by a nested Writer
 * that continues the outer one's id counters. A failure in any node ends the walk and reaches the
 * caller as an error.
 */
#include "svg_writer.h"

#include "svg_writer_impl.h"

#include "canvas/render/node_effects.h"
#include "canvas/render/node_shape.h"
#include "document/effects/adjustments.h"
#include "document/geometry.h"
#include "document/history/page_editor.h"
#include "document/paint/fill_layers.h"
#include "document/paint/image_fill.h"
#include "document/queries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zuv::io::svg {

namespace wdetail {

// Writes at most two decimals and no trailing zeros: 1.5 becomes 150 hundredths and comes out as
// "1.5", 1.05 as "1.05". Values that round to zero, including small negative ones, give "0" and
// never "-0".
std::string num(double v) {
    if (!std::isfinite(v)) return "0";
    double scaled = std::round(v * 100);
    if (scaled == 0) return "0";
    if (std::abs(scaled) >= 9e15) { // past exact integers: printf does it
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", scaled / 100);
        return buf;
    }
    // Hundredths as an integer, written by hand: printf dominated the writer's time.
    long long h = static_cast<long long>(scaled);
    bool negative = h < 0;
    unsigned long long u = static_cast<unsigned long long>(negative ? -h : h);
    // Filled from the back, since the digits come out lowest first. Below 9e15 hundredths there
    // are at most 16 digits, a point and a sign, so 32 bytes are enough.
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    unsigned frac = unsigned(u % 100);
    u /= 100;
    if (frac) {
        // Hundredths that end in 0 are written as one digit: 50 becomes ".5". For 5 the tens digit
        // is written as 0, giving ".05".
        if (frac % 10) {
            *--p = char('0' + frac % 10);
            *--p = char('0' + frac / 10);
        } else {
            *--p = char('0' + frac / 10);
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative) *--p = '-';
    return std::string(p, size_t(end - p));
}

// Covers both kinds of quote, so the result fits an attribute value as well as text. Values that
// come from the document, such as colours and blend modes, go through it before they join the
// markup.
std::string escape(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (char c : t) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// The path keeps its points in one flat list, and `k` is the next unread one. Each verb must
// advance it by exactly the points it owns (1, 1, 2, 3, and none for Close), or the later segments
// read the wrong coordinates.
std::string pathData(const canvas::Path& path, const canvas::Affine& m) {
    std::string d;
    const auto& pts = path.points();
    size_t k = 0;
    auto pt = [&](size_t i) {
        canvas::PointF p = m.map(pts[i]);
        return num(p.x) + " " + num(p.y);
    };
    for (canvas::Path::Verb v : path.verbs()) {
        switch (v) {
        case canvas::Path::Verb::Move: d += "M" + pt(k) + " "; k += 1; break;
        case canvas::Path::Verb::Line: d += "L" + pt(k) + " "; k += 1; break;
        case canvas::Path::Verb::Quad: d += "Q" + pt(k) + " " + pt(k + 1) + " "; k += 2; break;
        case canvas::Path::Verb::Cubic:
            d += "C" + pt(k) + " " + pt(k + 1) + " " + pt(k + 2) + " ";
            k += 3;
            break;
        case canvas::Path::Verb::Close: d += "Z "; break;
        }
    }
    // Each verb leaves a trailing blank; the last one is dropped here.
    if (!d.empty()) d.pop_back();
    return d;
}

// Two passes, because a node may come before its parent in the page and `at_` must be complete
// before parents are looked up. A node whose parent is absent or is itself goes to the top level.
// Lists are filled in page order, which becomes the paint order.
void Writer::index() {
    for (size_t i = 0; i < page_.nodes.size(); ++i) {
        const doc::Node& n = *page_.nodes[i];
        at_[n.id()] = int(i);
        if (const std::string* c = n.clipTo()) bases_.insert(*c);
    }
    for (size_t i = 0; i < page_.nodes.size(); ++i) {
        const doc::Node& n = *page_.nodes[i];
        const std::string* p = n.parentId();
        if (p && at_.count(*p) && *p != n.id()) children_[*p].push_back(int(i));
        else top_.push_back(int(i));
    }
}

// Call it once per Writer: index() appends to its lists without clearing them, so a second call
// would write nodes twice. `only` limits the output to those ids, null means no limit, and the set
// must outlive the walk because just the pointer is kept.
Result<bool> Writer::writeContent(const std::unordered_set<std::string>* only) {
    only_ = only;
    index();
    for (int i : top_) {
        auto r = writeNode(i, 0);
        if (!r) return r;
    }
    return true;
}

Result<bool> Writer::writeChildren(const std::string& parent, int depth) {
    auto it = children_.find(parent);
    if (it == children_.end()) return true;
    for (int i : it->second) {
        auto r = writeNode(i, depth);
        if (!r) return r;
    }
    return true;
}

// Writes one node and, for a container, its members. The order of the cases matters: hidden nodes,
// regions and clip bases leave first, then come containers that can stay groups, instances, nodes
// that need an image, and at last plain shapes.
Result<bool> Writer::writeNode(int i, int depth) {
    const doc::Node& n = *page_.nodes[size_t(i)];
    // Deep or looping parent links end here, as they do in the painter.
    if (depth > 256) return true;
    // A node without the `visible` field counts as visible. Returning here also drops the members
    // of a hidden container.
    if (n.has("visible") && !n.flag("visible")) return true;
    // A clip base shows only through the clip path made from it, so it is not painted as a node of
    // its own.
    if (n.isRegion() || bases_.count(n.id())) return true;
    // A node outside the set is not painted, but its members are still visited, since one of them
    // may be in the set. They then go without this node's group, opacity or blur.
    if (only_ && !only_->count(n.id())) return writeChildren(n.id(), depth + 1);
    std::string open;
    int closes = 0;
    // When the base is not on this page, the node is written unclipped. `closes` counts the groups
    // opened here, so that the end of the method closes as many.
    if (const std::string* clip = n.clipTo()) {
        auto b = at_.find(*clip);
        if (b != at_.end()) {
            open += "<g clip-path=\"url(#" + clipPathFor(*page_.nodes[size_t(b->second)]) + ")\">";
            ++closes;
        }
    }
    body_ += open;
    Result<bool> r = true;
    // A container with any effect beyond a layer blur fails this test and is written below as one
    // image, members included, without a walk into them.
    if (n.isGroup() && !needsRasterBesidesBlur(n)) {
        double opacity = n.number("opacity", 1);
        std::string g = "<g";
        if (opacity < 1) g += " opacity=\"" + num(opacity) + "\"";
        // With a blur of 4 the region starts 12 units further left and up and is 24 wider and
        // taller. writePageSvg sets exportBox; writeNodesSvg and nested instance writers do not,
        // and there the node's own bounds are used.
        if (double blur = canvas::readNodeEffects(n).layerBlur; blur > 0) {
            // The filter region is the export box grown by three deviations on every side.
            doc::Rect box = exportBox ? *exportBox : doc::transformedBounds(n);
            std::string id = "blur" + std::to_string(++counters_["blur"]);
            defs_.push_back("<filter id=\"" + id + "\" filterUnits=\"userSpaceOnUse\" x=\"" +
                            num(box.x - 3 * blur) + "\" y=\"" + num(box.y - 3 * blur) +
                            "\" width=\"" + num(box.width + 6 * blur) + "\" height=\"" +
                            num(box.height + 6 * blur) +
                            "\" color-interpolation-filters=\"sRGB\"><feGaussianBlur stdDeviation=\"" +
                            num(blur) + "\"/></filter>");
            g += " filter=\"url(#" + id + ")\"";
        }
        // "source-over" is the canvas name for normal painting and no mix-blend-mode value, so it
        // is left out.
        std::string blend = n.string("blendMode");
        if (!blend.empty() && blend != "source-over")
            g += " style=\"mix-blend-mode:" + escape(blend) + "\"";
        body_ += g + ">";
        // A frame paints its own box under its members.
        if (n.isFrame()) writeShape(n);
        // Frames clip their members unless `clipContent` is false; plain groups do not clip.
        bool clips = n.isFrame() && n.json().value("clipContent", true);
        // A frame that is the export box itself, square and upright, clips nothing.
        if (clips && exportBox && n.rotation() == 0 && n.shear() == 0 &&
            canvas::cornerRadiiOf(n.json(), n.width(), n.height()) == std::array<double, 4>{} &&
            n.box() == *exportBox)
            clips = false;
        // A second group carries the clip, so it applies to the members and not to the frame's own
        // shape written just before.
        if (clips) body_ += "<g clip-path=\"url(#" + frameClip(n) + ")\">";
        // The result is kept rather than returned at once, so the open groups are closed before an
        // error is passed up.
        r = writeChildren(n.id(), depth + 1);
        if (clips) body_ += "</g>";
        body_ += "</g>";
    } else if (n.kind() == doc::NodeKind::CanvasInstance && instances_) {
        r = writeInstance(n, depth);
    } else if (needsNodeRaster(n)) {
        r = writeRaster(n);
    } else if (n.kind() == doc::NodeKind::Adjustment) {
        r = true; // drawn through the scene fallback
    } else {
        r = writeShape(n);
    }
    for (int k = 0; k < closes; ++k)
        body_ += "</g>";
    body_ += "\n";
    return r;
}

// A missing hook or a hook without a result is an error, so a node is not silently lost; an empty
// data URL means there is nothing to draw. The position and size come from the hook's box, not
// from the node.
Result<bool> Writer::writeRaster(const doc::Node& n) {
    if (!hooks_.rasterOf) return Error{kRasterContextUnavailable};
    auto img = hooks_.rasterOf(page_, n);
    if (!img) return Error{kRasterContextUnavailable};
    if (img->dataUrl.empty()) return true; // nothing visible
    std::string e = "<image data-zuv-raster=\"true\" href=\"" + escape(img->dataUrl) + "\" x=\"" +
                    num(img->box.x) + "\" y=\"" + num(img->box.y) + "\" width=\"" +
                    num(img->box.width) + "\" height=\"" + num(img->box.height) + "\"";
    std::string blend = n.string("blendMode");
    if (!blend.empty() && blend != "source-over")
        e += " style=\"mix-blend-mode:" + escape(blend) + "\"";
    body_ += e + "/>";
    return true;
}

// Looks for the expansion with this node's id. One that is not resolved or has no content writes
// nothing and still succeeds; a node with no expansion at all falls back to an image.
Result<bool> Writer::writeInstance(const doc::Node& n, int depth) {
    for (const doc::InstanceExpansion& ex : instances_->instances) {
        if (!ex.instance || ex.instance->id() != n.id()) continue;
        if (ex.status != doc::InstanceStatus::Resolved || !ex.content) return true;
        // Scaling comes first, then the move: with box.x = 100, offsetX = 10 and scaleX = 0.5,
        // source x = 40 lands at 130.
        body_ += "<g transform=\"translate(" + num(ex.box.x + ex.fit.offsetX) + " " +
                 num(ex.box.y + ex.fit.offsetY) + ") scale(" + num(ex.fit.scaleX) + " " +
                 num(ex.fit.scaleY) + ")\">";
        // The source shows within its own page, over its own background.
        const doc::PageDocument& source = *ex.content;
        std::string page = "x=\"0\" y=\"0\" width=\"" + num(source.width()) + "\" height=\"" +
                           num(source.height()) + "\"";
        std::string clip = "instance-clip-" + std::to_string(++counters_["instance-clip"]);
        // The clip is used inside the scaled group, so its rectangle is in the units of the source
        // page, not of the outer one.
        defs_.push_back("<clipPath id=\"" + clip + "\" clipPathUnits=\"userSpaceOnUse\"><rect " +
                        page + "/></clipPath>");
        body_ += "<g clip-path=\"url(#" + clip + ")\">";
        if (const std::string* bg = doc::stringField(source.header, "backgroundColor");
            bg && !bg->empty() && *bg != "transparent")
            body_ += "<rect " + page + " fill=\"" + escape(*bg) + "\"/>";
        // Its source content, with the source's own instances expanded in turn; a source
        // already being expanded is marked as a cycle and not written again.
        Writer inner(*ex.content, hooks_, ex.nested.get());
        // Ids must be unique in the whole document. The nested writer therefore starts from the
        // outer counters and known definitions, and both are copied back afterwards; otherwise two
        // different filters could both be called blur1.
        inner.counters_ = counters_;
        inner.defIds_ = defIds_;
        auto r = depth > 32 ? Result<bool>(true) : inner.writeContent(nullptr);
        if (!r) return r;
        // The nested writer began with an empty definition list but may repeat a definition
        // already held here, so equal strings are added once.
        for (const std::string& d : inner.defs_)
            if (std::find(defs_.begin(), defs_.end(), d) == defs_.end()) defs_.push_back(d);
        counters_ = inner.counters_;
        defIds_ = inner.defIds_;
        body_ += inner.body_ + "</g></g>";
        return true;
    }
    return writeRaster(n);
}

} // namespace wdetail

using wdetail::escape;
using wdetail::num;

// True as soon as one visible node is an adjustment, blurs its background or has a glass effect.
// These depend on what is painted beneath them, so the image has to cover the page rather than the
// node alone.
bool needsSceneRaster(const doc::PageDocument& page) {
    for (const doc::NodePtr& n : page.nodes) {
        if (n->has("visible") && !n->flag("visible")) continue;
        // A node can be visible by its own field and still be hidden through its group.
        if (doc::isHiddenByGroup(page, *n)) continue;
        if (n->kind() == doc::NodeKind::Adjustment) return true;
        if (n->number("backgroundBlur", 0) > 0) return true;
        canvas::NodeEffects fx = canvas::readNodeEffects(*n);
        if (fx.backgroundBlur > 0 || fx.glass.tint || fx.glass.highlight > 0) return true;
    }
    return false;
}

// Everything but a layer blur, which a container can carry as an SVG filter.
bool needsRasterBesidesBlur(const doc::Node& n) {
    namespace dp = doc::paint;
    if (n.kind() == doc::NodeKind::Video || n.kind() == doc::NodeKind::Model3d) return true;
    canvas::NodeEffects fx = canvas::readNodeEffects(n);
    // Cleared so that any() reports the other effects alone; needsNodeRaster adds the blur back
    // for nodes that are not containers.
    fx.layerBlur = 0;
    if (fx.any()) return true;
    if (const doc::Json* a = n.get("adjustments"); a && doc::hasActiveAdjustments(*a)) return true;
    if (n.has("warpMesh") || n.has("perspectiveQuad") || n.has("perspectiveCorners")) return true;
    for (const dp::FillLayer& f : dp::readFillLayers(n.json())) {
        // A hidden fill does not force an image, whatever its kind.
        if (!f.visible) continue;
        dp::FillKind k = dp::classifyFill(f.fill);
        if (k == dp::FillKind::Angular || k == dp::FillKind::Diamond) return true;
        if (k == dp::FillKind::Image && (!f.imageId.empty() || !f.imageScaleMode.empty()))
            return true;
        if (!f.imageId.empty()) return true;
    }
    // An image node with neither field set can still go through writeShape.
    if (n.kind() == doc::NodeKind::Image) {
        if (n.has("fills") || n.has("imageScaleMode")) return true;
    }
    return false;
}

// The test for nodes that are not kept as groups: there a layer blur does call for an image.
// writeNode asks needsRasterBesidesBlur first for containers.
bool needsNodeRaster(const doc::Node& n) {
    return needsRasterBesidesBlur(n) || canvas::readNodeEffects(n).layerBlur > 0;
}

namespace {

// The viewBox starts at the box's own corner, so nodes keep their page coordinates and nothing has
// to be shifted to the origin.
std::string header(const doc::Rect& box) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(box.width) + "\" height=\"" +
           num(box.height) + "\" viewBox=\"" + num(box.x) + " " + num(box.y) + " " +
           num(box.width) + " " + num(box.height) + "\">";
}

std::string assemble(const doc::Rect& box, const std::string& background,
                     const wdetail::Writer& w) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + header(box) + "\n";
    if (!w.defs().empty()) {
        out += "<defs>\n";
        for (const std::string& d : w.defs())
            out += d + "\n";
        out += "</defs>\n";
    }
    // The background precedes the body because SVG paints in document order; after it, it would
    // cover the nodes.
    out += background;
    out += w.body();
    out += "</svg>\n";
    return out;
}

std::string backgroundRect(const doc::Rect& box, const std::string& colour) {
    return "<rect x=\"" + num(box.x) + "\" y=\"" + num(box.y) + "\" width=\"" + num(box.width) +
           "\" height=\"" + num(box.height) + "\" fill=\"" + escape(colour) + "\"/>\n";
}

} // namespace

// Tries the whole-page image first, and only when the page does not need it walks the nodes one by
// one.
Result<std::string> writePageSvg(const doc::PageDocument& page, const SvgWriteOptions& options) {
    doc::Rect box = doc::effectivePage(page);
    if (needsSceneRaster(page)) {
        // Without a scene renderer the export fails with its own error instead of leaving the
        // effects out.
        if (!options.hooks.rasterSceneOf) return Error{kSceneRendererRequired};
        auto png = options.hooks.rasterSceneOf(page, box);
        if (!png) return Error{kSceneRendererRequired};
        return header(box) + "\n<image data-zuv-raster=\"scene\" href=\"" + escape(*png) +
               "\" x=\"" + num(box.x) + "\" y=\"" + num(box.y) + "\" width=\"" + num(box.width) +
               "\" height=\"" + num(box.height) + "\"/>\n</svg>\n";
    }
    wdetail::Writer w(page, options.hooks, options.instances);
    // Must be set before writeContent, which reads it for blur regions and for leaving out a frame
    // clip equal to the page.
    w.exportBox = box;
    auto r = w.writeContent(nullptr);
    if (!r) return Error{r.error()};
    std::string bg;
    const std::string* colour = doc::stringField(page.header, "backgroundColor");
    // A canvas root gets no background, nor does a transparent export or a page whose colour is
    // absent, empty or "transparent".
    if (!page.isCanvasRoot() && !options.transparent && colour && *colour != "transparent" &&
        !colour->empty())
        bg = backgroundRect(box, *colour);
    return assemble(box, bg, w);
}

// Wraps the nodes in a temporary page so the same Writer can be used. Unlike writePageSvg it does
// not switch to a whole-scene image. Nodes whose parent is not in the list are written at the top
// level.
Result<std::string> writeNodesSvg(const std::vector<doc::NodePtr>& nodes,
                                  const NodesSvgOptions& options) {
    doc::PageDocument page;
    page.nodes = nodes;
    doc::Bounds b;
    std::unordered_set<std::string> ids;
    for (const doc::NodePtr& n : nodes) {
        ids.insert(n->id());
        // Groups add nothing to the bounds; the other nodes add two opposite corners of their
        // transformed box. Boxes of 20 x 20 at (10, 10) and 10 x 10 at (50, 10) together give a
        // box of 50 x 20 at (10, 10).
        if (n->isGroup()) continue;
        doc::Rect r = doc::transformedBounds(*n);
        b.add({r.x, r.y});
        b.add({r.x + r.width, r.y + r.height});
    }
    // With nothing added there are no bounds to read, so the drawing gets a 0 x 0 box.
    doc::Rect box = b.empty() ? doc::Rect{0, 0, 0, 0} : b.rect();
    page.header = {{"version", 2}, {"width", box.width}, {"height", box.height}};
    wdetail::Writer w(page, options.hooks, options.instances);
    auto r = w.writeContent(nullptr);
    if (!r) return Error{r.error()};
    std::string bg;
    if (!options.backgroundColor.empty() && options.backgroundColor != "transparent")
        bg = backgroundRect(box, options.backgroundColor);
    return assemble(box, bg, w);
}

// Collects the selected ids, then their descendants, then their clip bases. Ids not on the page
// are skipped, so a selection of unknown ids gives an empty drawing, not an error.
Result<std::string> getSelectedSvg(const doc::PageDocument& page,
                                   const std::vector<std::string>& selection,
                                   const NodesSvgOptions& options) {
    std::unordered_set<std::string> keep;
    for (const std::string& id : selection) {
        if (!page.find(id)) continue;
        keep.insert(id);
        for (const doc::NodePtr& d : doc::groupDescendants(page, id))
            keep.insert(d->id());
    }
    // Clip bases of what is kept go along, so the clips still apply.
    for (const doc::NodePtr& n : page.nodes)
        if (keep.count(n->id()) && n->clipTo()) keep.insert(*n->clipTo());
    std::vector<doc::NodePtr> nodes;
    // Goes through the page and not through the selection, so the nodes keep their stacking order
    // whatever order they were selected in.
    for (const doc::NodePtr& n : page.nodes)
        if (keep.count(n->id())) nodes.push_back(n);
    return writeNodesSvg(nodes, options);
}

Result<std::string> getNodeSvg(const doc::PageDocument& page, const std::string& id,
                               const NodesSvgOptions& options) {
    // Checked here because getSelectedSvg would skip the unknown id and return an empty drawing.
    if (!page.find(id)) return Error{doc::history::kNodeNotFound};
    return getSelectedSvg(page, {id}, options);
}

} // namespace zuv::io::svg
