// Text layout: 10 000 short text nodes, one 100 000-character paragraph, and relayout after
// a one-character edit of a long multi-paragraph text against a full layout of the same
// text with an empty cache (the ratio shows what the paragraph cache saves).
#include "canvas/text/text_layout.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <random>

namespace {

using namespace zuv::canvas;

QString words(std::mt19937& rng, int count) {
    static const char* pool[] = {"design", "canvas", "layer", "frame",  "vector", "path",
                                 "export", "colour", "grid",  "motion", "text",   "shape"};
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += pool[rng() % 12];
    }
    return out;
}

TextStyle baseStyle() {
    TextStyle s;
    s.fontSize = 16;
    s.fontFamily = "sans-serif";
    s.boxWidth = 240;
    return s;
}

void BM_ShortNodes(benchmark::State& state) {
    std::mt19937 rng(1);
    std::vector<QString> texts;
    for (int64_t i = 0; i < state.range(0); ++i)
        texts.push_back(words(rng, 2 + int(rng() % 6)));
    TextStyle s = baseStyle();
    auto measurer = makeQtMeasurer(s);
    for (auto _ : state) {
        clearTextLayoutCache(); // every node laid out, as after a font load
        for (const QString& t : texts) {
            s.text = t;
            benchmark::DoNotOptimize(layoutText(s, *measurer));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LongParagraph(benchmark::State& state) {
    std::mt19937 rng(2);
    TextStyle s = baseStyle();
    s.text = words(rng, 20000).left(int(state.range(0)));
    auto measurer = makeQtMeasurer(s);
    for (auto _ : state) {
        clearTextLayoutCache();
        benchmark::DoNotOptimize(layoutText(s, *measurer));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// 200 paragraphs of about 500 characters; the edit changes one character in one of them.
QString document(std::mt19937& rng) {
    QString out;
    for (int p = 0; p < 200; ++p) {
        if (p) out += '\n';
        out += words(rng, 80);
    }
    return out;
}

void BM_FullLayout(benchmark::State& state) {
    std::mt19937 rng(3);
    TextStyle s = baseStyle();
    s.text = document(rng);
    auto measurer = makeQtMeasurer(s);
    for (auto _ : state) {
        clearTextLayoutCache();
        benchmark::DoNotOptimize(layoutText(s, *measurer));
    }
}

void BM_RelayoutAfterOneCharacterEdit(benchmark::State& state) {
    std::mt19937 rng(3);
    TextStyle s = baseStyle();
    const QString original = document(rng);
    auto measurer = makeQtMeasurer(s);
    s.text = original;
    clearTextLayoutCache();
    layoutText(s, *measurer);
    int at = int(original.size() / 2);
    int i = 0;
    for (auto _ : state) {
        s.text = original;
        s.text[at] = QChar('a' + (i++ % 26)); // a new paragraph text each round
        benchmark::DoNotOptimize(layoutText(s, *measurer));
    }
}

} // namespace

BENCHMARK(BM_ShortNodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongParagraph)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutAfterOneCharacterEdit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
