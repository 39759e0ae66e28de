/*
 * Lists a page's undo steps and, when switched on, its saved versions. The panel changes nothing
 * itself: buttons and list clicks call the functions given to setActions() and
 * setVersionHistory(), and refresh() then reads the editor and the version hooks again and
 * rebuilds the lists. Nothing here listens to the editor, so a change made elsewhere appears only
 * after another refresh(). The actions page sits directly in the panel's layout or, with version
 * history on, in a tab next to the versions page.
 */
#include "history_panel.h"

#include "document/history/history_labels.h"
#include "document/history/page_editor.h"
#include "i18n/localisation.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zuv::shell {

namespace {

// Only a name made of the entry prefix and a known label key is translated, with the full name as
// the key. A name that has the prefix but an unknown remainder is shown unchanged.
QString entryLabel(const std::string& name) {
    namespace h = doc::history;
    std::string_view key = name;
    if (key.substr(0, h::kEntryPrefix.size()) == h::kEntryPrefix &&
        h::isHistoryLabelKey(key.substr(h::kEntryPrefix.size())))
        return t(name.c_str());
    return QString::fromStdString(name); // assistant messages and the like, as they are
}

// Escape in the version name field cancels the naming.
class VersionNameEdit : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            clear();
            clearFocus();
            // Returning without the base class keeps the key event accepted, so Escape does not
            // travel on to a parent widget and close something there.
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

QLabel* emptyLabel(QWidget* parent, const char* objectName, const char* key) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    bindText(label, key, [label](const QString& text) { label->setText(text); });
    return label;
}

} // namespace

// Compares local calendar days, not a span of 24 hours. A version saved at 23:50 and viewed at
// 00:10 already gets its date, while one saved at 00:10 and viewed at 23:50 shows just "00:10".
QString versionTimeText(qint64 createdAtMs, qint64 nowMs) {
    QDateTime at = QDateTime::fromMSecsSinceEpoch(createdAtMs);
    QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    if (at.date() == now.date()) return at.toString("HH:mm");
    return QLocale().toString(at, "MMM d, HH:mm");
}

HistoryPanel::HistoryPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("historyPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(this);
    title->setObjectName("historyTitle");
    bindText(title, ZUV_TEXT_KEY("editor.history.title"), [title](const QString& s) { title->setText(s); });
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    undoButton_ = new QPushButton(this);
    undoButton_->setObjectName("historyUndo");
    redoButton_ = new QPushButton(this);
    redoButton_->setObjectName("historyRedo");
    // The key names are only shown in the tooltips; no shortcut is installed here.
    const QString undoKeys = QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText);
    const QString redoKeys = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toString(QKeySequence::NativeText);
    bindText(undoButton_, ZUV_TEXT_KEY("editor.history.undo"), [this, undoKeys](const QString& s) {
        undoButton_->setText(s);
        undoButton_->setToolTip(s + "  " + undoKeys);
    });
    bindText(redoButton_, ZUV_TEXT_KEY("editor.history.redo"), [this, redoKeys](const QString& s) {
        redoButton_->setText(s);
        redoButton_->setToolTip(s + "  " + redoKeys);
    });
    header->addWidget(undoButton_);
    header->addWidget(redoButton_);
    layout->addLayout(header);

    actionsPage_ = new QStackedWidget(this);
    entries_ = new QListWidget(actionsPage_);
    entries_->setObjectName("historyEntries");
    emptyEntries_ = emptyLabel(actionsPage_, "historyEmpty", ZUV_TEXT_KEY("editor.history.empty"));
    actionsPage_->addWidget(entries_);
    actionsPage_->addWidget(emptyEntries_);

    versionsPage_ = new QWidget(this);
    auto* versions = new QVBoxLayout(versionsPage_);
    auto* nameRow = new QHBoxLayout;
    versionName_ = new VersionNameEdit(versionsPage_);
    versionName_->setObjectName("versionName");
    versionName_->setMaxLength(120);
    bindText(versionName_, ZUV_TEXT_KEY("editor.history.versions.name"),
             [this](const QString& s) { versionName_->setPlaceholderText(s); });
    auto* save = new QPushButton(versionsPage_);
    save->setObjectName("versionSave");
    bindText(save, ZUV_TEXT_KEY("editor.history.versions.save"), [save](const QString& s) { save->setText(s); });
    nameRow->addWidget(versionName_, 1);
    nameRow->addWidget(save);
    versions->addLayout(nameRow);
    versionList_ = new QListWidget(versionsPage_);
    versionList_->setObjectName("versionList");
    emptyVersions_ = emptyLabel(versionsPage_, "versionsEmpty", ZUV_TEXT_KEY("editor.history.versions.empty"));
    versions->addWidget(versionList_, 1);
    versions->addWidget(emptyVersions_, 1);

    // Both pages and the tab widget exist from the start, but only the actions page is placed in
    // the layout. setVersionHistory() later moves the pages instead of creating them.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("historyTabs");
    tabs_->hide();
    versionsPage_->hide();
    layout->addWidget(actionsPage_, 1);

    connect(undoButton_, &QPushButton::clicked, this, [this] {
        if (actions_.undo) actions_.undo();
        refresh();
    });
    connect(redoButton_, &QPushButton::clicked, this, [this] {
        if (actions_.redo) actions_.redo();
        refresh();
    });
    connect(entries_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!editor_ || !actions_.jump) return;
        // The entry index comes from the item's data, because the rows are in reverse order. The
        // item must not be used after refresh(), which clears the list and deletes it.
        actions_.jump(item->data(Qt::UserRole).toInt());
        refresh();
    });
    connect(versionName_, &QLineEdit::returnPressed, this, [this] {
        saveVersion(versionName_->text());
        versionName_->clear();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        saveVersion(versionName_->text());
        versionName_->clear();
    });
    refresh();
}

