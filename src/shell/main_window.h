#pragma once
// The one main window. Its content, the editor's root screen, is set by start-up.

#include <QMainWindow>

#include <functional>
#include <QSize>
#include <QString>

namespace zuv::shell {

struct MainWindowConfig {
    QString title;
    QSize size;
    QSize minimumSize;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(const MainWindowConfig& config, QWidget* parent = nullptr);

    // Asked before the window closes; false keeps it open.
    void setCloseGuard(std::function<bool()> guard) { guard_ = std::move(guard); }

  signals:
    // Emitted once when the window closes, before the event loop ends.
    void closing();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<bool()> guard_;
};

} // namespace zuv::shell
