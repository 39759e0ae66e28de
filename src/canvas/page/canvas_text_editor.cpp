/*
 * Edits a text node in place: a child widget over the canvas takes keys, mouse and input-method
 * events, applies them to a text buffer and draws the text, selection and caret itself. begin()
 * takes the shown page, hides the node on the stage and shows the widget; finish() hands the
 * buffer's text to the controller and undoes that. In between, changed() sends the buffer out as
 * an uncommitted write, which replaces the shown page, and then lays the text out again. Two
 * offset spaces meet here: the buffer's, and the layout's, which also counts the composition
 * inserted at the caret.
 */
#include "canvas_text_editor.h"

#include "canvas_interaction.h"
#include "page_canvas.h"
#include "page_canvas_view.h"

#include "canvas/viewport/page_tree.h"
#include "canvas/viewport/selection.h"
#include "document/edit/structure_edits.h"
#include "document/geometry.h"
#include "document/paint/colour.h"
#include "document/store/project_store.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

QColor colourOf(const doc::Json* value, QColor fallback) {
    if (value && value->is_string())
        if (auto c = doc::paint::parseColour(value->get<std::string>()))
            return QColor(c->r, c->g, c->b, std::clamp(int(std::lround(c->a * 255)), 0, 255));
    // A gradient shows its first stop while typing.
    if (value && value->is_object())
        if (const doc::Json* stops = doc::field(*value, "stops");
            stops && stops->is_array() && !stops->empty() && (*stops)[0].is_object())
            return colourOf(doc::field((*stops)[0], "color"), fallback);
    return fallback;
}

// Copies the page and swaps in the node wherever the id matches. The page passed in stays
// untouched, so whoever still holds it keeps the old text; with no matching id the result is an
// unchanged copy.
doc::DocumentPtr withNode(const doc::PageDocument& page, const doc::NodePtr& node) {
    auto next = std::make_shared<doc::PageDocument>(page);
    for (doc::NodePtr& n : next->nodes)
        if (n->id() == node->id()) n = node;
    return next;
}

} // namespace

// The document side of the controller: the shown page through the writer or the store.
class CanvasTextEditor::Document final : public TextEditDocument {
  public:
    explicit Document(CanvasTextEditor& editor) : e_(editor) {}

    std::optional<QString> textOf(const std::string& id) const override {
        // Falls back to the interaction's document when no page has been taken for an edit.
        const doc::DocumentPtr page = e_.shown_ ? e_.shown_ : e_.ix_.document();
        const doc::Node* n = page ? page->find(id) : nullptr;
        if (!n || n->kind() != doc::NodeKind::Text) return std::nullopt;
        return QString::fromStdString(n->string("text"));
    }
    void updateUncommittedText(const std::string& id, const QString& text) override {
        write(id, text, std::nullopt);
    }
    void commitText(const std::string& id, const QString& text, const std::string& label) override {
        write(id, text, label);
    }
    void removeNode(const std::string& id, const std::string& label) override {
        // Starts from the shown page, so text written but not yet committed is part of what the
        // removal is applied to.
        const doc::DocumentPtr page = e_.shown_;
        if (!page) return;
        auto removed = doc::edit::removeIds(*page, {id});
        if (!removed.ok()) return;
        auto next = std::make_shared<const doc::PageDocument>(removed->doc);
        e_.store_.editPage(e_.pageId_, [&](doc::history::PageEditor& ed) {
            return ed.setDoc(next, {.commit = true, .name = label});
        });
        sync();
    }

