/*
 * Brings SVG text into the program by three routes: a new project file, an insertion into an open
 * page, and the replacement of one node. All three get their nodes from parseSvgStringToNodes. The
 * file route first decodes raw bytes and checks that they look like SVG, then moves embedded
 * pictures into the project's image table. The two editing routes shift the nodes into place,
 * build a changed copy of the page and hand it to the editor through one setDoc call, so a failure
 * before that call leaves the page as it was.
 */
#include "svg_import.h"
#include "svg_tree.h"

#include "document/ascii.h"
#include "document/document.h"
#include "document/ids.h"
#include "document/queries.h"
#include "document/serialise.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zuv::io::svg {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }


// Expects the byte order mark to be removed already. An odd last byte is dropped.
std::string fromUtf16(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    auto unit = [&](size_t i) {
        unsigned hi = static_cast<unsigned char>(b[i]), lo = static_cast<unsigned char>(b[i + 1]);
        return bigEndian ? (hi << 8 | lo) : (lo << 8 | hi);
    };
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        unsigned long u = unit(i);
        // A high surrogate joins a low one that follows it: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. The extra step of 2 skips the second unit.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            unsigned long v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes the replacement character.
        appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    return out;
}

// Skips white space, comments, processing instructions and a DOCTYPE at `i`.
size_t skipProlog(std::string_view t, size_t i) {
    // The pieces may come in any order and number. A comment or instruction left open consumes the
    // whole text, so the caller finds no root element.
    while (i < t.size()) {
        if (isSpace(t[i])) {
            ++i;
        } else if (t.compare(i, 4, "<!--") == 0) {
            size_t e = t.find("-->", i + 4);
            if (e == std::string_view::npos) return t.size();
            i = e + 3;
        } else if (t.compare(i, 2, "<?") == 0) {
            size_t e = t.find("?>", i + 2);
            if (e == std::string_view::npos) return t.size();
            i = e + 2;
        } else if (t.compare(i, 9, "<!DOCTYPE") == 0 || t.compare(i, 9, "<!doctype") == 0) {
            // An internal subset in square brackets holds declarations with their own '>', so only
            // a '>' outside the brackets ends the DOCTYPE.
            int bracket = 0;
            size_t k = i + 9;
            for (; k < t.size(); ++k) {
                if (t[k] == '[') ++bracket;
                else if (t[k] == ']') bracket = std::max(0, bracket - 1);
                else if (t[k] == '>' && bracket == 0) break;
            }
            i = std::min(t.size(), k + 1);
        } else {
            break;
        }
    }
    return i;
}

// Shifts copies of the nodes by one offset and leaves the originals alone. A node whose patch is
// refused is left out of the result.
std::vector<doc::NodePtr> moved(const std::vector<doc::NodePtr>& nodes, double dx, double dy,
                                const std::string& parentId) {
    std::vector<doc::NodePtr> out;
    out.reserve(nodes.size());
    for (const doc::NodePtr& n : nodes) {
        doc::Json patch = {{"x", n->x() + dx}, {"y", n->y() + dy}};
        // Only nodes without a parent are attached to parentId; the others keep their place in the
        // drawing's own groups.
        if (!parentId.empty() && !n->parentId()) patch["parentId"] = parentId;
        if (doc::NodePtr m = n->with(patch)) out.push_back(std::move(m));
    }
    return out;
}

} // namespace

bool isSvgFileName(std::string_view name) { return doc::endsWithNoCase(name, ".svg"); }

// A cheap test on the start of the text, not a parse: after the prolog the root tag must be
// "<svg", in lower case, and a closing tag must follow.
bool isSvgString(std::string_view text) {
    // decodeSvgBytes drops this mark, but callers may also pass text that did not go through it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t start = skipProlog(text, 0);
    if (text.compare(start, 4, "<svg") != 0) return false;
    if (start + 4 < text.size()) {
        char next = text[start + 4];
        if (!(isSpace(next) || next == '>' || next == '/')) return false; // "<svgfoo"
    }
    return text.find("</svg>", start) != std::string_view::npos;
}

