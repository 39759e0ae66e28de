#pragma once
// What the host needs from the windowing layer: native file dialogs and the file manager.
// The host is Qt Core only, so the shell implements this with widgets and installs it
// through the "dialog" plug-in hook; tests install a fake.

#include "host/outcome.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zuv::host {

class NativeDialogs {
  public:
    virtual ~NativeDialogs() = default;

    // Each blocks its caller until the user answers and may be called from any thread.
    // The answer is a local path or a URL (a "file:" URL for local files); nothing when
    // the user cancels.
    virtual std::optional<std::string> pickFolder(const std::string& title) = 0;
    virtual std::optional<std::string> pickOpenFile(const std::string& title) = 0;
    // `suggestedName` is a bare file name; `startFolder` is absent when there is none.
    virtual std::optional<std::string>
    pickSaveFile(const std::string& suggestedName,
                 const std::optional<std::filesystem::path>& startFolder) = 0;

    // Shows the folder holding `file` in the system's file manager.
    virtual Outcome<void> reveal(const std::filesystem::path& file) = 0;
};

// The installed implementation, shared by the commands. Safe from any thread.
class NativeDialogsSlot {
  public:
    void install(std::shared_ptr<NativeDialogs> dialogs) {
        std::lock_guard lock(mutex_);
        dialogs_ = std::move(dialogs);
    }
    // Null when none is installed.
    std::shared_ptr<NativeDialogs> get() const {
        std::lock_guard lock(mutex_);
        return dialogs_;
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<NativeDialogs> dialogs_;
};

} // namespace zuv::host
