// Filling translucent antialiased shapes on a 1920 x 1080 premultiplied target: our
// coverage rasterizer against QPainter and Cairo in the same run.
//
// 10 000 shapes of 4-60 px at random fractional positions, alpha 0.7. The target is not
// cleared between iterations (the same for every back end); blending cost does not depend
// on the destination values.

#include "canvas/render/banded_paint.h"
#include "canvas/render/blend_modes.h"
#include "canvas/render/fill.h"
#include "canvas/render/round_shape_coverage.h"
#include "canvas/render/render_records.h"
#include "canvas/render/scene_painter.h"

#include "document/serialise.h"

#include <QImage>
#include <QPainter>
#include <cairo.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace zuv::canvas;

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kShapes = 10000;
// The raw fills carry this alpha in the colour itself; the page benchmarks carry it as node
// opacity over an opaque fill.
constexpr double kAlpha = 0.7;

enum class Kind { Rect, Ellipse, RoundedRect };

// Position and size are in target pixels; channels are 0 to 255 and not premultiplied, so each
// back end converts them to its own colour form.
struct ShapeSpec {
    double x, y, w, h;
    int r, g, b;
};

// Built on the first call and shared by every benchmark, so all back ends draw the same shapes in
// the same order. The fixed seed repeats the list from run to run.
const std::vector<ShapeSpec>& specs() {
    static const std::vector<ShapeSpec> list = [] {
        std::mt19937 rng(1234);
        // Positions stop 60 short of the far edges, the largest size, so no shape is clipped: at
        // most 1860 + 60 = 1920 across and 1020 + 60 = 1080 down.
        std::uniform_real_distribution<double> size(4, 60), px(0, kWidth - 60), py(0, kHeight - 60);
        std::uniform_int_distribution<int> ch(0, 255);
        std::vector<ShapeSpec> out;
        // A braced list is evaluated left to right, which fixes the order of the random draws; as
        // ordinary function arguments they could be drawn in another order.
        for (int i = 0; i < kShapes; ++i)
            out.push_back({px(rng), py(rng), size(rng), size(rng), ch(rng), ch(rng), ch(rng)});
        return out;
    }();
    return list;
}

double cornerRadius(const ShapeSpec& s) {
    // A quarter of the shorter side stays below half of it, so opposite corners never meet: a 40 x
    // 20 shape gets radius 5, and the sizes above give 1 to 15.
    return std::min(s.w, s.h) * 0.25;
}

QImage makeTarget() {
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xff202020u);
    return img;
}

void ours(benchmark::State& state, Kind kind) {
    QImage target = makeTarget();
    Surface surface = Surface::of(target);
    Rasterizer rasterizer;
    Path path;
    std::vector<uint32_t> colours;
    // Colours are premultiplied before the loop, so this conversion is not timed; the QPainter and
    // Cairo loops set theirs per shape inside the timing.
    for (const ShapeSpec& s : specs())
        colours.push_back(premultipliedColour(s.r, s.g, s.b, kAlpha));
    for (auto _ : state) {
        for (size_t i = 0; i < specs().size(); ++i) {
            const ShapeSpec& s = specs()[i];
            // One path object serves all shapes; without the clear each fill would also cover the
            // shapes added before it.
            path.clear();
            switch (kind) {
            case Kind::Rect:
                path.addRect(s.x, s.y, s.w, s.h);
                break;
            case Kind::Ellipse:
                path.addEllipse(s.x, s.y, s.w, s.h);
                break;
            case Kind::RoundedRect: {
                double r = cornerRadius(s);
                path.addRoundedRect(s.x, s.y, s.w, s.h, {r, r, r, r});
                break;
            }
            }
            fillPath(rasterizer, surface, path, {}, FillRule::NonZero, colours[i]);
        }
        benchmark::DoNotOptimize(target.constBits());
    }
}

// The same with the kernels kept to 128-bit vectors: what the 256-bit forms gain on this
// processor (equal to `ours` where it has none).
void ours128(benchmark::State& state, Kind kind) {
    // The switch is not tied to this call, so it is turned back on afterwards; left off,
    // benchmarks that run later would be measured with narrow kernels too.
    setWideKernels(false);
    ours(state, kind);
    setWideKernels(true);
}

