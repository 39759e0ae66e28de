/*
 * Computes layout flags, split shares, labels and page moves from plain values, without touching a
 * widget or the store. The functions keep no state between calls.
 */
#include "root_layout.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace zuv::shell::root {

FrameParts frameParts(const FrameState& s) {
    FrameParts p;
    p.mobile = s.width <= kMobileWidth;
    p.split = p.mobile && !s.welcomeOpen && !s.browserDrawerOpen && !s.assistantHidden;
    p.botSplit = p.split && !s.mobileToolsOpen;
    p.toolsSplit = p.split && s.mobileToolsOpen;
    // With the split, the assistant shows unless the tools have taken its place; without it,
    // agentPanelOpen decides.
    if (!s.assistantHidden && !s.welcomeOpen && !s.browserDrawerOpen)
        p.assistantVisible = p.botSplit || (!p.toolsSplit && s.agentPanelOpen);
    p.pageSwitcher = !s.welcomeOpen && !s.browserDrawerOpen && !p.split;
    p.floatingBotButton = !p.mobile && !s.assistantHidden && !s.welcomeOpen && !p.assistantVisible;
    return p;
}

// Repeated taps from 64 go to 42, then 76, then back to 64.
int tappedShare(int share) {
    if (share >= 56 && share < 70) return 42;
    if (share < 56) return 76;
    return 64;
}

int draggedShare(double y, double height) {
    // The negated test also catches a height that is not a number.
    if (!(height > 0) || !std::isfinite(y)) return kMobileShareStart;
    int share = int(std::round(y / height * 100));
    return std::clamp(share, kMobileShareMin, kMobileShareMax);
}

QString tabLabel(const QString& fileName) {
    QString label = fileName;
    if (label.endsWith(".zuv", Qt::CaseInsensitive)) label.chop(4);
    return label.isEmpty() ? QStringLiteral("Untitled") : label;
}

QString nextPageLabel(const QStringList& labels) {
    static const QRegularExpression numbered(QStringLiteral("(?:Page|页面)\\s*(\\d+)$"));
    long long largest = 0;
    for (const QString& l : labels) {
        QRegularExpressionMatch m = numbered.match(l);
        // Twelve digits at most are read, so a very long number cannot overflow.
        if (m.hasMatch()) largest = std::max(largest, m.captured(1).left(12).toLongLong());
    }
    return QStringLiteral("Page %1").arg(largest + 1);
}

std::optional<QString> renamedLabel(const QString& typed) {
    // Trimmed again because the cut may leave a space at the end.
    QString label = typed.trimmed().left(kPageLabelMaxLength).trimmed();
    if (label.isEmpty()) return std::nullopt;
    return label;
}

int pageDropSteps(int from, double pointerY, const QList<double>& rowMiddles) {
    int count = int(rowMiddles.size());
    if (from < 0 || from >= count) return 0;
    int target = count; // after the last row
    for (int i = 0; i < count; ++i)
        if (rowMiddles[i] > pointerY) {
            target = i;
            break;
        }
    // Dropping before `target`: the page ends just above it.
    int to = target > from ? target - 1 : target;
    return to - from;
}

} // namespace zuv::shell::root
