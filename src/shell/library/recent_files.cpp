/*
 * Stores the recent entries as one JSON array and keeps no copy in memory: every operation reads
 * the whole list, and a change edits that copy and writes all of it back. Reading skips elements
 * that fromJson rejects, so the next successful write drops them from storage too. addOrUpdate
 * moves the touched entry to the front and cuts the tail, while list() filters and sorts only its
 * own result. Flag and name changes go through update(); removal deletes draft copies only once
 * the shorter list is stored.
 */
#include "shell/library/recent_files.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zuv::shell {
namespace {

using Json = nlohmann::json;

// Folds byte by byte, so a multi-byte UTF-8 letter is not folded as one character. The unsigned
// char parameter is needed because std::tolower is undefined for negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool has(const std::string& hay, std::initializer_list<const char*> needles) {
    for (const char* n : needles)
        if (hay.find(n) != std::string::npos) return true;
    return false;
}

// An empty path is stored as null, which str() reads back as empty since it accepts strings only.
// Preview, trashedAt and folder are left out when unset, and reading gives the same defaults.
Json toJson(const RecentFile& f) {
    Json j{{"id", f.id},
           {"name", f.name},
           {"path", f.path.empty() ? Json(nullptr) : Json(f.path)},
           {"updatedAt", f.updatedAt},
           {"createdAt", f.createdAt},
           {"size", f.size},
           {"starred", f.starred},
           {"trashed", f.trashed},
           {"category", f.category},
           {"isDraft", f.isDraft},
           {"type", f.type}};
    if (!f.preview.empty()) j["preview"] = f.preview;
    if (f.trashedAt) j["trashedAt"] = f.trashedAt;
    if (!f.folder.empty()) j["folder"] = f.folder;
    return j;
}

// A missing key or a value of another type gives the empty default, here and in num() and flag(),
// so one bad field does not cost the whole entry.
std::string str(const Json& j, const char* k) {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
int64_t num(const Json& j, const char* k) {
    auto it = j.find(k);
    return it != j.end() && it->is_number() ? it->get<int64_t>() : 0;
}
bool flag(const Json& j, const char* k) {
    auto it = j.find(k);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::optional<RecentFile> fromJson(const Json& j) {
    // The id is the one required field, because find, update and remove look entries up by it.
    if (!j.is_object() || str(j, "id").empty()) return std::nullopt;
    RecentFile f;
    f.id = str(j, "id");
    f.name = str(j, "name");
    f.path = str(j, "path");
    f.updatedAt = num(j, "updatedAt");
    f.createdAt = num(j, "createdAt");
    f.preview = str(j, "preview");
    if (f.preview.rfind("data:image/", 0) != 0) f.preview.clear();
    f.size = num(j, "size");
    f.starred = flag(j, "starred");
    f.trashed = flag(j, "trashed");
    f.trashedAt = num(j, "trashedAt");
    f.category = str(j, "category");
    if (f.category.empty()) f.category = categoryForName(f.name);
    f.isDraft = flag(j, "isDraft");
    f.folder = str(j, "folder");
    return f;
}

} // namespace

// Matches substrings, and the order of the groups decides: "Pitch deck for app.zuv" gives mobile,
// not slides, because "app" is tested before "deck".
std::string categoryForName(const std::string& name) {
    const std::string n = lower(name);
    if (has(n, {"landing", "home", "hero", "banner"})) return "landing";
    if (has(n, {"mobile", "ios", "android", "phone", "app"})) return "mobile";
    if (has(n, {"slide", "deck", "presentation", "pitch"})) return "slides";
    if (has(n, {"dash", "admin", "crm", "board", "metric"})) return "dashboard";
    return "web";
}

RecentFiles::RecentFiles(LocalStorage& storage, DraftCopyStore* drafts, Clock clock)
    : storage_(storage), drafts_(drafts),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })) {
}

