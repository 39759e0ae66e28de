/*
 * Translates between short label keys, full entry names and English text, using one constant
 * table. Stored names carry the shared prefix, which is added when a name is made and stripped
 * when its text is looked up. A name that finds no match passes through unchanged, so assistant
 * messages can share the same path.
 */
#include "history_labels.h"

namespace zuv::doc::history {

// The size is spelled out here and in the header, so adding a row means changing both. A size
// larger than the number of rows would compile and leave empty keys that match an empty string.
const std::array<HistoryLabel, 53> HISTORY_LABELS = {{
    {"action", "Action"},
    {"addLayer", "Add Layer"},
    {"align", "Align"},
    {"annotation", "Annotation"},
    {"boolean", "Combine Shapes"},
    {"bringToFront", "Bring to Front"},
    {"brush", "Brush"},
    {"canvasType", "Canvas Type"},
    {"clipboard", "Clipboard"},
    {"clipping", "Clipping Mask"},
    {"clone", "Clone"},
    {"comments", "Comments"},
    {"convertToPath", "Convert to Path"},
    {"crop", "Crop"},
    {"delete", "Delete"},
    {"distort", "Distort"},
    {"documentResize", "Document Resize"},
    {"eraser", "Eraser"},
    {"fill", "Fill"},
    {"frequencySeparation", "Frequency Separation"},
    {"gradient", "Gradient"},
    {"group", "Group"},
    {"guides", "Guides"},
    {"lasso", "Lasso Selection"},
    {"layer", "Layer Settings"},
    {"layerOrder", "Layer Order"},
    {"liveFilter", "Live Filter"},
    {"liveFilters", "Live Filters"},
    {"magneticLasso", "Magnetic Lasso Selection"},
    {"marquee", "Marquee Selection"},
    {"mask", "Mask"},
    {"modifySelection", "Modify Selection"},
    {"moveOutOfGroup", "Move layer out of group"},
    {"moveSelection", "Move Selection"},
    {"objectSelection", "Object Selection"},
    {"open", "Open"},
    {"outpaint", "Outpaint"},
    {"pasteStyle", "Paste properties"},
    {"pen", "Pen"},
    {"perspective", "Perspective"},
    {"prototype", "Prototype"},
    {"region", "Region"},
    {"replaceImage", "Replace Image"},
    {"replaceText", "Find and replace"},
    {"resize", "Canvas Size"},
    {"selection", "Selection"},
    {"sendToBack", "Send to Back"},
    {"shape", "Shape"},
    {"splitLayers", "Split Layers"},
    {"text", "Text"},
    {"transform", "Transform"},
    {"variables", "Variables"},
    {"wand", "Wand"},
}};

// The key is not checked against the table; isHistoryLabelKey does that.
std::string historyEntryName(std::string_view key) {
    return std::string(kEntryPrefix) + std::string(key);
}

bool isHistoryLabelKey(std::string_view key) {
    for (const HistoryLabel& l : HISTORY_LABELS)
        if (l.key == key) return true;
    return false;
}

// "editor.history.entry.crop" gives "Crop", while "editor.tool.update" lacks the prefix and comes
// back as it is.
std::string historyLabelText(std::string_view name) {
    if (name.substr(0, kEntryPrefix.size()) == kEntryPrefix) {
        std::string_view key = name.substr(kEntryPrefix.size());
        for (const HistoryLabel& l : HISTORY_LABELS)
            if (l.key == key) return std::string(l.text);
    }
    // A prefixed name with an unlisted key also ends here and keeps its prefix.
    return std::string(name);
}

} // namespace zuv::doc::history
