#pragma once
// The state of editing one pen path: its anchors in page units, the selected and active
// anchors, and the running drag (anchors, a handle, a bend or a lasso rectangle). The
// path-edit tool feeds it pointer input and writes node() back as previews and entries.

#include "anchor_edits.h"
#include "pen_draft.h"

#include "document/node.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::paths {

enum class PathSubTool { Move, Bend, Cut, Lasso };
// "move", "bend", "cut", "lasso"; anything else is "move".
PathSubTool parseSubTool(std::string_view name);

class PathEditSession {
  public:
    // Null or a node that is not a pen path gives an inactive session.
    explicit PathEditSession(NodePtr node);

    bool valid() const { return node_ != nullptr; }
    const std::string& nodeId() const { return id_; }
    const PenAnchors& anchors() const { return anchors_; }
    const std::vector<int>& selected() const { return selected_; }
    int active() const { return active_; }
    // The anchors whose handles are shown and hit: the selected ones and their neighbours.
    std::vector<int> handleAnchors() const;

    // The node as it stands after the edits (null when no anchor is left or invalid).
    NodePtr node() const;
    // The stored node the session last took.
    const NodePtr& baseNode() const { return node_; }
    // Takes the stored node again (after a commit, undo or an outside change); the
    // selection keeps the indices that still exist.
    void rebase(NodePtr node);

    enum class Press {
        None,     // nothing of the path under the point
        Selected, // the selection changed; a drag moves the selected anchors
        Dragging, // a handle or bend drag started
        Changed,  // the anchors changed at once (convert, insert, cut, break)
        Lasso,    // a lasso rectangle started
    };
    struct PressOptions {
        bool convert = false;  // Alt
        bool additive = false; // Shift
    };
    Press press(Point p, double zoom, PathSubTool tool, PressOptions options);
    // Starts a lasso rectangle at p (an empty press in move mode).
    void beginLasso(Point p, bool additive);
    // True when the anchors changed.
    bool drag(Point p, PenDragOptions options);
    void release();
    bool dragging() const { return drag_ != Drag::None; }
    std::optional<std::pair<Point, Point>> lassoRect() const;

    // Keys: arrows nudge, Backspace deletes, convert by type. True when changed.
    bool nudge(Point delta);
    bool deleteSelection();
    bool convertActive(std::string_view type);
    void selectAll();

    // The point and segment a press in move mode would insert at (hover preview).
    std::optional<Point> insertionPreview(Point p, double zoom) const;

  private:
    enum class Drag { None, Anchors, Handle, Bend, Lasso };
    void selectOnly(int i);

    NodePtr node_;
    std::string id_;
    PenAnchors anchors_, start_;
    std::vector<int> selected_, lassoBase_;
    int active_ = -1;
    Drag drag_ = Drag::None;
    bool handleOut_ = false;
    Segment bendSegment_;
    double bendT_ = 0.5;
    Point pressPoint_, lassoEnd_;
};

} // namespace zuv::doc::paths
