// Vector nodes as SVG elements: rectangles, ellipses, outlines (paths, booleans, polygons,
// stars, tapered strokes), text and images, with their fills, strokes and transforms.

#include "svg_writer_impl.h"

#include "canvas/render/node_shape.h"
#include "canvas/render/tapered_stroke.h"
#include "canvas/render/node_effects.h"
#include "canvas/text/text_geometry.h"
#include "canvas/text/text_layout.h"
#include "canvas/text/text_style.h"
#include "document/geometry.h"
#include "document/paint/fill_layers.h"
#include "document/draw/arrowhead.h"
#include "document/paint/colour.h"
#include "document/paint/stroke_style.h"
#include "document/queries.h"

#include <cmath>

namespace zuv::io::svg::wdetail {

namespace dp = doc::paint;

namespace {

// Writes a vector, text or image node to body_ as SVG elements, pushing the masks it needs to
// defs_. writeShape is the entry: it sends text and images to their own writers, and for the rest
// gathers fills, strokes and arrowheads, then folds them into one element or paints them as a
// stack. Fills and uniform strokes pass through writeGeometry, which picks rect, ellipse or path
// for a ready-made attribute string. Rects and ellipses carry a transform attribute, while paths
// are mapped to page coordinates beforehand, so a path must not be given that transform again.
bool isClosedShape(const doc::Node& n) {
    // A path is closed if its outline says so. An open one gets no fill in writeShape, and its
    // uniform strokes are drawn centred whatever their alignment, as it has no inside.
    if (n.kind() == doc::NodeKind::Path) return canvas::nodeOutline(n).closed;
    return n.kind() != doc::NodeKind::Text;
}

// Returns a whole style attribute with its leading space, or nothing for normal blending, so an
// element that takes it must not be given a second style.
std::string blendStyle(const std::string& mode) {
    if (mode.empty() || mode == "source-over") return "";
    return " style=\"mix-blend-mode:" + escape(mode) + "\"";
}

} // namespace

std::string Writer::transformOf(const doc::Node& n) const {
    double cx = n.x() + n.width() / 2, cy = n.y() + n.height() / 2;
    // Flips are left out for images: an image node with flipH set still gets a scale of 1.
    bool image = n.kind() == doc::NodeKind::Image;
    bool flip = !image && (n.flipH() || n.flipV());
    if (n.shear() == 0 && !flip) {
        // Without shear or flip a rotation about the centre is enough, and an unrotated node needs
        // no attribute at all.
        if (n.rotation() == 0) return "";
        return " transform=\"rotate(" + num(n.rotation()) + " " + num(cx) + " " + num(cy) + ")\"";
    }
    // SVG applies the list from right to left: the centre moves to the origin, then come flip,
    // skew and rotation, and the centre moves back. A node at x 10 with width 100 turns and flips
    // about x 60, so its box stays centred there.
    return " transform=\"translate(" + num(cx) + " " + num(cy) + ") rotate(" + num(n.rotation()) +
           ") skewX(" + num(n.shear()) + ") scale(" + std::string(!image && n.flipH() ? "-1" : "1") +
           " " + std::string(!image && n.flipV() ? "-1" : "1") + ") translate(" + num(-cx) + " " +
           num(-cy) + ")\"";
}

std::vector<dp::StrokeLayer> Writer::strokesOf(const doc::Node& n) const {
    // As the painter does: shapes other than paths stroke inside unless told otherwise.
    std::vector<dp::StrokeLayer> layers = dp::readStrokeLayers(
        n.json(), isClosedShape(n), n.kind() != doc::NodeKind::Path);
    // Written as !(width > 0) so that NaN is dropped along with zero and negative widths; infinity
    // needs the separate test. Callers can therefore take an empty list to mean that nothing is
    // stroked.
    std::erase_if(layers, [](const dp::StrokeLayer& s) {
        return !(s.style.width > 0) || !std::isfinite(s.style.width) || dp::isNoPaint(s.paint) ||
               s.paint == "none";
    });
    // The dash setting belongs to the node, but the pattern is built from the width of the layer,
    // so two strokes of different widths get their own patterns.
    for (dp::StrokeLayer& s : layers)
        s.style.dashPattern = dp::buildDashPattern(n.get("strokeDash"), s.style.width);
    return layers;
}

std::string Writer::strokeAttributes(const doc::Node&, const dp::StrokeLayer& s,
                                     double widthScale) {
    double alpha = 1;
    std::string paint = paintRef(s.paint, alpha);
    // widthScale is 2 for strokes that a mask cuts in half, otherwise 1. It touches the width
    // alone: the dashes run along the same outline either way and keep their lengths.
    std::string a = " stroke=\"" + paint + "\" stroke-width=\"" + num(s.style.width * widthScale) +
                    "\"";
    a += " stroke-linecap=\"" + s.style.cap + "\" stroke-linejoin=\"" + s.style.join + "\"";
    if (s.style.join == "miter") a += " stroke-miterlimit=\"" + num(s.style.miterLimit) + "\"";
    if (!s.style.dashPattern.empty()) {
        std::string list;
        for (double d : s.style.dashPattern)
            list += (list.empty() ? "" : " ") + num(d);
        a += " stroke-dasharray=\"" + list + "\"";
    }
    // The colour's alpha and the layer's opacity multiply: 0.5 and 0.5 give 0.25. The node's own
    // opacity is not included, as writeShape puts it on the element or the group.
    double opacity = alpha * s.opacity;
    if (opacity < 1) a += " stroke-opacity=\"" + num(opacity) + "\"";
    return a;
}

// One stroke drawn on its own (the node has several fills or strokes, or this one is not
// centred or not uniform).
void Writer::writeStroke(const doc::Node& n, const dp::StrokeLayer& s) {
    if (s.style.widthProfile != "uniform") {
        // A stroke that narrows along its length is written as its filled outline.
        canvas::NodeOutline o = canvas::nodeOutline(n);
        canvas::Path area = canvas::strokeArea(o.path, canvas::strokeGeometryOf(s.style), 1);
        // The stroke is now an area, so its paint goes into fill and its alpha into fill-opacity.
        // The area is computed in the node's own space and then mapped to the page.
        double alpha = 1;
        std::string paint = paintRef(s.paint, alpha);
        alpha *= s.opacity;
        body_ += "<path d=\"" + pathData(area, canvas::nodeToPage(n)) + "\" fill=\"" + paint +
                 "\"" + (alpha < 1 ? " fill-opacity=\"" + num(alpha) + "\"" : "") + "/>";
        return;
    }
    if (s.style.align == "center" || !isClosedShape(n)) {
        writeGeometry(n, " fill=\"none\"" + strokeAttributes(n, s, 1));
        return;
    }
    // A centred stroke of twice the width, masked to the inside or the outside.
    std::string id = "stroke-mask-" + std::to_string(++counters_["strokeMask"]);
    // writeGeometry can only append to body_, so body_ is swapped for an empty string to catch the
    // shape for the mask, then swapped back. Anything written between the two swaps would end up
    // in the mask.
    std::string shape;
    std::swap(shape, body_);
    // An inside mask works by alpha, so the filled shape is what shows. An outside mask works by
    // luminance: black hides the shape and the white rectangle added below shows the rest.
    writeGeometry(n, s.style.align == "inside" ? " fill=\"#ffffff\"" : " fill=\"#000000\"");
    std::swap(shape, body_);
    doc::Rect b = doc::transformedBounds(n);
    // An outside stroke needs an explicit mask region, because the default one reaches just a
    // tenth of the box beyond it and would cut a thick stroke on a small shape. Width 4 gives a
    // margin of 10 on each side. An inside stroke stays within the box, so the default region will
    // do.
    double grow = s.style.width * 2 + 2;
    std::string def;
    if (s.style.align == "inside") {
        def = "<mask id=\"" + id + "\" mask-type=\"alpha\">" + shape + "</mask>";
    } else {
        def = "<mask id=\"" + id + "\" maskUnits=\"userSpaceOnUse\" x=\"" + num(b.x - grow) +
              "\" y=\"" + num(b.y - grow) + "\" width=\"" + num(b.width + 2 * grow) +
              "\" height=\"" + num(b.height + 2 * grow) + "\"><rect x=\"" + num(b.x - grow) +
              "\" y=\"" + num(b.y - grow) + "\" width=\"" + num(b.width + 2 * grow) +
              "\" height=\"" + num(b.height + 2 * grow) + "\" fill=\"#ffffff\"/>" + shape +
              "</mask>";
    }
    defs_.push_back(def);
    // The mask sits on a group and not on the shape, because the shape inside the mask already has
    // its own transform. On a rotated rect the mask would be turned a second time.
    body_ += "<g mask=\"url(#" + id + ")\">";
    // Width 4 is drawn as 8, half on either side of the outline, and the mask leaves the 4 on the
    // wanted side.
    writeGeometry(n, " fill=\"none\"" + strokeAttributes(n, s, 2));
    body_ += "</g>";
}

// As the painter draws them: closed heads filled with the first stroke's paint, barbs
// stroked like the line but never dashed.
void Writer::writeArrowheads(const doc::Node& n, const std::vector<doc::draw::ArrowheadPart>& heads,
                             const dp::StrokeLayer& stroke) {
    // Parts are gathered into two paths, so however many heads there are at most two elements are
    // written. The points are in node space and are mapped to the page when the path data is
    // written.
    canvas::Path filled, barbs;
    for (const doc::draw::ArrowheadPart& part : heads) {
        // A single point has no line to draw, and an empty part has no first point to move to.
        if (part.points.size() < 2) continue;
        canvas::Path& into = part.closed ? filled : barbs;
        into.moveTo(part.points[0].x, part.points[0].y);
        for (size_t i = 1; i < part.points.size(); ++i)
            into.lineTo(part.points[i].x, part.points[i].y);
        if (part.closed) into.close();
    }
    const canvas::Affine m = canvas::nodeToPage(n);
    if (!filled.empty()) {
        double alpha = 1;
        std::string paint = paintRef(stroke.paint, alpha);
        alpha *= stroke.opacity;
        body_ += "<path d=\"" + pathData(filled, m) + "\" fill=\"" + paint + "\"" +
                 (alpha < 1 ? " fill-opacity=\"" + num(alpha) + "\"" : "") + "/>";
    }
    if (!barbs.empty()) {
        // The layer is const and still belongs to the line, so the dashes are cleared on a copy.
        dp::StrokeLayer solid = stroke;
        solid.style.dashPattern.clear();
        body_ += "<path d=\"" + pathData(barbs, m) + "\" fill=\"none\"" +
                 strokeAttributes(n, solid, 1) + "/>";
    }
}

void Writer::writeRect(const doc::Node& n, const std::string& attrs) {
    std::array<double, 4> r = canvas::cornerRadiiOf(n.json(), n.width(), n.height());
    // One rx serves all four corners, so radii such as 8, 8, 0, 0 have to go out as a path. With
    // rx alone SVG uses the same value for ry.
    bool uniform = r[0] == r[1] && r[1] == r[2] && r[2] == r[3];
    if (uniform) {
        body_ += "<rect x=\"" + num(n.x()) + "\" y=\"" + num(n.y()) + "\" width=\"" +
                 num(n.width()) + "\" height=\"" + num(n.height()) + "\"";
        if (r[0] > 0) body_ += " rx=\"" + num(r[0]) + "\"";
        // `attrs` is appended as it stands, so it must begin with a space and must not contain a
        // transform.
        body_ += attrs + transformOf(n) + "/>";
        return;
    }
    writeOutline(n, attrs);
}

void Writer::writeEllipse(const doc::Node& n, const std::string& attrs) {
    body_ += "<ellipse cx=\"" + num(n.x() + n.width() / 2) + "\" cy=\"" +
             num(n.y() + n.height() / 2) + "\" rx=\"" + num(n.width() / 2) + "\" ry=\"" +
             num(n.height() / 2) + "\"" + attrs + transformOf(n) + "/>";
}

void Writer::writeOutline(const doc::Node& n, const std::string& attrs) {
    canvas::NodeOutline o = canvas::nodeOutline(n);
    // An empty outline writes nothing, so callers cannot count on an element having been added.
    if (o.path.empty()) return;
    // Rotation, shear and flips are already in the page-space points, which is why no transformOf
    // follows here as it does for rect and ellipse.
    canvas::Affine m = canvas::nodeToPage(n);
    std::string rule = o.rule == canvas::FillRule::EvenOdd ? " fill-rule=\"evenodd\"" : "";
    body_ += "<path d=\"" + pathData(o.path, m) + "\"" + rule + attrs + "/>";
}

// The shape's geometry with `attrs` (paint), by kind.
void Writer::writeGeometry(const doc::Node& n, const std::string& attrs) {
    // The presence of an arc or inner-radius field is enough to rule out <ellipse>, whatever its
    // value; the outline then supplies the form.
    bool plainEllipse = n.kind() == doc::NodeKind::Ellipse && !n.has("arcSweep") &&
                        !n.has("arcInnerRadius") && !n.has("innerRadius") && !n.has("sweepAngle");
    // Frames are drawn as rects. A `shape` field means another outline, so such a node takes the
    // path route.
    bool plainRect = (n.kind() == doc::NodeKind::Rect || n.isFrame()) && !n.has("shape");
    if (plainRect) writeRect(n, attrs);
    else if (plainEllipse) writeEllipse(n, attrs);
    else writeOutline(n, attrs);
}

Result<bool> Writer::writeShape(const doc::Node& n) {
    if (n.kind() == doc::NodeKind::Text) {
        writeText(n);
        return true;
    }
    if (n.kind() == doc::NodeKind::Image) return writeImage(n);
    double opacity = n.number("opacity", 1);
    std::string common = opacity < 1 ? " opacity=\"" + num(opacity) + "\"" : "";
    std::string blend = n.string("blendMode");
    std::vector<dp::FillLayer> fills = dp::readFillLayers(n.json());
    std::vector<const dp::FillLayer*> visible;
    // Hidden fills, open paths and layers without paint are sorted out here, so `visible` alone
    // decides below how many fills there are.
    if (!n.flag("fillHidden") && isClosedShape(n))
        for (const dp::FillLayer& f : fills)
            if (f.visible && dp::classifyFill(f.fill) != dp::FillKind::None) visible.push_back(&f);
    const std::vector<dp::StrokeLayer> strokes = strokesOf(n);
    // Just one uniform, centred stroke can share an element with the fill. An inside or outside
    // stroke needs a mask, which would cut the fill as well, and a tapered one is a separate
    // filled path.
    const bool plainStroke = strokes.size() == 1 && strokes[0].style.widthProfile == "uniform" &&
                             (strokes[0].style.align == "center" || !isClosedShape(n));
    // Heads take their paint from the first stroke, so a node without strokes has none.
    const std::vector<doc::draw::ArrowheadPart> heads =
        strokes.empty() ? std::vector<doc::draw::ArrowheadPart>{} : doc::draw::arrowheadsOf(n);
    bool several = visible.size() > 1 || strokes.size() > 1 || (!strokes.empty() && !plainStroke) ||
                   !heads.empty();
    // Opacity and blending must act on the finished stack. Two opaque fills written at 0.5 each
    // would cover 0.75 of what lies behind; inside one group at 0.5 they cover 0.5. A single
    // element needs no group, as its opacity already covers fill and stroke together.
    const bool wrap = several && (opacity < 1 || (!blend.empty() && blend != "source-over"));
    if (wrap) {
        body_ += "<g" + common + blendStyle(blend) + ">";
        common.clear();
    }
    auto fillAttrs = [&](const dp::FillLayer& f) {
        double alpha = 1;
        std::string paint = paintRef(f.fill, alpha);
        double o = alpha * f.opacity; // a lone `fill` layer carries `fillOpacity` already
        std::string a = " fill=\"" + paint + "\"";
        if (o < 1) a += " fill-opacity=\"" + num(o) + "\"";
        return a;
    };
    // An absent fill is written as "none", because SVG paints shapes black when the attribute is
    // missing.
    if (!several) {
        std::string a = visible.empty() ? " fill=\"none\"" : fillAttrs(*visible.front());
        std::string stroke =
            strokes.empty() ? " stroke=\"none\"" : strokeAttributes(n, strokes.front(), 1);
        writeGeometry(n, a + stroke + common + blendStyle(blend));
    } else {
        // Later elements cover earlier ones, so the order is fills, strokes, then arrowheads, and
        // must be kept.
        for (const dp::FillLayer* f : visible) {
            bool blended = f->blendMode != "source-over" && !f->blendMode.empty();
            if (blended) body_ += "<g" + blendStyle(f->blendMode) + ">";
            writeGeometry(n, fillAttrs(*f) + " stroke=\"none\"");
            if (blended) body_ += "</g>";
        }
        for (const dp::StrokeLayer& s : strokes)
            writeStroke(n, s);
        if (!heads.empty()) writeArrowheads(n, heads, strokes.front());
    }
    if (wrap) body_ += "</g>";
    return true;
}

void Writer::writeText(const doc::Node& n) {
    canvas::TextStyle s = canvas::readTextStyle(n);
    // Empty text, or text that lays out to no lines, leaves no element, not even its highlight.
    // The code below relies on there being a first line.
    if (s.text.isEmpty()) return;
    auto measurer = canvas::makeQtMeasurer(s);
    canvas::TextLayout layout = canvas::layoutText(s, *measurer);
    if (layout.lines.empty()) return;
    // Glyph outlines cost a layout of their own: only highlights and text on a path need them.
    const doc::Json* onPath = n.get("textPath");
    const std::string highlight = n.string("highlight");
    const bool needsGeometry = (onPath && onPath->is_object()) ||
                               (!highlight.empty() && highlight != "transparent");
    canvas::TextGeometry geometry = needsGeometry ? canvas::textGeometry(n) : canvas::TextGeometry{};
    double alpha = 1;
    std::string fill = n.string("fill", "#000000");
    // Empty and transparent fills become "none" here, before paintRef; a missing fill is black.
    std::string paint = fill.empty() || fill == "transparent" ? "none" : paintRef(fill, alpha);
    double opacity = n.number("opacity", 1);
    // Transform, opacity and blending go on the group, so highlight bands and glyphs turn and fade
    // as one. The coordinates inside are therefore untransformed, the node's x and y plus local
    // offsets.
    std::string group = "<g" + transformOf(n);
    if (opacity < 1) group += " opacity=\"" + num(opacity) + "\"";
    body_ += group + blendStyle(n.string("blendMode")) + ">";
    // Highlight bands go behind the lines.
    if (!highlight.empty() && highlight != "transparent") {
        double ha = 1;
        std::string hp = paintRef(highlight, ha);
        for (const QRectF& r : geometry.highlights)
            body_ += "<rect x=\"" + num(n.x() + r.x()) + "\" y=\"" + num(n.y() + r.y()) +
                     "\" width=\"" + num(r.width()) + "\" height=\"" + num(r.height()) +
                     "\" fill=\"" + hp + "\"" + (ha < 1 ? " fill-opacity=\"" + num(ha) + "\"" : "") + "/>";
    }
    // Lines are joined with spaces for the title, which gives text on a path a readable form
    // beside its glyph outlines.
    std::string content;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        if (i) content += ' ';
        content += layout.lines[i].toStdString();
    }
    double fo = alpha * n.number("fillOpacity", 1);
    if (onPath && onPath->is_object()) {
        // Text on a path: the glyphs as the painter places them, the text kept as a title.
        canvas::Path glyphs = canvas::Path::fromQt(geometry.glyphs);
        body_ += "<path d=\"" + pathData(glyphs, canvas::Affine::translation(n.x(), n.y())) +
                 "\" fill=\"" + paint + "\"" + (fo < 1 ? " fill-opacity=\"" + num(fo) + "\"" : "") +
                 "><title>" + escape(content) + "</title></path></g>";
        return;
    }
    std::string anchor = s.align == "center" ? "middle" : s.align == "right" ? "end" : "start";
    // x has to match the anchor. For x 10 and width 200, centred text is anchored at 110,
    // right-aligned text at 210 and the rest at 10.
    double x = s.align == "center" ? n.x() + n.width() / 2 : s.align == "right" ? n.x() + n.width() : n.x();
    double step = layout.lineStep > 0 ? layout.lineStep : canvas::lineStepOf(s);
    // SVG places text by its baseline, so the first line is set one font size below the top: y 20
    // with size 16 gives 36.
    double y = n.y() + s.fontSize;
    std::string a = "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-family=\"" +
                    escape(s.fontFamily) + "\" font-size=\"" + num(s.fontSize) +
                    "\" font-weight=\"" + escape(s.fontWeight) + "\" fill=\"" + paint +
                    "\" text-anchor=\"" + anchor + "\"";
    if (s.letterSpacing != 0) a += " letter-spacing=\"" + num(s.letterSpacing) + "\"";
    if (s.italic) a += " font-style=\"italic\"";
    if (s.underline) a += " text-decoration=\"underline\"";
    if (s.vertical) a += " writing-mode=\"tb\"";
    if (fo < 1) a += " fill-opacity=\"" + num(fo) + "\"";
    std::string stroke = n.string("stroke");
    double sw = n.number("strokeWidth", 0);
    // Text reads its stroke fields directly and does not go through strokesOf. With paint-order
    // the fill is painted over the stroke, so the inner half of the stroke does not thin the
    // letters.
    if (!stroke.empty() && stroke != "transparent" && sw > 0 && !n.flag("strokeHidden")) {
        double sa = 1;
        a += " stroke=\"" + paintRef(stroke, sa) + "\" stroke-width=\"" + num(sw) +
             "\" stroke-linejoin=\"round\" paint-order=\"stroke fill\"";
        double so = sa * n.number("strokeOpacity", 1);
        if (so < 1) a += " stroke-opacity=\"" + num(so) + "\"";
    }
    if (const doc::Json* shadow = n.get("shadow"); shadow && shadow->is_object()) {
        if (auto sh = canvas::readTextShadow(n)) {
            // The shadow colour is premultiplied ARGB.
            uint32_t c = sh->colour, al = c >> 24;
            // Division by alpha restores the plain colour: channel 64 at alpha 128 becomes 64 *
            // 255 / 128 = 127. Zero alpha would divide by zero and gives "0"; the cap holds
            // channels to 255.
            auto channel = [&](int shift) {
                return al ? std::to_string(std::min(255u, ((c >> shift) & 255u) * 255u / al)) : "0";
            };
            // This style attribute does not clash with the one from blendStyle, which went on the
            // group.
            a += " style=\"filter:drop-shadow(" + num(sh->offsetX) + "px " + num(sh->offsetY) +
                 "px " + num(sh->blur / 2) + "px rgba(" + channel(16) + "," + channel(8) + "," +
                 channel(0) + "," + num(al / 255.0) + "))\"";
        }
    }
    body_ += a + ">" + escape(layout.lines[0].toStdString());
    // For horizontal text x is repeated, so each line starts at the anchor again, while dy adds up
    // from line to line: with a first baseline at 36 and a step of 20 the next ones are 56 and 76.
    for (size_t i = 1; i < layout.lines.size(); ++i) {
        std::string d = s.vertical ? " dx=\"" + num(-step) + "\" dy=\"0\"" : " dy=\"" + num(step) + "\"";
        body_ += "<tspan x=\"" + num(x) + "\"" + d + ">" + escape(layout.lines[i].toStdString()) +
                 "</tspan>";
    }
    body_ += "</text></g>";
}

