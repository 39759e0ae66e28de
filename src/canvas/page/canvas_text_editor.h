#pragma once
// The in-place text editor of the page canvas: a transparent child of the canvas widget laid
// over a text node at its position, zoom and rotation, drawing the edited text with the
// painter's own layout and glyph outlines (so that what is typed looks as the canvas will
// draw it) while the stage hides the node. Caret, selection, word and line moves, the plain
// text clipboard, undo inside the edit and input methods (composition shown inline,
// underlined; commit strings inserted) are its own; every change of the text is handed to
// the edit controller (canvas/text/text_edit.h) as an uncommitted update, and the controller's
// commit rules decide what enters the history when the edit ends (Escape, Ctrl+Enter, a
// press on the canvas outside the editor, or a lost focus).
//
// Vertical text is edited in its columns (Up/Down along a column, Left/Right across
// columns); text on a path with the caret on the placed characters (one run: Home/End, no
// line moves).
//
// Lives on the UI thread; the store, canvas, view and interaction must outlive it.

#include "canvas_text_buffer.h"
#include "canvas_text_caret.h"

#include "canvas/text/text_edit.h"
#include "document/document.h"

#include <QHash>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zuv::doc::store {
class ProjectStore;
}

namespace zuv::canvas {

class CanvasInteraction;
class PageCanvas;
class PageCanvasView;

class CanvasTextEditor : public QWidget {
    Q_OBJECT
  public:
    // Shows an uncommitted document (the text tool's drawing preview); false when refused.
    using Writer = std::function<bool(doc::DocumentPtr)>;

    CanvasTextEditor(doc::store::ProjectStore& store, PageCanvas& canvas, PageCanvasView& view,
                     CanvasInteraction& interaction);
    ~CanvasTextEditor() override;

    // Starts editing the text node `id` of the shown page with its text selected (a node
    // placed just now: empty, caret at the start). Updates go through `writer` when given,
    // else into the page editor without an entry. False when `id` is not a text node.
    bool begin(const std::string& id, std::optional<TextEditPlacement> placement = {},
               Writer writer = {});
    // Ends the edit with its text (a running composition is dropped); NotEditing when none.
    TextEditOutcome finish();
    bool isEditing() const { return editing_; }
    std::optional<std::string> editingId() const { return controller_.getEditingTextId(); }

    const TextEditBuffer& buffer() const { return buffer_; }
    const QString& preedit() const { return preedit_; }
    // The caret segment in widget pixels.
    QLineF caretLine() const;
    // Offset under a point of this widget.
    int offsetAt(QPointF widgetPoint) const;
    // node-local pixels -> widget pixels.
    QTransform localToWidget() const { return toWidget_; }
    const TextEditLayout* layout() const { return layout_.get(); }
    void setCaretBlinking(bool on);
    // Lays out and repaints at once (benchmarks).
    void relayoutNow();

  signals:
    void finished(zuv::canvas::TextEditOutcome outcome);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  public:
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  private:
    class Document;
    bool handlesKey(const QKeyEvent* event) const;
    void moveCaret(int offset, bool extend);
    void changed();
    void relayout();
    void place();
    void copy() const;
    void paste();
    int toShown(int offset) const;
    int fromShown(int offset) const;
    const doc::Node* node() const;
    QPainterPath linePath(const QString& line);

    doc::store::ProjectStore& store_;
    PageCanvas& canvas_;
    PageCanvasView& view_;
    CanvasInteraction& ix_;
    std::unique_ptr<Document> document_;
    TextEditController controller_;
    Writer writer_;
    std::string pageId_, nodeId_;
    doc::DocumentPtr shown_; // what the last write showed

    bool editing_ = false;
    TextEditBuffer buffer_;
    QString preedit_;
    int preeditCaret_ = 0;
    std::optional<double> goal_;
    std::unique_ptr<TextEditLayout> layout_;
    QTransform toWidget_;
    QHash<QString, QPainterPath> linePaths_; // glyph outlines of lines at the origin
    QFont linePathFont_;

    QTimer blink_;
    bool caretShown_ = true;
    bool blinking_ = true;
};

} // namespace zuv::canvas
