// A small editor stand-in for the crash tests: the project library with its autosave timers
// over one profile, driven from the command line, reporting on stdout. The tests kill it
// with SIGKILL at chosen moments and look at what the profile and the files hold.
//
//   crash_driver edit PROFILE             new project, one rectangle every 20 ms; prints
//                                         "SAVED <nodes>" after every crash-draft write
//   crash_driver recover PROFILE          "RESTORED <nodes>" after restoring, or "NONE"
//   crash_driver save-loop PROFILE PATH TAG NODES
//                                         a project of NODES rectangles named TAG saved to
//                                         PATH again and again; "SAVED <n>" after each

#include "host/command_table.h"
#include "host/file_commands.h"
#include "shell/library/project_library.h"
#include "shell/settings/local_storage.h"

#include "document/builders.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <string>

using namespace zuv;

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void addRects(doc::store::ProjectStore& store, const std::string& name, int count) {
    const std::string page = store.active()->editingNodeId;
    store.editPage(page, [&](doc::history::PageEditor& ed) {
        doc::PageDocument next = *ed.doc();
        for (int i = 0; i < count; ++i)
            next.nodes.push_back(
                doc::createRectNode(doc::Json{{"name", name}, {"x", i % 1000}, {"y", i / 1000}}));
        return ed.setDoc(std::move(next));
    });
}

std::size_t nodes(const doc::store::ProjectStore& store) {
    const auto* d = store.active();
    return d ? d->page(d->editingNodeId)->doc()->nodes.size() : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) return 64;
    const std::string mode = argv[1];
    auto storage = shell::LocalStorage::open(QString::fromLocal8Bit(argv[2]));
    host::NativeDialogsSlot dialogs;
    host::CommandTable commands(2);
    host::registerFileCommands(commands, dialogs);
    doc::store::ProjectStore store;
    shell::LibraryOptions options;
    options.storage = storage.get();
    options.commands = &commands;
    options.autosaveDelayMs = 30;
    options.draftDelayMs = 30;
    shell::ProjectLibrary library(store, options);

    if (mode == "recover") {
        if (!library.pendingRecovery()) {
            say("NONE");
            return 0;
        }
        auto restored = library.restoreRecovery();
        if (!restored) {
            say("FAILED " + restored.error());
            return 1;
        }
        say("RESTORED " + std::to_string(nodes(store)));
        return 0;
    }
    if (mode == "edit") {
        library.newProject({});
        QObject::connect(&library.autosave(), &shell::EditorDraftSaver::saved, [&](int written) {
            if (written > 0) say("SAVED " + std::to_string(nodes(store)));
        });
        QTimer edits;
        QObject::connect(&edits, &QTimer::timeout, [&] { addRects(store, "edit", 1); });
        edits.start(20);
        return app.exec();
    }
    if (mode == "save-loop" && argc >= 6) {
        const std::string path = argv[3];
        const std::string tag = argv[4];
        library.newProject({});
        addRects(store, tag, std::stoi(argv[5]));
        store.markSaved(path, "loop.zuv");
        int saves = 0;
        std::function<void()> again = [&] {
            shell::SaveOptions o;
            o.overwriteChanged = true; // the other process replaces the file all the time
            library.save(o, [&](const shell::FlowResult& r) {
                if (!r.success) {
                    say("ERROR " + r.error);
                    app.exit(1);
                    return;
                }
                say("SAVED " + std::to_string(++saves));
                addRects(store, tag, 1); // something new for the next save
                again();
            });
        };
        again();
        return app.exec();
    }
    return 64;
}
