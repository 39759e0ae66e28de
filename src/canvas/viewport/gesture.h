#pragma once
// The record one pointer gesture keeps from press to release: its kind, where it started,
// whether it passed the drag threshold, what it acts on, and the rollback state (document
// and selection at the press) that Escape or a failed update restores. Plain C++.

#include "camera.h"
#include "crop.h"
#include "gradient_edit.h"
#include "page_tree.h"
#include "selection.h"
#include "snapping.h"
#include "transform.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::viewport {

struct GestureRecord {
    GestureKind kind = GestureKind::None;
    int button = 0;
    doc::Point pressStage, pressDoc, lastStage;
    bool started = false; // past the threshold: previews are running

    // Rollback state.
    doc::DocumentPtr startDoc;
    SelectionState startSelection;
    std::shared_ptr<const PageTree> startTree; // over startDoc (or the duplicated copy)
    doc::DocumentPtr baseDoc;                  // what the preview edits start from
    bool historyOpen = false;                  // the editor's gesture transaction is open
    std::string historyKey;
    View startView; // a pan restores it when cancelled

    // Move, resize, rotate, corner radius.
    std::vector<std::string> ids;    // the nodes acted on (transform roots)
    std::vector<std::string> moving; // the roots and their descendants: no snap targets
    std::vector<size_t> movePlan;    // list positions a move rebuilds (planMove)
    doc::Rect startBox;              // their union (move, several-node resize and rotate)
    Frame startFrame;                // the one node's frame (resize, rotate, radius)
    Handle handle = Handle::None;
    bool multi = false;
    double startRotation = 0, startRadius = 0;
    int corner = 0;
    bool cornerAlone = false;
    bool duplicate = false, duplicated = false;
    std::string clickedId; // the node hit by the press
    bool draggingAncestor = false;

    // Marquee.
    bool additive = false;
    std::optional<doc::Rect> marquee;

    // Guides.
    std::string guideId;
    bool guideVertical = true, guideNew = false;
    double guideStartPos = 0;

    // Crop: the grip and the frame at the press; `cropSession` when a Ctrl-resize of an
    // image crops it directly (outside a crop session).
    CropGrip cropGrip = CropGrip::None;
    doc::Rect cropStart;
    std::optional<CropSession> cropSession;

    // Gradient: the target at the press and the part grabbed.
    std::optional<GradientTarget> gradient;
    GradientPart gradientPart = GradientPart::None;
    int gradientStop = -1;    // the grabbed stop's index at the press
    int gradientMovedTo = -1; // where it is in the sorted stops now

    std::vector<SnapMark> marks;
    bool snapped = false;
};

} // namespace zuv::canvas::viewport
