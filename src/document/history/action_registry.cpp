/*
 * Turns an action id into the record that says how its history entry is bounded and labelled, and
 * runs an action's work under that record. Ids come from two constant tables, one holding full ids
 * and one holding commands without their shared prefix. The registration check and record building
 * share one lookup, so they cannot disagree, and an unknown id still gets a usable record. While a
 * reducer runs, its record stays on the caller's stack, where a nested commit can find the
 * outermost label.
 */
#include "action_registry.h"

#include <array>

namespace zuv::doc::history {

namespace {

// The views point at string literals, so they stay valid for the whole run. The label is a short
// key, without the prefix that historyEntryName puts in front.
struct Entry {
    std::string_view id;
    ActionBoundary boundary;
    std::string_view label; // empty: the action names no entry
    std::string_view userAction;
};

using B = ActionBoundary;

// Table order is the order registeredActionIds reports, and lookup takes the first match, so a
// repeated id further down would never be reached. A label missing from HISTORY_LABELS would be
// shown as its raw prefixed name.
constexpr std::array kEditorActions = {
    Entry{"editor.modifier.change", B::Atomic, "layer", "Change an array modifier"},
    Entry{"editor.document.set", B::Atomic, "", "Set the page document"},
    Entry{"editor.document.commit", B::Gesture, "", "Commit the page document"},
    Entry{"editor.group.change", B::Atomic, "group", "Group or ungroup layers"},
    Entry{"editor.clipping.change", B::Atomic, "clipping", "Change a clipping mask"},
    Entry{"editor.layer.delete", B::Atomic, "delete", "Delete layers"},
    Entry{"editor.layer.add", B::Atomic, "addLayer", "Add a layer"},
    Entry{"editor.frequencySeparation", B::Atomic, "frequencySeparation",
          "Split a layer by frequency"},
    Entry{"editor.mask.attach", B::Atomic, "mask", "Attach a mask"},
    Entry{"editor.layer.settings", B::Atomic, "layer", "Change layer settings"},
    Entry{"editor.layer.order", B::Atomic, "layerOrder", "Reorder layers"},
    Entry{"editor.layer.convertToPath", B::Atomic, "convertToPath", "Convert a layer to a path"},
    Entry{"editor.layer.move", B::Gesture, "transform", "Move layers"},
    Entry{"editor.document.resize", B::Gesture, "resize", "Resize the page"},
    Entry{"editor.canvas.changeType", B::Atomic, "canvasType", "Change the canvas type"},
    Entry{"editor.boolean.combine", B::Atomic, "boolean", "Combine shapes"},
    Entry{"editor.layout.selection", B::Atomic, "align", "Align or distribute the selection"},
    Entry{"editor.pointer.transform", B::Gesture, "transform", "Transform with the pointer"},
    Entry{"editor.pointer.selection", B::Gesture, "selection", "Select with the pointer"},
    Entry{"editor.pointer.draw", B::Gesture, "shape", "Draw a shape"},
    Entry{"editor.annotation.change", B::Atomic, "annotation", "Change an annotation"},
    Entry{"editor.bitmap.replace", B::Atomic, "replaceImage", "Replace an image"},
    Entry{"editor.bitmap.outpaint", B::Atomic, "outpaint", "Outpaint an image"},
    Entry{"editor.paint.bucket", B::Atomic, "fill", "Fill with the paint bucket"},
    Entry{"editor.selection.movePixels", B::Gesture, "moveSelection", "Move selected pixels"},
    Entry{"editor.selection.magneticLasso", B::Gesture, "magneticLasso",
          "Select with the magnetic lasso"},
    Entry{"editor.clipboard.change", B::Atomic, "clipboard", "Paste or cut"},
    Entry{"editor.crop.change", B::Gesture, "crop", "Crop"},
    Entry{"editor.drawing.change", B::Gesture, "brush", "Draw with the brush"},
    Entry{"editor.mask.change", B::Gesture, "mask", "Paint a mask"},
    Entry{"editor.paint.change", B::Gesture, "brush", "Paint on a layer"},
    Entry{"editor.pen.change", B::Gesture, "pen", "Edit a pen path"},
    Entry{"editor.selection.effect", B::Atomic, "modifySelection", "Modify the selection"},
    Entry{"editor.transform.change", B::Atomic, "transform", "Transform layers"},
    Entry{"editor.layer.split", B::Atomic, "splitLayers", "Split layers"},
};

// Carries no description, because lookup composes one from the id.
struct Command {
    std::string_view id;
    ActionBoundary boundary;
    std::string_view label;
};

// Ids here leave out kCommandPrefix; lookup strips it before comparing and registeredActionIds
// adds it back, so a row that included it would never match.
constexpr std::array kCommands = {
    Command{"fill_selection", B::Atomic, "action"},
    Command{"refine_selection", B::Atomic, "selection"},
    Command{"repaint_selection", B::Atomic, "action"},
    Command{"layer_via_copy", B::Atomic, "action"},
    Command{"select_object", B::Atomic, "objectSelection"},
    Command{"add_pen_node", B::Atomic, "pen"},
    Command{"apply_copy_structure", B::Atomic, "text"},
    Command{"apply_design_patches", B::Atomic, "action"},
    Command{"duplicate_selected", B::Atomic, "action"},
    Command{"delete_selected", B::Atomic, "action"},
    Command{"delete_selection_pixels", B::Atomic, "action"},
    Command{"group_selection", B::Atomic, "action"},
    Command{"frame_selection", B::Atomic, "action"},
    Command{"ungroup_selection", B::Atomic, "action"},
    Command{"create_clipping_mask", B::Atomic, "action"},
    Command{"release_clipping_mask", B::Atomic, "action"},
    Command{"bring_to_front", B::Atomic, "bringToFront"},
    Command{"send_to_back", B::Atomic, "sendToBack"},
    Command{"stroke_selection", B::Atomic, "action"},
    Command{"draw_rect", B::Atomic, "action"},
    Command{"draw_ellipse", B::Atomic, "action"},
    Command{"draw_line", B::Atomic, "action"},
    Command{"draw_arrow", B::Atomic, "action"},
    Command{"draw_polygon", B::Atomic, "action"},
    Command{"draw_star", B::Atomic, "action"},
    Command{"brush_stroke", B::Gesture, "brush"},
    Command{"clone_stroke", B::Gesture, "clone"},
    Command{"set_document_size", B::Atomic, "documentResize"},
    Command{"resize_document_edges", B::Atomic, "documentResize"},
};

// The trailing dot is part of the prefix, so what remains after stripping is the bare command id.
constexpr std::string_view kCommandPrefix = "editor.command.";

// Copies the views into owned strings, so the record may outlive the caller's id. Fields not set
// here keep the defaults of ActionRecord, so a gesture too expects one entry.
ActionRecord recordOf(std::string_view id, ActionBoundary b, std::string_view label,
                      std::string userAction) {
    ActionRecord r;
    r.actionId = std::string(id);
    r.boundary = b;
    r.historyLabel = std::string(label);
    r.userAction = std::move(userAction);
    return r;
}

// Tries full ids first, then commands. For example "editor.command.draw_rect" misses the first
// table, is cut to "draw_rect", and yields an atomic record labelled "action" and described as
// "Run the command draw_rect".
std::optional<ActionRecord> lookup(std::string_view id) {
    for (const Entry& e : kEditorActions)
        if (e.id == id) return recordOf(id, e.boundary, e.label, std::string(e.userAction));
    // substr clamps its length, so an id shorter than the prefix simply compares unequal.
    if (id.substr(0, kCommandPrefix.size()) == kCommandPrefix) {
        std::string_view command = id.substr(kCommandPrefix.size());
        for (const Command& c : kCommands)
            if (c.id == command)
                return recordOf(id, c.boundary, c.label, "Run the command " + std::string(command));
    }
    // Also reached by an id that has the command prefix but names no listed command.
    return std::nullopt;
}

struct ToolLabel {
    std::string_view tool, label;
};
// Several tools share one label, so "rect" and "star" both name their entry "shape".
constexpr std::array kToolLabels = {
    ToolLabel{"select", "transform"},     ToolLabel{"select_region", "transform"},
    ToolLabel{"perspective", "perspective"}, ToolLabel{"distort", "distort"},
    ToolLabel{"puppet_warp", "distort"},  ToolLabel{"marquee", "selection"},
    ToolLabel{"lasso", "selection"},      ToolLabel{"wand", "wand"},
    ToolLabel{"brush", "brush"},          ToolLabel{"rect", "shape"},
    ToolLabel{"ellipse", "shape"},        ToolLabel{"line", "shape"},
    ToolLabel{"polygon", "shape"},        ToolLabel{"star", "shape"},
    ToolLabel{"arrow", "shape"},          ToolLabel{"pen", "pen"},
    ToolLabel{"curvature_pen", "pen"},    ToolLabel{"free_pen", "pen"},
    ToolLabel{"text", "text"},            ToolLabel{"region", "region"},
    ToolLabel{"healing", "healing"},      ToolLabel{"crop", "crop"},
    ToolLabel{"eraser", "eraser"},        ToolLabel{"gradient", "gradient"},
};

} // namespace

std::string_view boundaryName(ActionBoundary b) {
    switch (b) {
    case ActionBoundary::Atomic:
        return "atomic";
    case ActionBoundary::Gesture:
        return "gesture";
    case ActionBoundary::AsyncFinal:
        return "async-final";
    }
    // Reached just by a value outside the enumerators. With no default case in the switch, a
    // compiler can warn when a new enumerator is not handled.
    return "atomic";
}

// Never fails: an unregistered id becomes an atomic record with an empty label, so outermostLabel
// passes over it and entry naming falls to another source.
ActionRecord actionRecord(std::string_view actionId) {
    if (auto r = lookup(actionId)) return *r;
    return recordOf(actionId, ActionBoundary::Atomic, "", std::string(actionId));
}

bool isRegisteredAction(std::string_view actionId) {
    return lookup(actionId).has_value();
}

// Command ids get their prefix back, so each returned id is accepted by isRegisteredAction and
// actionRecord.
std::vector<std::string> registeredActionIds() {
    std::vector<std::string> ids;
    for (const Entry& e : kEditorActions) ids.emplace_back(e.id);
    for (const Command& c : kCommands) ids.push_back(std::string(kCommandPrefix) + std::string(c.id));
    return ids;
}

std::string defaultToolLabel(std::string_view toolId) {
    for (const ToolLabel& t : kToolLabels)
        if (t.tool == toolId) return std::string(t.label);
    return {};
}

// Records are pushed at the back, so scanning from the front meets the outermost action first.
// With "editor.document.set" (no label) around "editor.layer.move" around "editor.pen.change", the
// result is "transform".
std::string ActionStack::outermostLabel() const {
    for (const ActionRecord& r : stack_)
        if (!r.historyLabel.empty()) return r.historyLabel;
    return {};
}

std::string missingReducerError(std::string_view actionId) {
    return "Undo action " + std::string(actionId) + " requires an editor reducer";
}

Result<bool> runAction(ActionStack& stack, std::string_view actionId,
                       const std::function<Result<bool>()>& reducer) {
    // Checked before the push, so a refused call leaves the stack untouched.
    if (!reducer) return Error{missingReducerError(actionId)};
    stack.push(actionRecord(actionId));
    // The destructor pops on a normal return, an error result or an exception, and runs after the
    // reducer has finished. It removes whatever is on top, so a reducer that pushes records itself
    // must pop them before it returns.
    struct Pop {
        ActionStack& s;
        ~Pop() { s.pop(); }
    } pop{stack};
    return reducer();
}

} // namespace zuv::doc::history
