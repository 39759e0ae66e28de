// The Edit SVG dialog and SVG dropped on the canvas, driven as a user would.
#include "../library/library_test_support.h"

#include "i18n/localisation.h"
#include "root/root_screen.h"
#include "svg/edit_svg_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::shell;
using namespace zuv::shell::testing;

namespace {

// Fixture that runs each test under an English Localisation, because the tests compare exact texts
// such as "Edit SVG" and "Copied". SetUp installs the object as the global instance and TearDown
// withdraws it. One test drives EditSvgDialog alone, with a callback standing in for the document;
// the other goes through RootScreen and checks the page and its history.
class EditSvgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        l10n_ = new Localisation(resourceModuleLoader());
        setLocalisationInstance(l10n_);
        bool done = false;
        l10n_->activate("en", true, [&](bool, const QString&) { done = true; });
        // Activation reports through a callback, so the event loop has to run until it arrives. A
        // failed ASSERT in SetUp makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    void TearDown() override {
        // Withdrawn before the delete, so the global pointer never refers to a destroyed object.
        setLocalisationInstance(nullptr);
        delete l10n_;
    }
    Localisation* l10n_ = nullptr;
};

TEST_F(EditSvgTest, KeysCopyAndApplyWithItsChecks) {
    std::vector<std::string> applied;
    std::string answer; // what apply reports: empty is success
    // The lambda holds both locals by reference, so assigning to answer later changes what the
    // next apply gets back.
    EditSvgDialog dialog("<svg xmlns='http://www.w3.org/2000/svg'/>", [&](const std::string& svg) {
        applied.push_back(svg);
        return answer;
    });
    dialog.show();
    QPlainTextEdit* text = dialog.editor();
    EXPECT_TRUE(text->textCursor().hasSelection()); // prefilled and selected
    EXPECT_EQ(dialog.windowTitle(), "Edit SVG");

    // Typing replaces the selected prefill; without that selection the exact comparison below
    // would also see the old markup.
    QTest::keyClicks(text, "not svg");
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(text->toPlainText(), "not svg  "); // Tab inserts two spaces, focus stays
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    // The callback was never reached: the dialog checks the markup itself before handing it over.
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(dialog.message()->text(), "Invalid SVG markup");

    QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "not svg  ");
    EXPECT_EQ(dialog.copyButton()->text(), "Copied");

    // The leading spaces and the final newline give the trimming something to remove; untrimmed,
    // the first character would be a space.
    text->setPlainText("  <svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='4'/></svg>\n");
    answer = "node-not-found";
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier); // Ctrl+Enter applies
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].front(), '<'); // trimmed
    EXPECT_TRUE(dialog.isVisible()); // a failed apply keeps the dialog
    EXPECT_TRUE(dialog.message()->text().contains("node-not-found"));
    answer.clear();
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    // The same text is applied again, now with an empty answer, so the count goes from 1 to 2 and
    // the dialog closes as accepted.
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(EditSvgTest, TheEditorReplacesTheNodeAndDropsAddLayers) {
    LibraryFixture fixture(60000, 60000);
    root::RootServices s;
    s.store = &fixture.store;
    s.library = fixture.library.get();
    s.confirm = [](const QString&, const QString&) { return true; };
    root::RootScreen screen(std::move(s));
    screen.resize(1000, 700);
    screen.show();
    screen.newProject();
    fixture.addRect("target");
    const std::string pageId = fixture.store.active()->editingNodeId;
    const doc::history::PageEditor* ed = fixture.store.editor(pageId);
    // Kept as a copy of the id, since applying replaces the node and it has to be looked up afresh
    // afterwards.
    const std::string id = ed->doc()->nodes.back()->id();
    fixture.store.editPage(pageId, [&](doc::history::PageEditor& e) {
        e.setSelection({id});
        return Result<bool>(true);
    });
    // Counted after the selection is made, so the difference of one measured below belongs to the
    // apply alone.
    size_t entries = ed->getHistoryEntries().size();
    screen.editSelectedSvg();
    auto* dialog = screen.findChild<EditSvgDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->editor()->toPlainText().contains("<svg"));
    // A circle in place of the rectangle makes the replacement visible in the node's kind.
    dialog->editor()->setPlainText("<svg xmlns='http://www.w3.org/2000/svg'><circle cx='20' cy='20' r='20' fill='#00ff00'/></svg>");
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_EQ(ed->getHistoryEntries().size(), entries + 1); // one entry
    const doc::Node* replaced = ed->doc()->find(id);
    ASSERT_TRUE(replaced); // one shape keeps the node's id
    EXPECT_EQ(replaced->kind(), doc::NodeKind::Ellipse);

    // An SVG file dropped on the page becomes its layers; a hostile one changes nothing.
    fs::path file = fixture.root() / "icon.svg";
    writeAll(file, "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>");
    fs::path junk = fixture.root() / "junk.svg";
    writeAll(junk, "<html>no</html>");
    size_t before = ed->doc()->nodes.size();
    // The drop position is given in the screen's coordinates, hence the mapping from the editor's
    // own centre.
    QPoint middle = screen.editor()->mapTo(&screen, screen.editor()->rect().center());
    screen.dropFiles({QString::fromStdString(file.string())}, middle);
    EXPECT_GT(ed->doc()->nodes.size(), before);
    size_t after = ed->doc()->nodes.size();
    screen.dropFiles({QString::fromStdString(junk.string())}, middle);
    EXPECT_EQ(ed->doc()->nodes.size(), after);
    EXPECT_TRUE(screen.alertBanner()->text().contains("junk.svg"));
}

} // namespace
