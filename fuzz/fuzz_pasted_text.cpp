// Arbitrary bytes as clipboard text pasted into the in-place text editor, both as the
// clipboard's UTF-8 bytes and as UTF-16 units of a string handed over already converted
// (which may hold lone surrogates). The cleaned text holds no NUL, no control character
// but tab and line feed, no other line end, no lone surrogate, never more units than it was
// given, and cleans to itself. Pasted into an edit it lands whole, and undo takes it back;
// pasted into an edit next to the length limit it is cut within the limit, never inside a
// surrogate pair.
#include "canvas/page/canvas_text_buffer.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zuv::canvas;

namespace {

void require(bool rule) {
    if (!rule) std::abort();
}

bool allowed(char16_t c) {
    if (c == u'\n' || c == u'\t') return true;
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) return false;
    return c != 0x2028 && c != 0x2029;
}

void requireClean(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        require(allowed(c.unicode()));
        if (c.isHighSurrogate()) {
            require(i + 1 < text.size() && text[i + 1].isLowSurrogate());
            ++i;
        } else {
            require(!c.isLowSurrogate());
        }
    }
}

void requirePastes(const QString& cleaned) {
    TextEditBuffer small(QStringLiteral("ab"));
    const bool changed = small.insert(cleaned);
    require(changed == !cleaned.isEmpty());
    require(small.text() == QStringLiteral("ab") + cleaned);
    require(small.caret() == 2 + int(cleaned.size()));
    if (changed) {
        require(small.undo());
        require(small.text() == QStringLiteral("ab"));
    }

    // Shared between runs, so that only the insertion copies it.
    static const QString nearlyFull(kMaxEditTextLength - 3, QChar(u'x'));
    TextEditBuffer full(nearlyFull);
    full.insert(cleaned);
    const QString& text = full.text();
    require(text.size() <= kMaxEditTextLength);
    require(text.size() >= nearlyFull.size());
    const QString landed = text.mid(nearlyFull.size());
    require(cleaned.startsWith(landed));
    requireClean(landed);
}

void check(const QString& given, const QString& cleaned) {
    requireClean(cleaned);
    require(cleaned.size() <= given.size());
    require(cleanPastedText(cleaned) == cleaned);
    requirePastes(cleaned);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString cleaned = pastedText(bytes);
    // Every invalid sequence becomes one U+FFFD, so there are never more units than bytes.
    require(cleaned.size() <= qsizetype(size));
    check(QString::fromUtf8(bytes), cleaned);

    QString units(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        units[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    check(units, cleanPastedText(units));
    return 0;
}
