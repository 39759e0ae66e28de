#pragma once
// The text of an in-place edit with its caret, selection and undo steps, apart from any
// widget: what keys and the clipboard do to the string. Offsets are UTF-16 indexes into
// text(); every caret move lands on a grapheme boundary, so a surrogate pair or a combining
// sequence is never split. Qt Core only.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <vector>

namespace zuv::canvas {

// The longest text an edit holds, in UTF-16 units (4 MiB of text): pasting or typing past it
// inserts what fits.
inline constexpr int kMaxEditTextLength = 2 * 1024 * 1024;

// Plain text from the clipboard's bytes: invalid UTF-8 sequences become U+FFFD, line ends
// become "\n", NUL and other control characters but tab are dropped.
QString pastedText(const QByteArray& utf8);
// The same cleaning for text that is already a string (the clipboard's own conversion).
QString cleanPastedText(const QString& text);

class TextEditBuffer {
  public:
    explicit TextEditBuffer(QString text = {});

    const QString& text() const { return text_; }
    int caret() const { return caret_; }
    int anchor() const { return anchor_; }
    bool hasSelection() const { return caret_ != anchor_; }
    int selectionStart() const { return std::min(caret_, anchor_); }
    int selectionEnd() const { return std::max(caret_, anchor_); }
    QString selectedText() const;

    // Clamped to the text and snapped back to a grapheme boundary; with `extend` the anchor
    // stays, else it follows.
    void setCaret(int position, bool extend = false);
    void selectAll();
    void selectWordAt(int position);

    // Replaces the selection (or inserts at the caret); the caret ends after the insertion.
    // Text past kMaxEditTextLength is cut. False when nothing changed.
    bool insert(const QString& text);
    // Deletes the selection, else the grapheme (or with `word` the word) before / after.
    bool deleteBackward(bool word = false);
    bool deleteForward(bool word = false);
    // Removes the selection and answers it (for cut).
    QString takeSelection();

    // Undo inside the edit: typing runs merge into one step; any caret move ends a run.
    bool undo();
    bool redo();
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }

    int previousGrapheme(int position) const;
    int nextGrapheme(int position) const;
    // Word starts to the left and word ends to the right (Ctrl+Left / Ctrl+Right).
    int previousWordStart(int position) const;
    int nextWordEnd(int position) const;
    // Start and end of the paragraph (between line feeds) holding `position`.
    int paragraphStart(int position) const;
    int paragraphEnd(int position) const;

  private:
    enum class Step { None, Typing, Deleting, Other };
    struct State {
        QString text;
        int caret = 0, anchor = 0;
    };
    void record(Step step);
    bool replace(int from, int to, const QString& with, Step step);
    int snap(int position) const;

    QString text_;
    int caret_ = 0, anchor_ = 0;
    std::vector<State> undo_, redo_;
    Step last_ = Step::None;
};

} // namespace zuv::canvas