// Yields valid UTF-8 from UTF-16 with a byte order mark or from UTF-8 with or without one, so
// later steps need not deal with broken sequences.
std::string decodeSvgBytes(std::string_view b) {
    if (b.size() >= 2 && b[0] == '\xFF' && b[1] == '\xFE') return fromUtf16(b.substr(2), false);
    if (b.size() >= 2 && b[0] == '\xFE' && b[1] == '\xFF') return fromUtf16(b.substr(2), true);
    if (b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
    std::string out;
    out.reserve(b.size());
    for (size_t i = 0; i < b.size();) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        // The leading bits of the first byte give the sequence length. 0 means a stray
        // continuation byte or one that cannot start a sequence.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= b.size();
        // Keeps the payload bits of the first byte; the loop adds six from each continuation byte.
        // C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        unsigned long cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(b[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = cp << 6 | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so valid text right after a broken sequence survives: E2
            // 82 41 gives two replacement characters and then "A".
            ++i;
            continue;
        }
        out.append(b.substr(i, len));
        i += len;
    }
    return out;
}

// Builds a complete project from an SVG file, with a transparent page of the drawing's size.
// Failures carry kInvalidSvgFile, and a parser error is appended to it after a colon.
Result<SvgProjectFile> svgBytesToZuvFile(std::string_view bytes, const SvgReadOptions& options) {
    std::string text = decodeSvgBytes(bytes);
    if (!isSvgString(text)) return Error{kInvalidSvgFile};
    auto read = parseSvgStringToNodes(text, options);
    if (!read) return Error{std::string(kInvalidSvgFile) + ":" + read.error()};
    SvgReadResult& r = read.value();
    // Written as !(x > 0) so that NaN is rejected along with zero and negative sizes.
    if (!(r.width > 0) || !(r.height > 0) || !std::isfinite(r.width) || !std::isfinite(r.height))
        return Error{kInvalidSvgFile};
    auto page = doc::createDocument(r.width, r.height, "transparent");
    if (!page) return Error{kInvalidSvgFile};
    doc::PageDocument document = std::move(page).value();
    doc::Json images = doc::Json::object();
    for (const doc::NodePtr& n : r.nodes) {
        const std::string* src = n->kind() == doc::NodeKind::Image ? doc::stringField(n->json(), "src")
                                                                   : nullptr;
        // A picture held as a data URL moves to the images table under a new id, and its node
        // refers to it by imageId. Other sources stay on the node.
        if (src && src->rfind("data:", 0) == 0) {
            std::string id = doc::newImageId();
            images[id] = *src;
            if (doc::NodePtr m = n->without("src")) {
                if (doc::NodePtr withId = m->with({{"imageId", id}})) {
                    document.nodes.push_back(withId);
                    continue;
                }
            }
        }
        // Reached by ordinary nodes, and by a picture whose patch was refused; that one keeps its
        // src.
        document.nodes.push_back(n);
    }
    auto stored = doc::serialiseDocument(document);
    if (!stored) return Error{kInvalidSvgFile};
    doc::Json record = {{"format", doc::file::kFormatTag},
                        {"version", doc::file::kLegacyProjectFileVersion},
                        {"document", std::move(stored).value()},
                        {"images", std::move(images)}};
    auto file = doc::file::projectFileFromRecord(std::move(record));
    if (!file) return Error{kInvalidSvgFile};
    return SvgProjectFile{std::move(file).value(), std::move(r.warnings)};
}

// Does the work of an insertion that needs no editor, taking just the size from the page. The
// result goes to insertPreparedSvg.
Result<PreparedSvg> prepareSvgInsertion(const doc::PageDocument& page, std::string_view text,
                                        std::optional<doc::Point> at, const std::string& parentId,
                                        const SvgReadOptions& options) {
    auto read = parseSvgStringToNodes(text, options);
    if (!read) return Error{read.error()};
    if (read->nodes.empty()) return Error{kNoRenderableShapes};
    double pw = page.width() > 0 ? page.width() : kFallbackPageWidth;
    double ph = page.height() > 0 ? page.height() : kFallbackPageHeight;
    // Without a given point the drawing is centred on the page.
    doc::Point target = at.value_or(doc::Point{pw / 2, ph / 2});
    doc::Rect b = read->bounds;
    PreparedSvg p;
    // Moves the centre of the bounds to the target: bounds at x = 10 with width 100 have their
    // centre at 60, so a target of 300 shifts by 240.
    p.nodes = moved(read->nodes, target.x - (b.x + b.width / 2), target.y - (b.y + b.height / 2),
                    parentId);
    p.warnings = read->warnings;
    std::vector<std::string> shapes;
    for (const doc::NodePtr& n : p.nodes)
        if (!n->isGroup()) shapes.push_back(n->id());
    // With several shapes the selection names the shapes and not their groups. With one or none it
    // is the first node, which may be a group.
    if (shapes.size() > 1) p.selection = std::move(shapes);
    else if (!p.nodes.empty()) p.selection = {p.nodes.front()->id()};
    return p;
}

