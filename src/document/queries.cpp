/*
 * Answers read-only questions about a page: who contains whom, what a node is called, where
 * regions and prompts sit, and how big text is likely to be. The page is a flat node list in which
 * a child names its parent, so children are found by scanning the list and ancestors by looking up
 * one parent id after another. Both kinds of walk remember the ids they have met, because the
 * links may form a loop. The text functions share one line splitter and one UTF-8 decoder, so
 * labels, line counts and size estimates agree on what a line or a character is. No state is kept
 * between calls.
 */
#include "queries.h"

#include "normalise.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zuv::doc {

const Node* findNode(const PageDocument& doc, std::string_view id) {
    return doc.find(id);
}

Rect nodeRect(const Node& node) {
    return node.box();
}

namespace {

// An unknown id, or an owner of the wrong kind, gives an empty list even if nodes name it as their
// parent. Each call scans the whole node list, so the result follows document order.
std::vector<NodePtr> childrenOf(const PageDocument& doc, std::string_view id, bool wantBoolean) {
    std::vector<NodePtr> out;
    const Node* owner = doc.find(id);
    if (!owner || (wantBoolean ? !owner->isBoolean() : !owner->isContainer())) return out;
    for (const NodePtr& n : doc.nodes)
        if (const std::string* p = n->parentId(); p && *p == id) out.push_back(n);
    return out;
}

// Calls fn on each ancestor, nearest first, until fn returns true or the chain ends or loops.
template <class Fn> bool anyAncestor(const PageDocument& doc, const Node& node, Fn fn) {
    // Starting with the node's own id stops a loop that leads back to it. If a's parent is b and
    // b's parent is a, fn sees b once and the climb then ends with false.
    std::unordered_set<std::string> seen{node.id()};
    const std::string* p = node.parentId();
    while (p) {
        if (!seen.insert(*p).second) return false;
        const Node* parent = doc.find(*p);
        if (!parent) return false;
        if (fn(*parent)) return true;
        p = parent->parentId();
    }
    return false;
}

// UTF-8 decode of one code point; invalid bytes count as one code point each.
size_t nextCodePoint(std::string_view s, size_t i, char32_t* cp) {
    // Unsigned, so that bytes from 0x80 up stay positive in the shifts and comparisons below.
    unsigned char c = s[i];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is taken as a single byte, so the loop below
    // cannot read past the end.
    if (i + len > s.size()) len = 1;
    char32_t v = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    // Each continuation byte adds six bits: E4 B8 AD starts as 4 and becomes 0x4E2D. A byte that
    // is not a continuation makes the lead byte stand alone, and decoding resumes at the very next
    // byte. The returned length is therefore at least 1, which callers rely on to advance.
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = s[i + k];
        if ((cc & 0xc0) != 0x80) {
            len = 1;
            v = c;
            break;
        }
        v = (v << 6) | (cc & 0x3f);
    }
    if (cp) *cp = v;
    return len;
}

// Ranges of mainly East Asian characters that estimateTextSize charges a full font size in width.
// Some ranges overlap, which does not affect the answer.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAAC0 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF);
}

// Returns at least one line: empty text gives one empty line, and "a\n" gives "a" and an empty
// line. A carriage return stays at the end of its line.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        lines.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

} // namespace

std::vector<NodePtr> groupChildren(const PageDocument& doc, std::string_view id) {
    return childrenOf(doc, id, false);
}

std::vector<NodePtr> booleanChildren(const PageDocument& doc, std::string_view id) {
    return childrenOf(doc, id, true);
}

// Parents come before their children. A container met a second time is listed but not opened
// again, so with a inside b and b inside a, asking for a gives b, then a.
std::vector<NodePtr> groupDescendants(const PageDocument& doc, std::string_view id) {
    std::vector<NodePtr> out;
    std::unordered_set<std::string> visited{std::string(id)};
    // Explicit stack: hostile documents may nest deeply.
    std::vector<std::pair<std::vector<NodePtr>, size_t>> stack;
    stack.push_back({childrenOf(doc, id, false), 0});
    while (!stack.empty()) {
        // These names refer into the top stack entry, and pushing a new entry may move it. The
        // child is therefore copied and the index advanced before the push, and neither name is
        // used after it.
        auto& [children, i] = stack.back();
        if (i == children.size()) {
            stack.pop_back();
            continue;
        }
        NodePtr child = children[i++];
        out.push_back(child);
        if (child->isContainer() && visited.insert(child->id()).second)
            stack.push_back({childrenOf(doc, child->id(), false), 0});
    }
    return out;
}

