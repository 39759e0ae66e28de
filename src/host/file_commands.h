#pragma once
// The file, dialog and reveal commands of the host.
//
// read_file_text, write_file_text, read_file_bytes, write_file_bytes and
// reveal_project_file are sync; pick_directory, pick_open_file and pick_save_file are async.
// Every file failure answers the operating system's text, "<message> (os error <code>)";
// writes go through safeWriteFile. Reads go in chunks of kReadChunkBytes; a caller that
// wants to see a long read_file_bytes move holds a ReadProgressScope on the thread the
// command runs on (sync commands run on the caller's thread). Byte arrays travel inside the process as JSON binary
// values; wireJson() turns them into the array of numbers 0-255 the editor receives.

#include "host/command_table.h"
#include "host/native_dialogs.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv::host {

inline constexpr const char* kNotUtf8Error = "stream did not contain valid UTF-8";
inline constexpr const char* kRevealUnavailable = "Finder is only available on macOS.";
inline constexpr const char* kNoDialogs = "no native dialogs are available";
inline constexpr const char* kReadCanceled = "the read was canceled";
inline constexpr std::size_t kReadChunkBytes = std::size_t(1) << 20;

// After each chunk: bytes read so far and the size the file had when opened (0 when it is
// not a regular file). Answering false stops the read, which then fails with kReadCanceled.
using ReadProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// A whole file, read in chunks of `chunk` bytes with `progress` (may be empty) after each.
Outcome<std::vector<std::uint8_t>> readFileInChunks(const std::filesystem::path& path,
                                                    const ReadProgressFn& progress,
                                                    std::size_t chunk = kReadChunkBytes);

// While it lives, read_file_bytes commands running on this thread report to `fn` (and stop
// when it answers false); the scope it replaced is restored when it ends.
class ReadProgressScope {
  public:
    explicit ReadProgressScope(ReadProgressFn fn);
    ~ReadProgressScope();
    ReadProgressScope(const ReadProgressScope&) = delete;
    ReadProgressScope& operator=(const ReadProgressScope&) = delete;

  private:
    ReadProgressFn previous_;
};

struct FileCommandOptions {
    // The user's Documents folder; nothing when there is none. Empty function: the
    // platform's (QStandardPaths).
    std::function<std::optional<std::filesystem::path>()> documentsFolder;
};

// `dialogs` must outlive `table`. Fails, naming the command, when a name is taken.
Outcome<void> registerFileCommands(CommandTable& table, NativeDialogsSlot& dialogs,
                                   FileCommandOptions options = {});

// A copy of `value` with every binary value replaced by an array of numbers 0-255.
nlohmann::json wireJson(const nlohmann::json& value);

// A dialog's answer as a local path: a "file:" URL is decoded, a plain path kept, any
// other URL refused with "the chosen location is not a local file: <location>".
Outcome<std::filesystem::path> localPathOfLocation(const std::string& location);

// The start folder and suggested name of pick_save_file for `defaultName`; nothing when
// the name has no final component (no dialog is shown then).
struct SaveDialogPlan {
    std::string suggestedName;
    std::optional<std::filesystem::path> startFolder;
};
std::optional<SaveDialogPlan>
planSaveDialog(const std::string& defaultName,
               const std::function<std::optional<std::filesystem::path>()>& documentsFolder);

} // namespace zuv::host
