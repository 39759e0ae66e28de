#pragma once
// Shared host state: one value per kind, each behind its own mutex, shared by every command
// for the life of the process.
//
// A holder that throws while holding the lock may have left the value half-changed, so the
// state is then marked poisoned and every later withLock() answers kPoisonedLockError
// instead of running. The thrower itself gets its exception's text as the error; nothing
// is rethrown.

#include "host/outcome.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zuv::host {

inline constexpr std::string_view kPoisonedLockError = "poisoned lock: another task failed inside";

namespace detail {
// withLock(fn) answers fn's own Outcome unchanged, or wraps a plain result in one.
template <class R> struct LockOutcome { using type = Outcome<R>; };
template <class R> struct LockOutcome<Outcome<R>> { using type = Outcome<R>; };
} // namespace detail

template <class T> class ManagedState {
  public:
    ManagedState() = default;
    explicit ManagedState(T initial) : value_(std::move(initial)) {}
    ManagedState(const ManagedState&) = delete;
    ManagedState& operator=(const ManagedState&) = delete;

    template <class F>
    using ResultOf = typename detail::LockOutcome<std::invoke_result_t<F&, T&>>::type;

    // Runs fn(T&) under the lock. Errors: kPoisonedLockError when poisoned; the exception's
    // text when fn throws (the state is poisoned from then on).
    template <class F> ResultOf<F> withLock(F&& fn) {
        std::lock_guard lock(mutex_);
        if (poisoned_) return Failure{std::string(kPoisonedLockError)};
        return runGuarded<F>(fn);
    }

    // As withLock(), but runs even when poisoned: for clean-up that matters more than a
    // consistent value, such as ending a child process at exit.
    template <class F> ResultOf<F> withLockIgnoringPoison(F&& fn) {
        std::lock_guard lock(mutex_);
        return runGuarded<F>(fn);
    }

    bool poisoned() const {
        std::lock_guard lock(mutex_);
        return poisoned_;
    }

  private:
    template <class F> ResultOf<F> runGuarded(F& fn) {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&, T&>>) {
                std::invoke(fn, value_);
                return {};
            } else {
                return std::invoke(fn, value_);
            }
        } catch (const std::exception& e) {
            poisoned_ = true;
            return Failure{e.what()};
        } catch (...) {
            poisoned_ = true;
            return Failure{"unknown exception while holding a host state lock"};
        }
    }

    mutable std::mutex mutex_;
    bool poisoned_ = false;
    T value_{};
};

// ---- The three host states ----

enum class UpdatePhase { Idle, Available, Downloaded, Installing };

// "idle", "available", "downloaded", "installing": the names the editor sees.
std::string_view updatePhaseName(UpdatePhase phase);

struct DesktopUpdates {
    UpdatePhase phase = UpdatePhase::Idle;
    // Only meaningful in Downloaded: the verified package, ready to install.
    std::string downloadedVersion;
    std::vector<std::uint8_t> downloadedBytes;
};

struct PendingZuvFiles {
    // Absolute paths in command-line order, not yet taken by the editor.
    std::vector<std::string> paths;
};

// A child process the host started. Implementations must not throw from either call.
class ChildProcess {
  public:
    virtual ~ChildProcess() = default;
    // Asks the process to end (forcefully where the platform has no gentler way).
    virtual void terminate() = 0;
    // Blocks until the process has exited.
    virtual void wait() = 0;
};

struct ManagedEngine {
    std::unique_ptr<ChildProcess> child; // null when the host runs no engine
};

struct HostState {
    ManagedState<DesktopUpdates> updates;
    ManagedState<PendingZuvFiles> pendingZuvFiles;
    ManagedState<ManagedEngine> engine;
};

} // namespace zuv::host
