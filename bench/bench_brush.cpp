// The brush on the real page canvas widget at 1920 x 1080: a stroke of width 64 painted on a
// 4000 x 4000 paint layer that tops a page of 10 000 mixed nodes.
//
// Rows: one mouse move of the stroke to the end of the frame it causes (the canvas hands the
// brush tool the sample, the dabs go into the layer's buffer, the dirty rectangle is
// repainted and the chrome drawn over it; goal under 8 ms); the same with a soft,
// translucent brush; the press that starts a stroke (the layer's pixels copied into the
// stroke's buffer) and the release that ends it (one entry, the layer's new pixels shown)
// to the end of their frames; and, as the baseline in the same run, a hover move with the
// select tool to the end of its frame.

#include "canvas_bench.h"

#include "canvas/page/canvas_interaction.h"
#include "canvas/stage/bitmap_cache.h"
#include "canvas/tools/tool_settings.h"
#include "document/ids.h"
#include "document/serialise.h"
#include "document/store/project_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

using namespace zuv;
using namespace zuv::canvas;

namespace {

constexpr int kStageW = 1920, kStageH = 1080;
constexpr double kPage = 4000;
const viewport::View kView{1, -(kPage / 2 - kStageW / 2), -(kPage / 2 - kStageH / 2)};

doc::Json mixedNode(int i, std::mt19937& rng) {
    std::uniform_real_distribution<double> pos(0, kPage - 120), size(10, 120);
    std::uniform_int_distribution<int> channel(0, 255), kind(0, 99);
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channel(rng), channel(rng), channel(rng));
    doc::Json n = {
        {"id", "n" + std::to_string(i)}, {"x", pos(rng)},  {"y", pos(rng)},   {"width", size(rng)},
        {"height", size(rng)},           {"fill", colour}, {"strokeWidth", 0}};
    int k = kind(rng);
    n["kind"] = k < 60 ? "rect" : "ellipse";
    if (k >= 60) n["opacity"] = 0.7;
    return n;
}

// 10 000 mixed nodes under a page-sized paint layer whose pixels the canvas already holds.
doc::DocumentPtr brushPage(const std::string& imageId) {
    std::mt19937 rng(42);
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < 10000; ++i)
        nodes.push_back(mixedNode(i, rng));
    nodes.push_back({{"id", "layer"},
                     {"kind", "image"},
                     {"x", 0},
                     {"y", 0},
                     {"width", kPage},
                     {"height", kPage},
                     {"imageId", imageId},
                     {"paint", true},
                     {"name", "Layer"}});
    return bench::pageFrom(std::move(nodes), kPage, kPage);
}

struct Bench : bench::CanvasBench {
    explicit Bench(const std::string& imageId = doc::newImageId("paint-"))
        : CanvasBench(brushPage(imageId), {kStageW, kStageH}, kView, [imageId](CanvasBench& b) {
              QImage pixels(static_cast<int>(kPage), static_cast<int>(kPage),
                            QImage::Format_ARGB32_Premultiplied);
              pixels.fill(0);
              b.canvas.bitmaps().put(imageId, pixels);
          }) {}

    void move(QPointF at, Qt::MouseButtons held) {
        mouse(QEvent::MouseMove, at, held);
        ix->flushPointer();
        canvas.stage().paintNow();
    }
    void press(QPointF at) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        canvas.stage().paintNow();
    }
    void release(QPointF at) {
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::LeftButton);
        canvas.stage().paintNow();
    }
    bool brush(double hardness, double opacity) {
        if (!ix->setActiveTool("brush")) return false;
        tools::ToolSettings& s = ix->toolSettings();
        s.brushWidth = 64;
        s.brushHardness = hardness;
        s.brushOpacity = opacity;
        return true;
    }
    size_t entries() const { return store.editor(pageId)->getHistoryEntries().size(); }
    std::string layerImage() const {
        const doc::Node* n = store.active()->pages.front().doc()->find("layer");
        return n ? n->string("imageId") : std::string();
    }
};

std::unique_ptr<Bench> shared;

Bench& bench() {
    if (!shared) shared = std::make_unique<Bench>();
    return *shared;
}

// Stage points of a wavy stroke across the middle of the view, one per pointer sample.
QPointF strokePoint(int i) {
    double t = i % 600;
    return {360 + 2 * t, kStageH / 2.0 + 180 * std::sin(t / 40)};
}

void paintFrames(benchmark::State& state, double hardness, double opacity) {
    Bench& b = bench();
    b.settle();
    if (!b.brush(hardness, opacity)) {
        state.SkipWithError("no brush tool");
        return;
    }
    size_t entries = b.entries();
    int i = 0, partial = 0;
    b.press(strokePoint(i));
    for (auto _ : state) {
        b.move(strokePoint(++i), Qt::LeftButton);
        partial += b.canvas.stage().lastFrame().kind == FrameKind::Partial;
    }
    state.counters["partialFrames"] = double(partial) / std::max(1, i);
    b.release(strokePoint(i));
    if (partial < i) state.SkipWithError("a frame repainted more than the dabs' rectangle");
    if (b.entries() != entries + 1) state.SkipWithError("the stroke left no entry");
    b.ix->setActiveTool("select");
    b.settle();
}

void BM_BrushMoveFrame(benchmark::State& state) {
    paintFrames(state, 0.6, 1);
}

void BM_SoftTranslucentBrushMoveFrame(benchmark::State& state) {
    paintFrames(state, 0.1, 0.4);
}

// A short stroke: the press (and its frame) or the release (and its frame) timed.
void strokeEnds(benchmark::State& state, bool timePress) {
    Bench& b = bench();
    b.settle();
    if (!b.brush(0.6, 1)) {
        state.SkipWithError("no brush tool");
        return;
    }
    int i = 0, committed = 0, fullFrames = 0;
    std::string shown = b.layerImage();
    for (auto _ : state) {
        // Only the timed end runs with the clock on.
        if (!timePress) state.PauseTiming();
        b.press(strokePoint(i += 7));
        if (timePress) state.PauseTiming();
        fullFrames += b.canvas.stage().lastFrame().kind == FrameKind::Full;
        for (int k = 0; k < 4; ++k)
            b.move(strokePoint(i += 3), Qt::LeftButton);
        if (!timePress) state.ResumeTiming();
        b.release(strokePoint(i));
        if (!timePress) state.PauseTiming();
        // Each stroke points the layer at new pixels (history keeps only the last 50).
        std::string now = b.layerImage();
        committed += now != shown;
        shown = now;
        state.ResumeTiming();
    }
    state.counters["fullFramesAtPress"] = fullFrames;
    if (committed != int(state.iterations())) state.SkipWithError("not one commit per stroke");
    b.ix->setActiveTool("select");
    b.settle();
}

void BM_BrushPressFrame(benchmark::State& state) {
    strokeEnds(state, true);
}

void BM_BrushReleaseFrame(benchmark::State& state) {
    strokeEnds(state, false);
}

// Baseline: the pointer hovering over the page, through the widget, to the end of its frame.
void BM_HoverMoveBaseline(benchmark::State& state) {
    Bench& b = bench();
    b.settle();
    int i = 0;
    for (auto _ : state) {
        b.move(strokePoint(++i), Qt::NoButton);
    }
}

} // namespace

BENCHMARK(BM_HoverMoveBaseline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BrushMoveFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SoftTranslucentBrushMoveFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BrushPressFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BrushReleaseFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
