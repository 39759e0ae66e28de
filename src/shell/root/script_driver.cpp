/*
 * Plays a JSON array of steps against the live root screen and prints its progress to standard
 * output. fromEnvironment() loads the script, start() arms a single-shot timer, and each timeout
 * lets next() try the current step once. A step that returns false is tried again every 20 ms
 * until it succeeds or its time runs out. The position, the announced mark and the start of the
 * wait are kept between timeouts, so the event loop runs freely in between. fail() ends the script
 * by moving the position to the end.
 */
#include "script_driver.h"

#include "editor_screen.h"
#include "root_screen.h"
#include "shell/library/project_library.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace zuv::shell::root {

namespace {

constexpr int kPollMs = 20;
// Limits both the wait for a step and the longest sleep.
constexpr qint64 kWaitLimitMs = 20'000;

void say(const std::string& line) {
    // Flushed after each line, so a program reading through a pipe sees it at once.
    std::printf("zuv-script %s\n", line.c_str());
    std::fflush(stdout);
}

// Only a JSON true counts; 1 or "true" reads as false.
bool flag(const nlohmann::json& step, const char* name) {
    auto it = step.find(name);
    return it != step.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

// Null when the variable is unset or the script is no array. The driver becomes a child of the
// screen, which deletes it, and runs nothing until start().
ScriptDriver* ScriptDriver::fromEnvironment(RootScreen& screen, ProjectLibrary* library) {
    const QString path = qEnvironmentVariable("ZUV_AUTOMATION_SCRIPT");
    if (path.isEmpty()) return nullptr;
    QFile f(path);
    nlohmann::json steps;
    // Parsed without exceptions: broken JSON gives a discarded value and an unopened file leaves
    // null, so both end in the error below.
    if (f.open(QIODevice::ReadOnly)) steps = nlohmann::json::parse(f.readAll().toStdString(),
                                                                  nullptr, false);
    if (!steps.is_array()) {
        say("error script is not a JSON array of steps");
        return nullptr;
    }
    return new ScriptDriver(screen, library, std::move(steps));
}

ScriptDriver::ScriptDriver(RootScreen& screen, ProjectLibrary* library, nlohmann::json steps)
    : QObject(&screen), screen_(screen), library_(library), steps_(std::move(steps)) {
    poll_.setSingleShot(true);
    connect(&poll_, &QTimer::timeout, this, &ScriptDriver::next);
}

void ScriptDriver::start() {
    poll_.start(0);
}

// Handles at most one step per call, as every path through the loop body returns.
void ScriptDriver::next() {
    while (at_ < steps_.size()) {
        const nlohmann::json& step = steps_[at_];
        // Done on the first try only; later polls neither print the step again nor restart its
        // clock.
        if (!announced_) {
            say("step " + std::to_string(at_));
            announced_ = true;
            waitStarted_ = QDateTime::currentMSecsSinceEpoch();
        }
        if (!step.is_object()) return fail("step is not an object");
        if (auto it = step.find("sleep"); it != step.end() && it->is_number()) {
            // A sleep of -5 becomes 0, and one of 60000 is cut to 20000.
            const qint64 ms = std::clamp<qint64>(it->get<qint64>(), 0, kWaitLimitMs);
            if (QDateTime::currentMSecsSinceEpoch() - waitStarted_ < ms) {
                poll_.start(kPollMs);
                return;
            }
        } else if (!run(step)) {
            // run() returns false both for "not yet" and for a failure; the position at the end
            // tells them apart.
            if (at_ >= steps_.size()) return; // failed
            if (QDateTime::currentMSecsSinceEpoch() - waitStarted_ > kWaitLimitMs)
                return fail("timed out");
            poll_.start(kPollMs);
            return;
        }
        ++at_;
        announced_ = false;
        // Let the step's events reach the screen before the next one looks.
        poll_.start(0);
        return;
    }
    // Reached when no steps are left, which for an empty array is the first call.
    say("done");
}

// The first key that matches decides, so a step with both "click" and "save" only clicks. A key
// whose value has the wrong type, such as a number for "report", falls through to the unknown step
// error.
bool ScriptDriver::run(const nlohmann::json& step) {
    if (auto it = step.find("waitFor"); it != step.end() && it->is_string())
        return waitFor(it->get<std::string>());
    if (step.contains("click")) return click(step);
    if (step.contains("key")) return key(step);
    if (auto it = step.find("report"); it != step.end() && it->is_string()) {
        report(it->get<std::string>());
        return true;
    }
    if (auto it = step.find("openRecent"); it != step.end() && it->is_number_unsigned()) {
        // As a click on the welcome screen's list (newest first).
        const auto entries = library_ ? library_->recents().list() : std::vector<RecentFile>{};
        if (it->get<std::size_t>() >= entries.size()) {
            fail("no such recent entry");
            return false;
        }
        // Only starts the open. A script that needs the result has to wait for it in a later step.
        screen_.openRecent(entries[it->get<std::size_t>()].id);
        return true;
    }
    if (flag(step, "save")) {
        screen_.save(false);
        return true;
    }
    if (flag(step, "quit")) {
        if (QWidget* w = screen_.window()) w->close();
        return true;
    }
    fail("unknown step");
    return false;
}

// Looks at the state once and returns; next() does the repeating. "saved" also stays false while
// no project is active.
bool ScriptDriver::waitFor(const std::string& what) {
    EditorScreen* editor = screen_.editor();
    if (what == "page") return editor && !editor->shownPage().empty() && editor->isVisible();
    if (what == "saved") {
        const doc::store::OpenDocument* open = screen_.store().active();
        return open && !open->isDirty;
    }
    if (what == "autosave") {
        if (!library_) {
            fail("no library");
            return false;
        }
        if (library_->autosave().hasUnsaved()) return false;
        say("autosaved");
        return true;
    }
    fail("unknown wait " + what);
    return false;
}

// The position is given in page units and turned into view coordinates, so a script does not
// depend on pan or zoom.
bool ScriptDriver::click(const nlohmann::json& step) {
    EditorScreen* editor = screen_.editor();
    const nlohmann::json& at = step["click"];
    if (!editor || !editor->interaction() || !at.is_array() || at.size() != 2 ||
        !at[0].is_number() || !at[1].is_number()) {
        fail("click needs a shown page and [x, y]");
        return false;
    }
    QWidget* view = editor->canvasView();
    const QPointF local =
        editor->interaction()->toScreenPoint({at[0].get<double>(), at[1].get<double>()});
    const QPointF global = view->mapToGlobal(local);
    const Qt::KeyboardModifiers mods = flag(step, "shift") ? Qt::ShiftModifier : Qt::NoModifier;
    view->setFocus(Qt::MouseFocusReason);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      mods);
    QCoreApplication::sendEvent(view, &press);
    // Qt's list of held buttons leaves out the one being released, hence NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                        Qt::NoButton, mods);
    QCoreApplication::sendEvent(view, &release);
    return true;
}

bool ScriptDriver::key(const nlohmann::json& step) {
    EditorScreen* editor = screen_.editor();
    const nlohmann::json& name = step["key"];
    const QKeySequence seq =
        name.is_string() ? QKeySequence(QString::fromStdString(name.get<std::string>()))
                         : QKeySequence();
    if (!editor || seq.isEmpty()) {
        fail("key needs a shown page and a key name");
        return false;
    }
    // Modifiers come only from the step's flags. A name such as "Ctrl+D" sends a plain D, because
    // only the key of the first combination is used.
    Qt::KeyboardModifiers mods;
    if (flag(step, "shift")) mods |= Qt::ShiftModifier;
    if (flag(step, "ctrl")) mods |= Qt::ControlModifier;
    auto r = step.find("repeat");
    const int repeat = r != step.end() && r->is_number_integer() ? r->get<int>() : 1;
    QWidget* view = editor->canvasView();
    // A repeat of 0 still sends one press and 5000 is cut to 1000.
    for (int i = 0; i < std::clamp(repeat, 1, 1000); ++i) {
        QKeyEvent down(QEvent::KeyPress, seq[0].key(), mods);
        QCoreApplication::sendEvent(view, &down);
        QKeyEvent up(QEvent::KeyRelease, seq[0].key(), mods);
        QCoreApplication::sendEvent(view, &up);
    }
    return true;
}

void ScriptDriver::report(const std::string& what) {
    if (what == "recents") {
        nlohmann::json out = nlohmann::json::array();
        if (library_)
            for (const RecentFile& r : library_->recents().list())
                out.push_back({{"id", r.id}, {"name", r.name}, {"path", r.path}});
        return say("recents " + out.dump());
    }
    if (what != "page") return fail("unknown report " + what);
    EditorScreen* editor = screen_.editor();
    const doc::store::OpenDocument* open = screen_.store().active();
    nlohmann::json out{{"pageId", editor ? editor->shownPage() : ""},
                       {"project", open ? open->fileName : ""},
                       {"path", open ? open->filePath : ""},
                       {"dirty", open && open->isDirty},
                       {"nodes", nlohmann::json::array()}};
    // With no project or no matching page the report still goes out, with an empty list of nodes.
    if (const doc::store::StorePage* page =
            open && editor ? open->page(editor->shownPage()) : nullptr)
        for (const doc::NodePtr& n : page->doc()->nodes)
            out["nodes"].push_back(
                {{"id", n->id()},
                 {"name", n->json().value("name", "")},
                 {"x", n->x()},
                 {"y", n->y()}});
    say("page " + out.dump());
}

// Does not unwind the caller, which still has to return by itself.
void ScriptDriver::fail(const std::string& why) {
    say("error " + why);
    at_ = steps_.size();
    poll_.stop();
}

} // namespace zuv::shell::root
