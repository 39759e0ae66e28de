/*
 * Paints a render scene into an image, through an OpenGL framebuffer when one could be set up and
 * otherwise straight onto a QImage. initialize must succeed before resize, render and the image
 * calls do anything but return an error text; dispose ends that, and initialize may start it
 * again. A frame runs from render through draw to drawElements, which fills the background and
 * draws the nodes as cached tiles, as split pictures or one by one; draw then paints the overlays
 * on top. Either way the pixels end up in the frame image held by Impl, beside the caches and the
 * record of how the last frame was drawn. inspectTextLayouts stands apart: it measures text
 * without needing a started renderer.
 */
#include "element_renderer.h"

#include "element_drawing.h"
#include "scene_picture_cache.h"

#include "canvas/text/text_layout.h"
#include "canvas/text/text_measurer.h"
#include "canvas/text/text_style.h"

#include "document/paint/colour.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

namespace zuv::canvas {

namespace dp = doc::paint;

namespace {

// Text that does not parse gives transparent, which as a scene background clears the frame.
QColor colourOf(std::string_view text) {
    auto c = dp::parseColour(text);
    if (!c) return Qt::transparent;
    return QColor(c->r, c->g, c->b, std::clamp(int(std::lround(c->a * 255)), 0, 255));
}

// The painter is already in document units here, so widths divided by the zoom stay constant on
// the stage. The mode "none" also suppresses the unit grid of high zooms.
void drawBackground(QPainter& p, const RenderScene& scene, const RenderViewport& v,
                    const QRectF& visible) {
    if (scene.gridMode == "none") return;
    const double z = v.zoom;
    if (z >= 4) {
        // The unit grid fades in: at zoom 4 the alpha is 0.02 * 255, cut to 5, and from zoom 6.5
        // it stays at 0.12, cut to 30.
        QPen pen(QColor(0, 0, 0, int(std::min(0.12, (z - 3.5) * 0.04) * 255)), 1 / z);
        p.setPen(pen);
        for (double x = std::floor(visible.left()); x <= visible.right(); x += 1)
            p.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
        for (double y = std::floor(visible.top()); y <= visible.bottom(); y += 1)
            p.drawLine(QPointF(visible.left(), y), QPointF(visible.right(), y));
    }
    if (scene.gridMode == "lines") {
        p.setPen(QPen(QColor(0, 0, 0, int(0.06 * 255)), 1 / z));
        // Starting at a multiple of 24 at or before the visible edge ties the lines to the
        // document, so they move with it while panning.
        for (double x = std::floor(visible.left() / 24) * 24; x <= visible.right(); x += 24)
            p.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
        for (double y = std::floor(visible.top() / 24) * 24; y <= visible.bottom(); y += 24)
            p.drawLine(QPointF(visible.left(), y), QPointF(visible.right(), y));
        return;
    }
    // Dots are drawn between zoom 0.3 and 1.5; outside that range they are left out.
    if (z < 0.3 || z > 1.5) return;
    const double r = 0.8 / std::clamp(z, 0.5, 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x71, 0x71, 0x7A, int(0.2 * 255)));
    const QColor plain(0x71, 0x71, 0x7A, int(0.2 * 255));
    // Dots near the pointer grow and brighten: f = (1 - distance / reach)^2.
    const bool highlight =
        v.pointer && z >= 0.5 && std::isfinite(v.pointer->x()) && std::isfinite(v.pointer->y());
    // Dividing by the zoom makes the reach 200 stage pixels whatever the zoom.
    const double reach = 200 / z;
    long drawn = 0;
    for (double y = std::floor(visible.top() / 24) * 24; y <= visible.bottom(); y += 24)
        for (double x = std::floor(visible.left() / 24) * 24; x <= visible.right(); x += 24) {
            // A bound on the work for very large views: the rest of the dots is dropped, and the
            // elements are still drawn afterwards.
            if (++drawn > 400000) return;
            // Without a highlight the distance is set to the reach, which sends every dot down the
            // plain branch.
            const double d = highlight ? std::hypot(x - v.pointer->x(), y - v.pointer->y()) : reach;
            if (d >= reach) {
                p.setBrush(plain);
                p.drawEllipse(QPointF(x, y), r, r);
                continue;
            }
            // Halfway to the reach f is 0.25: the middle colour, alpha 0.2 + 0.1875 = 0.3875 and a
            // radius 1.375 times the plain one.
            const double f = (1 - d / reach) * (1 - d / reach);
            QColor c = f > 0.4    ? QColor("#7FFF7F")
                       : f > 0.12 ? QColor("#8B5CF6")
                                  : QColor("#71717A");
            c.setAlphaF(float(std::min(1.0, 0.2 + 0.75 * f)));
            p.setBrush(c);
            p.drawEllipse(QPointF(x, y), r * (1 + 1.5 * f), r * (1 + 1.5 * f));
        }
}

} // namespace

