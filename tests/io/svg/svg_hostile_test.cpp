// Hostile and broken markup: every row gives a defined result or a clear error, never a
// crash, a hang or a fetch.

#include "io/svg/svg_import.h"
#include "io/svg/svg_reader.h"
#include "io/svg/svg_tree.h"

#include "document/serialise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace zuv;
using namespace zuv::io::svg;

namespace {

// Reserving the full length up front avoids repeated copying, which counts for the strings of a
// million elements below.
std::string repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

bool hasWarning(const SvgReadResult& r, const char* code) {
    return std::find(r.warnings.begin(), r.warnings.end(), code) != r.warnings.end();
}

struct HostileCase {
    const char* name;
    std::string markup;
    const char* error;  // expected reader error, "" for a result
    int maxNodes;       // the result holds at most this many nodes
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

// An empty expected error means the markup must be read. maxNodes is an upper bound, so a row also
// passes with fewer nodes, and 0 demands that nothing comes out.
TEST_P(Hostile, DefinedResult) {
    const HostileCase& c = GetParam();
    auto r = parseSvgStringToNodes(c.markup);
    if (std::string(c.error).empty()) {
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_LE(int(r->nodes.size()), c.maxNodes) << c.name;
        for (const auto& n : r->nodes) {
            EXPECT_TRUE(std::isfinite(n->x()) && std::isfinite(n->width())) << c.name;
            // Every node must be storable.
            doc::PageDocument page;
            page.header = {{"version", 2}, {"width", 10}, {"height", 10}};
            // Each node is stored alone in a small page, so a failure points at that node and not
            // at its neighbours.
            page.nodes = {n};
            EXPECT_NO_THROW(doc::serialiseDocument(page).value().dump()) << c.name;
        }
        // The default options cap the page side, which is what the row with the viewBox of a
        // million units runs into.
        EXPECT_TRUE(std::isfinite(r->width) && r->width <= SvgReadOptions{}.maxPageSide) << c.name;
    } else {
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
    }
}

// The numbers in some rows are chosen to sit near a limit. 998 groups with the root and the rect
// are 1000 levels and must be read, while 1001 groups with the root are 1002 and must be refused.
// Two nested scales of 1e200 multiply to 1e400, beyond the largest double of about 1.8e308, so the
// rect has no finite size and must be dropped. For the external references the bound of 1 leaves
// room for the plain rect alone.
INSTANTIATE_TEST_SUITE_P(
    Svg, Hostile,
    ::testing::Values(
        HostileCase{"empty", "", kSvgNoRoot, 0},
        HostileCase{"no svg root", "<html><rect width='5' height='5'/></html>", kSvgNoRoot, 0},
        HostileCase{"truncated tag", "<svg><rect width=\"5\" height=\"5", "", 1},
        HostileCase{"unclosed elements", "<svg><g><g><rect width='5' height='5'/>", "", 1},
        HostileCase{"stray closing tags", "<svg></g></text><rect width='5' height='5'/></svg></svg>", "", 1},
        HostileCase{"lone angle brackets", "<svg>< <<>> <rect width=5 height=5/></svg>", "", 1},
        HostileCase{"unterminated comment", "<svg><rect width='5' height='5'/><!-- never ends", "", 1},
        HostileCase{"unterminated quote", "<svg><rect width=\"5 height='5'/></svg>", "", 1},
        HostileCase{"numbers after a close", "<svg><path d='M0 0 L5 5 Z 5 5 6 6'/></svg>", "", 1},
        HostileCase{"nan and huge coordinates",
                    "<svg><rect x='NaN' y='1e308' width='1e308' height='1e308'/><circle cx='1e308' r='1e308'/>"
                    "<path d='M0 0 L1e308 1e308 L-1e308 0Z'/><rect width='inf' height='5'/></svg>", "", 0},
        HostileCase{"overflowing transform",
                    "<svg><g transform='scale(1e200)'><g transform='scale(1e200)'><rect width='5' height='5'/></g></g></svg>", "", 0},
        HostileCase{"declared entities are not expanded",
                    "<!DOCTYPE svg [<!ENTITY a 'aaaa'><!ENTITY b '&a;&a;&a;&a;'>]><svg><text y='20'>&b;</text></svg>", "", 1},
        HostileCase{"external everything",
                    "<svg><style>@import 'https://x/y.css';</style><image href='file:///etc/passwd' width='5' height='5'/>"
                    "<use href='https://x/y.svg#a'/><rect width='5' height='5' fill='url(file:///tmp/p.svg#g)'/></svg>", "", 1},
        HostileCase{"too deep", "<svg>" + repeat("<g>", 1001) + "</svg>", kSvgTooDeep, 0},
        HostileCase{"deep within limit", "<svg>" + repeat("<g>", 998) + "<rect width='1' height='1'/></svg>", "", 1},
        HostileCase{"huge viewBox", "<svg viewBox='0 0 1000000 1000000'><rect width='1000000' height='1000000'/></svg>", "", 1},
        HostileCase{"negative and zero sizes", "<svg width='-5' height='0' viewBox='0 0 -1 0'><rect width='-5' height='5'/><ellipse rx='-1' ry='2'/></svg>", "", 0}));

// Predefined and numeric references are decoded: 65 is A and hex 42 is B. The declared entity
// stays as written, and so do two numbers that are no characters: D800 is a surrogate, and 1114112
// is one past the last code point, 10FFFF hex.
TEST(SvgHostile, EntityReferencesStayLiteral) {
    auto r = parseSvgStringToNodes(
        "<!DOCTYPE svg [<!ENTITY a 'aaaa'>]><svg><text y='20'>&a; &amp; &#65;&#x42; &#xD800; &#1114112;</text></svg>");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->nodes.size(), 1u);
    EXPECT_EQ(r->nodes[0]->string("text"), "&a; & AB &#xD800; &#1114112;");
}

// The root counts too: 1000 groups and the svg element make 1001, one over the lowered limit. The
// same holds for the real limit further down.
TEST(SvgHostile, TooManyElements) {
    ScanLimits limits;
    limits.maxElements = 1000;
    auto small = scanSvg("<svg>" + repeat("<g/>", 1000) + "</svg>", limits);
    ASSERT_FALSE(small.ok());
    EXPECT_EQ(small.error(), kSvgTooManyElements);
    // The real limit, a million elements.
    auto big = parseSvgStringToNodes("<svg>" + repeat("<g/>", kMaxSvgElements) + "</svg>");
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error(), kSvgTooManyElements);
    // The file import puts its own code and a colon in front of the reader's error, so the cause
    // stays visible to the caller.
    auto file = svgBytesToZuvFile("<svg>" + repeat("<g/>", kMaxSvgElements) + "</svg>");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error(), std::string(kInvalidSvgFile) + ":" + kSvgTooManyElements);
}

