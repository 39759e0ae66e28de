#pragma once
// Helpers for stage tests: shared documents, reference paints, waiting for workers.

#include "../scene_test_support.h"
#include "../text/gui_app.h"

#include "canvas/stage/stage_renderer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace zuv::canvas::testing {

inline std::shared_ptr<const doc::PageDocument> shared(doc::PageDocument page) {
    return std::make_shared<const doc::PageDocument>(std::move(page));
}

// `base` with node `position` patched, sharing every other node and the page header, as an
// edit makes it.
inline std::shared_ptr<const doc::PageDocument> edited(const doc::PageDocument& base,
                                                       size_t position, const doc::Json& patch) {
    auto out = std::make_shared<doc::PageDocument>(base);
    out->nodes[position] = out->nodes[position]->with(patch);
    return out;
}

// The plain path: the whole document through the painter, every node tested.
inline QImage referencePaint(const doc::PageDocument& page, Viewport v, double dpr, int w, int h,
                             const ImageSource* images = nullptr) {
    RenderOptions o;
    o.doc = &page;
    o.viewport = v;
    o.dpr = dpr;
    o.stageWidth = w;
    o.stageHeight = h;
    o.images = images;
    QImage img(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    paintScene(img, o);
    return img;
}

// A PNG of one colour, as an image store would hold it.
inline QByteArray pngBytes(int w, int h, uint32_t colour = 0xff3366ccu) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Runs the event loop until `done` or ten seconds passed.
inline bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Pixels that differ between two images of the same size (all of them when sizes differ).
inline long long differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return (long long)std::max(a.width() * a.height(), b.width() * b.height());
    long long n = 0;
    for (int y = 0; y < a.height(); ++y) {
        auto* ra = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        auto* rb = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            n += ra[x] != rb[x];
    }
    return n;
}

} // namespace zuv::canvas::testing
