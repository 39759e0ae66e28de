// The select tool on the real page canvas widget, driven by synthetic input events at
// 1920 x 1080 on pages of 1 000, 10 000 and 100 000 mixed nodes spread over a 20 000 x
// 20 000 page (about 0.5 % of them in view at zoom 1).
//
// Rows: pointer move to the end of the frame it causes while dragging one node and while
// dragging 1 000 selected nodes (goal under 8 ms at 10 000), and while dragging a gradient
// stop; a pan frame and a zoom frame
// during camera motion, from tiles (under 8 ms); the still frame after the 400 ms settle;
// hit testing under the pointer (under 0.1 ms at 100 000). Baselines in the same run: a
// full repaint of the still stage for the frames, and the hit test walking every node
// without the spatial index.

#include "canvas_bench.h"

#include "canvas/page/canvas_interaction.h"
#include "canvas/viewport/selection.h"
#include "document/serialise.h"
#include "document/store/project_store.h"
#include "engine/hit/hit_test.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>

using namespace zuv;
using namespace zuv::canvas;

namespace {

constexpr int kStageW = 1920, kStageH = 1080;
constexpr double kPage = 20000;
const viewport::View kView{1, -(kPage / 2 - kStageW / 2), -(kPage / 2 - kStageH / 2)};

doc::Json mixedNode(int i, std::mt19937& rng) {
    std::uniform_real_distribution<double> pos(0, kPage - 200), size(10, 120);
    std::uniform_int_distribution<int> channel(0, 255), kind(0, 99);
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channel(rng), channel(rng), channel(rng));
    double w = size(rng), h = size(rng);
    doc::Json n = {{"id", "n" + std::to_string(i)},
                   {"x", pos(rng)},
                   {"y", pos(rng)},
                   {"width", w},
                   {"height", h},
                   {"fill", colour},
                   {"strokeWidth", 0}};
    int k = kind(rng);
    if (k < 35) {
        n["kind"] = "rect";
        n["cornerRadius"] = 6;
    } else if (k < 55) {
        n["kind"] = "ellipse";
        n["opacity"] = 0.7;
    } else if (k < 70) {
        n["kind"] = "path";
        n["pen"] = true;
        n["stroke"] = "#202020";
        n["strokeWidth"] = 2;
        n["points"] = doc::Json::array({{{"x", 0}, {"y", 0}},
                                        {{"x", w}, {"y", h / 3}},
                                        {{"x", w / 2}, {"y", h}, {"close", true}}});
    } else if (k < 85) {
        n["kind"] = "text";
        n["text"] = "Label " + std::to_string(i);
        n["fontSize"] = 14;
        n["height"] = 20;
    } else {
        n["kind"] = "rect";
        n["effects"] = doc::Json::array({{{"type", "drop-shadow"},
                                          {"offsetX", 4},
                                          {"offsetY", 4},
                                          {"blur", 8},
                                          {"spread", 0},
                                          {"color", "#00000066"}}});
    }
    return n;
}

doc::DocumentPtr page(int count) {
    std::mt19937 rng(42);
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < count; ++i)
        nodes.push_back(mixedNode(i, rng));
    // A plain rectangle in the middle of the view: the node the drags press on.
    nodes.push_back({{"id", "dragged"},
                     {"kind", "rect"},
                     {"x", kPage / 2},
                     {"y", kPage / 2},
                     {"width", 80},
                     {"height", 60},
                     {"fill", "#ff6600"},
                     {"strokeWidth", 0}});
    // Beside it, a rectangle with a three-stop gradient: the gradient drags press on its
    // middle stop.
    nodes.push_back({{"id", "gradient"},
                     {"kind", "rect"},
                     {"x", kPage / 2 + 200},
                     {"y", kPage / 2},
                     {"width", 200},
                     {"height", 100},
                     {"fill", "linear-gradient(90deg, #FF0000 0%, #00FF00 50%, #0000FF 100%)"},
                     {"strokeWidth", 0}});
    return bench::pageFrom(std::move(nodes), kPage, kPage);
}

// One editor per page size, kept for the whole run.
struct Bench : bench::CanvasBench {
    explicit Bench(int count) : CanvasBench(page(count), {kStageW, kStageH}, kView) {}

    // Moves hold Ctrl (no snapping: every frame moves); the press has none, so that it keeps
    // the selection instead of picking the exact node.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held,
               Qt::MouseButton b = Qt::NoButton) {
        CanvasBench::mouse(type, at, held, b,
                           type == QEvent::MouseMove ? Qt::ControlModifier : Qt::NoModifier);
    }
    void wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers mods) {
        QPointF at(kStageW / 2.0, kStageH / 2.0);
        QWheelEvent e(at, view.mapToGlobal(at), pixels, angle, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &e);
    }
    QPointF draggedCentre() const {
        const doc::Node* n = doc->find("dragged");
        return ix->toScreenPoint({n->x() + n->width() / 2, n->y() + n->height() / 2});
    }
};

