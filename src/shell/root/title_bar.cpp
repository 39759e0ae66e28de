/*
 * Builds the row across the top of the window and reshapes it as the shell's state changes. The
 * constructor creates the widgets once and wires their clicks to the callbacks in actions_. After
 * that refresh() sets texts, tooltips, visibility and enablement from its four flags and hands the
 * tabs their share. When the window is narrow the two right-hand buttons are hidden, and their
 * callbacks are reached through the menu of more_ instead.
 */
#include "title_bar.h"

#include "i18n/localisation.h"
#include "root_layout.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace zuv::shell::root {

TitleBar::TitleBar(const doc::store::ProjectStore& store, TabActions tabs, TitleBarActions actions,
                   QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName("titleBar");
    setFixedHeight(kTitleBarHeight);
    setAttribute(Qt::WA_StyledBackground);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(8, 4, 8, 4);
    h->setSpacing(6);
    home_ = new QPushButton(QIcon(":/icons/app.svg"), t("app.name"), this);
    home_->setObjectName("homeButton");
    home_->setFlat(true);
    h->addWidget(home_);
    tabs_ = new DocumentTabs(store, std::move(tabs), this);
    // Stretch 1 gives the tabs all the spare width, which pushes the buttons after them to the
    // right edge.
    h->addWidget(tabs_, 1);
    import_ = new QPushButton(this);
    import_->setObjectName("importButton");
    bindText(import_, ZUV_TEXT_KEY("titlebar.open"), [this](const QString& s) { import_->setText(s); });
    primary_ = new QPushButton(this);
    primary_->setObjectName("primaryButton");
    primary_->setDefault(true);
    more_ = new QToolButton(this);
    more_->setObjectName("moreButton");
    more_->setText("⋯");
    more_->setPopupMode(QToolButton::InstantPopup);
    bindText(more_, ZUV_TEXT_KEY("titlebar.more"), [this](const QString& s) { more_->setToolTip(s); });
    auto* menu = new QMenu(more_);
    menu->setObjectName("moreMenu");
    more_->setMenu(menu);
    h->addWidget(import_);
    h->addWidget(primary_);
    h->addWidget(more_);

    connect(home_, &QPushButton::clicked, this, [this] {
        // A callback may be left empty; calling an empty std::function would throw, hence the test
        // before each call.
        if (actions_.home) actions_.home();
    });
    connect(import_, &QPushButton::clicked, this, [this] {
        if (actions_.import) actions_.import();
    });
    connect(primary_, &QPushButton::clicked, this, [this] {
        if (actions_.primary) actions_.primary();
    });
    // Has to stay last: refresh() uses every widget made above as well as the menu of more_.
    refresh(true, true, false, true);
}

void TitleBar::refresh(bool welcomeOpen, bool autosaveDrafts, bool mobile, bool primaryEnabled) {
    welcome_ = welcomeOpen;
    home_->setToolTip(welcomeOpen ? t("titlebar.backToCanvas") : t("titlebar.home"));
    primary_->setText(welcomeOpen ? t("welcome.header.new") : t("editor.export"));
    primary_->setEnabled(primaryEnabled);
    primary_->setToolTip(primaryEnabled ? QString() : t("editor.exportUnavailable"));
    import_->setVisible(!mobile);
    primary_->setVisible(!mobile);
    more_->setVisible(mobile);
    QMenu* menu = more_->menu();
    // Clearing deletes the old actions, which the menu owns, and their connections go with them,
    // so repeated refreshes do not stack up handlers.
    menu->clear();
    // The items copy the buttons' current texts, so primary_ must have its new label by this
    // point.
    QAction* imp = menu->addAction(import_->text());
    QAction* prim = menu->addAction(primary_->text());
    prim->setEnabled(primaryEnabled);
    connect(imp, &QAction::triggered, this, [this] {
        if (actions_.import) actions_.import();
    });
    connect(prim, &QAction::triggered, this, [this] {
        if (actions_.primary) actions_.primary();
    });
    tabs_->setMobile(mobile);
    tabs_->refresh(welcomeOpen, autosaveDrafts);
}

} // namespace zuv::shell::root
