// The drawing tools on the real page canvas widget at 1920 x 1080 on a page of 10 000 mixed
// nodes (20 000 x 20 000, about 0.5 % of them in view), driven by synthetic input events.
//
// Rows: a pointer move to the end of the frame it causes while drawing a rectangle (goal
// under 8 ms), and the same for a line; baselines in the same run: a hover move of the select
// tool over the same page (pointer to the end of its frame) and a full repaint of the stage.
// Read the drawing rows as ratios to the hover row.

#include "canvas_bench.h"

#include "canvas/page/canvas_interaction.h"
#include "document/serialise.h"
#include "document/store/project_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

using namespace zuv;
using namespace zuv::canvas;

namespace {

constexpr int kStageW = 1920, kStageH = 1080;
constexpr double kPage = 20000;
const viewport::View kView{1, -(kPage / 2 - kStageW / 2), -(kPage / 2 - kStageH / 2)};

doc::DocumentPtr page(int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, kPage - 200), size(10, 120);
    std::uniform_int_distribution<int> channel(0, 255), kind(0, 2);
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < count; ++i) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channel(rng), channel(rng),
                      channel(rng));
        doc::Json n = {{"id", "n" + std::to_string(i)}, {"x", pos(rng)},   {"y", pos(rng)},
                       {"width", size(rng)},           {"height", size(rng)}, {"fill", colour},
                       {"strokeWidth", 0}};
        int k = kind(rng);
        n["kind"] = k == 0 ? "rect" : k == 1 ? "ellipse" : "rect";
        if (k == 1) n["opacity"] = 0.7;
        if (k == 2) n["cornerRadius"] = 6;
        nodes.push_back(std::move(n));
    }
    return bench::pageFrom(std::move(nodes), kPage, kPage);
}

struct Bench : bench::CanvasBench {
    explicit Bench(int count) : CanvasBench(page(count), {kStageW, kStageH}, kView) {}
    // Ctrl held: no grid, no snapping; every move changes the drawn box.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held,
               Qt::MouseButton b = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        CanvasBench::mouse(type, at, held, b, mods);
    }
};

std::map<int, std::unique_ptr<Bench>> benches;

Bench& bench(int count) {
    auto& b = benches[count];
    if (!b) b = std::make_unique<Bench>(count);
    return *b;
}

void drawFrames(benchmark::State& state, const char* tool) {
    Bench& b = bench(int(state.range(0)));
    b.ix->setView(kView);
    b.settle();
    if (!b.ix->setActiveTool(tool)) {
        state.SkipWithError("no such tool");
        return;
    }
    const size_t before = b.ix->document()->nodes.size();
    QPointF start(700, 400);
    b.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    b.mouse(QEvent::MouseMove, start + QPointF(40, 30), Qt::LeftButton);
    b.canvas.stage().paintNow();
    int i = 0;
    for (auto _ : state) {
        ++i;
        b.mouse(QEvent::MouseMove, start + QPointF(60 + (i % 300), 40 + (i % 170)), Qt::LeftButton);
        b.canvas.stage().paintNow();
    }
    const bool drawing = b.ix->document()->nodes.size() == before + 1;
    state.counters["frameKind"] = double(int(b.canvas.stage().lastFrame().kind));
    // Escape: the drawing rolls back, the next row starts from the same page.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&b.view, &esc);
    b.mouse(QEvent::MouseButtonRelease, start, Qt::NoButton, Qt::LeftButton);
    b.ix->setActiveTool("select");
    if (!drawing) state.SkipWithError("the drag drew nothing");
    if (b.ix->document()->nodes.size() != before) state.SkipWithError("the drawing stayed");
    b.settle();
}

void BM_DrawRectangleMove(benchmark::State& state) {
    drawFrames(state, "rect");
}

void BM_DrawLineMove(benchmark::State& state) {
    drawFrames(state, "line");
}

// Baseline: the select tool's hover over the same page, pointer to the end of its frame.
void BM_HoverMoveBaseline(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    b.ix->setView(kView);
    b.settle();
    int i = 0;
    for (auto _ : state) {
        ++i;
        b.mouse(QEvent::MouseMove, QPointF(300 + (i % 900), 200 + (i % 500)), Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
        b.ix->flushPointer();
        b.canvas.stage().paintNow();
    }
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

} // namespace

BENCHMARK(BM_DrawRectangleMove)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawLineMove)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HoverMoveBaseline)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullFrameBaseline)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