struct SkiaRenderer::Impl {
    enum class State { Created, Ready, Disposed } state = State::Created;
    Options options;
    std::string backEnd;
    int width = 1, height = 1;
    double dpr = 1;
    QImage frame;
    ScenePictureCache pictures;
    AdjustedImages adjusted;
    std::unique_ptr<SceneImages> images;
    // Kept here rather than in the image store, so a handler set before initialize works and one
    // set earlier survives dispose.
    std::function<void()> onInvalidate;
    std::string lastPath = "direct";
    std::string activeStates;
    std::vector<std::string> paintedOverlays;
    // Members are destroyed in reverse order, so the context declared next goes before the surface
    // it was made current on.
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;

    // The members are assigned after every step has succeeded, so a failure leaves both null and
    // render takes the software route. The context is made current here just to prove that it can
    // be; render does so again for each frame.
    bool startOpenGL() {
        if (!QGuiApplication::instance()) return false;
        auto s = std::make_unique<QOffscreenSurface>();
        s->create();
        if (!s->isValid()) return false;
        auto c = std::make_unique<QOpenGLContext>();
        if (!c->create() || !c->makeCurrent(s.get())) return false;
        c->doneCurrent();
        surface = std::move(s);
        context = std::move(c);
        return true;
    }

    // `backdrop` gives the device pixels drawn so far, for background blur.
    void draw(QPainter& p, const RenderScene& scene, const RenderViewport& v,
              const FrameSources& sources, const SceneOverlays& overlays,
              const std::function<QImage(const QRect&)>& backdrop);
    void drawElements(QPainter& p, const RenderScene& scene, const RenderViewport& v,
                      const FrameSources& sources,
                      const std::function<QImage(const QRect&)>& backdrop);
};

void SkiaRenderer::Impl::draw(QPainter& p, const RenderScene& scene, const RenderViewport& v,
                              const FrameSources& sources, const SceneOverlays& overlays,
                              const std::function<QImage(const QRect&)>& backdrop) {
    // The restore drops the camera transform set in drawElements; the overlays receive the camera
    // as an argument instead.
    p.save();
    drawElements(p, scene, v, sources, backdrop);
    p.restore();
    const double zoom = v.zoom > 0 && std::isfinite(v.zoom) ? v.zoom : 1;
    paintedOverlays = paintOverlays(p, overlays, {QPointF(v.x, v.y), zoom, v.dpr});
}

