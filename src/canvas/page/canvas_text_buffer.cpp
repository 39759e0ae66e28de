/*
 * Holds an edited string and applies typing, deletion, caret moves and undo to it, after cleaning
 * pasted text. Insertions and deletions pass through one replace step, which snapshots the old
 * state just before it changes the text. The kind of the last step decides whether the next edit
 * joins the same undo step, and caret moves, undo and redo reset it. Undo and redo exchange whole
 * snapshots between two stacks. Movement by grapheme and word works on UTF-16 indexes and snaps
 * its results to cluster boundaries.
 */
#include "canvas_text_buffer.h"

#include <QTextBoundaryFinder>

namespace zuv::canvas {

namespace {

constexpr size_t kUndoLimit = 500;
// Each step holds the whole text; the oldest steps go once they hold more than this.
constexpr qsizetype kUndoBudgetUnits = 16 * 1024 * 1024;
// Grapheme clusters are short: boundaries are looked for in a window around the position,
// so a keystroke in a long text does not analyse all of it.
constexpr int kWindow = 64;

// Surrogates count as word characters, so an emoji between letters joins them into one word.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == u'_' || c.isSurrogate();
}

// Line feed and tab pass; the other C0 controls, DEL and the C1 range do not.
bool keep(char32_t c) {
    return c == '\n' || c == '\t' || !(c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0));
}

} // namespace

QString cleanPastedText(const QString& text) {
    QString in = text;
    // The pair goes first: if lone carriage returns were replaced before it, each CRLF would
    // become two line feeds.
    in.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    in.replace(QChar(u'\r'), QChar(u'\n'));
    in.replace(QChar(0x2028), QChar(u'\n'));
    in.replace(QChar(0x2029), QChar(u'\n'));
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        // A valid pair is copied whole and the index skips its second half, which would otherwise
        // be taken for a lone one.
        if (c.isHighSurrogate() && i + 1 < in.size() && in[i + 1].isLowSurrogate()) {
            out += c;
            out += in[++i];
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter); // a lone half of a pair
        } else if (keep(c.unicode())) {
            out += c;
        }
    }
    return out;
}

QString pastedText(const QByteArray& utf8) {
    // QString::fromUtf8 replaces every invalid sequence with U+FFFD.
    return cleanPastedText(QString::fromUtf8(utf8));
}

TextEditBuffer::TextEditBuffer(QString text) : text_(std::move(text)) {
    if (text_.size() > kMaxEditTextLength) text_.truncate(kMaxEditTextLength);
    caret_ = anchor_ = int(text_.size());
}

QString TextEditBuffer::selectedText() const {
    return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

// Clamps, then moves back to the start of the cluster around the position. In "a" followed by a
// two-unit emoji, position 2 gives 1. The finder sees only the window, so its positions are
// relative to `from`.
int TextEditBuffer::snap(int position) const {
    position = std::clamp(position, 0, int(text_.size()));
    if (position == 0 || position == int(text_.size())) return position;
    const int from = std::max(0, position - kWindow);
    const int to = std::min(int(text_.size()), position + kWindow);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text_.constData() + from, to - from);
    f.setPosition(position - from);
    if (f.isAtBoundary()) return position;
    const qsizetype back = f.toPreviousBoundary();
    return back < 0 ? from : from + int(back);
}

// Searches back from the end of a window that stops at the snapped position; at the start of the
// text it stays at 0.
int TextEditBuffer::previousGrapheme(int position) const {
    position = snap(position);
    if (position == 0) return 0;
    const int from = std::max(0, position - kWindow);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text_.constData() + from,
                          position - from);
    f.toEnd();
    const qsizetype back = f.toPreviousBoundary();
    return back < 0 ? from : from + int(back);
}

int TextEditBuffer::nextGrapheme(int position) const {
    position = snap(position);
    if (position >= int(text_.size())) return int(text_.size());
    const int to = std::min(int(text_.size()), position + kWindow);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text_.constData() + position,
                          to - position);
    const qsizetype next = f.toNextBoundary();
    return next < 0 ? to : position + int(next);
}

// Skips separators first, then the word before them: in "foo, bar" position 5 goes to 0.
int TextEditBuffer::previousWordStart(int position) const {
    int p = snap(position);
    while (p > 0 && !isWordChar(text_[p - 1]))
        --p;
    while (p > 0 && isWordChar(text_[p - 1]))
        --p;
    return snap(p);
}

int TextEditBuffer::nextWordEnd(int position) const {
    int p = snap(position);
    const int n = int(text_.size());
    while (p < n && !isWordChar(text_[p]))
        ++p;
    while (p < n && isWordChar(text_[p]))
        ++p;
    // Passing through the grapheme movers keeps the result on a cluster boundary.
    return p == n ? n : nextGrapheme(previousGrapheme(p));
}

int TextEditBuffer::paragraphStart(int position) const {
    position = std::clamp(position, 0, int(text_.size()));
    // Position 0 is handled apart because lastIndexOf takes -1 as the last character. In "ab\ncd"
    // position 4 finds the feed at 2 and gives 3.
    const qsizetype at = position == 0 ? -1 : text_.lastIndexOf(u'\n', position - 1);
    return at < 0 ? 0 : int(at) + 1;
}

int TextEditBuffer::paragraphEnd(int position) const {
    position = std::clamp(position, 0, int(text_.size()));
    const qsizetype at = text_.indexOf(u'\n', position);
    return at < 0 ? int(text_.size()) : int(at);
}

