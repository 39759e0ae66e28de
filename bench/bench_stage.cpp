// The stage renderer on pages of mixed nodes spread over a 20 000 x 20 000 page, seen
// through a 1920 x 1080 stage at zoom 1, so that about 0.5 % of the nodes are visible.
//
// Baselines in the same run: the plain painter (every node's bounds tested each frame) and
// the painter asking a spatial index (its cull hook). Goals: a dirty repaint after moving
// one node within 4 ms at 10 000 nodes, a pan frame from tiles within 8 ms, and full-paint
// time following the visible nodes, not the page's.

#include "canvas/render/render_records.h"
#include "canvas/render/scene_painter.h"
#include "canvas/stage/node_list_change.h"
#include "canvas/stage/picture_tiles.h"
#include "canvas/stage/stage_renderer.h"
#include "canvas/workspace/workspace_view.h"

#include "document/serialise.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

using namespace zuv;
using namespace zuv::canvas;

namespace {

constexpr int kStageW = 1920, kStageH = 1080;
constexpr double kPage = 20000;
const Viewport kView{-(kPage / 2 - kStageW / 2), -(kPage / 2 - kStageH / 2), 1};

class FixedImages : public ImageSource {
  public:
    FixedImages() : image_(64, 64, QImage::Format_ARGB32_Premultiplied) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image_.setPixel(x, y, qRgb(x * 4, y * 4, 128));
    }
    QImage bitmapOf(const doc::Node&) const override { return image_; }
    QImage imageFor(std::string_view) const override { return image_; }

  private:
    QImage image_;
};

const FixedImages& images() {
    static FixedImages i;
    return i;
}

doc::Json mixedNode(int i, std::mt19937& rng) {
    std::uniform_real_distribution<double> pos(0, kPage - 200), size(10, 120);
    std::uniform_int_distribution<int> channel(0, 255), kind(0, 99);
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channel(rng), channel(rng), channel(rng));
    double x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
    doc::Json n = {{"id", "n" + std::to_string(i)},
                   {"x", x},
                   {"y", y},
                   {"width", w},
                   {"height", h},
                   {"fill", colour},
                   {"strokeWidth", 0}};
    int k = kind(rng);
    if (k < 30) {
        n["kind"] = "rect";
        n["cornerRadius"] = 6;
    } else if (k < 50) {
        n["kind"] = "ellipse";
        n["opacity"] = 0.7;
    } else if (k < 65) {
        n["kind"] = "path";
        n["pen"] = true;
        n["stroke"] = "#202020";
        n["strokeWidth"] = 2;
        n["points"] = doc::Json::array({{{"x", 0}, {"y", 0}},
                                        {{"x", w}, {"y", h / 3}},
                                        {{"x", w / 2}, {"y", h}, {"close", true}}});
    } else if (k < 80) {
        n["kind"] = "text";
        n["text"] = "Label " + std::to_string(i);
        n["fontSize"] = 14;
        n["fontFamily"] = "sans-serif";
        n["height"] = 20;
    } else if (k < 90) {
        n["kind"] = "image";
        n["imageId"] = "img-bench";
    } else {
        n["kind"] = "rect";
        n["blendMode"] = k < 95 ? "multiply" : "screen";
        n["effects"] = doc::Json::array({{{"type", "drop-shadow"},
                                          {"offsetX", 4},
                                          {"offsetY", 4},
                                          {"blur", 8},
                                          {"spread", 0},
                                          {"color", "#00000066"}}});
    }
    return n;
}

std::shared_ptr<const doc::PageDocument> page(int count) {
    static std::map<int, std::shared_ptr<const doc::PageDocument>> pages;
    auto& p = pages[count];
    if (p) return p;
    std::mt19937 rng(42);
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < count; ++i)
        nodes.push_back(mixedNode(i, rng));
    // One plain rectangle in the middle of the view: the node the drag benchmark moves.
    nodes.push_back({{"id", "dragged"},
                     {"kind", "rect"},
                     {"x", kPage / 2},
                     {"y", kPage / 2},
                     {"width", 80},
                     {"height", 60},
                     {"fill", "#ff6600"},
                     {"strokeWidth", 0}});
    doc::Json d = {{"version", 2},
                   {"width", kPage},
                   {"height", kPage},
                   {"backgroundColor", "#ffffff"},
                   {"nodes", std::move(nodes)}};
    auto r = doc::deserialiseDocument(std::move(d));
    if (!r.ok()) std::abort();
    p = std::make_shared<const doc::PageDocument>(r.value());
    return p;
}