void SkiaRenderer::Impl::drawElements(QPainter& p, const RenderScene& scene,
                                      const RenderViewport& v, const FrameSources& sources,
                                      const std::function<QImage(const QRect&)>& backdrop) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode replaces pixels, alpha included, so a transparent background does not let the
    // previous frame or uninitialised memory show through. The fill comes before the scaling
    // because its rectangle is in device pixels.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, p.device()->width(), p.device()->height()),
               colourOf(scene.backgroundColor));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Points are zoomed first, then panned, then scaled to device pixels. Document x = 10 at zoom
    // 2, pan 5 and ratio 2 lands on (20 + 5) * 2 = 50.
    p.scale(v.dpr, v.dpr);
    p.translate(v.x, v.y);
    const double zoom = v.zoom > 0 && std::isfinite(v.zoom) ? v.zoom : 1;
    p.scale(zoom, zoom);
    // The inverse of that camera: pan -100, zoom 2 and width 800 show document x from 50 to 450.
    const QRectF visible(-v.x / zoom, -v.y / zoom, v.width / zoom, v.height / zoom);
    RenderViewport clean = v;
    clean.zoom = zoom;
    drawBackground(p, scene, clean, visible);

    // The renderer's own image store comes first; the caller's source is the fallback while no
    // store exists.
    ElementFrame elements(
        scene, images ? static_cast<const ImageSource*>(images.get()) : options.images, backdrop);
    elements.setAdjustedImages(&adjusted);
    lastPath = "direct";
    if (sources.doc && ScenePictureCache::qualifies(scene, *sources.doc)) {
        // The page frame directly, its nodes through the pictures.
        for (size_t index = 0; index < scene.elements.size(); ++index)
            if (!scene.elements[index].source) elements.draw(p, index);
        // Tiles need the scene index; when they are not possible the split pictures are tried, and
        // when those decline too the sourced elements are drawn one by one. The elements without a
        // source are already painted, so each fallback must leave them out or they would be drawn
        // twice.
        if (sources.index &&
            pictures.drawTiles(p, elements, *sources.index, zoom, v.dpr, QPointF(v.x, v.y))) {
            lastPath = "tiles";
            return;
        }
        if (pictures.drawSplit(p, elements)) {
            lastPath = "split";
            return;
        }
        for (size_t index = 0; index < scene.elements.size(); ++index)
            if (scene.elements[index].source) elements.draw(p, index);
        return;
    }
    // A scene that does not qualify drops the cached pictures, so they do not linger for a page
    // that is no longer drawn through them.
    pictures.clear();
    // Each title follows its own element directly, so later elements can cover it.
    for (size_t index = 0; index < scene.elements.size(); ++index) {
        elements.draw(p, index);
        elements.drawTitle(p, index, zoom, v.dpr);
    }
}

SkiaRenderer::SkiaRenderer() : impl_(std::make_unique<Impl>()) {}
SkiaRenderer::~SkiaRenderer() {
    dispose();
}

// A second call while ready changes nothing and returns the current back end with an error text. A
// failed OpenGL start is not an error: the result is "software".
SkiaRenderer::Started SkiaRenderer::initialize(const Options& options) {
    if (impl_->state == Impl::State::Ready) return {impl_->backEnd, kRendererAlreadyInitialized};
    impl_->state = Impl::State::Created;
    impl_->options = options;
    impl_->backEnd = options.allowOpenGL && impl_->startOpenGL() ? "opengl" : "software";
    impl_->images = std::make_unique<SceneImages>(options.images);
    Impl* impl = impl_.get();
    // The callback reads the handler when it fires, so one set later through setOnInvalidate takes
    // effect. The raw pointer holds because Impl owns the image store.
    impl_->images->setOnInvalidate([impl] {
        if (impl->onInvalidate) impl->onInvalidate();
    });
    impl_->state = Impl::State::Ready;
    return {impl_->backEnd, {}};
}

std::string SkiaRenderer::backEnd() const {
    return impl_->backEnd;
}
bool SkiaRenderer::ready() const {
    return impl_->state == Impl::State::Ready;
}

// Only records the size; the next render allocates for it. Width 800 at ratio 1.25 becomes 1000,
// and zero or negative sizes become 1. An invalid ratio counts as 1.
std::string SkiaRenderer::resize(int width, int height, double dpr) {
    if (!ready()) return kRendererNotInitialized;
    if (!(dpr > 0) || !std::isfinite(dpr)) dpr = 1;
    impl_->dpr = dpr;
    impl_->width = std::clamp(int(std::lround(std::max(0, width) * dpr)), 1, 16384);
    impl_->height = std::clamp(int(std::lround(std::max(0, height) * dpr)), 1, 16384);
    return {};
}

