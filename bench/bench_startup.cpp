// Start-up of the real editor: the executable is started with ZUV_STARTUP_TRACE=exit under
// the offscreen platform and a fresh profile, and reports the milliseconds to its window's
// first exposure and to the first canvas frame showing the project it was given (a
// 10 000-node page from the command line), then quits. The floor in the same run is the
// same executable answering --version, which starts the process and loads its libraries
// but no window.

#include "document/file/build.h"
#include "document/file/container.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

using namespace zuv;

namespace {

std::string bigProject(const QString& dir) {
    doc::PageDocument page = doc::createDocument(4000, 3000).value();
    page.header["backgroundColor"] = "#ffffff";
    for (int i = 0; i < 10000; ++i) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", (i * 37) % 256, (i * 91) % 256, (i * 13) % 256);
        page.nodes.push_back(doc::Node::make({{"id", "n" + std::to_string(i)},
                                              {"kind", i % 3 ? "rect" : "ellipse"},
                                              {"x", (i % 100) * 40},
                                              {"y", (i / 100) * 30},
                                              {"width", 34},
                                              {"height", 24},
                                              {"fill", colour}}));
    }
    doc::Project project;
    doc::PageRecord record;
    record.id = "page-1";
    record.label = "Big";
    record.document = std::move(page);
    project.pages.push_back(record);
    project.editingNodeId = "page-1";
    project.editingNodeIds = {"page-1"};
    auto built = doc::file::buildProjectFile(project, nullptr, nullptr);
    auto bytes = doc::file::encodeContainer(built.value().file);
    std::string path = (dir + "/big.zuv").toStdString();
    std::ofstream(path, std::ios::binary) << bytes.value();
    return path;
}

struct Marks {
    double windowShown = -1, firstFrame = -1;
};

Marks run(const QStringList& args, const QString& profile) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZUV_PROFILE_DIR", profile);
    env.insert("ZUV_STARTUP_TRACE", "exit");
    p.setProcessEnvironment(env);
    p.start(ZUV_CREATE_EXE, args);
    p.waitForFinished(60000);
    Marks m;
    static const QRegularExpression line("\\[startup\\] (\\S+) (\\d+)");
    auto it = line.globalMatch(QString::fromUtf8(p.readAllStandardError()));
    while (it.hasNext()) {
        auto match = it.next();
        double ms = match.captured(2).toDouble();
        if (match.captured(1) == "window-shown") m.windowShown = ms;
        if (match.captured(1) == "first-canvas-frame") m.firstFrame = ms;
    }
    return m;
}

void BM_VersionFloor(benchmark::State& state) {
    for (auto _ : state) {
        QProcess p;
        p.start(ZUV_CREATE_EXE, {"--version"});
        p.waitForFinished(30000);
    }
}

void BM_StartWithProject(benchmark::State& state) {
    QTemporaryDir dir;
    std::string project = bigProject(dir.path());
    double shown = 0, frame = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir profile; // every start is a first start of a profile
        state.ResumeTiming();
        Marks m = run({QString::fromStdString(project)}, profile.path());
        if (m.firstFrame < 0) {
            state.SkipWithError("no canvas frame");
            break;
        }
        shown += m.windowShown;
        frame += m.firstFrame;
        ++runs;
    }
    if (runs) {
        state.counters["windowShownMs"] = shown / runs;
        state.counters["firstFrameMs"] = frame / runs;
    }
}

} // namespace

BENCHMARK(BM_VersionFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartWithProject)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // `bench_startup --write-project DIR`: leaves the benchmark's project in DIR for
    // profiling a start by hand.
    if (argc == 3 && std::string(argv[1]) == "--write-project") {
        std::printf("%s\n", bigProject(argv[2]).c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