std::shared_ptr<const doc::PageDocument> withDraggedAt(const doc::PageDocument& base, double x) {
    auto out = std::make_shared<doc::PageDocument>(base);
    doc::NodePtr& last = out->nodes.back();
    last = last->with({{"x", x}});
    return out;
}

RenderOptions options(const doc::PageDocument& doc) {
    RenderOptions o;
    o.doc = &doc;
    o.viewport = kView;
    o.stageWidth = kStageW;
    o.stageHeight = kStageH;
    o.images = &images();
    return o;
}

void setVisibleCounter(benchmark::State& state, const doc::PageDocument& doc) {
    auto index = engine::createSpatialIndex(false);
    index->update(doc.nodes);
    engine::Box q{-kView.panX, -kView.panY, -kView.panX + kStageW, -kView.panY + kStageH};
    state.counters["visible"] = double(index->search(q).size());
    state.counters["nodes"] = double(doc.nodes.size());
}

// Baseline: the whole document through the painter, every node's bounds tested.
// The painter over the whole page, its render records prepared once (as the stage keeps
// them between frames).
void BM_FullPaintPlain(benchmark::State& state) {
    auto doc = page(int(state.range(0)));
    RenderOptions o = options(*doc);
    RenderRecords records;
    o.records = records.prepare(*doc);
    QImage target(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        benchmark::DoNotOptimize(paintScene(target, o));
    setVisibleCounter(state, *doc);
}

// The painter's cull hook: the visible set asked of the index; the rest of the frame's
// bookkeeping still walks every node.
void BM_FullPaintIndexHook(benchmark::State& state) {
    auto doc = page(int(state.range(0)));
    auto index = engine::createSpatialIndex(false);
    index->update(doc->nodes);
    RenderOptions o = options(*doc);
    o.spatialIndex = index.get();
    RenderRecords records;
    o.records = records.prepare(*doc);
    QImage target(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        benchmark::DoNotOptimize(paintScene(target, o));
    setVisibleCounter(state, *doc);
}

// The floor for the stage's full paint: a document holding only the visible nodes. The
// stage's time above this is what the culled nodes cost.
void BM_FullPaintVisibleOnly(benchmark::State& state) {
    auto doc = page(int(state.range(0)));
    auto index = engine::createSpatialIndex(false);
    index->update(doc->nodes);
    double m = 3; // the painter's cull margin and one stage pixel, at zoom 1
    engine::Box q{-kView.panX - m, -kView.panY - m, -kView.panX + kStageW + m,
                  -kView.panY + kStageH + m};
    std::vector<int64_t> positions;
    for (const engine::IndexItem* item : index->search(q))
        positions.push_back(item->position);
    std::sort(positions.begin(), positions.end());
    doc::PageDocument visible;
    visible.header = doc->header;
    for (int64_t p : positions)
        visible.nodes.push_back(doc->nodes[size_t(p)]);
    RenderOptions o = options(visible);
    QImage target(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        benchmark::DoNotOptimize(paintScene(target, o));
    setVisibleCounter(state, *doc);
}

// Reading every node of a page into render records, from nothing.
void BM_RecordsBuild(benchmark::State& state) {
    auto doc = page(int(state.range(0)));
    for (auto _ : state) {
        RenderRecords records;
        benchmark::DoNotOptimize(records.prepare(*doc));
    }
}

// The same page after one node moved, the other records kept: what an edit costs.
void BM_RecordsOneNodeEdit(benchmark::State& state) {
    auto doc = page(int(state.range(0)));
    RenderRecords records;
    records.prepare(*doc);
    doc::PageDocument edited = *doc;
    const size_t at = edited.nodes.size() / 2;
    doc::NodePtr a = edited.nodes[at]->with({{"x", edited.nodes[at]->x() + 5}});
    doc::NodePtr b = edited.nodes[at];
    bool flip = false;
    for (auto _ : state) {
        edited.nodes[at] = flip ? b : a;
        flip = !flip;
        benchmark::DoNotOptimize(records.prepare(edited));
    }
    state.counters["built"] = double(records.lastStats().built);
}

StageRenderer::Settings benchSettings() {
    StageRenderer::Settings s;
    s.frameIntervalMs = 0;
    return s;
}

void setUpStage(StageRenderer& stage, std::shared_ptr<const doc::PageDocument> doc) {
    stage.setImages(&images());
    stage.setStageSize(kStageW, kStageH);
    stage.setViewport(kView);
    stage.setChromeState({.selectedCount = 1});
    stage.setDocument(std::move(doc), "0");
    stage.paintNow();
}

// The stage's full paint: only the visible nodes (and what they paint through) reach the
// painter.
// The second argument turns the refining of tiles after motion on (1) or off (0): with it
// on, every frame invalidated here restarts a tile job on a worker, which competes with the
// frame for the two cores.
void BM_FullPaintStage(benchmark::State& state) {
    auto doc = page(int(state.range(0)));
    StageRenderer::Settings settings = benchSettings();
    settings.refineAfterMotion = state.range(1) != 0;
    StageRenderer stage(settings);
    setUpStage(stage, doc);
    for (auto _ : state) {
        stage.invalidateArtwork();
        stage.paintNow();
        if (stage.lastFrame().kind != FrameKind::Full) state.SkipWithError("not a full frame");
    }
    setVisibleCounter(state, *doc);
}

// One node dragged back and forth: each frame is a preview document plus a partial repaint
// of the node's old and new bounds.
void BM_DirtyRepaintOneMovedNode(benchmark::State& state) {
    auto base = page(int(state.range(0)));
    auto left = withDraggedAt(*base, kPage / 2);
    auto right = withDraggedAt(*base, kPage / 2 + 30);
    StageRenderer stage(benchSettings());
    setUpStage(stage, left);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        stage.setPreviewDocument(frame % 2 ? right : left, std::to_string(frame));
        stage.paintNow();
        if (stage.lastFrame().kind != FrameKind::Partial) state.SkipWithError("not partial");
    }
    if (stage.lastFrame().repainted)
        state.counters["repaintedPx"] =
            double(stage.lastFrame().repainted->width * stage.lastFrame().repainted->height);
}

// While the camera moves, a pan frame draws cached tiles only; the second argument is the
// zoom in percent (110: tiles of scale 2^0.25 drawn scaled by 1.1 / 1.19).
void BM_PanFrameFromTiles(benchmark::State& state) {
    auto doc = page(int(state.range(0)));
    StageRenderer stage(benchSettings());
    setUpStage(stage, doc);
    Viewport a = kView;
    a.zoom = double(state.range(1)) / 100;
    stage.setViewport(a);
    stage.setCameraMoving(true);
    Viewport b = a;
    b.panX -= 137;
    b.panY -= 61;
    for (Viewport v : {a, b}) { // paint every tile both views need first
        stage.setViewport(v);
        for (;;) {
            stage.paintNow();
            if (stage.lastFrame().tilesMissing == 0) break;
            while (stage.tileJobsInFlight() > 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    int frame = 0;
    for (auto _ : state) {
        stage.setViewport(++frame % 2 ? a : b);
        stage.paintNow();
        if (stage.lastFrame().tilesMissing != 0) state.SkipWithError("a tile was missing");
    }
    state.counters["tiles"] = stage.lastFrame().tilesDrawn;
}

// A flat page of 10 000 plain rectangles over 4000 x 4000 units (about 1 300 in view); each
// frame one visible rectangle changes colour.
std::shared_ptr<const doc::PageDocument> flatPage() {
    static std::shared_ptr<const doc::PageDocument> p = [] {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> pos(0, 3950), size(8, 50);
        std::uniform_int_distribution<int> channel(0, 255);
        doc::Json nodes = doc::Json::array();
        for (int i = 0; i < 10000; ++i) {
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channel(rng), channel(rng),
                          channel(rng));
            nodes.push_back({{"id", "f" + std::to_string(i)},
                             {"kind", "rect"},
                             {"x", pos(rng)},
                             {"y", pos(rng)},
                             {"width", size(rng)},
                             {"height", size(rng)},
                             {"fill", colour},
                             {"strokeWidth", 0}});
        }
        nodes.push_back({{"id", "changing"},
                         {"kind", "rect"},
                         {"x", 1000},
                         {"y", 600},
                         {"width", 40},
                         {"height", 40},
                         {"fill", "#000000"},
                         {"strokeWidth", 0}});
        doc::Json d = {{"version", 2},
                       {"width", 4000},
                       {"height", 4000},
                       {"backgroundColor", "#ffffff"},
                       {"nodes", std::move(nodes)}};
        auto r = doc::deserialiseDocument(std::move(d));
        if (!r.ok()) std::abort();
        return std::make_shared<const doc::PageDocument>(r.value());
    }();
    return p;
}

const Viewport kFlatView{-200, -100, 1};

// Baseline: the flat page painted directly.
void BM_FlatPagePlain(benchmark::State& state) {
    auto doc = flatPage();
    RenderOptions o = options(*doc);
    o.viewport = kFlatView;
    QImage target(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        benchmark::DoNotOptimize(paintScene(target, o));
}

// The same page from picture tiles: only the tile under the changed rectangle is recorded.
void BM_FlatPagePictureTiles(benchmark::State& state) {
    auto base = flatPage();
    std::shared_ptr<const doc::PageDocument> docs[2] = {
        base, [&] {
            auto d = std::make_shared<doc::PageDocument>(*base);
            d->nodes.back() = d->nodes.back()->with({{"fill", "#ff0000"}});
            return std::shared_ptr<const doc::PageDocument>(d);
        }()};
    engine::SceneIndex index;
    index.sync(base->nodes);
    PictureTileCache cache;
    QImage target(kStageW, kStageH, QImage::Format_ARGB32_Premultiplied);
    if (!cache.draw(target, index, *base, kFlatView, 1)) state.SkipWithError("not drawn");
    int frame = 0;
    for (auto _ : state) {
        const auto& before = docs[frame % 2];
        const auto& doc = docs[++frame % 2];
        NodeListChange change = compareNodeLists(before->nodes, doc->nodes);
        index.sync(doc->nodes, &change.journal);
        cache.draw(target, index, *doc, kFlatView, 1);
    }
    state.counters["recorded"] = cache.recordedLastFrame();
    state.counters["tiles"] = cache.drawnLastFrame();
}

// A big node dragged over the flat page: too large a dirty area for a partial repaint. With
// one node selected the stage keeps the layers below and above it (the edit split); with
// two selected it repaints every frame in full (the baseline).
void flatPageDrag(benchmark::State& state, int selected, FrameKind expected) {
    auto base = flatPage();
    auto at = [&](double x) {
        auto d = std::make_shared<doc::PageDocument>(*base);
        d->nodes.back() =
            d->nodes.back()->with({{"x", x}, {"y", 100}, {"width", 1400}, {"height", 900}});
        return std::shared_ptr<const doc::PageDocument>(d);
    };
    std::shared_ptr<const doc::PageDocument> docs[2] = {at(300), at(340)};
    StageRenderer stage(benchSettings());
    stage.setStageSize(kStageW, kStageH);
    stage.setViewport(kFlatView);
    stage.setChromeState({.selectedCount = selected});
    stage.setDocument(docs[0], "0");
    stage.paintNow();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        stage.setPreviewDocument(docs[frame % 2], std::to_string(frame));
        stage.paintNow();
        if (stage.lastFrame().kind != expected) state.SkipWithError("unexpected frame kind");
    }
}
void BM_FlatPageDragFull(benchmark::State& state) {
    flatPageDrag(state, 2, FrameKind::Full);
}
void BM_FlatPageDragEditSplit(benchmark::State& state) {
    flatPageDrag(state, 1, FrameKind::Split);
}

// The workspace: four 20 000-unit pages of 2 500 mixed nodes side by side, all of them in
// a 1920 x 1080 stage at zoom 0.02, panned by a pixel a frame. The view keeps each page's
// records between frames; the baseline is a new view each frame, which reads every node
// again.
WorkspaceFrameInput workspaceInput() {
    WorkspaceFrameInput in;
    for (int i = 0; i < 4; ++i) in.pages.push_back({page(2500), std::nullopt});
    in.viewport = {20, 300, 0.02};
    in.stageWidth = kStageW;
    in.stageHeight = kStageH;
    in.surfaceColour = QColor(40, 40, 40);
    in.images = &images();
    return in;
}

void workspacePan(benchmark::State& state, bool keepView) {
    WorkspaceFrameInput in = workspaceInput();
    auto view = std::make_unique<WorkspaceView>();
    view->draw(in);
    int frame = 0;
    for (auto _ : state) {
        in.viewport.panX = 20 + (++frame % 2);
        if (!keepView) view = std::make_unique<WorkspaceView>();
        if (!view->draw(in).drawn) state.SkipWithError("not drawn");
    }
}
void BM_WorkspacePan(benchmark::State& state) {
    workspacePan(state, true);
}
void BM_WorkspacePanNewView(benchmark::State& state) {
    workspacePan(state, false);
}

BENCHMARK(BM_FlatPagePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatPageDragFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatPageDragEditSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatPagePictureTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsBuild)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsOneNodeEdit)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaintPlain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaintIndexHook)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaintVisibleOnly)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaintStage)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkspacePan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkspacePanNewView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirtyRepaintOneMovedNode)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanFrameFromTiles)
    ->Args({10000, 100})
    ->Args({10000, 110})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // text needs fonts
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
