/*
 * Turns a stored grid record into a LayoutGrid with every number in range, writes it back as JSON,
 * and computes the guides drawn over a frame. Data goes from normalizeLayoutGrid to
 * layoutGridGeometry, which gives either lines or bands, depending on the type. The geometry
 * divides by size and count without checking them, so it relies on the lower limit of 1 that
 * normalisation sets for both.
 */
#include "layout_grid.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zuv::doc::layout {

namespace {

// An out-of-range number moves to the nearest limit and does not become the fallback: a size of 0
// gives 1 and 900 gives 512. Clamping is done on the double, so a huge number cannot overflow the
// cast to int.
int readInt(const Json& record, std::string_view key, int lo, int hi, int fallback) {
    auto v = numericValue(field(record, key));
    if (!v) return fallback;
    return int(std::clamp(std::round(*v), double(lo), double(hi)));
}

// Takes only "#" and six hex digits; a short form such as "#abc" gives the default. Letters are
// raised to upper case, so grids that differ only in the case of their colour compare equal.
std::string readColour(const Json& record) {
    const std::string* s = stringField(record, "colour");
    if (!s || s->size() != 7 || (*s)[0] != '#') return DEFAULT_GRID_COLOUR;
    std::string out = *s;
    for (size_t i = 1; i < out.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(out[i]))) return DEFAULT_GRID_COLOUR;
        out[i] = char(std::toupper(static_cast<unsigned char>(out[i])));
    }
    return out;
}

bool positive(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height) && r.width > 0 && r.height > 0;
}

// Bands across one side: [start, start + side) split into `count` bands between margins.
std::vector<std::pair<double, double>> bandsAlong(double start, double side, const LayoutGrid& g) {
    // With side 400, margin 20, gutter 10 and count 4, content is 360, room is 330 and each band
    // is 82.5 wide. The bands start at 20, 112.5, 205 and 297.5 from the side's start, and the
    // last ends at 380, right at the far margin.
    double content = side - 2.0 * g.margin;
    double room = content - double(g.gutter) * (g.count - 1);
    if (content <= 0 || room <= 0) return {};
    double band = room / g.count;
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < g.count; ++i) out.push_back({start + g.margin + i * (band + g.gutter), band});
    return out;
}

} // namespace

LayoutGrid normalizeLayoutGrid(const Json* value) {
    LayoutGrid g;
    if (!value || !value->is_object()) return g;
    const Json* enabled = field(*value, "enabled");
    // A value that is not a boolean, such as the string "false", leaves the grid on.
    g.enabled = !(enabled && enabled->is_boolean() && !enabled->get<bool>());
    if (const std::string* t = stringField(*value, "type")) {
        if (*t == "columns") g.type = GridType::Columns;
        if (*t == "rows") g.type = GridType::Rows;
    }
    g.size = readInt(*value, "size", 1, 512, 8);
    g.count = readInt(*value, "count", 1, 64, 12);
    g.gutter = readInt(*value, "gutter", 0, 512, 16);
    g.margin = readInt(*value, "margin", 0, 512, 16);
    g.colour = readColour(*value);
    return g;
}

Json layoutGridJson(const LayoutGrid& g) {
    // Indexed by the enum value, so the names must stay in the order of GridType.
    static constexpr const char* types[] = {"grid", "columns", "rows"};
    return {{"enabled", g.enabled}, {"type", types[int(g.type)]}, {"size", g.size},
            {"count", g.count},     {"gutter", g.gutter},         {"margin", g.margin},
            {"colour", g.colour}};
}

LayoutGridGeometry layoutGridGeometry(const Rect& frame, const LayoutGrid& grid) {
    LayoutGridGeometry out;
    if (!positive(frame) || !grid.enabled) return out;
    out.colour = grid.colour;
    if (grid.type == GridType::Grid) {
        out.opacity = 0.12;
        double step = grid.size;
        // Tested before the loops, so the line list stays bounded however small the step is
        // against the frame. The result keeps its colour and opacity but has no lines.
        if (frame.width / step > kMaxGridLines || frame.height / step > kMaxGridLines) return out;
        // Starting at 1 and stopping short of the far side keeps lines off the frame's edges:
        // width 24 with step 8 gives lines at 8 and 16 only. Multiplying by k avoids the rounding
        // drift of repeated addition.
        for (int k = 1; frame.x + k * step < frame.x + frame.width; ++k) {
            double x = frame.x + k * step;
            out.lines.push_back({x, frame.y, x, frame.y + frame.height});
        }
        for (int k = 1; frame.y + k * step < frame.y + frame.height; ++k) {
            double y = frame.y + k * step;
            out.lines.push_back({frame.x, y, frame.x + frame.width, y});
        }
        return out;
    }
    out.opacity = 0.08;
    bool columns = grid.type == GridType::Columns;
    for (auto [start, size] : bandsAlong(columns ? frame.x : frame.y,
                                         columns ? frame.width : frame.height, grid))
        out.bands.push_back(columns ? Rect{start, frame.y, size, frame.height}
                                    : Rect{frame.x, start, frame.width, size});
    return out;
}

} // namespace zuv::doc::layout
