// The root screen driven as a user would, under the offscreen platform: projects opened from
// the command line as tabs, the page switcher, closing a dirty tab, the mobile layout, the
// About box and the alert banner. Screenshots land in the build folder.
#include "../library/library_test_support.h"

#include "document/file/build.h"
#include "document/file/container.h"
#include "i18n/localisation.h"
#include "root/about_box.h"
#include "root/root_layout.h"
#include "export/export_dialog.h"
#include "history/history_panel.h"
#include "root/root_screen.h"
#include "canvas/stage/bitmap_cache.h"
#include "theme.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::shell;
using namespace zuv::shell::root;
using namespace zuv::shell::testing;

namespace {

// Tests the root screen in two layers: first the plain layout functions, given numbers and
// strings, then a whole screen over a library fixture, with project files on disk. Opening and
// saving run as flows that finish later, so tests wait for their signal, and store changes reach
// the widgets through a notifier that is flushed before the widgets are read. Questions and file
// pickers are answered by the fixture instead of by dialogs. Results are read back from the store,
// the tabs, the page switcher, the banner and the canvas frame.
TEST(RootLayout, FramePartsFollowTheWindow) {
    struct Case {
        const char* what;
        FrameState state;
        bool mobile, split, switcher, assistant;
    };
    // Each state is the window width and five flags. Going by the labels they stand for the
    // welcome screen, the open drawer, no assistant, open tools and the open panel. The four
    // values after it are the expected parts, in the order of Case.
    const Case cases[] = {
        {"wide editor", {1280, false, false, true, false, false}, false, false, true, false},
        {"welcome", {1280, true, false, true, false, false}, false, false, false, false},
        {"mobile without an assistant", {700, false, false, true, false, false}, true, false, true, false},
        {"mobile with an assistant: bot split", {700, false, false, false, false, false}, true, true, false, true},
        {"mobile tools open: tools split", {700, false, false, false, true, false}, true, true, false, false},
        {"768 px is mobile", {768, false, false, true, false, false}, true, false, true, false},
        {"drawer open", {1280, false, true, true, false, false}, false, false, false, false},
        {"wide, panel open", {1280, false, false, false, false, true}, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameParts p = frameParts(c.state);
        EXPECT_EQ(p.mobile, c.mobile);
        EXPECT_EQ(p.split, c.split);
        EXPECT_EQ(p.pageSwitcher, c.switcher);
        EXPECT_EQ(p.assistantVisible, c.assistant);
    }
}

TEST(RootLayout, HandleTapsDragsLabelsAndDrops) {
    // Successive taps step through fixed shares: 42 from the start, then 76, then 64.
    int share = kMobileShareStart;
    share = tappedShare(share);
    EXPECT_EQ(share, 42);
    share = tappedShare(share);
    EXPECT_EQ(share, 76);
    EXPECT_EQ(tappedShare(share), 64);
    // The share is the position as a percentage of the length, rounded and held between 25 and 75:
    // 100 of 1000 is 10 and becomes 25, 505 gives 50.5 and becomes 51, 990 is 99 and becomes 75. A
    // position that is not a number falls back to the starting share.
    EXPECT_EQ(draggedShare(100, 1000), 25);
    EXPECT_EQ(draggedShare(505, 1000), 51);
    EXPECT_EQ(draggedShare(990, 1000), 75);
    EXPECT_EQ(draggedShare(NAN, 1000), kMobileShareStart);

    // The ending is dropped whatever its case, but just at the very end of the name. If nothing is
    // left, the tab reads "Untitled".
    EXPECT_EQ(tabLabel("Poster.ZUV"), "Poster");
    EXPECT_EQ(tabLabel(".zuv"), "Untitled");
    EXPECT_EQ(tabLabel("notes.zuv.bak"), "notes.zuv.bak");
    // The next number is one above the highest found, whatever the language of the label: 2 and 7
    // give 8, and "Cover" counts for nothing.
    EXPECT_EQ(nextPageLabel({"Page 2", "页面 7", "Cover"}), "Page 8");
    EXPECT_EQ(nextPageLabel({}), "Page 1");
    EXPECT_EQ(nextPageLabel({"Page 99999999999999999999"}), "Page 1000000000000"); // huge numbers do not overflow
    // Spaces around a label are trimmed, a blank one gives no value, and a long one is cut to the
    // limit.
    EXPECT_EQ(renamedLabel("  Hero  "), QString("Hero"));
    EXPECT_FALSE(renamedLabel("   "));
    EXPECT_EQ(renamedLabel(QString(100, 'x'))->size(), kPageLabelMaxLength);

    // These are the rows' middles. The result is how many places the row moves, negative for up.
    QList<double> middles = {10, 30, 50, 70, 90};
    EXPECT_EQ(pageDropSteps(2, 200, middles), 2);  // third of five after the fifth
    EXPECT_EQ(pageDropSteps(2, 0, middles), -2);   // before the first
    EXPECT_EQ(pageDropSteps(2, 40, middles), 0);   // before the third's middle: stays
    // 60 lies before the fourth middle at 70, which is slot 3. Taking the row out from above that
    // slot shifts it up by one, so row 0 ends at index 2: two steps.
    EXPECT_EQ(pageDropSteps(0, 60, middles), 2);   // before the fourth
    // There is no row 7, so nothing moves.
    EXPECT_EQ(pageDropSteps(7, 60, middles), 0);
}

class RootScreenTest : public ::testing::Test {
  protected:
    // The tests compare English texts, so the language must be active before a screen is built.
    // Activation answers through a callback, and the test stops here if that does not come within
    // five seconds.
    void SetUp() override {
        l10n_ = new Localisation(resourceModuleLoader());
        setLocalisationInstance(l10n_);
        bool done = false;
        l10n_->activate("en", true, [&](bool, const QString&) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
        fixture_ = std::make_unique<LibraryFixture>(60000, 60000);
    }
    // The screen holds plain pointers to the fixture's store and library, so it goes first. The
    // localisation is uninstalled before it is deleted, so that no dangling pointer stays
    // installed.
    void TearDown() override {
        screen_.reset();
        fixture_.reset();
        setLocalisationInstance(nullptr);
        delete l10n_;
    }
    // Builds and shows a screen with scripted services. It keeps ownership in screen_, so the
    // returned reference is good until the next call or TearDown.
    RootScreen& make(std::vector<std::string> pending = {}, int width = 1200) {
        RootServices s;
        s.store = &fixture_->store;
        s.library = fixture_->library.get();
        s.theme = &theme_;
        // Each question's text is recorded, and answer_ is read when the question is asked, so a
        // test can change its mind between two clicks.
        s.confirm = [this](const QString&, const QString& body) {
            questions_ << body;
            return answer_;
        };
        // Shared so that copies of the callable drain one list. The exchange leaves it empty, so
        // each path is handed out once.
        auto files = std::make_shared<std::vector<std::string>>(std::move(pending));
        s.takePendingFiles = [files] { return std::exchange(*files, {}); };
        s.version = "9.8.7-test";
        s.pickExportPath = [this](const std::string&, bool) -> std::optional<std::string> {
            return (fixture_->root() / "exported.png").string();
        };
        screen_ = std::make_unique<RootScreen>(std::move(s));
        screen_->resize(width, 760);
        screen_->show();
        return *screen_;
    }
    // A PNG wider than any image the editor opens (8 192 px a side), small in bytes.
    static std::string hugePngDataUrl() {
        QImage img(8193, 1, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return "data:image/png;base64," + bytes.toBase64().toStdString();
    }
    static std::string pngDataUrl(QColor colour) {
        QImage img(32, 32, QImage::Format_ARGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return "data:image/png;base64," + bytes.toBase64().toStdString();
    }
    // Builds the project in a store of its own, so the fixture's store knows nothing of it until
    // the file is opened. pages is the total: a new project already has one page, so 3 adds "Page
    // 2" and "Page 3". Returns the path of the written file.
    std::string writeProject(const std::string& name, int pages, std::string imageSrc = {}) {
        fs::path p = fixture_->root() / name;
        doc::store::ProjectStore scratch;
        auto id = scratch.newZuvProject({name, 800, 600});
        for (int i = 1; i < pages; ++i) scratch.addEditorPage({"Page " + std::to_string(i + 1)});
        // A red square in the middle of every page's box.
        for (const auto& page : scratch.active()->pages)
            scratch.editPage(page.id, [&](doc::history::PageEditor& ed) {
                // A page's document is not changed in place: a copy gets the new nodes and
                // replaces it as a whole.
                doc::PageDocument next = *ed.doc();
                // On an 800 by 600 page the square starts at (300, 200) and ends at (500, 400), so
                // it covers the page's centre, the spot the canvas test samples.
                next.nodes.push_back(doc::Node::make({{"id", "red"}, {"kind", "rect"},
                                                      {"x", next.width() / 2 - 100}, {"y", next.height() / 2 - 100},
                                                      {"width", 200}, {"height", 200}, {"fill", "#ff0000"}}));
                // The picture spans 10 to 74 in the corner, clear of the red square on an 800 by
                // 600 page.
                if (!imageSrc.empty())
                    next.nodes.push_back(doc::Node::make({{"id", "photo"}, {"kind", "image"}, {"x", 10},
                                                          {"y", 10}, {"width", 64}, {"height", 64},
                                                          {"src", imageSrc}}));
                return ed.setDoc(std::move(next));
            });
        auto project = scratch.toProject();
        auto built = doc::file::buildProjectFile(project.value(), nullptr, nullptr);
        EXPECT_TRUE(built.ok());
        auto bytes = doc::file::encodeContainer(built.value().file);
        writeAll(p, bytes.value());
        return p.string();
    }
    // Counting starts at the connection, so call this before control returns to the event loop, or
    // a finished flow may be missed. Failed flows count as well: a missing file still adds one to
    // the number to wait for.
    void waitFlows(RootScreen& r, int count) {
        int finished = 0;
        auto c = QObject::connect(&r, &RootScreen::flowFinished, [&](bool, const QString&) { ++finished; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished >= count; }, 20000));
        // The slot writes to a local variable, so it must be disconnected before this function
        // returns.
        QObject::disconnect(c);
        r.notifier().flush();
    }
    static void save(QWidget& w, const char* name) {
        QDir().mkpath(ZUV_SCREENSHOT_DIR);
        w.grab().save(QString(ZUV_SCREENSHOT_DIR) + "/" + name + ".png");
    }

    Localisation* l10n_ = nullptr;
    ThemeController theme_{Theme::Dark, [](const QString&) {}};
    std::unique_ptr<LibraryFixture> fixture_;
    std::unique_ptr<RootScreen> screen_;
    QStringList questions_;
    bool answer_ = false;
};

TEST_F(RootScreenTest, OpensCommandLineProjectsAsTabsAndSwitches) {
    std::string a = writeProject("Alpha.zuv", 1), b = writeProject("Beta.zuv", 3);
    std::string gone = (fixture_->root() / "Gone.zuv").string();
    RootScreen& r = make({a, gone, b});
    r.runStartActions();
    // Three flows for three paths, of which two become tabs.
    waitFlows(r, 3);
    QTabBar* tabs = r.titleBar()->tabs()->tabBar();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Alpha");
    EXPECT_EQ(tabs->tabText(1), "Beta");
    EXPECT_TRUE(r.editor()->isVisible());
    EXPECT_FALSE(r.welcome()->isVisible());
    // The file that vanished is named in the banner; the others opened.
    EXPECT_TRUE(r.alertBanner()->isVisible());
    EXPECT_TRUE(r.alertBanner()->text().contains("Gone.zuv"));
    // The project opened last is the active one.
    EXPECT_EQ(fixture_->store.active()->fileName, "Beta.zuv");

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    r.notifier().flush();
    EXPECT_EQ(fixture_->store.active()->fileName, "Alpha.zuv");
    EXPECT_TRUE(r.titleBar()->primaryButton()->isVisible());
    EXPECT_TRUE(r.titleBar()->primaryButton()->isEnabled());
    EXPECT_EQ(r.titleBar()->primaryButton()->text(), "Export");

    QTest::keyClick(&r, Qt::Key_Tab, Qt::ControlModifier);
    r.notifier().flush();
    EXPECT_EQ(fixture_->store.active()->fileName, "Beta.zuv");
    EXPECT_EQ(r.editor()->pageSwitcher()->rows().size(), 3);

    // The page shows: its red square in the middle of the canvas, the canvas around.
    auto centre = [&] {
        const QImage& f = r.pageCanvas().frame();
        return f.isNull() ? 0u : f.pixel(f.width() / 2, f.height() / 2);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre() == qRgb(255, 0, 0); }, 5000));
    // The frame alone does not prove that the widget shows it, so the widget itself is grabbed
    // too. The pixel near its corner must not be red, or a canvas filled with red would pass.
    QImage shot = r.editor()->canvasView()->grab().toImage();
    r.pageCanvas().frame().save(QString(ZUV_SCREENSHOT_DIR) + "/root-canvas-frame.png");
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(4, 4), QColor(255, 0, 0));
    save(r, "root-two-projects");

    // Dragging a tab reorders the projects in the store; the tabs follow it.
    tabs->moveTab(1, 0);
    r.notifier().flush();
    EXPECT_EQ(fixture_->store.documents()[0]->fileName, "Beta.zuv");
    EXPECT_EQ(tabs->tabText(0), "Beta");
    // An unknown document id is refused.
    EXPECT_FALSE(fixture_->store.moveDocument("document-none", 0));
}

// An SVG file opens as a new project of editable layers; saving it asks where the .zuv goes.
TEST_F(RootScreenTest, SvgFilesOpenAsProjects) {
    fs::path svg = fixture_->root() / "drawing.svg";
    writeAll(svg, "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                  "<rect x='10' y='10' width='50' height='40' fill='#00ff00'/>"
                  "<circle cx='150' cy='50' r='30' fill='blue'/></svg>");
    fs::path broken = fixture_->root() / "broken.svg";
    writeAll(broken, "this is not markup");
    RootScreen& r = make({svg.string(), broken.string()});
    r.runStartActions();
    waitFlows(r, 2);
    // Two flows ran but just one project exists: the broken file leaves no empty project behind.
    ASSERT_EQ(fixture_->store.documents().size(), 1u);
    const auto* doc = fixture_->store.active();
    EXPECT_EQ(doc->fileName, "drawing.zuv");
    // The project has a name but no path, so it is not tied to the SVG it came from.
    EXPECT_TRUE(doc->filePath.empty());
    const auto& page = *doc->page(r.editor()->shownPage())->doc();
    int rects = 0, ellipses = 0;
    for (const auto& n : page.nodes) {
        // Each comparison adds 0 or 1. One rect and one ellipse show that the shapes came in as
        // separate layers and not as a flat picture.
        rects += n->kind() == doc::NodeKind::Rect;
        ellipses += n->kind() == doc::NodeKind::Ellipse;
    }
    EXPECT_EQ(rects, 1);
    EXPECT_EQ(ellipses, 1);
    EXPECT_EQ(r.titleBar()->tabs()->tabBar()->tabText(0), "drawing");
    EXPECT_EQ(r.alertBanner()->text(), t("app.openFailed")); // the broken one
}

// One canvas, one bitmap cache: going back to a project draws its images without decoding
// them again.
TEST_F(RootScreenTest, SwitchingTabsDoesNotDecodeImagesAgain) {
    // Different colours give different data URLs, and so two separate cache keys.
    std::string a = writeProject("Red.zuv", 1, pngDataUrl(Qt::red));
    std::string b = writeProject("Blue.zuv", 1, pngDataUrl(Qt::blue));
    RootScreen& r = make({a, b});
    r.runStartActions();
    waitFlows(r, 2);
    QTabBar* tabs = r.titleBar()->tabs()->tabBar();
    canvas::BitmapCache& cache = r.pageCanvas().bitmaps();
    // Each project's picture is loaded while its tab shows (its own key, not just any).
    auto shownPhoto = [&] {
        const auto* d = fixture_->store.active();
        return d->page(r.editor()->shownPage())->doc()->find("photo")->string("src");
    };
    for (int tab : {0, 1}) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        r.notifier().flush();
        const std::string key = shownPhoto();
        // Both conditions matter: no load in flight could also mean that none has started, while
        // the key alone would not show that the others are done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cache.loadsInFlight() == 0 && cache.contains(key); }, 10000))
            << "tab " << tab;
    }
    const int loads = cache.loadsStarted();
    // One load per picture, even though opening the files had already shown a tab before these
    // clicks.
    EXPECT_EQ(loads, 2);
    // Visits tabs 0, 1, 0, 1. The short wait lets the event loop run, so that a repeated load
    // would have time to start and be counted.
    for (int round = 0; round < 4; ++round) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(round % 2).center());
        r.notifier().flush();
        QTest::qWait(20);
    }
    EXPECT_EQ(cache.loadsStarted(), loads);
}

