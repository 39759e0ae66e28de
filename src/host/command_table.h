#pragma once
// The host command table: named commands that take one JSON object of named arguments and
// answer a JSON value or one error string.
//
// Sync commands run one at a time, on the calling thread, before call() returns. Async
// commands run on the table's worker pool and answer from a worker thread. A name that is
// not registered is answered with handled == false so that another router can take it;
// that is distinct from a command that ran and failed. No call lets an exception escape.

#include "host/outcome.h"
#include "host/worker_pool.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::host {

using CommandResult = Outcome<nlohmann::json>;
// `args` is always a JSON object. Thrown exceptions become the command's error string.
using CommandFn = std::function<CommandResult(const nlohmann::json& args)>;

enum class CommandMode { Sync, Async };

struct CommandReply {
    // False: the table has no command of that name; `result` then holds an explanation.
    bool handled = false;
    CommandResult result = Failure{};
};

using ReplyCallback = std::function<void(CommandReply)>;

class CommandTable {
  public:
    explicit CommandTable(unsigned asyncWorkers = 2);
    // Lets queued async commands finish and answer, then stops the workers.
    ~CommandTable();
    CommandTable(const CommandTable&) = delete;
    CommandTable& operator=(const CommandTable&) = delete;

    // Errors: empty name, empty function, or a name already registered (the first
    // registration stays). Names are case-sensitive.
    Outcome<void> registerSync(std::string name, CommandFn fn);
    Outcome<void> registerAsync(std::string name, CommandFn fn);

    std::optional<CommandMode> modeOf(std::string_view name) const;
    // In registration order.
    std::vector<std::string> names() const;

    // Answers through onReply exactly once (onReply may be empty): for sync commands and
    // for every rejection on the calling thread before returning, for async commands on
    // a worker thread. A sync command must not call the table's sync commands itself.
    void call(std::string_view name, nlohmann::json args, ReplyCallback onReply);

    // Waits for the answer. Not to be used from inside an async command: it could wait
    // for a worker that is itself.
    CommandReply callBlocking(std::string_view name,
                              nlohmann::json args = nlohmann::json::object());

  private:
    struct Entry {
        CommandMode mode;
        std::shared_ptr<const CommandFn> fn;
    };

    Outcome<void> add(std::string name, CommandMode mode, CommandFn fn);

    mutable std::shared_mutex registryMutex_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::vector<std::string> order_;
    std::mutex syncMutex_; // serialises sync commands
    WorkerPool pool_;      // last member: its destructor drains before the rest goes
};

} // namespace zuv::host
