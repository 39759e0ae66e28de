/*
 * Checks that a value is no longer handed out once a holder of its lock has thrown. withLock turns
 * the throw into a failure with the same text, marks the lock as poisoned and refuses later
 * callers, while withLockIgnoringPoison still lets them in. A failure that is returned instead of
 * thrown leaves the lock usable. The remaining tests cover the starting values of HostState and
 * the names of the update phases.
 */
#include "host/managed_state.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zuv::host {
namespace {

TEST(ManagedState, RunsUnderTheLockAndReturnsTheValue) {
    ManagedState<std::vector<int>> state({1, 2});
    auto size = state.withLock([](std::vector<int>& v) {
        v.push_back(3);
        return v.size();
    });
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(size.value(), 3u);

    // A callable that returns nothing still yields an outcome, so the caller can tell whether it
    // ran.
    auto unit = state.withLock([](std::vector<int>& v) { v.clear(); });
    EXPECT_TRUE(unit.ok());
    EXPECT_EQ(state.withLock([](std::vector<int>& v) { return v.empty(); }).value(), true);
}

TEST(ManagedState, AThrowInAnotherThreadPoisonsTheLock) {
    ManagedState<int> state(7);
    std::string throwerError;
    // The thread is joined in the same statement, so its error text can be read afterwards without
    // a lock.
    std::thread([&] {
        auto outcome = state.withLock([](int& value) -> int {
            value = -1; // half-done change that later holders must not trust
            throw std::runtime_error("task failed");
        });
        throwerError = outcome.error();
    }).join();

    EXPECT_EQ(throwerError, "task failed");
    EXPECT_TRUE(state.poisoned());

    // Shows that a refused callable is not entered at all, which the failed outcome alone would
    // not prove.
    bool ran = false;
    auto later = state.withLock([&](int& value) {
        ran = true;
        return value;
    });
    EXPECT_FALSE(ran);
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error(), kPoisonedLockError);

    // Clean-up paths can still reach the value.
    auto recovered = state.withLockIgnoringPoison([](int& value) { return value; });
    ASSERT_TRUE(recovered.ok());
    // The throw rolled nothing back: the value is still the -1 set just before it, not the
    // original 7.
    EXPECT_EQ(recovered.value(), -1);
}

TEST(ManagedState, AReturnedFailureDoesNotPoison) {
    ManagedState<int> state(1);
    auto failed = state.withLock([](int&) -> Outcome<int> { return Failure{"no"}; });
    EXPECT_EQ(failed.error(), "no");
    EXPECT_FALSE(state.poisoned());
    // An Outcome returned by the callable is passed on as it is, not wrapped in another, so
    // value() gives 1 + 1 directly.
    EXPECT_EQ(state.withLock([](int& v) -> Outcome<int> { return v + 1; }).value(), 2);
}

TEST(ManagedState, HostStatesStartEmpty) {
    HostState host;
    EXPECT_EQ(host.updates.withLock([](DesktopUpdates& u) { return u.phase; }).value(),
              UpdatePhase::Idle);
    EXPECT_TRUE(
        host.pendingZuvFiles.withLock([](PendingZuvFiles& p) { return p.paths.empty(); }).value());
    EXPECT_TRUE(host.engine.withLock([](ManagedEngine& e) { return !e.child; }).value());
}

TEST(ManagedState, UpdatePhasesHaveTheirEditorNames) {
    const std::pair<UpdatePhase, const char*> cases[] = {
        {UpdatePhase::Idle, "idle"},
        {UpdatePhase::Available, "available"},
        {UpdatePhase::Downloaded, "downloaded"},
        {UpdatePhase::Installing, "installing"},
    };
    for (const auto& [phase, name] : cases)
        EXPECT_EQ(updatePhaseName(phase), name);
}

} // namespace
} // namespace zuv::host