  private:
    // A missing label means an uncommitted write. With a writer set, such a write goes to the
    // writer and never to the store; a labelled one goes to the store even then.
    void write(const std::string& id, const QString& text, std::optional<std::string> label) {
        const doc::DocumentPtr page = e_.shown_;
        const doc::Node* n = page ? page->find(id) : nullptr;
        if (!n) return;
        doc::DocumentPtr next = page;
        // Equal text leaves `next` pointing at `page`, and the code below uses that identity to
        // tell whether there is anything to set.
        if (QString::fromStdString(n->string("text")) != text) {
            doc::NodePtr edited = n->with({{"text", text.toStdString()}});
            if (!edited) return;
            next = withNode(*page, edited);
        }
        if (e_.writer_ && !label) {
            // The shown page moves on only if the writer accepts the new one; otherwise the next
            // write starts from the old page again.
            if (next != page && e_.writer_(next)) e_.shown_ = next;
            return;
        }
        e_.store_.editPage(e_.pageId_, [&](doc::history::PageEditor& ed) -> Result<bool> {
            // The text is set without committing and then committed by name. If the text is
            // already there, only the commit runs, which gives earlier uncommitted writes their
            // label.
            if (next != page) {
                auto r = ed.setDoc(next, {.commit = false, .name = {}});
                if (!r.ok()) return r;
            }
            return label ? ed.commit(*label) : Result<bool>(true);
        });
        sync(!label);
    }
    // The interaction shows what the page editor now holds (laid out by its filter); a
    // keystroke's uncommitted text as a preview.
    void sync(bool uncommitted = false) {
        // The page is read back from the store instead of keeping the one just built, so shown_
        // follows what the store holds even when the edit failed. If the page is no longer open,
        // shown_ stays as it was.
        const doc::store::OpenDocument* open = e_.store_.active();
        const doc::store::StorePage* page = open ? open->page(e_.pageId_) : nullptr;
        if (!page) return;
        e_.shown_ = page->doc();
        if (uncommitted)
            e_.ix_.showEditedDocument(e_.pageId_, e_.shown_);
        else
            e_.ix_.showDocument(e_.pageId_, e_.shown_);
    }

    CanvasTextEditor& e_;
};

// The widget is a child of the view and starts hidden. document_ keeps a reference to the editor
// and controller_ is built on document_, so document_ has to be declared before controller_.
CanvasTextEditor::CanvasTextEditor(doc::store::ProjectStore& store, PageCanvas& canvas,
                                   PageCanvasView& view, CanvasInteraction& interaction)
    : QWidget(&view), store_(store), canvas_(canvas), view_(view), ix_(interaction),
      document_(std::make_unique<Document>(*this)), controller_(*document_) {
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // The widget paints no background of its own, so the canvas stays visible behind the text.
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // Without tracking, move events arrive only while a button is held, which is all that drag
    // selection needs.
    setMouseTracking(false);
    hide();
    view_.installEventFilter(this);
    blink_.setInterval(530);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caretShown_ = !caretShown_;
        update();
    });
    // Scrolling or zooming moves the text on screen but does not change its layout, so placing the
    // widget again is enough.
    connect(&ix_, &CanvasInteraction::viewChanged, this, [this] {
        if (editing_) place();
    });
}

// Defaulted here because Document is a complete type only in this file, and deleting it needs the
// complete type.
CanvasTextEditor::~CanvasTextEditor() = default;

// Looked up afresh on each call, since a write replaces shown_. The pointer is good only while
// that page is held, so do not keep it across changed().
const doc::Node* CanvasTextEditor::node() const {
    return shown_ ? shown_->find(nodeId_) : nullptr;
}

bool CanvasTextEditor::begin(const std::string& id, std::optional<TextEditPlacement> placement,
                             Writer writer) {
    // One edit at a time: a running one is ended first, before its shown_, nodeId_ and writer_ are
    // overwritten.
    if (editing_) finish();
    // The page, its id and the writer are set before the controller starts, because Document reads
    // all three when the controller calls it.
    shown_ = ix_.document();
    pageId_ = ix_.pageId();
    const bool placedNow = placement.has_value();
    writer_ = std::move(writer);
    if (!controller_.beginTextEdit(id, std::move(placement))) {
        writer_ = {};
        return false;
    }
    nodeId_ = id;
    editing_ = true;
    buffer_ = TextEditBuffer(QString::fromStdString(node()->string("text")));
    if (!placedNow) buffer_.selectAll(); // typing replaces what was there
    preedit_.clear();
    goal_.reset();
    linePaths_.clear();
    // The stage leaves the node out while this widget draws it, so the text does not appear twice;
    // finish() clears the id again.
    canvas_.stage().setHiddenNodeId(id);
    relayout();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    caretShown_ = true;
    if (blinking_) blink_.start();
    return true;
}

