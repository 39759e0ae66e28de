#include "shell/library/workspace_folder.h"

#include "host/safe_write.h"
#include "shell/library/recent_files.h"
#include "shell/settings/settings_store.h"

#include <QDir>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace zuv::shell {
namespace {

using Json = nlohmann::json;

int64_t msOf(fs::file_time_type t) {
    using namespace std::chrono;
    const auto sys =
        time_point_cast<milliseconds>(t - fs::file_time_type::clock::now() + system_clock::now());
    return sys.time_since_epoch().count();
}

std::string lowerExt(const fs::path& p) {
    std::string e = p.extension().string();
    if (!e.empty()) e.erase(0, 1);
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

bool listedExtension(const std::string& e) {
    return e == "zuv" || e == "fig" || e == "psd" || e == "svg";
}

bool skippedFolder(const std::string& name) {
    return name.empty() || name[0] == '.' || name.rfind("__zuv_", 0) == 0;
}

std::string codeOf(const std::error_code& ec) {
    switch (ec.value()) {
    case ENOENT:
    case ENOTDIR:
        return kWorkspaceNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kWorkspacePermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kWorkspaceQuotaExceeded;
    default:
        return kWorkspaceIoError;
    }
}

// A plain file name: no separators, not "." or "..", not empty.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

std::string workspaceCodeForOsError(const std::string& text) {
    static const std::regex code(R"(\(os error (\d+)\)\s*$)");
    std::smatch m;
    if (!std::regex_search(text, m, code)) return kWorkspaceIoError;
    return codeOf(std::error_code(std::stoi(m[1].str()), std::generic_category()));
}

bool WorkspaceFolder::isValidFolderName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.rfind("__zuv_", 0) == 0) return false;
    return name.find_first_of("/\\:*?\"<>|") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

WorkspaceFolder::WorkspaceFolder(LocalStorage& storage, SettingsStore* settings,
                                 std::function<std::optional<fs::path>()> documents)
    : storage_(storage), settings_(settings), documents_(std::move(documents)) {
    writer_ = [](const fs::path& p, std::string_view bytes) {
        auto written = host::safeWriteFile(p, bytes);
        return written ? std::string() : written.error();
    };
}

fs::path WorkspaceFolder::root() const {
    if (explicitRoot_) return *explicitRoot_;
    if (settings_) {
        const Json v = settings_->getSetting(kWorkspacePathSetting);
        if (v.is_string() && !v.get<std::string>().empty()) return fs::path(v.get<std::string>());
    }
    std::optional<fs::path> docs = documents_ ? documents_() : std::nullopt;
    if (!documents_) {
        const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!d.isEmpty()) docs = fs::path(d.toStdString());
    }
    return (docs ? *docs : fs::path(QDir::homePath().toStdString()) / "Documents") / "ZUV" /
           "Projects";
}

WorkspaceConfig WorkspaceFolder::config() const {
    WorkspaceConfig c;
    c.path = root().string();
    const bool custom =
        explicitRoot_ || (settings_ && settings_->getSetting(kWorkspacePathSetting).is_string());
    c.isDefault = !custom;
    // The desktop driver always has a folder; it counts as chosen once it exists.
    std::error_code ec;
    c.isConfigured = fs::is_directory(root(), ec);
    return c;
}

Result<WorkspaceConfig> WorkspaceFolder::setDirectory(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return Error{kWorkspaceNotFound};
    const fs::path absolute = fs::absolute(folder, ec);
    if (settings_) {
        settings_->setSetting(kWorkspacePathSetting, absolute.string());
        settings_->setSetting(kWorkspaceTypeSetting, "electron");
    } else {
        explicitRoot_ = absolute;
    }
    announce(kWorkspaceChangedEvent);
    return config();
}

Result<fs::path> WorkspaceFolder::usableRoot(bool create) const {
    const fs::path r = root();
    std::error_code ec;
    if (fs::is_directory(r, ec)) return r;
    if (fs::exists(r, ec)) return Error{kWorkspaceTypeMismatch};
    if (!create || !config().isDefault) return Error{kWorkspaceNotFound};
    fs::create_directories(r, ec);
    if (ec) return Error{codeOf(ec)};
    return r;
}

