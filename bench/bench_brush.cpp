// The brush on the real page canvas widget at 1920 x 1080: a stroke of width 64 painted on a
// 4000 x 4000 paint layer that tops a page of 10 000 mixed nodes.
//
// Rows: one pointer sample of the stroke to the end of the frame it causes (the dabs into
// the layer's buffer, the dirty rectangle repainted, the chrome over it; goal under 8 ms);
// the same with a soft, translucent brush; and, as the baseline in the same run, a hover move
// over the page to the end of its frame. The stroke is driven through the tool interface over
// the widget's canvas (ToolHost), as the canvas hands the brush its pointer samples.

#include "canvas/brush/paint_stroke.h"
#include "canvas/page/canvas_interaction.h"
#include "canvas/stage/bitmap_cache.h"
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

struct Bench;

// The tool interface over the widget's canvas and interaction.
class BenchHost : public tools::ToolHost {
  public:
    BenchHost(Bench& b) : b_(b) {}
    doc::store::ProjectStore& store() override;
    const std::string& pageId() const override;
    doc::DocumentPtr document() const override;
    const viewport::PageTree& tree() const override { return *tree_; }
    viewport::View view() const override { return kView; }
    doc::Point toDocPoint(QPointF stage) const override;
    QPointF toScreenPoint(doc::Point d) const override;
    doc::NodePtr hitTest(doc::Point) const override { return nullptr; }
    const viewport::SnapOptions& snapOptions() const override { return snap_; }
    tools::ToolSettings& settings() override { return settings_; }
    QWidget* widget() override;
    const viewport::SelectionState& selection() const override { return selection_; }
    void setSelection(const viewport::SelectionState& s) override { selection_ = s; }
    bool beginDrawing(const std::string&) override { return drawing_ = true; }
    bool drawingActive() const override { return drawing_; }
    bool previewDrawing(doc::DocumentPtr) override { return drawing_; }
    bool commitDrawing(std::vector<std::string>) override { return !(drawing_ = false); }
    void cancelDrawing() override { drawing_ = false; }
    bool commitDocument(doc::PageDocument, const std::string&, std::vector<std::string>) override {
        return false;
    }
    void overlayChanged() override {}
    void setTool(const std::string&) override {}
    BitmapCache* bitmaps() override;
    void pixelsChanged(const doc::Rect& rect) override;

    std::unique_ptr<viewport::PageTree> tree_;
    tools::ToolSettings settings_;

  private:
    Bench& b_;
    viewport::SnapOptions snap_;
    viewport::SelectionState selection_;
    bool drawing_ = false;
};

struct Bench {
    doc::store::ProjectStore store;
    PageCanvas canvas{PageCanvas::Options{}};
    PageCanvasView view{&canvas};
    std::unique_ptr<CanvasInteraction> ix;
    std::string pageId, layerId;
    doc::DocumentPtr doc;
    BenchHost host{*this};

    Bench() {
        store.newZuvProject({"Bench", 1200, 800});
        pageId = store.active()->pages.front().id;
        std::mt19937 rng(42);
        doc::Json nodes = doc::Json::array();
        for (int i = 0; i < 10000; ++i)
            nodes.push_back(mixedNode(i, rng));
        std::string imageId = doc::newImageId("paint-");
        nodes.push_back({{"id", "layer"},
                         {"kind", "image"},
                         {"x", 0},
                         {"y", 0},
                         {"width", kPage},
                         {"height", kPage},
                         {"imageId", imageId},
                         {"paint", true},
                         {"name", "Layer"}});
        doc::Json d = {{"version", 2},
                       {"width", kPage},
                       {"height", kPage},
                       {"backgroundColor", "#ffffff"},
                       {"nodes", std::move(nodes)}};
        auto r = doc::deserialiseDocument(std::move(d));
        if (!r.ok()) std::abort();
        QImage pixels(static_cast<int>(kPage), static_cast<int>(kPage),
                      QImage::Format_ARGB32_Premultiplied);
        pixels.fill(0);
        canvas.bitmaps().put(imageId, pixels);
        auto opened = std::make_shared<const doc::PageDocument>(r.value());
        store.editPage(pageId, [&](doc::history::PageEditor& e) { return e.open(opened); });
        doc = store.active()->pages.front().doc();
        host.tree_ = std::make_unique<viewport::PageTree>(*doc);
        view.resize(kStageW, kStageH);
        view.show();
        ix = std::make_unique<CanvasInteraction>(store, canvas, view);
        ix->showDocument(pageId, doc);
        ix->setView(kView);
        settle();
    }
    ~Bench() { ix.reset(); }

    void settle() {
        QElapsedTimer t;
        t.start();
        while ((ix->isMoving() || canvas.stage().framePending() ||
                canvas.stage().tileJobsInFlight() > 0) &&
               t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, view.mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    }
};

doc::store::ProjectStore& BenchHost::store() {
    return b_.store;
}
const std::string& BenchHost::pageId() const {
    return b_.pageId;
}
doc::DocumentPtr BenchHost::document() const {
    return b_.ix->document();
}
doc::Point BenchHost::toDocPoint(QPointF s) const {
    return b_.ix->toDocPoint(s);
}
QPointF BenchHost::toScreenPoint(doc::Point d) const {
    return b_.ix->toScreenPoint(d);
}
QWidget* BenchHost::widget() {
    return &b_.view;
}
BitmapCache* BenchHost::bitmaps() {
    return &b_.canvas.bitmaps();
}
void BenchHost::pixelsChanged(const doc::Rect& rect) {
    b_.canvas.stage().invalidatePixels(rect);
}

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
    b.host.settings_.brushWidth = 64;
    b.host.settings_.brushHardness = hardness;
    b.host.settings_.brushOpacity = opacity;
    brush::PaintStroke stroke;
    if (!stroke.begin(b.host, std::string("layer"),
                      brush::strokeSettings(b.host.settings_, false, false))) {
        state.SkipWithError("no paint target");
        return;
    }
    int i = 0, partial = 0;
    stroke.to(b.host, b.host.toDocPoint(strokePoint(i)), 0.5);
    b.canvas.stage().paintNow();
    for (auto _ : state) {
        stroke.to(b.host, b.host.toDocPoint(strokePoint(++i)), 0.5);
        b.canvas.stage().paintNow();
        partial += b.canvas.stage().lastFrame().kind == FrameKind::Partial;
    }
    state.counters["partialFrames"] = double(partial) / std::max(1, i);
    state.counters["dabs"] = stroke.dabCount();
    if (partial < i) state.SkipWithError("a frame repainted more than the dabs' rectangle");
    stroke.cancel(b.host);
    b.settle();
}

void BM_BrushMoveFrame(benchmark::State& state) {
    paintFrames(state, 0.6, 1);
}

void BM_SoftTranslucentBrushMoveFrame(benchmark::State& state) {
    paintFrames(state, 0.1, 0.4);
}

// Baseline: the pointer hovering over the page, through the widget, to the end of its frame.
void BM_HoverMoveBaseline(benchmark::State& state) {
    Bench& b = bench();
    b.settle();
    int i = 0;
    for (auto _ : state) {
        b.mouse(QEvent::MouseMove, strokePoint(++i), Qt::NoButton);
        b.ix->flushPointer();
        b.canvas.stage().paintNow();
    }
}

} // namespace

BENCHMARK(BM_HoverMoveBaseline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BrushMoveFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SoftTranslucentBrushMoveFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
