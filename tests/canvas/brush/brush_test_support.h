#pragma once
// The page tool host for brush tests: committed entries as a stack that undo walks back, and
// a bitmap cache that loads from an optional asset source.

#include "../text/gui_app.h"
#include "../tools/page_tool_host.h"

#include "canvas/brush/paint_stroke.h"
#include "canvas/brush/stroke_settings.h"
#include "canvas/brush/paint_target.h"
#include "canvas/stage/bitmap_cache.h"
#include "document/builders.h"
#include "document/ids.h"
#include "document/store/project_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <memory>
#include <vector>

namespace zuv::canvas::testing {

inline doc::PageDocument brushPage(double width = 400, double height = 300) {
    auto made = doc::createDocument(width, height, "#ffffff");
    return made.value();
}

class FakeToolHost : public tools::test::PageToolHost {
  public:
    explicit FakeToolHost(doc::PageDocument page, const doc::file::AssetSource* assets = nullptr)
        : PageToolHost(std::move(page)) {
        ensureGuiApp();
        BitmapCacheOptions o;
        o.load = assetBitmapLoader(assets);
        cache_ = createBitmapCache(std::move(o));
    }

    BitmapCache* bitmaps() override { return cache_.get(); }
    void pixelsChanged(const doc::Rect& rect) override { repaints.push_back(rect); }

    bool undo() {
        if (history.empty()) return false;
        show(history.back().before);
        history.pop_back();
        return true;
    }
    const doc::Node* node(const std::string& id) const { return document()->find(id); }
    // The pixels the canvas would show for a node now.
    QImage pixelsOf(const std::string& id) {
        const doc::Node* n = node(id);
        return n ? cache_->get(*n) : QImage();
    }

    struct Entry {
        doc::DocumentPtr before;
        std::string name;
    };
    std::vector<Entry> history;
    std::vector<doc::Rect> repaints;

  protected:
    void committed(const std::string& name, doc::DocumentPtr before) override {
        history.push_back({std::move(before), name});
    }

  private:
    std::unique_ptr<BitmapCache> cache_;
};

// A page with one paint layer over `box` whose pixels (`fill`, premultiplied) are in the
// host's cache. Answers the layer's id.
inline std::string addPaintLayer(FakeToolHost& host, const doc::Rect& box, uint32_t fill = 0,
                                 const doc::Json& patch = doc::Json::object()) {
    std::string imageId = doc::newImageId("paint-");
    doc::NodePtr n = brush::makePaintLayerNode(box, imageId);
    if (!patch.empty()) n = n->with(patch);
    QImage pixels(int(box.width), int(box.height), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(fill);
    host.bitmaps()->put(imageId, pixels);
    doc::PageDocument next = *host.document();
    next.nodes.push_back(n);
    host.show(std::make_shared<doc::PageDocument>(std::move(next)));
    return n->id();
}

// Runs the event loop until `done` or ten seconds passed.
inline bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline int alphaAt(const QImage& img, int x, int y) {
    return qAlpha(img.pixel(x, y));
}

// Stroke settings from the tool settings a test names.
inline brush::StrokeSettings settingsOf(double width, double hardness = 0.6, double opacity = 1) {
    tools::ToolSettings t;
    t.brushWidth = int(width);
    t.brushHardness = hardness;
    t.brushOpacity = opacity;
    t.foreground = "#3366CC";
    return brush::strokeSettings(t, false, false);
}

// One stroke through the given points; answers whether it committed.
inline bool stroke(FakeToolHost& host, const brush::StrokeSettings& s,
                   std::vector<doc::Point> points, double pressure = 0.5) {
    brush::PaintStroke st;
    if (!st.begin(host, std::nullopt, s)) return false;
    for (doc::Point p : points)
        st.to(host, p, pressure);
    return st.finish(host);
}

// Points from a to b, `step` apart (as pointer moves come).
inline std::vector<doc::Point> line(doc::Point a, doc::Point b, double step = 7) {
    std::vector<doc::Point> out;
    double len = std::hypot(b.x - a.x, b.y - a.y);
    int n = std::max(1, int(len / step));
    for (int i = 0; i <= n; ++i)
        out.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
    return out;
}

inline const doc::Node* lastNode(FakeToolHost& host) {
    return host.document()->nodes.empty() ? nullptr : host.document()->nodes.back().get();
}

} // namespace zuv::canvas::testing
