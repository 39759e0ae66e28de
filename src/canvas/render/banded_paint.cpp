#include "banded_paint.h"

#include "limits.h"
#include "scene_painter.h"

#include <algorithm>
#include <atomic>
#ifdef __linux__
#include <sched.h>
#endif
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace zuv::canvas {

std::vector<IntRect> frameBands(int width, int height, int count) {
    std::vector<IntRect> out;
    count = std::clamp(count, 1, std::max(1, height));
    for (int i = 0; i < count; ++i) {
        int y0 = int(int64_t(height) * i / count), y1 = int(int64_t(height) * (i + 1) / count);
        if (y1 > y0) out.push_back({0, y0, width, y1 - y0});
    }
    return out;
}

int frameThreads() {
    unsigned n = std::thread::hardware_concurrency();
#ifdef __linux__
    // The processors this process may run on (a container or taskset may allow fewer than
    // the machine has): more threads than those only queue behind each other.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = unsigned(CPU_COUNT(&set));
#endif
    return int(std::clamp(n, 1u, 8u));
}

namespace {

// Threads kept for banded frames, started on first use: a frame of a few milliseconds cannot
// wait for new threads to start. One job at a time; the calling thread works too.
class BandThreads {
  public:
    static BandThreads& instance() {
        static BandThreads pool(frameThreads() - 1);
        return pool;
    }
    size_t size() const { return threads_.size(); }
    // Held by the one caller whose bands the pool runs.
    std::mutex& jobMutex() { return jobMutex_; }

    void run(int count, int helpers, const std::function<void(int)>& band) {
        std::unique_lock lock(mutex_);
        job_ = &band;
        count_ = count;
        next_ = 0;
        wanted_ = helpers;
        joined_ = 0;
        finished_ = 0;
        ++generation_;
        lock.unlock();
        for (int i = 0; i < helpers; ++i) // as many as take part, not the whole pool
            wake_.notify_one();
        work(band, count);
        lock.lock();
        done_.wait(lock, [&] { return finished_ == joined_ && (joined_ == wanted_ || next_ >= count_); });
        wanted_ = 0; // helpers that wake late leave this job alone
        job_ = nullptr;
    }

  private:
    explicit BandThreads(int n) {
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this] { loop(); });
    }
    ~BandThreads() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    void work(const std::function<void(int)>& band, int count) {
        for (int i = next_++; i < count; i = next_++)
            band(i);
    }
    void loop() {
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            if (!job_ || joined_ >= wanted_) continue;
            ++joined_;
            const std::function<void(int)>* job = job_;
            const int count = count_;
            lock.unlock();
            work(*job, count);
            lock.lock();
            ++finished_;
            done_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::mutex jobMutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    std::atomic<int> next_{0};
    int count_ = 0, wanted_ = 0, joined_ = 0, finished_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
};

} // namespace

void runBands(int count, int threads, const std::function<void(int)>& band) {
    BandThreads& pool = BandThreads::instance();
    const int helpers = std::min({threads - 1, count - 1, int(pool.size())});
    // The pool serves one frame at a time: a second caller (an export on a worker while the
    // canvas paints, or a band painting bands of its own) paints its bands itself.
    std::unique_lock job(pool.jobMutex(), std::defer_lock);
    if (helpers <= 0 || !job.try_lock()) {
        for (int i = 0; i < count; ++i)
            band(i);
        return;
    }
    pool.run(count, helpers, band);
}

namespace {

// Device rows a band must paint beyond its edges: a little for the samples of warped
// pictures, and the reach of any background blur in the document, which reads the pixels
// painted before it. Without either a band paints its own rows alone: coverage is exact per
// pixel and effect layers are cut at the band as at the stage, which the banded showcase
// test holds byte for byte.
int bandOverlap(const DocumentRecords& d, const RenderOptions& o) {
    const double behind = d.maxBackgroundBlur;
    if (behind <= 0 && !d.anyWarp) return 0;
    const double zoom = clampFinite(o.viewport.zoom, 1e-4, 1e4, 1);
    const double scale = zoom * clampFinite(o.dpr, 0.1, 16, 1);
    return 16 + int(std::ceil(std::min(1.5 * behind * scale + 2, 1e6)));
}

// The nodes a band may paint, in paint order: every node but the top-level leaves whose
// bounds lie out of the band's view by more than the painter's own cull margin (it culls the
// rest itself), so that each band does not walk the whole page.
std::vector<int> bandOrder(const DocumentRecords& d, const RenderOptions& o, const IntRect& band,
                           int overlap, int width) {
    const double zoom = clampFinite(o.viewport.zoom, 1e-4, 1e4, 1);
    const double dpr = clampFinite(o.dpr, 0.1, 16, 1);
    const double px = clampFinite(o.viewport.panX, -1e9, 1e9, 0);
    const double py = clampFinite(o.viewport.panY, -1e9, 1e9, 0);
    const double scale = dpr * zoom, m = 4 / zoom;
    const double x0 = -px / zoom - m, x1 = (width - dpr * px) / scale + m;
    const double y0 = (band.y - overlap - dpr * py) / scale - m;
    const double y1 = (band.bottom() + overlap - dpr * py) / scale + m;
    const RecordStructure& s = *d.structure;
    std::vector<int> out;
    out.reserve(d.nodes.size());
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        const engine::Box& b = d.bounds[i];
        const bool outside = b.maxX < x0 || b.minX > x1 || b.maxY < y0 || b.minY > y1;
        if (outside && d.cullableLeaf[i] && s.parent[i] < 0 && !s.clippedAdjustments[i]) continue;
        out.push_back(int(i));
    }
    return out;
}

} // namespace

