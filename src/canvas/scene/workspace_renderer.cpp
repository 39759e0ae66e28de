/*
 * Draws several pages as one frame and avoids redrawing an unchanged one. Each draw collects its
 * inputs in a Key and returns early when that equals the key of the last frame drawn; otherwise it
 * lays out the pages, builds one scene and passes it to the renderer. The key is stored only after
 * success and cleared on failure or when the renderer reports a change, which forces the next
 * draw.
 */
#include "workspace_renderer.h"

#include <algorithm>

namespace zuv::canvas {

std::string workspaceBackground(const std::string& documentBackground, const QColor& surface) {
    if (!documentBackground.empty()) return documentBackground;
    if (surface.isValid() && surface.alpha() > 0)
        return surface.name(surface.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb)
            .toStdString();
    return kDefaultCanvasColour;
}

bool workspacePageFrameOnly(const doc::PageDocument& page) {
    for (const doc::NodePtr& n : page.nodes)
        if (n && (n->kind() == doc::NodeKind::Image || n->kind() == doc::NodeKind::Text))
            return true;
    return mediaOrMotionReason(page).has_value();
}

// The callback captures `this`, so the object must stay at its address. It reads onInvalidate_
// when called, so the handler may be set later.
WorkspaceRenderer::WorkspaceRenderer(bool allowOpenGL) : allowOpenGL_(allowOpenGL) {
    renderer_.setOnInvalidate([this] {
        last_.reset(); // what the last frame drew is out of date
        if (onInvalidate_) onInvalidate_();
    });
}

void WorkspaceRenderer::setOnInvalidate(std::function<void()> handler) {
    onInvalidate_ = std::move(handler);
}

WorkspaceRenderer::Result WorkspaceRenderer::draw(const WorkspaceFrameInput& in) {
    Result result;
    Key key;
    for (const WorkspacePageInput& p : in.pages) {
        // Documents compare by pointer: an edit made inside the same object would not cause a
        // redraw unless another input, such as the revision, changed too.
        key.docs.push_back(p.doc);
        key.ids.push_back(p.id);
        key.titles.push_back(p.title);
        key.stored.push_back(p.stored);
    }
    key.vertical = in.vertical;
    const RenderViewport& v = in.viewport;
    key.x = v.x;
    key.y = v.y;
    key.zoom = v.zoom;
    key.dpr = v.dpr;
    key.width = v.width;
    key.height = v.height;
    key.background = workspaceBackground(in.documentBackground, in.surfaceColour);
    key.revision = in.revision;
    key.index = in.spatialIndex;
    key.images = in.images;

    // The resolver is the renderer's image source: a new one starts it afresh. A renderer
    // that stopped otherwise (disposed, lost) is not restarted here; its frames fail.
    if (!started_ || in.images != images_) {
        renderer_.dispose();
        renderer_.initialize({allowOpenGL_, in.images});
        images_ = in.images;
        started_ = true;
    }

    // A page without a document still gets an entry, of empty size, so that `at[i]` belongs to
    // `in.pages[i]`.
    std::vector<WorkspacePage> sizes;
    for (const WorkspacePageInput& p : in.pages)
        sizes.push_back({p.doc ? QSizeF(p.doc->width(), p.doc->height()) : QSizeF(), p.stored});
    const std::vector<QPointF> at = layoutWorkspace(sizes, in.vertical);
    // Filled before the skip test, so a skipped result lists these pages as well.
    for (size_t i = 0; i < in.pages.size(); ++i) {
        const WorkspacePageInput& p = in.pages[i];
        if (p.doc && workspacePageFrameOnly(*p.doc)) result.frameOnlyPages.push_back(p.id);
    }
    if (last_ && *last_ == key && renderer_.ready()) {
        result.skipped = true;
        return result;
    }

    RenderScene scene;
    scene.revision = in.revision;
    scene.backgroundColor = key.background;
    for (size_t i = 0; i < in.pages.size(); ++i) {
        const WorkspacePageInput& p = in.pages[i];
        if (!p.doc) continue;
        // Marks where this page's elements begin; the removal below must leave those of earlier
        // pages alone.
        const size_t first = scene.elements.size();
        appendPageElements(scene, {p.doc.get(), p.id, p.title, at[i]});
        if (!workspacePageFrameOnly(*p.doc)) continue;
        // Only the page's own frame (no source node) stays.
        auto nodes =
            std::remove_if(scene.elements.begin() + std::ptrdiff_t(first), scene.elements.end(),
                           [](const RenderElement& e) { return e.source != nullptr; });
        scene.elements.erase(nodes, scene.elements.end());
    }

    // Each step runs only if the one before it returned no error, so `error` holds the first
    // failure.
    std::string error = renderer_.updateResources(scene);
    if (error.empty()) error = renderer_.resize(v.width, v.height, v.dpr);
    if (error.empty()) error = renderer_.render(scene, v);
    if (!error.empty()) {
        last_.reset(); // the next frame tries again
        result.error = kWorkspaceDrawFailed;
        result.cause = error;
        return result;
    }
    // Replaced only on success: after a failure lastScene() still gives the last scene drawn.
    scene_ = std::move(scene);
    last_ = std::move(key);
    result.drawn = true;
    return result;
}

} // namespace zuv::canvas