std::vector<RecentFile> RecentFiles::read() const {
    std::vector<RecentFile> out;
    auto text = storage_.get(QLatin1String(kRecentFilesKey));
    if (!text) return out;
    // With exceptions turned off, malformed text parses to a discarded value, which fails the
    // array test below and gives an empty list.
    Json list = Json::parse(text->toStdString(), nullptr, false);
    if (!list.is_array()) return out;
    for (const Json& j : list)
        if (auto f = fromJson(j)) out.push_back(std::move(*f));
    return out;
}

bool RecentFiles::write(const std::vector<RecentFile>& entries) {
    Json list = Json::array();
    for (const auto& f : entries)
        list.push_back(toJson(f));
    return storage_.set(QLatin1String(kRecentFilesKey), QString::fromStdString(list.dump()));
}

// The suffix separates ids made in the same millisecond: five base-36 digits give about 60 million
// values. The id is not checked against the list.
std::string RecentFiles::newPathlessId() const {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 5; ++i)
        suffix.push_back(kDigits[QRandomGenerator::global()->bounded(36)]);
    return "zuv_doc_" + std::to_string(clock_()) + "_" + suffix;
}

std::optional<RecentFile> RecentFiles::addOrUpdate(const RecentUpdate& u) {
    std::vector<RecentFile> entries = read();
    const int64_t now = clock_();
    auto match = entries.end();
    // A path match wins over pathlessId, so opening a known file again updates its entry instead
    // of adding a second one.
    if (!u.path.empty())
        match = std::find_if(entries.begin(), entries.end(),
                             [&](const RecentFile& f) { return f.path == u.path; });
    // The empty-path condition keeps pathlessId from taking over an entry that already belongs to
    // a file.
    if (match == entries.end() && !u.pathlessId.empty())
        match = std::find_if(entries.begin(), entries.end(), [&](const RecentFile& f) {
            return f.id == u.pathlessId && f.path.empty();
        });
    RecentFile entry;
    if (match != entries.end()) {
        entry = *match;
        // When the pathless entry is to be kept, it stays in the list and a blank entry is filled
        // for the path. Otherwise the old position is erased, and the copy taken above carries
        // createdAt, starred and folder forward.
        const bool keepPathless = u.preservePathless && entry.path.empty() && !u.path.empty();
        if (!keepPathless) entries.erase(match);
        if (keepPathless) entry = RecentFile{};
    }
    if (entry.id.empty()) {
        entry.id = u.path.empty() ? newPathlessId() : u.path;
        entry.createdAt = now;
    }
    // A draft that gets a path changes its id here, from "zuv_doc_..." to the path. Its draft copy
    // under the old id is not touched by this method.
    if (!u.path.empty()) {
        entry.id = u.path;
        entry.path = u.path;
    }
    entry.name = u.name.empty() ? entry.name : u.name;
    entry.updatedAt = now;
    // A missing preview, or one that is not an image data URL, leaves the earlier preview in
    // place.
    if (u.preview && u.preview->rfind("data:image/", 0) == 0) entry.preview = *u.preview;
    if (u.size) entry.size = *u.size;
    entry.category = !u.category.empty() ? u.category : categoryForName(entry.name);
    // A path always ends draft state; without one, an entry that was a draft stays a draft even if
    // the update does not say so.
    entry.isDraft = u.path.empty() && (u.isDraft || entry.isDraft);
    if (u.starred) entry.starred = *u.starred;
    // Using a project again takes it out of the trash.
    entry.trashed = false;
    entry.trashedAt = 0;
    entries.insert(entries.begin(), entry);
    // The new entry is at the front, so the cut never hits it: with 50 stored and one added, the
    // 51st, at the tail, goes.
    if (entries.size() > std::size_t(kMaxRecentFiles)) entries.resize(kMaxRecentFiles);
    if (!write(entries)) return std::nullopt;
    return entry;
}

