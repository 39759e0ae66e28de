/*
 * Keeps recovery copies of unsaved work: one saver stores the changed pages of all open projects
 * as serialised text, the other writes the active project as a container while it has no file
 * path. In both, a store change leads to a timer, the UI thread collects a job, a pool of one
 * worker writes it, and finish records the result on the UI thread. Each saver has at most one job
 * in flight and notes requests that arrive meanwhile in again_. A job is finished by the queued
 * call or by wait, whichever comes first, and the other then does nothing.
 */
#include "shell/library/autosave.h"

#include "canvas/brush/paint_writes.h"

#include "document/file/build.h"
#include "document/file/container.h"
#include "document/file/image_store.h"
#include "document/serialise.h"
#include "shell/library/covers.h"

#include <QDateTime>
#include <QMetaObject>

#include <atomic>

namespace zuv::shell {

using doc::store::ProjectStore;
using doc::store::StoreChange;
using Steady = std::chrono::steady_clock;

namespace {

// What a flush shares between the UI thread and its worker. `done` is set by the worker
// under the mutex; `delivered` is only touched on the UI thread.
struct Completion {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool delivered = false;
    void complete() {
        std::lock_guard lock(mutex);
        done = true;
        cv.notify_all();
    }
    // The predicate covers a job completed before the wait began as well as spurious wake-ups; on
    // a timeout the result is the current value of done.
    bool waitDone(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, timeout, [&] { return done; });
    }
};

int64_t nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Waits for the write in flight and finishes it, then for the one its finish may have
// chained, until none is left or `timeout` has passed. False on the timeout.
template <class Current, class Finish>
bool waitForWrites(std::chrono::milliseconds timeout, Current current, Finish finish) {
    // One deadline covers the whole chain: with a timeout of 1000 ms and a first write of 700 ms,
    // the second has at most 300 ms.
    const auto deadline = Steady::now() + timeout;
    while (auto job = current()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        if (left.count() <= 0 || !job->waitDone(left)) return false;
        // finish has to clear the job in flight, or current would return the same one again and
        // the loop would not move on.
        finish(job);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Crash-recovery autosave

struct EditorDraftSaver::Job : Completion {
    // Holds the document as it was when the flush began; the label is the project's file name.
    struct Page {
        std::string id, label;
        doc::DocumentPtr doc;
    };
    std::vector<Page> pages;
    std::shared_ptr<std::map<std::string, std::string>> texts; // only this job uses it
    int written = 0;
    std::string error;
    std::chrono::nanoseconds workerTime{0};
};

EditorDraftSaver::EditorDraftSaver(ProjectStore& store, CrashDraftStore& drafts, int delayMs,
                                   QObject* parent)
    : QObject(parent), store_(store), drafts_(drafts),
      pool_(std::make_unique<host::WorkerPool>(1)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, &EditorDraftSaver::flush);
    subscription_ = store_.subscribe([this](const StoreChange& c) {
        using namespace doc::store;
        if (c.flags & (kPageContentChanged | kPagesChanged | kDocumentsChanged)) schedule();
    });
}

EditorDraftSaver::~EditorDraftSaver() {
    dispose();
}

// Compares document pointers, not contents, so the check is cheap enough for the UI thread. A page
// with no persisted entry counts only when its project is dirty, so opening a project without
// changing it writes no draft.
bool EditorDraftSaver::needsSave() const {
    for (const auto& [doc, pages] : store_.allPageSnapshots())
        for (const auto& p : pages) {
            auto it = persisted_.find(p.pageId);
            if (it == persisted_.end() ? doc->isDirty : it->second != p.doc) return true;
        }
    return false;
}

void EditorDraftSaver::schedule() {
    // A running timer is not restarted, so steady editing cannot postpone the flush. With a delay
    // of 1000 ms, changes at 0, 400 and 900 ms lead to a flush at 1000 ms.
    if (disposed_ || timer_.isActive()) return;
    timer_.start();
}

void EditorDraftSaver::resume() {
    disposed_ = false;
    if (needsSave()) schedule();
}

void EditorDraftSaver::flush() {
    if (disposed_) return;
    // A direct call also covers the changes the timer was waiting for.
    timer_.stop();
    if (flushing_) {
        again_ = true;
        return;
    }
    const auto start = Steady::now();
    auto job = std::make_shared<Job>();
    // The map of last written texts is shared with the worker without a lock; flushing_ keeps a
    // second job from using it at the same time.
    job->texts = persistedText_;
    for (const auto& [doc, pages] : store_.allPageSnapshots())
        for (const auto& p : pages) {
            auto it = persisted_.find(p.pageId);
            // A page never persisted is written once its project has changed at all.
            const bool changed = it == persisted_.end() ? doc->isDirty : it->second != p.doc;
            if (changed) job->pages.push_back({p.pageId, doc->fileName, p.doc});
        }
    times_.ui = Steady::now() - start;
    // Leaves before flushing_ is set, so an idle flush emits no signal.
    if (job->pages.empty()) return;
    flushing_ = true;
    inFlight_ = job;
    CrashDraftStore* drafts = &drafts_;
    EditorDraftSaver* self = this; // dispose() waits for the worker before the object goes
    const bool posted = pool_->post([job, drafts, self] {
        const auto t0 = Steady::now();
        // A draft must not name paint pixels that never reached the image store.
        if (!canvas::brush::flushPaints().empty()) job->error = canvas::brush::kPixelSaveFailed;
        const int64_t savedAt = nowMs();
        for (const auto& page : job->pages) {
            auto stored = doc::serialiseDocument(*page.doc);
            if (!stored) {
                job->error = stored.error();
                // A page that cannot be serialised does not hold back the others. When several
                // steps fail, the last error is the one reported.
                continue;
            }
            std::string text = stored->dump();
            auto& last = (*job->texts)[page.id];
            // A new document object can serialise to the same text, for example after a change and
            // its reversal; it is neither written nor counted.
            if (last == text) continue; // identical to what is stored already
            const auto saved = drafts->save({page.id, savedAt, page.label, text});
            if (!saved.error.empty()) job->error = saved.error;
            last = std::move(text);
            ++job->written;
        }
        job->workerTime = Steady::now() - t0;
        // Signalled separately from the queued call below, because a UI thread blocked in wait()
        // is not running its event loop and would never receive that call.
        job->complete();
        QMetaObject::invokeMethod(
            self, [self, job] { self->finish(job); }, Qt::QueuedConnection);
    });
    // Without this reset, later flushes would only set again_ and wait for a job that does not
    // exist.
    if (!posted) {
        flushing_ = false;
        inFlight_.reset();
    }
}

void EditorDraftSaver::finish(const std::shared_ptr<Job>& job) {
    if (job->delivered) return;
    job->delivered = true;
    // Records the documents captured by the job, not the current ones. If a page went from A to B
    // during the write, A is stored here, needsSave() sees B and another flush is scheduled.
    for (const auto& p : job->pages)
        persisted_[p.id] = p.doc;
    times_.worker = job->workerTime;
    times_.pagesWritten = job->written;
    flushing_ = false;
    inFlight_.reset();
    if (!job->error.empty())
        emit failed(QString::fromStdString(job->error));
    else
        emit saved(job->written);
    // Keeps the timer from being started again while dispose() waits.
    if (disposed_) return;
    if (again_ || needsSave()) {
        again_ = false;
        schedule();
    }
}

bool EditorDraftSaver::wait(std::chrono::milliseconds timeout) {
    // The next flush a finished one asks for waits for its timer, so this ends.
    return waitForWrites(timeout, [this] { return inFlight_; },
                         [this](const std::shared_ptr<Job>& job) { finish(job); });
}

void EditorDraftSaver::dispose() {
    // A repeated call returns at once unless a job is still in flight, in which case it waits
    // again. disposed_ is set before the wait so that finish() schedules nothing new.
    if (disposed_ && !inFlight_) return;
    disposed_ = true;
    timer_.stop();
    store_.unsubscribe(subscription_);
    wait(std::chrono::minutes(1));
}

// ---------------------------------------------------------------------------------------
// Draft copies of never-saved projects

struct UnsavedDraftSaver::Job : Completion {
    // Project and images are collected on the UI thread, so the worker does not read the store.
    doc::Project project;
    doc::file::AssetMap images;
    std::string draftId, name;
    bool withCover = false;
    bool ok = false;
    std::string cover, error;
};

UnsavedDraftSaver::UnsavedDraftSaver(ProjectStore& store, DraftCopyStore& drafts,
                                     RecentFiles& recents, doc::file::ImageStore* images,
                                     int delayMs, QObject* parent)
    : QObject(parent), store_(store), drafts_(drafts), recents_(recents), images_(images),
      pool_(std::make_unique<host::WorkerPool>(1)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { writeNow(true); });
    subscription_ = store_.subscribe([this](const StoreChange& c) { onChange(c); });
}

UnsavedDraftSaver::~UnsavedDraftSaver() {
    dispose();
}

void UnsavedDraftSaver::onChange(const StoreChange& c) {
    using namespace doc::store;
    const auto* doc = store_.active();
    if (disposed_ || !doc || !store_.activeDocumentId()) return;
    if (!doc->filePath.empty()) {
        timer_.stop(); // draft copies exist only while the project has no file
        return;
    }
    if (writing_ || doc->pages.empty()) return; // our own draft id; a document being built
    // A new name or focused page of the same project is written at once, without a cover.
    const bool sameDocument = doc->id == seenDocument_;
    const bool renamedOrRefocused =
        sameDocument && (doc->fileName != seenName_ || doc->editingNodeId != seenFocus_);
    seenDocument_ = doc->id;
    seenName_ = doc->fileName;
    seenFocus_ = doc->editingNodeId;
    if (renamedOrRefocused) {
        writeNow(false);
        return;
    }
    // Unlike the crash drafts, this waits for a pause: with a delay of 1000 ms, changes at 0, 400
    // and 900 ms lead to a write at 1900 ms.
    if (c.flags & (kPageContentChanged | kPagesChanged | kLayoutsChanged | kDirtyChanged))
        timer_.start(); // every change restarts the delay
}

// True means the write was handed to the worker, not that it succeeded. False covers both nothing
// to write and a request that waits behind the current job.
bool UnsavedDraftSaver::writeNow(bool withCover) {
    const auto* doc = store_.active();
    if (disposed_ || !doc || !store_.activeDocumentId() || !doc->filePath.empty()) return false;
    timer_.stop();
    if (inFlight_) {
        again_ = true;
        // Requests made during a write merge into one follow-up, which renders a cover if at least
        // one of them wanted it.
        pendingCover_ = pendingCover_ || withCover;
        return false;
    }
    std::string draftId = doc->draftId;
    // The first write registers the project in the recent files to obtain its id; keeping that id
    // in the store lets later writes go to the same draft.
    if (draftId.empty()) {
        RecentUpdate u;
        u.name = doc->fileName;
        u.isDraft = true;
        auto entry = recents_.addOrUpdate(u);
        if (!entry) return false;
        draftId = entry->id;
        // Makes onChange() ignore a store change reported during setDraftId(), which would
        // otherwise come back as a request to write.
        writing_ = true;
        store_.setDraftId(draftId);
        writing_ = false;
    }
    auto project = store_.toProject();
    if (!project) return false;
    auto job = std::make_shared<Job>();
    job->project = std::move(project).value();
    job->images = doc->images;
    job->draftId = draftId;
    job->name = doc->fileName;
    job->withCover = withCover;
    inFlight_ = job;
    DraftCopyStore* drafts = &drafts_;
    doc::file::ImageStore* images = images_;
    UnsavedDraftSaver* self = this;
    const bool posted = pool_->post([job, drafts, images, self] {
        std::optional<doc::file::Asset> preview;
        if (job->withCover) {
            const doc::PageRecord* page = nullptr;
            // Takes the first page, then replaces it with the focused one if found. With pages a,
            // b, c and b focused, the choice goes from a to b and stays; with no match it remains
            // a.
            for (const auto& p : job->project.pages)
                if (p.id == job->project.editingNodeId || !page) page = &p;
            if (page) {
                job->cover = coverDataUrl(renderCover(page->document, &job->images));
            }
        }
        // Each stage runs only if the one before succeeded, and ok is set by the final save alone,
        // so a failure anywhere leaves it false with an error text.
        auto built = doc::file::buildProjectFile(job->project, &job->images, images, preview);
        if (!built) {
            job->error = built.error();
        } else if (auto bytes = doc::file::encodeContainer(built->file); !bytes) {
            job->error = bytes.error();
        } else {
            job->ok = drafts->save(job->draftId, QByteArray::fromStdString(bytes.value()),
                                   job->name, nowMs());
            if (!job->ok) job->error = kDraftCopyFailed;
        }
        job->complete();
        QMetaObject::invokeMethod(
            self, [self, job] { self->finish(job); }, Qt::QueuedConnection);
    });
    if (!posted) inFlight_.reset();
    return posted;
}

void UnsavedDraftSaver::finish(const std::shared_ptr<Job>& job) {
    if (job->delivered) return;
    job->delivered = true;
    // Must precede the follow-up below, since writeNow() would otherwise find a job in flight and
    // only set again_.
    inFlight_.reset();
    if (job->ok) {
        RecentUpdate u;
        u.name = job->name;
        u.isDraft = true;
        u.pathlessId = job->draftId;
        // A write without a cover leaves the preview unset in the update instead of passing an
        // empty one.
        if (!job->cover.empty()) u.preview = job->cover;
        recents_.addOrUpdate(u);
        emit draftWritten(QString::fromStdString(job->draftId));
    } else {
        emit failed(QString::fromStdString(job->error));
    }
    if (again_ && !disposed_) {
        again_ = false;
        const bool cover = pendingCover_;
        // Cleared before the follow-up starts, so the cover request is used once and does not
        // carry over to later writes.
        pendingCover_ = false;
        writeNow(cover);
    }
}

bool UnsavedDraftSaver::wait(std::chrono::milliseconds timeout) {
    // A finished write may chain the next one (changes made meanwhile); wait for all.
    return waitForWrites(timeout, [this] { return inFlight_; },
                         [this](const std::shared_ptr<Job>& job) { finish(job); });
}

void UnsavedDraftSaver::dispose() {
    if (disposed_ && !inFlight_) return;
    // Set before the wait, so a follow-up noted in again_ is dropped and the wait covers only the
    // job already running.
    disposed_ = true;
    timer_.stop();
    store_.unsubscribe(subscription_);
    wait(std::chrono::minutes(1));
}

} // namespace zuv::shell