void TextEditBuffer::setCaret(int position, bool extend) {
    caret_ = snap(position);
    if (!extend) anchor_ = caret_;
    last_ = Step::None;
}

void TextEditBuffer::selectAll() {
    anchor_ = 0;
    caret_ = int(text_.size());
    last_ = Step::None;
}

// Grows both ways from the position, so a position just behind a word selects that word: 3 in "foo
// bar" selects "foo".
void TextEditBuffer::selectWordAt(int position) {
    int p = snap(position);
    int start = p, end = p;
    while (start > 0 && isWordChar(text_[start - 1]))
        --start;
    while (end < int(text_.size()) && isWordChar(text_[end]))
        ++end;
    if (start == end) end = nextGrapheme(p); // not in a word: the character itself
    anchor_ = snap(start);
    caret_ = end;
    last_ = Step::None;
}

// Must be called before the text changes. A merged step pushes nothing, because the snapshot from
// the start of the run already leads back to it; Other never merges.
void TextEditBuffer::record(Step step) {
    const bool merge = step != Step::Other && step == last_;
    if (!merge) {
        undo_.push_back({text_, caret_, anchor_});
        qsizetype held = 0;
        for (const State& s : undo_)
            held += s.text.size();
        // Drops the oldest snapshots while either limit is exceeded, but keeps the newest even if
        // it alone is over budget. With texts at the full length limit eight snapshots fit and a
        // ninth pushes one out.
        while (undo_.size() > 1 && (undo_.size() > kUndoLimit || held > kUndoBudgetUnits)) {
            held -= undo_.front().text.size();
            undo_.erase(undo_.begin());
        }
    }
    redo_.clear();
    last_ = step;
}

bool TextEditBuffer::replace(int from, int to, const QString& with, Step step) {
    QString insertion = with;
    // The units being replaced count as free: in a full text, pasting five units over three
    // selected ones inserts three.
    const qsizetype room = kMaxEditTextLength - (text_.size() - (to - from));
    if (insertion.size() > room) {
        insertion.truncate(std::max<qsizetype>(0, room));
        // Never leave half of a surrogate pair at the cut.
        if (!insertion.isEmpty() && insertion.back().isHighSurrogate()) insertion.chop(1);
    }
    // Returns before record, so an edit that changes nothing leaves no undo step and keeps the
    // redo stack.
    if (from == to && insertion.isEmpty()) return false;
    record(step);
    text_.replace(from, to - from, insertion);
    caret_ = anchor_ = from + int(insertion.size());
    return true;
}

bool TextEditBuffer::insert(const QString& text) {
    // A space or line break closes the word typed before it, so undo takes words back one
    // at a time, each with the space after it.
    const bool single = !hasSelection() && !text.isEmpty() && text.size() <= 2;
    const bool space = single && text.front().isSpace();
    const Step step = !single ? Step::Other : space && last_ == Step::Typing ? Step::Typing
                      : space                                                ? Step::Other
                                                                             : Step::Typing;
    const bool changed = replace(selectionStart(), selectionEnd(), text, step);
    // Typing "hi yo" merges h, i and the space, then ends the run here, so y opens a new step and
    // one undo gives back "hi ".
    if (changed && (space || step == Step::Other)) last_ = Step::None;
    return changed;
}

// Single graphemes merge into one undo step, shared with forward deletion; a selection or a word
// is a step of its own.
bool TextEditBuffer::deleteBackward(bool word) {
    if (hasSelection()) return replace(selectionStart(), selectionEnd(), {}, Step::Other);
    const int from = word ? previousWordStart(caret_) : previousGrapheme(caret_);
    if (from == caret_) return false;
    return replace(from, caret_, {}, word ? Step::Other : Step::Deleting);
}

bool TextEditBuffer::deleteForward(bool word) {
    if (hasSelection()) return replace(selectionStart(), selectionEnd(), {}, Step::Other);
    const int to = word ? nextWordEnd(caret_) : nextGrapheme(caret_);
    if (to == caret_) return false;
    return replace(caret_, to, {}, word ? Step::Other : Step::Deleting);
}

// The text is copied before it is removed. Without a selection the answer is empty and no step is
// recorded.
QString TextEditBuffer::takeSelection() {
    const QString taken = selectedText();
    if (!taken.isEmpty()) replace(selectionStart(), selectionEnd(), {}, Step::Other);
    last_ = Step::None;
    return taken;
}

bool TextEditBuffer::undo() {
    if (undo_.empty()) return false;
    redo_.push_back({text_, caret_, anchor_});
    const State s = std::move(undo_.back());
    undo_.pop_back();
    text_ = s.text;
    caret_ = s.caret;
    anchor_ = s.anchor;
    // The next keystroke must record a new snapshot, not join a run whose snapshot was just taken
    // off the stack.
    last_ = Step::None;
    return true;
}

bool TextEditBuffer::redo() {
    if (redo_.empty()) return false;
    // Pushed directly, since record would clear the redo steps still waiting.
    undo_.push_back({text_, caret_, anchor_});
    const State s = std::move(redo_.back());
    redo_.pop_back();
    text_ = s.text;
    caret_ = s.caret;
    anchor_ = s.anchor;
    last_ = Step::None;
    return true;
}

} // namespace zuv::canvas
