/*
 * Keeps a workspace in a real directory, where an id is the file's path below root() and the trash
 * is a folder inside it. Stars, categories and trash times live apart from the files, as one JSON
 * object in LocalStorage keyed by id, so an operation that changes an id must move its metadata
 * too. Operations get the directory from usableRoot and check ids with fileOf; moves, renames,
 * trashing and restoring all end in moveFile. Changes to files or metadata are followed by an
 * announcement, sent after the new state is stored so that listeners who scan again see it.
 */
#include "shell/library/workspace_folder.h"

#include "host/safe_write.h"
#include "shell/library/recent_files.h"
#include "shell/settings/settings_store.h"

#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <regex>

#include <unistd.h>

namespace fs = std::filesystem;

namespace zuv::shell {
namespace {

using Json = nlohmann::json;

// The file clock may count from another epoch than the system clock, so the time is carried over
// as a distance from now: a file written 5 seconds ago becomes the system time minus 5 seconds.
int64_t msOf(fs::file_time_type t) {
    using namespace std::chrono;
    const auto sys =
        time_point_cast<milliseconds>(t - fs::file_time_type::clock::now() + system_clock::now());
    return sys.time_since_epoch().count();
}

std::string lowerExt(const fs::path& p) {
    return workspaceExtensionOf(p.filename().string());
}

// Hides dot folders and the reserved "__zuv_" ones, the trash among them, from scans and folder
// lists; scanFiles visits the trash in a step of its own.
bool skippedFolder(const std::string& name) {
    return name.empty() || name[0] == '.' || name.rfind("__zuv_", 0) == 0;
}

// Looks only at the number, not the category, so it serves both filesystem errors and the codes
// that workspaceCodeForOsError takes out of a text.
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

bool isPlainName(const std::string& name) {
    return isPlainWorkspaceFileName(name);
}

} // namespace

// Reads the number from a message ending in "(os error N)": on Linux "(os error 28)" is ENOSPC and
// gives quota_exceeded. A text without that ending gives io_error.
std::string workspaceCodeForOsError(const std::string& text) {
    static const std::regex code(R"(\(os error (\d+)\)\s*$)");
    std::smatch m;
    if (!std::regex_search(text, m, code)) return kWorkspaceIoError;
    return codeOf(std::error_code(std::stoi(m[1].str()), std::generic_category()));
}

WorkspaceFolder::WorkspaceFolder(LocalStorage& storage, SettingsStore* settings,
                                 std::function<std::optional<fs::path>()> documents)
    : WorkspaceFolder(FolderKind::Desktop, storage, settings, std::move(documents)) {}

WorkspaceFolder::WorkspaceFolder(FolderKind kind, LocalStorage& storage, SettingsStore* settings,
                                 std::function<std::optional<fs::path>()> documents)
    : kind_(kind), storage_(storage), settings_(settings), documents_(std::move(documents)) {
    // The writer answers an empty string for success and an error text otherwise; writeFileBytes
    // relies on this and translates the text into a workspace code.
    writer_ = [](const fs::path& p, std::string_view bytes) {
        auto written = host::safeWriteFile(p, bytes);
        return written ? std::string() : written.error();
    };
}

// Passes no documents function, because root() answers for a chosen folder before it would ask for
// one.
std::unique_ptr<WorkspaceFolder> WorkspaceFolder::chosen(LocalStorage& storage,
                                                         SettingsStore* settings) {
    return std::unique_ptr<WorkspaceFolder>(
        new WorkspaceFolder(FolderKind::Chosen, storage, settings, {}));
}

const char* WorkspaceFolder::metaKey() const {
    return kind_ == FolderKind::Desktop ? kWorkspaceMetaKey : kWorkspaceFsaMetaKey;
}

// Worked out afresh on each call, so a changed setting takes effect at once. An explicit root
// comes first, then the stored folder for the chosen kind, or the path setting and the Documents
// folder for the desktop kind. An empty path means there is no workspace, and callers must test
// for it before joining names to it.
fs::path WorkspaceFolder::root() const {
    if (explicitRoot_) return *explicitRoot_;
    if (kind_ == FolderKind::Chosen) {
        auto stored = storage_.get(QLatin1String(kWorkspaceFsaDirectoryKey));
        return stored ? fs::path(stored->toStdString()) : fs::path();
    }
    if (settings_) {
        const Json v = settings_->getSetting(kWorkspacePathSetting);
        if (v.is_string() && !v.get<std::string>().empty()) return fs::path(v.get<std::string>());
    }
    std::optional<fs::path> docs;
    if (documents_) {
        docs = documents_();
    } else {
        const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!d.isEmpty()) docs = fs::path(d.toStdString());
    }
    if (!docs || docs->empty()) return {}; // no Documents folder: nowhere to keep projects
    return *docs / "ZUV" / "Projects";
}

