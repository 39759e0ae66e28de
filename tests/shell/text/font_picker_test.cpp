// The font picker driven as a user would: the tabs and their counts, searching (in either
// language), the empty state, choosing with the mouse and the keyboard, and rows drawn and
// fetched only when they are in view.
#include "canvas/page/canvas_interaction.h"
#include "canvas/text/font_loader.h"
#include "canvas/tools/tool_settings.h"
#include "document/serialise.h"
#include "i18n/localisation.h"
#include "root/editor_screen.h"
#include "text/font_picker.h"
#include "tools/tool_options_bar.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::shell;

namespace {

// Families of a resource TSV's first column, comments and blank lines left out.
QStringList tsvFamilies(const QString& path, QStringList* categories = nullptr) {
    // A file that fails to open is reported and yields an empty list. EXPECT is used because
    // gtest's ASSERT macros can't be used in a function that returns a value.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList out;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Trimming comes first, so a line holding only whitespace or a carriage return counts as
        // blank and an indented # still marks a comment.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList fields = line.split('\t');
        // value() gives an empty string for a field that isn't there, so a row without a second
        // column still adds one entry to each list and the two stay aligned by index.
        out << fields.value(0);
        if (categories) *categories << fields.value(1);
    }
    return out;
}

// Fixture that gives each test a Localisation, English at first, and helpers to open a picker and
// read its popup. The helpers work on what the popup shows now: the chosen tab, the current filter
// and the active language all affect what they return, so tests set those before reading.
class FontPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        l10n_ = new Localisation(resourceModuleLoader());
        setLocalisationInstance(l10n_);
        activate("en");
    }
    void TearDown() override {
        // The global pointer is cleared before its object goes, so nothing can reach the deleted
        // instance through it.
        setLocalisationInstance(nullptr);
        delete l10n_;
    }
    // Also called in the middle of tests to switch language while a popup is open. A failed ASSERT
    // here leaves only this helper, so a test that calls it directly carries on after the reported
    // failure.
    void activate(const QString& locale) {
        bool done = false;
        l10n_->activate(locale, true, [&](bool, const QString&) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    // Opens the picker's popup and waits until it is on screen.
    // With `web`, on the web tab's first family (a new picker starts on a system stack).
    static FontPickerPopup* open(FontPicker& picker, bool web = true) {
        // The stack is set before opening because the popup picks its tab and current row from it
        // when it opens.
        if (web) picker.setCurrentStack(programFontCatalogue().web.front().stack);
        picker.openPopup();
        FontPickerPopup* popup = picker.popup();
        // The null test comes first so that a missing popup is a reported failure and is not
        // passed to the wait.
        EXPECT_TRUE(popup && QTest::qWaitForWindowExposed(popup));
        QCoreApplication::processEvents();
        return popup;
    }
    // Reads the list view's model, so the result covers the tab being shown and just the rows that
    // passed the filter, in display order.
    static QStringList labels(const FontPickerPopup* popup) {
        QStringList out;
        auto* model = popup->listView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString();
        return out;
    }
    // The model gives a row's font stack under Qt::UserRole + 1, beside the label in the display
    // role. With no current row the index is invalid and the result is an empty string.
    static QString currentStack(const FontPickerPopup* popup) {
        return popup->listView()->currentIndex().data(Qt::UserRole + 1).toString();
    }
    static void search(FontPickerPopup* popup, const QString& text) {
        popup->searchField()->setText(text);
    }
    Localisation* l10n_ = nullptr;
};

} // namespace

