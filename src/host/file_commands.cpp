/*
 * Implements the host's file, dialog and reveal commands and registers them with the command
 * table. A handler checks its JSON arguments first, then does the file work or asks the dialogs,
 * and answers a JSON value or an error string. Reads share one chunked loop; its progress callback
 * for read_file_bytes comes from a per-thread variable that ReadProgressScope sets and restores,
 * so the scope must be open before the command runs. Locations chosen in a dialog pass through
 * localPathOfLocation before they are answered, and a save dialog is prepared by planSaveDialog.
 */
#include "host/file_commands.h"

#include "host/safe_write.h"
#include "host/zuv_args.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv::host {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

Failure badArgument(const char* key, const char* command, const std::string& why) {
    return Failure{std::string("invalid args `") + key + "` for command `" + command + "`: " + why};
}

// An explicit null is present but not a string, so it fails with the type message rather than the
// missing-key one.
Outcome<std::string> stringArgument(const json& args, const char* key, const char* command) {
    const auto it = args.find(key);
    if (it == args.end()) return badArgument(key, command, "missing required key");
    if (!it->is_string()) return badArgument(key, command, "expected a string");
    return it->get<std::string>();
}

// `options.<key>`: nothing when `options` or the key is absent or null.
Outcome<std::optional<std::string>> optionArgument(const json& args, const char* key,
                                                   const char* command) {
    const auto options = args.find("options");
    if (options == args.end() || options->is_null()) return std::optional<std::string>();
    if (!options->is_object()) return badArgument("options", command, "expected an object");
    const auto it = options->find(key);
    if (it == options->end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string())
        return badArgument("options", command, std::string("`") + key + "` must be a string");
    // An empty string is a given value, not an absent one, so the caller's default does not
    // replace it.
    return std::optional<std::string>(it->get<std::string>());
}

// Takes either form a byte array can have here: a binary value from inside the process, or a list
// of numbers. One bad element rejects the whole list, so no partial data reaches the write.
Outcome<std::string> bytesArgument(const json& args, const char* command) {
    const auto it = args.find("bytes");
    if (it == args.end()) return badArgument("bytes", command, "missing required key");
    if (it->is_binary()) {
        const auto& b = it->get_binary();
        return std::string(b.begin(), b.end());
    }
    if (!it->is_array()) return badArgument("bytes", command, "expected an array of numbers 0-255");
    std::string bytes;
    bytes.reserve(it->size());
    for (const json& v : *it) {
        // The library's parser stores non-negative literals as unsigned, while a value built from
        // a C++ int is signed, so both kinds are tested. 255 passes; 256, -1 and the
        // floating-point 1.0 do not.
        const bool inRange =
            (v.is_number_unsigned() && v.get<std::uint64_t>() <= 255) ||
            (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255);
        if (!inRange) return badArgument("bytes", command, "expected an array of numbers 0-255");
        bytes.push_back(static_cast<char>(v.get<std::uint64_t>()));
    }
    return bytes;
}

// One callback per thread, empty when no scope is open. A read on another thread neither reports
// to it nor is stopped by it.
thread_local ReadProgressFn currentReadProgress;