bool isGroupNode(const Node& n) {
    return n.isGroup();
}
bool isBooleanNode(const Node& n) {
    return n.isBoolean();
}
bool isContainerNode(const Node& n) {
    return n.isContainer();
}
bool isRegionNode(const Node& n) {
    return n.isRegion();
}
bool isAdjustmentNode(const Node& n) {
    return n.kind() == NodeKind::Adjustment;
}

// Only an explicit boolean false hides; a missing or non-boolean value counts as visible. The
// node's own flag is not looked at, so callers must test that separately.
bool isHiddenByGroup(const PageDocument& doc, const Node& node) {
    return anyAncestor(doc, node, [](const Node& a) {
        const Json* v = a.get("visible");
        return v && v->is_boolean() && !v->get<bool>();
    });
}

// Unlike the visibility test, this accepts any value that truthy accepts, not just a boolean.
bool isLockedByGroup(const PageDocument& doc, const Node& node) {
    return anyAncestor(doc, node, [](const Node& a) { return truthy(a.get("locked")); });
}

bool isInsideBooleanGroup(const PageDocument& doc, const Node& node) {
    return anyAncestor(doc, node, [](const Node& a) { return a.isBoolean(); });
}

const Node* topLevelGroupOf(const PageDocument& doc, const Node& node) {
    std::unordered_set<std::string> seen{node.id()};
    const Node* top = nullptr;
    const std::string* p = node.parentId();
    while (p) {
        // A loop has no outermost member, so the containers found so far are discarded.
        if (!seen.insert(*p).second) return nullptr;
        const Node* parent = doc.find(*p);
        // A missing or non-container parent ends the climb but keeps the last container reached.
        // For a node in group g inside frame f, top is g, then f, and f is returned.
        if (!parent || !parent->isContainer()) break;
        top = parent;
        p = parent->parentId();
    }
    return top;
}

const Node* imageUnderRect(const PageDocument& doc, const Rect& r) {
    // Walks backwards because later nodes lie above earlier ones. Only the image's own visible
    // flag is checked here, not those of its ancestors.
    for (auto it = doc.nodes.rbegin(); it != doc.nodes.rend(); ++it) {
        const Node& n = **it;
        if (n.kind() != NodeKind::Image) continue;
        const Json* v = n.get("visible");
        if (v && v->is_boolean() && !v->get<bool>()) continue;
        // Overlap is the nearer right edge minus the farther left edge. A rect spanning 0 to 10
        // and an image starting at 10 give 0, so boxes that merely touch do not match.
        double ix = std::min(r.x + r.width, n.x() + n.width()) - std::max(r.x, n.x());
        double iy = std::min(r.y + r.height, n.y() + n.height()) - std::max(r.y, n.y());
        if (ix > 0 && iy > 0) return &n;
    }
    return nullptr;
}

const RegionPaletteEntry REGION_PALETTE[10] = {
    {"#FF0000", "Red", "红色"},          {"#00FF00", "Green", "绿色"},
    {"#0000FF", "Blue", "蓝色"},         {"#FFFF00", "Yellow", "黄色"},
    {"#FF00FF", "Magenta", "洋红"},      {"#00FFFF", "Cyan", "青色"},
    {"#FF8800", "Orange", "橙色"},       {"#8800FF", "Purple", "紫色"},
    {"#00FF88", "Spring Green", "春绿"}, {"#FF0088", "Rose", "玫红"}};

// The sign is ignored and the index wraps at ten: 3, 13 and -3 all give Yellow. Widening before
// negating keeps the smallest int from overflowing.
const RegionPaletteEntry& getRegionColor(int i) {
    long long k = i < 0 ? -static_cast<long long>(i) : i;
    return REGION_PALETTE[k % 10];
}

