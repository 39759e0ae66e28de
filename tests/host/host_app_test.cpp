/*
 * Drives a HostApp through construction, start() and onExit(), with hooks that write what they saw
 * into a Journal, and compares that journal, the list of start-up steps and the command replies
 * with what is expected. Background hooks run on threads of the app, so a test lets the app go out
 * of scope, or waits on a future, before it checks what they did. The fixture gives each test a
 * temporary folder that is the current folder of the app and the parent of its resource folder, so
 * relative arguments and the bridge script resolve inside it.
 */
#include "host/host_app.h"

#include "host/zuv_args.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuv::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Thread-safe record of what the hooks saw; background hooks write from their threads.
struct Journal {
    void add(std::string entry) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    // Returns a copy made under the lock, so a caller can sort or compare it while a hook thread
    // is still adding entries.
    std::vector<std::string> read() {
        std::lock_guard lock(mutex);
        return entries;
    }
    std::mutex mutex;
    std::vector<std::string> entries;
};

// Stands in for an engine process: it starts nothing and only notes the calls it gets, in order.
// The journal is held by reference, so it must outlive the app whose state owns this child.
class FakeChild : public ChildProcess {
  public:
    explicit FakeChild(Journal& journal) : journal_(journal) {}
    void terminate() override { journal_.add("terminate"); }
    void wait() override { journal_.add("wait"); }

  private:
    Journal& journal_;
};

class HostAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        root_ = pathFromUtf8(temp_.path().toStdString());
    }

    // The first argument takes the place of the program name, which is never read as a project
    // file, so the extra arguments start at index 1. The resource folder is only named here; it
    // does not exist until a test creates it.
    HostOptions options(std::vector<std::string> extraArguments = {}) const {
        HostOptions o;
        o.arguments = {"zuv-create"};
        o.arguments.insert(o.arguments.end(), extraArguments.begin(), extraArguments.end());
        o.currentDir = root_;
        o.resourceDir = root_ / "resources";
        return o;
    }

    // The parent folders come first because an ofstream creates a file but not its folders, and
    // would fail silently without them.
    void touch(const fs::path& relative) const {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "x";
    }

    std::string at(const char* relative) const { return utf8FromPath(root_ / relative); }

    // Deletes the folder when the fixture is destroyed. That is after the locals of the test body
    // are gone, so an app declared there has already joined its threads.
    QTemporaryDir temp_;
    fs::path root_;
};

TEST_F(HostAppTest, StartsUpInOrder) {
    Journal journal;
    HostHooks hooks;
    // A plug-in sees the table before the host commands are in it.
    hooks.dialogPlugin = [&](HostApp& app) {
        journal.add("dialog, commands: " + std::to_string(app.commands().names().size()));
    };
    hooks.updaterPlugin = [&](HostApp& app) {
        journal.add("updater, commands: " + std::to_string(app.commands().names().size()));
    };
    HostApp app(options(), hooks);
    // The context is made in one of the last steps of start(), so until then the pointer is null.
    EXPECT_EQ(app.context(), nullptr);
    ASSERT_TRUE(app.start());

    EXPECT_EQ(journal.read(),
              (std::vector<std::string>{"dialog, commands: 0", "updater, commands: 0"}));
    EXPECT_EQ(app.plugins(), (std::vector<std::string>{"dialog", "updater"}));
    // The whole list is compared, so a new, missing or swapped step fails here. Plug-ins come
    // before the states, and the command table before the context.
    EXPECT_EQ(app.startupSteps(),
              (std::vector<std::string>{"plugin:dialog", "plugin:updater", "state:DesktopUpdates",
                                        "state:PendingZuvFiles", "state:ManagedEngine",
                                        "setup-hook", "command-table", "context", "setup"}));
    EXPECT_EQ(app.commands().callBlocking("desktop_version").result.value(), ZUV_EXPECTED_VERSION);
    EXPECT_FALSE(app.start().ok()) << "start-up runs once";
}