// Reads `path` into `Buffer` (std::string or a byte vector), growing it by one chunk at a
// time so that the progress callback sees each chunk as it lands.
template <class Buffer>
Outcome<Buffer> readChunked(const fs::path& path, const ReadProgressFn& progress,
                            std::size_t chunk) {
    // O_CLOEXEC keeps the descriptor from leaking into a program started while the read is under
    // way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure{osErrorText(errno)};
    // Closes the descriptor on every way out, including the error returns and an allocation that
    // throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    std::uint64_t total = 0;
    struct stat st {};
    // For a pipe or device the size means nothing, so `total` stays 0 and the loop simply reads
    // until the end.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) total = std::uint64_t(st.st_size);
    Buffer bytes;
    bytes.reserve(std::size_t(total));
    // The lower limit also keeps a `chunk` of 0 from asking for zero bytes, whose answer of 0
    // would look like the end of the file.
    chunk = std::max<std::size_t>(chunk, 4096);
    std::size_t used = 0;
    for (;;) {
        // Up to the size the file had, the buffer is filled in place; past it (and to see
        // the end) a small probe, so that a file read whole is never copied to grow.
        const bool inPlace = bytes.capacity() > used;
        char probe[1 << 14];
        const std::size_t want = inPlace ? std::min(chunk, bytes.capacity() - used) : sizeof probe;
        // The space has to be part of the buffer before read() writes into it; the resize after
        // the read cuts it back to what arrived.
        if (inPlace) bytes.resize(used + want);
        const ssize_t n =
            ::read(fd, inPlace ? reinterpret_cast<char*>(bytes.data()) + used : probe, want);
        if (n < 0) {
            // A signal interrupted the call before anything was read, so the unused space is
            // dropped and the same read is tried again.
            if (errno == EINTR) {
                if (inPlace) bytes.resize(used);
                continue;
            }
            return Failure{osErrorText(errno)};
        }
        if (inPlace)
            bytes.resize(used + std::size_t(n));
        else
            bytes.insert(bytes.end(), probe, probe + n);
        used += std::size_t(n);
        // Leaves before the callback, so reaching the end does not report the last count twice.
        if (n == 0) break;
        // A file that grows while being read never reports more than its total: opened at 100
        // bytes and now at 150, it reports 150 of 150. A refusal after the last chunk still fails
        // the read.
        if (progress && !progress(used, std::max<std::uint64_t>(total, used)))
            return Failure{kReadCanceled};
    }
    // An empty file never reaches the report in the loop, so it gets this single one, which can
    // also cancel.
    if (progress && used == 0 && !progress(0, 0)) return Failure{kReadCanceled};
    return bytes;
}

// Passes no callback, so read_file_text ignores an open ReadProgressScope.
Outcome<std::string> readWholeFile(const fs::path& path) {
    return readChunked<std::string>(path, {}, kReadChunkBytes);
}

// The decoder replaces every ill-formed sequence, so only valid UTF-8 survives a round trip.
bool isValidUtf8(std::string_view text) {
    const QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

CommandResult readFileText(const json& args) {
    auto path = stringArgument(args, "filePath", "read_file_text");
    if (!path) return Failure{path.error()};
    auto bytes = readWholeFile(pathFromUtf8(path.value()));
    if (!bytes) return Failure{bytes.error()};
    // Checked before the bytes become a JSON string, because the library by default throws when it
    // serialises ill-formed UTF-8.
    if (!isValidUtf8(bytes.value())) return Failure{kNotUtf8Error};
    return json(std::move(bytes).value());
}

CommandResult readFileBytes(const json& args) {
    auto path = stringArgument(args, "filePath", "read_file_bytes");
    if (!path) return Failure{path.error()};
    // A byte vector is what the JSON binary value is built from, so the contents can be moved into
    // the answer instead of copied.
    auto bytes = readChunked<std::vector<std::uint8_t>>(pathFromUtf8(path.value()),
                                                        currentReadProgress, kReadChunkBytes);
    if (!bytes) return Failure{bytes.error()};
    return json::binary(std::move(bytes).value());
}

// Both arguments are checked before the write starts, so a malformed call leaves the file alone.
// Success answers null.
CommandResult writeFileText(const json& args) {
    auto path = stringArgument(args, "filePath", "write_file_text");
    if (!path) return Failure{path.error()};
    auto content = stringArgument(args, "content", "write_file_text");
    if (!content) return Failure{content.error()};
    auto written = safeWriteFile(pathFromUtf8(path.value()), content.value());
    if (!written) return Failure{written.error()};
    return json(nullptr);
}

CommandResult writeFileBytes(const json& args) {
    auto path = stringArgument(args, "filePath", "write_file_bytes");
    if (!path) return Failure{path.error()};
    auto bytes = bytesArgument(args, "write_file_bytes");
    if (!bytes) return Failure{bytes.error()};
    auto written = safeWriteFile(pathFromUtf8(path.value()), bytes.value());
    if (!written) return Failure{written.error()};
    return json(nullptr);
}

std::optional<fs::path> platformDocumentsFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty()) return std::nullopt;
    return pathFromUtf8(dir.toStdString());
}

// No location answers null as a success, not an error, so the caller has to test for it.
CommandResult answerLocation(const std::optional<std::string>& location) {
    if (!location) return json(nullptr);
    auto path = localPathOfLocation(*location);
    if (!path) return Failure{path.error()};
    return json(utf8FromPath(path.value()));
}

