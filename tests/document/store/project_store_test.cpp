/*
 * Drives a project store through its public calls and checks the active document, its pages,
 * focus, cameras and dirty state after them. Page content changes inside a callback given to
 * editPage, which hands over that page's editor; the store then marks the document dirty and
 * notifies its subscribers. The fixture subscribes a recorder before each test, so tests about
 * notifications clear it after their setup. Cameras are remembered per page when focus moves,
 * which makes the order of viewport and focus calls matter in the deletion tests.
 */
#include "document/store/project_store.h"

#include "document/builders.h"
#include "document/ids.h"

#include <gtest/gtest.h>

namespace zuv::doc::store {
namespace {

// Keeps the notifications in order of arrival. Combining their flags with OR lets a test ask
// whether a kind of change was announced, without fixing how many notifications carried it.
struct Recorder {
    std::vector<StoreChange> changes;
    std::uint32_t all() const {
        std::uint32_t f = 0;
        for (const auto& c : changes)
            f |= c.flags;
        return f;
    }
};

// Page ids contain the time in base 36, so a constant clock lets a test compare a whole id.
std::int64_t fixedClock() {
    return 1700000000000;
}

class ProjectStoreTest : public ::testing::Test {
  protected:
    ProjectStore store{fixedClock};
    Recorder rec;
    void SetUp() override {
        store.subscribe([this](const StoreChange& c) { rec.changes.push_back(c); });
    }
    // Looks up the active document on each call, so it follows project switches. It dereferences
    // active(), which is null once the last project has been closed, so it must not be used after
    // that.
    const OpenDocument& doc() const { return *store.active(); }
    // Adds a rectangle to a page through its editor.
    Result<bool> addRect(const std::string& pageId) {
        // The page document is copied, changed and moved back through setDoc, so the edit enters
        // the editor's history and can be undone. The result must be checked where the edit
        // matters, since an unknown page comes back as an error.
        return store.editPage(pageId, [](history::PageEditor& ed) {
            PageDocument next = *ed.doc();
            next.nodes.push_back(createRectNode(Json{{"x", 1}, {"y", 2}}));
            return ed.setDoc(std::move(next));
        });
    }
};

// Before any project exists there is an active document that has no id and is missing from
// documents(). Code must therefore not take a non-null active() as proof of an open project.
TEST_F(ProjectStoreTest, StartsWithOneEmptyCanvasRootPage) {
    ASSERT_NE(store.active(), nullptr);
    EXPECT_FALSE(store.activeDocumentId());
    EXPECT_TRUE(store.documents().empty());
    ASSERT_EQ(doc().pages.size(), 1u);
    const StorePage& page = doc().pages[0];
    EXPECT_EQ(page.label, "Design 1");
    EXPECT_EQ(doc().fileName, "Untitled.zuv");
    EXPECT_TRUE(page.doc()->isCanvasRoot());
    EXPECT_EQ(page.doc()->width(), 1200);
    EXPECT_EQ(page.doc()->height(), 800);
    EXPECT_TRUE(page.doc()->nodes.empty());
    EXPECT_EQ(page.doc()->canvasId(), page.id);
    EXPECT_EQ(doc().editingNodeId, page.id);
    EXPECT_EQ(doc().canvasBackgroundColor, "#525252");
    EXPECT_FALSE(doc().isDirty);
    EXPECT_TRUE(store.welcomeOpen());
    // The first page of a project counts in decimal.
    EXPECT_EQ(page.id, "page-" + toBase36(1700000000000ULL) + "-0");
}

TEST_F(ProjectStoreTest, WelcomeCannotCloseWithoutADocument) {
    // The request is ignored because only the startup state exists. Once a project is open the
    // welcome screen can close.
    store.setWelcomeOpen(false);
    EXPECT_TRUE(store.welcomeOpen());
}

TEST_F(ProjectStoreTest, NewProjectNamesTheFileAfterTheLabel) {
    // The extension is added only when the label lacks it, and the comparison ignores case, so
    // "Deck.ZUV" stays as it is. An empty label falls back to the default page name.
    const struct {
        std::string label, fileName;
    } cases[] = {{"Poster", "Poster.zuv"},
                 {"Poster.zuv", "Poster.zuv"},
                 {"Deck.ZUV", "Deck.ZUV"},
                 {"", "Design 1.zuv"}};
    for (const auto& c : cases) {
        NewProjectOptions options;
        options.label = c.label;
        auto id = store.newZuvProject(options);
        ASSERT_TRUE(id) << id.error();
        EXPECT_EQ(store.document(id.value())->fileName, c.fileName) << c.label;
    }
    // Four labels give four documents, so the startup state is not counted among them.
    EXPECT_EQ(store.documents().size(), 4u);
}

TEST_F(ProjectStoreTest, NewProjectReplacesTheStartupStateAndCountsSessions) {
    NewProjectOptions options;
    options.width = 640;
    options.height = 480;
    auto id = store.newZuvProject(options);
    ASSERT_TRUE(id);
    EXPECT_EQ(store.activeDocumentId(), id.value());
    EXPECT_FALSE(store.welcomeOpen());
    ASSERT_EQ(doc().pages.size(), 1u);
    EXPECT_EQ(doc().pages[0].doc()->width(), 640);
    // The first page of a new project gets a stored layout of the page's own size, unlike pages
    // added later.
    EXPECT_EQ(doc().editorArtboardLayouts.at(doc().pages[0].id).width, 640);
    EXPECT_EQ(doc().editorPageSession, 1u);
    EXPECT_TRUE(doc().filePath.empty());
    EXPECT_FALSE(doc().isDirty);
    store.newZuvProject();
    // The session counter belongs to the store and runs on across projects, so the second project
    // gets 2 instead of starting again at 1.
    EXPECT_EQ(store.pageSession(), 2u);
    EXPECT_TRUE(rec.all() & kDocumentsChanged);
}

TEST_F(ProjectStoreTest, AddedPageIsFocusedExclusivelyAndDirty) {
    store.newZuvProject();
    const std::string first = doc().pages[0].id;
    // Set while the first page has focus, so that a zoom of 2 is what should be remembered for it
    // when the new page takes over.
    store.setEditorViewport({10.0, 20.0, 2.0});
    auto added = store.addEditorPage({});
    ASSERT_TRUE(added);
    EXPECT_EQ(doc().pages.size(), 2u);
    EXPECT_EQ(doc().pages[1].label, "Untitled");
    EXPECT_TRUE(doc().pages[1].doc()->isCanvasRoot());
    EXPECT_EQ(doc().pages[1].doc()->canvasId(), added.value());
    EXPECT_EQ(doc().editingNodeId, added.value());
    // The list of open pages is replaced, not extended: the first page still exists but is no
    // longer open.
    EXPECT_EQ(doc().editingNodeIds, std::vector<std::string>{added.value()});
    EXPECT_TRUE(doc().isDirty);
    // No layout is stored for an added page; the camera of the page left is remembered.
    EXPECT_EQ(doc().editorArtboardLayouts.count(added.value()), 0u);
    EXPECT_EQ(doc().editorPageCameras.at(first).zoom, 2.0);
    // The new page has no remembered camera, so a fit is requested for it instead.
    EXPECT_EQ(doc().pendingArtboardFitId, added.value());
}

TEST_F(ProjectStoreTest, DuplicateLabelsTheCopy) {
    store.newZuvProject();
    const std::string first = doc().pages[0].id;
    store.renameEditorPage(first, "Hero");
    ASSERT_TRUE(addRect(first));
    auto copy = store.duplicateEditorPage(first);
    ASSERT_TRUE(copy);
    const StorePage* page = store.page(*copy);
    EXPECT_EQ(page->label, "Hero Copy");
    EXPECT_EQ(page->doc()->nodes.size(), 1u);
    EXPECT_EQ(page->doc()->canvasId(), first); // the copy keeps its canvasId
    EXPECT_EQ(doc().editingNodeId, *copy);

    // A rename ignores blank text, so the label is emptied through updateNodeData to reach the
    // fallback name "Page".
    store.updateNodeData(first, Json{{"label", ""}});
    auto unlabelled = store.duplicateEditorPage(first);
    EXPECT_EQ(store.page(*unlabelled)->label, "Page Copy");
    EXPECT_FALSE(store.duplicateEditorPage("nope"));
}

// Original and copy carry the same canvasId, so an edit has to be directed by page id to reach the
// right one.
TEST_F(ProjectStoreTest, EditingACopyLeavesTheOriginal) {
    store.newZuvProject();
    const std::string first = doc().pages[0].id;
    auto copy = store.duplicateEditorPage(first);
    ASSERT_TRUE(addRect(*copy));
    EXPECT_EQ(store.page(*copy)->doc()->nodes.size(), 1u);
    EXPECT_TRUE(store.page(first)->doc()->nodes.empty());
}

TEST_F(ProjectStoreTest, DeletingTheFocusedPageFitsAnOpenPageWithoutCamera) {
    LoadProjectRequest request;
    for (const char* id : {"a", "b", "c"})
        request.project.pages.push_back({id, id, "design", createDocument(100, 100).value()});
    request.project.editingNodeId = "a";
    ASSERT_TRUE(store.loadZuvProject(std::move(request)));
    store.setEditorViewport({5.0, 6.0, 3.0});
    store.openExistingEditorPage("b"); // open [a, b]; a's camera remembered
    FocusOptions keep;
    keep.rememberCamera = false;
    // Focus returns to a page that is already open, so b stays in the open list. With
    // rememberCamera off, b gets no camera entry, which the deletion below depends on.
    store.focusEditorPage("a", keep); // b is left without a remembered camera
    // The zoom of 3 comes from a's remembered camera, stored when b was opened.
    EXPECT_EQ(doc().editorCamera.zoom, 3.0);
    ASSERT_EQ(doc().editingNodeIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(store.deleteEditorPage("a"));
    EXPECT_EQ(doc().editingNodeId, "b");
    // The remaining open page b takes the focus, and since no camera is remembered for it, it is
    // queued for a fit.
    EXPECT_EQ(doc().pendingArtboardFitId, "b");
    // The camera and layout kept under the deleted id must go as well, or they would outlive the
    // page.
    EXPECT_EQ(doc().editorPageCameras.count("a"), 0u);
    EXPECT_EQ(doc().editorArtboardLayouts.count("a"), 0u);
    EXPECT_TRUE(doc().isDirty);
    EXPECT_FALSE(store.deleteEditorPage("a"));
}

TEST_F(ProjectStoreTest, DeletingUsesTheRememberedCameraOfTheNewFocus) {
    store.newZuvProject();
    const std::string a = doc().pages[0].id;
    store.setEditorViewport({1.0, 2.0, 0.5});
    const std::string b = store.addEditorPage({}).value(); // remembers a's camera
    // This zoom belongs to b and must not carry over to a when b is deleted.
    store.setEditorViewport({9.0, 9.0, 8.0});
    store.deleteEditorPage(b); // open pages empty -> first page a
    EXPECT_EQ(doc().editingNodeId, a);
    EXPECT_EQ(doc().editingNodeIds, std::vector<std::string>{a});
    EXPECT_EQ(doc().editorCamera.zoom, 0.5);
    EXPECT_EQ(doc().editorCamera.panX, 1.0);
    // A remembered camera was restored, so a fit must not be requested; it would override the
    // restored view.
    EXPECT_FALSE(doc().pendingArtboardFitId);
}

TEST_F(ProjectStoreTest, RenameTrimsAndIgnoresBlankOrUnchanged) {
    store.newZuvProject();
    const std::string a = doc().pages[0].id;
    // Drops the notifications from creating the project, so an empty list below proves that the
    // refused renames stayed silent.
    rec.changes.clear();
    EXPECT_FALSE(store.renameEditorPage(a, "   "));
    // Trimming leaves "Design 1", which is already the label, so nothing changes and the page
    // stays clean.
    EXPECT_FALSE(store.renameEditorPage(a, " Design 1 "));
    EXPECT_TRUE(rec.changes.empty());
    EXPECT_FALSE(doc().isDirty);
    EXPECT_TRUE(store.renameEditorPage(a, "  Cover "));
    EXPECT_EQ(doc().pages[0].label, "Cover");
    EXPECT_TRUE(doc().isDirty);
}

TEST_F(ProjectStoreTest, ReorderSwapsWithTheNeighbourOnly) {
    store.newZuvProject();
    const std::string a = doc().pages[0].id;
    const std::string b = store.addEditorPage({}).value();
    // Page a is first and b is last, so both steps would leave the list.
    EXPECT_FALSE(store.reorderEditorPage(a, -1));
    EXPECT_FALSE(store.reorderEditorPage(b, 1));
    // A step of 2 is refused too; from index 0 in a list of two it would land past the end.
    EXPECT_FALSE(store.reorderEditorPage(a, 2));
    EXPECT_TRUE(store.reorderEditorPage(a, 1));
    EXPECT_EQ(doc().pages[0].id, b);
    EXPECT_EQ(doc().pages[1].id, a);
}

TEST_F(ProjectStoreTest, EditsGoThroughTheEditorAndMarkDirty) {
    store.newZuvProject();
    const std::string a = doc().pages[0].id;
    rec.changes.clear();
    ASSERT_TRUE(addRect(a));
    EXPECT_TRUE(doc().isDirty);
    EXPECT_TRUE(rec.all() & kPageContentChanged);
    // The project was clean before the edit, so the switch to dirty is announced along with the
    // content change.
    EXPECT_TRUE(rec.all() & kDirtyChanged);
    // The callback has to return a Result, so the plain bool from undo is wrapped.
    ASSERT_TRUE(store.editPage(a, [](history::PageEditor& ed) { return Result<bool>(ed.undo()); }));
    EXPECT_TRUE(store.page(a)->doc()->nodes.empty());
    // The callback itself would succeed, so the error can come only from the page lookup.
    EXPECT_EQ(
        store.editPage("missing", [](history::PageEditor&) { return Result<bool>(true); }).error(),
        kPageNotFound);
}

TEST_F(ProjectStoreTest, MarkSavedCleansTheProjectAndItsEditors) {
    store.newZuvProject();
    const std::string a = doc().pages[0].id;
    addRect(a);
    // Dirty state is held in two places, the document and each page's editor. Saving has to reset
    // both, or an editor would go on reporting unsaved work.
    ASSERT_TRUE(store.editor(a)->isDirty());
    store.markSaved("/tmp/x.zuv", "x.zuv");
    EXPECT_FALSE(doc().isDirty);
    EXPECT_FALSE(store.editor(a)->isDirty());
    EXPECT_EQ(doc().filePath, "/tmp/x.zuv");
}

TEST_F(ProjectStoreTest, ClosingADirtyDocumentNeedsConfirmation) {
    const std::string first = store.newZuvProject().value();
    const std::string second = store.newZuvProject().value();
    // Dirties the second project, which is the active one; the first stays clean.
    addRect(doc().pages[0].id);
    EXPECT_FALSE(store.closeDocument(second, [] { return false; }));
    // Without a confirmation callback a dirty document is kept, just as when the callback answers
    // no.
    EXPECT_FALSE(store.closeDocument(second));
    EXPECT_EQ(store.documents().size(), 2u);
    EXPECT_TRUE(store.closeDocument(second, [] { return true; }));
    EXPECT_EQ(store.activeDocumentId(), first);
    // The first project is clean, so it closes without being given a confirmation.
    EXPECT_TRUE(store.closeProject());
    EXPECT_FALSE(store.activeDocumentId());
    // Closing the last project leaves no active document at all; the startup state does not come
    // back. Adding a page then fails.
    EXPECT_EQ(store.active(), nullptr);
    EXPECT_TRUE(store.welcomeOpen());
    EXPECT_FALSE(store.addEditorPage({}));
}

TEST_F(ProjectStoreTest, SwitchingKeepsEachDocumentsState) {
    const std::string first = store.newZuvProject().value();
    store.setEditorViewport({3.0, 4.0, 2.0});
    addRect(doc().pages[0].id);
    const std::string second = store.newZuvProject().value();
    // A new project starts at zoom 1 and clean, whatever the state of the project left behind.
    EXPECT_EQ(doc().editorCamera.zoom, 1.0);
    EXPECT_FALSE(doc().isDirty);
    EXPECT_FALSE(store.switchDocument("document-999"));
    // With a project open the welcome screen can be shown again, and a successful switch then
    // closes it.
    store.setWelcomeOpen(true);
    ASSERT_TRUE(store.switchDocument(first));
    EXPECT_FALSE(store.welcomeOpen());
    EXPECT_EQ(doc().editorCamera.zoom, 2.0);
    EXPECT_TRUE(doc().isDirty);
    EXPECT_EQ(doc().pages[0].doc()->nodes.size(), 1u);
    ASSERT_TRUE(store.switchDocument(second));
    EXPECT_TRUE(doc().pages[0].doc()->nodes.empty());
}

TEST_F(ProjectStoreTest, PansAccumulateUntilTheFrame) {
    store.newZuvProject();
    int frames = 0;
    // Counts requests for a frame. The first pan asks for one and the second joins the pending
    // batch, so the count stays at 1.
    store.setFrameScheduler([&] { ++frames; });
    store.panEditorCamera(3, 4);
    // A component that is not a number adds nothing, while the other one still counts: x becomes 3
    // + 2 = 5 and y stays at 4.
    store.panEditorCamera(2, std::nan(""));
    EXPECT_EQ(frames, 1);
    // The camera stays put until the flush, so a reader between the pan and the frame sees the old
    // position.
    EXPECT_EQ(doc().editorCamera.panX, 0);
    EXPECT_TRUE(store.flushCameraUpdates());
    EXPECT_EQ(doc().editorCamera.panX, 5);
    EXPECT_EQ(doc().editorCamera.panY, 4);
    // setEditorCamera flushes first, then merges.
    store.panEditorCamera(1, 1);
    // Only the zoom is set here. The pending pan of 1 is applied before the patch, so panX becomes
    // 5 + 1 = 6 and is not lost.
    store.setEditorCamera(CameraPatch{std::nullopt, std::nullopt, 2.0});
    EXPECT_EQ(doc().editorCamera.panX, 6);
    EXPECT_EQ(doc().editorCamera.zoom, 2.0);
    // Without a scheduler nobody would call the flush, so pans are applied at once: 6 - 6 = 0.
    store.setFrameScheduler({});
    store.panEditorCamera(-6, 0);
    EXPECT_EQ(doc().editorCamera.panX, 0);
}

TEST_F(ProjectStoreTest, MoveArtboardRoundsAndAddsDeltas) {
    store.newZuvProject();
    const std::string a = doc().pages[0].id;
    ArtboardMove move;
    // From a layout at 0, 0 the deltas round to the nearest whole unit, 10.4 to 10 and -3.6 to -4.
    move.dx = 10.4;
    move.dy = -3.6;
    EXPECT_TRUE(store.moveEditorArtboard(a, move));
    EXPECT_EQ(doc().editorArtboardLayouts.at(a).x, 10);
    EXPECT_EQ(doc().editorArtboardLayouts.at(a).y, -4);
    // Clears the deltas from the first move, so the second one carries only an absolute x, which
    // rounds from 99.5 to 100.
    move = {};
    move.x = 99.5;
    store.moveEditorArtboard(a, move);
    EXPECT_EQ(doc().editorArtboardLayouts.at(a).x, 100);
    EXPECT_FALSE(store.moveEditorArtboard("nope", move));
}

TEST_F(ProjectStoreTest, LoadKeepsPagesFocusAndIdentity) {
    LoadProjectRequest request;
    PageRecord one{"p1", "One", "design", createDocument(100, 100).value()};
    PageRecord two{"p2", "Two", "design", createDocument(200, 100).value()};
    request.project.pages = {one, two};
    request.project.editingNodeId = "p2";
    request.project.editorCamera = {1, 2, 3};
    request.project.editorArtboardLayouts["p1"] = {5, 5, 100, 100};
    // No page has this id, so loading drops the layout and only the one for p1 remains.
    request.project.editorArtboardLayouts["ghost"] = {0, 0, 1, 1};
    request.filePath = "/x/a.zuv";
    request.fileName = "a.zuv";
    // The request is moved into the store and must not be read afterwards.
    auto id = store.loadZuvProject(std::move(request));
    ASSERT_TRUE(id);
    EXPECT_EQ(doc().editingNodeId, "p2");
    EXPECT_EQ(doc().editorCamera.zoom, 3);
    EXPECT_EQ(doc().editorArtboardLayouts.size(), 1u);
    EXPECT_EQ(doc().fileName, "a.zuv");
    EXPECT_EQ(doc().filePath, "/x/a.zuv");
    EXPECT_FALSE(doc().isDirty);
    auto project = store.toProject();
    ASSERT_TRUE(project);
    ASSERT_EQ(project->pages.size(), 2u);
    EXPECT_EQ(project->pages[1].label, "Two");
}

TEST_F(ProjectStoreTest, RestoredCrashDraftIsDirty) {
    PageDocument page = createDocument(300, 200).value();
    page.nodes.push_back(createRectNode());
    auto id = store.restoreCrashDraft(page, "", "page-x");
    ASSERT_TRUE(id);
    // A restored draft counts as unsaved work from the start, whereas a project loaded from a file
    // begins clean.
    EXPECT_TRUE(doc().isDirty);
    EXPECT_EQ(doc().fileName, "Untitled.zuv");
    EXPECT_EQ(doc().pages[0].id, "page-x");
    EXPECT_EQ(doc().pages[0].doc()->nodes.size(), 1u);
    EXPECT_TRUE(doc().images.empty());
}

TEST_F(ProjectStoreTest, UpdateNodeDataKeepsUnknownKeysAndRefusesDocuments) {
    store.newZuvProject();
    const std::string a = doc().pages[0].id;
    // The store does not know the key "note", so it keeps it in the page's extra data.
    EXPECT_TRUE(store.updateNodeData(a, Json{{"note", 1}, {"canvasType", "design"}}));
    EXPECT_EQ(store.page(a)->extraData["note"], 1);
    // Writing the value that is already there reports no change.
    EXPECT_FALSE(store.updateNodeData(a, Json{{"note", 1}}));
    // Page content cannot be replaced through a data patch; the tests here change it through
    // editPage. A patch that is not an object is refused as well.
    EXPECT_FALSE(store.updateNodeData(a, Json{{"editorDoc", Json::object()}}));
    EXPECT_FALSE(store.updateNodeData(a, Json::array()));
}

TEST_F(ProjectStoreTest, UnsubscribedListenersHearNothing) {
    int calls = 0;
    // Declared before subscribing because the listener captures it by reference. It holds the real
    // id by the time the first project triggers a call.
    SubscriptionId id = 0;
    id = store.subscribe([&](const StoreChange&) {
        ++calls;
        store.unsubscribe(id); // removing itself while being called is allowed
    });
    store.newZuvProject();
    store.newZuvProject();
    // The second project must not reach the removed listener, and neither may a further
    // notification from the first.
    EXPECT_EQ(calls, 1);
    // An unknown id is ignored.
    store.unsubscribe(12345);
}

} // namespace
} // namespace zuv::doc::store

namespace zuv::doc::store {
namespace {

// Every page editor of the store runs the text-and-layout pass: an auto-layout group's
// children take their places on the edit that adds them, and one undo takes it back.
TEST_F(ProjectStoreTest, PageEditsAreLaidOut) {
    ASSERT_TRUE(store.newZuvProject({"Layout"}).ok());
    const std::string page = doc().editingNodeId;
    Json row = {{"direction", "horizontal"}, {"gap", 10}, {"widthMode", "hug"}, {"heightMode", "hug"}};
    auto edited = store.editPage(page, [&](history::PageEditor& ed) {
        PageDocument next = *ed.doc();
        // The group starts 1 wide and both children start at 0, so the values checked below can
        // come only from the layout pass.
        next.nodes.push_back(Node::make({{"id", "g"}, {"kind", "group"}, {"x", 100}, {"y", 100},
                                         {"width", 1}, {"height", 1}, {"autoLayout", row}}));
        for (const char* id : {"a", "b"})
            next.nodes.push_back(Node::make({{"id", id}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 20},
                                             {"height", 10}, {"parentId", "g"}}));
        return ed.setDoc(std::move(next));
    });
    ASSERT_TRUE(edited.ok()) << edited.error();
    const PageDocument& laid = *store.editor(page)->doc();
    // The group hugs its row: 20 + 10 + 20 = 50.
    EXPECT_EQ(laid.find("g")->width(), 50);
    EXPECT_EQ(laid.find("a")->x(), 100);
    // Children hold page coordinates: the group's 100, plus the width of 20, plus the gap of 10.
    // The reference "laid" is not used after the undo, which changes the editor's document; the
    // next check fetches it again.
    EXPECT_EQ(laid.find("b")->x(), 130);
    store.editPage(page, [](history::PageEditor& ed) { return Result<bool>(ed.undo()); });
    EXPECT_FALSE(store.editor(page)->doc()->find("g"));
}

} // namespace
} // namespace zuv::doc::store
