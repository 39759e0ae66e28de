/*
 * Holds the editor's tool tables and the rules around them, without touching a host or a document.
 * Keys are looked up to a tool or a family, and `pressToolKey` and `switchTool` then compute the
 * next active tool and the one to go back to as plain values. `clampSettings` repairs a whole
 * settings object, while the number and choice descriptors read and write one field each within
 * matching limits. Those limits and choice lists are written out in both places, so a change to
 * one belongs in the other too. Only `OpacityDigits` keeps state between calls.
 */
#include "tool_box.h"

#include "tool_registry.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zuv::canvas::tools {

// Listing an id here does not make the tool usable; `toolAvailable` decides that. The list is
// built on the first call and lives on, so the reference may be kept.
const std::vector<std::string>& allToolIds() {
    static const std::vector<std::string> ids = {
        "select", "frame",  "section", "perspective",   "distort",  "puppet_warp",
        "select_region",    "hand",    "marquee",       "wand",     "brush",
        "rect",   "ellipse", "line",   "polygon",       "star",     "arrow",
        "pen",    "curvature_pen",     "free_pen",      "text",     "region",
        "ai_select",        "crop",    "eraser",        "healing",  "blur",
        "sharpen", "smudge", "dodge",  "burn",          "sponge",   "lasso",
        "dropper", "fill",  "gradient"};
    return ids;
}

bool toolAvailable(const std::string& id) {
    // "select" counts as available without asking the registry.
    return id == "select" || hasTool(id);
}

// A tool may fill several entries that differ only in mode, as "brush" does, so an entry is
// identified by tool id and mode together. The key list of a family serves `familyForKey`, the key
// text of an entry is separate, and `toolForKey` has its own table: a changed shortcut has to be
// updated in all three.
const std::vector<ToolFamily>& toolFamilies() {
    static const std::vector<ToolFamily> families = {
        {"select",
         {Qt::Key_A, Qt::Key_Q},
         {{"select", "Select", "select", "V", ""},
          {"distort", "Distort", "distort", "Q", ""},
          {"perspective", "Perspective", "perspective", "Q", ""},
          {"puppet_warp", "Puppet", "puppet", "Q", ""}}},
        {"marquee",
         {Qt::Key_M, Qt::Key_Z, Qt::Key_W},
         {{"ai_select", "Object", "object", "M", ""},
          {"wand", "Magic Wand", "wand", "W", ""},
          {"marquee", "Rectangle", "marqueeRect", "M", "rectangle"},
          {"marquee", "Ellipse", "marqueeEllipse", "M", "ellipse"}}},
        {"lasso",
         {Qt::Key_L},
         {{"lasso", "Lasso", "lasso", "L", "free"},
          {"lasso", "Polygon", "lassoPolygon", "M", "polygon"},
          {"lasso", "Magnetic Lasso", "lassoMagnetic", "L", "magnetic"}}},
        {"brush",
         {Qt::Key_B},
         {{"brush", "Normal", "brushNormal", "B", "normal"},
          {"brush", "Smudge", "brushSmudge", "B", "smudge"},
          {"brush", "Blur", "brushBlur", "B", "blur"},
          {"brush", "Sharpen", "brushSharpen", "B", "sharpen"},
          {"brush", "Dodge", "brushDodge", "B", "dodge"},
          {"brush", "Burn", "brushBurn", "B", "burn"},
          {"brush", "Sponge", "brushSponge", "B", "sponge"}}},
        {"healing",
         {Qt::Key_J, Qt::Key_S},
         {{"healing", "AI Repair", "healingAi", "J", "ai"},
          {"healing", "Spot", "healingSpot", "J", "spot"},
          {"healing", "Patch", "healingPatch", "J", "patch"},
          {"healing", "Clone", "healingClone", "S", "clone"}}},
        {"pen",
         {Qt::Key_P},
         {{"pen", "Pen", "pen", "P", ""},
          {"curvature_pen", "Curvature Pen", "curvaturePen", "P", ""},
          {"free_pen", "Freeform Pen", "freePen", "⇧P", ""}}},
        {"shapes",
         {Qt::Key_R, Qt::Key_O},
         {{"rect", "Rectangle", "rect", "R", ""},
          {"ellipse", "Ellipse", "ellipse", "O", ""},
          {"line", "Line", "line", "", ""},
          {"polygon", "Polygon", "polygon", "", ""},
          {"star", "Star", "star", "", ""},
          {"arrow", "Arrow", "arrow", "⇧L", ""}}},
        {"fill",
         {Qt::Key_G},
         {{"fill", "Fill", "fill", "G", ""}, {"gradient", "Gradient", "gradient", "G", ""}}},
    };
    return families;
}

