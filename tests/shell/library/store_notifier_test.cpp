/*
 * Checks that StoreNotifier gathers the store's changes and emits them later as one signal
 * carrying everything that changed. Nothing arrives until the event loop runs, so the tests look
 * at the state first, then wait. Camera pans are held back in the same way, and apply directly
 * again once the notifier is gone.
 */
#include "shell/store/store_notifier.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zuv::shell {
namespace {

using doc::store::ProjectStore;

TEST(StoreNotifier, CoalescesAFramesNoticesIntoOne) {
    ProjectStore store;
    StoreNotifier notifier(store, 5);
    std::vector<StoreChangeSet> seen;
    QObject::connect(&notifier, &StoreNotifier::changed,
                     [&](const StoreChangeSet& c) { seen.push_back(c); });
    auto id = store.newZuvProject();
    ASSERT_TRUE(id);
    const std::string page = store.active()->pages[0].id;
    store.renameEditorPage(page, "Cover");
    store.addEditorPage({});
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(notifier.pending());
    QTRY_COMPARE_WITH_TIMEOUT(int(seen.size()), 1, 2000);
    // The wait above stops at the first notice; this one gives a wrong second notice time to show
    // up.
    QTest::qWait(30);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].has(doc::store::kDocumentsChanged));
    EXPECT_TRUE(seen[0].has(doc::store::kPagesChanged));
    EXPECT_TRUE(seen[0].has(doc::store::kDirtyChanged));
    EXPECT_EQ(seen[0].documentIds.count(id.value()), 1u);
    EXPECT_EQ(seen[0].pageIds.count(page), 1u);
}

TEST(StoreNotifier, AppliesPansAtTheFrame) {
    ProjectStore store;
    store.newZuvProject();
    // Created after the project, so that creating it does not count as a notice.
    StoreNotifier notifier(store, 5);
    int notices = 0;
    QObject::connect(&notifier, &StoreNotifier::changed, [&](const StoreChangeSet& c) {
        ++notices;
        EXPECT_TRUE(c.has(doc::store::kCameraChanged));
    });
    store.panEditorCamera(4, 0);
    store.panEditorCamera(6, 2);
    // Both pans are still held back. At the frame they arrive summed: 4 + 6 = 10 across and 0 + 2
    // = 2 down.
    EXPECT_EQ(store.active()->editorCamera.panX, 0);
    QTRY_COMPARE_WITH_TIMEOUT(notices, 1, 2000);
    EXPECT_EQ(store.active()->editorCamera.panX, 10);
    EXPECT_EQ(store.active()->editorCamera.panY, 2);
}

TEST(StoreNotifier, StopsListeningWhenDestroyed) {
    ProjectStore store;
    { StoreNotifier notifier(store, 5); }
    // The store no longer calls into the destroyed notifier, and pans apply at once.
    store.newZuvProject();
    store.panEditorCamera(3, 0);
    EXPECT_EQ(store.active()->editorCamera.panX, 3);
}

} // namespace
} // namespace zuv::shell
