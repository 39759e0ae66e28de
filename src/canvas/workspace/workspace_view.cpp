/*
 * Draws one frame of several pages under a shared camera into a member image, or keeps the last
 * frame when the key built from the input equals the stored one. A frame is painted back to front:
 * background, dots, pages in input order, then titles. Placements are computed before any page is
 * painted, because the page boxes, the shifted cameras and the title bands all derive from them.
 * The placements, the render records and the input pages share one index, so a page without a
 * document still takes up its slot.
 */
#include "workspace_view.h"

#include "canvas/render/banded_paint.h"
#include "canvas/render/scene_painter.h"
#include "workspace_rules.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

// The device pixels of a page's box on the stage, clipped to the stage; empty when the box
// misses it or is not finite.
QRect pageDeviceRect(QPointF at, const doc::PageDocument& page, const WorkspaceFrameInput& in,
                     QSize device) {
    // Positions go from workspace units to stage pixels (zoom, then pan) to device pixels (dpr).
    // With zoom 0.5, pan 10 and dpr 2, a page at x = 100 starts at (50 + 10) x 2 = 120, and a
    // width of 300 ends it at 420.
    const double k = in.viewport.zoom * in.dpr;
    const double x0 = (at.x() * in.viewport.zoom + in.viewport.panX) * in.dpr;
    const double y0 = (at.y() * in.viewport.zoom + in.viewport.panY) * in.dpr;
    const double x1 = x0 + page.width() * k, y1 = y0 + page.height() * k;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return {};
    // Rounding outwards keeps partly covered edge pixels: 10.4 to 20.2 becomes 10 to 21. Clamping
    // to the device size comes before the int casts, which are undefined for doubles out of range.
    const double left = std::max(0.0, std::floor(x0)), top = std::max(0.0, std::floor(y0));
    const double right = std::min(double(device.width()), std::ceil(x1));
    const double bottom = std::min(double(device.height()), std::ceil(y1));
    if (!(right > left) || !(bottom > top)) return {};
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

// The workspace's dot grid over the background, in device pixels.
void paintDots(QImage& frame, const Viewport& v, double dpr) {
    // Spacing and offsets are stage pixels, so the loops run in stage pixels and dpr is applied
    // only when drawing. The spacing must be above zero for the loops to end.
    workspace::DotGrid g = workspace::dotGrid({v.zoom, v.panX, v.panY});
    QColor ink(255, 255, 255);
    // The same white and alpha as kDotColour, which is not read here: a change of colour has to be
    // made in both places.
    ink.setAlphaF(0.16f);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const double r = workspace::kDotRadius * dpr;
    const double w = frame.width() / dpr, h = frame.height() / dpr;
    for (double y = g.offsetY; y <= h; y += g.spacing)
        for (double x = g.offsetX; x <= w; x += g.spacing)
            p.drawEllipse(QPointF(x * dpr, y * dpr), r, r);
}

// Each page's title in its band above the page: 12 pixels, weight 600, one line elided
// to the page's width.
void paintTitles(QPainter& p, const WorkspaceFrameInput& in, const std::vector<QPointF>& at) {
    if (in.titles.empty()) return;
    QFont font;
    // The painter works in device pixels, so the font size is scaled too: 18 at dpr 1.5. The
    // minimum of 1 is there because Qt refuses a pixel size of zero.
    font.setPixelSize(std::max(1, int(std::lround(12 * in.dpr))));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    QFontMetricsF fm(font);
    const viewport::View v{in.viewport.zoom, in.viewport.panX, in.viewport.panY};
    for (size_t i = 0; i < in.pages.size() && i < in.titles.size(); ++i) {
        const doc::PageDocument* page = in.pages[i].doc.get();
        if (!page || in.titles[i].empty()) continue;
        doc::Rect band = workspace::titleRect(v, {at[i].x(), at[i].y(), page->width(), page->height()});
        QRectF r(band.x * in.dpr, band.y * in.dpr, band.width * in.dpr, band.height * in.dpr);
        if (!(r.width() > 0) || !std::isfinite(r.x()) || !std::isfinite(r.y())) continue;
        bool selected = in.selectedTitle && *in.selectedTitle == i;
        p.setPen(selected ? QColor(0x3b, 0x82, 0xf6) : QColor(0x71, 0x71, 0x7a));
        QString text = fm.elidedText(QString::fromStdString(in.titles[i]), Qt::ElideRight, r.width());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

} // namespace

// Documents are compared by pointer, so an edit shows only as a new object or a new revision. A
// NaN pan or zoom never equals itself, so such input is not skipped.
WorkspaceView::Key WorkspaceView::keyOf(const WorkspaceFrameInput& in) {
    Key key;
    for (const WorkspacePageInput& p : in.pages) {
        key.docs.push_back(p.doc);
        key.stored.push_back(p.stored);
    }
    key.vertical = in.vertical;
    key.panX = in.viewport.panX;
    key.panY = in.viewport.panY;
    key.zoom = in.viewport.zoom;
    key.dpr = in.dpr;
    key.width = in.stageWidth;
    key.height = in.stageHeight;
    key.background = workspaceBackground(in.documentBackground, in.surfaceColour).rgba();
    key.revision = in.revision;
    key.index = in.spatialIndex;
    key.images = in.images;
    key.dots = in.dotGrid;
    key.titles = in.titles;
    key.selectedTitle = in.selectedTitle;
    return key;
}

WorkspaceView::Result WorkspaceView::draw(const WorkspaceFrameInput& in) {
    Result result;
    Key key = keyOf(in);
    if (last_ && *last_ == key) {
        result.skipped = true;
        return result;
    }

    RenderOptions stage;
    stage.viewport = in.viewport;
    stage.dpr = in.dpr;
    stage.stageWidth = in.stageWidth;
    stage.stageHeight = in.stageHeight;
    stage.images = in.images;
    const QSize device = deviceSize(stage); // also sanitises a hostile viewport's size
    if (frame_.size() != device) frame_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
    if (frame_.isNull()) return result;
    // The image is reused between frames of one size, so the old pixels must be overwritten. This
    // fill takes a raw pixel value, hence the premultiplied colour.
    frame_.fill(qPremultiply(key.background));
    if (in.dotGrid) paintDots(frame_, in.viewport, in.dpr);

    std::vector<WorkspacePage> sizes;
    for (const WorkspacePageInput& p : in.pages)
        sizes.push_back({p.doc ? QSizeF(p.doc->width(), p.doc->height()) : QSizeF(), p.stored});
    placements_ = layoutWorkspace(sizes, in.vertical);

    // Records follow the pages by position: a page edited keeps the records of its
    // unchanged nodes.
    records_.resize(in.pages.size());
    QPainter painter(&frame_);
    for (size_t i = 0; i < in.pages.size(); ++i) {
        const doc::PageDocument* page = in.pages[i].doc.get();
        if (!page) continue;
        const QRect part = pageDeviceRect(placements_[i], *page, in, device);
        if (part.isEmpty()) continue;
        // The page's own stage is the shared one moved by its place; the part is a window
        // of that stage, so dissolve and noise keep their stage positions.
        RenderOptions o = stage;
        o.doc = page;
        // Moves the page's origin into the part image. With zoom 1, dpr 2, pan 30 and a page at
        // 100, the part starts at device pixel 260, so the pan becomes 30 + 100 - 130 = 0. A page
        // cut off at the left edge gets a negative pan instead.
        o.viewport.panX += placements_[i].x() * in.viewport.zoom - part.x() / in.dpr;
        o.viewport.panY += placements_[i].y() * in.viewport.zoom - part.y() / in.dpr;
        o.originX = part.x();
        o.originY = part.y();
        QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) continue;
        paintSceneInBands(image, o, frameThreads(), &records_[i]);
        painter.drawImage(part.topLeft(), image);
        ++result.pagesPainted;
    }
    // Titles come after all the pages, so a neighbouring page cannot cover them.
    paintTitles(painter, in, placements_);
    painter.end();
    last_ = std::move(key);
    result.drawn = true;
    return result;
}

} // namespace zuv::canvas
