/*
 * Scans SVG text in one forward pass into a flat list of elements linked by index, with character
 * data stored as "#text" children. Each handler starts at the current position and moves it on,
 * while a stack of open elements supplies the parent of whatever is added. Broken markup is
 * skipped or kept as text; errors arise from a missing root or an exceeded limit. The tree's text
 * functions then gather those children back into strings, and entities are decoded during the
 * scan, except in CDATA.
 */
#include "svg_tree.h"

#include <algorithm>
#include <array>

namespace zuv::io::svg {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isNameChar(char c) {
    return !isSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// Lower case, namespace prefix removed ("xlink:href" -> "href", "svg:rect" -> "rect").
std::string localName(std::string_view raw) {
    // Names starting with "xmlns" stay whole, so a declaration such as "xmlns:href" cannot pass
    // for an href attribute.
    if (auto colon = raw.rfind(':'); colon != std::string_view::npos && raw.substr(0, 5) != "xmlns")
        raw = raw.substr(colon + 1);
    std::string out(raw);
    for (char& c : out)
        c = lower(c);
    return out;
}


// A numeric reference body ("#65", "#x41"); none when malformed or out of range.
bool numericReference(std::string_view body, unsigned long& cp) {
    if (body.size() < 2 || body[0] != '#') return false;
    bool hex = body[1] == 'x' || body[1] == 'X';
    std::string_view digits = body.substr(hex ? 2 : 1);
    // Eight digits at most keep the value within 32 bits, even in hexadecimal.
    if (digits.empty() || digits.size() > 8) return false;
    unsigned long v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * (hex ? 16 : 10) + unsigned(d);
    }
    // Zero, values past the last Unicode code point and surrogate halves are refused; cp is
    // written only on success. The body "#x41" gives 65.
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    cp = v;
    return true;
}

// Good for one run, since run() moves the tree out. It keeps only a view of the text, which must
// outlive it.
class Scanner {
  public:
    Scanner(std::string_view text, const ScanLimits& limits) : s_(text), limits_(limits) {}

    Result<SvgTree> run() {
        while (pos_ < s_.size()) {
            if (s_[pos_] != '<') {
                textRun();
                continue;
            }
            // Comments and CDATA share the "<!" prefix and must be tested before the general case.
            if (startsWith("<!--")) skipPast("-->", 4);
            else if (startsWith("<![CDATA[")) cdata();
            else if (startsWith("<!")) doctype();
            else if (startsWith("<?")) skipPast("?>", 2);
            else if (startsWith("</")) closeTag();
            else if (!openTag()) return Error{error_};
            // Text handlers return nothing, so a limit reached while adding text is noticed here.
            if (!error_.empty()) return Error{error_};
        }
        if (tree_.root < 0) return Error{kSvgNoRoot};
        return std::move(tree_);
    }

  private:
    bool startsWith(std::string_view p) const { return s_.substr(pos_, p.size()) == p; }

    void skipPast(std::string_view end, size_t from) {
        // The search starts behind the opener, so its own characters cannot serve as the end. An
        // unterminated construct swallows the rest of the input.
        size_t at = s_.find(end, pos_ + from);
        pos_ = at == std::string_view::npos ? s_.size() : at + end.size();
    }

    // <!DOCTYPE ...> with an optional [internal subset]; its declarations are ignored.
    void doctype() {
        size_t i = pos_ + 2;
        int bracket = 0;
        char quote = 0;
        for (; i < s_.size(); ++i) {
            char c = s_[i];
            // Inside quotes, brackets and '>' are plain characters and do not end the declaration.
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++bracket;
            } else if (c == ']') {
                bracket = std::max(0, bracket - 1);
            } else if (c == '>' && bracket == 0) {
                break;
            }
        }
        pos_ = std::min(s_.size(), i + 1);
    }

    bool addElement(SvgElement e) {
        // Text nodes count towards this limit as well.
        if (tree_.elements.size() >= limits_.maxElements) {
            error_ = kSvgTooManyElements;
            return false;
        }
        e.parent = current();
        int index = int(tree_.elements.size());
        // Parents are stored before their children, so a parent's index is always the smaller one.
        if (e.parent >= 0) tree_.elements[size_t(e.parent)].children.push_back(index);
        tree_.elements.push_back(std::move(e));
        return true;
    }

