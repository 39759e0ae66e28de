#pragma once
// Colour theme of the whole Qt UI: palette plus style sheet, switchable at run time.

#include <QObject>
#include <QString>

#include <functional>

namespace zuv::shell {

enum class Theme { Dark, Light };

inline constexpr const char* kThemeSettingKey = "zuv.editor.theme";

// "light" is light; anything else, missing included, is dark.
Theme parseTheme(const QString& stored);
QString themeName(Theme theme);

// Sets the application palette and style sheet, and the "theme" property of the
// application object (what the editor's root element attribute was).
void applyTheme(Theme theme);

class ThemeController : public QObject {
    Q_OBJECT
  public:
    // `store` writes the theme setting; `announce` dispatches "zuv:theme-changed".
    ThemeController(Theme initial, std::function<void(const QString&)> store,
                    QObject* parent = nullptr);
    Theme theme() const { return theme_; }
    // Applies, stores, then announces.
    void setTheme(Theme theme);
    // Follows a "zuv:theme-changed" event from elsewhere; other values are ignored.
    void follow(const QString& themeValue);

  signals:
    void themeChanged(zuv::shell::Theme theme);

  private:
    Theme theme_;
    std::function<void(const QString&)> store_;
};

} // namespace zuv::shell
