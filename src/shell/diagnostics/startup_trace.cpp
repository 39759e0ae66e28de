/*
 * Prints the start-up timings to stderr, once per milestone. Expose events of the watched window
 * and the canvas's own call each set a flag before reaching mark(), so repeats print nothing. In
 * "exit" mode the process ends with code 0 after a frame or 3 on timeout.
 */
#include "startup_trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace zuv::shell {

StartupTrace::StartupTrace(const QElapsedTimer& clock, QObject* parent)
    : QObject(parent), clock_(clock) {
    exitAfterFrame_ = qEnvironmentVariable("ZUV_STARTUP_TRACE") == "exit";
    if (exitAfterFrame_)
        QTimer::singleShot(20000, this, [] {
            std::fprintf(stderr, "[startup] no-canvas-frame\n");
            QCoreApplication::exit(3);
        });
}

StartupTrace* StartupTrace::fromEnvironment(const QElapsedTimer& clock, QObject* parent) {
    if (qEnvironmentVariableIsEmpty("ZUV_STARTUP_TRACE")) return nullptr;
    return new StartupTrace(clock, parent);
}

void StartupTrace::watchWindow(QWindow* window) {
    if (window) window->installEventFilter(this);
}

bool StartupTrace::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && !windowShown_) {
        auto* window = qobject_cast<QWindow*>(watched);
        // An expose event also arrives when a window becomes hidden, so the state is tested too.
        if (window && window->isExposed()) {
            windowShown_ = true;
            mark("window-shown");
        }
    }
    return QObject::eventFilter(watched, event);
}

void StartupTrace::canvasFramePainted() {
    if (framePainted_) return;
    framePainted_ = true;
    mark("first-canvas-frame");
    // A zero timer lets the caller finish before the event loop ends.
    if (exitAfterFrame_) QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
}

void StartupTrace::mark(const char* what) {
    std::fprintf(stderr, "[startup] %s %lld\n", what, static_cast<long long>(clock_.elapsed()));
    std::fflush(stderr);
}

} // namespace zuv::shell