TEST_F(RootScreenTest, PagesAreAddedRenamedReorderedAndDeleted) {
    RootScreen& r = make();
    // With no project open the title bar's main button makes a new one; with one open it reads
    // "Export", as the tab test checks.
    QTest::mouseClick(r.titleBar()->primaryButton(), Qt::LeftButton); // New
    r.notifier().flush();
    ASSERT_EQ(fixture_->store.documents().size(), 1u);
    PageSwitcher* ps = r.editor()->pageSwitcher();
    ASSERT_EQ(ps->rows().size(), 1);
    ps->setListOpen(true);

    QTest::mouseClick(ps->findChild<QPushButton*>("pageNew"), Qt::LeftButton);
    QTest::mouseClick(ps->findChild<QPushButton*>("pageNew"), Qt::LeftButton);
    r.notifier().flush();
    auto labels = [&] {
        QStringList out;
        for (const auto& p : fixture_->store.active()->pages) out << QString::fromStdString(p.label);
        return out;
    };
    // "Design 1" does not count as a numbered page, so the first added page is "Page 1".
    EXPECT_EQ(labels(), (QStringList{"Design 1", "Page 1", "Page 2"}));

    // Rename the second page in place.
    PageRow* row = ps->rows()[1];
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
    ASSERT_TRUE(row->renameField()->isVisible());
    row->renameField()->selectAll();
    // The typed spaces are trimmed, so the stored label is "Hero".
    QTest::keyClicks(row->renameField(), "  Hero  ");
    QTest::keyClick(row->renameField(), Qt::Key_Return);
    r.notifier().flush();
    EXPECT_EQ(labels()[1], "Hero");
    // Escape cancels a rename.
    row = ps->rows()[1];
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
    QTest::keyClicks(row->renameField(), "Nope");
    QTest::keyClick(row->renameField(), Qt::Key_Escape);
    r.notifier().flush();
    EXPECT_EQ(labels()[1], "Hero");
    ps->setListOpen(true);

    // Drag the first row below the last: two single steps down.
    row = ps->rows()[0];
    QPoint start(10, row->height() / 2);
    // A point 4 px under the last row, expressed in the dragged row's coordinates because that row
    // receives the whole gesture.
    QPoint below = row->mapFromGlobal(ps->rows()[2]->mapToGlobal(QPoint(10, ps->rows()[2]->height() + 4)));
    QTest::mousePress(row, Qt::LeftButton, {}, start);
    // Built by hand so that the move carries the held left button; without it the row could not
    // tell a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, below, row->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(row, &move);
    QTest::mouseRelease(row, Qt::LeftButton, {}, below);
    r.notifier().flush();
    EXPECT_EQ(labels(), (QStringList{"Hero", "Page 2", "Design 1"}));

    // Duplicate, then delete: refused, then agreed.
    QTest::mouseClick(ps->rows()[0]->duplicateButton(), Qt::LeftButton);
    r.notifier().flush();
    EXPECT_EQ(labels(), (QStringList{"Hero", "Page 2", "Design 1", "Hero Copy"})); // appended
    // The first click is refused, so all four pages stay and the question names the page. The
    // second is agreed and removes it.
    answer_ = false;
    QTest::mouseClick(ps->rows()[3]->deleteButton(), Qt::LeftButton);
    r.notifier().flush();
    EXPECT_EQ(labels().size(), 4);
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(questions_[0].contains("Hero Copy"));
    answer_ = true;
    QTest::mouseClick(ps->rows()[3]->deleteButton(), Qt::LeftButton);
    r.notifier().flush();
    EXPECT_EQ(labels(), (QStringList{"Hero", "Page 2", "Design 1"}));
    // The trigger names the focused page and its place.
    QTest::mouseClick(ps->rows()[2], Qt::LeftButton, {}, QPoint(10, 5));
    r.notifier().flush();
    EXPECT_TRUE(ps->findChild<QPushButton*>("pageTrigger")->text().contains("Design 1"));
    EXPECT_TRUE(ps->findChild<QPushButton*>("pageTrigger")->text().contains("3/3"));
    EXPECT_EQ(r.titleBar()->tabs()->tabBar()->height(), kTitleBarHeight - 8); // the tab shows
    save(r, "root-page-switcher");
}