TEST_F(HostAppTest, BuildsTheStaticContext) {
    HostApp app(options());
    ASSERT_TRUE(app.start());
    const AppContext* context = app.context();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->identity.productName, "ZUV Create");
    EXPECT_EQ(context->identity.version, ZUV_EXPECTED_VERSION);
    const auto id = context->identity.identifier;
    // Two dots mean at least three parts, as in a.b.c. Only this lower bound is checked, so the
    // test does not fix the identifier itself.
    EXPECT_GE(std::count(id.begin(), id.end(), '.'), 2) << "reverse-domain: " << id;
    const WindowConfig& window = context->mainWindow;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "ZUV Create");
    EXPECT_EQ(std::pair(window.width, window.height), std::pair(1440, 900));
    EXPECT_EQ(std::pair(window.minWidth, window.minHeight), std::pair(960, 640));
}

TEST_F(HostAppTest, SetupQueuesProjectFilesFromTheCommandLine) {
    touch("one.zuv");
    touch("nested/Two.ZUV");
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    };
    // In the second case readme.md is dropped for its ending, and the other two keep the order
    // they were given in, not a sorted one. In the third an absolute path comes back unchanged and
    // absent.zuv is dropped because no such file exists.
    const Case cases[] = {
        {{}, {}},
        {{"nested/Two.ZUV", "readme.md", "one.zuv"}, {at("nested/Two.ZUV"), at("one.zuv")}},
        {{at("one.zuv"), "absent.zuv"}, {at("one.zuv")}},
    };
    for (const auto& c : cases) {
        HostApp app(options(c.arguments));
        ASSERT_TRUE(app.start());
        EXPECT_EQ(app.commands().callBlocking("take_pending_zuv_files").result.value(),
                  json(c.expected));
        // The first call took the list, so the second must answer an empty array, not null and not
        // the same files again.
        EXPECT_EQ(app.commands().callBlocking("take_pending_zuv_files").result.value(),
                  json::array());
    }
}

TEST_F(HostAppTest, BackgroundHooksRunAfterTheFilesAreQueued) {
    touch("one.zuv");
    touch("resources/mcp/cli-bridge.mjs");
    Journal journal;
    HostHooks hooks;
    // Runs on a hook's thread, so the size is read under the lock. A count of 1 proves that the
    // list was filled before the hook looked at it.
    const auto pendingCount = [](HostApp& app) {
        return app.state()
            .pendingZuvFiles.withLock([](PendingZuvFiles& p) { return p.paths.size(); })
            .value();
    };
    hooks.localEngineStart = [&](HostApp& app, std::stop_token) {
        journal.add("engine, pending: " + std::to_string(pendingCount(app)));
    };
    hooks.mcpBridge = [&](HostApp& app, const fs::path& script, std::stop_token) {
        journal.add("bridge " + utf8FromPath(script) +
                    ", pending: " + std::to_string(pendingCount(app)));
    };
    {
        HostApp app(options({"one.zuv"}), hooks);
        ASSERT_TRUE(app.start());
    } // joins the hooks' threads

    auto entries = journal.read();
    // The hooks may finish in either order. Sorting puts the bridge entry before the engine entry
    // whichever came first.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"bridge " + at("resources/mcp/cli-bridge.mjs") +
                                                     ", pending: 1",
                                                 "engine, pending: 1"}));
}