// Also decides whether a missing folder may be made: usableRoot creates only the default one.
bool WorkspaceFolder::isDefaultRoot() const {
    if (explicitRoot_ || kind_ == FolderKind::Chosen) return false;
    return !(settings_ && settings_->getSetting(kWorkspacePathSetting).is_string());
}

WorkspaceConfig WorkspaceFolder::config() const {
    WorkspaceConfig c;
    c.type = kind_ == FolderKind::Desktop ? kWorkspaceDesktop : kWorkspaceChosenFolder;
    const fs::path r = root();
    c.path = r.string();
    c.isDefault = kind_ == FolderKind::Desktop ? isDefaultRoot() : r.empty();
    // A folder counts as chosen once it exists.
    std::error_code ec;
    // The default folder therefore counts as not configured until a first scan or write has made
    // it, and a chosen one stops counting when it disappears.
    c.isConfigured = !r.empty() && fs::is_directory(r, ec);
    return c;
}

Result<WorkspaceConfig> WorkspaceFolder::setDirectory(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty()) return Error{kWorkspaceNotFound};
    // A chosen folder was picked in a dialog and exists; only the desktop one is made.
    if (kind_ == FolderKind::Desktop) fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return Error{kWorkspaceNotFound};
    // Stored as an absolute path, so that a later start from another working directory finds the
    // same folder.
    const fs::path absolute = fs::absolute(folder, ec);
    if (kind_ == FolderKind::Chosen) {
        if (!storage_.set(QLatin1String(kWorkspaceFsaDirectoryKey),
                          QString::fromStdString(absolute.string())))
            explicitRoot_ = absolute; // kept for the session at least
        if (settings_) settings_->setSetting(kWorkspaceTypeSetting, kWorkspaceChosenFolder);
    } else if (settings_) {
        settings_->setSetting(kWorkspacePathSetting, absolute.string());
        settings_->setSetting(kWorkspaceTypeSetting, kWorkspaceDesktop);
    } else {
        explicitRoot_ = absolute;
    }
    // Comes after the location is stored, because announce() hands listeners the result of
    // config(), which reads it back.
    announce(kWorkspaceChangedEvent);
    return config();
}

// Answers an empty string when the workspace can be used, else an error code. It makes nothing on
// disk, unlike usableRoot, so it can be asked before the default folder exists.
std::string WorkspaceFolder::unusableReason() const {
    const fs::path r = root();
    if (r.empty()) return kWorkspaceNotFound;
    std::error_code ec;
    const bool writable = [](const fs::path& p) {
        // Adding files to a directory takes both rights: write to change its entries and execute
        // to reach them.
        return ::access(p.c_str(), W_OK | X_OK) == 0;
    }(r);
    if (fs::is_directory(r, ec)) return writable ? "" : kWorkspacePermissionDenied;
    if (fs::exists(r, ec)) return kWorkspaceTypeMismatch;
    if (!isDefaultRoot()) return kWorkspaceNotFound;
    // The default folder is made on first use: the nearest existing ancestor decides.
    fs::path up = r.parent_path();
    // With only "/home/a" present, "/home/a/Documents/ZUV/Projects" climbs to "/home/a", whose
    // rights then decide. The last test ends the climb at "/", which is its own parent.
    while (!up.empty() && !fs::exists(up, ec) && up != up.parent_path())
        up = up.parent_path();
    if (up.empty() || !fs::exists(up, ec)) return kWorkspaceNotFound;
    if (!fs::is_directory(up, ec)) return kWorkspaceTypeMismatch;
    return ::access(up.c_str(), W_OK | X_OK) == 0 ? "" : kWorkspacePermissionDenied;
}