// Descendant selectors over a deep tree backtrack through every ancestor for every part; a
// rule that can never match (no element has the class) must not take exponential time.
TEST(SvgHostile, DescendantSelectorsOverDeepNestingAreBounded) {
    // The selector has twelve "g" parts and 900 nested groups to place them on. A matcher that
    // tried each choice of ancestors would practically never finish.
    std::string rule = ".nowhere";
    for (int i = 0; i < 12; ++i)
        rule += " g";
    // The second rule does match the rect. Its green shows that the style sheet is still applied
    // and that the bound on the work does not simply switch selectors off.
    rule += " rect{fill:red} g > g > rect{fill:#00ff00}";
    std::string svg = "<svg><style>" + rule + "</style>" + repeat("<g>", 900) +
                      "<rect width='5' height='5'/>" + repeat("</g>", 900) + "</svg>";
    auto r = parseSvgStringToNodes(svg);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_FALSE(r->nodes.empty());
    // Holds the answer for the last rect seen, which is enough as the markup contains one.
    bool found = false;
    for (const auto& n : r->nodes)
        if (n->kindName() == "rect") found = n->string("fill") == "#00ff00";
    EXPECT_TRUE(found);
}

// Each round adds 17 characters and four points, since coordinate pairs after an L go on drawing
// lines. 100 MiB (104857600 bytes) therefore hold over 24 million points.
TEST(SvgHostile, HundredMegabytePathIsBounded) {
    std::string d = "M0 0";
    d.reserve(100u << 20);
    while (d.size() < (100u << 20))
        d += " L1 2 3 4 5 6 7 8";
    SvgReadOptions o;
    auto r = parseSvgStringToNodes("<svg><path fill='none' stroke='red' d='" + d + "'/></svg>", o);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->nodes.size(), 1u);
    // The path is cut off at the anchor limit and kept, not refused. The warning tells the caller
    // that something is missing.
    EXPECT_LE(r->nodes[0]->get("points")->size(), o.maxAnchors);
    EXPECT_TRUE(hasWarning(r.value(), kWarnWorkLimit));
}

// The markup itself stays small, with ten uses in each of nine levels; the size appears on
// expansion, when every level multiplies the one below by ten. Limits on text length or element
// count would not catch this.
TEST(SvgHostile, UseFanOutToABillionIsBounded) {
    // Nine levels of ten uses each: 10^9 rectangles if expanded.
    std::string defs = "<rect id='l0' width='1' height='1'/>";
    for (int level = 1; level <= 9; ++level) {
        defs += "<g id='l" + std::to_string(level) + "'>";
        for (int k = 0; k < 10; ++k)
            defs += "<use href='#l" + std::to_string(level - 1) + "' x='1'/>";
        defs += "</g>";
    }
    SvgReadOptions o;
    // A lowered budget keeps the test quick; running out of it must end in a shortened result with
    // a warning, not in an error.
    o.maxWork = 100000;
    auto r = parseSvgStringToNodes("<svg><defs>" + defs + "</defs><use href='#l9'/></svg>", o);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(hasWarning(r.value(), kWarnWorkLimit));
    EXPECT_LE(r->nodes.size(), o.maxWork);
    EXPECT_GT(r->nodes.size(), 1000u) << "the budget is spent on real content first";
}

// The bytes FF and FE are replaced one by one. C3 opens a two-byte character, but the next byte is
// the "<" of the closing tag, which must not be swallowed with it, or the tag would be lost.
TEST(SvgHostile, InvalidUtf8IsReplaced) {
    std::string bytes = "<svg><text y='20'>a\xff\xfe b\xc3</text></svg>";
    auto file = svgBytesToZuvFile(bytes);
    ASSERT_TRUE(file.ok()) << file.error();
    const auto& nodes = file->file.document()["nodes"];
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]["text"], "a\xEF\xBF\xBD\xEF\xBF\xBD b\xEF\xBF\xBD");
    // Writing JSON throws on text that is not valid UTF-8, so this proves that no broken byte got
    // into the document.
    EXPECT_NO_THROW(file->file.document().dump());
}

// FF FE is the mark of little-endian UTF-16, where an ASCII character is its own byte followed by
// a zero byte. The test goes through the import that takes bytes, as the encoding has to be
// settled before the markup is read.
TEST(SvgHostile, Utf16WithMarkIsRead) {
    std::string text = "<svg><rect width='5' height='5'/></svg>";
    std::string utf16 = "\xFF\xFE";
    for (char c : text) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    auto file = svgBytesToZuvFile(utf16);
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file->file.document()["nodes"].size(), 1u);
}

} // namespace