std::vector<RegionInfo> regionsOf(const PageDocument& doc) {
    std::vector<RegionInfo> out;
    double w = doc.width(), h = doc.height();
    // Positions are divided by the page size below, so a page without area reports no regions.
    if (w == 0 || h == 0) return out;
    int i = 0;
    for (const NodePtr& n : doc.nodes) {
        if (!n->isRegion()) continue;
        RegionInfo r;
        r.id = n->id();
        r.label = n->string("label");
        r.intent = normalizeRegionIntent(n->get("intent"));
        const std::string* color = stringField(n->json(), "color");
        // The index counts regions, not nodes, and advances even when a region has its own colour.
        // Recolouring one region therefore leaves the palette colours of the others unchanged.
        const auto& entry = getRegionColor(i);
        r.color = color ? *color : entry.hex;
        const std::string* colorName = stringField(n->json(), "colorName");
        // A region with its own colour but no colour name gets an empty name, since the palette
        // name would describe a different colour.
        r.colorName = colorName ? *colorName : (color ? std::string() : entry.name);
        r.x = n->x() / w;
        r.y = n->y() / h;
        r.width = n->width() / w;
        r.height = n->height() / h;
        out.push_back(std::move(r));
        ++i;
    }
    return out;
}

// The first non-blank line is the name and later non-blank lines are details: "\nSky\n\nblue"
// gives name "Sky" and detail "blue". A blank label leaves both empty.
RegionLabelParts regionParts(std::string_view label) {
    RegionLabelParts parts;
    bool first = true;
    for (const std::string& line : splitLines(label)) {
        std::string t = trimmed(line);
        if (t.empty()) continue;
        if (first)
            parts.name = t;
        else
            parts.detail.push_back(t);
        first = false;
    }
    return parts;
}

std::string regionName(std::string_view label) {
    return regionParts(label).name;
}

