/*
 * Runs one in-place edit at a time. beginTextEdit keeps the node's text as a baseline,
 * updateTextEdit writes changed text through without history, and endTextEdit weighs the final
 * text against that baseline to commit, restore or remove. A placement given at the start takes
 * over the ending, so a new node finishes through its callbacks.
 */
#include "text_edit.h"

namespace zuv::canvas {

bool TextEditController::beginTextEdit(const std::string& id,
                                       std::optional<TextEditPlacement> placement) {
    // The running edit ends before the new id is looked up, so it is over even when this call
    // returns false.
    if (id_) endTextEdit(lastWritten_);
    const std::optional<QString> text = document_.textOf(id);
    if (!text) return false;
    id_ = id;
    original_ = *text;
    lastWritten_ = *text;
    placement_ = std::move(placement);
    return true;
}

void TextEditController::updateTextEdit(const QString& text) {
    if (!id_ || text == lastWritten_) return;
    lastWritten_ = text;
    document_.updateUncommittedText(*id_, text);
}

TextEditOutcome TextEditController::endTextEdit(const QString& text) {
    if (!id_) return TextEditOutcome::NotEditing;
    const std::string id = *id_;
    const std::optional<TextEditPlacement> placement = std::move(placement_);
    const bool placedNow = placement.has_value();
    // Cleared before any document call or callback runs, so the node already counts as visible
    // there. A moved-from optional still holds a value, hence the explicit reset.
    id_.reset();
    placement_.reset();

    if (text.trimmed().isEmpty()) {
        if (placedNow) {
            if (placement->cancelPlacement) placement->cancelPlacement();
            return TextEditOutcome::RolledBack;
        }
        document_.removeNode(id, kTextEditHistoryLabel);
        return TextEditOutcome::Removed;
    }
    if (text == original_ && !placedNow) {
        // The overlay may have written other text on the way; the node shows its own again.
        if (lastWritten_ != original_) document_.updateUncommittedText(id, original_);
        return TextEditOutcome::Unchanged;
    }
    if (placedNow) {
        if (text != lastWritten_) document_.updateUncommittedText(id, text);
        if (placement->commitPlacement) placement->commitPlacement();
        return TextEditOutcome::PlacementCommitted;
    }
    // Needed even when the same text was already written, since updateTextEdit leaves no history
    // entry.
    document_.commitText(id, text, kTextEditHistoryLabel);
    return TextEditOutcome::Committed;
}

std::optional<std::string> TextEditController::getEditingTextId() const {
    return id_;
}

bool TextEditController::isHiddenWhileEditing(const std::string& id) const {
    return id_ && *id_ == id;
}

} // namespace zuv::canvas
