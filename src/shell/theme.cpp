/*
 * Turns a stored theme word into the look of the whole application and keeps the current choice.
 * ThemeController is the stateful part: setTheme handles a choice made here and follow one
 * announced from elsewhere, and both go through applyTheme before updating theme_. applyTheme
 * builds a palette and loads a style sheet from Qt resources, then sets both on the application
 * object.
 */
#include "theme.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

namespace zuv::shell {

Theme parseTheme(const QString& stored) {
    return stored == "light" ? Theme::Light : Theme::Dark;
}

QString themeName(Theme theme) {
    return theme == Theme::Light ? "light" : "dark";
}

namespace {

QPalette paletteFor(Theme theme) {
    QPalette p;
    const bool dark = theme == Theme::Dark;
    const QColor window = dark ? QColor("#1e1e1e") : QColor("#f5f5f5");
    const QColor base = dark ? QColor("#141414") : QColor("#ffffff");
    const QColor text = dark ? QColor("#e6e6e6") : QColor("#1a1a1a");
    const QColor button = dark ? QColor("#2d2d2d") : QColor("#ffffff");
    const QColor muted = dark ? QColor("#7a7a7a") : QColor("#8c8c8c");
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Highlight, QColor("#1f6feb"));
    p.setColor(QPalette::HighlightedText, QColor("#ffffff"));
    // The Disabled entries must come after the calls without a group, because those write every
    // colour group and would overwrite the muted colour.
    p.setColor(QPalette::Disabled, QPalette::Text, muted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    return p;
}

QString styleSheetFor(Theme theme) {
    QFile file(theme == Theme::Light ? ":/themes/light.qss" : ":/themes/dark.qss");
    // An unreadable resource gives an empty sheet, which clears the previous one and leaves only
    // the palette.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

void applyTheme(Theme theme) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    app->setProperty("theme", themeName(theme));
    QApplication::setPalette(paletteFor(theme));
    app->setStyleSheet(styleSheetFor(theme));
}

ThemeController::ThemeController(Theme initial, std::function<void(const QString&)> store,
                                 QObject* parent)
    : QObject(parent), theme_(initial), store_(std::move(store)) {}

void ThemeController::setTheme(Theme theme) {
    applyTheme(theme);
    // Compared before theme_ is overwritten. Choosing the current theme again still applies and
    // stores it, but emits nothing.
    const bool changed = theme != theme_;
    theme_ = theme;
    if (store_) store_(themeName(theme));
    if (changed) emit themeChanged(theme);
}

void ThemeController::follow(const QString& themeValue) {
    // Checked before parseTheme, which would turn an unknown word such as "blue" into Dark.
    if (themeValue != "dark" && themeValue != "light") return;
    Theme theme = parseTheme(themeValue);
    if (theme == theme_) return;
    applyTheme(theme);
    theme_ = theme;
    emit themeChanged(theme);
}

} // namespace zuv::shell