TextEditOutcome CanvasTextEditor::finish() {
    if (!editing_) return TextEditOutcome::NotEditing;
    // Cleared first, because the steps below can call back in: hiding the widget or moving the
    // focus raises focusOutEvent, and resetting the input method can send an event. Both handlers
    // do nothing once this is false.
    editing_ = false;
    blink_.stop();
    preedit_.clear();
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
    // Only the buffer's text is handed over, so an unfinished composition is dropped. The writer
    // is released after this call, so an uncommitted write made during it still goes through the
    // writer.
    const TextEditOutcome outcome = controller_.endTextEdit(buffer_.text());
    writer_ = {};
    canvas_.stage().setHiddenNodeId({});
    hide();
    // The document is fetched again because ending the edit may have replaced it. The node ends up
    // selected unless it is gone, was removed or the edit was rolled back.
    if (const doc::DocumentPtr doc = ix_.document();
        doc && doc->find(nodeId_) && outcome != TextEditOutcome::Removed &&
        outcome != TextEditOutcome::RolledBack) {
        viewport::PageTree tree(*doc);
        ix_.setSelection(viewport::selectExactly({}, tree, {nodeId_}));
    }
    shown_.reset();
    layout_.reset();
    view_.setFocus(Qt::OtherFocusReason);
    // Emitted last, when editing_ is false and the page and layout are released, so a slot sees
    // the editor at rest.
    emit finished(outcome);
    return outcome;
}

// Switching blinking off leaves the caret steadily visible, not hidden in whichever phase the
// timer had reached.
void CanvasTextEditor::setCaretBlinking(bool on) {
    blinking_ = on;
    caretShown_ = true;
    if (!on)
        blink_.stop();
    else if (editing_)
        blink_.start();
    update();
}

// --- Layout and place ----------------------------------------------------------------

int CanvasTextEditor::toShown(int offset) const {
    // Buffer offset to layout offset. With the caret at 3 and a composition of 2 units, 3 stays 3,
    // the composition's start, and 4 becomes 6.
    return offset <= buffer_.caret() ? offset : offset + int(preedit_.size());
}

// The reverse of toShown(), with every offset inside the composition folded onto the caret. With
// the caret at 3 and 2 units composed, 4 and 5 both give 3, and 6 gives 4.
int CanvasTextEditor::fromShown(int offset) const {
    const int c = buffer_.caret(), n = int(preedit_.size());
    return offset <= c ? offset : offset >= c + n ? offset - n : c;
}

// Lays out the buffer's text with the composition inserted at the caret; the composition lives
// only in this layout and not in the node. If the node cannot be found, the previous layout stays.
void CanvasTextEditor::relayout() {
    const doc::Node* n = node();
    if (!n) return;
    TextStyle style = readTextStyle(*n);
    QString shown = buffer_.text();
    shown.insert(buffer_.caret(), preedit_);
    style.text = shown;
    layout_ = std::make_unique<TextEditLayout>(style, readTextPath(*n));
    // Cached outlines are keyed by the line's text alone, so they must go when the font changes or
    // old glyphs would be drawn.
    if (layout_->font() != linePathFont_) {
        linePaths_.clear();
        linePathFont_ = layout_->font();
    }
    place();
}

void CanvasTextEditor::relayoutNow() {
    relayout();
    repaint();
}

