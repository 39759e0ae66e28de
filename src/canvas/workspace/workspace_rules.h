#pragma once
// The rules of the workspace, where the pages of a project stand side by side on one shared
// camera: where each page stands, the camera's wheel, fit and 100 %, the dot grid behind the
// pages, what a press on the empty workspace starts, the marquee that selects across pages,
// node creation on the empty workspace, and page titles dragged to move their page.
// Workspace units are document units with each page at its position; stage pixels as the
// page camera's. No drawing and no widgets here.

#include "canvas/viewport/camera.h"
#include "canvas/viewport/selection.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::workspace {

inline constexpr double kNotReadyPageSide = 1024; // a page whose editor is not ready
inline constexpr double kMaxPagePosition = 1000000;
inline constexpr double kPanStart = 1;      // stage pixels before a pan starts
inline constexpr double kDragStart = 3;     // marquee and page drags
inline constexpr double kMinCreatedSide = 4; // smaller created nodes are removed
inline constexpr double kTitleOffset = 20, kTitleHeight = 16; // stage pixels above a page

// --- Page positions ---------------------------------------------------------------------

struct PagePlacementInput {
    std::optional<doc::Point> layout;         // the page's stored workspace layout
    std::optional<doc::Point> canvasPosition; // its saved canvas position
    std::optional<doc::Rect> size;            // width and height; none: the editor is not ready
};
// The stored layout, else the saved canvas position, else side by side after the pages so
// far (80 units apart, or top to bottom with `vertical`). Whole units within +-1,000,000;
// a page without a size counts as 1024 x 1024.
std::vector<doc::Rect> placePages(const std::vector<PagePlacementInput>& pages,
                                  bool vertical = false);
// A position rounded to whole units and kept within +-kMaxPagePosition; non-finite: 0.
doc::Point wholePosition(doc::Point p);

// --- Camera -----------------------------------------------------------------------------

// The wheel: Ctrl/Cmd zooms about the pointer by 0.999^deltaY, otherwise it pans as on a
// single page (Shift turning a vertical delta sideways). Alt does not zoom here.
viewport::View wheel(const viewport::View& v, double deltaX, double deltaY,
                     viewport::StagePoint pointer, bool ctrl, bool shift);
// Fits the union of the page boxes (or only `focused` while `presenting`) by the page fit's
// margin rule and insets, never above 100 %.
viewport::View fitPages(const viewport::View& v, const std::vector<doc::Rect>& pages,
                        std::optional<size_t> focused, bool presenting, double stageWidth,
                        double stageHeight, const viewport::Insets& insets = {});
// Zoom 1 with the focused page in the middle of the stage.
viewport::View hundredOnPage(const viewport::View& v, const doc::Rect& focused, double stageWidth,
                             double stageHeight);

// Workspace camera changes from wheel and drag are gathered and applied once per frame.
class CameraAccumulator {
  public:
    void pan(double dx, double dy);
    void zoom(double factor, viewport::StagePoint at);
    bool pending() const { return pending_; }
    // The view with everything gathered since the last take, in arrival order.
    viewport::View take(const viewport::View& v);

  private:
    struct Step {
        bool zoom;
        double a, b, c;
    };
    std::vector<Step> steps_;
    bool pending_ = false;
};

// --- Dot grid ---------------------------------------------------------------------------

inline constexpr double kDotRadius = 0.75;
inline constexpr const char* kDotColour = "rgba(255, 255, 255, 0.16)";
struct DotGrid {
    double spacing = 20; // stage pixels, within 14..48
    double offsetX = 0, offsetY = 0; // the first dot column and row, moving with the pan
};
// Dots every 20 x zoom pixels, halved or doubled until the spacing lies within 14..48.
DotGrid dotGrid(const viewport::View& v);

// --- Presses on the empty workspace -----------------------------------------------------

enum class EmptyPress { Nothing, Pan, Create, Marquee };
// Middle button, Space or the hand tool pan; the frame, section, rect, ellipse and text
// tools create; the select tool draws a marquee (or selects the background on a click);
// other drawing tools do nothing there.
EmptyPress classifyEmptyPress(int button, bool spaceHeld, const std::string& tool);

// The node being created from `press` to `now` (workspace units), snapped to the grid when
// grid snapping is on. Release keeps it only when it is at least kMinCreatedSide on each side.
doc::Rect createdBox(doc::Point press, doc::Point now, std::optional<double> grid);
bool keepCreated(const doc::Rect& box);

// A marquee over several pages. `pages` in the order shown; `focused` searched first.
struct PageSelection {
    const viewport::PageTree* tree = nullptr;
    doc::Rect box; // the page in workspace units
    viewport::SelectionState selection;
};
struct MarqueeResult {
    std::vector<viewport::SelectionState> selections; // per page
    std::optional<size_t> focused;                    // the first page that got a selection
};
// Each page selects the nodes inside the rectangle (in its own coordinates); Shift adds to
// the selection of the page where the marquee started and replaces it elsewhere. The
// focused page becomes the first page, in search order, where something was selected.
MarqueeResult marqueeAcrossPages(const std::vector<PageSelection>& pages,
                                 std::optional<size_t> focused, const doc::Rect& rect,
                                 std::optional<size_t> startPage, bool shift);
// A press and release without movement on the empty workspace: the page background is
// selected and every node selection cleared; with several pages none stays focused.
MarqueeResult clickEmpty(const std::vector<PageSelection>& pages, std::optional<size_t> focused);

// --- Page titles ------------------------------------------------------------------------

// The title band above a page, in stage pixels: kTitleOffset above its top edge,
// kTitleHeight high, as wide as the page on the stage.
doc::Rect titleRect(const viewport::View& v, const doc::Rect& page);
// The page whose title band holds a stage point, the last drawn first; none when none.
std::optional<size_t> titleAt(const viewport::View& v, const std::vector<doc::Rect>& pages,
                              viewport::StagePoint p);
// A page dragged by its title: after kDragStart pixels it follows the pointer, its position
// = start + movement / zoom, whole units within +-1,000,000; before that it stays (and a
// release without movement focuses the page instead).
std::optional<doc::Point> draggedPagePosition(doc::Point start, viewport::StagePoint press,
                                              viewport::StagePoint now, double zoom);

} // namespace zuv::canvas::workspace
