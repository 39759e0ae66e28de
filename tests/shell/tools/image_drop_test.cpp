// Images reaching the editor from outside: files dropped on the page, the toolbar's file
// dialog and pasted pictures go through the image store; a file that is no image, or one too
// large to decode, leaves the page as it was and says why.
#include "../library/library_test_support.h"
#include "document/file/build.h"
#include "document/file/container.h"
#include "i18n/localisation.h"
#include "root/root_screen.h"
#include "theme.h"
#include "tools/tool_bar.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

using namespace zuv;
using namespace zuv::shell;
using namespace zuv::shell::root;
using namespace zuv::shell::testing;
namespace fs = std::filesystem;

namespace {

// Starts a real RootScreen on a small project file, then feeds it images by path, through the
// toolbar button and from the clipboard. Every test notes the page's node count first and compares
// afterwards, and the stored picture is looked up in the library by the node's imageId. Imports by
// path report through a callback, which place() turns into a blocking call; the button gives the
// test no callback, so that test polls the page. Pasting is checked straight after the call, with
// no wait.
QByteArray png(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// Binary mode matters: a PNG signature contains line-end bytes, which text mode would alter on
// Windows. The stream closes on return, so the file is complete before an import opens it.
void writeBytes(const fs::path& p, const QByteArray& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

// Answers every file dialog with one path.
struct PickOne : host::NativeDialogs {
    // Set before the click that opens the dialog; asked then shows how often the dialog was really
    // requested.
    std::string path;
    int asked = 0;
    std::optional<std::string> pickFolder(const std::string&) override { return std::nullopt; }
    std::optional<std::string> pickOpenFile(const std::string&) override {
        ++asked;
        return path;
    }
    std::optional<std::string> pickSaveFile(const std::string&,
                                            const std::optional<fs::path>&) override {
        return std::nullopt;
    }
    host::Outcome<void> reveal(const fs::path&) override { return {}; }
};

class ImageDropTest : public ::testing::Test {
  protected:
    // The steps depend on each other: texts, then library, then a project file on disk, then the
    // screen that opens it. A failed ASSERT skips the test body, but TearDown still runs.
    void SetUp() override {
        l10n_ = new Localisation(resourceModuleLoader());
        setLocalisationInstance(l10n_);
        bool done = false;
        l10n_->activate("en", true, [&](bool, const QString&) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
        fixture_ = std::make_unique<LibraryFixture>(60000, 60000);
        fs::path project = fixture_->root() / "Images.zuv";
        doc::store::ProjectStore scratch;
        // The 800 x 600 page size is what the expected position in the toolbar test is worked out
        // from.
        scratch.newZuvProject({"Images", 800, 600});
        auto built = doc::file::buildProjectFile(scratch.toProject().value(), nullptr, nullptr);
        ASSERT_TRUE(built.ok());
        writeAll(project, doc::file::encodeContainer(built.value().file).value());
        RootServices s;
        s.store = &fixture_->store;
        s.library = fixture_->library.get();
        s.theme = &theme_;
        // Answers yes to every question, so no confirmation can hold up a test.
        s.confirm = [](const QString&, const QString&) { return true; };
        auto files = std::make_shared<std::vector<std::string>>(
            std::vector<std::string>{project.string()});
        // The list is emptied as it is handed over, so a second call gets no files. Copies of the
        // lambda share the one list through the shared pointer.
        s.takePendingFiles = [files] { return std::exchange(*files, {}); };
        s.exportDialogs = dialogs_;
        screen_ = std::make_unique<RootScreen>(std::move(s));
        screen_->resize(1200, 800);
        screen_->show();
        int finished = 0;
        // Connected before the start actions run, so a flow that finishes at once is counted too.
        // The lambda refers to a local of SetUp, hence the disconnect below.
        auto c = QObject::connect(screen_.get(), &RootScreen::flowFinished,
                                  [&](bool, const QString&) { ++finished; });
        screen_->runStartActions();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished >= 1; }, 20000));
        QObject::disconnect(c);
        screen_->notifier().flush();
        ASSERT_FALSE(screen_->editor()->shownPage().empty());
    }
    // The screen goes first because it was given pointers to the store, library and theme. The
    // global localisation pointer is cleared before its object is deleted, so nothing can reach it
    // through that pointer afterwards.
    void TearDown() override {
        screen_.reset();
        fixture_.reset();
        setLocalisationInstance(nullptr);
        delete l10n_;
    }
    // Looks the shown page up afresh on each call, so a count needed for comparison has to be
    // taken before the import.
    const doc::PageDocument& page() const {
        const auto* d = fixture_->store.active();
        return *d->page(screen_->editor()->shownPage())->doc();
    }
    size_t entries() const {
        return fixture_->store.editor(screen_->editor()->shownPage())->getHistoryEntries().size();
    }
    bool place(const QStringList& paths, std::optional<doc::Point> at = std::nullopt) {
        // Empty means the callback has not come yet, which a plain bool could not tell from a
        // failed import. On a timeout the function also returns false, but the EXPECT has then
        // already failed the test.
        std::optional<bool> result;
        screen_->placeImageFiles(paths, at, [&](bool ok) { result = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return result.value_or(false);
    }
    QString path(const char* name) const {
        return QString::fromStdString((fixture_->root() / name).string());
    }

    Localisation* l10n_ = nullptr;
    ThemeController theme_{Theme::Dark, [](const QString&) {}};
    std::unique_ptr<LibraryFixture> fixture_;
    std::shared_ptr<PickOne> dialogs_ = std::make_shared<PickOne>();
    std::unique_ptr<RootScreen> screen_;
};

TEST_F(ImageDropTest, DroppedImageFilesArePlacedFromTheImageStore) {
    writeBytes(path("red.png").toStdString(), png(100, 50, Qt::red));
    writeBytes(path("blue.png").toStdString(), png(40, 40, Qt::blue));
    size_t nodes = page().nodes.size(), before = entries();
    ASSERT_TRUE(place({path("red.png"), path("blue.png")}, doc::Point{200, 200}));
    ASSERT_EQ(page().nodes.size(), nodes + 2);
    // Two files dropped together make one history entry, not one each.
    EXPECT_EQ(entries(), before + 1);
    const doc::Node& red = *page().nodes[nodes];
    EXPECT_EQ(red.kindName(), "image");
    EXPECT_EQ(red.string("name"), "red");
    // The image is centred on the drop point: 200 - 100/2 = 150 across and 200 - 50/2 = 175 down.
    // The first path became the first new node.
    EXPECT_EQ(red.box(), (doc::Rect{150, 175, 100, 50}));
    EXPECT_TRUE(fixture_->library->images().contains(red.string("imageId")));
    EXPECT_FALSE(red.has("src"));
    EXPECT_EQ(screen_->editor()->interaction()->selection().ids.size(), 2u);
}

TEST_F(ImageDropTest, AFileThatIsNoImageOrTooLargeChangesNothingAndSaysSo) {
    // The name ends in .png but the content is text, so the extension alone must not be enough to
    // place it.
    writeBytes(path("notes.png").toStdString(), QByteArray("plain words, not a picture"));
    // A PNG header claiming 30 000 x 30 000 pixels.
    QByteArray huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x75\x30\0\0\x75\x30\x08\x02\0\0\0", 33);
    huge.append("\0\0\0\0", 4);
    writeBytes(path("huge.png").toStdString(), huge);
    size_t nodes = page().nodes.size(), before = entries();
    // The last name is never written to disk, which covers a file that does not exist. The counts
    // were taken once before the loop, so a change made by one file would show for those after it
    // as well.
    for (const char* name : {"notes.png", "huge.png", "missing.png"}) {
        EXPECT_FALSE(place({path(name)})) << name;
        EXPECT_EQ(page().nodes.size(), nodes) << name;
        EXPECT_EQ(entries(), before) << name;
        EXPECT_EQ(screen_->alertBanner()->text(), "The image could not be read.") << name;
    }
}

TEST_F(ImageDropTest, TheToolbarsImageButtonPlacesThePickedFile) {
    writeBytes(path("green.png").toStdString(), png(30, 30, Qt::green));
    dialogs_->path = path("green.png").toStdString();
    size_t nodes = page().nodes.size();
    QToolButton* button = screen_->editor()->toolBar()->imageButton();
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // Checked without waiting: the dialog is asked during the click itself, while placing the
    // image may finish later.
    EXPECT_EQ(dialogs_->asked, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().nodes.size() == nodes + 1; }, 20000));
    const doc::Node& n = *page().nodes.back();
    // With no drop point the image lands in the middle of the page: (800 - 30)/2 = 385 and (600 -
    // 30)/2 = 285.
    EXPECT_EQ(n.box(), (doc::Rect{385, 285, 30, 30}));
    EXPECT_TRUE(fixture_->library->images().contains(n.string("imageId")));
}

TEST_F(ImageDropTest, APastedPictureGoesToTheImageStore) {
    auto* mime = new QMimeData;
    mime->setData("image/png", png(64, 32, Qt::magenta)); // as another program puts it there
    // The clipboard takes ownership of the mime object, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    size_t nodes = page().nodes.size(), before = entries();
    // Separates a clipboard that did not keep the data from a fault in pasting.
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));
    screen_->paste();
    ASSERT_EQ(page().nodes.size(), nodes + 1) << screen_->alertBanner()->text().toStdString();
    EXPECT_EQ(entries(), before + 1);
    const doc::Node& n = *page().nodes.back();
    EXPECT_EQ(n.kindName(), "image");
    EXPECT_FALSE(n.has("src")); // no data URL in the document
    EXPECT_TRUE(fixture_->library->images().contains(n.string("imageId")));
    EXPECT_DOUBLE_EQ(n.width(), 64);
}

} // namespace
