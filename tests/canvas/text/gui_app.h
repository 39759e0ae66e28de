#pragma once
// Fonts need a QGuiApplication; the canvas tests run under the offscreen platform.

#include <QGuiApplication>

namespace zuv::canvas::testing {

inline void ensureGuiApp() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "canvas_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace zuv::canvas::testing