// Destroyed before the application object (their timers need its thread).
std::map<int, std::unique_ptr<Bench>> benches;

Bench& bench(int count) {
    auto& b = benches[count];
    if (!b) b = std::make_unique<Bench>(count);
    return *b;
}

void dragFrames(benchmark::State& state, bool many) {
    Bench& b = bench(int(state.range(0)));
    b.ix->setView(kView);
    b.settle();
    viewport::PageTree tree(*b.doc);
    if (many) {
        // The 1 000 nodes nearest the view's centre, the pressed one among them.
        doc::Point c = b.ix->toDocPoint(b.draggedCentre());
        std::vector<std::pair<double, std::string>> near;
        for (const doc::NodePtr& n : b.doc->nodes)
            near.push_back({std::hypot(n->x() - c.x, n->y() - c.y), n->id()});
        std::sort(near.begin(), near.end());
        std::vector<std::string> ids;
        for (size_t i = 0; i < near.size() && ids.size() < 1000; ++i)
            ids.push_back(near[i].second);
        b.ix->setSelection(viewport::selectExactly({}, tree, ids));
    } else {
        b.ix->setSelection(viewport::selectExactly({}, tree, {"dragged"}));
    }
    QPointF start = b.draggedCentre();
    b.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    b.mouse(QEvent::MouseMove, start + QPointF(12, 7), Qt::LeftButton);
    b.ix->flushPointer();
    b.canvas.stage().paintNow();
    int i = 0;
    for (auto _ : state) {
        ++i;
        b.mouse(QEvent::MouseMove, start + QPointF(20 + (i % 40), 10 + (i % 17)), Qt::LeftButton);
        b.ix->flushPointer();
        b.canvas.stage().paintNow();
    }
    // What the last frame showed: how many nodes the drag had moved.
    size_t moved = 0;
    const doc::PageDocument& shown = *b.ix->document();
    for (size_t k = 0; k < shown.nodes.size(); ++k)
        moved += shown.nodes[k] != b.doc->nodes[k];
    state.counters["moved"] = double(moved);
    if (moved != (many ? 1000u : 1u)) state.SkipWithError("the drag did not move the selection");
    b.ix->cancelGesture();
    b.mouse(QEvent::MouseButtonRelease, start, Qt::NoButton, Qt::LeftButton);
    b.settle();
}

// A gradient stop dragged along its line: each frame rewrites the node's fill and draws the
// gradient controls. Compare with BM_DragOneNode, the same one-node frame for a move.
void BM_DragGradientStop(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    b.ix->setView(kView);
    b.settle();
    viewport::PageTree tree(*b.doc);
    b.ix->setSelection(viewport::selectExactly({}, tree, {"gradient"}));
    if (!b.ix->beginGradientEdit()) {
        state.SkipWithError("no gradient controls");
        return;
    }
    const doc::Node* n = b.doc->find("gradient");
    QPointF stop = b.ix->toScreenPoint({n->x() + n->width() / 2, n->y() + n->height() / 2});
    b.mouse(QEvent::MouseButtonPress, stop, Qt::LeftButton, Qt::LeftButton);
    b.mouse(QEvent::MouseMove, stop + QPointF(5, 0), Qt::LeftButton);
    b.ix->flushPointer();
    b.canvas.stage().paintNow();
    int i = 0;
    for (auto _ : state) {
        ++i;
        b.mouse(QEvent::MouseMove, stop + QPointF(-60 + (i % 120), i % 7), Qt::LeftButton);
        b.ix->flushPointer();
        b.canvas.stage().paintNow();
    }
    state.counters["frameKind"] = double(int(b.canvas.stage().lastFrame().kind));
    bool changed = b.ix->document()->find("gradient")->string("fill") != n->string("fill");
    if (b.ix->gesture().kind != viewport::GestureKind::GradientStop || !changed)
        state.SkipWithError("the drag did not move the stop");
    b.ix->cancelGesture();
    b.mouse(QEvent::MouseButtonRelease, stop, Qt::NoButton, Qt::LeftButton);
    b.ix->endGradientEdit();
    b.settle();
}

void BM_DragOneNode(benchmark::State& state) {
    dragFrames(state, false);
}

void BM_DragThousandNodes(benchmark::State& state) {
    dragFrames(state, true);
}