std::string SkiaRenderer::render(const RenderScene& scene, const RenderViewport& viewport,
                                 const FrameSources& sources, const SceneOverlays& overlays) {
    if (!ready()) return kRendererNotInitialized;
    impl_->activeStates = activeOverlayStates(overlays);
    RenderViewport v = viewport;
    // The ratio given to resize replaces the viewport's, so that drawing matches the size of the
    // backing store.
    v.dpr = impl_->dpr;
    const QSize size(impl_->width, impl_->height);
    // If the context cannot be made current or the framebuffer is not valid, this frame falls
    // through to the software image below. backEnd() still names what initialize chose.
    if (impl_->context && impl_->context->makeCurrent(impl_->surface.get())) {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setSamples(4);
        QOpenGLFramebufferObject fbo(size, format);
        if (fbo.isValid() && fbo.bind()) {
            {
                // The inner scope destroys the painter before its device, and both before the
                // framebuffer is read, so the painting has ended by then.
                QOpenGLPaintDevice device(size);
                QPainter p(&device);
                // Reading the framebuffer back needs the painter's queued work flushed.
                auto backdrop = [&](const QRect& r) {
                    p.beginNativePainting();
                    QImage all = fbo.toImage(false);
                    // Reading a multisampled framebuffer goes through another one, so this one is
                    // bound again before the painter carries on.
                    fbo.bind();
                    p.endNativePainting();
                    return all.copy(r).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                };
                impl_->draw(p, scene, v, sources, overlays, backdrop);
            }
            impl_->frame = fbo.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            fbo.release();
            impl_->context->doneCurrent();
            return {};
        }
        impl_->context->doneCurrent();
    }
    // The image is reused while its size fits; old pixels do not matter because the background
    // fill replaces them.
    if (impl_->frame.size() != size || impl_->frame.format() != QImage::Format_ARGB32_Premultiplied)
        impl_->frame = QImage(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&impl_->frame);
    const QImage& target = impl_->frame;
    impl_->draw(p, scene, v, sources, overlays,
                [&target](const QRect& r) { return target.copy(r); });
    return {};
}

std::string SkiaRenderer::updateResources(const RenderScene& scene) {
    if (!ready()) return kRendererNotInitialized;
    impl_->images->update(scene);
    return {};
}

std::string SkiaRenderer::preloadImage(const std::string& url) {
    if (!ready()) return kRendererNotInitialized;
    impl_->images->preload(url);
    return {};
}

void SkiaRenderer::waitForResources(const RenderScene& scene, int timeoutMs,
                                    std::function<void(std::string)> done) {
    // The failure goes through the callback, called before this returns, so a caller must be ready
    // for it to run at once.
    if (!ready()) {
        if (done) done(kRendererNotInitialized);
        return;
    }
    impl_->images->waitFor(scene, timeoutMs, std::move(done));
}

void SkiaRenderer::setOnInvalidate(std::function<void()> handler) {
    impl_->onInvalidate = std::move(handler);
}

// The pointer goes stale after dispose, which destroys the store.
const SceneImages* SkiaRenderer::sceneImages() const {
    return ready() ? impl_->images.get() : nullptr;
}

std::string SkiaRenderer::activeStates() const {
    return impl_->activeStates;
}

const std::vector<std::string>& SkiaRenderer::paintedOverlays() const {
    return impl_->paintedOverlays;
}

std::string SkiaRenderer::lastPath() const {
    return impl_->lastPath;
}

const ScenePictureCache& SkiaRenderer::pictureCache() const {
    return impl_->pictures;
}

const QImage& SkiaRenderer::frame() const {
    return impl_->frame;
}

