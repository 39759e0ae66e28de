/*
 * Lays one tool family out as a ring of buttons in a popup and makes the picked member's tool
 * active. The constructor places and wires the buttons, and popupAt centres the finished widget by
 * its size before showing it. A click emits chosen when the tool change is accepted, and closes
 * the ring either way.
 */
#include "pie_menu.h"

#include "tool_bar.h"
#include "tool_texts.h"

#include <QToolButton>

#include <cmath>

namespace zuv::shell::tools {

namespace ct = canvas::tools;

namespace {

constexpr int kRadius = 64;
constexpr int kItemWidth = 96, kItemHeight = 26;

} // namespace

PieMenu::PieMenu(canvas::CanvasInteraction& ix, const std::string& familyId, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), ix_(ix) {
    setObjectName("pieMenu");
    // Closing deletes the ring, so it must be made with new and not used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    const int side = 2 * kRadius + kItemWidth;
    // Leaves room for half a button beyond the ring on both sides: 2 * 64 + 96 = 224 wide, 2 * 64
    // + 26 + 8 = 162 high.
    resize(side, 2 * kRadius + kItemHeight + 8);
    const ct::ToolFamily* family = ct::familyOf(familyId);
    if (!family) return;
    const size_t n = family->members.size();
    for (size_t i = 0; i < n; ++i) {
        const ct::FamilyMember& m = family->members[i];
        auto* b = new QToolButton(this);
        QString label = memberLabel(m);
        if (!m.shortcut.empty()) label += QStringLiteral("  ") + QString::fromStdString(m.shortcut);
        b->setText(label);
        b->setObjectName(QString::fromStdString("pie-" + m.labelKey));
        b->setFixedSize(kItemWidth, kItemHeight);
        bool works = ct::memberAvailable(m);
        b->setEnabled(works);
        b->setToolTip(works ? memberLabel(m) : notAvailableText());
        // From the top, clockwise.
        double a = -M_PI / 2 + 2 * M_PI * double(i) / double(n);
        // y grows downward, so a growing angle runs clockwise: of four members the second has a =
        // 0 and is centred at x = 112 + 64 = 176.
        int cx = width() / 2 + int(std::lround(kRadius * std::cos(a)));
        int cy = height() / 2 + int(std::lround(kRadius * std::sin(a)));
        b->move(cx - kItemWidth / 2, cy - kItemHeight / 2);
        ct::FamilyMember copy = m;
        connect(b, &QToolButton::clicked, this, [this, copy] {
            // The mode goes in first, so that it is already set when the brush becomes active.
            if (copy.toolId == "brush" && !copy.mode.empty())
                ix_.toolSettings().brushMode = copy.mode;
            if (ix_.setActiveTool(copy.toolId)) emit chosen(QString::fromStdString(copy.toolId));
            close();
        });
        items_.push_back(b);
    }
}

void PieMenu::popupAt(QPoint c) {
    move(c.x() - width() / 2, c.y() - height() / 2);
    show();
}

} // namespace zuv::shell::tools
