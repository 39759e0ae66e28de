/*
 * Turns mesh points into an SVG fill string and back, and prepares them for rasterising. Building
 * normalises the points and writes them twice: as radial gradients to draw, and as encoded JSON in
 * data-points, which is what reading uses. Reading keeps stored values unclamped, so
 * meshRasterInputs applies its own limits. The SVG and the raster both take round(blur x 1.5)
 * percent as the blob radius, so a change to one must be made in the other.
 */
#include "mesh_fill.h"

#include "css_text.h"
#include "svg_data_url.h"

#include <cmath>

namespace zuv::doc::paint {

namespace {

using Preset = std::array<MeshPoint, 4>;

// Rows are matched to MESH_PRESET_NAMES by index, so both must keep the same order and length. Row
// 0 must stay the aurora preset, because the fallback takes it directly.
const Preset kPresets[] = {
    {{{15, 20, "#00F2FE", 90},
      {85, 15, "#4FACFE", 85},
      {20, 80, "#43E97B", 80},
      {80, 85, "#38F9D7", 75}}},
    {{{20, 20, "#FA709A", 90},
      {80, 25, "#FEE140", 85},
      {25, 80, "#FF0844", 80},
      {75, 75, "#FFB199", 75}}},
    {{{20, 20, "#2E3192", 90},
      {80, 20, "#1BFFFF", 85},
      {25, 80, "#009245", 80},
      {75, 80, "#FCEE21", 75}}},
    {{{20, 25, "#B224EF", 90},
      {80, 20, "#7579FF", 85},
      {25, 80, "#F857A6", 80},
      {75, 75, "#FF5858", 75}}},
};

std::vector<MeshPoint> aurora() {
    return {kPresets[0].begin(), kPresets[0].end()};
}

// The stored colour has no alpha, so alpha is multiplied into the opacity: a half-transparent
// colour at opacity 80 becomes an opaque one at 40.
MeshPoint normalizePoint(const MeshPoint& p) {
    Rgba c = parseColour(p.color).value_or(Rgba{255, 255, 255, 1});
    double opacity = clampOr(p.opacity, 0, 100, 100);
    if (c.a < 1) opacity = std::round(opacity * c.a);
    return {p.x, p.y, formatHex6(c), opacity};
}

// Needs at least one point, since the background takes points.front(). Colours go into the markup
// unescaped, so they must already have passed through normalizePoint.
std::string meshSvg(const std::vector<MeshPoint>& points, double blur) {
    Json data = Json::array();
    for (const MeshPoint& p : points)
        data.push_back({{"x", jsonNumber(p.x)},
                        {"y", jsonNumber(p.y)},
                        {"color", p.color},
                        {"opacity", jsonNumber(p.opacity)}});
    // A blur of 45 gives round(67.5) = 68, so each blob fades out at 68% of the box.
    const std::string radius = formatNumber(std::round(blur * 1.5)) + "%";
    std::string defs, layers;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MeshPoint& p = points[i];
        const std::string id = "mesh-" + std::to_string(i);
        defs += "<radialGradient id=\"" + id + "\" cx=\"" + formatNumber(p.x) + "%\" cy=\"" +
                formatNumber(p.y) + "%\" r=\"" + radius + "\"><stop offset=\"0%\" stop-color=\"" +
                p.color + "\" stop-opacity=\"" + formatNumber(p.opacity / 100) +
                "\"/><stop offset=\"100%\" stop-color=\"" + p.color +
                "\" stop-opacity=\"0\"/></radialGradient>";
        // Layers follow point order, so later blobs are painted over earlier ones.
        layers += "<rect width=\"100\" height=\"100\" fill=\"url(#" + id + ")\"/>";
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\" "
           "preserveAspectRatio=\"none\" data-gradient-type=\"mesh\" data-blur=\"" +
           formatNumber(blur) + "\" data-points=\"" + encodeDataJson(data) + "\"><defs>" + defs +
           "</defs><rect width=\"100\" height=\"100\" fill=\"" + points.front().color + "\"/>" +
           layers + "</svg>";
}

} // namespace

std::optional<std::vector<MeshPoint>> meshPreset(std::string_view name) {
    for (std::size_t i = 0; i < MESH_PRESET_NAMES.size(); ++i)
        if (MESH_PRESET_NAMES[i] == name)
            return std::vector<MeshPoint>(kPresets[i].begin(), kPresets[i].end());
    return std::nullopt;
}

std::string buildMeshFill(const std::vector<MeshPoint>& points, double blur) {
    std::vector<MeshPoint> usable;
    for (const MeshPoint& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y)) usable.push_back(normalizePoint(p));
    // Replaces the whole list, even when one usable point is left, because meshRasterInputs
    // refuses fewer than two.
    if (usable.size() < 2) usable = aurora();
    return svgFillUrl(
        meshSvg(usable, clampOr(blur, MIN_MESH_BLUR, MAX_MESH_BLUR, DEFAULT_MESH_BLUR)));
}