// Works out toWidget_, the map from node-local pixels to widget pixels, and the widget's
// rectangle. Painting, hit testing and the input-method rectangle all depend on it, so it runs
// after each layout and each view change.
void CanvasTextEditor::place() {
    const doc::Node* n = node();
    if (!n || !layout_) return;
    // The box the text will take once measured, turned as the node turns.
    const TextSize size = layout_->size();
    // The node's stored size can lag behind the text being typed, so the measured size is put on a
    // temporary node used only for the mapping.
    doc::NodePtr sized = n->withNumbers({{"width", size.width}, {"height", size.height}});
    const doc::Node& box = sized ? *sized : *n;
    auto stage = [&](double x, double y) {
        const doc::Point p = doc::localToPage(box, {x, y});
        return ix_.toScreenPoint(p);
    };
    // The map is affine, so three points fix it: the origin and the steps to (1,0) and (0,1). At
    // zoom 2, unturned, with the origin at (100,50), the steps are (2,0) and (0,2), and local
    // (10,5) lands at (120,60).
    const QPointF o = stage(0, 0), ux = stage(1, 0) - o, uy = stage(0, 1) - o;
    const QTransform toStage(ux.x(), ux.y(), uy.x(), uy.y(), o.x(), o.y());
    const double step = layout_->layout().lineStep;
    // Room for the caret and for glyphs that overhang the box: a line step of 40 gives 10, a step
    // of 10 gives the minimum of 4. The height is at least one step, so empty text still has space
    // for a caret.
    const double margin = std::max(4.0, step * 0.25);
    QRectF local(-margin, -margin, std::max(size.width, 1.0) + 2 * margin,
                 std::max(size.height, step) + 2 * margin);
    // Characters on a path can lie outside the node's box, so the area also takes in each
    // character's span, and the caret at 0, which alone counts when the text is empty.
    if (layout_->kind() == TextEditLayout::Kind::Path) {
        QRectF glyphs = layout_->caret(0).p1() == layout_->caret(0).p2()
                            ? QRectF()
                            : QRectF(layout_->caret(0).p1(), layout_->caret(0).p2()).normalized();
        for (const QPolygonF& s : layout_->spans(0, int(buffer_.text().size() + preedit_.size())))
            glyphs |= s.boundingRect();
        local |= glyphs.adjusted(-margin, -margin, margin, margin);
    }
    // Clipping to the view, plus one pixel, keeps the widget from growing with the zoom. Text
    // scrolled wholly out of view leaves a single pixel, so the geometry is never empty.
    QRect area = toStage.mapRect(local).toAlignedRect() & view_.rect().adjusted(-1, -1, 1, 1);
    if (area.isEmpty()) area = QRect(0, 0, 1, 1);
    // The left factor applies first: local to view, then view to widget. With the area at (90,40),
    // the view point (120,60) becomes (30,20).
    toWidget_ = toStage * QTransform::fromTranslate(-area.x(), -area.y());
    if (area != geometry()) setGeometry(area);
    update();
    if (QInputMethod* im = QGuiApplication::inputMethod(); im && hasFocus())
        im->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImAnchorPosition);
}

QLineF CanvasTextEditor::caretLine() const {
    if (!layout_) return {};
    // toShown() gives where the composition starts, and preeditCaret_ adds the input method's own
    // cursor position inside it.
    return toWidget_.map(layout_->caret(toShown(buffer_.caret()) + preeditCaret_));
}

int CanvasTextEditor::offsetAt(QPointF widgetPoint) const {
    if (!layout_) return 0;
    bool invertible = false;
    const QTransform back = toWidget_.inverted(&invertible);
    // A map that flattens the text to a line or a point cannot be reversed, so the caret stays
    // where it is.
    if (!invertible) return buffer_.caret();
    return fromShown(layout_->hit(back.map(widgetPoint)));
}

// Outlines are made with the baseline at the origin, so an unchanged line is reused wherever it
// moves to. The cache is emptied as a whole once it passes 4096 lines.
QPainterPath CanvasTextEditor::linePath(const QString& line) {
    auto it = linePaths_.find(line);
    if (it != linePaths_.end()) return *it;
    if (linePaths_.size() > 4096) linePaths_.clear();
    QPainterPath p;
    p.addText(QPointF(0, 0), layout_->font(), line);
    return *linePaths_.insert(line, p);
}