void qpainter(benchmark::State& state, Kind kind) {
    QImage target = makeTarget();
    for (auto _ : state) {
        // A painter is opened and ended once per iteration, so that cost is timed but spread over
        // 10 000 shapes.
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        // With a pen set, drawEllipse and drawRoundedRect would stroke an outline as well as fill.
        p.setPen(Qt::NoPen);
        for (const ShapeSpec& s : specs()) {
            QColor c(s.r, s.g, s.b);
            c.setAlphaF(kAlpha);
            QRectF rect(s.x, s.y, s.w, s.h);
            switch (kind) {
            case Kind::Rect:
                p.fillRect(rect, c);
                break;
            case Kind::Ellipse:
                p.setBrush(c);
                p.drawEllipse(rect);
                break;
            case Kind::RoundedRect:
                p.setBrush(c);
                p.drawRoundedRect(rect, cornerRadius(s), cornerRadius(s));
                break;
            }
        }
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void cairo(benchmark::State& state, Kind kind) {
    QImage target = makeTarget();
    // Cairo draws straight into the image's memory: both formats are 32-bit premultiplied ARGB in
    // native byte order, and the stride comes from the image. The image must outlive the surface,
    // which is destroyed before the function returns.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        target.bits(), CAIRO_FORMAT_ARGB32, kWidth, kHeight, int(target.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        for (const ShapeSpec& s : specs()) {
            cairo_set_source_rgba(cr, s.r / 255.0, s.g / 255.0, s.b / 255.0, kAlpha);
            switch (kind) {
            case Kind::Rect:
                cairo_rectangle(cr, s.x, s.y, s.w, s.h);
                break;
            case Kind::Ellipse:
                // A unit circle is scaled to the half sizes, for example by 20 and 10 for a 40 x
                // 20 shape. The path is not part of the saved state, so restoring brings back the
                // matrix and keeps the ellipse for the fill.
                cairo_save(cr);
                cairo_translate(cr, s.x + s.w / 2, s.y + s.h / 2);
                cairo_scale(cr, s.w / 2, s.h / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                break;
            case Kind::RoundedRect: {
                double r = cornerRadius(s);
                cairo_new_sub_path(cr);
                // With y pointing down the angles run clockwise: top right, bottom right, bottom
                // left, top left. Each arc is joined to the previous one by a straight edge, and
                // closing the path adds the top edge.
                cairo_arc(cr, s.x + s.w - r, s.y + r, r, -M_PI / 2, 0);
                cairo_arc(cr, s.x + s.w - r, s.y + s.h - r, r, 0, M_PI / 2);
                cairo_arc(cr, s.x + r, s.y + s.h - r, r, M_PI / 2, M_PI);
                cairo_arc(cr, s.x + r, s.y + r, r, M_PI, 3 * M_PI / 2);
                cairo_close_path(cr);
                break;
            }
            }
            // Filling also empties the current path, so the next shape starts fresh without an
            // explicit clear.
            cairo_fill(cr);
        }
        // Pending drawing must reach the image's memory before the pixels are read outside Cairo.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(target.constBits());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The coverage of the same round shapes without the composite: a sink that reads only the
// ends of each span. With `ours` it splits the fill's time between coverage and blending.
struct SumSink {
    // Needs 64 bits: 10 000 solid shapes of 60 x 60 would add 3600 * 255 each, about 9.2e9 in all,
    // past the 32-bit limit.
    uint64_t sum = 0;
    void prefetch(int, int, int) {}
    void run(int, int, int n, uint8_t c) { sum += uint64_t(n) * c; }
    // Reads the first and last coverage bytes, so n must be at least 1. With ends 64 and 200 and n
    // = 8 it adds 272.
    void span(int, int, int n, const uint8_t* c) { sum += c[0] + c[n - 1] + uint64_t(n); }
};

// Any kind but Ellipse is built as a rounded rectangle, so passing Rect would not measure plain
// rectangles. Building the path is timed here, as it is in `ours`.
void coverageOnly(benchmark::State& state, Kind kind) {
    Path path;
    RowScratch scratch;
    const IntRect clip{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        SumSink sink;
        for (const ShapeSpec& s : specs()) {
            path.clear();
            double r = cornerRadius(s);
            if (kind == Kind::Ellipse)
                path.addEllipse(s.x, s.y, s.w, s.h);
            else
                path.addRoundedRect(s.x, s.y, s.w, s.h, {r, r, r, r});
            // A path not recognised as a round shape is skipped and adds nothing to the sum.
            if (DeviceRoundShape round; deviceRoundShapeOf(path, {}, round))
                roundShapeCoverage(round, clip, sink, scratch);
        }
        benchmark::DoNotOptimize(sink.sum);
    }
}

// The whole scene painter on a page of the same shapes as nodes (fills with opacity 0.7):
// what reading nodes, culling, clipping and the document pass add to the raw fills above.
// The bench shapes as page nodes, translucent, over a dark page.
zuv::Result<zuv::doc::PageDocument> shapesPage(Kind kind) {
    zuv::doc::Json nodes = zuv::doc::Json::array();
    int i = 0;
    for (const ShapeSpec& s : specs()) {
        // Exactly fits '#', six hex digits and the terminating zero; channels of at most 255 keep
        // to two digits each, so 255, 0, 16 gives #ff0010.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", s.r, s.g, s.b);
        zuv::doc::Json n = {{"id", "n" + std::to_string(i++)},
                            {"kind", kind == Kind::Ellipse ? "ellipse" : "rect"},
                            {"x", s.x},
                            {"y", s.y},
                            {"width", s.w},
                            {"height", s.h},
                            {"fill", colour},
                            {"opacity", kAlpha},
                            {"strokeWidth", 0}};
        if (kind == Kind::RoundedRect) n["cornerRadius"] = cornerRadius(s);
        nodes.push_back(std::move(n));
    }
    return zuv::doc::deserialiseDocument(zuv::doc::Json{{"version", 2},
                                                        {"width", kWidth},
                                                        {"height", kHeight},
                                                        {"backgroundColor", "#202020"},
                                                        {"nodes", std::move(nodes)}});
}

// `keepRecords`: the render records are prepared once and kept, as the stage keeps them
// between frames; otherwise every frame reads the nodes again.
void scenePainter(benchmark::State& state, Kind kind, bool keepRecords) {
    auto page = shapesPage(kind);
    if (!page.ok()) {
        state.SkipWithError("document not readable");
        return;
    }
    RenderOptions o;
    // The options only point at the page, so `page` has to stay alive for the whole loop.
    o.doc = &page.value();
    o.stageWidth = kWidth;
    o.stageHeight = kHeight;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    zuv::canvas::RenderRecords records;
    for (auto _ : state) {
        // The call itself is repeated and timed on every frame; `records` lives outside the loop
        // so that what it holds survives to the next one.
        if (keepRecords) o.records = records.prepare(page.value());
        paintScene(target, o);
        benchmark::DoNotOptimize(target.constBits());
    }
}

// Only forwards: the benchmark's reported name comes from the function, so this gives the run
// without kept records a row name of its own.
void scenePainterReadEveryFrame(benchmark::State& state, Kind kind, bool keep) {
    scenePainter(state, kind, keep);
}

// The same frame in bands on state.range(0) threads (1: the banded path on one thread).
void scenePainterBands(benchmark::State& state, Kind kind) {
    auto page = shapesPage(kind);
    if (!page.ok()) {
        state.SkipWithError("document not readable");
        return;
    }
    RenderOptions o;
    o.doc = &page.value();
    o.stageWidth = kWidth;
    o.stageHeight = kHeight;
    zuv::canvas::RenderRecords records;
    // Prepared before the loop, so unlike in scenePainter no part of it is timed.
    o.records = records.prepare(page.value());
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        zuv::canvas::paintSceneInBands(target, o, int(state.range(0)));
        benchmark::DoNotOptimize(target.constBits());
    }
}

} // namespace

BENCHMARK_CAPTURE(scenePainter, rects, Kind::Rect, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scenePainter, ellipses, Kind::Ellipse, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scenePainter, rounded_rects, Kind::RoundedRect, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scenePainterReadEveryFrame, rects, Kind::Rect, false)
    ->Unit(benchmark::kMillisecond);
// Wall time is used because the main thread's CPU time would leave out work done on other threads.
BENCHMARK_CAPTURE(scenePainterBands, rects, Kind::Rect)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scenePainterBands, ellipses, Kind::Ellipse)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours, rects, Kind::Rect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours128, rects, Kind::Rect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cairo, rects, Kind::Rect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qpainter, rects, Kind::Rect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours, ellipses, Kind::Ellipse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours128, ellipses, Kind::Ellipse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cairo, ellipses, Kind::Ellipse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qpainter, ellipses, Kind::Ellipse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(coverageOnly, ellipses, Kind::Ellipse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(coverageOnly, rounded_rects, Kind::RoundedRect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours, rounded_rects, Kind::RoundedRect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours128, rounded_rects, Kind::RoundedRect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cairo, rounded_rects, Kind::RoundedRect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qpainter, rounded_rects, Kind::RoundedRect)->Unit(benchmark::kMillisecond);

// The main generated here creates no QGuiApplication. Filling shapes on a QImage works without
// one, but a benchmark that draws text would need it for fonts.
BENCHMARK_MAIN();