Result<std::vector<std::string>> insertPreparedSvg(doc::history::PageEditor& editor,
                                                   const PreparedSvg& prepared) {
    if (prepared.nodes.empty()) return Error{kNoRenderableShapes};
    // Edits a copy, so the editor's document changes only through setDoc.
    doc::PageDocument next = *editor.doc();
    next.nodes.insert(next.nodes.end(), prepared.nodes.begin(), prepared.nodes.end());
    doc::history::SetDocOptions o;
    o.name = kInsertEntry;
    auto set = editor.setDoc(std::move(next), o);
    if (!set) return Error{set.error()};
    // Set after setDoc has succeeded, because the selected ids are not in the document before
    // that.
    editor.setSelection(prepared.selection);
    // Returns the ids of all inserted nodes, groups included, unlike the selection.
    std::vector<std::string> ids;
    for (const doc::NodePtr& n : prepared.nodes)
        ids.push_back(n->id());
    return ids;
}

Result<std::vector<std::string>> insertSvg(doc::history::PageEditor& editor, std::string_view text,
                                           std::optional<doc::Point> at, const std::string& parentId,
                                           const SvgReadOptions& options) {
    auto prepared = prepareSvgInsertion(*editor.doc(), text, at, parentId, options);
    if (!prepared) return Error{prepared.error()};
    return insertPreparedSvg(editor, prepared.value());
}

// Swaps a node for the content of an SVG text. The new drawing's top left corner goes to the old
// node's position and keeps its own size; the parent is carried over.
Result<bool> updateNodeFromSvg(doc::history::PageEditor& editor, const std::string& id,
                               std::string_view text, const SvgReadOptions& options) {
    const doc::PageDocument& page = *editor.doc();
    const int at = page.indexOf(id);
    if (at < 0) return Error{doc::history::kNodeNotFound};
    const doc::Node& old = *page.nodes[size_t(at)];
    auto read = parseSvgStringToNodes(text, options);
    if (!read) return Error{read.error()};
    if (read->nodes.empty()) return Error{kNoRenderableShapes};
    const std::string parent = old.parentId() ? *old.parentId() : std::string();
    std::vector<doc::NodePtr> fresh =
        moved(read->nodes, old.x() - read->bounds.x, old.y() - read->bounds.y, parent);
    // One plain shape replacing another keeps the old id, so references to it by id still hold. In
    // other cases the new nodes bring their own ids.
    if (fresh.size() == 1 && !fresh[0]->isGroup() && !old.isGroup()) {
        doc::Json record = fresh[0]->json();
        record["id"] = id;
        if (parent.empty()) record.erase("parentId");
        else record["parentId"] = parent;
        // The clip reference belongs to the node's place in the page, not to the new drawing, so
        // it is copied from the old node.
        if (const std::string* clip = old.clipTo()) record["clipTo"] = *clip;
        doc::NodePtr replacement = doc::Node::make(std::move(record));
        if (!replacement) return Error{kNoRenderableShapes};
        fresh = {replacement};
    }
    // The node and, for a container, everything inside it leave; the new nodes take the
    // node's place.
    std::unordered_set<std::string> gone{id};
    if (old.isContainer())
        for (const doc::NodePtr& d : doc::groupDescendants(page, id))
            gone.insert(d->id());
    doc::PageDocument next = page;
    // The copy keeps the other page data while the node list is rebuilt in order.
    next.nodes.clear();
    for (size_t i = 0; i < page.nodes.size(); ++i) {
        // The new nodes go in without a test against gone, because a single replacement has the
        // same id as the node that leaves.
        if (int(i) == at) next.nodes.insert(next.nodes.end(), fresh.begin(), fresh.end());
        if (!gone.count(page.nodes[i]->id())) next.nodes.push_back(page.nodes[i]);
    }
    doc::history::SetDocOptions o;
    o.name = kUpdateEntry;
    auto set = editor.setDoc(std::move(next), o);
    if (!set) return Error{set.error()};
    return true;
}

} // namespace zuv::io::svg
