/*
 * Runs one text edit at a time in a field that is reused and hidden in between. begin() opens the
 * session with the controller and loads the node's text, typing flows through onTextChanged() to
 * the controller, and finish() hands over the final text. editing_ marks the session, during which
 * node_ is set; loading_ silences change signals caused by the code itself. Styling comes before
 * placing, because the field's size is measured from the styled text.
 */
#include "text_overlay_editor.h"

#include "canvas/text/text_measurer.h"
#include "document/paint/colour.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace zuv::shell {

namespace {

// The field's colour: the node's solid fill, black when it has none a field can show.
QColor textColour(const doc::Node& node) {
    const doc::Json* fill = node.get("fill");
    if (fill && fill->is_string())
        if (auto c = doc::paint::parseColour(fill->get<std::string>()))
            return QColor(c->r, c->g, c->b, std::clamp(int(std::lround(c->a * 255)), 0, 255));
    return Qt::black;
}

} // namespace

TextOverlayEditor::TextOverlayEditor(canvas::TextEditController& controller, QWidget* stage)
    : QTextEdit(stage), controller_(controller) {
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    // Qt's default margin would shift the text away from the corner of the node's box.
    document()->setDocumentMargin(0);
    hide();
    connect(this, &QTextEdit::textChanged, this, &TextOverlayEditor::onTextChanged);
}

// With zoom 2 and pan (10, 20), a node at (100, 50) sized 80 x 30 lands at (210, 120) sized 160 x
// 60. Negative sizes count as zero.
QRectF TextOverlayEditor::stageRect(const doc::Node& node, const canvas::Viewport& viewport) {
    const double z = viewport.zoom;
    return QRectF(node.x() * z + viewport.panX, node.y() * z + viewport.panY,
                  std::max(0.0, node.width()) * z, std::max(0.0, node.height()) * z);
}

bool TextOverlayEditor::begin(doc::NodePtr node, const canvas::Viewport& viewport,
                              std::optional<canvas::TextEditPlacement> placement) {
    // A running edit is ended first, even if the new node is then null or refused.
    if (editing_) finish();
    if (!node || !controller_.beginTextEdit(node->id(), std::move(placement))) return false;
    node_ = std::move(node);
    style_ = canvas::readTextStyle(*node_);
    viewport_ = viewport;
    editing_ = true;
    // Loading text and changing formats both emit textChanged, which must not reach the controller
    // as typing.
    loading_ = true;
    setPlainText(style_.text);
    lastText_ = style_.text;
    applyStyle();
    loading_ = false;
    place();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return true;
}

void TextOverlayEditor::setViewport(const canvas::Viewport& viewport) {
    // Without an edit node_ is null, and applyStyle() and place() dereference it.
    if (!editing_) return;
    viewport_ = viewport;
    loading_ = true;
    applyStyle();
    loading_ = false;
    place();
}

void TextOverlayEditor::applyStyle() {
    // A zero, negative, NaN or infinite zoom is replaced by 1 for all style sizes.
    const double z = viewport_.zoom > 0 && std::isfinite(viewport_.zoom) ? viewport_.zoom : 1;
    QFont font = canvas::fontForStyle(style_);
    // Size 16 at zoom 1.5 gives 24 pixels. The minimum of 1 is needed because Qt does not accept a
    // pixel size of zero.
    font.setPixelSize(std::max(1, int(std::lround(style_.fontSize * z))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, style_.letterSpacing * z);
    setFont(font);
    document()->setDefaultFont(font);

    const QColor colour = textColour(*node_);
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);

    // Line step, alignment and paragraph spacing on every paragraph; new paragraphs take
    // the format of the one they split from.
    QTextBlockFormat block;
    block.setLineHeight(canvas::lineStepOf(style_) * z, QTextBlockFormat::FixedHeight);
    block.setBottomMargin(style_.paragraphSpacing * z);
    block.setAlignment(style_.align == "center"  ? Qt::AlignHCenter
                       : style_.align == "right" ? Qt::AlignRight
                                                 : Qt::AlignLeft);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(block);
    QTextCharFormat chars;
    chars.setFont(font);
    chars.setForeground(colour);
    all.mergeCharFormat(chars);
    // Merging over the selection formats existing characters only; this sets the format for text
    // typed next, which matters when the document is empty.
    setCurrentCharFormat(chars);
}

void TextOverlayEditor::place() {
    const QRectF box = stageRect(*node_, viewport_);
    // A box width of zero or less means the text is not wrapped and sets its own width.
    const bool autoWidth = style_.boxWidth <= 0;
    // Set before the document is measured, since wrapping changes its size.
    setLineWrapMode(autoWidth ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    // The field grows with its text (auto width, or more lines than the box holds).
    const QSizeF ideal = document()->size();
    // In auto width, a 50 pixel box with text 70.4 wide becomes 73: two pixels are added, then
    // rounded up. A fixed width never grows.
    const int width =
        int(std::ceil(autoWidth ? std::max(box.width(), ideal.width() + 2) : box.width()));
    const int height = int(std::ceil(std::max(box.height(), ideal.height())));
    // At least 4 pixels each way, so an empty node without size still gets a visible field.
    setGeometry(int(std::floor(box.x())), int(std::floor(box.y())), std::max(width, 4),
                std::max(height, 4));
}

void TextOverlayEditor::onTextChanged() {
    if (!editing_ || loading_) return;
    const QString text = toPlainText();
    // textChanged also fires for format changes, so only a real difference in text is passed on.
    if (text != lastText_) {
        lastText_ = text;
        controller_.updateTextEdit(text);
    }
    place();
}

canvas::TextEditOutcome TextOverlayEditor::finish() {
    if (!editing_) return canvas::TextEditOutcome::NotEditing;
    // Cleared first because hiding a focused field triggers focusOutEvent(), which would otherwise
    // call finish() again.
    editing_ = false;
    const canvas::TextEditOutcome outcome = controller_.endTextEdit(toPlainText());
    hide();
    // Released before the signal, so a handler that begins a new edit does not have its node
    // dropped afterwards.
    node_.reset();
    emit finished(outcome);
    return outcome;
}

void TextOverlayEditor::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Escape ends the edit exactly as Ctrl+Enter does, handing over the current text. Plain Enter
    // goes on to QTextEdit and starts a new paragraph.
    if (editing_ &&
        (event->key() == Qt::Key_Escape || (enter && event->modifiers() & Qt::ControlModifier))) {
        finish();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TextOverlayEditor::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A popup (context menu, input method window) taking focus for a moment is not the end.
    if (editing_ && event->reason() != Qt::PopupFocusReason) finish();
}

} // namespace zuv::shell
