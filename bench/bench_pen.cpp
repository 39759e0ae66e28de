// The pens on the real page canvas widget, driven by synthetic input events at 1920 x 1080
// on a page of 10 000 mixed nodes (10 000 x 10 000 units, zoom 1, the page's centre in
// view).
//
// Rows: pointer move to the end of the frame it causes while dragging a pen handle (goal
// under 8 ms), the same with a draft of 10 000 anchors (the bad-input case), and a path-edit
// handle drag on a pen path of the page; the baseline in the same run is a hover move of
// the select tool over the same page (read the rows as ratios against it).

#include "document_fixture.h"

#include "canvas_bench.h"

#include "canvas/page/canvas_interaction.h"
#include "canvas/tools/pen_tool.h"
#include "document/paths/pen_node.h"
#include "document/serialise.h"
#include "document/store/project_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace zuv;
using namespace zuv::canvas;

namespace {

constexpr int kStageW = 1920, kStageH = 1080;
constexpr double kPage = 10000;
const viewport::View kView{1, -(kPage / 2 - kStageW / 2), -(kPage / 2 - kStageH / 2)};
constexpr double kCx = kPage / 2, kCy = kPage / 2; // the view's centre in page units

doc::DocumentPtr page(bool longPath) {
    doc::Json d = bench::makeMixedPage(10000);
    // A pen path in the middle of the view, for the path-edit row.
    doc::paths::PenAnchors zig{doc::paths::anchorAt({kCx - 300, kCy}),
                               doc::paths::anchorAt({kCx - 200, kCy + 120}),
                               doc::paths::anchorAt({kCx - 100, kCy})};
    doc::Json pen = doc::paths::buildPenNode(zig, {"#ff00aa", 3, std::nullopt})->json();
    pen["id"] = "edited";
    d["nodes"].push_back(pen);
    // A pen path of 10 000 anchors for the long-path edit row (on a page of its own: the
    // stage draws it again on every frame whose document changed).
    if (longPath) {
        doc::paths::PenAnchors wave;
        for (int i = 0; i < 10000; ++i)
            wave.push_back(doc::paths::anchorAt(
                {kCx + 250 + (i % 100) * 6.0, kCy + 150 + (i / 100) * 2.0 + (i % 2) * 5}));
        doc::Json node = doc::paths::buildPenNode(wave, {"#2288ff", 1, std::nullopt})->json();
        node["id"] = "long";
        d["nodes"].push_back(node);
    }
    auto r = doc::deserialiseDocument(std::move(d));
    if (!r.ok()) std::abort();
    return std::make_shared<const doc::PageDocument>(r.value());
}

struct Bench : bench::CanvasBench {
    explicit Bench(bool longPath) : CanvasBench(page(longPath), {kStageW, kStageH}, kView) {}

    QPointF at(double x, double y) const { return ix->toScreenPoint({x, y}); }
    void key(int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    }
    void click(QPointF p) {
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton);
    }
    // One pointer move and the frame it causes.
    void frame(QPointF p, Qt::MouseButtons held) {
        mouse(QEvent::MouseMove, p, held);
        ix->flushPointer();
        canvas.stage().paintNow();
    }
};

std::unique_ptr<Bench> shared, sharedLong;

Bench& bench() {
    if (!shared) shared = std::make_unique<Bench>(false);
    return *shared;
}

Bench& longBench() {
    if (!sharedLong) {
        shared.reset(); // one widget at a time
        sharedLong = std::make_unique<Bench>(true);
    }
    return *sharedLong;
}

const tools::PenTool* penTool(Bench& b) {
    return dynamic_cast<const tools::PenTool*>(b.ix->tool());
}

