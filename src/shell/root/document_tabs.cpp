/*
 * Mirrors the store's open documents into a tab bar and a menu, and turns clicks, drags and closes
 * into calls of the action callbacks; the store itself is only read here. Each tab carries its
 * document's id as data, which is how an index reported by the bar becomes an id. While refresh
 * rewrites the tabs, syncing_ mutes the activate and move callbacks, so the widget's own updates
 * do not come back as user actions.
 */
#include "document_tabs.h"

#include "i18n/localisation.h"
#include "root_layout.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>

namespace zuv::shell::root {

namespace ds = doc::store;

namespace {

const char* kDocumentId = "documentId";

QString labelOf(const ds::OpenDocument& doc) {
    return tabLabel(QString::fromStdString(doc.fileName));
}

} // namespace

DocumentTabs::DocumentTabs(const ds::ProjectStore& store, TabActions actions, QWidget* parent)
    : QWidget(parent), store_(store), actions_(std::move(actions)) {
    setObjectName("documentTabs");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    bar_ = new QTabBar(this);
    bar_->setObjectName("documentTabBar");
    bar_->setTabsClosable(true);
    bar_->setMovable(true);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(true);
    bar_->setElideMode(Qt::ElideRight);
    bar_->setDocumentMode(true);
    bar_->setDrawBase(false);
    // Lets eventFilter see the middle clicks made on the bar.
    bar_->installEventFilter(this);
    // The bar's own hint is 0 px high while it has no tab; it must not collapse then.
    bar_->setFixedHeight(kTitleBarHeight - 8);
    h->addWidget(bar_, 0);
    add_ = new QToolButton(this);
    add_->setObjectName("documentAdd");
    add_->setText("+");
    bindText(add_, ZUV_TEXT_KEY("canvasTabs.new"), [this](const QString& s) { add_->setToolTip(s); });
    h->addWidget(add_);
    switcher_ = new QToolButton(this);
    switcher_->setObjectName("projectSwitcher");
    switcher_->setPopupMode(QToolButton::InstantPopup);
    switcher_->setMenu(new QMenu(switcher_));
    switcher_->hide();
    h->addWidget(switcher_);
    h->addStretch(1);

    // The index is -1 once the last tab is gone, and there is then no document to activate.
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        if (!syncing_ && index >= 0 && actions_.activate) actions_.activate(documentAt(index));
    });
    connect(bar_, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (actions_.close) actions_.close(documentAt(index));
    });
    // The bar has already moved the tab together with its data when this arrives, so the id is
    // read at the new index.
    connect(bar_, &QTabBar::tabMoved, this, [this](int, int to) {
        if (!syncing_ && actions_.move) actions_.move(documentAt(to), to);
    });
    connect(add_, &QToolButton::clicked, this, [this] {
        if (actions_.add) actions_.add();
    });
}

std::string DocumentTabs::documentAt(int index) const {
    return bar_->tabData(index).toString().toStdString();
}

void DocumentTabs::refresh(bool welcomeOpen, bool autosaveDrafts) {
    syncing_ = true;
    // Tabs are reused by position, not rebuilt: surplus ones go from the end and the rest are
    // rewritten. With tabs A, B, C and documents A, C, the third tab is removed and the second
    // becomes C.
    std::vector<const ds::OpenDocument*> docs = store_.documents();
    while (bar_->count() > int(docs.size())) bar_->removeTab(bar_->count() - 1);
    const std::optional<std::string> active = store_.activeDocumentId();
    int activeIndex = -1;
    QMenu* menu = switcher_->menu();
    menu->clear();
    for (size_t i = 0; i < docs.size(); ++i) {
        const ds::OpenDocument& d = *docs[i];
        QString label = labelOf(d);
        bool unsaved = d.isDirty && !autosaveDrafts;
        // The name is shortened before the mark is added, so this shortening cannot cut the mark
        // off.
        QString text = fontMetrics().elidedText(label, Qt::ElideRight, kTabLabelMaxWidth);
        if (unsaved) text += QStringLiteral("  ●");
        // The first tab added to an empty bar becomes current at once; syncing_ keeps that from
        // activating it.
        if (int(i) >= bar_->count()) bar_->addTab(text);
        bar_->setTabText(int(i), text);
        bar_->setTabToolTip(int(i), unsaved ? label + " — " + t("canvasTabs.unsaved") : label);
        bar_->setTabData(int(i), QString::fromStdString(d.id));
        bar_->setTabWhatsThis(int(i), unsaved ? "unsaved" : "");
        if (active && d.id == *active) activeIndex = int(i);
        QAction* a = menu->addAction(label);
        // The menu entry keeps its own copy of the id, because it outlives this loop and the
        // document may be closed or moved by then.
        std::string id = d.id;
        connect(a, &QAction::triggered, this, [this, id] {
            if (actions_.activate) actions_.activate(id);
        });
    }
    if (activeIndex >= 0) {
        bar_->setCurrentIndex(activeIndex);
        const ds::OpenDocument& d = *docs[size_t(activeIndex)];
        // Unlike a tab, the switcher also marks the saved state, with a hollow dot; with drafts on
        // it shows neither dot.
        QString dot = autosaveDrafts ? QString() : (d.isDirty ? "  ●" : "  ○");
        switcher_->setText(labelOf(d) + dot);
        switcher_->setToolTip(d.isDirty && !autosaveDrafts ? t("canvasTabs.unsaved") : t("common.saved"));
    }
    // The active tab looks selected only while the editor shows (a new style sheet only when
    // that changes: setting one restyles the bar).
    if (!styled_ || styledWelcome_ != welcomeOpen) {
        styled_ = true;
        styledWelcome_ = welcomeOpen;
        bar_->setStyleSheet(QString("QTabBar::tab { max-width: %1px; }%2")
                                .arg(kTabMaxWidth)
                                .arg(welcomeOpen ? " QTabBar::tab:selected { font-weight: normal; }"
                                                 : " QTabBar::tab:selected { font-weight: bold; }"));
    }
    add_->setVisible(!docs.empty() && !mobile_);
    syncing_ = false;
}

void DocumentTabs::setMobile(bool mobile) {
    mobile_ = mobile;
    bar_->setVisible(!mobile);
    switcher_->setVisible(mobile && !store_.documents().empty());
    add_->setVisible(!mobile && !store_.documents().empty());
}

void DocumentTabs::cycle(int step) {
    int n = bar_->count();
    if (n < 2) return;
    // The remainder of a negative number is negative in C++, hence the added n: with 3 tabs, index
    // 0 and step -1, -1 % 3 is -1, and (-1 + 3) % 3 gives 2, the last tab. The bar is not moved
    // here; the callback is asked to activate the document.
    int next = ((bar_->currentIndex() + step) % n + n) % n;
    if (actions_.activate) actions_.activate(documentAt(next));
}

bool DocumentTabs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::MiddleButton) {
            // A release beside the tabs gives index -1 and closes nothing, but it is consumed all
            // the same.
            int index = bar_->tabAt(m->position().toPoint());
            if (index >= 0 && actions_.close) actions_.close(documentAt(index));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zuv::shell::root
