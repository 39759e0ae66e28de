/*
 * Builds the main window from its configuration and lets a guard veto each attempt to close it
 * before the closing signal goes out.
 */
#include "main_window.h"

#include <QCloseEvent>
#include <QIcon>

namespace zuv::shell {

MainWindow::MainWindow(const MainWindowConfig& config, QWidget* parent) : QMainWindow(parent) {
    setObjectName("main");
    setWindowTitle(config.title);
    setWindowIcon(QIcon(":/icons/app.svg"));
    setMinimumSize(config.minimumSize);
    resize(config.size);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Without a guard the close goes ahead.
    if (guard_ && !guard_()) {
        event->ignore();
        return;
    }
    emit closing();
    QMainWindow::closeEvent(event);
}

} // namespace zuv::shell
