/*
 * Catches failures at three places and sends them to the error screen or the error ring. notify
 * covers exceptions from event handlers, messageHandler covers Qt's own messages, and runGuarded
 * covers tasks run on other threads. An exception from an event handler goes to the nearest error
 * boundary if that has not failed yet, otherwise to the ring.
 */
#include "application.h"

#include "diagnostics/error_ring.h"
#include "error_screen.h"

#include <QWidget>

#include <atomic>
#include <cstdio>

namespace zuv::shell {

namespace {

std::atomic<bool> g_captureInstalled{false};
QtMessageHandler g_previousHandler = nullptr;
thread_local bool t_inHandler = false;

void recordCaught(QObject* receiver, const CapturedError& error) {
    // A boundary that has already failed is not failed again; the new error goes to the ring
    // instead.
    if (auto* boundary = ErrorBoundary::enclosing(receiver); boundary && !boundary->hasFailed()) {
        boundary->fail(error);
        return;
    }
    ErrorInput input;
    input.error = error;
    input.message = error.message.isEmpty() ? QStringLiteral("window.error") : error.message;
    input.source = QStringLiteral("window.error");
    errorRing().record(input);
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The earlier handler runs first and for every message type, so installing the capture does
    // not silence debug or info output.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg) return;
    // Recording must not feed itself through another warning.
    if (t_inHandler) return;
    t_inHandler = true;
    ErrorInput input;
    input.message = message;
    input.source =
        type == QtWarningMsg ? QStringLiteral("qt.warning") : QStringLiteral("qt.critical");
    // Qt names the category "default" when none was chosen, which says nothing useful as a code.
    if (context.category && qstrcmp(context.category, "default") != 0)
        input.code = QString::fromUtf8(context.category);
    errorRing().record(input);
    t_inHandler = false;
}

} // namespace

ZuvApplication::ZuvApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ZuvApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must stay inside the catch block, because fromCurrentException reads the exception being
        // handled.
        recordCaught(receiver, fromCurrentException());
        return false;
    }
}

std::function<void()> installGlobalErrorCapture() {
    bool expected = false;
    // A second installer gets a function that does nothing, so calling it cannot remove the first
    // installer's handler.
    if (!g_captureInstalled.compare_exchange_strong(expected, true)) return [] {};
    g_previousHandler = qInstallMessageHandler(messageHandler);
    return [] {
        qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
        // Cleared last, so that a new installation cannot begin until the old handler is back in
        // place and g_previousHandler is free.
        g_captureInstalled = false;
    };
}

bool runGuarded(const std::function<void()>& task, const char* what) {
    try {
        task();
        return true;
    } catch (...) {
        ErrorInput input;
        input.error = fromCurrentException();
        input.message = QString::fromUtf8(what);
        input.source = QStringLiteral("worker");
        errorRing().record(input);
        return false;
    }
}

} // namespace zuv::shell