// A pen draft of `anchors` clicks, then a press on a new point whose drag pulls the handle.
void penHandleDrag(benchmark::State& state, int anchors) {
    Bench& b = bench();
    b.ix->setActiveTool("select");
    b.ix->setActiveTool("pen");
    for (int i = 0; i < anchors; ++i)
        b.click(b.at(kCx - 800 + (i % 100) * 12, kCy - 400 + (i / 100) * 9));
    QPointF press = b.at(kCx + 200, kCy + 200);
    b.mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    b.frame(press + QPointF(30, 10), Qt::LeftButton);
    int i = 0;
    for (auto _ : state) {
        ++i;
        b.frame(press + QPointF(20 + (i % 40), 10 + (i % 17)), Qt::LeftButton);
    }
    const tools::PenTool* pen = penTool(b);
    if (!pen || int(pen->draft().anchors().size()) != anchors + 1 ||
        !pen->draft().anchors().back().out)
        state.SkipWithError("the drag did not pull the handle");
    state.counters["anchors"] = pen ? double(pen->draft().anchors().size()) : 0;
    b.mouse(QEvent::MouseButtonRelease, press, Qt::NoButton, Qt::LeftButton);
    b.key(Qt::Key_Escape); // the draft is dropped: the page stays as it was
    b.settle();
}

void BM_PenHandleDrag(benchmark::State& state) {
    penHandleDrag(state, 3);
}
void BM_PenHandleDragTenThousandAnchors(benchmark::State& state) {
    penHandleDrag(state, 10000);
}

// Path editing: the middle anchor of the page's pen path made smooth, then its handle
// dragged; every move previews the page with the edited node.
void BM_PathEditHandleDrag(benchmark::State& state) {
    Bench& b = bench();
    b.ix->setActiveTool("select");
    QPointF mid = b.at(kCx - 200, kCy + 120);
    b.click(mid);
    b.key(Qt::Key_Return);
    if (b.ix->activeTool() != "path_edit") {
        state.SkipWithError("path editing did not begin");
        return;
    }
    QMouseEvent alt(QEvent::MouseButtonPress, mid, b.view.mapToGlobal(mid), Qt::LeftButton,
                    Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(&b.view, &alt);
    b.mouse(QEvent::MouseButtonRelease, mid, Qt::NoButton, Qt::LeftButton);
    // The smooth anchor's out handle: along the line between its neighbours (horizontal),
    // a third of its distance to the next anchor.
    QPointF handle = b.at(kCx - 200 + std::hypot(100.0, 120.0) / 3, kCy + 120);
    b.mouse(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    int i = 0;
    for (auto _ : state) {
        ++i;
        b.frame(handle + QPointF(10 + (i % 40), 10 + (i % 17)), Qt::LeftButton);
    }
    b.mouse(QEvent::MouseButtonRelease, handle, Qt::NoButton, Qt::LeftButton);
    b.key(Qt::Key_Escape);
    b.settle();
}

// Path editing on the 10 000-anchor path: its first anchor dragged.
void BM_PathEditLongPathAnchorDrag(benchmark::State& state) {
    Bench& b = longBench();
    b.ix->setActiveTool("select");
    QPointF first = b.at(kCx + 250, kCy + 150);
    b.click(first);
    b.key(Qt::Key_Return);
    if (b.ix->activeTool() != "path_edit") {
        state.SkipWithError("path editing did not begin");
        return;
    }
    b.mouse(QEvent::MouseButtonPress, first, Qt::LeftButton, Qt::LeftButton);
    int i = 0;
    for (auto _ : state) {
        ++i;
        b.frame(first + QPointF(-10 - (i % 40), -10 - (i % 17)), Qt::LeftButton);
    }
    b.mouse(QEvent::MouseButtonRelease, first, Qt::NoButton, Qt::LeftButton);
    b.key(Qt::Key_Escape);
    b.settle();
}

// Baseline: the select tool's hover move over the same page, with its frame.
void BM_HoverMoveBaseline(benchmark::State& state) {
    Bench& b = bench();
    b.ix->setActiveTool("select");
    b.settle();
    QPointF start = b.at(kCx, kCy);
    int i = 0;
    for (auto _ : state) {
        ++i;
        b.frame(start + QPointF(20 + (i % 40), 10 + (i % 17)), Qt::NoButton);
    }
    b.settle();
}

} // namespace

BENCHMARK(BM_HoverMoveBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PenHandleDrag)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PenHandleDragTenThousandAnchors)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PathEditHandleDrag)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PathEditLongPathAnchorDrag)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    sharedLong.reset();
    return 0;
}
