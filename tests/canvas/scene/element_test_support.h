#pragma once
// Helpers for element renderer tests: a software frame of a scene, fake images.

#include "canvas/scene/element_renderer.h"
#include "canvas/scene/render_scene.h"

#include "../scene_test_support.h"
#include "../text/gui_app.h"

#include <QImage>

#include <map>

namespace zuv::canvas::testing {

// Images by key; anything else is missing.
class KeyedImages : public ImageSource {
  public:
    std::map<std::string, QImage, std::less<>> byKey;
    QImage bitmapOf(const doc::Node& node) const override {
        return imageFor(node.string("imageId"));
    }
    QImage imageFor(std::string_view key) const override {
        auto it = byKey.find(key);
        return it == byKey.end() ? QImage() : it->second;
    }
};

// A `w` x `h` image: the left `split` columns `left`, the rest `right`.
inline QImage twoColourImage(int w, int h, int split, QColor left, QColor right) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, x < split ? left : right);
    return img;
}

// One software frame at zoom 1, no pan, on white with no grid.
inline QImage frameOf(RenderScene scene, int w = 100, int h = 100,
                      const ImageSource* images = nullptr, RenderViewport v = {}) {
    ensureGuiApp();
    SkiaRenderer r;
    r.initialize({false, images});
    if (v.width == 1024 && v.height == 768) {
        v.width = w;
        v.height = h;
    }
    r.resize(v.width, v.height, v.dpr);
    EXPECT_EQ(r.render(scene, v), "");
    return r.frame();
}

// A scene of one page (white, no grid) holding `nodes`.
inline RenderScene sceneOf(const doc::PageDocument& page) {
    RenderScene scene = buildRenderScene({{&page, "p", "", {}}});
    scene.backgroundColor = "#ffffff";
    scene.gridMode = "none";
    return scene;
}

inline const RenderElement* elementById(const RenderScene& scene, const std::string& id) {
    for (const RenderElement& e : scene.elements)
        if (e.id == id) return &e;
    return nullptr;
}

inline bool sameColour(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace zuv::canvas::testing