std::vector<MeshPoint> meshPointsFromJson(const Json* list) {
    std::vector<MeshPoint> points;
    if (!list || !list->is_array()) return points;
    for (const Json& entry : *list) {
        auto x = numericValue(field(entry, "x")), y = numericValue(field(entry, "y"));
        if (!x || !y) continue;
        const std::string* color = stringField(entry, "color");
        points.push_back({*x, *y, color ? *color : "#FFFFFF",
                          numericValue(field(entry, "opacity")).value_or(100)});
    }
    return points;
}

std::optional<MeshGradient> readMeshFill(std::string_view fill) {
    auto svg = svgTextOfFill(fill);
    if (!svg || svgGradientType(*svg) != "mesh") return std::nullopt;
    auto pointsAttr = svgAttribute(*svg, "data-points");
    auto data = pointsAttr ? decodeDataJson(*pointsAttr) : std::nullopt;
    if (!data || !data->is_array()) return MeshGradient{aurora(), DEFAULT_MESH_BLUR};
    // An array that decodes but holds no valid records is not replaced by the preset. It gives an
    // empty point list, which meshRasterInputs then reports as an error.
    MeshGradient mesh{meshPointsFromJson(&*data), DEFAULT_MESH_BLUR};
    if (auto blur = svgAttribute(*svg, "data-blur"))
        mesh.blur = parseNumberToken(trimView(*blur)).value_or(DEFAULT_MESH_BLUR);
    return mesh;
}

Result<MeshRaster> meshRasterInputs(const MeshGradient& mesh, double layerOpacity) {
    if (mesh.points.size() < 2) return Error{"Invalid mesh gradient points"};
    const Rgba white{255, 255, 255, 1};
    // One percent of the box is 2.56 tile pixels, so x = 50 lands at 128.
    const double scale = MESH_TILE_SIZE / 100.0;
    const double blur = clampOr(mesh.blur, MIN_MESH_BLUR, MAX_MESH_BLUR, DEFAULT_MESH_BLUR);
    MeshRaster raster;
    raster.background = parseColour(mesh.points.front().color).value_or(white);
    // The blobs are blended over this colour, so its alpha is dropped here; the first point's own
    // blob still keeps it.
    raster.background.a = 1;
    raster.layerOpacity = clampOr(layerOpacity, 0, 1, 1);
    for (const MeshPoint& p : mesh.points) {
        // Stored coordinates are unchecked; keep them within what a painter can take.
        MeshBlob blob{clampOr(p.x, -1e6, 1e6, 0) * scale, clampOr(p.y, -1e6, 1e6, 0) * scale,
                      std::round(blur * 1.5) * scale, parseColour(p.color).value_or(white)};
        // Both transparencies count: colour alpha 0.5 at opacity 80 draws at 0.4.
        blob.color.a *= clampOr(p.opacity, 0, 100, 100) / 100;
        raster.blobs.push_back(blob);
    }
    return raster;
}

} // namespace zuv::doc::paint
