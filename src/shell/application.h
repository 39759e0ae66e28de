#pragma once
// The QApplication of the editor. Exceptions that escape an event handler on the UI
// thread are caught here: inside an error boundary they show its error screen, elsewhere
// they are recorded, and the application keeps running.

#include <QApplication>

#include <functional>

namespace zuv::shell {

class ZuvApplication : public QApplication {
    Q_OBJECT
  public:
    ZuvApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Routes Qt warnings and critical messages, and failures reported by worker tasks, into
// the error ring. Installed at most once; the returned function removes it and allows a
// new installation.
std::function<void()> installGlobalErrorCapture();

// Runs `task`, recording any exception it throws with source "worker" instead of letting
// it end the thread. Returns whether it completed.
bool runGuarded(const std::function<void()>& task, const char* what = "worker task");

} // namespace zuv::shell
