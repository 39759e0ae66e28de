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

#include "document/json.h"

#include <QImage>

#include <string>
#include <vector>

namespace zuv::canvas {

struct FilterContext {
    double scale = 1;  // device pixels per document unit
    uint32_t seed = 0; // per-layer seed of the noise filter, so repaints match
};

struct AdjustmentOutcome {
    int applied = 0;                      // entries and live filters drawn
    std::vector<std::string> unsupported; // "mask": a live filter limited by a selection mask
};

// Applies every active entry of `adjustments` to `image` (Format_ARGB32_Premultiplied) in
// place. Live filters the painter cannot draw are listed and left out, the rest apply.
AdjustmentOutcome applyAdjustments(QImage& image, const doc::Json& adjustments,
                                   const FilterContext& context);

// One colour entry (normalised or not) applied to one straight colour; false when `kind`
// is not a per-pixel colour entry or the entry is inactive. Exposed for tests.
bool adjustColour(std::string_view kind, const doc::Json& entry, Rgbf& colour);

// Blends `src` (filtered pixels, same size as `dst`) back onto `dst` with `mode` at
// `opacity`: source-over mode lerps the premultiplied pixels, other modes blend the
// straight colours over the original and keep its alpha.
void blendBack(QImage& dst, const QImage& src, BlendMode mode, double opacity);

} // namespace zuv::canvas
