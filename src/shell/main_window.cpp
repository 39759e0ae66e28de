#include "main_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace zuv::shell {

MainWindow::MainWindow(const MainWindowConfig& config, QWidget* parent) : QMainWindow(parent) {
    setObjectName("main");
    setWindowTitle(config.title);
    setWindowIcon(QIcon(":/icons/app.svg"));
    setMinimumSize(config.minimumSize);
    resize(config.size);

    auto* content = new QWidget(this);
    content->setObjectName("editorContent");
    auto* layout = new QVBoxLayout(content);
    auto* title = new QLabel(config.title, content);
    title->setObjectName("startTitle");
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(28);
    font.setBold(true);
    title->setFont(font);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    setCentralWidget(content);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    QMainWindow::closeEvent(event);
}

} // namespace zuv::shell