TEST_F(RootScreenTest, ClosingADirtyTabAsksAndCancelKeepsIt) {
    RootScreen& r = make();
    r.newProject();
    fixture_->library->documents(); // the library is live
    // A saved project with edits: no draft holds them.
    std::string path = writeProject("Saved.zuv", 1);
    // Opened after the new project, so it is the second tab and the active one that addRect
    // changes.
    r.openPath(path);
    waitFlows(r, 1);
    ASSERT_EQ(fixture_->store.documents().size(), 2u);
    fixture_->addRect();
    r.notifier().flush();
    ASSERT_TRUE(fixture_->store.active()->isDirty);
    QTabBar* tabs = r.titleBar()->tabs()->tabBar();
    answer_ = false;
    // Emits the tab bar's own signal, as a click on the tab's close button would.
    emit tabs->tabCloseRequested(1);
    r.notifier().flush();
    EXPECT_EQ(fixture_->store.documents().size(), 2u);
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_EQ(questions_[0], "Your edits will be lost if you leave without saving.");
    // Quitting asks as well, and the answer is still no. This comes after the check of the
    // question count because it may add one.
    EXPECT_FALSE(r.confirmQuit());
    // Middle-click, agreed.
    answer_ = true;
    // Closing by middle-click takes the same path; with the answer yes the tab and its document
    // both go.
    QTest::mouseClick(tabs, Qt::MiddleButton, {}, tabs->tabRect(1).center());
    r.notifier().flush();
    EXPECT_EQ(fixture_->store.documents().size(), 1u);
    EXPECT_EQ(tabs->count(), 1);
}

