#pragma once
// Helpers for page canvas tests: canvas options, a gate for image loads, captured log lines.

#include "../stage/stage_test_support.h"

#include "canvas/page/page_canvas.h"

#include <QString>
#include <QtGlobal>

#include <future>
#include <vector>

namespace zuv::canvas::testing {

// Software frames (no GL context under the offscreen platform) and no frame interval.
inline PageCanvas::Options pageOptions(bool skiaOptIn) {
    PageCanvas::Options o;
    o.skiaOptIn = skiaOptIn;
    o.allowOpenGL = false;
    o.pageId = "p1";
    o.stage.frameIntervalMs = 0;
    return o;
}

// Holds the bitmap cache's loads until opened; opens on destruction so that the cache's
// destructor, which waits for running loads, cannot hang. Declare it after the canvas.
class LoadGate {
  public:
    void open() {
        if (!opened_) promise_.set_value();
        opened_ = true;
    }
    ~LoadGate() { open(); }
    BitmapLoader loader(QByteArray bytes) {
        std::shared_future<void> gate = future_;
        return [gate, bytes](const std::string&) -> Result<QByteArray> {
            gate.wait();
            return bytes;
        };
    }

  private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
    bool opened_ = false;
};

// Collects warnings while alive.
class LogCapture {
  public:
    LogCapture() {
        lines_ = &lines;
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (lines_) lines_->push_back(text);
            });
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    int count(const QString& text) const {
        return int(std::count(lines.begin(), lines.end(), text));
    }
    int countStarting(const QString& prefix) const {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const QString& l) { return l.startsWith(prefix); }));
    }
    std::vector<QString> lines;

  private:
    static inline std::vector<QString>* lines_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// Until the renderer start settled and no paint is pending.
inline bool settle(PageCanvas& canvas) {
    return pumpUntil([&] {
        return canvas.skiaStatus() != kSkiaLoading && !canvas.stage().framePending() &&
               !canvas.frame().isNull();
    });
}

// Runs the event loop for `ms` milliseconds.
inline void pumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace zuv::canvas::testing
