#pragma once
// The error boundary around the root screen. An exception thrown while a screen below it
// is built, drawn or handles an event is recorded, and the boundary shows the error
// screen in its place; the rest of the application keeps running. "Reload app" builds
// the screen again.

#include "diagnostics/error_record.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace zuv::shell {

class ErrorScreen : public QWidget {
    Q_OBJECT
  public:
    explicit ErrorScreen(const CapturedError& error, QWidget* parent = nullptr);

  signals:
    void reloadRequested();

  private:
    void copyDiagnostics();

    CapturedError error_;
    QPushButton* copy_ = nullptr;
};

class ErrorBoundary : public QWidget {
    Q_OBJECT
  public:
    using ScreenFactory = std::function<QWidget*(QWidget* parent)>;

    explicit ErrorBoundary(ScreenFactory factory, QWidget* parent = nullptr);

    bool hasFailed() const { return failed_; }
    QWidget* screen() const { return screen_; }

    // Records the error and swaps in the error screen (once, until reload). Safe to call
    // while the failing widget is still on the stack: the swap happens on the next turn
    // of the event loop.
    void fail(const CapturedError& error);
    void reload();

    // The boundary that holds `object`, or null.
    static ErrorBoundary* enclosing(QObject* object);

  signals:
    void failed(const QString& message);

  private:
    void build();
    void showErrorScreen();

    ScreenFactory factory_;
    QStackedLayout* stack_ = nullptr;
    QWidget* screen_ = nullptr;
    bool failed_ = false;
    bool swapQueued_ = false;
    CapturedError error_;
};

} // namespace zuv::shell
