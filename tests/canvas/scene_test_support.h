/*
 * Turns JSON nodes into a page, paints that page into an image and checks single pixels of it.
 * pageOf wraps the nodes in a document and parses it, render sizes an image for the page and fills
 * in its report, and pixelNear or pixelAt reads the result. A scene with bitmaps passes a
 * KeyedImages to render.
 */
#pragma once
// Helpers for scene painter tests: documents from JSON, rendering, pixel expectations.

#include "canvas/render/scene_painter.h"

#include "document/serialise.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <string_view>

namespace zuv::canvas::testing {

inline doc::PageDocument pageOf(doc::Json nodes, double w = 40, double h = 30,
                                const std::string& background = "#ffffff") {
    doc::Json d = {{"version", 2},
                   {"width", w},
                   {"height", h},
                   {"backgroundColor", background},
                   {"nodes", std::move(nodes)}};
    auto r = doc::deserialiseDocument(std::move(d));
    // EXPECT does not leave the function, so a failed parse is reported and the test goes on with
    // an empty document. Check the node count before indexing into `nodes`.
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : doc::PageDocument{};
}

struct Rendered {
    QImage image;
    RenderReport report;
};

inline Rendered render(const doc::PageDocument& page, double scale = 1,
                       const ImageSource* images = nullptr) {
    RenderOptions o;
    o.doc = &page;
    o.viewport.zoom = scale;
    // Rounded up so a fractional page keeps its last partial pixel: 40.5 wide at scale 1 gives 41.
    o.stageWidth = int(std::ceil(page.width() * scale));
    o.stageHeight = int(std::ceil(page.height() * scale));
    o.images = images;
    QSize size = deviceSize(o);
    Rendered r{QImage(size, QImage::Format_ARGB32_Premultiplied), {}};
    r.report = paintScene(r.image, o);
    return r;
}

// Channel-wise comparison of premultiplied pixels.
inline ::testing::AssertionResult pixelNear(const QImage& img, int x, int y, uint32_t want,
                                            int tolerance = 2) {
    // Valid only for 32-bit formats, where x steps by whole pixels. Nothing checks that x and y
    // lie inside the image.
    uint32_t got = reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
    for (int shift : {0, 8, 16, 24}) {
        int a = int((got >> shift) & 255), b = int((want >> shift) & 255);
        if (std::abs(a - b) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                 << std::hex << got << ", want " << want;
    }
    return ::testing::AssertionSuccess();
}

inline uint32_t pixelAt(const QImage& img, int x, int y) {
    return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
}

// Images by key (an image node's `imageId`, a fill's key); anything else is missing.
class KeyedImages : public ImageSource {
  public:
    // `std::less<>` lets find take a string_view without building a string.
    std::map<std::string, QImage, std::less<>> byKey;
    QImage bitmapOf(const doc::Node& node) const override {
        return imageFor(node.string("imageId"));
    }
    QImage imageFor(std::string_view key) const override {
        auto it = byKey.find(key);
        return it == byKey.end() ? QImage() : it->second;
    }
};

inline doc::Json rectNode(const std::string& id, double x, double y, double w, double h,
                          const std::string& fill) {
    return {{"id", id},   {"kind", "rect"}, {"x", x},       {"y", y},
            {"width", w}, {"height", h},    {"fill", fill}, {"strokeWidth", 0}};
}

} // namespace zuv::canvas::testing