std::map<std::string, WorkspaceFolder::Meta> WorkspaceFolder::readMeta() const {
    std::map<std::string, Meta> out;
    auto text = storage_.get(QLatin1String(kWorkspaceMetaKey));
    if (!text) return out;
    Json j = Json::parse(text->toStdString(), nullptr, false);
    if (!j.is_object()) return out;
    for (auto& [id, m] : j.items()) {
        if (!m.is_object()) continue;
        Meta meta;
        meta.starred = m.value("starred", false);
        meta.trashed = m.value("trashed", false);
        meta.trashedAt = m.contains("trashedAt") && m["trashedAt"].is_number()
                             ? m["trashedAt"].get<int64_t>()
                             : 0;
        meta.category = m.contains("category") && m["category"].is_string()
                            ? m["category"].get<std::string>()
                            : "";
        out[id] = meta;
    }
    return out;
}

void WorkspaceFolder::writeMeta(const std::map<std::string, Meta>& meta) {
    Json j = Json::object();
    for (const auto& [id, m] : meta) {
        if (!m.starred && !m.trashed && m.category.empty()) continue;
        j[id] = {{"starred", m.starred},
                 {"trashed", m.trashed},
                 {"trashedAt", m.trashedAt},
                 {"category", m.category}};
    }
    storage_.set(QLatin1String(kWorkspaceMetaKey), QString::fromStdString(j.dump()));
}

std::optional<WorkspaceEntry>
WorkspaceFolder::entryOf(const fs::path& file, const fs::path& root,
                         const std::map<std::string, Meta>& meta) const {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) return std::nullopt;
    WorkspaceEntry e;
    e.id = fs::relative(file, root, ec).generic_string();
    if (ec || e.id.empty()) return std::nullopt;
    e.name = file.filename().string();
    e.path = file.string();
    const fs::path parent = fs::path(e.id).parent_path();
    e.trashed = !parent.empty() && *parent.begin() == kTrashFolder;
    e.folder = e.trashed ? std::string() : parent.generic_string();
    e.extension = lowerExt(file);
    e.size = int64_t(fs::file_size(file, ec));
    e.updatedAt = msOf(fs::last_write_time(file, ec));
    e.createdAt = e.updatedAt;
    if (auto it = meta.find(e.id); it != meta.end()) {
        e.starred = it->second.starred;
        e.trashedAt = it->second.trashedAt;
        e.category = it->second.category;
    }
    if (e.category.empty()) e.category = categoryForName(e.name);
    return e;
}

Result<std::vector<WorkspaceEntry>> WorkspaceFolder::scanFiles(const WorkspaceFilter& filter) {
    auto r = usableRoot(true);
    if (!r) return Error{r.error()};
    const fs::path root = r.value();
    const auto meta = readMeta();
    std::vector<WorkspaceEntry> out;
    std::error_code ec;
    auto consider = [&](const fs::path& file) {
        if (!listedExtension(lowerExt(file))) return;
        if (auto e = entryOf(file, root, meta)) out.push_back(std::move(*e));
    };
    auto scanDir = [&](const fs::path& dir, bool descend) -> std::error_code {
        std::error_code err;
        for (fs::directory_iterator it(dir, err), end; !err && it != end; it.increment(err)) {
            std::error_code typeErr;
            const bool isDir = it->is_directory(typeErr);
            const std::string name = it->path().filename().string();
            if (isDir) {
                if (descend && !skippedFolder(name)) {
                    std::error_code sub;
                    for (fs::directory_iterator s(it->path(), sub), e2; !sub && s != e2;
                         s.increment(sub))
                        if (!s->is_directory(typeErr)) consider(s->path());
                }
            } else {
                consider(it->path());
            }
        }
        return err;
    };
    if (auto err = scanDir(root, true)) return Error{codeOf(err)};
    if (fs::is_directory(root / kTrashFolder, ec)) scanDir(root / kTrashFolder, false);

    const std::string search = [&] {
        std::string s = filter.search;
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    }();
    std::erase_if(out, [&](const WorkspaceEntry& e) {
        if (filter.trashOnly ? !e.trashed : (e.trashed && !filter.includeTrashed)) return true;
        if (filter.starredOnly && !e.starred) return true;
        if (!filter.category.empty() && e.category != filter.category) return true;
        if (!filter.folder.empty() && e.folder != filter.folder) return true;
        if (!search.empty()) {
            std::string n = e.name;
            std::transform(n.begin(), n.end(), n.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            if (n.find(search) == std::string::npos) return true;
        }
        return false;
    });
    auto less = [&](const WorkspaceEntry& a, const WorkspaceEntry& b) {
        if (filter.sortBy == "name") return a.name < b.name;
        if (filter.sortBy == "size") return a.size < b.size;
        return a.updatedAt < b.updatedAt;
    };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        return filter.descending ? less(b, a) : less(a, b);
    });
    return out;
}