TEST_F(HostAppTest, LaunchesTheBridgeOnlyWhenItsScriptIsARegularFile) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& script);
        bool launched;
    };
    // The last case creates a folder with the script's name, so a check for mere existence would
    // launch the bridge; only the first case leaves a regular file.
    const Case cases[] = {
        {"file",
         [](const fs::path& s) {
             fs::create_directories(s.parent_path());
             std::ofstream(s) << "//";
         },
         true},
        {"missing", [](const fs::path&) {}, false},
        {"directory", [](const fs::path& s) { fs::create_directories(s); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a resource folder of its own, so the script written for the first one
        // cannot be found by the others.
        const fs::path resources = root_ / c.name;
        c.prepare(resources / "mcp" / "cli-bridge.mjs");
        Journal journal;
        HostHooks hooks;
        hooks.mcpBridge = [&](HostApp&, const fs::path&, std::stop_token) { journal.add("run"); };
        {
            HostOptions o = options();
            o.resourceDir = resources;
            HostApp app(o, hooks);
            ASSERT_TRUE(app.start());
        }
        // The app is gone by now and its threads are joined, so an empty journal means that the
        // hook was not launched, rather than that it has not run yet.
        EXPECT_EQ(journal.read().size(), c.launched ? 1u : 0u);
    }
}

TEST_F(HostAppTest, SetupSurvivesEveryFailingHook) {
    touch("one.zuv");
    touch("resources/mcp/cli-bridge.mjs");
    HostHooks hooks;
    hooks.dialogPlugin = [](HostApp&) { throw std::runtime_error("no dialogs"); };
    // An int is not a std::exception, so a handler for that type alone would let this one escape
    // from start().
    hooks.updaterPlugin = [](HostApp&) { throw 1; };
    hooks.updateLoop = [](HostApp&, std::stop_token) { throw std::runtime_error("offline"); };
    hooks.mcpBridge = [](HostApp&, const fs::path&, std::stop_token) {
        throw std::runtime_error("no node");
    };
    hooks.localEngineStart = [](HostApp&, std::stop_token) { throw std::runtime_error("port"); };

    HostApp app(options({"one.zuv"}), hooks);
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.startupSteps().back(), "setup");
    // With braces this is an array holding one string; with parentheses it would be a plain string
    // and would not match the reply.
    EXPECT_EQ(app.commands().callBlocking("take_pending_zuv_files").result.value(),
              json{at("one.zuv")});
}

TEST_F(HostAppTest, ExitStopsTheBackgroundHooks) {
    std::promise<std::stop_token> seen;
    HostHooks hooks;
    // The hook hands out its token and returns. The token stays usable after that because it
    // shares ownership of the stop state.
    hooks.updateLoop = [&](HostApp&, std::stop_token stop) { seen.set_value(stop); };
    HostApp app(options(), hooks);
    ASSERT_TRUE(app.start());
    // Blocks until the hook has run on its own thread, so the token is known to be the one the app
    // passed in.
    const std::stop_token stop = seen.get_future().get();
    EXPECT_FALSE(stop.stop_requested());
    app.onExit();
    EXPECT_TRUE(stop.stop_requested());
}

TEST_F(HostAppTest, ExitTerminatesAndWaitsForTheEngineChild) {
    for (bool poisoned : {false, true}) {
        SCOPED_TRACE(poisoned ? "poisoned" : "clean");
        Journal journal;
        HostApp app(options());
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.state().engine.withLock(
            [&](ManagedEngine& e) { e.child = std::make_unique<FakeChild>(journal); }));
        // A throw under the lock poisons it, and withLock then turns callers away. onExit() must
        // still reach the child in that state, or the engine process would outlive the app.
        if (poisoned) {
            (void)app.state().engine.withLock(
                [](ManagedEngine&) -> int { throw std::runtime_error("spawn failed"); });
        }

        app.onExit();
        // The order matters: waiting for a child that has not been told to end could block the
        // exit.
        EXPECT_EQ(journal.read(), (std::vector<std::string>{"terminate", "wait"}));
        // The check has to ignore the poison as well, since withLock would fail in the second
        // round of the loop.
        EXPECT_TRUE(app.state()
                        .engine.withLockIgnoringPoison([](ManagedEngine& e) { return !e.child; })
                        .value());
        app.onExit(); // nothing left to end
        EXPECT_EQ(journal.read().size(), 2u);
    }
}

} // namespace
} // namespace zuv::host