// `create` matters for the default folder only. A missing folder that the user picked, perhaps on
// a drive that is not mounted, answers not_found instead of being replaced by an empty one.
Result<fs::path> WorkspaceFolder::usableRoot(bool create) const {
    const fs::path r = root();
    if (r.empty()) return Error{kWorkspaceNotFound};
    std::error_code ec;
    if (fs::is_directory(r, ec)) return r;
    if (fs::exists(r, ec)) return Error{kWorkspaceTypeMismatch};
    if (!create || !isDefaultRoot()) return Error{kWorkspaceNotFound};
    fs::create_directories(r, ec);
    if (ec) return Error{codeOf(ec)};
    return r;
}

std::map<std::string, WorkspaceFolder::Meta> WorkspaceFolder::readMeta() const {
    std::map<std::string, Meta> out;
    auto text = storage_.get(QLatin1String(metaKey()));
    if (!text) return out;
    // With exceptions turned off, broken JSON gives a discarded value; that is no object, so it
    // reads as no metadata at all.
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

// Replaces the whole stored object, so callers must start from readMeta(), change the map and pass
// all of it back; an id left out loses its metadata.
void WorkspaceFolder::writeMeta(const std::map<std::string, Meta>& meta) {
    Json j = Json::object();
    for (const auto& [id, m] : meta) {
        // An entry with nothing set is dropped, since readers treat a missing id the same way.
        // This keeps the stored text from growing with files that were once starred or trashed.
        if (!m.starred && !m.trashed && m.category.empty()) continue;
        j[id] = {{"starred", m.starred},
                 {"trashed", m.trashed},
                 {"trashedAt", m.trashedAt},
                 {"category", m.category}};
    }
    storage_.set(QLatin1String(metaKey()), QString::fromStdString(j.dump()));
}

// Builds an entry from the file on disk and adds what the metadata knows. Folders, vanished files
// and other things that are not regular files give nullopt, which scans skip.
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
    // The location decides, not the metadata flag, so a file in the trash folder counts as trashed
    // even when its metadata is lost.
    e.trashed = !parent.empty() && *parent.begin() == kTrashFolder;
    e.folder = e.trashed ? std::string() : parent.generic_string();
    e.extension = lowerExt(file);
    e.size = int64_t(fs::file_size(file, ec));
    e.updatedAt = msOf(fs::last_write_time(file, ec));
    // std::filesystem offers no creation time, so the last change stands in for it.
    e.createdAt = e.updatedAt;
    if (auto it = meta.find(e.id); it != meta.end()) {
        e.starred = it->second.starred;
        e.trashedAt = it->second.trashedAt;
        e.category = it->second.category;
    }
    // Derived anew at each scan and not stored; a category the user set takes precedence.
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
        if (!isListedWorkspaceExtension(lowerExt(file))) return;
        if (auto e = entryOf(file, root, meta)) out.push_back(std::move(*e));
    };
    // Returns only the error of `dir` itself. Errors in a subfolder stay in `sub`, so one
    // unreadable folder leaves out its own files without failing the whole scan.
    auto scanDir = [&](const fs::path& dir, bool descend) -> std::error_code {
        std::error_code err;
        for (fs::directory_iterator it(dir, err), end; !err && it != end; it.increment(err)) {
            std::error_code typeErr;
            const bool isDir = it->is_directory(typeErr);
            const std::string name = it->path().filename().string();
            if (isDir) {
                if (descend && !skippedFolder(name)) {
                    std::error_code sub;
                    // Goes one level down and no further: "Work/a.zuv" is found, "Work/Old/a.zuv"
                    // is not. This matches folder names, which cannot hold a slash.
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
    // Trashed names are flat, so there is nothing to descend into. An error here is ignored and
    // the other files are still listed.
    if (fs::is_directory(root / kTrashFolder, ec)) scanDir(root / kTrashFolder, false);

    filterAndSortWorkspaceEntries(out, filter);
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
    // Directory iteration has no defined order; sorting gives callers a steady list.
    std::sort(out.begin(), out.end());
    return out;
}

Result<bool> WorkspaceFolder::createFolder(const std::string& name) {
    if (!isValidFolderName(name)) return Error{kWorkspaceInvalidName};
    auto r = usableRoot(true);
    if (!r) return Error{r.error()};
    std::error_code ec;
    // create_directory answers false without an error when the folder is already there, and that
    // becomes the result.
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
    // Counts whatever is in the folder, also files that scans do not list: a lone "notes.txt"
    // keeps it from being deleted.
    if (!fs::is_empty(dir, ec)) return Error{kWorkspaceInvalidOperation};
    // remove, not remove_all: should a file arrive after the check above, the call fails and the
    // file stays.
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
    // Compares whole path parts, so "Work/../x.zuv" is refused while a name such as "a..b.zuv"
    // passes.
    for (const auto& part : rel)
        if (part == ".." || part == ".") return Error{kWorkspaceNotFound};
    const fs::path file = r.value() / rel;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return Error{kWorkspaceNotFound};
    return file;
}

Result<std::string> WorkspaceFolder::readFileBytes(const std::string& id) const {
    return detachedReader(id)();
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
    // "Poster" is saved as "Poster.zuv", while "Poster.svg" keeps its name.
    if (fs::path(fileName).extension().empty()) fileName += ".zuv";
    const fs::path dir = options.folder.empty() ? r.value() : r.value() / options.folder;
    const fs::path target = dir / fileName;
    if (const std::string failure = writer_(target, bytes); !failure.empty())
        return Error{workspaceCodeForOsError(failure)};
    auto meta = readMeta();
    const std::string id = fs::relative(target, r.value()).generic_string();
    // Without a category the stored metadata is left alone, so saving over a starred file keeps
    // its star.
    if (!options.category.empty()) {
        meta[id].category = options.category;
        writeMeta(meta);
    }
    auto entry = entryOf(target, r.value(), meta);
    if (!entry) return Error{kWorkspaceIoError};
    announce(kWorkspaceRescanEvent);
    return *entry;
}

// Renames the file first and moves its metadata to the new id afterwards, so a failed rename
// leaves both as they were. `change` may edit the metadata on the way; an empty one carries it
// over as it is.
Result<WorkspaceEntry> WorkspaceFolder::moveFile(const std::string& id, const fs::path& target,
                                                 const std::function<void(Meta&)>& change) {
    auto file = fileOf(id);
    if (!file) return Error{file.error()};
    std::error_code ec;
    // The check is needed because rename replaces an existing file on POSIX without asking. It
    // also means that moving a file to where it already is answers invalid_operation.
    if (fs::exists(target, ec)) return Error{kWorkspaceInvalidOperation}; // never overwrite
    // Makes a missing target folder, the trash on its first use included. A failure needs no test
    // of its own: the rename below then fails and overwrites ec.
    fs::create_directories(target.parent_path(), ec);
    fs::rename(file.value(), target, ec);
    if (ec) return Error{codeOf(ec)};
    const fs::path r = root();
    auto meta = readMeta();
    // Copied before the erase, which would take the star and category with it.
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
    if (isTrashId(id)) return Error{kWorkspaceInvalidOperation}; // restore it first
    // Only the last part of the id is kept: "Work/a.zuv" moved to "" becomes "a.zuv", and moved to
    // "Old" becomes "Old/a.zuv".
    const fs::path name = fs::path(id).filename();
    return moveFile(id, (folder.empty() ? root() : root() / folder) / name, {});
}

Result<WorkspaceEntry> WorkspaceFolder::renameFile(const std::string& id,
                                                   const std::string& newName) {
    if (!isPlainName(newName)) return Error{kWorkspaceInvalidName};
    if (isTrashId(id)) return Error{kWorkspaceInvalidOperation};
    std::string n = newName;
    // "Work/a.zuv" renamed to "b" becomes "Work/b.zuv". The folder comes from the id, and since
    // the new name can hold no separator, a rename cannot move the file elsewhere.
    if (fs::path(n).extension().empty()) n += fs::path(id).extension().string();
    return moveFile(id, root() / fs::path(id).parent_path() / n, {});
}

Result<WorkspaceEntry> WorkspaceFolder::moveToTrash(const std::string& id) {
    if (isTrashId(id)) return Error{kWorkspaceInvalidOperation};
    if (auto file = fileOf(id); !file) return Error{file.error()};
    const fs::path r = root();
    const int64_t now = workspaceNowMs();
    // Asks the disk, not the metadata, which names are in use, so the target handed to moveFile is
    // a free one.
    const std::string trashId = trashIdFor(id, [&](const std::string& candidate) {
        std::error_code ec;
        return fs::exists(r / candidate, ec);
    });
    // Only the trash fields change; star and category travel along and are still there after a
    // restore.
    return moveFile(id, r / trashId, [now](Meta& m) {
        m.trashed = true;
        m.trashedAt = now;
    });
}

Result<WorkspaceEntry> WorkspaceFolder::restoreFromTrash(const std::string& id) {
    if (!isTrashId(id)) return Error{kWorkspaceInvalidOperation};
    const fs::path r = root();
    // "__zuv_trash/2\x1eWork\x1f" "a.zuv" goes back to "Work/a.zuv", or to "Work/a 2.zuv" when a
    // new file has that name. If the folder was deleted meanwhile, moveFile makes it again.
    const std::string back = freeIdLike(originalIdOfTrashed(id), [&](const std::string& c) {
        std::error_code ec;
        return fs::exists(r / c, ec);
    });
    return moveFile(id, r / back, [](Meta& m) {
        m.trashed = false;
        m.trashedAt = 0;
    });
}

Result<bool> WorkspaceFolder::deletePermanently(const std::string& id) {
    // Only what is in the trash can be deleted: a slip of the UI never loses a project.
    if (!isTrashId(id)) return Error{kWorkspaceInvalidOperation};
    auto file = fileOf(id);
    if (!file) return Error{file.error()};
    std::error_code ec;
    fs::remove(file.value(), ec);
    if (ec) return Error{codeOf(ec)};
    // Forgotten only once the file is gone, so a failed removal keeps the metadata.
    auto meta = readMeta();
    meta.erase(id);
    writeMeta(meta);
    announce(kWorkspaceRescanEvent);
    return true;
}

// Works from a scan, so it removes the trashed files with a listed extension. One that cannot be
// deleted is passed over, and the result counts those that were.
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
    // The index operator adds an unstarred entry for an unknown id, so a first toggle gives true.
    // Toggling back leaves an entry that writeMeta drops if it holds nothing else.
    meta[id].starred = !meta[id].starred;
    const bool starred = meta[id].starred;
    writeMeta(meta);
    announce(kWorkspaceRescanEvent);
    return starred;
}

// Resolves the id now, on the owner's thread, because root() reads settings and storage. The
// function it returns holds just a path or an error code, not the driver, so it can run on a
// worker and outlive the driver. A bad id also gives a function, which answers the error when
// called.
std::function<Result<std::string>()> WorkspaceFolder::detachedReader(const std::string& id) const {
    auto file = fileOf(id);
    if (!file) return [code = file.error()]() -> Result<std::string> { return Error{code}; };
    return [path = file.value()]() -> Result<std::string> {
        std::ifstream in(path, std::ios::binary);
        // The file can be moved or trashed between the making of the reader and its call; that
        // shows up here as not_found.
        if (!in) return Error{errno == EACCES ? kWorkspacePermissionDenied : kWorkspaceNotFound};
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return Error{kWorkspaceIoError};
        return bytes;
    };
}

} // namespace zuv::shell
