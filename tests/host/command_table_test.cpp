/*
 * Registers small commands in a CommandTable and checks how calls are routed, run and answered. A
 * call looks up the exact name, then checks the arguments, then runs the function on the caller's
 * thread (sync) or on the worker pool (async). The outcome comes back as a reply with two separate
 * parts: whether the name was known, and the result or error. Handlers that run on other threads
 * report through atomics or promises, and locals they capture by reference must outlive them.
 */
#include "host/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zuv::host {
namespace {

using nlohmann::json;

// Echoes its arguments and counts its runs, so a test can tell whether it ran at all.
struct EchoCommand {
    // Held by shared pointer and captured by value, so copies of the function stored in a table
    // still count into the same number the test reads.
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    CommandFn fn() const {
        return [runs = runs](const json& args) -> CommandResult {
            ++*runs;
            return json{{"echo", args}};
        };
    }
};

// Names are compared whole: different case, a trailing space or a mere prefix is a miss. A miss
// must not run the command and still carries an error text, so a caller that looks only at the
// result sees a failure.
TEST(CommandTable, MatchesNamesExactlyAndCaseSensitively) {
    CommandTable table;
    EchoCommand echo;
    ASSERT_TRUE(table.registerSync("desktop_platform", echo.fn()));

    struct Case {
        const char* name;
        bool handled;
    };
    const Case cases[] = {
        {"desktop_platform", true},        {"Desktop_platform", false}, {"DESKTOP_PLATFORM", false},
        {"desktop_platform ", false},      {"desktop", false},          {"", false},
        {"plugin:window|minimize", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter runs on across cases, so each case checks the difference it made.
        const int runsBefore = *echo.runs;
        const auto reply = table.callBlocking(c.name, json{{"k", 1}});
        EXPECT_EQ(reply.handled, c.handled);
        EXPECT_EQ(*echo.runs - runsBefore, c.handled ? 1 : 0);
        if (c.handled) {
            ASSERT_TRUE(reply.result.ok());
            EXPECT_EQ(reply.result.value(), (json{{"echo", {{"k", 1}}}}));
        } else {
            EXPECT_FALSE(reply.result.ok());
            EXPECT_NE(reply.result.error().find("not handled"), std::string::npos);
        }
    }
}

// The name is looked up before the arguments are judged: a known name with bad arguments is
// handled and fails, while an unknown name stays unhandled. Null counts as a bad argument too, not
// as missing arguments.
TEST(CommandTable, RejectsNonObjectArgumentsBeforeRunning) {
    CommandTable table;
    EchoCommand syncEcho, asyncEcho;
    ASSERT_TRUE(table.registerSync("s", syncEcho.fn()));
    ASSERT_TRUE(table.registerAsync("a", asyncEcho.fn()));

    const json badArguments[] = {json::array({1}), json("x"), json(3), json(nullptr), json(true)};
    for (const char* name : {"s", "a"}) {
        for (const auto& args : badArguments) {
            SCOPED_TRACE(std::string(name) + " " + args.dump());
            const auto reply = table.callBlocking(name, args);
            EXPECT_TRUE(reply.handled);
            ASSERT_FALSE(reply.result.ok());
            EXPECT_NE(reply.result.error().find("expected a JSON object"), std::string::npos);
        }
    }
    EXPECT_EQ(*syncEcho.runs, 0);
    EXPECT_EQ(*asyncEcho.runs, 0);
    // An unknown name stays "not handled" whatever its arguments, for the next router.
    EXPECT_FALSE(table.callBlocking("missing", json::array()).handled);
}

// Six threads make 40 calls each to one sync command. The 240 runs must not overlap, and each must
// happen on the thread that made the call, which is checked by passing that thread's hash in the
// arguments.
TEST(CommandTable, SyncCommandsRunOnTheCallerOneAtATime) {
    CommandTable table;
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    std::atomic<int> runs{0};
    std::atomic<int> offThread{0};
    ASSERT_TRUE(table.registerSync("work", [&](const json& args) -> CommandResult {
        // Uses the value returned by the increment, so a run that is alone sees 1 and an
        // overlapping one sees 2 or more.
        const int now = ++inFlight;
        maxInFlight = std::max(maxInFlight.load(), now);
        if (args.at("caller") != std::hash<std::thread::id>{}(std::this_thread::get_id()))
            ++offThread;
        // Give any overlapping caller a chance to show itself.
        for (int i = 0; i < 200 && inFlight == 1; ++i)
            std::this_thread::yield();
        // Sampled again because another caller may have entered after the first sample.
        maxInFlight = std::max(maxInFlight.load(), inFlight.load());
        ++runs;
        --inFlight;
        return nullptr;
    }));

    constexpr int kThreads = 6;
    constexpr int kCallsEach = 40;
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&] {
            const auto self = std::hash<std::thread::id>{}(std::this_thread::get_id());
            for (int i = 0; i < kCallsEach; ++i) {
                // A plain local captured by reference works because a sync reply arrives before
                // call() returns. With an async command the handler could write to it after its
                // scope had ended.
                bool answered = false;
                table.call("work", json{{"caller", self}},
                           [&](CommandReply reply) { answered = reply.result.ok(); });
                // Sync answers arrive before call() returns.
                EXPECT_TRUE(answered);
            }
        });
    }
    // Joined before the counters are read and before the table goes out of scope.
    for (auto& caller : callers)
        caller.join();

    EXPECT_EQ(runs, kThreads * kCallsEach);
    EXPECT_EQ(maxInFlight, 1);
    EXPECT_EQ(offThread, 0);
}

