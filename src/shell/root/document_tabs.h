#pragma once
// The open projects as tabs in the title bar: one per open document in the store's order,
// labelled by file name (tabLabel), at most 200 px wide, with an unsaved mark, a close
// button (and middle-click), reordering by dragging and Ctrl+Tab through them; "Add project"
// follows the tabs. In the mobile layout a project switcher (the active label and a menu of
// the open projects) stands in their place.

#include "page_switcher.h"

#include "document/store/project_store.h"

#include <QWidget>

#include <functional>

class QTabBar;
class QToolButton;

namespace zuv::shell::root {

struct TabActions {
    std::function<void(const std::string& id)> activate;
    std::function<void(const std::string& id)> close;
    std::function<void(const std::string& id, int toIndex)> move;
    std::function<void()> add;
};

class DocumentTabs : public QWidget {
    Q_OBJECT
  public:
    DocumentTabs(const doc::store::ProjectStore& store, TabActions actions,
                 QWidget* parent = nullptr);

    // `autosaveDrafts`: the unsaved mark shows only when drafts are off.
    void refresh(bool welcomeOpen, bool autosaveDrafts);
    void setMobile(bool mobile);
    QTabBar* tabBar() const { return bar_; }
    QToolButton* projectSwitcher() const { return switcher_; }
    // The document id of tab `index`.
    std::string documentAt(int index) const;
    // Ctrl+Tab: the next tab (wrapping), Ctrl+Shift+Tab the previous.
    void cycle(int step);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const doc::store::ProjectStore& store_;
    TabActions actions_;
    QTabBar* bar_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* switcher_ = nullptr;
    bool syncing_ = false;
    bool styled_ = false, styledWelcome_ = false;
    bool mobile_ = false;
};

} // namespace zuv::shell::root
