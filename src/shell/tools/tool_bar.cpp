/*
 * Builds the column of tool buttons from a table of groups and keeps each group's button showing
 * one of its members. A click on a button or a pick from its list goes through choose, which asks
 * the canvas for the tool; the canvas's signal for a changed tool comes back through follow, which
 * sets the checked states. current_ remembers the member shown for a group, and a plain click on
 * the button chooses that one again.
 */
#include "tool_bar.h"

#include "tool_texts.h"

#include "i18n/localisation.h"

#include "canvas/tools/tool_settings.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace zuv::shell::tools {

namespace ct = canvas::tools;

// familyOf must know the ids given to family, since its result is dereferenced at once. A group
// made by single has one member, so the constructor gives its button no list.
std::vector<ToolGroup> toolBarGroups() {
    auto family = [](const char* id) { return ToolGroup{id, ct::familyOf(id)->members}; };
    auto single = [](const char* id, const char* labelKey, const char* shortcut) {
        return ToolGroup{id, {{id, "", labelKey, shortcut, ""}}};
    };
    return {
        family("select"),
        ToolGroup{"frame",
                  {{"frame", "", "frame", "F", ""}, {"section", "", "section", "", ""}}},
        family("shapes"),
        family("pen"),
        single("text", "text", "T"),
        family("brush"),
        single("eraser", "eraser", "E"),
        family("marquee"),
        family("lasso"),
        family("healing"),
        family("fill"),
        single("crop", "crop", "C"),
        single("dropper", "dropper", "I"),
        single("hand", "hand", "H"),
    };
}

ToolBar::ToolBar(canvas::CanvasInteraction& ix, QWidget* parent)
    : QFrame(parent), ix_(ix), groups_(toolBarGroups()) {
    setObjectName("toolBar");
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 4, 2, 4);
    column->setSpacing(2);
    for (const ToolGroup& g : groups_) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromStdString("tool-" + g.id));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus); // keys stay with the canvas
        b->setMinimumSize(34, 30);
        // A button starts on the first member that works. If none does, the front one is shown, so
        // a group needs at least one member.
        const ct::FamilyMember* first = nullptr;
        for (const ct::FamilyMember& m : g.members)
            if (ct::memberAvailable(m) && !first) first = &m;
        showMember(g.id, first ? *first : g.members.front());
        if (g.members.size() > 1) {
            auto* menu = new QMenu(b);
            menu->setToolTipsVisible(true);
            for (const ct::FamilyMember& m : g.members) {
                QAction* a = menu->addAction(memberLabel(m));
                a->setEnabled(ct::memberAvailable(m));
                actions_.push_back({a, m});
                ct::FamilyMember copy = m;
                std::string gid = g.id;
                connect(a, &QAction::triggered, this, [this, copy, gid] {
                    // choose may change the active tool and so run follow, which can show another
                    // member with the same tool id. Showing the picked member afterwards makes the
                    // pick win.
                    if (choose(copy)) showMember(gid, copy);
                });
            }
            b->setMenu(menu);
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
        std::string gid = g.id;
        // The button is checkable and flips itself on a click, even when its tool is already
        // active. follow therefore sets the checked states again from the tool that is really
        // active, whether or not the choice was accepted.
        connect(b, &QToolButton::clicked, this, [this, gid, b] {
            auto it = current_.find(gid);
            if (it == current_.end() || !choose(it->second)) b->setChecked(false);
            follow(ix_.activeTool());
        });
        buttons_[g.id] = b;
        column->addWidget(b);
    }
    column->addSpacing(8);
    image_ = new QToolButton(this);
    image_->setObjectName("tool-image");
    image_->setText(QStringLiteral("🖼"));
    image_->setAutoRaise(true);
    image_->setFocusPolicy(Qt::NoFocus);
    image_->setMinimumSize(34, 30);
    bindText(image_, ZUV_TEXT_KEY("editor.tools.placeImage"),
             [this](const QString& s) { image_->setToolTip(s); });
    connect(image_, &QToolButton::clicked, this, &ToolBar::insertImageRequested);
    column->addWidget(image_);
    column->addStretch(1);
    connect(&ix_, &canvas::CanvasInteraction::activeToolChanged, this,
            [this](const QString& id) { follow(id.toStdString()); });
    connect(&localisation(), &Localisation::localeChanged, this, [this] { retranslate(); });
    connect(&localisation(), &Localisation::dictionaryGrew, this, [this] { retranslate(); });
    // Both calls need the finished buttons and actions. The first also puts the shortcuts into the
    // list entries, which were added with the bare label.
    retranslate();
    follow(ix_.activeTool());
}

void ToolBar::retranslate() {
    for (auto& [a, m] : actions_) {
        QString label = memberLabel(m);
        // A menu draws the text after the tab in its shortcut column; this shows the key but does
        // not bind it.
        if (!m.shortcut.empty()) label += QStringLiteral("\t") + QString::fromStdString(m.shortcut);
        a->setText(label);
        a->setToolTip(ct::memberAvailable(m) ? memberLabel(m) : notAvailableText());
    }
    // Walks a copy, because showMember writes to current_ while the loop runs.
    for (const auto& [group, member] : std::map(current_))
        showMember(group, member);
}

QToolButton* ToolBar::button(const std::string& groupId) const {
    auto it = buttons_.find(groupId);
    return it == buttons_.end() ? nullptr : it->second;
}

void ToolBar::showMember(const std::string& groupId, const ct::FamilyMember& m) {
    current_[groupId] = m;
    QToolButton* b = nullptr;
    if (auto it = buttons_.find(groupId); it != buttons_.end()) b = it->second;
    // The constructor calls this before it enters the button in buttons_, so the button is then
    // found by its object name, which must already be set.
    if (!b) b = findChild<QToolButton*>(QString::fromStdString("tool-" + groupId));
    if (!b) return;
    QString label = memberLabel(m);
    b->setText(buttonText(m.toolId, label));
    bool works = ct::memberAvailable(m);
    QString tip = label;
    if (!m.shortcut.empty()) tip += QStringLiteral(" (") + QString::fromStdString(m.shortcut) + ")";
    // A group none of whose members works stays clickable so that its list can be seen;
    // choosing from it does nothing.
    b->setToolTip(works ? tip : notAvailableText());
    b->setProperty("available", works);
}

// Returns false, with the settings untouched, for a member that is not available; otherwise the
// result is that of setActiveTool. The brush mode is written before the tool is activated.
bool ToolBar::choose(const ct::FamilyMember& m) {
    if (!ct::memberAvailable(m)) return false;
    if (m.toolId == "brush" && !m.mode.empty()) ix_.toolSettings().brushMode = m.mode;
    return ix_.setActiveTool(m.toolId);
}

// Checks the buttons of the groups that hold the tool and unchecks the rest. It must run after
// buttons_ is filled, as the button found is used without a null test.
void ToolBar::follow(const std::string& toolId) {
    for (const ToolGroup& g : groups_) {
        QToolButton* b = buttons_[g.id];
        bool member = false;
        for (const ct::FamilyMember& m : g.members)
            if (m.toolId == toolId) {
                member = true;
                // Members can share a tool id and differ in mode, as brush members do. A shown
                // member that already has this tool stays; otherwise the first match is shown, and
                // later matches no longer pass the test.
                if (current_[g.id].toolId != toolId) showMember(g.id, m);
            }
        b->setChecked(member);
    }
}

} // namespace zuv::shell::tools