// The editor is kept as a plain pointer and not owned, so it has to outlive its use here or be
// replaced first. Null is allowed and empties the entry list.
void HistoryPanel::setEditor(const doc::history::PageEditor* editor) {
    editor_ = editor;
    refresh();
}

void HistoryPanel::setActions(Actions actions) {
    actions_ = std::move(actions);
    refresh();
}

void HistoryPanel::setVersionHistory(bool enabled, VersionHooks hooks) {
    versions_ = std::move(hooks);
    // The new hooks are taken over in either case; the widgets are moved only when the setting
    // really changes, so a repeated call does not add the tabs twice.
    if (enabled == versionHistory_) {
        refresh();
        return;
    }
    versionHistory_ = enabled;
    // The cast holds because the constructor installs a QVBoxLayout on the panel.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (enabled) {
        layout->removeWidget(actionsPage_);
        // The order matters: the bound texts below address the actions tab as 0 and the versions
        // tab as 1.
        tabs_->addTab(actionsPage_, t("editor.history.tab.actions"));
        tabs_->addTab(versionsPage_, t("editor.history.tab.versions"));
        bindText(tabs_, ZUV_TEXT_KEY("editor.history.tab.actions"),
                 [this](const QString& s) { tabs_->setTabText(0, s); });
        bindText(tabs_, ZUV_TEXT_KEY("editor.history.tab.versions"),
                 [this](const QString& s) { tabs_->setTabText(1, s); });
        layout->addWidget(tabs_, 1);
        tabs_->show();
    } else {
        // The higher index goes first, since removing tab 0 would turn tab 1 into tab 0.
        tabs_->removeTab(1);
        tabs_->removeTab(0);
        layout->removeWidget(tabs_);
        tabs_->hide();
        // removeTab() does not delete a page, so both are taken back as children of the panel.
        // Changing the parent also hides a widget, which is why the actions page needs show()
        // afterwards.
        versionsPage_->setParent(this);
        versionsPage_->hide();
        actionsPage_->setParent(this);
        layout->addWidget(actionsPage_, 1);
        actionsPage_->show();
    }
    refresh();
}