// The pointer refers into the static table: callers don't own it, and it stays valid. An unknown
// id gives null.
const ToolFamily* familyOf(const std::string& familyId) {
    for (const ToolFamily& f : toolFamilies())
        if (f.id == familyId) return &f;
    return nullptr;
}

// Finds the family by tool id alone, so it can't tell which mode of the tool is meant.
const ToolFamily* familyOfTool(const std::string& toolId) {
    for (const ToolFamily& f : toolFamilies())
        for (const FamilyMember& m : f.members)
            if (m.toolId == toolId) return &f;
    return nullptr;
}

bool memberAvailable(const FamilyMember& m) {
    if (!toolAvailable(m.toolId)) return false;
    // Of the brush modes only the normal one paints; the others are image-workspace work.
    if (m.toolId == "brush") return m.mode == "normal";
    // Sub-modes of tools not built here have nothing behind them either.
    return m.mode.empty() || m.toolId == "healing" || m.toolId == "marquee" ||
           m.toolId == "lasso";
}

namespace {

// Shift is let through on purpose, since the two callers treat it differently.
bool plain(Qt::KeyboardModifiers mods) {
    return !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

std::optional<std::string> toolForKey(int key, Qt::KeyboardModifiers mods) {
    if (!plain(mods)) return std::nullopt;
    const bool shift = mods & Qt::ShiftModifier;
    // With Shift, only these two keys mean anything; the others give nothing instead of falling
    // back to their plain meaning.
    if (shift) {
        if (key == Qt::Key_P) return "free_pen";
        if (key == Qt::Key_L) return "arrow";
        return std::nullopt;
    }
    // Several keys may lead to one tool: V and A both select, J and S both heal. The result
    // carries no mode and is not checked for availability.
    static const std::pair<int, const char*> keys[] = {
        {Qt::Key_V, "select"}, {Qt::Key_F, "frame"},   {Qt::Key_A, "select"},
        {Qt::Key_Q, "perspective"}, {Qt::Key_M, "marquee"}, {Qt::Key_Z, "region"},
        {Qt::Key_W, "wand"},   {Qt::Key_B, "brush"},   {Qt::Key_E, "eraser"},
        {Qt::Key_J, "healing"}, {Qt::Key_L, "lasso"},  {Qt::Key_R, "rect"},
        {Qt::Key_O, "ellipse"}, {Qt::Key_P, "pen"},    {Qt::Key_T, "text"},
        {Qt::Key_G, "fill"},   {Qt::Key_C, "crop"},    {Qt::Key_I, "dropper"},
        {Qt::Key_H, "hand"},   {Qt::Key_S, "healing"}};
    for (auto [k, id] : keys)
        if (k == key) return std::string(id);
    return std::nullopt;
}

const ToolFamily* familyForKey(int key, Qt::KeyboardModifiers mods) {
    if (!plain(mods) || (mods & Qt::ShiftModifier)) return nullptr;
    // The first family that lists the key wins, so a key should stay in one family only.
    for (const ToolFamily& f : toolFamilies())
        if (std::find(f.keys.begin(), f.keys.end(), key) != f.keys.end()) return &f;
    return nullptr;
}

ToolSwitch switchTool(const ToolSwitch& s, const std::string& id) {
    // Without this, choosing the active tool again would make it its own previous tool and lose
    // the way back.
    if (id == s.active) return s;
    // Crop is a passing tool: leaving it keeps what was remembered before it.
    std::string previous = s.active == "crop" ? s.previous : s.active;
    // Going from brush to crop gives {crop, brush}, and on to pen gives {pen, brush}, not {pen,
    // crop}.
    return {id, previous};
}

// A second press of the active tool's key goes back: {pen, brush} becomes {brush, pen}, and the
// next press of the pen key returns to {pen, brush}.
ToolSwitch pressToolKey(const ToolSwitch& s, const std::string& id) {
    if (id != s.active) return switchTool(s, id);
    if (id == "select") return s;
    // Leaving crop by its own key turns {crop, brush} into {brush, brush}. The comparison catches
    // that state, so the next press of the brush key leads to select instead of nowhere.
    std::string back = s.previous.empty() || s.previous == s.active ? "select" : s.previous;
    return switchTool(s, back);
}

// Typing 4 gives 0.4 at once, and a 5 within the time window refines it to 0.45. A single 0 means
// full opacity, but 0 then 5 gives 0.05, and 0 then 0 gives 0.
std::optional<double> OpacityDigits::type(int d, int64_t nowMs) {
    if (d < 0 || d > 9) return std::nullopt;
    // The elapsed time must not be negative, so a clock that jumps back starts a new pair. A digit
    // that comes too late does the same.
    if (first_ && nowMs - firstAt_ >= 0 && nowMs - firstAt_ <= kOpacityDigitMs) {
        int percent = *first_ * 10 + d;
        // The pair is complete, so a third digit starts afresh instead of joining the second.
        first_.reset();
        return percent / 100.0;
    }
    first_ = d;
    firstAt_ = nowMs;
    return d == 0 ? 1.0 : d / 10.0;
}

std::optional<int> digitOfKey(int key) {
    // Qt numbers the digit keys consecutively, so the difference is the digit itself.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
    return std::nullopt;
}

bool isHexColour(const std::string& s) {
    // The sizes include the '#', which allows 3, 6 or 8 digits. An empty string fails here, before
    // its first character is read.
    if (s.size() != 4 && s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    return std::all_of(s.begin() + 1, s.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

namespace {

double clampTo(double v, double lo, double hi, double fallback) {
    // `std::clamp` would let NaN through, so it is caught first. Infinity also takes the fallback,
    // not the nearer limit.
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

void choice(std::string& v, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
        if (v == a) return;
    // The first entry doubles as the default, so the order of each list passed in matters and the
    // list must not be empty.
    v = *allowed.begin();
}

void colour(std::string& v, const char* fallback, bool sixDigits) {
    // With `sixDigits` the short and the eight-digit forms are replaced too, though `isHexColour`
    // accepts them.
    if (!isHexColour(v) || (sixDigits && v.size() != 7)) v = fallback;
}

} // namespace

void clampSettings(ToolSettings& s) {
    // A default-constructed object supplies the fallbacks, so they follow the defaults of
    // `ToolSettings`.
    const ToolSettings d;
    colour(s.foreground, d.foreground.c_str(), false);
    colour(s.background, d.background.c_str(), true);
    colour(s.shapeStroke, d.shapeStroke.c_str(), true);
    s.shapeStrokeWidth = clampTo(s.shapeStrokeWidth, 0, 100, d.shapeStrokeWidth);
    choice(s.shapeStrokeDash, {"solid", "dashed"});
    s.shapeOpacity = clampTo(s.shapeOpacity, 0, 1, d.shapeOpacity);
    // Integers can't be NaN or infinite, so a plain clamp is enough.
    s.polygonSides = std::clamp(s.polygonSides, 3, 64);
    s.starSpikes = std::clamp(s.starSpikes, 3, 64);
    s.starInnerRatio = clampTo(s.starInnerRatio, 0.02, 0.98, d.starInnerRatio);
    s.penStrokeWidth = clampTo(s.penStrokeWidth, 0, 100, d.penStrokeWidth);
    s.arrowSize = clampTo(s.arrowSize, 1, 400, d.arrowSize);
    choice(s.anchorType, {"corner", "smooth"});
    choice(s.arrowHead, {"triangle", "lines", "circle", "diamond"});
    // `penStyle` compares against "shape" literally, so renaming a value here would stop the pen
    // from filling.
    choice(s.penMode, {"path", "shape"});
    choice(s.penSubTool, {"move", "bend", "cut", "lasso"});
    s.curveTension = clampTo(s.curveTension, 0.2, 3, d.curveTension);
    s.brushWidth = std::clamp(s.brushWidth, 1, 256);
    s.brushHardness = clampTo(s.brushHardness, 0, 1, d.brushHardness);
    s.brushOpacity = clampTo(s.brushOpacity, 0, 1, d.brushOpacity);
    s.brushFlow = clampTo(s.brushFlow, 0, 1, d.brushFlow);
    s.brushSmoothing = clampTo(s.brushSmoothing, 0, 1, d.brushSmoothing);
    s.brushRoundness = clampTo(s.brushRoundness, 0.01, 1, d.brushRoundness);
    // Wraps instead of clamping and keeps the sign: 450 becomes 90 and -450 becomes -90.
    s.brushAngle = std::isfinite(s.brushAngle) ? std::fmod(s.brushAngle, 360.0) : 0;
    choice(s.brushMode, {"normal", "smudge", "blur", "sharpen", "dodge", "burn", "sponge"});
    s.brushStrength = clampTo(s.brushStrength, 0, 1, d.brushStrength);
    s.brushExposure = clampTo(s.brushExposure, 0, 1, d.brushExposure);
    choice(s.tonalRange, {"midtones", "shadows", "highlights"});
    choice(s.brushPreset, {"pencil", "airbrush", "bristle", "calligraphy", "sponge"});
    s.fillTolerance = std::clamp(s.fillTolerance, 0, 255);
    s.fillOpacity = clampTo(s.fillOpacity, 0, 1, d.fillOpacity);
    s.gradientOpacity = clampTo(s.gradientOpacity, 0, 1, d.gradientOpacity);
    choice(s.gradientType, {"linear", "radial", "angular"});
    // Unlike the brush angle this one is clamped, so 400 becomes 359.
    s.gradientAngle = clampTo(s.gradientAngle, 0, 359, d.gradientAngle);
}

void bracketBrush(ToolSettings& s, bool grow, bool hardness) {
    if (hardness) {
        // Rounding to tenths stops floating-point error from building up over repeated steps: 0.7
        // + 0.1 comes out just below 0.8 and is set back to 0.8.
        double h = std::round((s.brushHardness + (grow ? 0.1 : -0.1)) * 10) / 10;
        s.brushHardness = std::clamp(h, 0.0, 1.0);
    } else {
        // Steps of 4 stop at the limits: 3 shrinks to 1 and 254 grows to 256.
        s.brushWidth = std::clamp(s.brushWidth + (grow ? 4 : -4), 1, 256);
    }
}

namespace {

// Binds one double field to a descriptor through a pointer to member. The lambdas capture by value
// and receive the settings as an argument, so one descriptor works on any settings object.
NumberSetting number(std::string key, std::string label, double lo, double hi, double step,
                     int decimals, double ToolSettings::*field) {
    return {std::move(key),
            std::move(label),
            lo,
            hi,
            step,
            decimals,
            [field](const ToolSettings& s) { return s.*field; },
            [field, lo, hi](ToolSettings& s, double v) {
                // A non-finite value leaves the field as it was. The value is clamped but not
                // rounded to `step` or `decimals`.
                if (std::isfinite(v)) s.*field = std::clamp(v, lo, hi);
            }};
}

NumberSetting integer(std::string key, std::string label, int lo, int hi, int ToolSettings::*field) {
    return {std::move(key),
            std::move(label),
            double(lo),
            double(hi),
            1,
            0,
            [field](const ToolSettings& s) { return double(s.*field); },
            [field, lo, hi](ToolSettings& s, double v) {
                // Rounds to the nearest whole number before clamping, with halves away from zero:
                // 4.5 sides become 5, and 2 is raised to the minimum of 3.
                if (std::isfinite(v)) s.*field = std::clamp(int(std::lround(v)), lo, hi);
            }};
}

} // namespace

// The blocks add up in order, so "star" gets stroke, opacity, spikes and inner ratio. An id that
// matches no block gets an empty list.
std::vector<NumberSetting> numberSettingsOf(const std::string& id) {
    using S = ToolSettings;
    std::vector<NumberSetting> out;
    const bool shape = id == "rect" || id == "ellipse" || id == "polygon" || id == "star";
    if (shape) {
        out.push_back(number("shapeStrokeWidth", "Stroke", 0, 100, 1, 0, &S::shapeStrokeWidth));
        out.push_back(number("shapeOpacity", "Opacity", 0, 1, 0.05, 2, &S::shapeOpacity));
    }
    if (id == "polygon") out.push_back(integer("polygonSides", "Sides", 3, 64, &S::polygonSides));
    if (id == "star") {
        out.push_back(integer("starSpikes", "Spikes", 3, 64, &S::starSpikes));
        out.push_back(number("starInnerRatio", "Inner ratio", 0.02, 0.98, 0.01, 2,
                             &S::starInnerRatio));
    }
    // These tools share one field, so a stroke width set for the pen also applies to lines and
    // arrows.
    if (id == "line" || id == "arrow" || id == "pen" || id == "curvature_pen" || id == "free_pen")
        out.push_back(number("penStrokeWidth", "Stroke", 0, 100, 1, 0, &S::penStrokeWidth));
    if (id == "arrow") out.push_back(number("arrowSize", "Head size", 1, 400, 1, 0, &S::arrowSize));
    if (id == "curvature_pen")
        out.push_back(number("curveTension", "Tension", 0.2, 3, 0.1, 1, &S::curveTension));
    // The eraser uses the brush's own fields, so resizing one resizes the other.
    if (id == "brush" || id == "eraser") {
        out.push_back(integer("brushWidth", "Size", 1, 256, &S::brushWidth));
        // The step of 0.1 matches the hardness step in `bracketBrush`.
        out.push_back(number("brushHardness", "Hardness", 0, 1, 0.1, 2, &S::brushHardness));
        out.push_back(number("brushOpacity", "Opacity", 0, 1, 0.05, 2, &S::brushOpacity));
        out.push_back(number("brushFlow", "Flow", 0, 1, 0.05, 2, &S::brushFlow));
        out.push_back(number("brushSmoothing", "Smoothing", 0, 1, 0.05, 2, &S::brushSmoothing));
        out.push_back(number("brushRoundness", "Roundness", 0.01, 1, 0.05, 2, &S::brushRoundness));
    }
    if (id == "fill") {
        out.push_back(integer("fillTolerance", "Tolerance", 0, 255, &S::fillTolerance));
        out.push_back(number("fillOpacity", "Opacity", 0, 1, 0.05, 2, &S::fillOpacity));
    }
    if (id == "gradient") {
        out.push_back(number("gradientAngle", "Angle", 0, 359, 1, 0, &S::gradientAngle));
        out.push_back(number("gradientOpacity", "Opacity", 0, 1, 0.05, 2, &S::gradientOpacity));
    }
    return out;
}

namespace {

ChoiceSetting choiceOf(std::string key, std::string label, std::vector<std::string> choices,
                       std::string ToolSettings::*field) {
    // Copied before `choices` is moved into the descriptor, because the setter needs a list of its
    // own to check against.
    std::vector<std::string> allowed = choices;
    return {std::move(key), std::move(label), std::move(choices),
            [field](const ToolSettings& s) { return s.*field; },
            [field, allowed](ToolSettings& s, const std::string& v) {
                // An unlisted value is ignored and the old one stays, whereas `clampSettings`
                // resets such a value to the first choice.
                if (std::find(allowed.begin(), allowed.end(), v) != allowed.end()) s.*field = v;
            }};
}

// Presents a bool as a choice with the values "on" and "off". The empty list sets it apart from a
// real choice, and other strings leave the field alone.
ChoiceSetting toggleOf(std::string key, std::string label, bool ToolSettings::*field) {
    return {std::move(key), std::move(label), {},
            [field](const ToolSettings& s) { return std::string(s.*field ? "on" : "off"); },
            [field](ToolSettings& s, const std::string& v) {
                if (v == "on" || v == "off") s.*field = v == "on";
            }};
}

} // namespace

std::vector<ChoiceSetting> choiceSettingsOf(const std::string& id) {
    using S = ToolSettings;
    std::vector<ChoiceSetting> out;
    const bool shape = id == "rect" || id == "ellipse" || id == "polygon" || id == "star";
    // Lines and arrows take their dash from the shape settings, though their stroke width comes
    // from the pen's.
    if (shape || id == "line" || id == "arrow")
        out.push_back(choiceOf("shapeStrokeDash", "Dash", {"solid", "dashed"}, &S::shapeStrokeDash));
    if (id == "arrow") {
        out.push_back(choiceOf("arrowHead", "Head", {"triangle", "lines", "circle", "diamond"},
                               &S::arrowHead));
        out.push_back(toggleOf("arrowStart", "At start", &S::arrowStart));
        out.push_back(toggleOf("arrowEnd", "At end", &S::arrowEnd));
    }
    if (id == "pen" || id == "curvature_pen") {
        // `PenTool::pressDraft` reads this on each press, so a change affects the anchors placed
        // after it.
        out.push_back(choiceOf("anchorType", "Anchors", {"corner", "smooth"}, &S::anchorType));
        out.push_back(choiceOf("penMode", "Mode", {"path", "shape"}, &S::penMode));
    }
    if (id == "path_edit")
        out.push_back(choiceOf("penSubTool", "Edit", {"move", "bend", "cut", "lasso"},
                               &S::penSubTool));
    if (id == "fill") out.push_back(toggleOf("fillContiguous", "Contiguous", &S::fillContiguous));
    if (id == "gradient")
        out.push_back(choiceOf("gradientType", "Type", {"linear", "radial", "angular"},
                               &S::gradientType));
    return out;
}

} // namespace zuv::canvas::tools
