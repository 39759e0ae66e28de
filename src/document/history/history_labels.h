#pragma once
// Names of history entries. An entry is named by a label key
// ("editor.history.entry." + a short key); the history panel shows the key's English text
// here or, through the UI's dictionary, its translation. Other names (assistant commit
// messages, "editor.tool.update") have no text of their own and are shown as they are.

#include <array>
#include <string>
#include <string_view>

namespace zuv::doc::history {

inline constexpr std::string_view kEntryPrefix = "editor.history.entry.";
inline constexpr const char* kOpenEntry = "editor.history.entry.open";
inline constexpr const char* kActionEntry = "editor.history.entry.action";
// The entry a coalesced property edit commits.
inline constexpr const char* kToolUpdateEntry = "editor.tool.update";

struct HistoryLabel {
    std::string_view key; // short key, after kEntryPrefix
    std::string_view text;
};
extern const std::array<HistoryLabel, 53> HISTORY_LABELS;

// "editor.history.entry." + key.
std::string historyEntryName(std::string_view key);
// The English text of an entry name, or the name itself when it is not a label key.
std::string historyLabelText(std::string_view name);
// Whether `key` (short form) is one of HISTORY_LABELS.
bool isHistoryLabelKey(std::string_view key);

} // namespace zuv::doc::history
