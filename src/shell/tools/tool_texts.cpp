/*
 * Turns ids of tools, tool family members and families into the texts a toolbar shows. The label
 * functions pass an id and one of two fixed tables to lookup(), which translates the dictionary
 * key found there or hands the id back unchanged, so an id without a row still shows something.
 * buttonText() works apart from the tables: it takes a label the caller already has and answers a
 * glyph or the label's first letter. The tables are built on first use and only read afterwards.
 */
#include "tool_texts.h"

#include "i18n/localisation.h"

#include <map>

namespace zuv::shell::tools {

namespace {

// Every key written out, so that the dictionary check sees them.
const std::map<std::string, const char*>& labelKeys() {
    // Keyed by the labelKey of family members and by plain tool ids alike, so a tool known under
    // two spellings needs a row for each: "curvaturePen" and "curvature_pen" lead to the same
    // text, as do "brushNormal" and "brush".
    static const std::map<std::string, const char*> keys = {
        {"select", ZUV_TEXT_KEY("editor.tools.select")},
        {"distort", ZUV_TEXT_KEY("editor.tools.distort")},
        {"perspective", ZUV_TEXT_KEY("editor.tools.perspective")},
        {"puppet", ZUV_TEXT_KEY("editor.tools.puppet")},
        {"object", ZUV_TEXT_KEY("editor.tools.object")},
        {"wand", ZUV_TEXT_KEY("editor.tools.wand")},
        {"marqueeRect", ZUV_TEXT_KEY("editor.tools.marqueeRect")},
        {"marqueeEllipse", ZUV_TEXT_KEY("editor.tools.marqueeEllipse")},
        {"lasso", ZUV_TEXT_KEY("editor.tools.lasso")},
        {"lassoPolygon", ZUV_TEXT_KEY("editor.tools.lassoPolygon")},
        {"lassoMagnetic", ZUV_TEXT_KEY("editor.tools.lassoMagnetic")},
        {"brushNormal", ZUV_TEXT_KEY("editor.tools.brushNormal")},
        {"brushSmudge", ZUV_TEXT_KEY("editor.tools.brushSmudge")},
        {"brushBlur", ZUV_TEXT_KEY("editor.tools.brushBlur")},
        {"brushSharpen", ZUV_TEXT_KEY("editor.tools.brushSharpen")},
        {"brushDodge", ZUV_TEXT_KEY("editor.tools.brushDodge")},
        {"brushBurn", ZUV_TEXT_KEY("editor.tools.brushBurn")},
        {"brushSponge", ZUV_TEXT_KEY("editor.tools.brushSponge")},
        {"healingAi", ZUV_TEXT_KEY("editor.tools.healingAi")},
        {"healingSpot", ZUV_TEXT_KEY("editor.tools.healingSpot")},
        {"healingPatch", ZUV_TEXT_KEY("editor.tools.healingPatch")},
        {"healingClone", ZUV_TEXT_KEY("editor.tools.healingClone")},
        {"pen", ZUV_TEXT_KEY("editor.tools.pen")},
        {"curvaturePen", ZUV_TEXT_KEY("editor.tools.curvaturePen")},
        {"freePen", ZUV_TEXT_KEY("editor.tools.freePen")},
        {"rect", ZUV_TEXT_KEY("editor.tools.rect")},
        {"ellipse", ZUV_TEXT_KEY("editor.tools.ellipse")},
        {"line", ZUV_TEXT_KEY("editor.tools.line")},
        {"polygon", ZUV_TEXT_KEY("editor.tools.polygon")},
        {"star", ZUV_TEXT_KEY("editor.tools.star")},
        {"arrow", ZUV_TEXT_KEY("editor.tools.arrow")},
        {"fill", ZUV_TEXT_KEY("editor.tools.fill")},
        {"gradient", ZUV_TEXT_KEY("editor.tools.gradient")},
        // Tools outside the families.
        {"frame", ZUV_TEXT_KEY("editor.tools.frame")},
        {"section", ZUV_TEXT_KEY("editor.tools.section")},
        {"text", ZUV_TEXT_KEY("editor.tools.text")},
        {"crop", ZUV_TEXT_KEY("editor.tools.crop")},
        {"eraser", ZUV_TEXT_KEY("editor.tools.eraser")},
        {"dropper", ZUV_TEXT_KEY("editor.tools.dropper")},
        {"hand", ZUV_TEXT_KEY("editor.tools.hand")},
        {"region", ZUV_TEXT_KEY("editor.tools.region")},
        {"brush", ZUV_TEXT_KEY("editor.tools.brushNormal")},
        {"curvature_pen", ZUV_TEXT_KEY("editor.tools.curvaturePen")},
        {"free_pen", ZUV_TEXT_KEY("editor.tools.freePen")},
    };
    return keys;
}

// Kept apart from labelKeys() because some ids occur in both with different texts: "pen" is
// editor.tools.pen there and editor.tools.family.pen here. Merging the tables would lose one of
// the two.
const std::map<std::string, const char*>& familyKeys() {
    static const std::map<std::string, const char*> keys = {
        {"select", ZUV_TEXT_KEY("editor.tools.family.select")},
        {"marquee", ZUV_TEXT_KEY("editor.tools.family.marquee")},
        {"lasso", ZUV_TEXT_KEY("editor.tools.family.lasso")},
        {"brush", ZUV_TEXT_KEY("editor.tools.family.brush")},
        {"healing", ZUV_TEXT_KEY("editor.tools.family.healing")},
        {"pen", ZUV_TEXT_KEY("editor.tools.family.pen")},
        {"shapes", ZUV_TEXT_KEY("editor.tools.family.shapes")},
        {"fill", ZUV_TEXT_KEY("editor.tools.family.fill")},
        {"frame", ZUV_TEXT_KEY("editor.tools.family.frame")},
    };
    return keys;
}

// The tables hold keys rather than finished texts, and t() runs on every call, so no translated
// text is cached here.
QString lookup(const std::map<std::string, const char*>& keys, const std::string& k) {
    auto it = keys.find(k);
    return it == keys.end() ? QString::fromStdString(k) : t(it->second);
}

} // namespace

QString memberLabel(const canvas::tools::FamilyMember& m) {
    return lookup(labelKeys(), m.labelKey);
}

QString toolLabel(const std::string& toolId) {
    return lookup(labelKeys(), toolId);
}

QString familyLabel(const std::string& familyId) {
    return lookup(familyKeys(), familyId);
}

QString notAvailableText() {
    return t("editor.tools.notAvailable");
}

// The glyph table is asked first and by tool id, so a tool listed there looks the same whatever
// its label says.
QString buttonText(const std::string& toolId, const QString& label) {
    static const std::map<std::string, QString> glyphs = {
        {"select", "↖"}, {"frame", "#"},    {"section", "§"}, {"rect", "□"},  {"ellipse", "○"},
        {"line", "╱"},   {"arrow", "→"},    {"polygon", "⬡"}, {"star", "☆"}, {"pen", "✒"},
        {"hand", "✋"},   {"dropper", "⌖"}, {"text", "T"},    {"brush", "🖌"}, {"eraser", "⌫"},
    };
    auto it = glyphs.find(toolId);
    if (it != glyphs.end()) return it->second;
    // For a tool without a glyph, such as "crop" with the label "Crop", this gives "C". An empty
    // label gives an empty text.
    return label.left(1).toUpper();
}

} // namespace zuv::shell::tools
