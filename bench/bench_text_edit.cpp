// Typing into a text node on the real page canvas widget at 1920 x 1080: one key event into
// the in-place editor, to the end of the frame it causes (the edit's relayout, the page
// editor's uncommitted update with its text measurement, the stage frame and the editor's
// repaint). The node holds 10 000 characters in 20 paragraphs wrapped at 700 pixels, or in
// one paragraph (goal under 8 ms each). Baseline in the same run: the same frame without an
// edit (stage and editor repainted, nothing laid out).

#include "canvas_bench.h"

#include "canvas/page/canvas_interaction.h"
#include "canvas/page/canvas_text_editor.h"
#include "canvas/text/layout_measurer.h"
#include "document/serialise.h"
#include "document/store/project_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace zuv;
using namespace zuv::canvas;

namespace {

constexpr int kStageW = 1920, kStageH = 1080;

std::string tenThousandCharacters(int paragraphs) {
    const std::string words = "design tools lay text out the same way the painter draws it ";
    std::string text;
    const size_t per = 10000 / size_t(paragraphs);
    for (int p = 0; p < paragraphs; ++p) {
        std::string para;
        while (para.size() < per - 1)
            para += words;
        para.resize(per - (p + 1 < paragraphs ? 1 : 0));
        text += para;
        if (p + 1 < paragraphs) text += '\n';
    }
    return text;
}

doc::DocumentPtr page(int paragraphs) {
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < 100; ++i)
        nodes.push_back({{"id", "r" + std::to_string(i)}, {"kind", "rect"}, {"x", 900 + (i % 10) * 90},
                         {"y", 40 + (i / 10) * 90}, {"width", 70}, {"height", 70},
                         {"fill", "#88aadd"}, {"strokeWidth", 0}});
    nodes.push_back({{"id", "t"}, {"kind", "text"}, {"x", 40}, {"y", 40}, {"width", 0},
                     {"height", 0}, {"text", tenThousandCharacters(paragraphs)}, {"fontSize", 16},
                     {"boxWidth", 700}, {"fill", "#202020"}});
    return bench::pageFrom(std::move(nodes), 2000, 4000);
}

struct Bench : bench::CanvasBench {
    explicit Bench(int paragraphs)
        : CanvasBench(
              page(paragraphs), {kStageW, kStageH}, {1, 0, 0},
              [](CanvasBench& b) {
                  b.store.setTextMeasurer(std::make_shared<CanvasTextMeasurer>());
              },
              {"Bench", 2000, 4000}) {
        editor().setCaretBlinking(false);
        if (!editor().begin("t")) std::abort();
        // The caret in the middle of the text, in the middle of the view.
        QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
        QApplication::sendEvent(&editor(), &home);
        for (int i = 0; i < 14; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(&editor(), &down);
        }
        settle();
    }
    CanvasTextEditor& editor() { return *ix->textEditor(); }
    void key(int k, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(&editor(), &e);
    }
    // The frame that follows: the stage and the editor over it.
    void frame() {
        canvas.stage().paintNow();
        editor().repaint();
    }
};

std::map<int, std::unique_ptr<Bench>> benches;

Bench& bench(int paragraphs) {
    auto& b = benches[paragraphs];
    if (!b) b = std::make_unique<Bench>(paragraphs);
    return *b;
}

void BM_TypeOneCharacter(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    const int length = int(b.editor().buffer().text().size());
    int i = 0;
    double keyMs = 0, frameMs = 0, editorMs = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        // Type and take back in turn, so the text stays 10 000 characters long.
        t.start();
        if (++i % 2)
            b.key(Qt::Key_X, QStringLiteral("x"));
        else
            b.key(Qt::Key_Backspace, QString());
        keyMs += double(t.nsecsElapsed()) / 1e6;
        t.start();
        b.canvas.stage().paintNow();
        frameMs += double(t.nsecsElapsed()) / 1e6;
        t.start();
        b.editor().repaint();
        editorMs += double(t.nsecsElapsed()) / 1e6;
    }
    // Where the time goes: the key (edit, relayout, page update) and the frame after it.
    state.counters["keyMs"] = keyMs / std::max(1, i);
    state.counters["stageMs"] = frameMs / std::max(1, i);
    state.counters["editorMs"] = editorMs / std::max(1, i);
    state.counters["chars"] = double(b.editor().buffer().text().size());
    if (std::abs(int(b.editor().buffer().text().size()) - length) > 1)
        state.SkipWithError("the keys did not edit the text");
    b.settle();
}

void BM_FrameWithoutEditBaseline(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    for (auto _ : state) {
        b.canvas.stage().requestRender();
        b.canvas.stage().paintNow();
        b.editor().update();
        b.editor().repaint();
    }
}

} // namespace

BENCHMARK(BM_TypeOneCharacter)->Arg(20)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutEditBaseline)->Arg(20)->Arg(1)->Unit(benchmark::kMillisecond);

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