void CanvasTextEditor::paintEvent(QPaintEvent*) {
    const doc::Node* n = node();
    if (!editing_ || !n || !layout_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(toWidget_);
    const TextStyle& style = layout_->style();
    const TextLayout& lines = layout_->layout();
    const QColor fill = colourOf(n->get("fill"), Qt::black);
    const double opacity = std::clamp(n->number("opacity", 1), 0.0, 1.0);

    // Selection behind the text.
    if (buffer_.hasSelection() && preedit_.isEmpty()) {
        QColor band = palette().color(QPalette::Highlight);
        band.setAlpha(90);
        for (const QPolygonF& s :
             layout_->spans(toShown(buffer_.selectionStart()), toShown(buffer_.selectionEnd()))) {
            QPainterPath area;
            area.addPolygon(s);
            p.fillPath(area, band);
        }
    }

    // The glyphs as the painter makes them: per line for horizontal text (only lines in
    // view, outlines kept between keystrokes), else the whole geometry.
    QPainterPath glyphs, underline;
    if (layout_->kind() == TextEditLayout::Kind::Lines) {
        bool invertible = false;
        // The widget's rectangle in local pixels, against which lines are skipped. If the map has
        // no inverse, no line is skipped.
        const QRectF visible = toWidget_.inverted(&invertible).mapRect(QRectF(rect()));
        const double thickness = std::max(1.0, std::round(0.07 * style.fontSize));
        for (size_t i = 0; i < lines.lines.size(); ++i) {
            const double top = lines.lineOffsets[i];
            if (invertible && (top > visible.bottom() || top + lines.lineStep < visible.top()))
                continue;
            const QPointF at(layout_->lineX(i), layout_->baselineOf(i));
            glyphs.addPath(linePath(lines.lines[i]).translated(at));
            if (style.underline && lines.widths[i] > 0)
                underline.addRect(QRectF(at.x(), at.y() + 3, lines.widths[i], thickness));
        }
    } else {
        TextGeometry g = textGeometry(style, lines, readTextPath(*n), layout_->size().width);
        glyphs = g.glyphs;
        underline = g.underline;
    }
    p.setOpacity(opacity);
    // Unturned, unstroked lines go through the glyph cache, which is what keeps a keystroke
    // in a long text within a frame; the outlines above stay for turned or stroked text.
    if (layout_->kind() == TextEditLayout::Kind::Lines && toWidget_.type() <= QTransform::TxScale &&
        style.strokeWidth <= 0) {
        p.setPen(fill);
        p.setFont(layout_->font());
        bool invertible = false;
        const QRectF visible = toWidget_.inverted(&invertible).mapRect(QRectF(rect()));
        for (size_t i = 0; i < lines.lines.size(); ++i) {
            const double top = lines.lineOffsets[i];
            if (invertible && (top > visible.bottom() || top + lines.lineStep < visible.top()))
                continue;
            p.drawText(QPointF(layout_->lineX(i), layout_->baselineOf(i)), lines.lines[i]);
        }
        // Emptied so that fillPath() below does not draw the text a second time; the underline is
        // separate and still gets filled.
        glyphs = QPainterPath();
    }
    // The stroke goes under the fill, which covers its inner half: with a width of 4, about 2
    // pixels show outside the glyph.
    if (style.strokeWidth > 0) {
        QPen pen(colourOf(n->get("stroke"), Qt::transparent), style.strokeWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(glyphs, pen);
    }
    p.fillPath(glyphs, fill);
    p.fillPath(underline, fill);
    p.setOpacity(1);

    // The composition, underlined where it sits.
    if (!preedit_.isEmpty()) {
        const int from = buffer_.caret();
        QPen pen(fill, std::max(1.0, style.fontSize * 0.05));
        pen.setCosmetic(false);
        p.setPen(pen);
        // Draws the edge between the third and fourth corners of each span; a polygon with fewer
        // corners is skipped.
        for (const QPolygonF& s : layout_->spans(from, from + int(preedit_.size())))
            if (s.size() >= 4) p.drawLine(s[3], s[2]);
    }

    // caretLine() is already in widget pixels, so the transform is dropped and the pen stays 1.5
    // wide at any zoom. A fill with alpha below 40 would give an invisible caret, so black is
    // used; otherwise the fill's colour is drawn opaque.
    if (caretShown_ && !buffer_.hasSelection()) {
        p.resetTransform();
        QPen pen(fill.alpha() < 40 ? QColor(Qt::black) : QColor(fill.rgb()), 1.5);
        p.setPen(pen);
        p.drawLine(caretLine());
    }
}

// --- Input -------------------------------------------------------------------------

bool CanvasTextEditor::handlesKey(const QKeyEvent* e) const {
    static const QKeySequence::StandardKey kKeys[] = {
        QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
        QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord, QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord, QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord, QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument, QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument};
    for (QKeySequence::StandardKey k : kKeys)
        if (e->matches(k)) return true;
    switch (e->key()) {
    case Qt::Key_Escape: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Backspace:
    case Qt::Key_Delete: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up:
    case Qt::Key_Down: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Tab:
        return true;
    default:
        break;
    }
    // Shift and the keypad flag do not stop a key from being typing. A letter with Ctrl does not
    // count unless it matched a standard key above, which leaves it to the window's shortcuts.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return !e->text().isEmpty() && e->text().front().isPrint() && mods == Qt::NoModifier;
}

bool CanvasTextEditor::event(QEvent* event) {
    // Keys the edit uses are not the window's shortcuts (undo, select all, tool keys) while
    // it lasts.
    if (event->type() == QEvent::ShortcutOverride && editing_ &&
        handlesKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press to this widget
        // instead of firing a shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool CanvasTextEditor::eventFilter(QObject* watched, QEvent* event) {
    // A press on the canvas outside the editor ends the edit before the canvas sees it.
    if (watched == &view_ && editing_ && event->type() == QEvent::MouseButtonPress) finish();
    // The press is not consumed, so the same click goes on to the canvas after the edit has ended.
    return QWidget::eventFilter(watched, event);
}

// For moves that leave the text alone: no new layout, just a repaint with the caret shown at once.
// It does not touch goal_; callers decide whether that survives.
void CanvasTextEditor::moveCaret(int offset, bool extend) {
    buffer_.setCaret(offset, extend);
    caretShown_ = true;
    update();
    if (QInputMethod* im = QGuiApplication::inputMethod(); im && hasFocus())
        im->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImAnchorPosition);
}

// The controller comes first, because its write replaces shown_ and relayout() reads the node's
// style from there.
void CanvasTextEditor::changed() {
    controller_.updateTextEdit(buffer_.text());
    caretShown_ = true;
    goal_.reset();
    relayout();
}

void CanvasTextEditor::copy() const {
    if (buffer_.hasSelection())
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(buffer_.selectedText());
}

void CanvasTextEditor::paste() {
    QClipboard* c = QGuiApplication::clipboard();
    const QMimeData* data = c ? c->mimeData() : nullptr;
    if (!data || !data->hasText()) return;
    // The bytes themselves when offered, so that invalid UTF-8 is replaced here, not by a
    // conversion that may drop it silently.
    const QByteArray raw = data->data(QStringLiteral("text/plain;charset=utf-8"));
    const QString text = raw.isEmpty() ? cleanPastedText(data->text()) : pastedText(raw);
    if (!text.isEmpty() && buffer_.insert(text)) changed();
}

void CanvasTextEditor::keyPressEvent(QKeyEvent* e) {
    if (!editing_) return QWidget::keyPressEvent(e);
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool columns = layout_ && layout_->kind() == TextEditLayout::Kind::Columns;
    const int caret = buffer_.caret();
    const int n = int(buffer_.text().size());
    // Only Up and Down carry this on. It holds the caret's position across lines, so passing
    // through a short line and on to a long one returns to the original place.
    auto keepGoal = goal_;
    e->accept();
    // The order of these tests matters: Ctrl+Enter must come before plain Enter, which inserts a
    // line break, and the word deletions before plain Backspace and Delete. Escape is no cancel
    // here; it hands over the text just as Ctrl+Enter does.
    if (e->key() == Qt::Key_Escape ||
        ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
         (e->modifiers() & Qt::ControlModifier))) {
        finish();
    } else if (e->matches(QKeySequence::Undo)) {
        if (buffer_.undo()) changed();
    } else if (e->matches(QKeySequence::Redo)) {
        if (buffer_.redo()) changed();
    } else if (e->matches(QKeySequence::SelectAll)) {
        buffer_.selectAll();
        update();
    } else if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::Cut)) {
        copy();
        if (!buffer_.takeSelection().isEmpty()) changed();
    } else if (e->matches(QKeySequence::Paste)) {
        paste();
    } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
        if (buffer_.deleteBackward(true)) changed();
    } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
        if (buffer_.deleteForward(true)) changed();
    } else if (e->matches(QKeySequence::MoveToPreviousWord) ||
               e->matches(QKeySequence::SelectPreviousWord)) {
        moveCaret(buffer_.previousWordStart(caret), shift);
    } else if (e->matches(QKeySequence::MoveToNextWord) ||
               e->matches(QKeySequence::SelectNextWord)) {
        moveCaret(buffer_.nextWordEnd(caret), shift);
    } else if (e->matches(QKeySequence::MoveToStartOfDocument) ||
               e->matches(QKeySequence::SelectStartOfDocument)) {
        moveCaret(0, shift);
    } else if (e->matches(QKeySequence::MoveToEndOfDocument) ||
               e->matches(QKeySequence::SelectEndOfDocument)) {
        moveCaret(n, shift);
    } else if (e->key() == Qt::Key_Backspace) {
        if (buffer_.deleteBackward(false)) changed();
    } else if (e->key() == Qt::Key_Delete) {
        if (buffer_.deleteForward(false)) changed();
    } else if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        const int dir = e->key() == Qt::Key_Left ? -1 : 1;
        std::optional<int> to;
        // Columns run right to left, so the sign is flipped: Right asks for the previous column
        // (-1), Left for the next (+1).
        if (columns && layout_) to = layout_->columnMove(toShown(caret), -dir);
        if (to)
            moveCaret(fromShown(*to), shift);
        else if (buffer_.hasSelection() && !shift)
            moveCaret(dir < 0 ? buffer_.selectionStart() : buffer_.selectionEnd(), false);
        else if (!columns)
            moveCaret(dir < 0 ? buffer_.previousGrapheme(caret) : buffer_.nextGrapheme(caret), shift);
    } else if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        const int dir = e->key() == Qt::Key_Up ? -1 : 1;
        // On the first or last line, horizontal text jumps to the start or end of the whole text;
        // columns and paths leave the caret alone.
        std::optional<int> to = layout_ ? layout_->lineMove(toShown(caret), dir, keepGoal) : std::nullopt;
        if (to)
            moveCaret(fromShown(*to), shift);
        else if (layout_ && layout_->kind() == TextEditLayout::Kind::Lines)
            moveCaret(dir < 0 ? 0 : n, shift);
        goal_ = keepGoal;
        // Returns before the reset at the end, which would discard the goal just stored.
        return;
    } else if (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
        const bool home = e->key() == Qt::Key_Home;
        const int shown = toShown(caret);
        moveCaret(fromShown(home ? layout_->lineStart(shown) : layout_->lineEnd(shown)), shift);
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (buffer_.insert(QStringLiteral("\n"))) changed();
    } else if (e->key() == Qt::Key_Tab) {
        if (buffer_.insert(QStringLiteral("\t"))) changed();
    } else if (handlesKey(e) && !e->text().isEmpty()) {
        if (buffer_.insert(cleanPastedText(e->text()))) changed();
    } else {
        // Unused keys go on to the parent, and the early return keeps goal_, so pressing Shift
        // alone between two Up presses does not lose it.
        e->ignore();
        return;
    }
    goal_.reset();
}

