#pragma once
// Cropping an image node: the crop session (the whole bitmap laid out on the page where the
// node shows part of it, and the crop frame over it), what a press on the frame grabs, the
// frame moved and resized over the bitmap, and the document edits that show the whole image
// while cropping and write the crop when it is applied.
//
// An image node's `crop` is {x, y, width, height} in bitmap pixels, stretched into the node
// box. Frames here are in the image's own unrotated units: the origin is the top-left corner
// of the whole bitmap as placed on the page, one unit is one page unit. Plain C++.

#include "transform.h"

#include <optional>
#include <string>

namespace zuv::canvas::viewport {

inline constexpr double kCropEdgeHit = 14;    // stage pixels: edges and corners are grabbed
inline constexpr double kMinCropSide = 4;     // page units, and at least one bitmap pixel

struct CropSession {
    std::string id;
    Frame image;     // the whole bitmap on the page, the node's rotation
    doc::Rect frame; // the crop frame in the image's units
    double bitmapWidth = 0, bitmapHeight = 0;
    // Page units per bitmap pixel along x and y.
    double scaleX() const { return image.box.width / bitmapWidth; }
    double scaleY() const { return image.box.height / bitmapHeight; }
    bool operator==(const CropSession&) const = default;
};

// "crop-not-image", "crop-locked", "crop-unsupported" (a scale mode or an image transform
// places the bitmap other than stretched), "crop-image-not-ready" (no bitmap size yet).
struct CropRefusal {
    std::string code;
};

// The session for image node `id` whose bitmap is `bitmapWidth` x `bitmapHeight` pixels.
// A stored crop is clamped inside the bitmap.
std::optional<CropSession> cropSessionOf(const PageTree& t, const std::string& id,
                                         double bitmapWidth, double bitmapHeight,
                                         CropRefusal* refusal = nullptr);

// What a press grabs on the crop frame: corners and edges within kCropEdgeHit stage pixels
// (corners first), else the inside of the frame (a move), else nothing.
enum class CropGrip { None, Move, N, E, S, W, NW, NE, SE, SW };
CropGrip hitCropFrame(const CropSession& s, doc::Point page, double zoom);

// The frame moved by `delta` (image units) and kept inside the bitmap; Shift keeps only the
// larger axis.
doc::Rect moveCropFrame(const CropSession& s, const doc::Rect& start, doc::Point delta, bool shift);
// The frame with the grabbed edges moved by `delta` (image units), the opposite edges fixed,
// each edge kept inside the bitmap and the sides at least kMinCropSide. Shift on a corner
// keeps the frame's aspect ratio.
doc::Rect resizeCropFrame(const CropSession& s, const doc::Rect& start, CropGrip grip,
                          doc::Point delta, bool keepRatio);

// A page vector in the image's units (rotation undone).
doc::Point imageDelta(const CropSession& s, doc::Point pageDelta);
// The four corners of `frame` on the page (nw, ne, se, sw).
std::array<doc::Point, 4> cropCorners(const CropSession& s, const doc::Rect& frame);

// The bitmap pixels a frame shows, rounded to whole pixels inside the bitmap.
doc::Rect cropPixels(const CropSession& s, const doc::Rect& frame);

// The document with the node showing the whole bitmap (box = image, no crop): what the
// canvas shows while a crop session runs.
doc::PageDocument uncroppedDocument(const doc::PageDocument& d, const CropSession& s);
// The document with the node cut to `frame`: its box is the frame on the page (rotation
// kept) and its `crop` the frame's pixels; a frame over the whole bitmap removes `crop`.
// Returns `d` unchanged when the node already shows exactly that.
doc::PageDocument croppedDocument(const doc::PageDocument& d, const CropSession& s,
                                  const doc::Rect& frame);

} // namespace zuv::canvas::viewport
