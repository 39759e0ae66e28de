#pragma once
// Collaboration and agent marks drawn over the stage as editing chrome, in stage pixels
// (the device pixel ratio is the only scale; positions given in document units are mapped
// through the frame's pan and zoom first).
//
// The paint order is fixed: measure overlay, agent cursor, image toolbar, variant strip, pen
// draw, pen edit, gradient edit, peer selections, remote cursors, comment pins, gallery
// lightbox, context menu. Only the agent cursor, remote cursors and comment pins have
// painters here; the others are shown by their own widgets and only count towards the
// active states.

#include "canvas/render/render_options.h"
#include "document/document.h"

#include <QImage>
#include <QPainter>
#include <QPointF>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zuv::canvas {

// Overlay names in paint order ("peer-selection" has no active-state name of its own).
inline constexpr std::array<const char*, 12> kOverlayPaintOrder = {
    "measure-overlay", "agent-cursor", "image-toolbar",    "variant-strip",
    "pen-draw",        "pen-edit",     "gradient-edit",    "peer-selection",
    "remote-cursor",   "comment-pin",  "gallery-lightbox", "context-menu"};

// The names the active-states text may hold, in the order it lists them.
inline constexpr std::array<const char*, 12> kOverlayStateNames = {
    "context-menu",   "agent-cursor",     "measure-overlay", "image-toolbar",
    "video-playback", "variant-strip",    "pen-draw",        "pen-edit",
    "gradient-edit",  "gallery-lightbox", "comment-pin",     "remote-cursor"};

// The agent's cursor with its activity label ("Thinking…", "Creating frame", ...).
struct AgentCursor {
    QPointF at; // document units
    std::string label;
};

// Another participant's pointer in a shared session; `self` entries are not drawn.
struct RemoteCursor {
    std::string peerId, name;
    std::string colour = "#7fb8ff";
    std::optional<QPointF> at; // document units; no cursor, no mark
    bool self = false;
};

// A numbered comment pin at a page position.
struct CommentPin {
    int number = 0;
    QPointF at; // document units
    bool resolved = false;
};

struct ChromeOverlays {
    // Overlays shown by their own widgets (names of kOverlayStateNames); unknown names are
    // ignored.
    std::set<std::string, std::less<>> shown;
    std::optional<AgentCursor> agentCursor;
    std::vector<RemoteCursor> remoteCursors;
    std::vector<CommentPin> commentPins;
};

// The space-separated names of the active overlays, in kOverlayStateNames order: the shown
// ones, "agent-cursor" with an agent cursor, "remote-cursor" with a drawable remote cursor,
// "comment-pin" with a pin.
std::string activeOverlayStates(const ChromeOverlays& overlays);

// How document points reach the stage: p x zoom + pan, then x dpr for device pixels.
struct OverlayView {
    QPointF pan;
    double zoom = 1;
    double dpr = 1;
};

// Paints the overlays that have painters, in kOverlayPaintOrder, over whatever `p` holds
// (its transform is replaced). Returns the names painted, in order.
std::vector<std::string> paintOverlays(QPainter& p, const ChromeOverlays& overlays,
                                       const OverlayView& view);

// The chrome painter of a stage (StageRenderer::setChromePainter): paints the overlays over
// `stage` (device pixels) with the camera and device pixel ratio of `frame`. Returns the
// names painted, in order.
std::vector<std::string> paintChromeOverlays(QImage& stage, const RenderOptions& frame,
                                             const ChromeOverlays& overlays);

// The page's comment threads as pins numbered from 1 in stored order, at the page offset.
std::vector<CommentPin> commentPinsOf(const doc::PageDocument& page, QPointF offset = {});

} // namespace zuv::canvas