// The expected catalogue is rebuilt from the two resource tables: the curated families in file
// order, then the index families that are not curated. A family listed in both must appear once,
// in its curated place.
TEST_F(FontPickerTest, CatalogueHoldsTheCuratedFamiliesFirstThenTheRestOfTheIndex) {
    QStringList curatedCategories;
    const QStringList curated = tsvFamilies(":/fonts/curated-fonts.tsv", &curatedCategories);
    const QStringList indexed = tsvFamilies(":/fonts/web-font-index.tsv");
    ASSERT_EQ(curated.size(), 100);
    // The set removes repeats within the index, and the loop below takes out the curated names, so
    // its size is the number of rows expected after the first 100.
    QSet<QString> rest(indexed.begin(), indexed.end());
    for (const QString& f : curated)
        rest.remove(f);

    const FontPickerCatalogue& c = programFontCatalogue();
    // Fatal on a mismatch, because the loops below index the catalogue by the sizes of these
    // lists.
    ASSERT_EQ(c.web.size(), size_t(curated.size() + rest.size()));
    QHash<QString, int> perCategory;
    for (int i = 0; i < curated.size(); ++i) {
        EXPECT_EQ(c.web[size_t(i)].family, curated[i]);
        EXPECT_EQ(c.web[size_t(i)].category, curatedCategories[i]);
        ++perCategory[c.web[size_t(i)].category];
    }
    // The six counts add up to the 100 curated rows: 31 + 20 + 15 + 15 + 10 + 9.
    EXPECT_EQ(perCategory, (QHash<QString, int>{{"Sans Serif", 31},
                                                {"Serif", 20},
                                                {"Display", 15},
                                                {"Handwriting", 15},
                                                {"Monospace", 10},
                                                {"Chinese", 9}}));
    // The tail is checked by membership, not by order. Its rows share one form of stack: the
    // quoted family followed by sans-serif.
    for (size_t i = size_t(curated.size()); i < c.web.size(); ++i) {
        EXPECT_TRUE(rest.contains(c.web[i].family)) << c.web[i].family.toStdString();
        EXPECT_EQ(c.web[i].stack, "'" + c.web[i].family + "', sans-serif");
    }
    // Labels in display order. Other tests lean on this list: its length gives "System (15)", its
    // first entry is a new picker's label, and its last is row 14 in the keyboard test.
    const QStringList systemNames = {"System Sans",
                                     "PingFang SC / Helvetica",
                                     "Microsoft YaHei (微软雅黑)",
                                     "Songti SC (宋体)",
                                     "Kaiti SC (楷体)",
                                     "Yuanti SC (圆体)",
                                     "Heiti SC (黑体)",
                                     "SF Pro / Apple System",
                                     "SF Mono / Menlo",
                                     "Arial / Helvetica",
                                     "Georgia / Times",
                                     "Impact / Compact",
                                     "Trebuchet MS",
                                     "Verdana",
                                     "Comic Sans MS"};
    QStringList shown;
    for (const auto& row : c.system)
        shown << row.label;
    EXPECT_EQ(shown, systemNames);
}

TEST_F(FontPickerTest, TabsShowTheirCounts) {
    FontPicker picker;
    FontPickerPopup* popup = open(picker);
    const int web = int(programFontCatalogue().web.size());
    EXPECT_GT(web, 1800);
    EXPECT_EQ(popup->tabBar()->tabText(0), QString("Google Fonts (%1)").arg(web));
    EXPECT_EQ(popup->tabBar()->tabText(1), "System (15)");
    // rowCount() takes the tab to count, whereas the view's model read below follows the tab that
    // is showing.
    EXPECT_EQ(popup->rowCount(FontPickerPopup::WebTab), web);
    popup->showTab(FontPickerPopup::SystemTab);
    EXPECT_EQ(popup->listView()->model()->rowCount(), 15);
    EXPECT_EQ(labels(popup).front(), "System Sans");
}