void HistoryPanel::refresh() {
    // Without an undo function the button stays disabled. With one, the caller's canUndo decides
    // if it is set, and the editor is asked only when it is not. Redo follows the same rule.
    bool canUndo = actions_.undo && (actions_.canUndo ? actions_.canUndo() : editor_ && editor_->canUndo());
    bool canRedo = actions_.redo && (actions_.canRedo ? actions_.canRedo() : editor_ && editor_->canRedo());
    undoButton_->setEnabled(canUndo);
    redoButton_->setEnabled(canRedo);
    fillEntries();
    if (versionHistory_) fillVersions();
}

void HistoryPanel::fillEntries() {
    entries_->clear();
    std::vector<doc::history::EntryInfo> entries;
    if (editor_) entries = editor_->getHistoryEntries();
    actionsPage_->setCurrentWidget(entries.empty() ? static_cast<QWidget*>(emptyEntries_) : entries_);
    const QColor dim = palette().color(QPalette::Disabled, QPalette::Text);
    // Counts down so that the newest entry is on top: three entries give the indices 2, 1, 0.
    // Testing before the decrement ends the loop at 0 without the unsigned index wrapping round.
    // Entry 0 gets a star instead of a number.
    for (size_t k = entries.size(); k-- > 0;) {
        const auto& e = entries[k];
        QString position = k == 0 ? QStringLiteral("★") : QString::number(k);
        QString text = position + "  " + entryLabel(e.name);
        if (e.active) text += QStringLiteral("  ✓");
        auto* item = new QListWidgetItem(text, entries_);
        // The index is stored with the item for the jump: of three entries, the top row 0 holds
        // index 2.
        item->setData(Qt::UserRole, int(k));
        item->setData(Qt::UserRole + 1, e.active ? "active" : e.future ? "future" : "past");
        if (e.active) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            // Making the item current does not emit itemClicked, so rebuilding the list cannot
            // start a jump.
            entries_->setCurrentItem(item);
        }
        if (e.future) item->setForeground(dim);
    }
}

// Rebuilds the version rows from the list hook; a hook that is not set counts as an empty list,
// and the placeholder takes the list's place.
void HistoryPanel::fillVersions() {
    versionList_->clear();
    std::vector<ProjectVersion> list = versions_.list ? versions_.list() : std::vector<ProjectVersion>{};
    versionList_->setVisible(!list.empty());
    emptyVersions_->setVisible(list.empty());
    // Read once, so that the rows of one rebuild are all compared with the same day.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const ProjectVersion& v : list) {
        auto* item = new QListWidgetItem(versionList_);
        auto* row = new QWidget(versionList_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 2, 4, 2);
        auto* name = new QLabel(QString::fromStdString(v.name) + "  ·  " + versionTimeText(v.createdAt, now), row);
        auto* restore = new QPushButton(t("editor.history.versions.restore"), row);
        restore->setObjectName("versionRestore");
        auto* remove = new QPushButton(t("editor.history.versions.delete"), row);
        remove->setObjectName("versionDelete");
        h->addWidget(name, 1);
        h->addWidget(restore);
        h->addWidget(remove);
        // The item has no text of its own, so it takes its height from the row widget. The list
        // owns that widget once it is set, and clear() deletes it with the item.
        item->setSizeHint(row->sizeHint());
        versionList_->setItemWidget(item, row);
        // The version is captured by value, because the local list is gone by the time the button
        // is clicked.
        connect(restore, &QPushButton::clicked, this, [this, v] {
            if (versions_.restore) versions_.restore(v);
        });
        connect(remove, &QPushButton::clicked, this, [this, id = v.id] {
            if (versions_.remove) versions_.remove(id);
            // The list is rebuilt after the click has been handled.
            QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
        });
    }
}

void HistoryPanel::saveVersion(const QString& name) {
    // Spaces around the name are removed, so a blank one reaches the hook as an empty string.
    if (versions_.save) versions_.save(name.trimmed());
    refresh();
}

} // namespace zuv::shell
