/*
 * Turns SVG text into a flat list of editor nodes in paint order. parseSvgStringToNodes scans the
 * text and may validate the tree; Reader::run then indexes ids, reads the style sheets, fixes the
 * page size and walks the tree. A Context passed down by value carries matrix, style, viewport,
 * parent and clip, while new records go wherever out_ points, which clips and viewports redirect
 * for a while to collect their content. Groups are written with a placeholder box that
 * finishGroups fills in before the records become nodes. Reaching the work limit stops the walk
 * but keeps what was read.
 */
#include "svg_reader.h"

#include "svg_reader_impl.h"
#include "svg_validate.h"

#include "document/builders.h"
#include "document/ids.h"

#include <algorithm>
#include <cmath>

namespace zuv::io::svg {

namespace detail {

namespace {

// Presentation attributes that take part in the cascade.
constexpr std::string_view kPresentation[] = {
    "fill", "fill-opacity", "fill-rule", "stroke", "stroke-width", "stroke-opacity",
    "stroke-linecap", "stroke-linejoin", "stroke-dasharray", "stroke-miterlimit", "opacity",
    "color", "display", "visibility", "font-size", "font-family", "font-weight", "font-style",
    "letter-spacing", "text-anchor", "text-decoration", "clip-path", "mask", "filter",
    "mix-blend-mode", "mask-type", "stop-color", "stop-opacity", "overflow"};

// Elements whose subtrees draw only when referenced.
bool isReferencedOnly(std::string_view n) {
    // Element and attribute names are compared in lower case throughout the reader, hence
    // "clippath" and "viewbox".
    return n == "defs" || n == "clippath" || n == "mask" || n == "symbol" || n == "metadata" ||
           n == "lineargradient" || n == "radialgradient" || n == "pattern" || n == "filter" ||
           n == "style" || n == "title" || n == "desc" || n == "marker" || n == "script" ||
           n == "foreignobject";
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

std::optional<double> number(const std::string* v) {
    if (!v) return std::nullopt;
    return parseNumber(*v);
}

// Numbers go to the nearest hundred from 100 to 900: 450 gives "500", 1000 gives "900", and 350
// rounds to 400, which is written "normal". "bolder" and "lighter" map to fixed weights whatever
// the parent has; text that cannot be read keeps the parent's weight.
std::string fontWeightOf(std::string_view v, const std::string& parent) {
    std::string w = lowerAscii(trim(v));
    if (w == "bold") return "700";
    if (w == "normal") return "normal";
    if (w == "bolder") return "800";
    if (w == "lighter") return "300";
    if (auto n = parseNumber(w)) {
        double r = std::clamp(std::round(*n / 100) * 100, 100.0, 900.0);
        return r == 400 ? "normal" : std::to_string(int(r));
    }
    return parent;
}

Paint paintOf(const std::string& raw) {
    std::string v = trim(raw);
    std::string l = lowerAscii(v);
    if (l == "none") return {Paint::Kind::None, {}, {}};
    if (l == "currentcolor") return {Paint::Kind::Current, {}, {}};
    if (l.rfind("url(", 0) == 0) {
        size_t close = v.find(')');
        // What follows the bracket is the paint to use if the reference fails: "url(#g) red" gives
        // the id g and the fallback "red". It is cut from `v`, not from the lower-cased copy,
        // because ids are case-sensitive.
        std::string fallback = close == std::string::npos ? "" : trim(v.substr(close + 1));
        if (auto id = localUrlReference(v)) return {Paint::Kind::Ref, *id, fallback};
        return {Paint::Kind::Ref, {}, fallback}; // external: never fetched
    }
    if (auto c = parseSvgColour(v)) return {Paint::Kind::Colour, *c, {}};
    return {Paint::Kind::Unset, {}, {}}; // unreadable: inherited value stays
}

} // namespace

bool isElement(const SvgElement& e) { return e.name != "#text"; }

// The geometric mean of the two axis scales: 2 by 8 gives 4. Rotation and mirroring do not change
// it.
double ctmScale(const Matrix& m) { return std::sqrt(std::abs(m.determinant())); }

// The last value of a property wins. A sheet's rule beats a presentation attribute, and a
// `style` declaration beats the sheet, as in SVG; but an attribute beats the element's own
// `style` declaration (markup the editor wrote relies on that), so an attribute that the
// `style` attribute also sets comes once more at the end.
Properties::Properties(const SvgElement& e, const StyleSheet& sheet) {
    for (const auto& [k, v] : e.attributes)
        if (std::find(std::begin(kPresentation), std::end(kPresentation), k) !=
            std::end(kPresentation))
            values_.emplace_back(k, v);
    const size_t attributes = values_.size();
    Declarations rules = sheet.match(e);
    values_.insert(values_.end(), rules.begin(), rules.end());
    if (const std::string* style = e.attribute("style")) {
        Declarations d = parseDeclarations(*style);
        values_.insert(values_.end(), d.begin(), d.end());
        // With the attribute fill red, a sheet rule green and a style declaration blue, the list
        // becomes red, green, blue, red, and get() answers red. Without the style declaration it
        // ends at green. The count was taken before the rules were added, so only attributes are
        // repeated.
        for (size_t i = 0; i < attributes; ++i)
            if (std::any_of(d.begin(), d.end(), [&](const auto& kv) {
                    return kv.first == values_[i].first;
                }))
                values_.push_back(values_[i]);
    }
}

// Searches from the back, which is what makes the last value win. The pointer leads into values_
// and lasts no longer than this object.
const std::string* Properties::get(std::string_view name) const {
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
        if (it->first == name) return &it->second;
    return nullptr;
}

void Reader::warn(const char* code) {
    if (warned_.insert(code).second) warnings_.emplace_back(code);
}

bool Reader::spend() {
    if (stopped_) return false;
    // Visits are counted, not elements, because `use` elements that refer to each other's groups
    // can turn a small file into an enormous walk. Once stopped_ is set, later calls fail at once.
    if (++work_ > o_.maxWork || nodes_.size() >= o_.maxNodes) {
        stopped_ = true;
        warn(kWarnWorkLimit);
        return false;
    }
    return true;
}

void Reader::indexIds() {
    for (size_t i = 0; i < tree_.elements.size(); ++i)
        if (const std::string* id = tree_.elements[i].attribute("id"))
            ids_.emplace(*id, int(i)); // first wins
}

void Reader::readStyleSheets() {
    // Sheets are gathered from the whole tree before anything is drawn, so a style element at the
    // end of the file also applies to what comes before it.
    sheet_.setTree(&tree_);
    for (const SvgElement& e : tree_.elements) {
        if (e.name != "style") continue;
        std::string css;
        for (int c : e.children)
            if (tree_.at(c).name == "#text") css += tree_.at(c).text;
        if (!sheet_.add(css)) warn(kWarnExternalReference);
    }
}

Style Reader::cascade(const SvgElement&, const Properties& p, const Style& parent,
                      const Viewport& vp) const {
    // Starting from the parent's style means that a missing property, or a paint or length that
    // cannot be read, leaves the inherited value. The order below matters: `color` comes before
    // the paints, and the font size before the letter spacing.
    Style s = parent;
    if (const std::string* v = p.get("color"))
        if (auto c = parseSvgColour(*v)) s.colour = *c;
    if (const std::string* v = p.get("fill")) {
        Paint paint = paintOf(*v);
        if (paint.kind != Paint::Kind::Unset) s.fill = paint;
        // currentColor is turned into a plain colour here, using the `color` this element has just
        // been given.
        if (paint.kind == Paint::Kind::Current) s.fill = {Paint::Kind::Colour, s.colour, {}};
    }
    if (const std::string* v = p.get("stroke")) {
        Paint paint = paintOf(*v);
        if (paint.kind != Paint::Kind::Unset) s.stroke = paint;
        if (paint.kind == Paint::Kind::Current) s.stroke = {Paint::Kind::Colour, s.colour, {}};
    }
    if (auto v = number(p.get("fill-opacity"))) s.fillOpacity = clamp01(*v);
    if (auto v = number(p.get("stroke-opacity"))) s.strokeOpacity = clamp01(*v);
    if (const std::string* v = p.get("opacity")) {
        // A percentage is allowed by CSS.
        if (auto n = parseNumber(*v))
            s.opacity = clamp01(v->find('%') != std::string::npos ? *n / 100 : *n);
    }
    // In SVG, percentages of a length without a direction refer to the viewport's diagonal divided
    // by the square root of two: for 300 x 400 the base is about 353.55, so 10% is about 35.36.
    LengthContext diag{std::sqrt((vp.width * vp.width + vp.height * vp.height) / 2),
                       parent.fontSize};
    if (const std::string* v = p.get("stroke-width"))
        if (auto n = parseLength(*v, diag); n && *n >= 0) s.strokeWidth = *n;
    if (const std::string* v = p.get("fill-rule")) {
        std::string r = lowerAscii(trim(*v));
        if (r == "evenodd" || r == "nonzero") s.fillRule = r;
    }
    if (const std::string* v = p.get("stroke-linecap")) {
        std::string c = lowerAscii(trim(*v));
        if (c == "butt" || c == "round" || c == "square") s.cap = c;
    }
    if (const std::string* v = p.get("stroke-linejoin")) {
        std::string j = lowerAscii(trim(*v));
        if (j == "miter-clip" || j == "arcs") j = "miter";
        if (j == "miter" || j == "round" || j == "bevel") s.join = j;
    }
    if (auto v = number(p.get("stroke-miterlimit")); v && *v >= 1) s.miterLimit = *v;
    if (const std::string* v = p.get("stroke-dasharray")) {
        std::string d = lowerAscii(trim(*v));
        if (d == "none" || d.empty()) {
            s.dash = nullptr;
        } else {
            std::vector<double> list = parseNumberList(d, 64);
            bool usable = !list.empty() &&
                          std::all_of(list.begin(), list.end(), [](double x) { return x >= 0; }) &&
                          std::any_of(list.begin(), list.end(), [](double x) { return x > 0; });
            // "5 3" is kept as a list of numbers. A list that is empty, all zeros or has a
            // negative entry describes no pattern, and the plain "dashed" style takes its place.
            s.dash = usable ? Json(list) : Json("dashed");
        }
    }
    if (const std::string* v = p.get("font-size")) {
        // Relative sizes refer to the parent's font size, not to the size being set.
        LengthContext fc{parent.fontSize, parent.fontSize};
        if (auto n = parseLength(*v, fc); n && *n > 0) s.fontSize = *n;
    }
    if (const std::string* v = p.get("font-family")) {
        std::string f;
        for (char c : *v)
            if (c != '"' && c != '\'') f.push_back(c);
        f = trim(f);
        if (!f.empty()) s.fontFamily = f;
    }
    if (const std::string* v = p.get("font-weight")) s.fontWeight = fontWeightOf(*v, s.fontWeight);
    if (const std::string* v = p.get("font-style")) {
        std::string st = lowerAscii(trim(*v));
        s.italic = st == "italic" || st == "oblique";
    }
    if (const std::string* v = p.get("letter-spacing")) {
        // Uses the element's new font size: under a parent of 10, a font size of 2em gives 20, and
        // a spacing of 0.1em then gives 2.
        LengthContext fc{s.fontSize, s.fontSize};
        if (auto n = parseLength(*v, fc)) s.letterSpacing = *n;
        else if (lowerAscii(trim(*v)) == "normal") s.letterSpacing = 0;
    }
    if (const std::string* v = p.get("text-anchor")) {
        std::string a = lowerAscii(trim(*v));
        if (a == "start" || a == "middle" || a == "end") s.anchor = a;
    }
    if (const std::string* v = p.get("text-decoration"))
        s.underline = lowerAscii(*v).find("underline") != std::string::npos;
    if (const std::string* v = p.get("mix-blend-mode")) {
        std::string b = lowerAscii(trim(*v));
        s.blend = b == "normal" ? "" : b;
    }
    if (const std::string* v = p.get("visibility")) {
        std::string vis = lowerAscii(trim(*v));
        s.visible = !(vis == "hidden" || vis == "collapse");
    }
    return s;
}

Matrix Reader::ownTransform(const SvgElement& e) const {
    const std::string* t = e.attribute("transform");
    return t ? parseTransform(*t) : Matrix{};
}

// The fallback serves both a missing attribute and one that cannot be read. `base` is the length
// that 100% stands for.
double Reader::length(const SvgElement& e, std::string_view key, double base, double fallback,
                      const Style& s) const {
    const std::string* v = e.attribute(key);
    if (!v) return fallback;
    return parseLength(*v, {base, s.fontSize}).value_or(fallback);
}

// Appends a group and returns its id, which the caller puts in Context::parentId before walking
// the members. The group therefore comes before its members in the list, an order finishGroups
// depends on. Its position and size are placeholders until then.
std::string Reader::addGroup(const std::string& name, const Context& ctx, double layerBlur) {
    Json o = {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"name", name}};
    if (!ctx.parentId.empty()) o["parentId"] = ctx.parentId;
    doc::NodePtr g = doc::createGroupNode(o);
    Json record = g->json();
    if (layerBlur > 0) record["layerBlur"] = layerBlur;
    record["svgGroupPending"] = true; // box set once its members are known
    std::string id = record["id"].get<std::string>();
    out_->push_back(std::move(record));
    return id;
}

void Reader::walk(int index, const Context& ctx) {
    if (!spend()) return;
    const SvgElement& e = tree_.at(index);
    if (!isElement(e) || isReferencedOnly(e.name)) return;
    if (active_[size_t(index)]) return; // already being walked: a `use` cycle ends here
    Properties p(e, sheet_);
    if (const std::string* d = p.get("display"); d && lowerAscii(trim(*d)) == "none") return;
    // The mark is set only while this subtree is being walked, so an element that refers to itself
    // is stopped, but two `use` elements side by side can both draw the same target.
    active_[size_t(index)] = 1;
    walkClipped(index, ctx, p, 0);
    active_[size_t(index)] = 0;
}

// Stage 0 handles clip-path, stage 1 mask, stage 2 the element itself. Each reference
// wraps what follows: the nodes are read first (with a base id reserved), then the base is
// built from the referenced content and placed before them. Elements without a usable
// reference go straight on, so a deep tree of plain elements costs one small frame a level.
void Reader::walkClipped(int index, const Context& ctx, const Properties& p, int stage) {
    for (; stage < 2; ++stage) {
        const char* key = stage == 0 ? "clip-path" : "mask";
        const std::string* ref = p.get(key);
        if (!ref || lowerAscii(trim(*ref)) == "none") continue;
        auto id = localUrlReference(*ref);
        if (!id) {
            if (isExternalUrl(*ref)) warn(kWarnExternalReference);
            continue;
        }
        auto it = ids_.find(*id);
        const char* want = stage == 0 ? "clippath" : "mask";
        // A reference to a missing id, to another kind of element or to a clip already being
        // walked is ignored, and the element is drawn without it. The last test ends clips whose
        // content refers back to them.
        if (it == ids_.end() || tree_.at(it->second).name != want || active_[size_t(it->second)])
            continue;
        return walkWithClip(index, ctx, p, stage, it->second);
    }
    walkElement(index, ctx, p);
}

void Reader::walkWithClip(int index, const Context& ctx, const Properties& p, int stage, int ref) {
    const SvgElement& e = tree_.at(index);
    Context inner = ctx;
    inner.ctm = ctx.ctm * ownTransform(e);
    // The id is chosen before the base exists: the content must name it in clipTo, while the base
    // may need the bounds of that content first.
    std::string baseId = doc::newId();
    inner.clipTo = baseId;
    std::vector<Json> content, *outer = out_;
    out_ = &content;
    // Keeps the matrix without the element's own transform, because walkElement and walkUse
    // multiply it in themselves. `inner` already includes it and serves the clip, whose user space
    // is that of the element.
    Context element = ctx;
    element.clipTo = baseId;
    walkClipped(index, element, p, stage + 1);
    out_ = outer;
    doc::Bounds span;
    for (const Json& n : content) {
        // A group still has its placeholder box, which would stretch the bounds to the page
        // origin.
        if (n.value("kind", "") == "group") continue;
        span.add({n["x"].get<double>(), n["y"].get<double>()});
        span.add({n["x"].get<double>() + n["width"].get<double>(),
                  n["y"].get<double>() + n["height"].get<double>()});
    }
    if (content.empty()) return;
    active_[size_t(ref)] = 1;
    bool built = buildClipBase(ref, stage == 1, ctx, baseId, span.rect(), inner);
    active_[size_t(ref)] = 0;
    if (!built) return; // an empty clip shows nothing
    for (Json& n : content)
        out_->push_back(std::move(n));
}

bool Reader::buildClipBase(int refIndex, bool isMask, const Context& outer,
                           const std::string& baseId, const doc::Rect& box,
                           const Context& element) {
    const SvgElement& ref = tree_.at(refIndex);
    Context c;
    c.viewport = outer.viewport;
    c.ctm = element.ctm;
    const std::string* units = ref.attribute(isMask ? "maskcontentunits" : "clippathunits");
    if (units && lowerAscii(trim(*units)) == "objectboundingbox")
        c.ctm = Matrix::translate(box.x, box.y) * Matrix::scale(box.width, box.height);
    c.ctm = c.ctm * ownTransform(ref);
    c.style = Style{};
    std::vector<Json> shapes, *saved = out_;
    out_ = &shapes;
    // Goes straight to the children, since walk() would turn the clipPath or mask itself away as
    // an element that draws only when referenced.
    walkChildren(refIndex, c);
    out_ = saved;
    // Only shapes clip: groups made inside the clip content are flattened.
    std::vector<Json> members;
    for (Json& s : shapes)
        if (s.value("kind", "") != "group") {
            s.erase("parentId");
            s.erase("clipTo");
            members.push_back(std::move(s));
        }
    if (members.empty()) return false;
    Json base;
    if (members.size() == 1) {
        base = std::move(members.front());
        // The single shape is now the base itself, so the loop at the end must find no operands to
        // add.
        members.clear();
    } else {
        std::vector<doc::NodePtr> nodes;
        for (const Json& m : members)
            if (auto n = doc::Node::make(m)) nodes.push_back(n);
        if (nodes.empty()) return false;
        base = doc::createBooleanNode(nodes, isMask ? "subtract" : "union")->json();
    }
    base["id"] = baseId;
    base["maskBase"] = true;
    const std::string* fill = doc::stringField(base, "fill");
    if (!fill || *fill == "transparent" || *fill == "none") base["fill"] = "#ffffff";
    // The base gives its shape; drawn, it must not show.
    base["fillOpacity"] = 0;
    base["stroke"] = "transparent";
    base["strokeWidth"] = 0;
    base.erase("opacity");
    if (isMask) {
        const std::string* t = ref.attribute("mask-type");
        Properties p(ref, sheet_);
        if (const std::string* v = p.get("mask-type")) t = v;
        base["maskType"] = t && lowerAscii(trim(*t)) == "alpha" ? "alpha" : "luminance";
    }
    // Clips form a chain. For an element with clip-path and mask, stage 0 reserves A and stage 1
    // reserves B: the shapes get clipTo B, base B gets A, and base A gets the clip that surrounds
    // the element.
    if (!outer.clipTo.empty()) base["clipTo"] = outer.clipTo;
    if (!outer.parentId.empty()) base["parentId"] = outer.parentId;
    // The order is base, then its operands, then, back in walkWithClip, the content it clips.
    out_->push_back(std::move(base));
    for (Json& m : members) {
        m["parentId"] = baseId;
        out_->push_back(std::move(m));
    }
    return true;
}

void Reader::walkChildren(int index, const Context& ctx) {
    for (int child : tree_.at(index).children) {
        if (stopped_) return;
        walk(child, ctx);
    }
}

void Reader::walkElement(int index, const Context& ctx, const Properties& p) {
    const SvgElement& e = tree_.at(index);
    Context c = ctx;
    c.style = cascade(e, p, ctx.style, ctx.viewport);
    const std::string& n = e.name;
    if (n == "svg") return walkViewport(index, c, std::nullopt, std::nullopt, false);
    if (n == "use") return walkUse(index, c);
    // `svg` and `use` have returned before this point. walkUse applies the transform itself, so
    // doing it earlier would apply it twice to a `use`.
    c.ctm = ctx.ctm * ownTransform(e);
    if (n == "g" || n == "a") {
        double blur = 0;
        if (o_.preserveGaussianBlur)
            if (const std::string* f = p.get("filter"))
                if (auto fid = localUrlReference(*f)) {
                    auto it = ids_.find(*fid);
                    if (it != ids_.end())
                        for (int k : tree_.at(it->second).children)
                            if (tree_.at(k).name == "fegaussianblur") {
                                // Two deviations are reduced to one radius by their geometric mean
                                // and brought to page scale: "4 9" gives 6, and at a scale of 2
                                // the blur is 12.
                                auto sd = parseNumberList(
                                    tree_.at(k).attribute("stddeviation")
                                        ? *tree_.at(k).attribute("stddeviation")
                                        : std::string(),
                                    2);
                                if (!sd.empty())
                                    blur = (sd.size() > 1 ? std::sqrt(sd[0] * sd[1]) : sd[0]) *
                                           ctmScale(c.ctm);
                            }
                }
        const std::string* id = e.attribute("id");
        // A blur gets a group at any depth, because the effect has to sit on one node. A `g` with
        // just an id gets one only outside another created group, unless named groups are to be
        // preserved; otherwise its children join the current parent.
        if (blur > 0) {
            c.parentId = addGroup("Blur", c, blur);
            c.inCreatedGroup = true;
        } else if (n == "g" && id && !id->empty() &&
                   (!ctx.inCreatedGroup || o_.preserveNamedGroups)) {
            c.parentId = addGroup(*id, c, 0);
            c.inCreatedGroup = true;
        }
        return walkChildren(index, c);
    }
    if (n == "switch") {
        for (int child : e.children)
            if (isElement(tree_.at(child)) && tree_.at(child).name != "foreignobject") {
                walk(child, c);
                break;
            }
        return;
    }
    // Tested only after the containers have been handled, because a child of a hidden group can
    // make itself visible again. Text goes through for the same reason: a span inside it may do
    // so.
    if (!c.style.visible && n != "text") return;
    if (isShapeElement(n)) return shape(index, c);
    if (n == "text") return text(index, c);
    if (n == "image") return image(index, c);
}

void Reader::walkUse(int index, const Context& ctx) {
    const SvgElement& e = tree_.at(index);
    const std::string* href = e.attribute("href");
    if (!href) return;
    std::string h = trim(*href);
    if (h.empty() || h[0] != '#') {
        warn(kWarnExternalReference);
        return;
    }
    auto it = ids_.find(h.substr(1));
    if (it == ids_.end()) return;
    Context c = ctx;
    double x = length(e, "x", ctx.viewport.width, 0, ctx.style);
    double y = length(e, "y", ctx.viewport.height, 0, ctx.style);
    // x and y act inside the element's own transform: with scale(2) and x = 5, the target's origin
    // moves by 10.
    c.ctm = ctx.ctm * ownTransform(e) * Matrix::translate(x, y);
    const SvgElement& target = tree_.at(it->second);
    if (target.name == "symbol" || target.name == "svg") {
        // The target is entered without going through walk(), so the work count and the cycle test
        // are repeated here.
        if (!spend() || active_[size_t(it->second)]) return;
        std::optional<double> w, hh;
        // Left empty when the attribute is absent, so that walkViewport uses the target's own
        // width instead of a zero.
        if (e.attribute("width")) w = length(e, "width", ctx.viewport.width, 0, ctx.style);
        if (e.attribute("height")) hh = length(e, "height", ctx.viewport.height, 0, ctx.style);
        Properties p(target, sheet_);
        Context sc = c;
        sc.style = cascade(target, p, c.style, c.viewport);
        active_[size_t(it->second)] = 1;
        walkViewport(it->second, sc, w, hh, target.name == "symbol");
        active_[size_t(it->second)] = 0;
        return;
    }
    // A referenced shape is walked even inside <defs>: defs only keeps it from drawing
    // where it is written.
    if (!spend() || active_[size_t(it->second)] || !isElement(target)) return;
    if (target.name == "defs" || target.name == "clippath" || target.name == "mask") return;
    Properties p(target, sheet_);
    if (const std::string* d = p.get("display"); d && lowerAscii(trim(*d)) == "none") return;
    active_[size_t(it->second)] = 1;
    walkClipped(it->second, c, p, 0);
    active_[size_t(it->second)] = 0;
}

// A nested `svg` or a `symbol` drawn through `use`: a new viewport at x, y of
// width x height, its viewBox fitted by preserveAspectRatio, clipped unless overflow shows.
void Reader::walkViewport(int index, const Context& ctx, const std::optional<double>& useWidth,
                          const std::optional<double>& useHeight, bool isSymbol) {
    const SvgElement& e = tree_.at(index);
    const Viewport& vp = ctx.viewport;
    double x = isSymbol ? 0 : length(e, "x", vp.width, 0, ctx.style);
    double y = isSymbol ? 0 : length(e, "y", vp.height, 0, ctx.style);
    // A missing size means the whole surrounding viewport. A zero or negative one draws nothing,
    // and the test below catches NaN as well.
    double w = useWidth ? *useWidth : length(e, "width", vp.width, vp.width, ctx.style);
    double h = useHeight ? *useHeight : length(e, "height", vp.height, vp.height, ctx.style);
    if (!(w > 0) || !(h > 0)) return;
    Context c = ctx;
    c.ctm = ctx.ctm * Matrix::translate(x, y);
    Matrix inner;
    auto box = e.attribute("viewbox") ? parseViewBox(*e.attribute("viewbox")) : std::nullopt;
    if (box) {
        const std::string* par = e.attribute("preserveaspectratio");
        inner = viewBoxMatrix(*box, w, h, par ? *par : "");
        // Percentages inside now refer to the viewBox. With viewBox "0 0 100 100" drawn at 200 x
        // 200, a child 50% wide is 50 units, which `inner` turns into 100 outside.
        c.viewport = {box->width, box->height};
    } else {
        c.viewport = {w, h};
    }
    Properties p(e, sheet_);
    const std::string* overflow = p.get("overflow");
    bool clips = !(overflow && (lowerAscii(trim(*overflow)) == "visible" ||
                                lowerAscii(trim(*overflow)) == "auto"));
    Context content = c;
    content.ctm = c.ctm * inner;
    if (!clips) return walkChildren(index, content);
    // The content is collected in its own list first, so an empty viewport leaves no clip base
    // behind, and the base can still be placed ahead of its content.
    std::string baseId = doc::newId();
    content.clipTo = baseId;
    std::vector<Json> nodes, *outer = out_;
    out_ = &nodes;
    walkChildren(index, content);
    out_ = outer;
    if (nodes.empty()) return;
    Json base = doc::createRectNode({{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}})->json();
    // Uses c.ctm, not content.ctm, because w and h are measured outside the viewBox and must not
    // be scaled by it again.
    place(base, 0, 0, w, h, c.ctm, nullptr);
    base["id"] = baseId;
    base["maskBase"] = true;
    base["fill"] = "#ffffff";
    base["fillOpacity"] = 0;
    base["strokeWidth"] = 0;
    base["stroke"] = "transparent";
    base["name"] = "Viewport";
    if (!ctx.clipTo.empty()) base["clipTo"] = ctx.clipTo;
    if (!ctx.parentId.empty()) base["parentId"] = ctx.parentId;
    out_->push_back(std::move(base));
    for (Json& n : nodes)
        out_->push_back(std::move(n));
}

// Gives each pending group the box around its members and drops those that hold nothing. The
// records need numeric x, y, width and height by now. Groups before `from` must already be
// finished: their spans are not computed here, so one still pending there would be dropped.
void Reader::finishGroups(size_t from) {
    bool pending = std::any_of(nodes_.begin() + long(from), nodes_.end(),
                               [](const Json& n) { return n.contains("svgGroupPending"); });
    if (!pending) return;
    std::unordered_map<std::string, size_t> at;
    for (size_t i = from; i < nodes_.size(); ++i)
        at.emplace(nodes_[i]["id"].get<std::string>(), i);
    std::vector<doc::Bounds> spans(nodes_.size());
    // Runs backwards because members follow their group, so an inner group's span is complete
    // before it is added to the outer one. For group G, inner group H and a rectangle at 10,10 of
    // 20 x 5, the rectangle widens H first, then H widens G, and both end with that box.
    for (size_t i = nodes_.size(); i-- > from;) {
        Json& n = nodes_[i];
        bool pending = n.contains("svgGroupPending");
        if (!pending) {
            spans[i].add({n["x"].get<double>(), n["y"].get<double>()});
            spans[i].add({n["x"].get<double>() + n["width"].get<double>(),
                          n["y"].get<double>() + n["height"].get<double>()});
        }
        const std::string* parent = doc::stringField(n, "parentId");
        if (!parent) continue;
        auto it = at.find(*parent);
        if (it == at.end() || !nodes_[it->second].contains("svgGroupPending")) continue;
        doc::Bounds& p = spans[it->second];
        if (!spans[i].empty()) {
            p.add({spans[i].minX, spans[i].minY});
            p.add({spans[i].maxX, spans[i].maxY});
        }
    }
    std::vector<Json> kept;
    kept.reserve(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
        Json& n = nodes_[i];
        if (n.contains("svgGroupPending")) {
            if (spans[i].empty()) continue; // a group that holds nothing
            doc::Rect r = spans[i].rect();
            n["x"] = r.x, n["y"] = r.y;
            // A group around a single horizontal line would have no height; one unit is the least
            // a group gets.
            n["width"] = std::max(r.width, 1.0), n["height"] = std::max(r.height, 1.0);
            n.erase("svgGroupPending");
        }
        kept.push_back(std::move(n));
    }
    nodes_ = std::move(kept);
}

// Meant to run once per Reader, since the records and the warnings are moved out into the result.
// active_ needs one entry per element before the first walk, because it is indexed by element
// number.
SvgReadResult Reader::run() {
    active_.assign(tree_.elements.size(), 0);
    indexIds();
    readStyleSheets();
    out_ = &nodes_;
    nodes_.reserve(std::min(tree_.elements.size(), o_.maxNodes));
    const SvgElement& root = tree_.at(tree_.root);
    auto vb = root.attribute("viewbox") ? parseViewBox(*root.attribute("viewbox")) : std::nullopt;
    auto dim = [&](const char* key) -> std::optional<double> {
        const std::string* v = root.attribute(key);
        // A percentage has nothing to refer to at the root, so it counts as missing, as does a
        // size that is zero, negative or unreadable.
        if (!v || v->find('%') != std::string::npos) return std::nullopt;
        auto n = parseLength(*v);
        return n && *n > 0 ? n : std::nullopt;
    };
    std::optional<double> w = dim("width"), h = dim("height");
    // One given side sets the other through the viewBox's proportions: width 50 with a viewBox of
    // 200 x 100 gives a height of 25.
    if (vb && w && !h) h = *w * vb->height / vb->width;
    if (vb && h && !w) w = *h * vb->width / vb->height;
    Context ctx;
    double pageW = 0, pageH = 0;
    if (vb) {
        pageW = w.value_or(vb->width), pageH = h.value_or(vb->height);
        const std::string* par = root.attribute("preserveaspectratio");
        ctx.ctm = viewBoxMatrix(*vb, pageW, pageH, par ? *par : "");
        ctx.viewport = {vb->width, vb->height};
    } else if (w && h) {
        pageW = *w, pageH = *h;
        ctx.viewport = {*w, *h};
    }
    // A huge page is scaled down to the largest side the editor works with.
    double side = std::max(pageW, pageH);
    if (side > o_.maxPageSide) {
        // With a limit of 10000, a side of 20000 gives 0.5. The scale is multiplied on the left so
        // that it acts last, on finished page coordinates; ctx.viewport stays in user units, so
        // percentages come out the same.
        pageScale_ = o_.maxPageSide / side;
        ctx.ctm = Matrix::scale(pageScale_, pageScale_) * ctx.ctm;
        pageW *= pageScale_, pageH *= pageScale_;
    }
    Properties rootProps(root, sheet_);
    ctx.style = cascade(root, rootProps, Style{}, ctx.viewport);
    for (int child : root.children) {
        if (stopped_) break;
        // The children are walked rather than the root itself, which walkElement would treat as a
        // nested viewport and give a clip base.
        walk(child, ctx);
    }
    // Must come before the records become nodes, since it replaces the placeholder boxes and
    // removes the pending mark. It also runs after an early stop, when groups may be only partly
    // filled.
    finishGroups(0);

    SvgReadResult result;
    result.nodes.reserve(nodes_.size());
    doc::Bounds span;
    for (Json& record : nodes_) {
        doc::NodePtr n = doc::Node::make(std::move(record));
        if (!n) continue;
        // Groups are left out because their boxes only repeat those of their members, widened to
        // at least one unit.
        if (!n->isGroup()) {
            span.add({n->x(), n->y()});
            span.add({n->x() + n->width(), n->y() + n->height()});
        }
        result.nodes.push_back(std::move(n));
    }
    if (vb) result.viewBox = *vb;
    else result.viewBox = {0, 0, pageW, pageH};
    if (!span.empty()) result.bounds = span.rect();
    else if (pageW > 0 && pageH > 0) result.bounds = {0, 0, pageW, pageH};
    else result.bounds = {0, 0, 100, 100};
    if (pageW > 0 && pageH > 0) {
        result.width = pageW, result.height = pageH;
    } else {
        // Reached when the root gave no usable page size, so the drawing sets it: shapes from
        // 10,20 to 60,40 give a size of 50 x 20 and, without a viewBox, the view box 10 20 50 20.
        // Here the limit cuts the size and does not scale the nodes.
        double bw = std::min(result.bounds.width, o_.maxPageSide);
        double bh = std::min(result.bounds.height, o_.maxPageSide);
        result.width = bw, result.height = bh;
        if (!vb) result.viewBox = {result.bounds.x, result.bounds.y, bw, bh};
    }
    result.warnings = std::move(warnings_);
    return result;
}

} // namespace detail

// Errors come only from scanning and from the optional validation, whose empty string means that
// the tree passed. The reader itself answers with a result, and reports a reached work limit as a
// warning in it.
Result<SvgReadResult> parseSvgStringToNodes(std::string_view text, const SvgReadOptions& options) {
    auto tree = scanSvg(text);
    if (!tree) return Error{tree.error()};
    if (options.validateTree)
        if (std::string e = validateModelTree(tree.value()); !e.empty()) return Error{e};
    detail::Reader reader(tree.value(), options);
    return reader.run();
}

} // namespace zuv::io::svg
