/*
 * Lets library tests run the host's file commands against a temporary folder, with a queue of
 * prepared answers in place of native dialogs. A test queues its answers, starts a flow through
 * waitFor, and gets the result once the event loop has delivered the callback. The fixture wires
 * one storage, one command table and one project store into the library. The library gets storage
 * and commands as raw pointers, so the order of setup and teardown matters.
 */
#pragma once
// A profile in a temporary folder, the host's file commands with scripted dialogs, and a
// library over them, for the project library tests.

#include "host/command_table.h"
#include "host/file_commands.h"
#include "shell/library/project_library.h"
#include "shell/settings/local_storage.h"

#include "document/builders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zuv::shell::testing {

namespace fs = std::filesystem;

class ScriptedDialogs : public host::NativeDialogs {
  public:
    std::optional<std::string> pickFolder(const std::string&) override { return next(); }
    std::optional<std::string> pickOpenFile(const std::string&) override { return next(); }
    std::optional<std::string> pickSaveFile(const std::string& name,
                                            const std::optional<fs::path>&) override {
        std::lock_guard lock(mutex_);
        suggested.push_back(name);
        // An empty queue answers like a cancel, so a dialog the test did not expect returns at
        // once instead of blocking.
        if (answers_.empty()) return std::nullopt;
        // Repeats next() by hand: the lock is already held, and a std::mutex cannot be locked
        // twice by the same thread.
        auto a = answers_.front();
        answers_.pop_front();
        return a;
    }
    host::Outcome<void> reveal(const fs::path&) override { return {}; }
    // nullopt: the user cancels.
    void answer(std::optional<std::string> a) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(a));
    }
    // Names offered to pickSaveFile, in call order. Reading it takes no lock, so do so when no
    // dialog call can be running.
    std::vector<std::string> suggested;

  private:
    std::optional<std::string> next() {
        std::lock_guard lock(mutex_);
        if (answers_.empty()) return std::nullopt;
        auto a = answers_.front();
        answers_.pop_front();
        return a;
    }
    std::mutex mutex_;
    std::deque<std::optional<std::string>> answers_;
};

// A file that cannot be opened reads as an empty string.
inline std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the function returns.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Waits for a flow's answer while the event loop runs.
inline FlowResult waitFor(const std::function<void(FlowDone)>& start, int timeoutMs = 20000) {
    std::optional<FlowResult> out;
    // The callback may already run inside start; the loop below is then skipped.
    start([&](const FlowResult& r) { out = r; });
    QDeadlineTimer deadline(timeoutMs);
    while (!out && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!out) {
        FlowResult timedOut;
        timedOut.error = "test-timeout";
        return timedOut;
    }
    return *out;
}

struct LibraryFixture {
    // Declared first and so destroyed last, after the storage that keeps its files in it.
    QTemporaryDir dir;
    fs::path root() const { return fs::path(dir.path().toStdString()); }
    fs::path profile() const { return root() / "profile"; }
    fs::path documents() const { return root() / "Documents"; }
    std::unique_ptr<LocalStorage> storage;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    host::NativeDialogsSlot slot;
    std::unique_ptr<host::CommandTable> commands;
    doc::store::ProjectStore store;
    std::unique_ptr<ProjectLibrary> library;

    explicit LibraryFixture(int autosaveMs = 50, int draftMs = 50) {
        fs::create_directories(profile());
        storage = LocalStorage::open(QString::fromStdString(profile().string()));
        slot.install(dialogs);
        commands = std::make_unique<host::CommandTable>(2);
        host::FileCommandOptions fo;
        // Captured by value, so the callback does not depend on the fixture. The folder itself is
        // not created here.
        const fs::path docs = documents();
        fo.documentsFolder = [docs] { return std::optional<fs::path>(docs); };
        host::registerFileCommands(*commands, slot, fo);
        library = makeLibrary(autosaveMs, draftMs);
    }
    // Calling it again gives another library over the same store, storage and commands; none may
    // outlive the fixture.
    std::unique_ptr<ProjectLibrary> makeLibrary(int autosaveMs, int draftMs) {
        LibraryOptions o;
        o.storage = storage.get();
        o.commands = commands.get();
        const fs::path docs = documents();
        o.documentsFolder = [docs] { return std::optional<fs::path>(docs); };
        o.autosaveDelayMs = autosaveMs;
        o.draftDelayMs = draftMs;
        return std::make_unique<ProjectLibrary>(store, o);
    }
    ~LibraryFixture() {
        // The library holds a raw pointer to the commands, so it goes first. The commands then go
        // while the store, dialog slot and storage still exist.
        library.reset();
        commands.reset();
    }

    // Adds a rectangle to the focused page of the active project.
    void addRect(const std::string& name = "r") {
        const std::string page = store.active()->editingNodeId;
        store.editPage(page, [&](doc::history::PageEditor& ed) {
            // Edits a copy and hands it back whole, so the change passes through the page editor.
            doc::PageDocument next = *ed.doc();
            next.nodes.push_back(doc::createRectNode(doc::Json{{"name", name}}));
            return ed.setDoc(std::move(next));
        });
    }
    std::size_t nodeCount() const {
        const auto* d = store.active();
        return d ? d->page(d->editingNodeId)->doc()->nodes.size() : 0;
    }
};

} // namespace zuv::shell::testing
