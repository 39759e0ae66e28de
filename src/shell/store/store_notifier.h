#pragma once
// The Qt side of the project store's change notices: collects every notice of one frame and
// emits changed() once, with the union of their flags and the documents and pages they
// named. It also gives the store its frame scheduler, so accumulated camera pans are applied
// at the same frame, just before the notice goes out.
//
// Ownership: the notifier does not own the store; the store must outlive it (the notifier
// unsubscribes and removes its frame scheduler in its destructor). Lives on the store's
// thread.

#include "document/store/project_store.h"

#include <QObject>
#include <QTimer>

#include <set>
#include <string>

namespace zuv::shell {

// The notices of one frame, merged.
struct StoreChangeSet {
    std::uint32_t flags = 0;
    std::set<std::string> documentIds;
    std::set<std::string> pageIds;
    bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
};

class StoreNotifier : public QObject {
    Q_OBJECT
  public:
    // `frameMs`: how long notices are collected before changed() (one display frame).
    explicit StoreNotifier(doc::store::ProjectStore& store, int frameMs = 16,
                           QObject* parent = nullptr);
    ~StoreNotifier() override;

    // Emits what has been collected now, if anything (tests, and before a modal dialog).
    void flush();
    bool pending() const { return timer_.isActive(); }

  signals:
    void changed(const zuv::shell::StoreChangeSet& changes);

  private:
    void collect(const doc::store::StoreChange& change);

    doc::store::ProjectStore& store_;
    doc::store::SubscriptionId subscription_;
    StoreChangeSet collected_;
    QTimer timer_;
};

} // namespace zuv::shell