Result<bool> Writer::writeImage(const doc::Node& n) {
    std::string href;
    // The hook's bitmap wins over `src`, which also steps in when the hook answers with an empty
    // string. With neither, the node is skipped and the write still counts as a success.
    if (hooks_.bitmapOf)
        if (auto url = hooks_.bitmapOf(n)) href = *url;
    if (href.empty()) href = n.string("src");
    if (href.empty()) return true; // nothing to show
    double opacity = n.number("opacity", 1);
    std::string attrs = opacity < 1 ? " opacity=\"" + num(opacity) + "\"" : "";
    attrs += blendStyle(n.string("blendMode"));
    std::string maskAttr;
    if (n.has("maskId") && n.get("maskId")->is_string() && hooks_.maskOf) {
        if (auto mask = hooks_.maskOf(n)) {
            std::string id = "mask-" + n.id();
            // The mask is alpha-based, so the mask bitmap's transparency decides what shows and
            // its colours do not matter. It is stretched over the node's box like the image
            // itself.
            defs_.push_back("<mask id=\"" + escape(id) + "\" mask-type=\"alpha\"><image href=\"" +
                            escape(*mask) + "\" x=\"" + num(n.x()) + "\" y=\"" + num(n.y()) +
                            "\" width=\"" + num(n.width()) + "\" height=\"" + num(n.height()) +
                            "\" preserveAspectRatio=\"none\"/></mask>");
            maskAttr = " mask=\"url(#" + escape(id) + ")\"";
        }
    }
    // Mask and transform share one group here, unlike in writeStroke: the mask is laid out on the
    // untransformed box and has to turn with the image.
    body_ += "<g" + maskAttr + attrs + transformOf(n) + ">";
    const doc::Json* crop = n.get("crop");
    auto cx = crop ? doc::finiteNumber(*crop, "x") : std::nullopt;
    auto cy = crop ? doc::finiteNumber(*crop, "y") : std::nullopt;
    auto cw = crop ? doc::finiteNumber(*crop, "width") : std::nullopt;
    auto ch = crop ? doc::finiteNumber(*crop, "height") : std::nullopt;
    // All four crop numbers must be finite and the size positive, otherwise the whole image is
    // used. A crop of 200 by 100 at 100, 50 on a 400 by 200 box is shown at twice its size.
    // Without a natural size the image is taken to end where the crop ends, here at 300 by 150.
    if (cx && cy && cw && ch && *cw > 0 && *ch > 0) {
        // The crop, in the image's own pixels, is the viewBox of a viewport on the box.
        body_ += "<svg x=\"" + num(n.x()) + "\" y=\"" + num(n.y()) + "\" width=\"" +
                 num(n.width()) + "\" height=\"" + num(n.height()) + "\" viewBox=\"" + num(*cx) +
                 " " + num(*cy) + " " + num(*cw) + " " + num(*ch) +
                 "\" preserveAspectRatio=\"none\"><image href=\"" + escape(href) +
                 "\" x=\"0\" y=\"0\" width=\"" + num(n.number("naturalWidth", *cx + *cw)) +
                 "\" height=\"" + num(n.number("naturalHeight", *cy + *ch)) +
                 "\" preserveAspectRatio=\"none\"/></svg>";
    } else {
        // Uncropped, the image fills the box exactly, with its proportions given up where they
        // differ.
        body_ += "<image href=\"" + escape(href) + "\" x=\"" + num(n.x()) + "\" y=\"" + num(n.y()) +
                 "\" width=\"" + num(n.width()) + "\" height=\"" + num(n.height()) +
                 "\" preserveAspectRatio=\"none\"/>";
    }
    body_ += "</g>";
    return true;
}

} // namespace zuv::io::svg::wdetail