// Case does not matter; Chinese names are found through the labels, stacks and the
// category as the active language says it.
TEST_F(FontPickerTest, SearchFiltersBothTabs) {
    // Taken from the catalogue rather than written as numbers, so the category searches stay right
    // when the index grows. Each comparison adds 0 or 1.
    int handwriting = 0, chinese = 0;
    for (const auto& row : programFontCatalogue().web) {
        handwriting += row.category == "Handwriting";
        chinese += row.category == "Chinese";
    }
    // Both markers are negative so that they can't be mistaken for a real row count in the web
    // field, where 0 means that no row may match.
    constexpr int kEachLabel = -1; // some rows, each label holding the query
    constexpr int kAny = -2;       // not checked
    struct Case {
        const char* locale;
        QString query;
        int web;
        QStringList system;
    };
    // The web column holds an exact count or one of the markers; the system column is the complete
    // list of labels in order. Handwriting is searched for in both languages and must give the
    // same number of rows, since the category matches by its translated name.
    const std::vector<Case> cases = {
        {"en", "ROBOTO", kEachLabel, {}},
        {"en", "Playfair", kEachLabel, {}},
        // Web rows do not match through their generic fallback; system stacks do.
        {"en",
         "sans-serif",
         0,
         {"System Sans", "PingFang SC / Helvetica", "Microsoft YaHei (微软雅黑)",
          "Yuanti SC (圆体)", "Heiti SC (黑体)", "SF Pro / Apple System", "Arial / Helvetica",
          "Impact / Compact", "Trebuchet MS", "Verdana"}},
        {"en", "pInG", kAny, {"PingFang SC / Helvetica"}},
        {"en", "宋体", 0, {"Songti SC (宋体)"}},
        {"en", "微软雅黑", 0, {"Microsoft YaHei (微软雅黑)"}},
        {"en", "helvetica", kAny, {"PingFang SC / Helvetica", "Arial / Helvetica"}},
        {"zh", "中文", chinese, {}},
        {"zh", "手写", handwriting, {}},
        {"en", "Handwriting", handwriting, {}},
    };
    // One popup serves all the cases, so each also proves that a new query replaces the previous
    // filter instead of narrowing it.
    FontPicker picker;
    FontPickerPopup* popup = open(picker);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // The language is switched before the query is set, because category names are matched in
        // the active language.
        activate(c.locale);
        search(popup, c.query);
        // The tab is chosen explicitly since labels() reads the visible one, and a search may
        // itself move to the tab that has matches.
        popup->showTab(FontPickerPopup::WebTab);
        if (c.query == "ROBOTO") {
            EXPECT_EQ(labels(popup).front(), "Roboto") << "curated first";
        }
        const QStringList web = labels(popup);
        if (c.web == kEachLabel) {
            EXPECT_FALSE(web.isEmpty());
            for (const QString& l : web)
                EXPECT_TRUE(l.contains(c.query, Qt::CaseInsensitive)) << l.toStdString();
        } else if (c.web != kAny) {
            EXPECT_EQ(web.size(), c.web);
        }
        // Only the number is looked for, as the words around it change with the language.
        EXPECT_EQ(popup->tabBar()->tabText(0).contains(QString::number(web.size())), true);
        popup->showTab(FontPickerPopup::SystemTab);
        EXPECT_EQ(labels(popup), c.system);
    }
    search(popup, "");
    EXPECT_EQ(popup->rowCount(FontPickerPopup::WebTab), int(programFontCatalogue().web.size()));
}

TEST_F(FontPickerTest, NoMatchShowsTheEmptyState) {
    FontPicker picker;
    FontPickerPopup* popup = open(picker);
    search(popup, "no such family qqq");
    // The list and the empty label swap places: one is visible exactly when the other is hidden,
    // and clearing the query below swaps them back.
    EXPECT_TRUE(popup->emptyLabel()->isVisible());
    EXPECT_FALSE(popup->listView()->isVisible());
    EXPECT_EQ(popup->emptyLabel()->text(), "No fonts found");
    EXPECT_EQ(popup->tabBar()->tabText(0), "Google Fonts (0)");
    EXPECT_EQ(popup->tabBar()->tabText(1), "System (0)");
    QSignalSpy chosen(&picker, &FontPicker::stackChosen);
    // Enter normally takes the current row; with both tabs empty there is none, so no signal may
    // follow.
    QTest::keyClick(popup->searchField(), Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 0) << "nothing to choose";
    search(popup, "");
    EXPECT_FALSE(popup->emptyLabel()->isVisible());
    EXPECT_TRUE(popup->listView()->isVisible());
}