    int current() const { return stack_.empty() ? -1 : stack_.back(); }

    void addText(std::string text) {
        if (current() < 0) return; // character data outside any element means nothing
        bool blank = std::all_of(text.begin(), text.end(), isSpace);
        // Whitespace between tags is dropped here and uses up none of the element limit.
        if (blank) return;
        SvgElement t;
        t.name = "#text";
        t.text = std::move(text);
        addElement(std::move(t));
    }

    void textRun() {
        size_t end = s_.find('<', pos_);
        if (end == std::string_view::npos) end = s_.size();
        addText(decodeEntities(s_.substr(pos_, end - pos_)));
        pos_ = end;
    }

    void cdata() {
        size_t start = pos_ + 9;
        size_t end = s_.find("]]>", start);
        if (end == std::string_view::npos) end = s_.size();
        // CDATA is taken literally: "&amp;" inside it stays five characters.
        addText(std::string(s_.substr(start, end - start)));
        pos_ = std::min(s_.size(), end + 3);
    }

    void closeTag() {
        size_t i = pos_ + 2, start = i;
        while (i < s_.size() && isNameChar(s_[i]))
            ++i;
        std::string name = localName(s_.substr(start, i - start));
        size_t gt = s_.find('>', i);
        pos_ = gt == std::string_view::npos ? s_.size() : gt + 1;
        // Looks for the innermost open element of that name and closes everything inside it too:
        // with svg, g, text open, "</g>" leaves svg. An end tag that matches nothing is ignored.
        for (size_t k = stack_.size(); k-- > 0;) {
            if (tree_.elements[size_t(stack_[k])].name == name) {
                stack_.resize(k);
                return;
            }
        }
    }

    void skipSpace(size_t& i) const {
        while (i < s_.size() && isSpace(s_[i]))
            ++i;
    }

    bool openTag() {
        size_t i = pos_ + 1, start = i;
        while (i < s_.size() && isNameChar(s_[i]))
            ++i;
        if (i == start) { // a lone '<': character data
            // The sign becomes a text node of its own, and stepping past it keeps the main loop
            // moving.
            addText("<");
            pos_ = i;
            return true;
        }
        SvgElement e;
        e.name = localName(s_.substr(start, i - start));
        bool selfClosing = false;
        while (i < s_.size()) {
            skipSpace(i);
            if (i >= s_.size()) break;
            char c = s_[i];
            if (c == '>') {
                ++i;
                break;
            }
            if (c == '/') {
                ++i;
                if (i < s_.size() && s_[i] == '>') {
                    selfClosing = true;
                    ++i;
                    break;
                }
                continue;
            }
            if (c == '<') break; // a tag never closed: the next one starts here
            size_t nameStart = i;
            while (i < s_.size() && isNameChar(s_[i]))
                ++i;
            if (i == nameStart) { // stray quote or '='
                // Skipping one character guarantees progress; no attribute is recorded for it.
                ++i;
                continue;
            }
            std::string key = localName(s_.substr(nameStart, i - nameStart));
            skipSpace(i);
            // An attribute without '=' keeps this empty value.
            std::string value;
            if (i < s_.size() && s_[i] == '=') {
                ++i;
                skipSpace(i);
                if (i < s_.size() && (s_[i] == '"' || s_[i] == '\'')) {
                    char q = s_[i++];
                    size_t end = s_.find(q, i);
                    if (end == std::string_view::npos) end = s_.size();
                    value = decodeEntities(s_.substr(i, end - i));
                    i = std::min(s_.size(), end + 1);
                } else {
                    size_t vs = i;
                    // An unquoted value ends at a space, '>' or "/>", so a slash inside it, as in
                    // a/b, is kept.
                    while (i < s_.size() && !isSpace(s_[i]) && s_[i] != '>' &&
                           !(s_[i] == '/' && i + 1 < s_.size() && s_[i + 1] == '>'))
                        ++i;
                    value = decodeEntities(s_.substr(vs, i - vs));
                }
            }
            bool seen = std::any_of(e.attributes.begin(), e.attributes.end(),
                                    [&](const auto& a) { return a.first == key; });
            // When an attribute is repeated, the first one wins.
            if (!seen) e.attributes.emplace_back(std::move(key), std::move(value));
        }
        pos_ = i;
        bool isRoot = tree_.root < 0 && e.name == "svg";
        // Shapes are never put on the stack, so elements nested in one become its siblings, and
        // its end tag finds no match and is ignored.
        bool leaf = selfClosing || isShapeElement(e.name);
        if (!isRoot && tree_.root < 0) return true; // before the root: nothing to keep
        if (!addElement(std::move(e))) return false;
        int index = int(tree_.elements.size()) - 1;
        if (isRoot) tree_.root = index;
        if (!leaf) {
            // Checked before the push, so the stack never grows past the limit; this also bounds
            // the recursion in collectText.
            if (int(stack_.size()) >= limits_.maxDepth) {
                error_ = kSvgTooDeep;
                return false;
            }
            stack_.push_back(index);
        }
        return true;
    }

