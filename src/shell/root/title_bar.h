#pragma once
// The title bar (40 px): the home button (product mark and name) that toggles the welcome
// screen, the project tabs, and at the right "Import" and the primary action ("New" on the
// welcome screen, "Export" in the editor). In narrow windows the right-hand actions move
// into a "More actions" menu.

#include "document_tabs.h"

#include <QWidget>

class QPushButton;
class QToolButton;

namespace zuv::shell::root {

struct TitleBarActions {
    std::function<void()> home, import, primary;
};

class TitleBar : public QWidget {
    Q_OBJECT
  public:
    TitleBar(const doc::store::ProjectStore& store, TabActions tabs, TitleBarActions actions,
             QWidget* parent = nullptr);

    void refresh(bool welcomeOpen, bool autosaveDrafts, bool mobile, bool primaryEnabled);
    DocumentTabs* tabs() const { return tabs_; }
    QPushButton* homeButton() const { return home_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* primaryButton() const { return primary_; }
    QToolButton* moreButton() const { return more_; }

  private:
    TitleBarActions actions_;
    QPushButton* home_ = nullptr;
    DocumentTabs* tabs_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* primary_ = nullptr;
    QToolButton* more_ = nullptr;
    bool welcome_ = true;
};

} // namespace zuv::shell::root