TEST_F(FontPickerTest, ClickingARowEmitsItsStackAndCloses) {
    FontPicker picker;
    picker.show();
    FontPickerPopup* popup = open(picker);
    // Filtering brings the wanted family to row 0, where it is in view and can be clicked without
    // scrolling. The ASSERT below stops the test if another row came first.
    search(popup, "Playfair Display");
    QListView* list = popup->listView();
    const QModelIndex row = list->model()->index(0, 0);
    ASSERT_EQ(row.data().toString(), "Playfair Display");
    QSignalSpy chosen(&picker, &FontPicker::stackChosen);
    // The click goes to the viewport, which is the widget that receives an item view's mouse
    // events and whose coordinates visualRect() uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), "'Playfair Display', serif");
    // The choice must both be emitted and be kept by the picker, whose button text becomes the
    // row's label.
    EXPECT_EQ(picker.currentStack(), "'Playfair Display', serif");
    EXPECT_EQ(picker.text(), "Playfair Display");
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(FontPickerTest, DownAndEnterChooseFromTheSearchField) {
    FontPicker picker;
    FontPickerPopup* popup = open(picker);
    QTest::keyClicks(popup->searchField(), "mono");
    const QStringList shown = labels(popup);
    // Three rows are the least the key presses below need, as they reach row 2 before coming back.
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(popup->listView()->currentIndex().row(), 0);
    // The arrow keys are sent to the search field, yet they move the list's current row: from 0 to
    // 1, to 2, then back to 1.
    QTest::keyClick(popup->searchField(), Qt::Key_Down);
    QTest::keyClick(popup->searchField(), Qt::Key_Down);
    QTest::keyClick(popup->searchField(), Qt::Key_Up);
    EXPECT_EQ(popup->listView()->currentIndex().row(), 1);
    // Read before Enter, while the current row is still the one to be chosen; the emitted stack is
    // compared with it afterwards.
    const QString expected = currentStack(popup);
    QSignalSpy chosen(&picker, &FontPicker::stackChosen);
    QTest::keyClick(popup->searchField(), Qt::Key_Enter);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), expected);
    EXPECT_EQ(picker.text(), shown[1]);

    // At either end the current row stays.
    picker.openPopup();
    // The same popup pointer is used after reopening, as the picker shows its existing popup again
    // instead of making a new one.
    QTest::keyClick(popup->searchField(), Qt::Key_Up);
    popup->showTab(FontPickerPopup::SystemTab);
    // Twenty presses are more than the 15 rows, so whatever row is current at first, the selection
    // must come to rest on the last, row 14, without wrapping round.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(popup->listView(), Qt::Key_Down);
    EXPECT_EQ(popup->listView()->currentIndex().row(), 14);
    QTest::keyClick(popup->listView(), Qt::Key_Return);
    // The spy has been counting since the first choice, so the second one is at index 1.
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[1][0].toString(), "'Comic Sans MS', 'Comic Sans', cursive");

    // Escape closes without a choice.
    picker.openPopup();
    ASSERT_TRUE(popup->isVisible());
    // Moving the current row before Escape shows that moving alone is not a choice: the count
    // stays at 2 and the stack stays as it was.
    QTest::keyClick(popup->searchField(), Qt::Key_Down);
    QTest::keyClick(popup->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(picker.currentStack(), "'Comic Sans MS', 'Comic Sans', cursive");
}

TEST_F(FontPickerTest, OpensOnTheCurrentStack) {
    FontPicker picker;
    const auto& web = programFontCatalogue().web;
    // A row ten from the end of a list of more than 1800 is far outside the first screenful, so it
    // can only be in view if opening scrolls to it.
    const FontPickerRow deep = web[web.size() - 10];
    EXPECT_EQ(picker.text(), "System Sans") << "a new picker's stack";
    picker.setCurrentStack(deep.stack);
    EXPECT_EQ(picker.text(), deep.label);
    // False keeps the stack set above; the default would replace it with the first web family.
    FontPickerPopup* popup = open(picker, false);
    EXPECT_EQ(popup->currentTab(), FontPickerPopup::WebTab);
    EXPECT_EQ(currentStack(popup), deep.stack);
    QListView* list = popup->listView();
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())))
        << "scrolled into view";

    // Hidden and reopened to show that each opening looks up the current stack again. This stack
    // belongs to a system row, so the popup has to change tabs as well.
    popup->hide();
    picker.setCurrentStack("'Songti SC', SimSun, '宋体', serif");
    EXPECT_EQ(picker.text(), "Songti SC (宋体)");
    picker.openPopup();
    EXPECT_EQ(popup->currentTab(), FontPickerPopup::SystemTab);
    EXPECT_EQ(list->currentIndex().data().toString(), "Songti SC (宋体)");

    // A stack that matches no catalogue row is still accepted, and the label falls back to its
    // first family without the quotes.
    picker.setCurrentStack("'Unlisted Face', serif");
    EXPECT_EQ(picker.text(), "Unlisted Face");
}