// Regions are left out because regionsOf reports them. On a zero-sized page the prompts are still
// returned, with 0 for the fractions that cannot be computed.
std::vector<PromptLayer> promptLayersOf(const PageDocument& doc) {
    std::vector<PromptLayer> out;
    double w = doc.width(), h = doc.height();
    for (const NodePtr& n : doc.nodes) {
        if (n->isRegion()) continue;
        std::string prompt = trimmed(n->string("prompt"));
        if (prompt.empty()) continue;
        PromptLayer p;
        p.kind = std::string(n->kindName());
        p.prompt = prompt;
        p.x = w ? n->x() / w : 0;
        p.y = h ? n->y() / h : 0;
        p.width = w ? n->width() / w : 0;
        p.height = h ? n->height() / h : 0;
        out.push_back(std::move(p));
    }
    // Reading order: top to bottom, then left to right. The stable sort keeps document order for
    // layers at the same position.
    std::stable_sort(out.begin(), out.end(), [](const PromptLayer& a, const PromptLayer& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return out;
}

std::string applyTextCase(std::string_view text, std::string_view textCase) {
    // ASCII letters change case; other scripts are left as they are.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    // Working byte by byte is enough, since the bytes of multi-byte UTF-8 characters never fall in
    // the ASCII letter ranges. A case name not handled below returns the text unchanged.
    std::string out(text);
    if (textCase == "upper") {
        for (char& c : out)
            c = upper(c);
    } else if (textCase == "lower") {
        for (char& c : out)
            c = lower(c);
    } else if (textCase == "title") {
        // Only whitespace starts a new word: "wELL-known fact" becomes "Well-known Fact". Any
        // other character uses up the start, so "(abc" keeps its small a.
        bool startOfRun = true;
        for (char& c : out) {
            bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
            if (space) {
                startOfRun = true;
                continue;
            }
            c = startOfRun ? upper(c) : lower(c);
            startOfRun = false;
        }
    }
    return out;
}

std::vector<std::string> textLines(const Node& node) {
    return splitLines(applyTextCase(node.string("text"), node.string("textCase", "original")));
}

size_t utf8Length(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count)
        i += nextCodePoint(s, i, nullptr);
    return count;
}

// Cuts only between code points, so a valid character is never split. A count beyond the end
// returns the whole text.
std::string utf8Prefix(std::string_view s, size_t count) {
    size_t i = 0;
    for (size_t k = 0; k < count && i < s.size(); ++k)
        i += nextCodePoint(s, i, nullptr);
    return std::string(s.substr(0, i));
}

// A non-blank name wins over everything else. Otherwise regions and text show up to 18 code points
// of their content, and other kinds get a fixed label.
std::string describeNode(const Node& node, int index, const NodeLabels& labels) {
    if (const std::string* name = stringField(node.json(), "name")) {
        std::string t = trimmed(*name);
        if (!t.empty()) return t;
    }
    switch (node.kind()) {
    case NodeKind::Region: {
        std::string label = node.string("label");
        return label.empty() ? labels.region : utf8Prefix(label, 18);
    }
    case NodeKind::Text: {
        std::string text = node.string("text");
        return text.empty() ? labels.text : utf8Prefix(text, 18);
    }
    case NodeKind::Path:
        // The order decides when several flags are set: a path flagged both arrow and line is
        // called an arrow.
        if (node.flag("pen")) return labels.vector;
        if (node.flag("arrow")) return labels.arrow;
        if (node.flag("line")) return labels.line;
        if (node.flag("poly"))
            return node.string("polyKind") == "star" ? labels.star : labels.polygon;
        return labels.stroke;
    case NodeKind::Rect:
        return labels.rectangle;
    case NodeKind::Ellipse:
        return labels.ellipse;
    case NodeKind::Image:
        return labels.image;
    case NodeKind::CanvasInstance:
        return labels.canvasInstance;
    case NodeKind::Group:
        return node.isFrame() ? labels.frame : labels.group;
    case NodeKind::Boolean: {
        std::string op = node.string("operation", "union");
        if (op == "subtract") return labels.subtract;
        if (op == "intersect") return labels.intersect;
        if (op == "exclude") return labels.exclude;
        return labels.unite;
    }
    case NodeKind::Adjustment:
        return labels.adjustment;
    default:
        // The index is zero-based but shown from one, so index 0 gives "Layer 1" with the default
        // labels.
        return labels.layer + " " + std::to_string(index + 1);
    }
}

// Paths are coloured through their stroke, even closed ones.
std::string colourKeyOf(const Node& node) {
    return node.kind() == NodeKind::Path ? "stroke" : "fill";
}

bool supportsColour(const Node& node) {
    if (node.isRegion() || node.kind() == NodeKind::Adjustment) return false;
    // A plain group has no paint of its own; only frames and sections do.
    if (node.isGroup()) return node.isFrame() || node.isSection();
    return true;
}

bool canCombine(const std::vector<NodePtr>& nodes) {
    if (nodes.size() < 2) return false;
    return std::all_of(nodes.begin(), nodes.end(), [](const NodePtr& n) {
        NodeKind k = n->kind();
        bool shape = k == NodeKind::Rect || k == NodeKind::Ellipse || k == NodeKind::Boolean ||
                     k == NodeKind::Path;
        return shape && !truthy(n->get("locked"));
    });
}

bool hasBlendModes(const PageDocument& doc) {
    return std::any_of(doc.nodes.begin(), doc.nodes.end(), [](const NodePtr& n) {
        const std::string* mode = stringField(n->json(), "blendMode");
        return mode && *mode != DEFAULT_BLEND_MODE;
    });
}

Rect effectivePage(const PageDocument& doc) {
    if (const Json* crop = field(doc.header, "crop")) {
        auto w = finiteNumber(*crop, "width"), h = finiteNumber(*crop, "height");
        // A crop counts only when both sizes are finite and positive; a missing offset becomes 0.
        // A crop with x 10, width 200 and height 100 gives {10, 0, 200, 100}.
        if (w && h && *w > 0 && *h > 0)
            return {finiteNumber(*crop, "x").value_or(0), finiteNumber(*crop, "y").value_or(0), *w,
                    *h};
    }
    return {0, 0, doc.width(), doc.height()};
}

TextSize estimateTextSize(std::string_view text, double fontSize, double boxWidth,
                          const TextSizeOptions& options) {
    // A usable measurement is rounded up and returned directly, so box width, letter spacing and
    // line height play no part in it.
    if (options.measure) {
        if (auto m = options.measure(text, fontSize);
            m && std::isfinite(m->width) && std::isfinite(m->height))
            return {std::ceil(m->width), std::ceil(m->height)};
    }
    double widest = 0;
    double rows = 0;
    for (const std::string& line : splitLines(text)) {
        double width = 0;
        for (size_t i = 0; i < line.size();) {
            char32_t cp = 0;
            i += nextCodePoint(line, i, &cp);
            // Letter spacing is added after every character, including the last.
            width += (isWide(cp) ? fontSize : 0.55 * fontSize) + options.letterSpacing;
        }
        widest = std::max(widest, width);
        // Wrapping is estimated from total width, not word breaks. "Hello" at size 20 is 5 x 11 =
        // 55 wide; in a box of 40 it takes 2 rows, 50 high at line height 1.25. An empty line
        // still takes one row, and the returned width stays the unwrapped 55.
        rows += boxWidth > 0 ? std::max(1.0, std::ceil(width / boxWidth)) : 1;
    }
    rows = std::max(rows, 1.0);
    return {widest, fontSize * options.lineHeight * rows};
}

} // namespace zuv::doc
