#pragma once
// Helpers for page canvas tests: canvas options, a gate for image loads, settling the event
// loop by what is pending rather than by time.

#include "../stage/stage_test_support.h"

#include "canvas/page/page_canvas.h"

#include <QCoreApplication>

#include <future>

namespace zuv::canvas::testing {

// No frame interval: a requested frame is painted the next time posted events run.
inline PageCanvas::Options pageOptions() {
    PageCanvas::Options o;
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

// Runs what is pending until nothing is: image loads finish and deliver (the cache blocks
// for them; not with `images` false, for loads held at a gate), requested frames are painted, tile
// jobs report back. True when the canvas is idle; false when it kept finding work (a frame asking
// for the next one, tile jobs running past pumpUntil's guard).
inline bool settle(PageCanvas& canvas, bool images = true) {
    for (int round = 0; round < 1000; ++round) {
        if (images) canvas.bitmaps().waitForIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (canvas.stage().tileJobsInFlight() > 0 &&
            !pumpUntil([&] { return canvas.stage().tileJobsInFlight() == 0; }))
            return false;
        if (!canvas.stage().framePending() && canvas.stage().tileJobsInFlight() == 0 &&
            (!images || canvas.bitmaps().loadsInFlight() == 0))
            return true;
    }
    return false;
}

} // namespace zuv::canvas::testing