void CanvasTextEditor::mousePressEvent(QMouseEvent* e) {
    if (!editing_ || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    moveCaret(offsetAt(e->position()), e->modifiers() & Qt::ShiftModifier);
    goal_.reset();
    e->accept();
}

void CanvasTextEditor::mouseMoveEvent(QMouseEvent* e) {
    if (!editing_ || !(e->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(e);
    // Extends from the anchor that the press set, so a drag selects in either direction.
    moveCaret(offsetAt(e->position()), true);
    e->accept();
}

void CanvasTextEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!editing_ || e->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(e);
    buffer_.selectWordAt(offsetAt(e->position()));
    update();
    e->accept();
}

void CanvasTextEditor::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // A popup (context menu, candidate window) taking focus for a moment is not the end.
    if (editing_ && e->reason() != Qt::PopupFocusReason) finish();
}

// --- Input methods -------------------------------------------------------------------

void CanvasTextEditor::inputMethodEvent(QInputMethodEvent* e) {
    if (!editing_) return;
    bool edited = false;
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        // The replacement range is relative to the caret and clamped to the text. With the caret
        // at 5, a start of -2 and a length of 2 select 3 to 5, which the insert then replaces.
        const int from = std::clamp(buffer_.caret() + e->replacementStart(), 0,
                                    int(buffer_.text().size()));
        const int to = std::clamp(from + e->replacementLength(), from, int(buffer_.text().size()));
        if (to > from) {
            buffer_.setCaret(from);
            buffer_.setCaret(to, true);
        }
        // Replacing a range with an empty string still counts as an edit, even if insert() reports
        // none.
        edited = buffer_.insert(cleanPastedText(e->commitString())) || to > from;
    } else if (!e->preeditString().isEmpty() && buffer_.hasSelection()) {
        edited = buffer_.insert({}); // composing replaces the selection
    }
    preedit_ = cleanPastedText(e->preeditString());
    preedit_.remove(u'\n');
    // The cursor sits at the composition's end unless the event says otherwise. It is clamped
    // because cleaning may have shortened the string.
    preeditCaret_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor) preeditCaret_ = std::clamp(a.start, 0, int(preedit_.size()));
    e->accept();
    // preedit_ is set by now, so either branch lays it out. Without a text change a new layout is
    // still needed, since the composition itself may have changed.
    if (edited)
        changed();
    else
        relayout();
}