CommandResult pickFolderOrFile(NativeDialogsSlot& slot, const json& args, const char* command,
                               const char* defaultTitle, bool folder) {
    auto prompt = optionArgument(args, "prompt", command);
    if (!prompt) return Failure{prompt.error()};
    // The slot is read on each call, not at registration, so dialogs installed later are still
    // found.
    auto dialogs = slot.get();
    if (!dialogs) return Failure{kNoDialogs};
    const std::string title = prompt.value().value_or(defaultTitle);
    return answerLocation(folder ? dialogs->pickFolder(title) : dialogs->pickOpenFile(title));
}

CommandResult pickSaveFile(NativeDialogsSlot& slot, const FileCommandOptions& options,
                           const json& args) {
    auto name = optionArgument(args, "default_name", "pick_save_file");
    if (!name) return Failure{name.error()};
    // Planned before the dialogs are looked up: a name such as ".." answers null even on a host
    // without dialogs.
    auto plan =
        planSaveDialog(name.value().value_or("design.zuv"),
                       options.documentsFolder ? options.documentsFolder : platformDocumentsFolder);
    if (!plan) return json(nullptr);
    auto dialogs = slot.get();
    if (!dialogs) return Failure{kNoDialogs};
    return answerLocation(dialogs->pickSaveFile(plan->suggestedName, plan->startFolder));
}

CommandResult revealProjectFile(NativeDialogsSlot& slot, const json& args) {
    auto path = stringArgument(args, "filePath", "reveal_project_file");
    if (!path) return Failure{path.error()};
#ifdef _WIN32
    (void)slot;
    return Failure{kRevealUnavailable};
#else
    const fs::path file = pathFromUtf8(path.value());
    struct stat st {};
    // Checking first lets a missing file answer the system's error; the detached openers below
    // would not report it back.
    if (::stat(file.c_str(), &st) != 0) return Failure{osErrorText(errno)};
    if (auto dialogs = slot.get()) {
        auto shown = dialogs->reveal(fs::absolute(file));
        if (!shown) return Failure{shown.error()};
        return json(nullptr);
    }
    // No window layer installed (a headless host): ask the desktop's opener directly.
    const QString folder = QString::fromStdString(utf8FromPath(fs::absolute(file).parent_path()));
#ifdef __APPLE__
    const bool started =
        QProcess::startDetached("open", {"-R", QString::fromStdString(path.value())});
#else
    // Opens the containing folder rather than the file, which xdg-open would hand to its default
    // application. As with the other opener, true means only that the program was started.
    const bool started = QProcess::startDetached("xdg-open", {folder});
#endif
    if (!started) return Failure{"the file manager could not be started"};
    return json(nullptr);
#endif
}

} // namespace

// Uses the callback it is given and pays no heed to the thread's ReadProgressScope.
Outcome<std::vector<std::uint8_t>>
readFileInChunks(const fs::path& path, const ReadProgressFn& progress, std::size_t chunk) {
    return readChunked<std::vector<std::uint8_t>>(path, progress, chunk);
}

ReadProgressScope::ReadProgressScope(ReadProgressFn fn)
    : previous_(std::exchange(currentReadProgress, std::move(fn))) {}

// Each scope puts back what it found, so nested scopes must end innermost first and on the thread
// that opened them.
ReadProgressScope::~ReadProgressScope() {
    currentReadProgress = std::move(previous_);
}

Outcome<std::filesystem::path> localPathOfLocation(const std::string& location) {
    const QString text = QString::fromStdString(location);
    if (text.startsWith("file:", Qt::CaseInsensitive)) {
        QUrl url(text);
        // "localhost" means this machine, so it is cleared before the host check that would
        // otherwise refuse the URL.
        if (url.host().compare("localhost", Qt::CaseInsensitive) == 0) url.setHost(QString());
#ifndef _WIN32
        // A file URL naming another machine is a network share, not a local path.
        if (!url.host().isEmpty()) url = QUrl();
#endif
        // An invalid URL, including one reset above, yields an empty string and falls through to
        // the failure at the end.
        const QString local = url.isValid() ? url.toLocalFile() : QString();
        if (!local.isEmpty()) return pathFromUtf8(local.toStdString());
    } else if (!text.contains("://") && !text.isEmpty()) {
        // Only "://" marks a URL here, so a plain name containing a colon is still a path. A
        // relative one is resolved against the process's working directory.
        return fs::absolute(pathFromUtf8(location));
    }
    return Failure{"the chosen location is not a local file: " + location};
}

