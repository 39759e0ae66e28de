#pragma once
// The screen shown at start until the root screen with its document tabs exists: the
// product title, pending project files, and the language and theme pickers.

#include <QWidget>

class QPushButton;

namespace zuv::shell {

class ThemeController;

class StartScreen : public QWidget {
    Q_OBJECT
  public:
    StartScreen(ThemeController* theme, int pendingFiles, QWidget* parent = nullptr);

  private:
    void updateLanguageButtons();
    void updateThemeButtons();

    ThemeController* theme_;
    QPushButton* english_ = nullptr;
    QPushButton* chinese_ = nullptr;
    QPushButton* dark_ = nullptr;
    QPushButton* light_ = nullptr;
};

} // namespace zuv::shell