Result<std::vector<std::string>> WorkspaceFolder::listFolders() {
    auto r = usableRoot(true);
    if (!r) return Error{r.error()};
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(r.value(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code t;
        const std::string name = it->path().filename().string();
        if (it->is_directory(t) && !skippedFolder(name)) out.push_back(name);
    }
    if (ec) return Error{codeOf(ec)};
    std::sort(out.begin(), out.end());
    return out;
}

Result<bool> WorkspaceFolder::createFolder(const std::string& name) {
    if (!isValidFolderName(name)) return Error{kWorkspaceInvalidName};
    auto r = usableRoot(true);
    if (!r) return Error{r.error()};
    std::error_code ec;
    const bool made = fs::create_directory(r.value() / name, ec);
    if (ec) return Error{codeOf(ec)};
    announce(kWorkspaceRescanEvent);
    return made;
}

Result<bool> WorkspaceFolder::deleteFolder(const std::string& name) {
    if (!isValidFolderName(name)) return Error{kWorkspaceInvalidName};
    auto r = usableRoot(false);
    if (!r) return Error{r.error()};
    const fs::path dir = r.value() / name;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return Error{kWorkspaceNotFound};
    if (!fs::is_empty(dir, ec)) return Error{kWorkspaceInvalidOperation};
    fs::remove(dir, ec);
    if (ec) return Error{codeOf(ec)};
    announce(kWorkspaceRescanEvent);
    return true;
}

Result<fs::path> WorkspaceFolder::fileOf(const std::string& id) const {
    auto r = usableRoot(false);
    if (!r) return Error{r.error()};
    // Ids come from scans, but are checked again: no absolute path, no climbing out.
    const fs::path rel(id);
    if (id.empty() || rel.is_absolute() || rel.has_root_name()) return Error{kWorkspaceNotFound};
    for (const auto& part : rel)
        if (part == ".." || part == ".") return Error{kWorkspaceNotFound};
    const fs::path file = r.value() / rel;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return Error{kWorkspaceNotFound};
    return file;
}

Result<std::string> WorkspaceFolder::readFileBytes(const std::string& id) const {
    auto file = fileOf(id);
    if (!file) return Error{file.error()};
    std::ifstream in(file.value(), std::ios::binary);
    if (!in) return Error{errno == EACCES ? kWorkspacePermissionDenied : kWorkspaceIoError};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Error{kWorkspaceIoError};
    return bytes;
}

Result<WorkspaceEntry> WorkspaceFolder::writeFileBytes(const std::string& name,
                                                       std::string_view bytes,
                                                       const WriteOptions& options) {
    if (!isPlainName(name)) return Error{kWorkspaceInvalidName};
    if (!options.folder.empty() && !isValidFolderName(options.folder))
        return Error{kWorkspaceInvalidName};
    auto r = usableRoot(true);
    if (!r) return Error{r.error()};
    std::string fileName = name;
    if (fs::path(fileName).extension().empty()) fileName += ".zuv";
    const fs::path dir = options.folder.empty() ? r.value() : r.value() / options.folder;
    const fs::path target = dir / fileName;
    if (const std::string failure = writer_(target, bytes); !failure.empty())
        return Error{workspaceCodeForOsError(failure)};
    auto meta = readMeta();
    const std::string id = fs::relative(target, r.value()).generic_string();
    if (!options.category.empty()) {
        meta[id].category = options.category;
        writeMeta(meta);
    }
    auto entry = entryOf(target, r.value(), meta);
    if (!entry) return Error{kWorkspaceIoError};
    announce(kWorkspaceRescanEvent);
    return *entry;
}

Result<WorkspaceEntry> WorkspaceFolder::moveFile(const std::string& id, const fs::path& target,
                                                 const std::function<void(Meta&)>& change) {
    auto file = fileOf(id);
    if (!file) return Error{file.error()};
    std::error_code ec;
    if (fs::exists(target, ec)) return Error{kWorkspaceInvalidOperation}; // never overwrite
    fs::create_directories(target.parent_path(), ec);
    fs::rename(file.value(), target, ec);
    if (ec) return Error{codeOf(ec)};
    const fs::path r = root();
    auto meta = readMeta();
    Meta m = meta.count(id) ? meta[id] : Meta{};
    meta.erase(id);
    if (change) change(m);
    const std::string newId = fs::relative(target, r).generic_string();
    meta[newId] = m;
    writeMeta(meta);
    auto entry = entryOf(target, r, meta);
    announce(kWorkspaceRescanEvent);
    if (!entry) return Error{kWorkspaceIoError};
    return *entry;
}

Result<WorkspaceEntry> WorkspaceFolder::moveToFolder(const std::string& id,
                                                     const std::string& folder) {
    if (!folder.empty() && !isValidFolderName(folder)) return Error{kWorkspaceInvalidName};
    const fs::path name = fs::path(id).filename();
    return moveFile(id, (folder.empty() ? root() : root() / folder) / name, {});
}

Result<WorkspaceEntry> WorkspaceFolder::renameFile(const std::string& id,
                                                   const std::string& newName) {
    if (!isPlainName(newName)) return Error{kWorkspaceInvalidName};
    std::string n = newName;
    if (fs::path(n).extension().empty()) n += fs::path(id).extension().string();
    return moveFile(id, root() / fs::path(id).parent_path() / n, {});
}

Result<WorkspaceEntry> WorkspaceFolder::moveToTrash(const std::string& id) {
    const fs::path rel(id);
    if (!rel.empty() && *rel.begin() == kTrashFolder) return Error{kWorkspaceInvalidOperation};
    // The folder travels in the trashed name so that a restore puts the file back.
    std::string flat = rel.generic_string();
    std::replace(flat.begin(), flat.end(), '/', '\x1f');
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    fs::path target = root() / kTrashFolder / flat;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n)
        target = root() / kTrashFolder / (std::to_string(n) + "\x1e" + flat);
    return moveFile(id, target, [now](Meta& m) {
        m.trashed = true;
        m.trashedAt = now;
    });
}

