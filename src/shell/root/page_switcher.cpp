/*
 * Shows the active project's pages as a list over a trigger button and turns clicks, drags and
 * keys on them into calls on the project store. Each row passes its mouse events and button clicks
 * to the switcher that owns it, and the switcher calls the store. Rows are rebuilt only in
 * refresh(), which compares a key of the document's state with the one it last drew. Drop
 * positions and typed labels go through the plain functions of root_layout.h first.
 */
#include "page_switcher.h"

#include "i18n/localisation.h"
#include "root_layout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace zuv::shell::root {

namespace ds = doc::store;

// The returned function can outlive the parent, so it holds a QPointer: once the widget is gone
// the question is asked without an owner. Cancel is the default button, and only an explicit Yes
// answers true.
ConfirmFn messageBoxConfirm(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    return [owner](const QString& title, const QString& body) {
        return QMessageBox::question(owner, title, body, QMessageBox::Yes | QMessageBox::Cancel,
                                     QMessageBox::Cancel) == QMessageBox::Yes;
    };
}

PageSwitcher::PageSwitcher(ds::ProjectStore& store, ConfirmFn confirm, QWidget* parent)
    : QFrame(parent), store_(store), confirm_(std::move(confirm)) {
    setObjectName("pageSwitcher");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    list_ = new QFrame(this);
    list_->setObjectName("pageList");
    list_->setFrameShape(QFrame::StyledPanel);
    auto* listLayout = new QVBoxLayout(list_);
    listLayout->setContentsMargins(6, 6, 6, 6);
    empty_ = new QLabel(list_);
    empty_->setObjectName("pageListEmpty");
    empty_->setWordWrap(true);
    bindText(empty_, ZUV_TEXT_KEY("pageSwitcher.empty"), [this](const QString& s) { empty_->setText(s); });
    listLayout->addWidget(empty_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(2);
    listLayout->addLayout(rowsLayout_);
    newPage_ = new QPushButton(list_);
    newPage_->setObjectName("pageNew");
    bindText(newPage_, ZUV_TEXT_KEY("pageSwitcher.new"), [this](const QString& s) { newPage_->setText(s); });
    listLayout->addWidget(newPage_);
    layout->addWidget(list_);

    trigger_ = new QPushButton(this);
    trigger_->setObjectName("pageTrigger");
    layout->addWidget(trigger_, 0, Qt::AlignLeft);
    // Hidden before refresh() runs below, because refresh() shows the list again when there are no
    // pages.
    list_->hide();

    connect(trigger_, &QPushButton::clicked, this, [this] { setListOpen(!listOpen()); });
    connect(newPage_, &QPushButton::clicked, this, [this] { addPage(); });
    // The filter sits on the application because a press on another widget never reaches this
    // frame.
    qApp->installEventFilter(this); // presses outside close the list
    refresh();
}

bool PageSwitcher::listOpen() const {
    // isVisibleTo() ignores whether the switcher itself is hidden, so an open list still counts as
    // open while the whole switcher is not on screen.
    return list_->isVisibleTo(this);
}

void PageSwitcher::setListOpen(bool open) {
    const ds::OpenDocument* doc = store_.active();
    // With no active document at all, the list may still close.
    if (!open && doc && doc->pages.empty()) open = true; // nothing to switch to: stays open
    // A rename in progress is committed before the list is hidden: afterwards its field would no
    // longer be visible and finishRename() would return at once.
    for (PageRow* row : rows_)
        if (row->rename_->isVisible() && !open) finishRename(row, true);
    list_->setVisible(open);
    adjustSize();
    emit geometryChanged();
}

QList<PageRow*> PageSwitcher::rows() const {
    return rows_;
}

void PageSwitcher::refresh() {
    const ds::OpenDocument* doc = store_.active();
    // Unchanged pages keep their rows (and a rename in progress).
    std::string key;
    // Document d1 editing p2, with pages p1 "Home" and p2 "Menu", gives "d1|p2|p1=Home|p2=Menu". A
    // change of document, focus, order or label therefore gives another key.
    if (doc) {
        key = doc->id + "|" + doc->editingNodeId;
        for (const ds::StorePage& p : doc->pages) key += "|" + p.id + "=" + p.label;
    }
    // Without rows the work goes on even for an equal key: on a first call with no document both
    // keys are empty, yet the trigger still needs its text.
    if (key == shownKey_ && !rows_.isEmpty()) return;
    shownKey_ = key;
    // Old rows live on until the event loop deletes them, so each leaves the layout and is hidden
    // now, or it would show among the new ones.
    for (PageRow* row : rows_) {
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater(); // it may be the one whose click is being handled
    }
    rows_.clear();
    std::vector<const ds::StorePage*> pages;
    if (doc)
        for (const ds::StorePage& p : doc->pages) pages.push_back(&p);
    int focused = -1;
    for (size_t i = 0; i < pages.size(); ++i) {
        bool isFocused = doc && pages[i]->id == doc->editingNodeId;
        if (isFocused) focused = int(i);
        auto* row = new PageRow(this, pages[i]->id, QString::fromStdString(pages[i]->label), isFocused);
        rowsLayout_->addWidget(row);
        row->show(); // now, not when the layout gets to it
        rows_.push_back(row);
    }
    empty_->setVisible(pages.empty());
    // The trigger names the focused page, or the first one when no page matches. With three pages
    // and the second focused, shown is 1 and the position reads "2/3"; with no pages it is -1 and
    // reads "0/0".
    int shown = focused >= 0 ? focused : (pages.empty() ? -1 : 0);
    QString label = shown >= 0 ? QString::fromStdString(pages[size_t(shown)]->label) : QString();
    if (label.isEmpty()) label = t("pageSwitcher.untitled");
    QString position = shown >= 0 ? QString("%1/%2").arg(shown + 1).arg(pages.size()) : QString("0/0");
    trigger_->setText(label + "   " + position);
    if (pages.empty()) list_->show();
    adjustSize();
    emit geometryChanged();
}

bool PageSwitcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && listOpen()) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Only presses in the same window count, so answering a dialog, which is a window of its
        // own, leaves the list open. The press is not consumed and still acts on what it hit.
        if (w && w->window() == window() && !isAncestorOf(w) && w != this) setListOpen(false);
    }
    if (event->type() == QEvent::KeyPress && listOpen()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // Escape counts only when it goes to the switcher or something inside it. Returning true
        // consumes the key, so the focused widget does not get it too.
        if (key->key() == Qt::Key_Escape && w && (isAncestorOf(w) || w == this)) {
            for (PageRow* row : rows_)
                if (row->rename_->isVisible()) finishRename(row, false);
            list_->hide();
            adjustSize();
            emit geometryChanged();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void PageSwitcher::focusPage(const std::string& id) {
    ds::FocusOptions options;
    options.rememberCamera = true;
    options.exclusive = true;
    store_.focusEditorPage(id, options);
}

// The field starts from the text on show, which for a page without a label is the "untitled" text.
// It is shown before it takes the focus, and selected so that typing replaces it.
void PageSwitcher::startRename(PageRow* row) {
    row->rename_->setText(row->label_->text());
    row->label_->hide();
    row->rename_->show();
    row->rename_->setFocus();
    row->rename_->selectAll();
}

// Enter, loss of focus, closing the list and Escape all lead here; once the field is hidden, a
// further call does nothing.
void PageSwitcher::finishRename(PageRow* row, bool commit) {
    if (!row->rename_->isVisible()) return;
    QString typed = row->rename_->text();
    row->rename_->hide();
    row->label_->show();
    if (!commit) return;
    // "  Home  " is stored as "Home"; a blank entry yields no label and the old one stays. The row
    // shows the new text at once, without waiting for a refresh().
    if (auto label = renamedLabel(typed)) {
        row->label_->setText(*label);
        store_.renameEditorPage(row->pageId_, label->toStdString());
    }
}

void PageSwitcher::duplicatePage(const std::string& id) {
    ds::DuplicatePageOptions options;
    options.copySuffix = "Copy";
    options.defaultLabel = "Page";
    store_.duplicateEditorPage(id, options);
}

void PageSwitcher::deletePage(const std::string& id) {
    const ds::OpenDocument* doc = store_.active();
    const ds::StorePage* page = doc ? doc->page(id) : nullptr;
    if (!page) return;
    // The name is copied before the question, and the page pointer is not used after it, since a
    // dialog runs its own event loop in which the document may change.
    QString name = QString::fromStdString(page->label);
    // With no confirm function set, the page is deleted without asking.
    if (confirm_ && !confirm_(t("pageSwitcher.delete"),
                              t("pageSwitcher.deleteConfirm", {{"name", name.toStdString()}})))
        return;
    store_.deleteEditorPage(id);
}

void PageSwitcher::addPage() {
    QStringList labels;
    if (const ds::OpenDocument* doc = store_.active())
        for (const ds::StorePage& p : doc->pages) labels << QString::fromStdString(p.label);
    ds::AddPageOptions options;
    options.label = nextPageLabel(labels).toStdString();
    store_.addEditorPage(options);
}

// The pointer and the row middles must share the list's coordinates. Rows are children of list_,
// so geometry() already is in them, and the caller maps the pointer.
void PageSwitcher::dropRow(PageRow* row, double pointerY) {
    QList<double> middles;
    int from = -1;
    for (int i = 0; i < rows_.size(); ++i) {
        QRect r = rows_[i]->geometry();
        middles << r.center().y();
        if (rows_[i] == row) from = i;
    }
    int steps = pageDropSteps(from, pointerY, middles);
    std::string id = row->pageId_;
    // The distance is worked out once, then walked one place at a time: a result of -2 makes two
    // calls with -1.
    for (int i = 0; i < std::abs(steps); ++i) store_.reorderEditorPage(id, steps > 0 ? 1 : -1);
}

PageRow::PageRow(PageSwitcher* switcher, std::string pageId, const QString& label, bool focused)
    : QFrame(switcher->list_), switcher_(switcher), pageId_(std::move(pageId)) {
    setObjectName("pageRow");
    setProperty("focused", focused);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(6, 3, 6, 3);
    label_ = new QLabel(label.isEmpty() ? t("pageSwitcher.untitled") : label, this);
    label_->setObjectName("pageLabel");
    if (focused) {
        QFont f = label_->font();
        f.setBold(true);
        label_->setFont(f);
    }
    // The field shares the label's place in the row: both have stretch 1 and only one of them is
    // shown at a time.
    rename_ = new QLineEdit(this);
    rename_->setObjectName("pageRename");
    rename_->setMaxLength(kPageLabelMaxLength);
    rename_->hide();
    duplicate_ = new QPushButton(t("pageSwitcher.duplicate"), this);
    duplicate_->setObjectName("pageDuplicate");
    delete_ = new QPushButton(t("pageSwitcher.delete"), this);
    delete_->setObjectName("pageDelete");
    h->addWidget(label_, 1);
    h->addWidget(rename_, 1);
    h->addWidget(duplicate_);
    h->addWidget(delete_);
    // QLineEdit emits this both for Enter and when the field loses the focus.
    connect(rename_, &QLineEdit::editingFinished, this, [this] { switcher_->finishRename(this, true); });
    connect(duplicate_, &QPushButton::clicked, this, [this] { switcher_->duplicatePage(pageId_); });
    connect(delete_, &QPushButton::clicked, this, [this] { switcher_->deletePage(pageId_); });
}

void PageRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    pressAt_ = event->position();
}

void PageRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || rename_->isVisible()) return;
    // The threshold is on the sum of both distances: 3 px across and 3 down make 6 and still count
    // as a click, 3 and 4 make 7 and start a drag.
    if (!dragging_ && (event->position() - pressAt_).manhattanLength() > kPageDragThreshold) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
}

void PageRow::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return;
    pressed_ = false;
    unsetCursor();
    if (dragging_) {
        dragging_ = false; // the click that ends a drag is swallowed
        // The position is relative to this row and may lie outside it, since the pressed row keeps
        // getting the mouse events until release.
        QPointF inList = mapTo(switcher_->list_, event->position().toPoint());
        switcher_->dropRow(this, inList.y());
        return;
    }
    if (!rename_->isVisible()) switcher_->focusPage(pageId_);
}

void PageRow::mouseDoubleClickEvent(QMouseEvent*) {
    // Qt sends press, release, double-click, release. The first release has already focused the
    // page; clearing pressed_ makes the second one return early.
    pressed_ = false;
    switcher_->startRename(this);
}

} // namespace zuv::shell::root
