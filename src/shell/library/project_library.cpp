/*
 * Runs the opening, saving, closing, recovery, export and cover loading of projects. The public
 * calls read `store_` directly and check their preconditions first, then hand reading, decoding,
 * encoding and writing to `worker_`; results come back through `deliver()`, which is where a flow
 * touches `store_`, `recents_` and `stamps_` again. The file, recent and virtual opens all end in
 * `loadOpened`, and both ways of saving end in `writeProject`. `stamps_` ties the two together: an
 * open or a save records how the file looked on disk, and the next save to that path compares
 * against it. Restoring and saving remove a draft only after the project has been written
 * somewhere else.
 */
#include "shell/library/project_library.h"

#include "io/svg/svg_import.h"

#include "canvas/brush/paint_writes.h"

#include "document/file/build.h"
#include "document/file/container.h"
#include "document/file/file_types.h"
#include "document/file/snapshot.h"
#include "document/serialise.h"

#include "host/file_commands.h"
#include "shell/settings/settings_store.h"

#include <QDateTime>

#include <QMetaObject>

#include <algorithm>
#include <fstream>

#include <sys/stat.h>

namespace zuv::shell {

using doc::store::OpenDocument;
using nlohmann::json;

namespace {

// Both separators are accepted whatever the platform, so "a/b\c.zuv" gives "c.zuv". A path that
// ends in a separator gives an empty name.
std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The detail is appended to the code in one string: "open-read-failed" with detail "no access"
// becomes "open-read-failed: no access". Anything that compares `error` with a bare code must
// allow for that suffix.
FlowResult failure(std::string code, std::string detail = {}) {
    FlowResult r;
    r.error = std::move(code);
    if (!detail.empty()) r.error += ": " + detail;
    return r;
}

// A cancel is neither a success nor an error: `error` stays unset, so callers have to look at
// `canceled` before they treat a result without success as a failure.
FlowResult canceled() {
    FlowResult r;
    r.canceled = true;
    return r;
}

// The bytes a host command answered, or its error text.
Result<std::string> bytesOf(const host::CommandReply& reply) {
    if (!reply.handled) return Error{kNoFileCommands};
    if (!reply.result) return Error{reply.result.error()};
    const json& v = reply.result.value();
    // `get_binary()` throws on any other JSON type, so a wrongly typed answer is turned into an
    // error here.
    if (!v.is_binary()) return Error{"read_file_bytes answered no bytes"};
    const auto& b = v.get_binary();
    return std::string(b.begin(), b.end());
}

// The file through read_file_bytes, each chunk's share passed to `onFraction` (at least
// every 1 % and at the end) until `canceled` answers true, which stops the read.
Result<std::string> readForOpen(host::CommandTable& commands, const std::string& path,
                                const std::function<bool()>& isCanceled,
                                const std::function<void(double)>& onFraction) {
    // Starts below zero so that the first chunk is reported however small its share is: 0.001 -
    // (-1) is already over the 0.01 step. After that, a chunk is passed on only when it moves the
    // share by a full hundredth or reaches 1.
    double shown = -1;
    host::ReadProgressScope scope([&](std::uint64_t done, std::uint64_t total) {
        if (isCanceled()) return false;
        // A total of zero would divide by zero, so an empty file counts as fully read. The cap at
        // 1.0 covers a file that grows while it is being read.
        const double f = total ? std::min(1.0, double(done) / double(total)) : 1.0;
        if (f >= 1.0 || f - shown >= 0.01) {
            shown = f;
            onFraction(f);
        }
        return true;
    });
    // `scope` has to be alive during this call, since it carries the progress callback. The call
    // blocks, which is why it is made from the worker.
    auto bytes = bytesOf(commands.callBlocking("read_file_bytes", {{"filePath", path}}));
    // A read stopped by the callback comes back as an ordinary error, so the cancel flag decides
    // what it is called. A read that completed before the cancel still returns its bytes; the
    // caller checks the flag again.
    if (!bytes && isCanceled()) return Error{kWorkspaceCanceled};
    return bytes;
}

// The decode pipeline's "not mine" answer for images becomes the flow's code for them.
std::string openErrorCode(const std::string& error) {
    // Only an exact match is translated. Every other error, including the same prefix with another
    // file kind, passes through unchanged.
    if (error == std::string(doc::file::kImportUnavailable) + "image")
        return "bitmap-import-needs-editor";
    return error;
}

} // namespace

// `options.storage` must not be null, as it is dereferenced at once. `options.settings` and
// `options.commands` may be null: without settings no workspace events are forwarded, and without
// commands the flows that need them answer with a failure.
ProjectLibrary::ProjectLibrary(doc::store::ProjectStore& store, LibraryOptions options,
                               QObject* parent)
    : QObject(parent), store_(store), options_(std::move(options)) {
    LocalStorage& storage = *options_.storage;
    imageLibrary_ = openImageLibrary(storage, options_.orphanSweepAge);
    // Finished brush strokes are written to this profile's image store.
    canvas::brush::paintWrites().setStore(imageLibrary_.images.get());
    // The order of construction matters from here on: the recent list takes a pointer to the draft
    // copies, and the two savers below take references to the crash drafts, the draft copies and
    // the recent list, so those must exist first.
    crashDrafts_ = std::make_unique<CrashDraftStore>(storage);
    draftCopies_ = std::make_unique<DraftCopyStore>(storage);
    recents_ = std::make_unique<RecentFiles>(storage, draftCopies_.get());
    WorkspaceSelection workspace = selectWorkspace(
        storage, options_.settings, options_.documentsFolder, options_.desktopWorkspace);
    workspace_ = std::move(workspace.driver);
    if (!workspace.fallbackReason.empty())
        fallback_ = WorkspaceFallback{workspace.fallbackReason, workspace.passedOver.string()};
    if (SettingsStore* settings = options_.settings)
        workspace_->subscribe([settings](const std::string& event, const WorkspaceConfig& c) {
            // The callback keeps a plain pointer to the settings store, which therefore has to
            // outlive the workspace driver's events.
            settings->dispatchWindowEvent(QString::fromStdString(event), workspaceConfigJson(c));
        });
    resources_ = std::make_unique<ResourceLibrary>(*workspace_);
    covers_ = std::make_unique<CoverQueue>();
    autosave_ = std::make_unique<EditorDraftSaver>(store_, *crashDrafts_, options_.autosaveDelayMs);
    unsavedDrafts_ = std::make_unique<UnsavedDraftSaver>(
        store_, *draftCopies_, *recents_, imageLibrary_.images.get(), options_.draftDelayMs);
    worker_ = std::make_unique<host::WorkerPool>(1);
}

// The order is part of the contract. Jobs on `worker_` use the image store and call `deliver` on
// this object, so they must have ended before either goes away, and the cancel comes first so that
// waiting for them stays short.
ProjectLibrary::~ProjectLibrary() {
    cancelOpen();    // a long read stops at its next chunk instead of holding up the exit
    worker_.reset(); // running flows finish; their deliveries die with this object
    // The brush writer is shared by the whole program. It is detached only if it still points at
    // this library's store, so a store set by someone else in the meantime is left alone.
    if (canvas::brush::paintWrites().store() == imageLibrary_.images.get())
        canvas::brush::paintWrites().setStore(nullptr); // after the queued strokes are in
    autosave_->dispose();
    unsavedDrafts_->dispose();
}

// Queues `fn` on this object's thread, also when the caller is already on it, so `fn` runs from
// the event loop and not inside the call that queued it. Qt drops the queued call if this object
// is destroyed first, which is what lets `fn` use `this`.
void ProjectLibrary::deliver(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// Identifies a file's state by size and modification time in nanoseconds: 5 s and 20 ns become
// 5000000020. A path that cannot be queried gives the default stamp instead of an error.
ProjectLibrary::DiskStamp ProjectLibrary::stampOf(const std::string& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// --- New project and recovery ----------------------------------------------------------

Result<std::string> ProjectLibrary::newProject(const doc::store::NewProjectOptions& options) {
    auto id = store_.newZuvProject(options);
    if (!id) return id;
    // Draft bookkeeping failures are reported by the stores and otherwise ignored: the
    // project is open either way.
    unsavedDrafts_->writeNow(false);
    return id;
}

std::optional<CrashDraft> ProjectLibrary::pendingRecovery() const {
    return crashDrafts_->loadNewest();
}

// Takes the newest crash draft through three steps: open it in the store, give it a recent entry,
// then write a draft copy under that entry's id. The crash draft is removed only after the last
// step, so an earlier error leaves it available for another try.
Result<std::string> ProjectLibrary::restoreRecovery() {
    auto draft = crashDrafts_->loadNewest();
    if (!draft) return Error{kNoRecoveryDraft};
    // Parsing with exceptions turned off yields a discarded value for broken JSON, so damaged text
    // reaches `deserialiseDocument` as a value to be refused and does not throw.
    auto page = doc::deserialiseDocument(json::parse(draft->document, nullptr, false));
    if (!page) return Error{page.error()};
    auto id = store_.restoreCrashDraft(std::move(page).value(), draft->label, draft->id);
    if (!id) return id;
    // The crash draft goes only once the project is held elsewhere too: open in the store
    // and written as a draft copy under its recent entry.
    RecentUpdate u;
    u.name = store_.active()->fileName;
    u.isDraft = true;
    auto entry = recents_->addOrUpdate(u);
    // From this point an error no longer means that nothing happened: the restored project is
    // already open in the store, and `kRecoveryNotHeld` only says that no second copy could be
    // made.
    if (!entry) return Error{kRecoveryNotHeld};
    // Ties the open project to the recent entry, whose id is also the key of the draft copy saved
    // below. `openRecent` finds the copy again by that id.
    store_.setDraftId(entry->id);
    auto project = store_.toProject();
    if (!project) return Error{kRecoveryNotHeld};
    auto built = doc::file::buildProjectFile(project.value(), &store_.active()->images,
                                             imageLibrary_.images.get());
    if (!built) return Error{kRecoveryNotHeld};
    auto bytes = doc::file::encodeContainer(built->file);
    if (!bytes || !draftCopies_->save(entry->id, QByteArray::fromStdString(bytes.value()),
                                      entry->name, QDateTime::currentMSecsSinceEpoch()))
        return Error{kRecoveryNotHeld};
    crashDrafts_->remove(draft->id);
    return id;
}

// Removes every crash draft, not just the newest one that `pendingRecovery` offers; otherwise an
// older draft would be offered next.
void ProjectLibrary::discardRecovery() {
    for (const CrashDraft& d : crashDrafts_->loadAll())
        crashDrafts_->remove(d.id);
}

// Crash drafts are stored under page ids, so a document with three pages can have three of them.
void ProjectLibrary::forgetCrashDrafts(const OpenDocument& document) {
    for (const auto& p : document.pages)
        crashDrafts_->remove(p.id);
}

// Returns false, with the document still open, when the id is unknown, when unsaved changes are
// not confirmed, or when the store refuses. A dirty document with no `confirm` function counts as
// not confirmed.
bool ProjectLibrary::closeDocument(const std::string& id, const std::function<bool()>& confirm) {
    const OpenDocument* doc = store_.document(id);
    if (!doc) return false;
    if (doc->isDirty && !(confirm && confirm())) return false;
    // The page ids are copied now because `doc` points into the store and must not be used once
    // the document is closed, while the crash drafts can only be removed after that.
    std::vector<std::string> pages;
    for (const auto& p : doc->pages)
        pages.push_back(p.id);
    // Only a project without a file needs this last draft copy, since it has no other place on
    // disk. It is limited to the active document because `writeNow` takes no document id.
    if (store_.activeDocumentId() == id && doc->filePath.empty()) {
        // A write in flight may hold an older state; the last one must hold this one.
        unsavedDrafts_->wait();
        unsavedDrafts_->writeNow(false);
        unsavedDrafts_->wait();
    }
    // Lets a running autosave finish before the drafts are removed below; one that ended later
    // could put a crash draft back for a page that is already closed.
    autosave_->wait();
    // The user was asked above, so the store gets a confirmation that always agrees and does not
    // ask a second time.
    if (!store_.closeDocument(id, [] { return true; })) return false;
    for (const auto& p : pages)
        crashDrafts_->remove(p);
    return true;
}

// --- Covers ----------------------------------------------------------------------------

void ProjectLibrary::loadCover(const RecentFile& entry, CoverQueue::Done done,
                               bool ignoreEmbedded) {
    // Update time and size are part of the key, so a changed entry is requested under a new one.
    // Id "a", time 5 and size 9 give "recent:a:5:9", or "recent:a:5:9:own" when the embedded
    // preview is ignored, which keeps the two kinds of cover apart.
    const std::string key = "recent:" + entry.id + ":" + std::to_string(entry.updatedAt) + ":" +
                            std::to_string(entry.size) + (ignoreEmbedded ? ":own" : "");
    // Sources are tried in order: an entry without a path is drawn from its draft copy, then comes
    // the stored preview, then the file itself. An entry with no path, draft or preview ends in
    // `kCoverCanvasUnavailable`.
    if (entry.path.empty()) {
        auto draft = draftCopies_->load(entry.id);
        if (draft) {
            auto bytes = std::make_shared<const std::string>(draft->bytes.toStdString());
            const std::string name = entry.name;
            // The draft's save time joins the key because a draft copy can be rewritten while the
            // entry's own time and size stay the same.
            covers_->request(
                key + ":" + std::to_string(draft->savedAt),
                [bytes, name] { return coverForProjectBytes(name, bytes, false); },
                std::move(done));
            return;
        }
    }
    const std::string stored = ignoreEmbedded ? std::string() : entry.preview;
    if (!stored.empty() || entry.path.empty()) {
        covers_->request(
            key,
            [stored]() -> Result<std::string> {
                if (stored.empty()) return Error{kCoverCanvasUnavailable};
                return stored;
            },
            std::move(done));
        return;
    }
    const std::string path = entry.path, name = entry.name;
    covers_->request(
        key,
        [path, name, stored]() -> Result<std::string> {
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            if (ec) return Error{kRecentFileMissing};
            // The size is checked before the read so that a huge file is never loaded into memory
            // for a thumbnail. A file of exactly `kMaxCoverFileBytes` is still read.
            if (int64_t(size) > kMaxCoverFileBytes) {
                if (!stored.empty()) return stored;
                return Error{kCoverFileTooLarge};
            }
            std::ifstream in(path, std::ios::binary);
            auto bytes = std::make_shared<const std::string>((std::istreambuf_iterator<char>(in)),
                                                             std::istreambuf_iterator<char>());
            return coverForProjectBytes(name, bytes, true);
        },
        std::move(done));
}

void ProjectLibrary::loadCover(const WorkspaceEntry& entry, CoverQueue::Done done) {
    // Keyed by driver too: the same id may name different files in two workspaces.
    const std::string key = "workspace:" + workspace_->config().type + ":" + entry.path + ":" +
                            std::to_string(entry.updatedAt) + ":" + std::to_string(entry.size);
    if (entry.size > kMaxCoverFileBytes) {
        // Even a refusal goes through the queue, so `done` is reached the same way for large files
        // as for all others.
        covers_->request(
            key, [] { return Result<std::string>(Error{kCoverFileTooLarge}); }, std::move(done));
        return;
    }
    const std::string name = entry.name;
    covers_->request(
        key,
        [read = workspace_->detachedReader(entry.id), name]() -> Result<std::string> {
            auto bytes = read();
            if (!bytes) return Error{kRecentFileMissing};
            return coverForProjectBytes(
                name, std::make_shared<const std::string>(std::move(bytes).value()), true);
        },
        std::move(done));
}

// --- Open --------------------------------------------------------------------------------

void ProjectLibrary::cancelOpen() {
    // Each path-based open remembers the generation it started with and counts as canceled once
    // the number differs: one started at 3 stops when this makes it 4. Opens started afterwards
    // remember 4 and are not affected. The number only grows, so a cancel cannot be undone.
    openGeneration_->fetch_add(1);
}

// The worker reads and decodes, and `loadOpened` then puts the result into the store on this
// object's thread. Overall progress runs from 0 to `kOpenReadShare` while reading, then to 0.8 for
// "images", 0.9 for "pages" and 1 for "done".
void ProjectLibrary::openProjectPath(const std::string& path, FlowDone done, ProgressFn progress) {
    if (!options_.commands) {
        deliver([done] { done(failure(kNoFileCommands)); });
        return;
    }
    store_.setDocumentLoading(std::string(kOpeningDocumentMessage));
    // Called from the worker as well, so progress goes through `deliver` and the callback runs on
    // this object's thread. Queued calls keep their order, so progress arrives before the result
    // that follows it.
    auto report = [this, progress](std::string stage, double f, double inStage) {
        if (progress) deliver([progress, stage, f, inStage] { progress({stage, f, inStage}); });
    };
    report("read", 0, 0);
    host::CommandTable* commands = options_.commands;
    doc::file::ImageStore* images = imageLibrary_.images.get();
    const std::string name = baseNameOf(path);
    auto isCanceled = [generation = openGeneration_, started = openGeneration_->load()] {
        return generation->load() != started;
    };
    // Answers {canceled} when the open was canceled meanwhile, else runs `load`.
    auto finish = [this, done, isCanceled](std::function<void()> load) {
        deliver([this, done, isCanceled, load = std::move(load)] {
            // The flag is read at delivery and not when the job ends, so a cancel made while the
            // result waits in the event queue still keeps the project from being loaded.
            if (!isCanceled()) return load();
            store_.setDocumentLoading(std::nullopt);
            done(canceled());
        });
    };
    worker_->post([this, commands, images, path, name, done, progress, report, isCanceled, finish] {
        // Reading fills only its own share of the whole: with half the bytes in, the overall value
        // is half of `kOpenReadShare` while the value within the stage is 0.5.
        auto bytes = readForOpen(*commands, path, isCanceled,
                                 [&](double f) { report("read", kOpenReadShare * f, f); });
        if (!bytes) {
            finish([this, done, e = bytes.error()] {
                store_.setDocumentLoading(std::nullopt);
                done(failure("open-read-failed", e));
            });
            return;
        }
        if (isCanceled()) return finish({}); // answers {canceled}; nothing is decoded
        report("decode", kOpenReadShare, 0);
        auto decoded = decodeForOpen(name, std::move(bytes).value(), images);
        report("images", 0.8, 0);
        // An SVG file opens as a new project made of it: it keeps no path, so saving asks
        // where the .zuv goes instead of writing over the SVG.
        const std::string keptPath = io::svg::isSvgFileName(name) ? std::string() : path;
        finish([this, keptPath, decoded, done, progress] {
            loadOpened(keptPath, decoded->name, std::move(decoded->opened), done, progress);
        });
    });
}

std::shared_ptr<ProjectLibrary::Decoded>
ProjectLibrary::decodeForOpen(const std::string& name, std::string bytes,
                              doc::file::ImageStore* images) {
    // Runs on the worker and must not touch `store_`; everything it produces travels back in the
    // returned `Decoded`.
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    if (!io::svg::isSvgFileName(name))
        return std::make_shared<Decoded>(
            Decoded{name, doc::file::openProjectFile(name, shared, images)});
    auto out =
        std::make_shared<Decoded>(Decoded{svgProjectName(name), Error{io::svg::kInvalidSvgFile}});
    if (auto svg = io::svg::svgBytesToZuvFile(*shared))
        out->opened = doc::file::openDecodedProject(svg.value().file, out->name, images);
    return out;
}

void ProjectLibrary::openWorkspaceFile(const WorkspaceEntry& entry, FlowDone done,
                                       ProgressFn progress) {
    // Every workspace type other than the virtual one has real files behind its entries, so those
    // take the path-based flow and get its stamps, recent entry and cancel handling.
    if (workspace_->config().type != kWorkspaceVirtual) {
        openProjectPath(entry.path, std::move(done), std::move(progress));
        return;
    }
    // Virtual files have no path: read through the driver, opened as a project without
    // one, so that saving asks where it goes.
    store_.setDocumentLoading(std::string(kOpeningDocumentMessage));
    auto report = [this, progress](std::string stage, double f, double inStage) {
        if (progress) deliver([progress, stage, f, inStage] { progress({stage, f, inStage}); });
    };
    report("read", 0, 0);
    doc::file::ImageStore* images = imageLibrary_.images.get();
    worker_->post([this, read = workspace_->detachedReader(entry.id), name = entry.name, images,
                   done, progress, report] {
        auto bytes = read();
        if (!bytes) {
            deliver([this, done, e = bytes.error()] {
                store_.setDocumentLoading(std::nullopt);
                done(failure("open-read-failed", e));
            });
            return;
        }
        report("read", kOpenReadShare, 1);
        auto decoded = decodeForOpen(name, std::move(bytes).value(), images);
        report("images", 0.8, 0);
        deliver([this, decoded, done, progress] {
            loadOpened("", decoded->name, std::move(decoded->opened), done, progress);
        });
    });
}

std::string svgProjectName(const std::string& svgName) {
    std::string base = svgName;
    // Only the last extension is replaced: "a.b.svg" becomes "a.b.zuv". A dot in first place is
    // not taken as an extension, so ".svg" becomes ".svg.zuv" and the name does not end up empty.
    if (auto dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    return base + ".zuv";
}

void ProjectLibrary::loadOpened(const std::string& path, const std::string& name,
                                Result<doc::file::OpenedProject> opened, FlowDone done,
                                ProgressFn progress) {
    // Cleared before anything can fail, so none of the returns below leaves the loading message
    // up.
    store_.setDocumentLoading(std::nullopt);
    if (!opened) {
        done(failure(openErrorCode(opened.error())));
        return;
    }
    if (progress) progress({"pages", 0.9, 0});
    doc::file::OpenedProject& o = opened.value();
    // The name stored inside the project wins over the name it was opened by, which is only used
    // when the project has none.
    const std::string fileName = o.project.fileName.empty() ? name : o.project.fileName;
    doc::store::LoadProjectRequest request;
    request.project = std::move(o.project);
    request.images = std::move(o.images);
    request.filePath = path;
    request.fileName = fileName;
    auto id = store_.loadZuvProject(std::move(request));
    if (!id) {
        done(failure(id.error()));
        return;
    }
    // Projects without a path, such as drafts, virtual files and imported SVGs, get no stamp and
    // no recent entry here. For the others, the stamp lets `save` notice that another program has
    // changed the file.
    if (!path.empty()) {
        stamps_[path] = stampOf(path);
        RecentUpdate u;
        u.name = fileName;
        u.path = path;
        u.size = stamps_[path].size;
        recents_->addOrUpdate(u);
    }
    FlowResult r;
    r.success = true;
    r.filePath = path;
    r.fileName = fileName;
    r.documentId = id.value();
    r.missingImages = o.hydration.missing;
    if (progress) progress({"done", 1, 1});
    done(r);
}

void ProjectLibrary::openWithDialog(FlowDone done, ProgressFn progress) {
    if (!options_.commands) {
        deliver([done] { done(failure(kNoFileCommands)); });
        return;
    }
    options_.commands->call("pick_open_file", {{"options", {{"prompt", "Open file"}}}},
                            [this, done, progress](host::CommandReply reply) {
                                deliver([this, reply = std::move(reply), done, progress] {
                                    if (!reply.handled || !reply.result)
                                        return done(failure(kNoFileCommands, reply.result.error()));
                                    const json& v = reply.result.value();
                                    // The picker answers with something other than a string when
                                    // no file was chosen, which is a cancel and not an error.
                                    if (!v.is_string()) return done(canceled());
                                    openProjectPath(v.get<std::string>(), done, progress);
                                });
                            });
}

// An entry with a path is opened from its file, one without from its draft copy. A file that is
// gone is detected up front, so the caller gets `kRecentFileMissing` and not a general read error.
void ProjectLibrary::openRecent(const std::string& id, FlowDone done, ProgressFn progress) {
    auto entry = recents_->find(id);
    if (!entry) {
        deliver([done] { done(failure(kRecentFileMissing)); });
        return;
    }
    if (!entry->path.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(entry->path, ec)) {
            deliver([done] { done(failure(kRecentFileMissing)); });
            return;
        }
        openProjectPath(entry->path, std::move(done), std::move(progress));
        return;
    }
    auto draft = draftCopies_->load(id);
    // The copy may be stored under another id, so the entry's name is the second way to find it.
    if (!draft) draft = draftCopies_->loadByName(entry->name);
    if (!draft) {
        deliver([done] { done(failure(kRecentFileMissing)); });
        return;
    }
    doc::file::ImageStore* images = imageLibrary_.images.get();
    worker_->post([this, images, draft = std::move(*draft), entry = *entry, done, progress] {
        auto bytes = std::make_shared<const std::string>(draft.bytes.toStdString());
        auto opened = doc::file::openProjectFile(entry.name, bytes, images);
        deliver([this, opened = std::move(opened), entry, done, progress]() mutable {
            loadOpened(
                {}, entry.name, std::move(opened),
                [this, entry, done](const FlowResult& r) {
                    // Set before `done` runs, so the caller already sees the project tied to its
                    // entry. Without this link a later save could not tell which draft copy to
                    // remove.
                    if (r.success) store_.setDraftId(entry.id);
                    done(r);
                },
                progress);
        });
    });
}

// --- Save ----------------------------------------------------------------------------------

void ProjectLibrary::save(const SaveOptions& options, FlowDone done) {
    // Writes straight to the known path, or asks for one when the project has none or `saveAs` is
    // set. All refusals are delivered through the event loop, like the results of a real save.
    const OpenDocument* doc = store_.active();
    if (!doc || !store_.activeDocumentId()) {
        deliver([done] { done(failure(kNoProjectOpen)); });
        return;
    }
    if (!options_.commands) {
        deliver([done] { done(failure(kNoFileCommands)); });
        return;
    }
    // The name comes from the document, then the page title, then the label of the page being
    // edited, then "Untitled". With no document name and the title "Home", the dialog suggests
    // "Home.zuv".
    std::string fileName = doc->fileName;
    if (fileName.empty() && !options.pageTitle.empty()) fileName = options.pageTitle + ".zuv";
    if (fileName.empty()) {
        const auto* focused = doc->page(doc->editingNodeId);
        fileName = (focused && !focused->label.empty() ? focused->label : "Untitled") + ".zuv";
    }
    // Only the zuv format has an encoder in this build; the others are refused by name.
    if (doc::file::saveFormatForName(fileName).key != "zuv") {
        deliver([done] { done(failure(kUnsupportedSaveFormat)); });
        return;
    }
    const std::string documentId = doc->id;
    if (!options.saveAs && !doc->filePath.empty()) {
        const std::string path = doc->filePath;
        auto known = stamps_.find(path);
        const DiskStamp now = stampOf(path);
        // Size or time differing from the recorded stamp stops the save until the caller repeats
        // it with `overwriteChanged`. A path with no recorded stamp has nothing to compare with
        // and is written directly.
        if (!options.overwriteChanged && known != stamps_.end() &&
            (now.size != known->second.size || now.mtimeNs != known->second.mtimeNs)) {
            deliver([done] { done(failure(kFileChangedOnDisk)); });
            return;
        }
        writeProject(documentId, path, fileName, options, std::move(done));
        return;
    }
    const std::string suggested = workspace_->resolveWorkspaceDefaultSavePath(fileName);
    options_.commands->call(
        "pick_save_file", {{"options", {{"default_name", suggested}}}},
        [this, documentId, options, done](host::CommandReply reply) {
            deliver([this, documentId, options, done, reply = std::move(reply)] {
                if (!reply.handled || !reply.result)
                    return done(failure(kNoFileCommands, reply.result.error()));
                const json& v = reply.result.value();
                if (!v.is_string()) return done(canceled());
                const std::string path = v.get<std::string>();
                writeProject(documentId, path, baseNameOf(path), options, done);
            });
        });
}

// Copies everything it needs on this object's thread, then builds and writes on the worker, so the
// user can go on editing meanwhile. The store learns of the save only after the write has
// succeeded.
void ProjectLibrary::writeProject(const std::string& documentId, const std::string& path,
                                  const std::string& fileName, const SaveOptions& options,
                                  FlowDone done) {
    if (store_.activeDocumentId() != documentId) {
        done(failure(kNoProjectOpen)); // switched or closed while the dialog was up
        return;
    }
    auto project = store_.toProject();
    if (!project) {
        done(failure(project.error()));
        return;
    }
    const OpenDocument* doc = store_.active();
    // Revision and page snapshots belong to the content captured here. `markSaved` gets these and
    // not the values at the end of the write, because edits made in between are not in the file.
    const std::uint64_t revision = doc->revision;
    auto pages = store_.pageSnapshots();
    auto images = std::make_shared<doc::file::AssetMap>(doc->images);
    host::CommandTable* commands = options_.commands;
    doc::file::ImageStore* imageStore = imageLibrary_.images.get();
    auto proj = std::make_shared<doc::Project>(std::move(project).value());
    worker_->post([=, this] {
        FlowResult r;
        std::string cover;
        // Paint strokes still being written would be missing from the file.
        canvas::brush::flushPaints();
        // The cover shows the page being edited, or the first page if that one is not found. A
        // project without pages is saved with an empty cover.
        if (const doc::PageRecord* page = [&]() -> const doc::PageRecord* {
                for (const auto& p : proj->pages)
                    if (p.id == proj->editingNodeId) return &p;
                return proj->pages.empty() ? nullptr : &proj->pages.front();
            }())
            cover = coverDataUrl(renderCover(page->document, images.get()));
        auto built = doc::file::buildProjectFile(*proj, images.get(), imageStore);
        if (!built) {
            r = failure(built.error());
        } else if (!built->droppedAssets.empty() && !options.allowMissingImages) {
            // Never a quiet success: the file on disk stays as it was.
            std::string ids;
            for (const auto& id : built->droppedAssets)
                ids += (ids.empty() ? "" : ",") + id;
            r = failure(doc::file::kAssetsUnavailable + ids);
            r.missingImages = built->droppedAssets;
        } else if (auto bytes = doc::file::encodeContainer(built->file); !bytes) {
            r = failure(bytes.error());
        } else {
            const auto& b = bytes.value();
            auto reply = commands->callBlocking(
                "write_file_bytes",
                {{"filePath", path},
                 {"bytes", json::binary(std::vector<std::uint8_t>(b.begin(), b.end()))}});
            if (!reply.handled || !reply.result) {
                const std::string text = reply.handled ? reply.result.error() : kNoFileCommands;
                // The system's text is mapped to a workspace code, and the original text is kept
                // after it as the detail.
                r = failure(workspaceCodeForOsError(text), text);
            } else {
                r.success = true;
                r.filePath = path;
                r.fileName = fileName;
                r.documentId = documentId;
                r.missingImages = built->droppedAssets;
            }
        }
        deliver([=, this] {
            if (r.success) {
                // The write itself changed size and time, so the stamp is taken anew; with the old
                // one, the next save would report this very write as a change on disk.
                stamps_[path] = stampOf(path);
                const OpenDocument* d = store_.document(documentId);
                // The document may have been closed while the worker was writing. The draft id is
                // then empty, and the draft steps below are skipped.
                const std::string draftId = d ? d->draftId : std::string();
                store_.markSaved(documentId, path, fileName, revision, pages);
                RecentUpdate u;
                u.name = fileName;
                u.path = path;
                u.preview = cover;
                u.size = stamps_[path].size;
                u.pathlessId = draftId;
                recents_->addOrUpdate(u);
                if (!draftId.empty()) draftCopies_->remove(draftId);
                // `setDraftId` takes no document id, so it is called only while the saved document
                // is still the active one; otherwise it would clear the link of another project.
                if (store_.activeDocumentId() == documentId) store_.setDraftId({});
                // Drafts of pages whose saved document is still current are in the file now.
                for (const auto& s : pages)
                    if (const auto* p = d ? d->page(s.pageId) : nullptr; p && p->doc() == s.doc)
                        crashDrafts_->remove(s.pageId);
            }
            done(r);
        });
    });
}

// Writes a zip beside the normal save: the document is not marked as saved, and neither its path,
// its stamp nor the recent list changes.
void ProjectLibrary::exportSnapshot(FlowDone done) {
    const OpenDocument* doc = store_.active();
    if (!doc || !store_.activeDocumentId() || !options_.commands) {
        deliver([done] { done(failure(kNoProjectOpen)); });
        return;
    }
    std::string base = doc->fileName;
    // The length test keeps a name that is nothing but ".zuv" from being cut to an empty one.
    // "a.zuv" is suggested as "a.zip".
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".zuv") == 0)
        base.resize(base.size() - 4);
    if (base.empty()) base = "Untitled";
    auto project = store_.toProject();
    if (!project) {
        deliver([done, e = project.error()] { done(failure(e)); });
        return;
    }
    // Captured before the dialog opens, so the export holds the project as it was when asked for.
    // A save through the dialog instead captures it after the path is chosen.
    auto proj = std::make_shared<doc::Project>(std::move(project).value());
    auto images = std::make_shared<doc::file::AssetMap>(doc->images);
    const std::string fileName = doc->fileName;
    host::CommandTable* commands = options_.commands;
    doc::file::ImageStore* imageStore = imageLibrary_.images.get();
    commands->call(
        "pick_save_file",
        {{"options",
          {{"default_name", workspace_->resolveWorkspaceDefaultSavePath(base + ".zip")}}}},
        [=, this](host::CommandReply reply) {
            if (!reply.handled || !reply.result || !reply.result.value().is_string()) {
                // An answer that arrived properly but is not a string means the dialog was
                // dismissed; anything else means that the command could not run.
                const bool cancel = reply.handled && reply.result;
                return deliver([=] { done(cancel ? canceled() : failure(kNoFileCommands)); });
            }
            const std::string path = reply.result.value().get<std::string>();
            worker_->post([=, this] {
                FlowResult r;
                auto built = doc::file::buildProjectFile(*proj, images.get(), imageStore);
                Result<std::string> zip =
                    built ? doc::file::buildSnapshot(built->file, {fileName, {}, {}})
                          : Result<std::string>(Error{built.error()});
                if (!zip) {
                    r = failure(zip.error());
                } else {
                    const auto& b = zip.value();
                    auto w = commands->callBlocking(
                        "write_file_bytes",
                        {{"filePath", path},
                         {"bytes", json::binary(std::vector<std::uint8_t>(b.begin(), b.end()))}});
                    if (!w.handled || !w.result) {
                        const std::string text = w.handled ? w.result.error() : kNoFileCommands;
                        r = failure(workspaceCodeForOsError(text), text);
                    } else {
                        r.success = true;
                        r.filePath = path;
                        r.fileName = baseNameOf(path);
                        // Images that could not be included do not stop an export, unlike a save
                        // without `allowMissingImages`; they are listed in the successful result.
                        if (built) r.missingImages = built->droppedAssets;
                    }
                }
                deliver([=] { done(r); });
            });
        });
}

} // namespace zuv::shell
