// Reading the program's font lists, opening the font picker over them (about 2 000
// families) to its first painted frame, and a keystroke in its search field to the repainted list,
// under the offscreen platform. The baseline in the same run is the same rows built the plain way:
// one label per family in a scroll area, each in its own face, shown to its first frame.

#include "canvas/text/font_catalogue.h"
#include "i18n/localisation.h"
#include "text/font_picker.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace zuv::shell;

namespace {

// Lets the window system expose a new window and paint it.
void settle(QWidget* w) {
    w->repaint();
    QCoreApplication::processEvents();
}

// Once per run, on the first picker: the curated list and the index from the resources.
void BM_ReadCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        FontPickerCatalogue c = makeFontPickerCatalogue(zuv::canvas::loadCuratedFonts(),
                                                        zuv::canvas::loadWebFontIndex().index);
        benchmark::DoNotOptimize(c.web.size());
    }
}

void BM_OpenFontPicker(benchmark::State& state) {
    const FontPickerCatalogue& catalogue = programFontCatalogue();
    for (auto _ : state) {
        FontPicker picker;
        picker.setCurrentStack(catalogue.web.front().stack);
        picker.openPopup();
        settle(picker.popup());
        benchmark::DoNotOptimize(picker.popup()->previewsDrawn());
    }
    state.counters["rows"] = double(catalogue.web.size());
}

void BM_OpenWidgetPerRowBaseline(benchmark::State& state) {
    const FontPickerCatalogue& catalogue = programFontCatalogue();
    for (auto _ : state) {
        QScrollArea area;
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        for (const FontPickerRow& row : catalogue.web) {
            auto* label = new QLabel(row.label, column);
            label->setFont(fontForStack(row.stack, 16));
            layout->addWidget(label);
        }
        area.setWidget(column);
        area.resize(300, 420);
        area.show();
        settle(&area);
    }
    state.counters["rows"] = double(catalogue.web.size());
}

void BM_SearchKeystroke(benchmark::State& state) {
    FontPicker picker;
    picker.setCurrentStack(programFontCatalogue().web.front().stack);
    picker.openPopup();
    FontPickerPopup* popup = picker.popup();
    settle(popup);
    bool flip = false;
    for (auto _ : state) {
        popup->searchField()->setText(flip ? QStringLiteral("s") : QStringLiteral("sa"));
        settle(popup);
        flip = !flip;
    }
}

} // namespace

BENCHMARK(BM_ReadCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFontPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWidgetPerRowBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The texts are needed for the tab labels; load them before timing.
    bool loaded = false;
    localisation().activate("en", true, [&](bool, const QString&) { loaded = true; });
    for (int i = 0; i < 500 && !loaded; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
