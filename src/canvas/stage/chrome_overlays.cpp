/*
 * Paints the agent cursor, remote cursors and comment pins over a rendered stage, and names the
 * overlays that are active. paintChromeOverlays opens a painter on the stage image and hands the
 * frame's pan, zoom and pixel ratio to paintOverlays, which maps document points through
 * stagePoint and calls paintCursor or paintPin. activeOverlayStates looks at the overlay data
 * without the view, so it can name a cursor that paintOverlays leaves out as too far off.
 * commentPinsOf turns a page's stored threads into pins.
 */
#include "chrome_overlays.h"

#include "document/animation/comments.h"
#include "document/paint/colour.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

constexpr const char* kAgentColour = "#8B5CF6";
constexpr const char* kPinColour = "#3B82F6";
constexpr const char* kResolvedPinColour = "#A1A1AA";
// Overlays past this many stage pixels off the view are not worth a path.
constexpr double kFarOff = 1e6;

// `fallback` must itself parse, because its result is dereferenced unchecked. Alpha goes from
// 0...1 to 0...255 by rounding, so 0.5 becomes 128.
QColor colourOf(const std::string& text, const char* fallback) {
    auto c = doc::paint::parseColour(text);
    if (!c) c = doc::paint::parseColour(fallback);
    return QColor(c->r, c->g, c->b, std::clamp(int(std::lround(c->a * 255)), 0, 255));
}

bool finitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Stage pixels of a document point, or nothing when it cannot land near the stage.
std::optional<QPointF> stagePoint(QPointF doc, const OverlayView& v) {
    // With zoom 2 and pan (10, 0), document point (100, 50) lands at (210, 100). The pixel ratio
    // is left out because the painter's own scale applies it.
    const QPointF at = doc * v.zoom + v.pan;
    if (!finitePoint(at) || std::fabs(at.x()) > kFarOff || std::fabs(at.y()) > kFarOff)
        return std::nullopt;
    return at;
}

// A pointer arrow with its tip at `tip` and a label chip below-right of it.
void paintCursor(QPainter& p, QPointF tip, const QColor& colour, const std::string& label) {
    static const QPointF arrow[] = {{0, 0},     {0, 16},     {4.5, 12.2}, {7.4, 18.6},
                                    {10, 17.4}, {7.2, 11.2}, {12.8, 11.2}};
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(std::begin(arrow), std::end(arrow))));
    path.closeSubpath();
    p.save();
    p.translate(tip);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPath(path);
    if (!label.empty()) {
        QFont font;
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        const QString text =
            QFontMetricsF(font).elidedText(QString::fromStdString(label), Qt::ElideRight, 200);
        // The text is elided to 200 pixels first, so the chip, with 6 pixels of padding on each
        // side, stays about 212 wide at most.
        const QRectF box(14, 18, QFontMetricsF(font).horizontalAdvance(text) + 12, 18);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, 4, 4);
        // Keeps the label readable on pale chips: #7fb8ff has a lightness of about 0.75 and gets
        // black text, #8B5CF6 about 0.66 and gets white.
        p.setPen(colour.lightnessF() > 0.7 ? Qt::black : Qt::white);
        p.drawText(box, Qt::AlignCenter, text);
    }
    p.restore();
}

// A 24-pixel bubble whose square bottom-left corner points at `at`, with its number.
void paintPin(QPainter& p, QPointF at, const CommentPin& pin) {
    const QRectF box(at.x(), at.y() - 24, 24, 24);
    QPainterPath bubble;
    bubble.moveTo(box.bottomLeft());
    bubble.lineTo(box.left(), box.top() + 12);
    // Qt counts angles counter-clockwise, so -270 from 180 runs clockwise from the left edge over
    // the top and right to the bottom centre. Closing the path then draws the flat edge back to
    // the square corner.
    bubble.arcTo(QRectF(box.left(), box.top(), 24, 24), 180, -270);
    bubble.closeSubpath();
    p.save();
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(pin.resolved ? kResolvedPinColour : kPinColour));
    p.drawPath(bubble);
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QString::number(pin.number));
    p.restore();
}

bool drawable(const RemoteCursor& c) {
    return !c.self && c.at && finitePoint(*c.at);
}

} // namespace

std::string activeOverlayStates(const ChromeOverlays& o) {
    const bool remote = std::any_of(o.remoteCursors.begin(), o.remoteCursors.end(), drawable);
    std::string out;
    for (const char* name : kOverlayStateNames) {
        const std::string_view n(name);
        const bool on = o.shown.count(n) || (n == "agent-cursor" && o.agentCursor) ||
                        (n == "remote-cursor" && remote) ||
                        (n == "comment-pin" && !o.commentPins.empty());
        if (!on) continue;
        if (!out.empty()) out += ' ';
        out += name;
    }
    return out;
}

std::vector<std::string> paintOverlays(QPainter& p, const ChromeOverlays& o,
                                       const OverlayView& view) {
    std::vector<std::string> painted;
    const double dpr = view.dpr > 0 && std::isfinite(view.dpr) ? view.dpr : 1;
    OverlayView v = view;
    // Written as a negated comparison so that NaN is caught along with zero and negative zooms.
    if (!(v.zoom > 0) || !std::isfinite(v.zoom)) v.zoom = 1;
    if (!finitePoint(v.pan)) v.pan = {};
    p.save();
    p.resetTransform();
    p.scale(dpr, dpr);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const char* name : kOverlayPaintOrder) {
        const std::string_view n(name);
        bool any = false;
        if (n == "agent-cursor" && o.agentCursor) {
            if (auto at = stagePoint(o.agentCursor->at, v)) {
                paintCursor(p, *at, QColor(kAgentColour), o.agentCursor->label);
                any = true;
            }
        } else if (n == "remote-cursor") {
            for (const RemoteCursor& c : o.remoteCursors) {
                if (!drawable(c)) continue;
                if (auto at = stagePoint(*c.at, v)) {
                    paintCursor(p, *at, colourOf(c.colour, "#7fb8ff"), c.name);
                    any = true;
                }
            }
        } else if (n == "comment-pin") {
            for (const CommentPin& pin : o.commentPins)
                if (auto at = stagePoint(pin.at, v)) {
                    paintPin(p, *at, pin);
                    any = true;
                }
        }
        // A name is reported once however many marks it drew, and not at all when each of its
        // points fell outside the range of stagePoint.
        if (any) painted.emplace_back(name);
    }
    p.restore();
    return painted;
}

std::vector<std::string> paintChromeOverlays(QImage& stage, const RenderOptions& frame,
                                             const ChromeOverlays& overlays) {
    QPainter p(&stage);
    // For a part of a stage the pan is already moved by the part's origin.
    return paintOverlays(
        p, overlays,
        {QPointF(frame.viewport.panX, frame.viewport.panY), frame.viewport.zoom, frame.dpr});
}

std::vector<CommentPin> commentPinsOf(const doc::PageDocument& page, QPointF offset) {
    std::vector<CommentPin> pins;
    const doc::Json threads = doc::normalizeComments(doc::field(page.header, "comments"));
    int number = 0;
    for (const doc::Json& t : threads) {
        // Counted before the position check, so a thread without coordinates still uses up its
        // number: if the second of three has no `x`, the pins are 1 and 3.
        ++number;
        auto x = doc::finiteNumber(t, "x"), y = doc::finiteNumber(t, "y");
        if (!x || !y) continue;
        pins.push_back({number, QPointF(*x, *y) + offset, doc::isTrue(t, "resolved")});
    }
    return pins;
}

} // namespace zuv::canvas