std::vector<RecentFile> RecentFiles::list(const RecentFilter& filter) const {
    std::vector<RecentFile> out;
    const std::string search = lower(filter.search);
    for (RecentFile& f : read()) {
        // trashOnly takes precedence: when it is set, includeTrashed has no effect.
        if (filter.trashOnly ? !f.trashed : (f.trashed && !filter.includeTrashed)) continue;
        if (filter.starredOnly && !f.starred) continue;
        if (filter.draftsOnly && !f.isDraft) continue;
        if (!filter.category.empty() && f.category != filter.category) continue;
        if (!search.empty() && lower(f.name).find(search) == std::string::npos) continue;
        out.push_back(std::move(f));
    }
    // An ascending "less than"; an unknown sortBy falls through to updatedAt.
    auto key = [&](const RecentFile& a, const RecentFile& b) {
        if (filter.sortBy == "name") return lower(a.name) < lower(b.name);
        if (filter.sortBy == "size") return a.size < b.size;
        if (filter.sortBy == "createdAt") return a.createdAt < b.createdAt;
        return a.updatedAt < b.updatedAt;
    };
    // Descending swaps the arguments rather than negating the result. Negation would call equal
    // entries less than each other, which the sort does not allow; this way ties keep their stored
    // order in both directions.
    std::stable_sort(out.begin(), out.end(), [&](const RecentFile& a, const RecentFile& b) {
        return filter.descending ? key(b, a) : key(a, b);
    });
    return out;
}

std::optional<RecentFile> RecentFiles::find(const std::string& id) const {
    for (RecentFile& f : read())
        if (f.id == id) return std::move(f);
    return std::nullopt;
}

// Edits the entry where it stands: neither its position nor updatedAt moves unless `change` sets
// it. False means an unknown id or a failed write.
bool RecentFiles::update(const std::string& id, const std::function<void(RecentFile&)>& change) {
    std::vector<RecentFile> entries = read();
    for (RecentFile& f : entries)
        if (f.id == id) {
            change(f);
            f.id = id; // the id names the draft copy and cannot change here
            return write(entries);
        }
    return false;
}

// Changes only the listed name; path, id and category stay. " Logo " becomes "Logo.zuv", while
// "a.ZUV" is kept as it is.
bool RecentFiles::rename(const std::string& id, const std::string& name) {
    QString n = QString::fromStdString(name).trimmed();
    if (n.isEmpty()) return false;
    if (!n.endsWith(QLatin1String(".zuv"), Qt::CaseInsensitive)) n += QLatin1String(".zuv");
    return update(id, [&](RecentFile& f) { f.name = n.toStdString(); });
}

bool RecentFiles::moveToTrash(const std::string& id) {
    const int64_t now = clock_();
    return update(id, [&](RecentFile& f) {
        f.trashed = true;
        f.trashedAt = now;
    });
}

bool RecentFiles::restore(const std::string& id) {
    return update(id, [](RecentFile& f) {
        f.trashed = false;
        f.trashedAt = 0;
    });
}

bool RecentFiles::remove(const std::string& id) {
    std::vector<RecentFile> entries = read();
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const RecentFile& f) { return f.id == id; });
    if (it == entries.end()) return false;
    // Read before the erase, which invalidates the iterator.
    const bool pathless = it->path.empty();
    entries.erase(it);
    if (!write(entries)) return false;
    // Deleted last, so a failed write never leaves an entry whose draft copy is gone.
    if (pathless && drafts_) drafts_->remove(id);
    return true;
}

int RecentFiles::emptyTrash() {
    std::vector<RecentFile> entries = read();
    std::vector<std::string> pathless;
    int removed = 0;
    std::erase_if(entries, [&](const RecentFile& f) {
        if (!f.trashed) return false;
        if (f.path.empty()) pathless.push_back(f.id);
        ++removed;
        return true;
    });
    // An empty trash skips the write. A failed write answers 0 and keeps the draft copies, since
    // the stored entries still refer to them.
    if (removed == 0 || !write(entries)) return 0;
    if (drafts_)
        for (const auto& id : pathless)
            drafts_->remove(id);
    return removed;
}

} // namespace zuv::shell
