/*
 * Registers named commands and routes each call to the calling thread or the worker pool. call
 * looks the name up, checks the arguments, runs the function through runGuarded and hands the
 * result to deliver, so exceptions from the command and from the reply handler are caught
 * separately. registryMutex_ guards the name tables only, while syncMutex_ is held just while a
 * sync command runs.
 */
#include "host/command_table.h"

#include <exception>
#include <future>
#include <iostream>
#include <utility>

namespace zuv::host {
namespace {

CommandResult runGuarded(const CommandFn& fn, const std::string& name, const nlohmann::json& args) {
    try {
        return fn(args);
    } catch (const std::exception& e) {
        std::string message = e.what();
        // An exception with empty text still yields a readable error.
        if (message.empty()) message = "command " + name + " failed";
        return Failure{std::move(message)};
    } catch (...) {
        return Failure{"command " + name + " failed with an unknown exception"};
    }
}

// The callback is the caller's code; a throw from it must not unwind into a worker or
// through the table.
void deliver(const ReplyCallback& onReply, CommandReply reply) {
    if (!onReply) return;
    try {
        onReply(std::move(reply));
    } catch (const std::exception& e) {
        std::cerr << "zuv host: command reply handler threw: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "zuv host: command reply handler threw an unknown exception\n";
    }
}

CommandReply notHandled(std::string_view name) {
    return {false, Failure{"command " + std::string(name) + " is not handled by the host"}};
}

// Here handled is true: the name belongs to this table, so the refusal is the answer and no other
// router should try it.
CommandReply rejected(std::string message) {
    return {true, Failure{std::move(message)}};
}

} // namespace

CommandTable::CommandTable(unsigned asyncWorkers) : pool_(asyncWorkers) {}

CommandTable::~CommandTable() = default;

Outcome<void> CommandTable::registerSync(std::string name, CommandFn fn) {
    return add(std::move(name), CommandMode::Sync, std::move(fn));
}

Outcome<void> CommandTable::registerAsync(std::string name, CommandFn fn) {
    return add(std::move(name), CommandMode::Async, std::move(fn));
}

Outcome<void> CommandTable::add(std::string name, CommandMode mode, CommandFn fn) {
    if (name.empty()) return Failure{"a command needs a name"};
    if (!fn) return Failure{"command " + name + " has no function"};
    // The duplicate check and both inserts share one exclusive lock, so two threads cannot
    // register the same name.
    std::unique_lock lock(registryMutex_);
    if (entries_.contains(name)) return Failure{"command " + name + " is already registered"};
    entries_.emplace(name, Entry{mode, std::make_shared<const CommandFn>(std::move(fn))});
    // The map sorts by name, so registration order is kept separately. The name is moved only now
    // because the map needed its own copy.
    order_.push_back(std::move(name));
    return {};
}

std::optional<CommandMode> CommandTable::modeOf(std::string_view name) const {
    std::shared_lock lock(registryMutex_);
    const auto it = entries_.find(name);
    if (it == entries_.end()) return std::nullopt;
    return it->second.mode;
}

std::vector<std::string> CommandTable::names() const {
    std::shared_lock lock(registryMutex_);
    return order_;
}

void CommandTable::call(std::string_view name, nlohmann::json args, ReplyCallback onReply) {
    // The entry is copied out so that the lock is released before the command runs; a command can
    // then register or list commands without deadlock. The shared pointer keeps the function
    // alive.
    std::optional<Entry> entry;
    {
        std::shared_lock lock(registryMutex_);
        if (const auto it = entries_.find(name); it != entries_.end()) entry = it->second;
    }
    if (!entry) return deliver(onReply, notHandled(name));
    if (!args.is_object()) {
        return deliver(onReply,
                       rejected("invalid arguments for command " + std::string(name) +
                                ": expected a JSON object, got " + std::string(args.type_name())));
    }

    std::string commandName(name);
    if (entry->mode == CommandMode::Sync) {
        CommandReply reply{true, Failure{}};
        {
            // The inner scope releases this lock before the reply is delivered, so a reply handler
            // may itself call a sync command.
            std::lock_guard serial(syncMutex_);
            reply.result = runGuarded(*entry->fn, commandName, args);
        }
        return deliver(onReply, std::move(reply));
    }

    // The task owns everything it touches, so it may outlive this call frame.
    auto task = [fn = entry->fn, commandName, args = std::move(args), onReply]() {
        deliver(onReply, CommandReply{true, runGuarded(*fn, commandName, args)});
    };
    if (!pool_.post(std::move(task))) {
        deliver(onReply, rejected("command " + commandName +
                                  " could not be started: the host has no background worker"));
    }
}

CommandReply CommandTable::callBlocking(std::string_view name, nlohmann::json args) {
    // std::function requires a copyable callable and a promise can only be moved, hence the shared
    // pointer. For a sync command or a rejection the future is already filled when call returns.
    auto promise = std::make_shared<std::promise<CommandReply>>();
    auto answer = promise->get_future();
    call(name, std::move(args),
         [promise](CommandReply reply) { promise->set_value(std::move(reply)); });
    return answer.get();
}

} // namespace zuv::host
