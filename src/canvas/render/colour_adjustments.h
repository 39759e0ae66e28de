#pragma once
// Colour adjustments and image filters of an `adjustments` record (adjustment layers and
// node adjustments), run over ARGB32 premultiplied pixels.
//
// Colour entries are per-pixel kernels on straight RGB in 0..1: each pixel is
// un-premultiplied, adjusted, clamped and premultiplied again; alpha is kept. Filter
// entries (blur, sharpen, ...) and live filters work on neighbourhoods; their sizes are
// document units scaled by `FilterContext::scale`. Entries run in the stored order of the
// record, then the live filters in list order. Every entry is read through the document
// normalisers, so any stored value is safe.

#include "blend_modes.h"
#include "path.h"

#include "document/json.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas {

struct FilterContext {
    double scale = 1;  // device pixels per document unit
    uint32_t seed = 0; // per-layer seed of the noise filter, so repaints match
    // Page units to the image's pixels. Without it a live filter limited by a selection
    // mask cannot be placed and is left out ("mask" in `unsupported`).
    std::optional<Affine> pageToImage;
};

struct AdjustmentOutcome {
    int applied = 0; // entries and live filters drawn
    // Kinds left out: "mask" when a masked live filter has no `pageToImage` to place it.
    std::vector<std::string> unsupported;
    // Full failure codes of live filters left out for their mask (see selection_mask.h).
    std::vector<std::string> failures;
};

// Applies every active entry of `adjustments` to `image` (Format_ARGB32_Premultiplied) in
// place. A live filter with a selection `mask` changes only the pixels the selection covers,
// mixed by its coverage; a filter whose mask cannot be read is left out and its code listed.
// Entries the painter cannot draw are listed and left out, the rest apply.
AdjustmentOutcome applyAdjustments(QImage& image, const doc::Json& adjustments,
                                   const FilterContext& context);

// The same record read once: its active entries in order, colour runs with their kernels
// built, filters and live filters with their normalised values. Immutable; a render record
// keeps it, so painting a frame reads no JSON for it.
struct AdjustmentProgram;
std::shared_ptr<const AdjustmentProgram> prepareAdjustments(const doc::Json& adjustments);
AdjustmentOutcome applyPreparedAdjustments(QImage& image, const AdjustmentProgram& program,
                                   const FilterContext& context);

// One colour entry (normalised or not) applied to one straight colour; false when `kind`
// is not a per-pixel colour entry or the entry is inactive. Exposed for tests.
bool adjustColour(std::string_view kind, const doc::Json& entry, Rgbf& colour);

// Blends `src` (filtered pixels, same size as `dst`) back onto `dst` with `mode` at
// `opacity`: source-over mode lerps the premultiplied pixels, other modes blend the
// straight colours over the original and keep its alpha. `coverage` (optional, one byte per
// pixel, dst's width per row) scales the opacity per pixel; pixels it leaves at 0 keep
// their value exactly.
void blendBack(QImage& dst, const QImage& src, BlendMode mode, double opacity,
               const uint8_t* coverage = nullptr);

} // namespace zuv::canvas