std::vector<IntRect> planBands(const DocumentRecords& records, const RenderOptions& options,
                               QSize target, int threads) {
    // More bands than threads, taken in turn, so that a band crowded with nodes does not
    // leave the other threads waiting.
    const int count = std::max(1, threads);
    const double dpr = clampFinite(options.dpr, 0.1, 16, 1);
    std::vector<IntRect> bands = frameBands(target.width(), target.height(), count);
    if (options.checkerboardTransparent && bands.size() > 1) {
        // The checkerboard's cells start at the target's origin: bands start on a cell edge,
        // or the frame is one band.
        const double period = 16 * dpr;
        const int p = int(std::lround(period));
        if (std::abs(period - p) > 1e-9 || p <= 0) {
            bands = frameBands(target.width(), target.height(), 1);
        } else {
            for (size_t i = 1; i < bands.size(); ++i) {
                int y = bands[i].y / p * p;
                int bottom = bands[i].bottom();
                bands[i - 1].height = y - bands[i - 1].y;
                bands[i].y = y;
                bands[i].height = bottom - y;
            }
            std::erase_if(bands, [](const IntRect& b) { return b.height <= 0; });
        }
    }
    // Each band paints `overlap` rows beyond its edges and keeps only its own, so that what
    // reads its neighbourhood (blurs of what lies behind) sees the pixels of one frame. A
    // margin too wide for the bands leaves one band. A warped picture is mapped through its
    // mesh in the target's own coordinates, so a band's shifted origin can move a sample by a
    // rounding step: frames holding one stay whole.
    const int overlap = bandOverlap(records, options);
    if (bands.size() > 1 && (overlap * 2 > target.height() / int(bands.size()) ||
                             records.anyWarp))
        bands = frameBands(target.width(), target.height(), 1);
    return bands;
}

RenderReport paintSceneInBands(QImage& target, const RenderOptions& options, int threads,
                               RenderRecords* records) {
    if (!options.doc || target.isNull()) return {};
    RenderOptions base = options;
    RenderRecords own;
    if (!base.records) base.records = (records ? records : &own)->prepare(*options.doc);
    const std::vector<IntRect> bands = planBands(*base.records, options, target.size(), threads);
    const int overlap = bandOverlap(*base.records, options);
    const double dpr = clampFinite(options.dpr, 0.1, 16, 1);
    // Bands only cut a checkerboard where its period is whole rows (planBands).
    const int checkerRows = std::max(1, int(std::lround(16 * dpr)));
    uchar* bits = target.bits(); // detached here, before any band writes
    const qsizetype stride = target.bytesPerLine();
    std::vector<RenderReport> reports(bands.size());
    std::vector<std::vector<int>> orders(bands.size());
    const bool ordered = bands.size() > 1 && options.cullOffscreen && !options.order;
    runBands(int(bands.size()), threads, [&](int i) {
        // Each band finds the nodes that may reach it on its own thread.
        if (ordered)
            orders[size_t(i)] = bandOrder(*base.records, options, bands[size_t(i)], overlap, target.width());
        const IntRect& b = bands[size_t(i)];
        const int m = bands.size() > 1 ? overlap : 0;
        int y0 = std::max(0, b.y - m);
        const int y1 = std::min(target.height(), b.bottom() + m);
        if (options.checkerboardTransparent) y0 = y0 / checkerRows * checkerRows; // in phase
        RenderOptions o = base;
        if (ordered) o.order = &orders[size_t(i)];
        o.viewport.panY -= y0 / dpr;
        o.originX = options.originX + b.x;
        o.originY = options.originY + y0;
        if (y0 == b.y && y1 == b.bottom()) {
            QImage window(bits + b.y * stride, b.width, b.height, stride,
                          QImage::Format_ARGB32_Premultiplied);
            reports[size_t(i)] = paintScene(window, o);
            return;
        }
        QImage scratch(b.width, y1 - y0, QImage::Format_ARGB32_Premultiplied);
        if (scratch.isNull()) return;
        reports[size_t(i)] = paintScene(scratch, o);
        for (int y = b.y; y < b.bottom(); ++y)
            std::memcpy(bits + y * stride, scratch.constScanLine(y - y0),
                        size_t(b.width) * 4);
    });
    RenderReport merged;
    for (const RenderReport& r : reports) {
        merged.nodesPainted = std::max(merged.nodesPainted, r.nodesPainted);
        merged.nodesRejected = std::max(merged.nodesRejected, r.nodesRejected);
        merged.adjustmentLayersApplied =
            std::max(merged.adjustmentLayersApplied, r.adjustmentLayersApplied);
        for (const auto& f : r.adjustmentFailures) {
            bool seen = std::any_of(merged.adjustmentFailures.begin(),
                                    merged.adjustmentFailures.end(), [&](const auto& m) {
                                        return m.nodeId == f.nodeId && m.code == f.code;
                                    });
            if (!seen) merged.adjustmentFailures.push_back(f);
        }
    }
    return merged;
}

} // namespace zuv::canvas