TEST(CommandTable, AsyncCommandsRunOnTheWorkerPoolAndAnswer) {
    CommandTable table(2);
    ASSERT_TRUE(table.registerAsync("where", [](const json& args) -> CommandResult {
        return json{{"thread", std::hash<std::thread::id>{}(std::this_thread::get_id())},
                    {"n", args.at("n")}};
    }));
    const auto caller = std::hash<std::thread::id>{}(std::this_thread::get_id());

    std::vector<std::future<CommandReply>> answers;
    for (int n = 0; n < 8; ++n) {
        // The handler shares ownership of the promise, which therefore lives past this loop pass
        // until the worker has answered.
        auto promise = std::make_shared<std::promise<CommandReply>>();
        answers.push_back(promise->get_future());
        table.call("where", json{{"n", n}},
                   [promise](CommandReply reply) { promise->set_value(std::move(reply)); });
    }
    for (int n = 0; n < 8; ++n) {
        // Waiting in call order pairs each future with its own n, whichever worker finishes first.
        const auto reply = answers[n].get();
        ASSERT_TRUE(reply.handled);
        ASSERT_TRUE(reply.result.ok()) << reply.result.error();
        EXPECT_EQ(reply.result.value().at("n"), n);
        EXPECT_NE(reply.result.value().at("thread"), caller);
    }
    EXPECT_EQ(table.modeOf("where"), CommandMode::Async);
}

// A command can fail by throwing a standard exception, by throwing something else or by returning
// a Failure, and each must end as an error reply. A thrown int has no message, so the error is
// expected to name the command instead.
TEST(CommandTable, ExceptionsAndFailuresBecomeTheErrorString) {
    struct Case {
        const char* name;
        CommandFn fn;
        const char* expectedInError;
    };
    const Case cases[] = {
        {"throws_std",
         [](const json&) -> CommandResult { throw std::runtime_error("disk on fire"); },
         "disk on fire"},
        {"throws_other", [](const json&) -> CommandResult { throw 42; }, "throws_other"},
        {"fails", [](const json&) -> CommandResult { return Failure{"No such file (os error 2)"}; },
         "No such file (os error 2)"},
    };
    for (bool async : {false, true}) {
        // A new table for each mode, because a name can be registered once and the same names are
        // used in both passes.
        CommandTable table;
        for (const auto& c : cases) {
            ASSERT_TRUE(async ? table.registerAsync(c.name, c.fn)
                              : table.registerSync(c.name, c.fn));
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (async ? " async" : " sync"));
            const auto reply = table.callBlocking(c.name);
            EXPECT_TRUE(reply.handled);
            ASSERT_FALSE(reply.result.ok());
            EXPECT_NE(reply.result.error().find(c.expectedInError), std::string::npos)
                << reply.result.error();
        }
        // The table keeps serving after failures.
        ASSERT_TRUE(table.registerSync("ok", [](const json&) -> CommandResult { return 1; }));
        EXPECT_EQ(table.callBlocking("ok").result.value(), 1);
    }
}

// A second registration is refused and changes nothing: x keeps its first function and its Sync
// mode even though the second attempt was async. Empty names and empty functions are refused as
// well and leave no entry in names().
TEST(CommandTable, KeepsTheFirstRegistrationOfAName) {
    CommandTable table;
    ASSERT_TRUE(table.registerSync("x", [](const json&) -> CommandResult { return "first"; }));
    const auto again = table.registerAsync("x", [](const json&) -> CommandResult { return "2"; });
    EXPECT_FALSE(again.ok());
    EXPECT_FALSE(table.registerSync("", [](const json&) -> CommandResult { return 0; }).ok());
    EXPECT_FALSE(table.registerSync("empty", CommandFn{}).ok());
    ASSERT_TRUE(table.registerAsync("y", [](const json&) -> CommandResult { return 0; }));

    EXPECT_EQ(table.callBlocking("x").result.value(), "first");
    EXPECT_EQ(table.modeOf("x"), CommandMode::Sync);
    EXPECT_EQ(table.names(), (std::vector<std::string>{"x", "y"}));
}

TEST(CommandTable, AnswersEveryQueuedAsyncCallBeforeItIsDestroyed) {
    // Declared outside the block so that it outlives the table, whose destructor may still be
    // running handlers that write to it.
    std::atomic<int> answered{0};
    constexpr int kCalls = 20;
    {
        // The block ends while calls may still be queued. The destructor has to finish and answer
        // them, not drop them, or the count below would fall short of 20.
        CommandTable table(1);
        ASSERT_TRUE(table.registerAsync("slow", [](const json&) -> CommandResult {
            std::this_thread::yield();
            return nullptr;
        }));
        for (int i = 0; i < kCalls; ++i) {
            table.call("slow", json::object(), [&](CommandReply reply) {
                if (reply.handled && reply.result.ok()) ++answered;
            });
        }
    }
    EXPECT_EQ(answered, kCalls);
}

// A sync handler throws on the calling thread, where the exception would reach the caller. An
// async one throws on a worker, where an escaping exception would end the process.
TEST(CommandTable, AThrowingReplyHandlerDoesNotEscape) {
    CommandTable table;
    ASSERT_TRUE(table.registerSync("s", [](const json&) -> CommandResult { return 1; }));
    ASSERT_TRUE(table.registerAsync("a", [](const json&) -> CommandResult { return 2; }));
    EXPECT_NO_THROW(
        table.call("s", json::object(), [](CommandReply) { throw std::runtime_error("handler"); }));
    table.call("a", json::object(), [](CommandReply) { throw std::runtime_error("handler"); });
    // The worker survived the throw and still answers.
    EXPECT_EQ(table.callBlocking("a").result.value(), 2);
}

} // namespace
} // namespace zuv::host