TEST_F(FontPickerTest, ChineseDictionaryLabels) {
    activate("zh");
    FontPicker picker;
    FontPickerPopup* popup = open(picker);
    const int web = int(programFontCatalogue().web.size());
    EXPECT_EQ(popup->searchField()->placeholderText(), "搜索字体...");
    EXPECT_EQ(popup->tabBar()->tabText(0), QString("Google字体 (%1)").arg(web))
        << "the Chinese spacing rule joins the words";
    EXPECT_EQ(popup->tabBar()->tabText(1), "系统 (15)");
    EXPECT_EQ(picker.toolTip(), "字体");
    // Leaves the popup open in its empty state, so the language switch below has to update texts
    // that are already on screen, not just those of a popup opened later.
    search(popup, "qqq no such");
    EXPECT_EQ(popup->emptyLabel()->text(), "未找到字体");
    activate("en");
    EXPECT_EQ(popup->emptyLabel()->text(), "No fonts found") << "follows a language change";
    EXPECT_EQ(popup->searchField()->placeholderText(), "Search font...");
    EXPECT_EQ(picker.toolTip(), "Font");
}

// About 2 000 rows: one list view over a model, and only rows in view are drawn.
TEST_F(FontPickerTest, OpeningBuildsNoWidgetPerRow) {
    FontPicker picker;
    FontPickerPopup* popup = open(picker);
    // Lets the event loop run so that the rows get painted; previewsDrawn() counts nothing until
    // they are.
    QTest::qWait(50);
    const int rows = popup->rowCount(FontPickerPopup::WebTab);
    EXPECT_GT(rows, 1800);
    // The bounds are loose on purpose but far below the row count: fewer than 40 widgets and 60
    // drawn previews against more than 1800 rows. A widget or a preview for each row would break
    // them at once.
    EXPECT_LT(popup->findChildren<QWidget*>().size(), 40);
    EXPECT_GT(popup->previewsDrawn(), 0);
    EXPECT_LT(popup->previewsDrawn(), 60);
}

// A loader is asked for the families in view, not for the rest of the list.
TEST_F(FontPickerTest, FetchesOnlyTheFamiliesInView) {
    canvas::FontLoader::Options options;
    options.endpoint = "http://127.0.0.1:9"; // refused at once; nothing leaves the machine
    // Declared before the picker, which is given its address, so that it is destroyed after the
    // picker.
    canvas::FontLoader loader(options);
    FontPicker picker;
    picker.setFontLoader(&loader);
    FontPickerPopup* popup = open(picker);
    QTest::qWait(50);
    const auto& web = programFontCatalogue().web;
    using State = canvas::FontLoader::FamilyState;
    // The list opens at its top: the index's tail is not drawn.
    EXPECT_NE(loader.familyState(web[2].family), State::Unknown);
    // Unknown is the state of a family that was not asked for. One that was asked for leaves it
    // even though the endpoint refuses the connection, so no successful download is needed to tell
    // the two apart.
    EXPECT_EQ(loader.familyState(web[web.size() - 1].family), State::Unknown);
    EXPECT_EQ(loader.familyState(web[web.size() / 2].family), State::Unknown);
    // Scrolling brings the tail into view, and only then may its last family be requested.
    popup->listView()->scrollToBottom();
    QTest::qWait(50);
    EXPECT_NE(loader.familyState(web[web.size() - 1].family), State::Unknown);
}

