#pragma once
// The in-place text editor: a borderless, transparent rich-text field laid over the stage at
// a text node's place, in its font, size, spacing, alignment and colour at the current zoom,
// while the canvas hides the node. Every change is handed to the edit controller as an
// uncommitted update; the edit ends (and the controller's commit rules decide what enters
// the history) on Escape, Ctrl+Enter or when the field loses focus.
//
// Input methods work through Qt: composition text is shown in the field but is not text of
// the node until the input method commits it, and the field reports its caret rectangle so
// that candidate windows open beside the caret.

#include "canvas/render/render_options.h"
#include "canvas/text/text_edit.h"
#include "canvas/text/text_style.h"
#include "document/node.h"

#include <QTextEdit>

#include <optional>

namespace zuv::shell {

class TextOverlayEditor : public QTextEdit {
    Q_OBJECT
  public:
    TextOverlayEditor(canvas::TextEditController& controller, QWidget* stage);

    // Starts editing `node` (a text node) and shows the field over it, focused, with all its
    // text selected. False when the controller refuses (not a text node).
    bool begin(doc::NodePtr node, const canvas::Viewport& viewport,
               std::optional<canvas::TextEditPlacement> placement = {});
    // Ends the edit with the field's text and hides the field; NotEditing when none runs.
    canvas::TextEditOutcome finish();
    bool isEditing() const { return editing_; }
    // Follows the camera while the edit lasts.
    void setViewport(const canvas::Viewport& viewport);

    // Where the node's box lies on the stage (stage pixels) for a viewport.
    static QRectF stageRect(const doc::Node& node, const canvas::Viewport& viewport);

  signals:
    void finished(zuv::canvas::TextEditOutcome outcome);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void applyStyle();
    void place();
    void onTextChanged();

    canvas::TextEditController& controller_;
    doc::NodePtr node_;
    canvas::TextStyle style_;
    canvas::Viewport viewport_;
    QString lastText_;
    bool editing_ = false;
    bool loading_ = false;
};

} // namespace zuv::shell
