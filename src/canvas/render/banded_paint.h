#pragma once
// A frame painted as horizontal bands on several threads: each band is the same scene painter
// over a window of the stage (the mechanism of a partial repaint), so the frame has the same
// bytes as one painter over the whole target. The render records are prepared once, on the
// calling thread, and shared by the bands.

#include "rasterizer.h"
#include "render_options.h"
#include "render_records.h"
#include "render_records.h"

#include <QImage>

#include <functional>
#include <vector>

namespace zuv::canvas {

// The band rectangles (device pixels) of a target `height` rows high: `count` bands of whole
// rows, as even as the rows allow.
std::vector<IntRect> frameBands(int width, int height, int count);

// Paints `options` into `target` (Format_ARGB32_Premultiplied of deviceSize(options)) on up
// to `threads` threads (the calling one included). Without prepared records in `options` they
// are prepared here from `records` (or a temporary set). The report merges the bands' failures
// (each once); its counters are the largest any band reached.
RenderReport paintSceneInBands(QImage& target, const RenderOptions& options, int threads,
                               RenderRecords* records = nullptr);

// The bands a frame of `target` pixels is painted in on `threads` threads: one when the frame
// cannot be cut with the same bytes (warped nodes; background blurs reaching past half a
// band), bands on the checkerboard's cell edges when it shows.
std::vector<IntRect> planBands(const DocumentRecords& records, const RenderOptions& options,
                               QSize target, int threads);

// The threads full frames use: the processor's, at most 8.
int frameThreads();

// Runs `band(i)` for i in [0, count) on up to `threads` threads, the calling one included;
// returns when all have run.
void runBands(int count, int threads, const std::function<void(int)>& band);

} // namespace zuv::canvas
