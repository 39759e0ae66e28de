/*
 * Keeps the rules for names, ids, filtering and announcements that do not depend on where the
 * files are held. The free functions work on strings and entry lists only; where the answer
 * depends on existing files, the caller passes a `taken` test. Trashing turns an id into one flat
 * name with trashIdFor, and a restore runs that backwards with originalIdOfTrashed, then
 * freeIdLike finds an unused id. The WorkspaceDriver members at the end build on the virtual
 * config() and on the listener map.
 */
#include "shell/library/workspace_driver.h"

#include <algorithm>
#include <chrono>

namespace zuv::shell {
namespace {

// Takes the characters as unsigned char because std::tolower is undefined for negative values,
// which bytes of UTF-8 names can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Separators of the flat trash names: the folder travels in the name so that a restore puts
// the file back, and a number in front keeps two trashed files of one name apart.
constexpr char kFolderMark = '\x1f';
constexpr char kNumberMark = '\x1e';

} // namespace

bool isValidWorkspaceFolderName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.rfind("__zuv_", 0) == 0) return false;
    return name.find_first_of("/\\:*?\"<>|") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool isPlainWorkspaceFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// "Work/Poster.ZUV" gives "zuv". A leading dot does not start an extension, so ".zuv" gives an
// empty string, and so does "Poster".
std::string workspaceExtensionOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    return lower(base.substr(dot + 1));
}

bool isListedWorkspaceExtension(const std::string& e) {
    return e == "zuv" || e == "fig" || e == "psd" || e == "svg";
}

void filterAndSortWorkspaceEntries(std::vector<WorkspaceEntry>& out,
                                   const WorkspaceFilter& filter) {
    const std::string search = lower(filter.search);
    std::erase_if(out, [&](const WorkspaceEntry& e) {
        // trashOnly wins over includeTrashed; with neither set, trashed entries drop out.
        if (filter.trashOnly ? !e.trashed : (e.trashed && !filter.includeTrashed)) return true;
        if (filter.starredOnly && !e.starred) return true;
        if (!filter.category.empty() && e.category != filter.category) return true;
        if (!filter.folder.empty() && e.folder != filter.folder) return true;
        return !search.empty() && lower(e.name).find(search) == std::string::npos;
    });
    auto less = [&](const WorkspaceEntry& a, const WorkspaceEntry& b) {
        if (filter.sortBy == "name") return a.name < b.name;
        if (filter.sortBy == "size") return a.size < b.size;
        return a.updatedAt < b.updatedAt;
    };
    // Descending swaps the arguments instead of negating the result: a negated comparison would
    // call equal entries less than one another, which the sort does not allow. Equal entries keep
    // their scan order in both directions.
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        return filter.descending ? less(b, a) : less(a, b);
    });
}

bool isTrashId(const std::string& id) {
    const std::string prefix = std::string(kTrashFolder) + "/";
    return id.rfind(prefix, 0) == 0 && id.size() > prefix.size();
}

// A second "Work/a.zuv" in the trash becomes "__zuv_trash/2\x1eWork\x1f" "a.zuv". The number goes
// in front so that the extension stays last and scans still list the file.
std::string trashIdFor(const std::string& id,
                       const std::function<bool(const std::string&)>& taken) {
    std::string flat = id;
    std::replace(flat.begin(), flat.end(), '/', kFolderMark);
    const std::string trash = std::string(kTrashFolder) + "/";
    std::string candidate = trash + flat;
    for (int n = 2; taken(candidate); ++n)
        candidate = trash + std::to_string(n) + kNumberMark + flat;
    return candidate;
}

// Needs an id that passes isTrashId: the prefix is cut by length without a check, and substr
// throws when the id is shorter than that.
std::string originalIdOfTrashed(const std::string& trashId) {
    std::string flat = trashId.substr(std::string(kTrashFolder).size() + 1);
    if (auto mark = flat.find(kNumberMark); mark != std::string::npos) flat.erase(0, mark + 1);
    std::replace(flat.begin(), flat.end(), kFolderMark, '/');
    return flat;
}

// With "Work/a.zuv" taken the next try is "Work/a 2.zuv"; a name such as ".env" has no extension
// here and becomes ".env 2".
std::string freeIdLike(const std::string& id,
                       const std::function<bool(const std::string&)>& taken) {
    if (!taken(id)) return id;
    const auto slash = id.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : id.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? id : id.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    const bool hasExt = dot != std::string::npos && dot > 0;
    const std::string stem = hasExt ? base.substr(0, dot) : base;
    const std::string ext = hasExt ? base.substr(dot) : "";
    for (int n = 2;; ++n) {
        std::string candidate = folder + stem + " " + std::to_string(n) + ext;
        if (!taken(candidate)) return candidate;
    }
}

int64_t workspaceNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A backslash anywhere in the path selects that separator, so "C:\Work" gives "C:\Work\a.zuv". A
// separator already at the end is not doubled.
std::string WorkspaceDriver::resolveWorkspaceDefaultSavePath(const std::string& fileName) const {
    const WorkspaceConfig c = config();
    const bool onDisk = c.type == kWorkspaceDesktop ||
                        (c.type != kWorkspaceVirtual && c.path.rfind("Virtual", 0) != 0 &&
                         c.path.rfind("Browser", 0) != 0);
    if (!c.isConfigured || !onDisk || c.path.empty()) return fileName;
    const char sep = c.path.find('\\') != std::string::npos ? '\\' : '/';
    std::string p = c.path;
    if (p.back() != sep) p.push_back(sep);
    return p + fileName;
}

int WorkspaceDriver::subscribe(Listener listener) {
    const int id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void WorkspaceDriver::unsubscribe(int id) {
    listeners_.erase(id);
}

void WorkspaceDriver::announce(const std::string& event) {
    if (listeners_.empty()) return;
    const WorkspaceConfig c = config();
    // Listeners may subscribe or unsubscribe while being called, which would upset iteration over
    // the live map. One removed during the round is still called in it.
    const auto copy = listeners_;
    for (const auto& [id, l] : copy)
        if (l) l(event, c);
}

} // namespace zuv::shell