Result<WorkspaceEntry> WorkspaceFolder::restoreFromTrash(const std::string& id) {
    const fs::path rel(id);
    if (rel.empty() || *rel.begin() != kTrashFolder) return Error{kWorkspaceInvalidOperation};
    std::string flat = rel.filename().string();
    if (auto mark = flat.find('\x1e'); mark != std::string::npos) flat.erase(0, mark + 1);
    std::replace(flat.begin(), flat.end(), '\x1f', '/');
    fs::path target = root() / flat;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n)
        target = root() / fs::path(flat).parent_path() /
                 (fs::path(flat).stem().string() + " " + std::to_string(n) +
                  fs::path(flat).extension().string());
    return moveFile(id, target, [](Meta& m) {
        m.trashed = false;
        m.trashedAt = 0;
    });
}

Result<bool> WorkspaceFolder::deletePermanently(const std::string& id) {
    const fs::path rel(id);
    // Only what is in the trash can be deleted: a slip of the UI never loses a project.
    if (rel.empty() || *rel.begin() != kTrashFolder) return Error{kWorkspaceInvalidOperation};
    auto file = fileOf(id);
    if (!file) return Error{file.error()};
    std::error_code ec;
    fs::remove(file.value(), ec);
    if (ec) return Error{codeOf(ec)};
    auto meta = readMeta();
    meta.erase(id);
    writeMeta(meta);
    announce(kWorkspaceRescanEvent);
    return true;
}

Result<int> WorkspaceFolder::emptyTrash() {
    WorkspaceFilter filter;
    filter.trashOnly = true;
    auto trashed = scanFiles(filter);
    if (!trashed) return Error{trashed.error()};
    int removed = 0;
    for (const auto& e : trashed.value())
        if (deletePermanently(e.id)) ++removed;
    return removed;
}

Result<bool> WorkspaceFolder::toggleStar(const std::string& id) {
    if (auto file = fileOf(id); !file) return Error{file.error()};
    auto meta = readMeta();
    meta[id].starred = !meta[id].starred;
    const bool starred = meta[id].starred;
    writeMeta(meta);
    announce(kWorkspaceRescanEvent);
    return starred;
}

std::string WorkspaceFolder::resolveWorkspaceDefaultSavePath(const std::string& fileName) const {
    const WorkspaceConfig c = config();
    if (!c.isConfigured) return fileName;
    const char sep = c.path.find('\\') != std::string::npos ? '\\' : '/';
    std::string p = c.path;
    if (!p.empty() && p.back() != sep) p.push_back(sep);
    return p + fileName;
}

int WorkspaceFolder::subscribe(Listener listener) {
    const int id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void WorkspaceFolder::unsubscribe(int id) {
    listeners_.erase(id);
}

void WorkspaceFolder::announce(const std::string& event) {
    const auto copy = listeners_;
    for (const auto& [id, l] : copy)
        if (l) l(event);
}

} // namespace zuv::shell