// Needs no fixture, since parsing a stack does not depend on the language. Named families keep
// their order and lose their single or double quotes, while the generic name at the end becomes
// the style hint. For example, 'Inter', system-ui, sans-serif gives the one family Inter with the
// SansSerif hint; system-ui is not kept as a family.
TEST(FontForStack, FamiliesAndGenericFallback) {
    struct Case {
        QString stack;
        QStringList families;
        QFont::StyleHint hint;
    };
    const std::vector<Case> cases = {
        {"'Inter', system-ui, sans-serif", {"Inter"}, QFont::SansSerif},
        {"Georgia, 'Times New Roman', Times, serif",
         {"Georgia", "Times New Roman", "Times"},
         QFont::Serif},
        {"'SF Mono', Menlo, Monaco, Consolas, monospace",
         {"SF Mono", "Menlo", "Monaco", "Consolas"},
         QFont::Monospace},
        {"'Comic Sans MS', \"Comic Sans\", cursive",
         {"Comic Sans MS", "Comic Sans"},
         QFont::Cursive},
        {"'Heiti SC', SimHei, '黑体', sans-serif",
         {"Heiti SC", "SimHei", "黑体"},
         QFont::SansSerif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stack.toStdString());
        const QFont f = fontForStack(c.stack, 16);
        EXPECT_EQ(f.families(), c.families);
        EXPECT_EQ(f.styleHint(), c.hint);
        EXPECT_EQ(f.pixelSize(), 16);
    }
}

// The text tool's options carry the picker; a choice is the family of the next text.
TEST_F(FontPickerTest, TextToolOptionsCarryThePicker) {
    // The store and the canvas are declared before the screen that is built on them, so they
    // outlive it.
    doc::store::ProjectStore store;
    canvas::PageCanvas canvas{canvas::PageCanvas::Options{}};
    store.newZuvProject({"Test", 800, 600});
    const std::string pageId = store.active()->pages.front().id;
    // Opens an empty 800 by 600 document in the new project's first page, which gives the editor
    // screen a page to work on.
    store.editPage(pageId, [&](doc::history::PageEditor& e) {
        auto d = doc::deserialiseDocument(doc::Json{
            {"version", 2}, {"width", 800}, {"height", 600}, {"nodes", doc::Json::array()}});
        return e.open(std::make_shared<const doc::PageDocument>(d.value()));
    });
    root::EditorScreen screen(store, canvas, [](auto&, auto&) { return true; });
    screen.resize(1100, 800);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.refresh({});
    canvas::CanvasInteraction& ix = *screen.interaction();
    tools::ToolOptionsBar& bar = *screen.toolOptions();

    ix.setActiveTool("rect");
    // The rectangle tool's options have no picker, so the one found after switching to text must
    // come from the text tool.
    EXPECT_EQ(bar.findChild<FontPicker*>(), nullptr);
    ix.setActiveTool("text");
    FontPicker* picker = bar.findChild<FontPicker*>();
    ASSERT_NE(picker, nullptr);
    // The picker starts from the tool settings, not from a default of its own.
    EXPECT_EQ(picker->currentStack().toStdString(), ix.toolSettings().textFontFamily);
    EXPECT_EQ(picker->text(), "System Sans");

    // False leaves the tool's own stack in place; it is a system one, so the popup opens on the
    // System tab.
    FontPickerPopup* popup = open(*picker, false);
    EXPECT_EQ(popup->currentTab(), FontPickerPopup::SystemTab);
    // No system row matches this word, so the popup moves to the web tab by itself and Enter can
    // take a match there.
    QTest::keyClicks(popup->searchField(), "caveat");
    EXPECT_EQ(popup->currentTab(), FontPickerPopup::WebTab) << "the tab with the matches";
    QTest::keyClick(popup->searchField(), Qt::Key_Return);
    // The choice has travelled from the popup through the picker into the interaction's tool
    // settings, which is where the family lasts beyond the picker.
    EXPECT_EQ(ix.toolSettings().textFontFamily, "'Caveat', cursive");

    // Kept across tool switches.
    ix.setActiveTool("rect");
    ix.setActiveTool("text");
    // Looked up again rather than reusing the old pointer, because the options bar had no picker
    // while the rectangle tool was active. The label then shows that the picker took its stack
    // from the settings.
    picker = bar.findChild<FontPicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), "Caveat");
}