TEST_F(RootScreenTest, MobileLayoutAboutBoxAndAlerts) {
    // 700 px is under the mobile limit: one project switcher stands in for the tab bar, and the
    // More button appears while Import is hidden. Widening the same window must bring the tabs
    // back.
    RootScreen& r = make({}, 700);
    r.newProject();
    r.notifier().flush();
    QTest::qWait(10);
    EXPECT_FALSE(r.titleBar()->tabs()->tabBar()->isVisible());
    EXPECT_TRUE(r.titleBar()->tabs()->projectSwitcher()->isVisible());
    EXPECT_TRUE(r.titleBar()->moreButton()->isVisible());
    EXPECT_FALSE(r.titleBar()->importButton()->isVisible());
    EXPECT_TRUE(r.editor()->pageSwitcher()->isVisible()); // no assistant: no split
    save(r, "root-mobile-700");
    r.resize(1200, 760);
    QTest::qWait(10);
    EXPECT_TRUE(r.titleBar()->tabs()->tabBar()->isVisible());
    EXPECT_FALSE(r.titleBar()->moreButton()->isVisible());

    r.showAbout();
    auto* about = r.findChild<AboutBox*>();
    ASSERT_TRUE(about);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_EQ(about->windowTitle(), "About ZUV Create");
    EXPECT_EQ(about->findChild<QLabel*>("aboutVersion")->text(), "9.8.7-test");
    EXPECT_FALSE(about->documentsFailed());
    EXPECT_TRUE(about->findChild<QToolButton*>("aboutToggle-LICENSE"));
    QTest::keyClick(about, Qt::Key_Escape);
    // The closed box is not gone at once, so the test polls until it is no longer a child of the
    // screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !r.findChild<AboutBox*>(); }, 2000));
    // A folder that does not exist must give a box that says so, not one that looks complete.
    AboutBox broken("1", "/nonexistent");
    EXPECT_TRUE(broken.documentsFailed());
    EXPECT_TRUE(broken.findChild<QLabel*>("aboutFailed"));

    // The bitmap cache's "image-too-large" reaches the banner, which goes after 6 s: a PNG
    // wider than the limit is refused.
    r.pageCanvas().bitmaps().get(hugePngDataUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.alertBanner()->isVisible(); }, 5000));
    EXPECT_EQ(r.alertBanner()->text(), "Image is too large to open safely");
    // Checks the interval instead of waiting for the banner to go.
    auto* timer = r.findChild<QTimer*>();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), kAlertMs);
}