    std::string_view s_;
    ScanLimits limits_;
    size_t pos_ = 0;
    SvgTree tree_;
    std::vector<int> stack_;
    std::string error_;
};

// Each piece is trimmed and the pieces are joined by single spaces. For "Hello <tspan>big</tspan>
// world" a deep walk gives "Hello big world" and a shallow one "Hello world".
void collectText(const SvgTree& tree, int index, bool deep, std::string& out) {
    for (int child : tree.at(index).children) {
        const SvgElement& c = tree.at(child);
        if (c.name == "#text") {
            std::string_view t = c.text;
            size_t a = 0, b = t.size();
            while (a < b && isSpace(t[a]))
                ++a;
            while (b > a && isSpace(t[b - 1]))
                --b;
            if (a == b) continue;
            if (!out.empty()) out.push_back(' ');
            out.append(t.substr(a, b - a));
        } else if (deep) {
            collectText(tree, child, true, out);
        }
    }
}

} // namespace

// The first byte carries the highest bits and each further byte six more: 0xE9 becomes 0xC3 0xA9.
// The caller must pass a valid code point, as numericReference ensures.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The match is exact, so keys must be lower case and without prefix. The pointer refers to the
// element's own storage and is null when the attribute is absent.
const std::string* SvgElement::attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
        if (k == key) return &v;
    return nullptr;
}

std::string SvgTree::textOf(int index) const {
    std::string out;
    // Iterative depth is bounded by the scanner's nesting limit.
    collectText(*this, index, true, out);
    return out;
}

std::string SvgTree::ownText(int index) const {
    std::string out;
    collectText(*this, index, false, out);
    return out;
}

bool isShapeElement(std::string_view name) {
    static constexpr std::array<std::string_view, 7> kShapes = {
        "path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    return std::find(kShapes.begin(), kShapes.end(), name) != kShapes.end();
}

std::string decodeEntities(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out.push_back(text[i++]);
            continue;
        }
        size_t semi = text.find(';', i + 1);
        // A semicolon this far away does not belong to a reference, so the '&' is kept as ordinary
        // text.
        if (semi == std::string_view::npos || semi - i > 12) {
            out.push_back(text[i++]);
            continue;
        }
        std::string_view body = text.substr(i + 1, semi - i - 1);
        unsigned long cp = 0;
        if (body == "amp") out.push_back('&');
        else if (body == "lt") out.push_back('<');
        else if (body == "gt") out.push_back('>');
        else if (body == "quot") out.push_back('"');
        else if (body == "apos") out.push_back('\'');
        else if (numericReference(body, cp)) appendUtf8(out, cp);
        else {
            // Only the '&' is copied and the scan resumes right after it, so an unknown "&foo;"
            // comes through unchanged.
            out.push_back(text[i++]);
            continue;
        }
        // Decoded characters are not read again, so "&amp;lt;" gives "&lt;" and not "<".
        i = semi + 1;
    }
    return out;
}

} // namespace zuv::io::svg

namespace zuv::io::svg {

// The text need only last for this call, because the tree holds its own strings.
Result<SvgTree> scanSvg(std::string_view text, const ScanLimits& limits) {
    return Scanner(text, limits).run();
}

} // namespace zuv::io::svg