QVariant CanvasTextEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Positions are reported relative to the caret's paragraph, matching the surrounding text
    // given below. If the paragraph starts at 3, a caret at 5 is reported as 2, and an anchor in
    // an earlier paragraph as 0.
    const int start = buffer_.paragraphStart(buffer_.caret());
    switch (query) {
    case Qt::ImEnabled:
        return editing_;
    case Qt::ImCursorRectangle: {
        const QLineF c = caretLine();
        // An upright caret has no width, so a pixel is added on each side: from (10,5) to (10,25)
        // the rectangle is 2 wide and 20 high.
        return QRectF(c.p1(), c.p2()).normalized().adjusted(-1, 0, 1, 0);
    }
    case Qt::ImFont:
        return layout_ ? QVariant(layout_->font()) : QVariant(font());
    case Qt::ImCursorPosition:
        return buffer_.caret() - start;
    case Qt::ImAnchorPosition:
        return std::clamp(buffer_.anchor() - start, 0,
                          buffer_.paragraphEnd(buffer_.caret()) - start);
    case Qt::ImSurroundingText:
        return buffer_.text().mid(start, buffer_.paragraphEnd(buffer_.caret()) - start);
    case Qt::ImCurrentSelection:
        return buffer_.selectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength:
        return kMaxEditTextLength;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

} // namespace zuv::canvas