// Camera frames: the first ones schedule their tiles; the timed ones draw what is stored.
void cameraFrames(benchmark::State& state, bool zoom) {
    Bench& b = bench(int(state.range(0)));
    b.ix->setView(kView);
    b.settle();
    auto step = [&](int i) {
        int sign = i % 2 ? 1 : -1;
        if (zoom)
            b.wheel({}, {0, 12 * sign}, Qt::ControlModifier);
        else
            b.wheel({3 * sign, 2 * sign}, {}, Qt::NoModifier);
        b.canvas.stage().paintNow();
    };
    for (int warm = 0; warm < 40; ++warm) {
        step(warm);
        while (b.canvas.stage().tileJobsInFlight() > 0)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    int i = 0, missing = 0;
    for (auto _ : state) {
        step(++i);
        missing += b.canvas.stage().lastFrame().tilesMissing;
        if (b.canvas.stage().lastFrame().kind != FrameKind::Tiles)
            state.SkipWithError("not a tile frame");
    }
    state.counters["tilesMissing"] = double(missing) / std::max(1, i);
    b.settle();
}

void BM_PanFrame(benchmark::State& state) {
    cameraFrames(state, false);
}

void BM_ZoomFrame(benchmark::State& state) {
    cameraFrames(state, true);
}

// The frame that follows the settle: full quality at the new camera.
void BM_StillFrameAfterSettle(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    b.settle();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.wheel({++i % 2 ? 1 : -1, 0}, {}, Qt::NoModifier);
        b.canvas.stage().paintNow();
        QElapsedTimer t;
        t.start();
        while (b.ix->isMoving() && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        b.canvas.stage().paintNow();
    }
    if (b.canvas.stage().lastFrame().kind != FrameKind::Full)
        state.SkipWithError("not a full frame");
    b.settle();
}

// Baseline: a full repaint of the still stage.
void BM_FullFrameBaseline(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    b.settle();
    for (auto _ : state) {
        b.canvas.stage().invalidateArtwork();
        b.canvas.stage().paintNow();
    }
    b.settle();
}

std::vector<QPointF> probes() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0, kStageW), y(0, kStageH);
    std::vector<QPointF> out;
    for (int i = 0; i < 256; ++i)
        out.push_back({x(rng), y(rng)});
    return out;
}

void BM_HitTestUnderPointer(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    b.settle();
    const std::vector<QPointF> points = probes();
    size_t i = 0, hits = 0;
    b.ix->nodeAt(points[0]); // the page lookup is built once per document
    for (auto _ : state) {
        doc::NodePtr n = b.ix->nodeAt(points[i++ % points.size()]);
        hits += n != nullptr;
        benchmark::DoNotOptimize(n);
    }
    state.counters["hitRate"] = double(hits) / double(std::max<size_t>(1, i));
}

// The pointer over nodes: the centres of nodes in view, so every probe runs the shape tests.
void BM_HitTestOnNodes(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    b.settle();
    std::vector<QPointF> points;
    for (const doc::NodePtr& n : b.doc->nodes) {
        QPointF at = b.ix->toScreenPoint({n->x() + n->width() / 2, n->y() + n->height() / 2});
        if (at.x() >= 0 && at.y() >= 0 && at.x() < kStageW && at.y() < kStageH)
            points.push_back(at);
    }
    if (points.empty()) {
        state.SkipWithError("nothing in view");
        return;
    }
    size_t i = 0, hits = 0;
    b.ix->nodeAt(points[0]);
    for (auto _ : state) {
        doc::NodePtr n = b.ix->nodeAt(points[i++ % points.size()]);
        hits += n != nullptr;
        benchmark::DoNotOptimize(n);
    }
    state.counters["hitRate"] = double(hits) / double(std::max<size_t>(1, i));
}

// Baseline: the same hit test walking every node from the top, without the index.
void BM_HitTestLinearBaseline(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    const std::vector<QPointF> points = probes();
    engine::PageLookup lookup(*b.doc);
    engine::HitOptions o;
    o.lookup = &lookup;
    size_t i = 0;
    for (auto _ : state) {
        doc::Point p = b.ix->toDocPoint(points[i++ % points.size()]);
        benchmark::DoNotOptimize(engine::nodeAtPoint(*b.doc, p, o));
    }
}

} // namespace

BENCHMARK(BM_DragOneNode)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DragGradientStop)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DragThousandNodes)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PanFrame)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ZoomFrame)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StillFrameAfterSettle)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FullFrameBaseline)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HitTestUnderPointer)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTestOnNodes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTestLinearBaseline)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benches.clear();
    return 0;
}
