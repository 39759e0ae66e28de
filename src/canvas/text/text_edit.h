#pragma once
// The commit rules of editing a text node in place. While an edit lasts the node is hidden
// from the canvas and edited in an overlay; each keystroke is written to the document as an
// uncommitted update, and ending the edit decides what, if anything, enters the history.

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace zuv::canvas {

inline constexpr const char* kTextEditHistoryLabel = "editor.annotation.change";

// The document side of an edit; the project store implements it.
class TextEditDocument {
  public:
    virtual ~TextEditDocument() = default;
    // The node's current text, nullopt when there is no such text node.
    virtual std::optional<QString> textOf(const std::string& id) const = 0;
    // Writes the text without a history entry; the node re-measures.
    virtual void updateUncommittedText(const std::string& id, const QString& text) = 0;
    // Commits the node's text as one history entry under `label`.
    virtual void commitText(const std::string& id, const QString& text,
                            const std::string& label) = 0;
    // Removes the node as one history entry under `label`.
    virtual void removeNode(const std::string& id, const std::string& label) = 0;
};

// Given by the text tool when the node was placed just now: its own commit of the placement,
// and the roll-back that takes the node away again without a history entry.
struct TextEditPlacement {
    std::function<void()> commitPlacement;
    std::function<void()> cancelPlacement;
};

enum class TextEditOutcome {
    NotEditing,         // endTextEdit without an edit
    Unchanged,          // nothing committed
    Committed,          // text committed as kTextEditHistoryLabel
    PlacementCommitted, // new node: its placement committed with the text
    Removed,            // empty text: existing node removed as kTextEditHistoryLabel
    RolledBack,         // empty text: new node taken away without history
};

class TextEditController {
  public:
    explicit TextEditController(TextEditDocument& document) : document_(document) {}

    // Starts editing `id`; false when the node has no text to edit. An edit in progress on
    // another node is ended first with its last text.
    bool beginTextEdit(const std::string& id, std::optional<TextEditPlacement> placement = {});
    void updateTextEdit(const QString& text);
    TextEditOutcome endTextEdit(const QString& text);
    std::optional<std::string> getEditingTextId() const;
    // The canvas skips painting this node while the overlay shows it.
    bool isHiddenWhileEditing(const std::string& id) const;

  private:
    TextEditDocument& document_;
    std::optional<std::string> id_;
    QString original_;
    QString lastWritten_;
    std::optional<TextEditPlacement> placement_;
};

} // namespace zuv::canvas
