// Export of a 10 000-node page at 3840 x 2160: the whole pipeline (paint, background,
// encode) as PNG, JPEG, WebP and PDF against painting and encoding measured alone, and each
// encoder of ours (libpng, libjpeg-turbo, libwebp) against Qt's image writers on the same
// pixels. "ratio" on an export line is its time over paint + encode alone (goal < 1.1);
// "MB/s" counts the 33 MB of pixels.

#include "document_fixture.h"

#include "canvas/render/banded_paint.h"
#include "canvas/render/scene_painter.h"
#include "document/serialise.h"
#include "io/export/export_job.h"
#include "io/export/image_encoders.h"
#include "io/export/raster_pdf.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace {

namespace ex = zuv::io::exporting;

// The fixture's 10 000 x 10 000 page cropped to 16:9 and drawn at 0.384: 3840 x 2160.
constexpr double kScale = 0.384;

// Built once and shared, so the paint and export rows work on the same page.
const ex::ExportSource& source() {
    static const ex::ExportSource s = [] {
        zuv::doc::Json json = zuv::bench::makeMixedPage(10000);
        // The crop keeps the full width and 10 000 x 9 / 16 = 5625 units of height; at a scale of
        // 0.384 that is 3840 x 2160 pixels.
        json["crop"] = {{"x", 0}, {"y", 0}, {"width", 10000}, {"height", 5625}};
        json["backgroundColor"] = "#f4f4f4";
        json["isCanvasRoot"] = false; // a page with its background, as pages are exported
        ex::ExportSource out;
        out.page = zuv::doc::deserialiseDocument(json).value();
        out.title = "Bench";
        return out;
    }();
    return s;
}

ex::RasterSettings settings() {
    ex::RasterSettings r;
    r.scale = kScale;
    r.threads = zuv::canvas::frameThreads();
    return r;
}

const QImage& pageImage() {
    // Painted once and kept, so every encoder gets identical pixels and painting stays out of the
    // encode rows.
    static const QImage image = ex::renderPageRaster(source(), settings()).value();
    return image;
}

// Mean seconds per iteration of the lines measured alone, for the ratios.
std::map<std::string, double>& alone() {
    // Keyed "paint" or by format id. A function called again with more iterations overwrites its
    // entry, so the last run counts.
    static std::map<std::string, double> m;
    return m;
}

double meanSeconds(const benchmark::State& state, std::chrono::steady_clock::duration spent) {
    return std::chrono::duration<double>(spent).count() / double(state.iterations());
}

void pixelsProcessed(benchmark::State& state, const QImage& image) {
    // Counts the uncompressed pixels, not the file written, so the rates of formats with very
    // different file sizes can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * image.sizeInBytes());
}

void BM_PaintAlone(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto image = ex::renderPageRaster(source(), settings());
        benchmark::DoNotOptimize(image);
    }
    alone()["paint"] = meanSeconds(state, std::chrono::steady_clock::now() - start);
    // pageImage() may paint here on its first call, so it has to stay after the mean is taken.
    state.counters["pixels"] = double(pageImage().width()) * pageImage().height();
}

void encodeAlone(benchmark::State& state, ex::ExportFormat format, bool qt) {
    const QImage& image = pageImage();
    // Qt's JPEG writer is given the picture over its background, as ours draws it.
    const QImage input =
        format == ex::ExportFormat::Jpeg && qt ? ex::flattenForJpeg(image, source().page) : image;
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto out =
            qt ? ex::encodeWithQt(input, format, 0.92) : ex::encodeRaster(input, format, 0.92);
        bytes = out.ok() ? out->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    // Only our encoders feed the ratios, because the Qt rows would otherwise overwrite the same
    // format's entry.
    if (!qt)
        alone()[ex::formatInfo(format).id] =
            meanSeconds(state, std::chrono::steady_clock::now() - start);
    pixelsProcessed(state, input);
    state.counters["file_KB"] = double(bytes) / 1024;
}

void BM_EncodeOurs(benchmark::State& state) {
    encodeAlone(state, ex::ExportFormat(state.range(0)), false);
}
void BM_EncodeQt(benchmark::State& state) {
    encodeAlone(state, ex::ExportFormat(state.range(0)), true);
}

void BM_PdfWriteAlone(benchmark::State& state) {
    const QImage& image = pageImage();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The page size is given in page units, matching the crop, while the image brings its 3840
        // x 2160 pixels.
        auto pdf = ex::imagePageToPdf(image, 10000, 5625);
        benchmark::DoNotOptimize(pdf);
    }
    alone()["pdf"] = meanSeconds(state, std::chrono::steady_clock::now() - start);
    pixelsProcessed(state, image);
}

void BM_Export(benchmark::State& state) {
    const auto format = ex::ExportFormat(state.range(0));
    ex::ExportOptions o;
    o.format = format;
    o.scale = kScale;
    // The same thread count as in settings(), so the painting inside the export compares with
    // BM_PaintAlone.
    o.threads = zuv::canvas::frameThreads();
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto out = ex::runExport(source(), o);
        if (!out.ok()) {
            // A failed export marks the row as an error and leaves before any mean or ratio is
            // computed.
            state.SkipWithError(out.error().c_str());
            return;
        }
        bytes = out->files[0].bytes.size();
        benchmark::DoNotOptimize(out);
    }
    const double total = meanSeconds(state, std::chrono::steady_clock::now() - start);
    const auto& a = alone();
    const std::string key = ex::formatInfo(format).id;
    // Needs both lines measured earlier in this run; if a filter leaves one out, the counter is
    // omitted. With paint 0.20 s, encode 0.30 s and export 0.52 s the ratio is 1.04.
    if (a.count("paint") && a.count(key))
        state.counters["ratio"] = total / (a.at("paint") + a.at(key));
    pixelsProcessed(state, pageImage());
    state.counters["file_KB"] = double(bytes) / 1024;
}

// Benchmark arguments are 64-bit integers, so the formats are cast here and cast back from
// state.range(0).
constexpr int64_t kPng = int64_t(ex::ExportFormat::Png), kJpeg = int64_t(ex::ExportFormat::Jpeg),
                  kWebp = int64_t(ex::ExportFormat::Webp), kPdf = int64_t(ex::ExportFormat::Pdf);

} // namespace

// The lines measured alone are registered before BM_Export, whose ratios read their results.
BENCHMARK(BM_PaintAlone)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_EncodeOurs)
    ->Arg(kPng)
    ->Arg(kJpeg)
    ->Arg(kWebp)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_EncodeQt)
    ->Arg(kPng)
    ->Arg(kJpeg)
    ->Arg(kWebp)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_PdfWriteAlone)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Export)
    ->Arg(kPng)
    ->Arg(kJpeg)
    ->Arg(kWebp)
    ->Arg(kPdf)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

int main(int argc, char** argv) {
    // Has to be set before the application object is created, which picks the platform. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
