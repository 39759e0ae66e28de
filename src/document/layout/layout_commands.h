#pragma once
// The editor commands of auto layout and resizing, committed through the page editor, and
// the wiring of the text-and-layout pass into it. Each returns true when the document
// changed (and so made one history entry).

#include "frame_resize.h"
#include "document/history/page_editor.h"
#include "text_layout_pass.h"

#include <memory>

namespace zuv::doc::layout {

// Every non-preview document the editor takes runs through `pass`.
void installTextAndLayoutPass(history::PageEditor& editor, std::shared_ptr<TextLayoutPass> pass);
// Opens a page: pins its stored text boxes, lays it out and starts its history.
Result<bool> openPage(history::PageEditor& editor, TextLayoutPass& pass, DocumentPtr doc);

// Action "editor.node.frameResize".
Result<bool> updateFrameNode(history::PageEditor& editor, const std::string& id, const Json& patch);
// Action "editor.document.resize".
Result<bool> resizeDocumentEdges(history::PageEditor& editor, const Edges& edges, double dx,
                                 double dy, bool fromCentre = false);
Result<bool> setDocumentSize(history::PageEditor& editor, double width, double height,
                             ScaleMode mode = ScaleMode::None);

// Shift+A. The target is the single selected group, else the selected group of the
// selection, else the only selected top-level unit when it is a group. A target that is
// not locked (nor inside a locked group) loses its auto layout or gets the vertical
// default (action "editor.autolayout.toggle"); without a target, the selected top-level
// nodes are wrapped in a new horizontal hugging group, which becomes the selection
// (action "editor.autolayout.create"). Error "NO_SELECTION" when nothing is selected.
Result<bool> toggleAutoLayoutSelection(history::PageEditor& editor);

// The default records the toggle writes.
Json defaultVerticalAutoLayout();
Json defaultHorizontalAutoLayout();

} // namespace zuv::doc::layout
