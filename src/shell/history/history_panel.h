#pragma once
// The history panel: Undo and Redo buttons and the focused page's history entries, newest
// first, with the current entry checked and the redo branch dimmed; clicking an entry jumps
// to it. With version history switched on, a second tab lists the project's named versions
// with save, name, delete and restore.
//
// An adapter only: the editor owns the history and the version hooks own the versions.
// The panel reads the editor, and changes it only through the owner's actions (so that the
// project store sees every step); it reads everything again on refresh(), which its owner
// calls when the store reports a change, and after its own buttons act.

#include "shell/versions/version_store.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace zuv::doc::history {
class PageEditor;
}

namespace zuv::shell {

struct VersionHooks {
    std::function<std::vector<ProjectVersion>()> list;
    std::function<bool(const QString& name)> save; // captures the whole project
    std::function<bool(const std::string& id)> remove;
    std::function<void(const ProjectVersion&)> restore;
};

class HistoryPanel : public QWidget {
    Q_OBJECT
  public:
    explicit HistoryPanel(QWidget* parent = nullptr);

    // The focused page's editor; null shows an empty history. Must outlive its use here.
    void setEditor(const doc::history::PageEditor* editor);
    const doc::history::PageEditor* editor() const { return editor_; }
    struct Actions {
        std::function<bool()> undo, redo, canUndo, canRedo; // the project's routing
        std::function<void(int index)> jump;               // to a history entry
    };
    // Without actions the buttons and entries do nothing.
    void setActions(Actions actions);
    // Shows the Versions tab (the setting "zuv.editor.versionHistory").
    void setVersionHistory(bool enabled, VersionHooks hooks = {});

    void refresh();

  private:
    void fillEntries();
    void fillVersions();
    void saveVersion(const QString& name);

    const doc::history::PageEditor* editor_ = nullptr;
    Actions actions_;
    VersionHooks versions_;
    bool versionHistory_ = false;

    QPushButton* undoButton_ = nullptr;
    QPushButton* redoButton_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* actionsPage_ = nullptr;
    QListWidget* entries_ = nullptr;
    QLabel* emptyEntries_ = nullptr;
    QWidget* versionsPage_ = nullptr;
    QListWidget* versionList_ = nullptr;
    QLabel* emptyVersions_ = nullptr;
    QLineEdit* versionName_ = nullptr;
};

// "HH:mm" for a time today, else the short month, day and time.
QString versionTimeText(qint64 createdAtMs, qint64 nowMs);

} // namespace zuv::shell
