#pragma once
// Autosave of page documents for crash recovery (EditorDraftSaver) and of whole never-saved
// projects as draft copies (UnsavedDraftSaver).
//
// Both take their snapshot on the UI thread, which costs a pointer copy per page: page
// documents are immutable, so the snapshot is the documents themselves. Serialising,
// encoding and writing run on a worker; the result comes back to the UI thread. Flushes are
// chained: one runs at a time, and a change made during a flush schedules the next.
//
// Ownership: a saver does not own the store or the stores it writes to; all of them must
// outlive it. dispose() (or the destructor) stops scheduling and waits for the write in
// flight, so nothing runs after it returns.

#include "document/store/project_store.h"
#include "host/worker_pool.h"
#include "shell/library/crash_drafts.h"
#include "shell/library/draft_copies.h"
#include "shell/library/recent_files.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zuv::doc::file {
class ImageStore;
}

namespace zuv::shell {

inline constexpr int EDITOR_AUTOSAVE_DELAY_MS = 600;
inline constexpr int UNSAVED_DRAFT_DELAY_MS = 400;

struct AutosaveTimes {
    std::chrono::nanoseconds ui{0}, worker{0}; // of the last flush
    int pagesWritten = 0;
};

class EditorDraftSaver : public QObject {
    Q_OBJECT
  public:
    EditorDraftSaver(doc::store::ProjectStore& store, CrashDraftStore& drafts,
                     int delayMs = EDITOR_AUTOSAVE_DELAY_MS, QObject* parent = nullptr);
    ~EditorDraftSaver() override;

    // Pages whose document differs from the one last persisted.
    bool needsSave() const;
    bool hasUnsaved() const { return needsSave() || flushing_; }
    // Starts the delay unless a flush is already scheduled.
    void schedule();
    // Starts a flush now (chained after one in flight).
    void flush();
    // Waits for the write in flight and delivers its result. True when none is left.
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void dispose();
    void resume();
    const AutosaveTimes& lastTimes() const { return times_; }

  signals:
    void saved(int pages);
    void failed(const QString& error);

  private:
    struct Job;
    void finish(const std::shared_ptr<Job>& job);

    doc::store::ProjectStore& store_;
    CrashDraftStore& drafts_;
    QTimer timer_;
    doc::store::SubscriptionId subscription_;
    // page id -> document last persisted (or found identical to it)
    std::map<std::string, doc::DocumentPtr> persisted_;
    // page id -> JSON text last written; used by the one flush in flight only
    std::shared_ptr<std::map<std::string, std::string>> persistedText_ =
        std::make_shared<std::map<std::string, std::string>>();
    bool flushing_ = false, again_ = false, disposed_ = false;
    std::shared_ptr<Job> inFlight_;
    AutosaveTimes times_;
    std::unique_ptr<host::WorkerPool> pool_;
};

// Keeps a draft copy of the active project while it has no file path.
class UnsavedDraftSaver : public QObject {
    Q_OBJECT
  public:
    UnsavedDraftSaver(doc::store::ProjectStore& store, DraftCopyStore& drafts, RecentFiles& recents,
                      doc::file::ImageStore* images, int delayMs = UNSAVED_DRAFT_DELAY_MS,
                      QObject* parent = nullptr);
    ~UnsavedDraftSaver() override;

    // Writes the active project's draft copy now (without a cover unless asked); the entry is
    // created when the project has none. True when a write was started. The root screen
    // calls it when the window is hidden or the project is left or closed; a change of the
    // file name or of the focused page calls it by itself.
    bool writeNow(bool withCover = false);
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void dispose();

  signals:
    void draftWritten(const QString& id);
    void failed(const QString& error);

  private:
    struct Job;
    void onChange(const doc::store::StoreChange& change);
    void finish(const std::shared_ptr<Job>& job);

    doc::store::ProjectStore& store_;
    DraftCopyStore& drafts_;
    RecentFiles& recents_;
    doc::file::ImageStore* images_;
    QTimer timer_;
    doc::store::SubscriptionId subscription_;
    std::shared_ptr<Job> inFlight_;
    bool pendingCover_ = false, again_ = false, disposed_ = false, writing_ = false;
    std::string seenDocument_, seenName_, seenFocus_;
    std::unique_ptr<host::WorkerPool> pool_;
};

} // namespace zuv::shell
