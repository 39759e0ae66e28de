#pragma once
// The host's native dialogs and file-manager reveal, with Qt widgets.

#include "host/native_dialogs.h"

namespace zuv::shell {

// Every call runs its dialog on the GUI thread, waiting there when called from another
// thread (the host runs dialog commands on its workers). Dialogs are modal to the active
// window. Needs a QApplication; without one every dialog answers "cancelled".
class QtNativeDialogs : public host::NativeDialogs {
  public:
    std::optional<std::string> pickFolder(const std::string& title) override;
    std::optional<std::string> pickOpenFile(const std::string& title) override;
    std::optional<std::string>
    pickSaveFile(const std::string& suggestedName,
                 const std::optional<std::filesystem::path>& startFolder) override;
    host::Outcome<void> reveal(const std::filesystem::path& file) override;
};

} // namespace zuv::shell