// Reports follow the order of the elements, not of the ids, and ids that match no text element are
// passed over.
std::vector<TextLayoutReport>
SkiaRenderer::inspectTextLayouts(const std::vector<RenderElement>& elements,
                                 const std::vector<std::string>& ids) const {
    std::vector<TextLayoutReport> out;
    const bool anyFont = !QFontDatabase::families().isEmpty();
    for (const RenderElement& e : elements) {
        if (e.shape != "text" || !e.source) continue;
        if (!ids.empty() && std::find(ids.begin(), ids.end(), e.id) == ids.end()) continue;
        TextLayoutReport r;
        r.nodeId = e.id;
        r.text = e.text;
        r.fontFamily = e.fontFamily;
        r.fontWeight = e.fontWeight;
        if (!anyFont) {
            r.status = "unsupported";
            r.reason = kNoFontCanShape;
            out.push_back(std::move(r));
            continue;
        }
        r.status = "measured";
        TextStyle style = readTextStyle(*e.source);
        const bool autoWidth = style.boxWidth <= 0;
        // An automatic width is reported as 1000000, and the clipping test below leaves the width
        // out for it.
        r.availableWidth = autoWidth ? 1000000 : e.bounds.width();
        r.availableHeight = e.bounds.height();
        auto measurer = makeQtMeasurer(style);
        const TextLayout layout = layoutText(style, *measurer);
        for (double w : layout.widths)
            r.measuredWidth = std::max(r.measuredWidth, w);
        // A second layout without the box width gives the intrinsic width, the widest line when
        // the box does not force breaks.
        TextStyle unbounded = style;
        unbounded.boxWidth = 0;
        for (double w : layoutText(unbounded, *measurer).widths)
            r.intrinsicWidth = std::max(r.intrinsicWidth, w);
        r.lineCount = int(layout.lines.size());
        int shown = r.lineCount;
        // Zero means no line limit. Five lines with a limit of 3 and a step of 20 report a height
        // of 60, while lineCount stays 5.
        if (e.maxLines > 0 && r.lineCount > e.maxLines) {
            r.maxLinesExceeded = true;
            shown = e.maxLines;
        }
        r.measuredHeight = shown * lineStepOf(style);
        // Half a unit of tolerance absorbs rounding: 60.4 in a box of 60 fits, 60.6 is clipped.
        r.clipped = r.maxLinesExceeded || r.measuredHeight > r.availableHeight + 0.5 ||
                    (!autoWidth && r.measuredWidth > r.availableWidth + 0.5);
        // Characters that no face of the stack, nor the system's fallbacks, can draw.
        const QFont font = fontForStyle(style);
        const QString text = QString::fromStdString(e.text);
        // Each distinct character is shaped once; repeats reuse the answer.
        std::unordered_map<uint32_t, bool> missingOf;
        // Whole code points are walked, so a character stored as a surrogate pair counts once.
        for (uint32_t cp : text.toUcs4()) {
            if (cp == '\n' || cp == '\r' || cp == '\t' || cp == ' ') continue;
            auto [it, first] = missingOf.try_emplace(cp, false);
            if (first) {
                // The 4097th distinct character ends the scan, so the counts then cover just the
                // text before it.
                if (missingOf.size() > 4096) break; // a bound on hostile text
                QTextLayout probe(QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1),
                                  font);
                probe.beginLayout();
                probe.createLine();
                probe.endLayout();
                // Glyph index 0 is a font's missing-glyph entry, so one such index marks the
                // character as not drawable.
                for (const QGlyphRun& run : probe.glyphRuns())
                    for (quint32 glyph : run.glyphIndexes())
                        it->second = it->second || glyph == 0;
                if (it->second) r.unresolvedCodepoints.push_back(cp);
            }
            // This counts occurrences while the list above holds distinct characters: one
            // undrawable character used three times gives one entry and a count of 3.
            if (it->second) ++r.missingGlyphs;
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Impl itself stays, so the getters still answer, frame() with a null image. The context goes
// before its surface. Calling this again finds everything already empty, as happens when the
// destructor follows an explicit dispose.
void SkiaRenderer::dispose() {
    if (!impl_) return;
    impl_->frame = QImage();
    impl_->pictures.clear();
    impl_->adjusted.clear();
    impl_->images.reset();
    impl_->context.reset();
    impl_->surface.reset();
    impl_->backEnd.clear();
    impl_->state = Impl::State::Disposed;
}

} // namespace zuv::canvas