TEST_F(RootScreenTest, MenusReachTheFlowsAndTheHistory) {
    RootScreen& r = make();
    QMenuBar bar;
    r.installMenus(&bar);
    QStringList titles;
    for (QAction* a : bar.actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Help"}));
    QStringList editItems;
    for (QAction* a : bar.actions()[1]->menu()->actions())
        if (!a->isSeparator()) editItems << a->text();
    EXPECT_EQ(editItems, (QStringList{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "D&uplicate", "&Delete", "Edit &SVG…",
                                      "&Group Selection", "U&ngroup"}));
    r.newProject();
    r.notifier().flush();
    fixture_->addRect();
    // Counted with the added rectangle. The node counts in the rest of this test are relative to
    // it.
    size_t before = fixture_->nodeCount();
    r.undo();
    EXPECT_EQ(fixture_->nodeCount(), before - 1);
    r.redo();
    EXPECT_EQ(fixture_->nodeCount(), before);

    // The layer commands work on the page's selection, one history entry each.
    const std::string pageId = fixture_->store.active()->editingNodeId;
    // Asks the store for the editor at each use, so no pointer is held across edits.
    auto editor = [&] { return fixture_->store.editor(pageId); };
    const std::string rect = editor()->doc()->nodes.back()->id();
    // A selection is set through editPage too, whose callback has to return a result; true reports
    // success.
    fixture_->store.editPage(pageId, [&](doc::history::PageEditor& e) {
        e.setSelection({rect});
        return Result<bool>(true);
    });
    size_t entries = editor()->getHistoryEntries().size();
    // Copying alone adds neither node nor entry; the paste adds one of each.
    r.copySelection();
    r.paste();
    EXPECT_EQ(fixture_->nodeCount(), before + 1);
    EXPECT_EQ(editor()->getHistoryEntries().size(), entries + 1);
    r.duplicateSelection();
    EXPECT_EQ(fixture_->nodeCount(), before + 2);
    r.groupSelection(); // the duplicate alone: refused, and said so
    EXPECT_EQ(fixture_->nodeCount(), before + 2);
    EXPECT_TRUE(r.alertBanner()->text().contains("edit-too-few-nodes"));
    // The duplicate became the selection, so its id is read from there and joined with the first
    // rectangle to make a pair that can be grouped.
    const std::string duplicate = editor()->selection().ids.at(0);
    fixture_->store.editPage(pageId, [&](doc::history::PageEditor& e) {
        e.setSelection({rect, duplicate});
        return Result<bool>(true);
    });
    r.groupSelection();
    // The group is a node of its own beside its two members, so the count rises by one, and
    // ungrouping takes that one away.
    EXPECT_EQ(fixture_->nodeCount(), before + 3);
    r.ungroupSelection();
    EXPECT_EQ(fixture_->nodeCount(), before + 2);
    // Ungrouping left both members selected, so the delete removes two and the pasted copy stays.
    // The undo brings the two back.
    r.deleteSelection();
    EXPECT_EQ(fixture_->nodeCount(), before);
    r.undo();
    EXPECT_EQ(fixture_->nodeCount(), before + 2);

    // A page step on the project stack, newer than the page's last edit, is undone first.
    int pageSteps = 1;
    doc::history::ProjectUndoEntry step;
    step.actionId = doc::history::kDeleteArtboardStep;
    step.artboardNodeId = pageId;
    // One past the page's latest entry: the timestamps decide which of the two stacks is undone
    // first.
    step.timestamp = editor()->getHistoryEntries().back().timestamp + 1;
    // The comma changes the counter and then returns true for success.
    step.undo = [&] { return --pageSteps, true; };
    step.redo = [&] { return ++pageSteps, true; };
    r.projectUndo().push(step);
    r.undo();
    // The project step ran and the page kept its nodes, so a single undo touches one stack.
    EXPECT_EQ(pageSteps, 0);
    EXPECT_EQ(fixture_->nodeCount(), before + 2);
    r.undo(); // then the page's own last step: the ungroup, so the group comes back
    EXPECT_EQ(fixture_->nodeCount(), before + 3);

    // The history panel lists the page's entries and jumps through the store.
    r.setHistoryPanelVisible(true);
    auto* list = r.historyPanel()->findChild<QListWidget*>("historyEntries");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), int(editor()->getHistoryEntries().size()));
    // Clicks the last row. The current index then is 0, so the list runs from the newest entry
    // down to the oldest.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(list->count() - 1)).center());
    EXPECT_EQ(editor()->getCurrentHistoryIndex(), 0);
    EXPECT_TRUE(fixture_->store.active()->isDirty);
    r.setHistoryPanelVisible(false);
    // File > Export opens the export dialog on the shown page; its PNG lands where the
    // picker says.
    r.exportPage();
    auto* exportDialog = r.findChild<ExportDialog*>();
    ASSERT_TRUE(exportDialog);
    // The path comes from pickExportPath, which here names the same file each time. Writing may
    // finish later, so the test polls for the file and then reads it as an image.
    QTest::mouseClick(exportDialog->exportButton(), Qt::LeftButton);
    const fs::path exported = fixture_->root() / "exported.png";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(exported); }, 10000));
    EXPECT_FALSE(QImage(QString::fromStdString(exported.string())).isNull());

    // Save As through the (scripted) native dialog writes the file and names the tab.
    fixture_->store.editPage(pageId, [&](doc::history::PageEditor& e) {
        e.setSelection({});
        return Result<bool>(true);
    });
    std::string target = (fixture_->documents() / "Menu Saved.zuv").string();
    // The answer must be in place before the save asks for a path.
    fixture_->dialogs->answer(target);
    r.save(true);
    waitFlows(r, 1);
    EXPECT_TRUE(fs::exists(target));
    // The tab takes the new file's name without its ending, and the save clears the dirty mark
    // that the history jump had set.
    EXPECT_EQ(r.titleBar()->tabs()->tabBar()->tabText(0), "Menu Saved");
    EXPECT_FALSE(fixture_->store.active()->isDirty);
}

} // namespace
