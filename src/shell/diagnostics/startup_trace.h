#pragma once
// Start-up timings for people measuring it (ZUV_STARTUP_TRACE set): the milliseconds from
// the process start to the window's first exposure and to the first canvas frame that shows
// a page, one line each on stderr ("[startup] window-shown 412"). With the value "exit" the
// editor quits after the first canvas frame (or 20 s without one), so a benchmark can run
// it again and again.

#include <QElapsedTimer>
#include <QObject>

class QWindow;

namespace zuv::shell {

class StartupTrace : public QObject {
    Q_OBJECT
  public:
    // `clock` was started when the process started.
    explicit StartupTrace(const QElapsedTimer& clock, QObject* parent = nullptr);
    // Null unless ZUV_STARTUP_TRACE is set.
    static StartupTrace* fromEnvironment(const QElapsedTimer& clock, QObject* parent = nullptr);

    void watchWindow(QWindow* window);
    void canvasFramePainted();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void mark(const char* what);

    QElapsedTimer clock_;
    bool exitAfterFrame_ = false;
    bool windowShown_ = false, framePainted_ = false;
};

} // namespace zuv::shell