std::optional<SaveDialogPlan>
planSaveDialog(const std::string& defaultName,
               const std::function<std::optional<fs::path>()>& documentsFolder) {
    const fs::path name = pathFromUtf8(defaultName);
    // The final component as the path rules see it: "a/.." and a bare root have none.
    fs::path trimmed = name;
    // Drops trailing separators: "a/b/" has no filename, so it becomes "a/b" and the base is "b".
    // A bare root has no relative part, which ends the loop with an empty base.
    while (!trimmed.empty() && !trimmed.has_filename() && trimmed.has_relative_path())
        trimmed = trimmed.parent_path();
    const fs::path base = trimmed.filename();
    if (base.empty() || base == ".." || base == ".") return std::nullopt;

    SaveDialogPlan plan;
    plan.suggestedName = utf8FromPath(base);
    std::error_code error;
    if (name.is_absolute()) {
        // Taken from the trimmed path: "/tmp/x/" gives "/tmp", whereas the untrimmed name would
        // give "/tmp/x". If that folder does not exist, the plan still carries the suggested name.
        const fs::path parent = trimmed.parent_path();
        if (fs::is_directory(parent, error)) plan.startFolder = parent;
        return plan;
    }
    // A relative name loses its folders: "sub/a.zuv" suggests "a.zuv" in the projects folder. The
    // Documents folder is not asked for when the name is absolute.
    const auto documents = documentsFolder ? documentsFolder() : std::nullopt;
    if (!documents) return plan;
    const fs::path projects = *documents / "ZUV" / "Projects";
    // The folder is created before the dialog opens, so it stays even if nothing is saved. A
    // failure is not an error; the plan just has no start folder.
    fs::create_directories(projects, error);
    if (!error && fs::is_directory(projects, error)) plan.startFolder = projects;
    return plan;
}

// Recurses into arrays and object values, leaving keys and other scalars as they are. An object
// whose "a" holds the bytes 0 and 255 comes back with "a" as the list [0, 255].
nlohmann::json wireJson(const nlohmann::json& value) {
    if (value.is_binary()) {
        json list = json::array();
        for (std::uint8_t b : value.get_binary())
            list.push_back(b);
        return list;
    }
    if (value.is_array() || value.is_object()) {
        json copy = value;
        for (auto& item : copy)
            item = wireJson(item);
        return copy;
    }
    return value;
}

Outcome<void> registerFileCommands(CommandTable& table, NativeDialogsSlot& dialogs,
                                   FileCommandOptions options) {
    // The handlers outlive this call and std::function needs copyable captures, so the options are
    // shared; the dialogs slot is captured by reference.
    auto shared = std::make_shared<const FileCommandOptions>(std::move(options));
    // read_file_bytes has to stay in this list: on a pool worker it would not see the progress
    // callback set on the caller's thread.
    const std::pair<const char*, CommandFn> sync[] = {
        {"reveal_project_file",
         [&dialogs](const json& args) { return revealProjectFile(dialogs, args); }},
        {"read_file_text", readFileText},
        {"write_file_text", writeFileText},
        {"read_file_bytes", readFileBytes},
        {"write_file_bytes", writeFileBytes},
    };
    const std::pair<const char*, CommandFn> async[] = {
        {"pick_directory",
         [&dialogs](const json& args) {
             return pickFolderOrFile(dialogs, args, "pick_directory", "Choose folder", true);
         }},
        {"pick_open_file",
         [&dialogs](const json& args) {
             return pickFolderOrFile(dialogs, args, "pick_open_file", "Open file", false);
         }},
        {"pick_save_file",
         [&dialogs, shared](const json& args) { return pickSaveFile(dialogs, *shared, args); }},
    };
    // Stops at the first refused name; commands registered before it remain in the table.
    for (const auto& [name, fn] : async)
        if (auto added = table.registerAsync(name, fn); !added) return added;
    for (const auto& [name, fn] : sync)
        if (auto added = table.registerSync(name, fn); !added) return added;
    return {};
}

} // namespace zuv::host
