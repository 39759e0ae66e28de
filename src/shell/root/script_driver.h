#pragma once
// Drives the running editor from a script, so that end-to-end tests can use the real
// process (kill it, start it again, look at what start-up restored). Enabled only when
// ZUV_AUTOMATION_SCRIPT names a JSON file: an array of steps run in order on the UI thread.
// Input steps are sent as real mouse and key events to the page canvas, so they take the
// same path as a user's.
//
//   {"waitFor": "page"}                the editor shows a page
//   {"waitFor": "autosave"}            every changed page's crash draft is written
//   {"waitFor": "saved"}               the active project has no unsaved edits
//   {"click": [x, y], "shift": false}  a left click at page point (x, y)
//   {"key": "Right", "shift": false, "ctrl": false, "repeat": 1}
//   {"sleep": 100}                     milliseconds
//   {"report": "page"}                 prints the shown page (see below)
//   {"report": "recents"}              "recents [{id, name, path}]", newest first
//   {"openRecent": 0}                  opens that recent entry as the welcome list does
//   {"save": true}                     File > Save
//   {"quit": true}                     closes the window as the user would
//
// Reports go to stdout, one line each, prefixed "zuv-script ": "step N" before each step,
// "page {json}" with {pageId, project, dirty, nodes: [{id, name, x, y}]}, "autosaved",
// "done" after the last step, and "error <text>" when a step cannot run (the script
// stops there). A wait gives up after 20 s.

#include <QObject>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace zuv::shell {
class ProjectLibrary;
namespace root {

class RootScreen;

class ScriptDriver : public QObject {
    Q_OBJECT
  public:
    // Reads the script named by ZUV_AUTOMATION_SCRIPT; null when the variable is unset.
    // The screen and library must outlive the driver (parent it to the screen).
    static ScriptDriver* fromEnvironment(RootScreen& screen, ProjectLibrary* library);

    ScriptDriver(RootScreen& screen, ProjectLibrary* library, nlohmann::json steps);
    void start();

  private:
    void next();
    // True when the step finished now; false: poll again shortly.
    bool run(const nlohmann::json& step);
    bool waitFor(const std::string& what);
    bool click(const nlohmann::json& step);
    bool key(const nlohmann::json& step);
    void report(const std::string& what);
    void fail(const std::string& why);

    RootScreen& screen_;
    ProjectLibrary* library_;
    nlohmann::json steps_;
    std::size_t at_ = 0;
    bool announced_ = false;
    qint64 waitStarted_ = 0;
    QTimer poll_;
};

} // namespace root
} // namespace zuv::shell
