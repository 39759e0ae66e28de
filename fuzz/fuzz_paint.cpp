// Arbitrary bytes as a fill string through every paint reader. Whatever parses must format
// to a canonical string that parses and formats to itself; the builders' output must read
// back. The same bytes, read as JSON, feed the record, layer and stroke readers.
#include "document/paint/colour.h"
#include "document/paint/diamond_fill.h"
#include "document/paint/fill_layers.h"
#include "document/paint/gradient.h"
#include "document/paint/gradient_edit.h"
#include "document/paint/image_fill.h"
#include "document/paint/mesh_fill.h"
#include "document/paint/stroke_style.h"
#include "document/paint/svg_data_url.h"
#include "document/paint/texture_fill.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace zuv::doc;
using namespace zuv::doc::paint;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Red, green and blue must come back exactly. Alpha is compared through alphaByte, because eight
// hex digits hold only one byte of it: 0.5 lies between two byte values, so the reparsed number
// may differ slightly while the byte stays the same.
void colourRoundTrip(std::string_view text) {
    auto c = parseColour(text);
    if (!c) return;
    auto again = parseColour(formatHex8(*c));
    check(again && again->r == c->r && again->g == c->g && again->b == c->b);
    check(alphaByte(again->a * 100) == alphaByte(c->a * 100));
}

// The first parse may tidy the input, so nothing is compared with the original text. The fixed
// point starts at the canonical string: parsing and formatting it must give the same characters,
// and the fill read from it must survive JSON with full equality.
void gradientRoundTrip(std::string_view text) {
    GradientFill g = parseGradientFill(text);
    const std::string canonical = formatGradientFill(g);
    GradientFill again = parseGradientFill(canonical);
    check(again.type == g.type);
    check(formatGradientFill(again) == canonical);
    check(gradientFromJson(gradientToJson(again)) == again);

    // The position is derived from the input length, so it stays within 0 to 100 and a failing
    // input repeats exactly: 205 bytes give 205 % 101 = 3. The stops come from the first parse,
    // not from the canonical one.
    StopInsertion inserted = insertGradientStop(g.stops, double(text.size() % 101));
    check(inserted.index < inserted.stops.size());
    double suggested = suggestStopPosition(g.stops);
    check(suggested >= 0 && suggested <= 100);
}

void svgFillsRoundTrip(std::string_view text) {
    if (auto d = readDiamondFill(text)) {
        auto again = readDiamondFill(buildDiamondFill(*d));
        check(again && *again == *d);
    }
    if (auto m = readMeshFill(text)) {
        // This result is dropped, as the call only has to return for the mesh as first read.
        // Success is required further down, for the mesh that went through buildMeshFill.
        meshRasterInputs(*m, 0.5);
        const std::string built = buildMeshFill(m->points, m->blur);
        auto again = readMeshFill(built);
        check(again && again->points.size() >= 2);
        check(buildMeshFill(again->points, again->blur) == built);
        check(meshRasterInputs(*again).ok());
    }
    if (auto t = readTextureFill(text)) {
        auto again = readTextureFill(buildTextureFill(*t));
        check(again && *again == *t);
    }
}

void jsonReaders(std::string_view text) {
    Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return;
    gradientFromJson(json);
    normalizeTexture(json);
    readFillLayers(json);
    // Stroke values are used without another check by this test, so the reader itself must deliver
    // an even number of dash entries, a miter limit of at least 1 and a width that is not
    // negative. A NaN fails these comparisons too.
    StrokeStyle stroke = readStrokeStyle(json, true);
    check(stroke.dashPattern.size() % 2 == 0);
    check(stroke.miterLimit >= 1 && stroke.width >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    colourRoundTrip(text);
    // From here to the data URL readers the results are ignored: each call only has to return on
    // text that may be empty or hold zero bytes.
    isNoPaint(text);
    angleDegrees(text);
    classifyFill(text);
    imageFillUrl(text);
    decodeUriComponent(text);
    decodeDataJson(text);
    if (auto svg = svgTextOfFill(text)) svgAttribute(*svg, "data-points");
    gradientRoundTrip(text);
    svgFillsRoundTrip(text);
    jsonReaders(text);
    return 0;
}
