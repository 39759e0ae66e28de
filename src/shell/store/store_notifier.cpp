/*
 * Merges the store's change notices into one signal: collect() and the store's frame scheduler
 * start a single-shot timer, whose timeout runs flush().
 */
#include "shell/store/store_notifier.h"

namespace zuv::shell {

StoreNotifier::StoreNotifier(doc::store::ProjectStore& store, int frameMs, QObject* parent)
    : QObject(parent), store_(store) {
    timer_.setSingleShot(true);
    timer_.setInterval(frameMs);
    connect(&timer_, &QTimer::timeout, this, &StoreNotifier::flush);
    subscription_ = store_.subscribe([this](const doc::store::StoreChange& c) { collect(c); });
    store_.setFrameScheduler([this] {
        if (!timer_.isActive()) timer_.start();
    });
}

StoreNotifier::~StoreNotifier() {
    store_.unsubscribe(subscription_);
    store_.setFrameScheduler({});
}

void StoreNotifier::collect(const doc::store::StoreChange& change) {
    collected_.flags |= change.flags;
    if (!change.documentId.empty()) collected_.documentIds.insert(change.documentId);
    collected_.pageIds.insert(change.pageIds.begin(), change.pageIds.end());
    if (!timer_.isActive()) timer_.start();
}

void StoreNotifier::flush() {
    timer_.stop();
    // Pans of this frame land first; their notice joins this round.
    store_.flushCameraUpdates();
    // The camera flush may come back through collect() and restart the timer, so it is stopped
    // once more.
    timer_.stop();
    if (collected_.flags == 0) return;
    StoreChangeSet out = std::move(collected_);
    // A moved-from integer keeps its value, so the flags need this reset; slots may already add to
    // the next round.
    collected_ = {};
    emit changed(out);
}

} // namespace zuv::shell
