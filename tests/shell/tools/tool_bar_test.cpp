// The toolbar, the tool options bar and the pie menu on a real editor screen: buttons
// switch the canvas's tool, members not built yet are disabled with their tooltip, the
// options bar edits the settings within their ranges and keeps them across tool switches,
// and a drawing made after a click on the toolbar lands in the document.
#include "root/editor_screen.h"
#include "tools/pie_menu.h"
#include "tools/tool_bar.h"
#include "tools/tool_options_bar.h"

#include "i18n/localisation.h"

#include "canvas/page/canvas_tool_host.h"
#include "canvas/tools/tool_settings.h"
#include "document/builders.h"
#include "document/serialise.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::shell;

namespace {

// Puts an EditorScreen over a project store and a canvas and drives it with clicks, drags and
// direct calls to the canvas interaction. The tests compare the interaction's active tool, the
// state of the widgets and the document in the store, which have to agree. Option widgets write to
// the shared tool settings, and drawing tools take their values from there. A field can be found
// in the options bar just while a tool that uses it is active, so tests look fields up again after
// a switch. Each Screen starts from the empty page built here.
doc::DocumentPtr page() {
    doc::Json d = {{"version", 2},          {"width", 800}, {"height", 600},
                   {"backgroundColor", "#ffffff"}, {"nodes", doc::Json::array()}};
    auto r = doc::deserialiseDocument(std::move(d));
    EXPECT_TRUE(r.ok());
    return std::make_shared<const doc::PageDocument>(r.value());
}

// The whole English dictionary (the editor's texts are not in the start-up core).
void loadEnglish() {
    bool done = false;
    localisation().activate("en", true, [&](bool, const QString&) { done = true; });
    // Waits at most 500 x 10 ms, about five seconds. qWait keeps the event loop running, without
    // which a queued callback could never arrive.
    for (int i = 0; i < 500 && !done; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(done);
}

// The member order is part of the design: the editor screen is built with references to the store
// and the canvas, so it is declared after them and destroyed before them.
struct Screen {
    doc::store::ProjectStore store;
    canvas::PageCanvas canvas{canvas::PageCanvas::Options{}};
    std::unique_ptr<root::EditorScreen> screen;
    std::string pageId;

    // English is loaded before any widget exists, since the tests compare visible texts. The page
    // is put into the store before the screen is built on it.
    Screen() {
        loadEnglish();
        store.newZuvProject({"Test", 800, 600});
        pageId = store.active()->pages.front().id;
        store.editPage(pageId, [&](doc::history::PageEditor& e) { return e.open(page()); });
        screen = std::make_unique<root::EditorScreen>(store, canvas,
                                                      [](auto&, auto&) { return true; });
        screen->resize(1100, 800);
        screen->show();
        // Mouse events and geometry checks need a window that is really on show.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->refresh({});
    }
    canvas::CanvasInteraction& ix() { return *screen->interaction(); }
    tools::ToolBar& bar() { return *screen->toolBar(); }
    // Fetches the current document each time. An edit puts a new document in the store, so a
    // pointer kept from before would still show the old nodes.
    doc::DocumentPtr doc() const { return store.active()->pages.front().doc(); }
};

TEST(ToolBar, SitsBesideTheCanvasAndSwitchesTheTool) {
    Screen s;
    tools::ToolBar& bar = s.bar();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_LE(bar.geometry().right(), s.screen->canvasView()->geometry().left());
    QToolButton* shapes = bar.button("shapes");
    ASSERT_TRUE(shapes);
    // A click on a group's button picks the member it currently stands for, which is the rectangle
    // at the start.
    QTest::mouseClick(shapes, Qt::LeftButton);
    EXPECT_EQ(s.ix().activeTool(), "rect");
    EXPECT_TRUE(shapes->isChecked());
    EXPECT_FALSE(bar.button("select")->isChecked());
    // The canvas's own switch moves the check.
    s.ix().setActiveTool("hand");
    EXPECT_TRUE(bar.button("hand")->isChecked());
    EXPECT_FALSE(shapes->isChecked());
    // Choosing a member from the list shows it on the group's button.
    QMenu* list = shapes->menu();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->actions().size(), 6);
    // The index counts from zero, so this is the fifth of the six entries; a change in the list's
    // order breaks the test here.
    list->actions()[4]->trigger(); // Star
    EXPECT_EQ(s.ix().activeTool(), "star");
    EXPECT_EQ(shapes->toolTip(), "Star");
}

TEST(ToolBar, ToolsNotBuiltAreListedDisabledWithTheirTooltip) {
    Screen s;
    tools::ToolBar& bar = s.bar();
    int disabled = 0;
    // These groups mix working and unbuilt members or have unbuilt ones alone, so the loop counts
    // just the disabled actions.
    for (const char* group : {"select", "marquee", "lasso", "healing", "fill", "brush"}) {
        QToolButton* b = bar.button(group);
        ASSERT_TRUE(b) << group;
        ASSERT_TRUE(b->menu()) << group;
        for (QAction* a : b->menu()->actions())
            if (!a->isEnabled()) {
                ++disabled;
                EXPECT_EQ(a->toolTip(), "Not available yet") << a->text().toStdString();
            }
    }
    // A lower bound over all six groups together, not a figure for each.
    EXPECT_GE(disabled, 18);
    // A group without a working member says so and chooses nothing.
    QToolButton* marquee = bar.button("marquee");
    EXPECT_EQ(marquee->toolTip(), "Not available yet");
    QTest::mouseClick(marquee, Qt::LeftButton);
    // Select was active before the click and has to stay so.
    EXPECT_EQ(s.ix().activeTool(), "select");
    EXPECT_FALSE(marquee->isChecked());
    // Crop's pixel work is not built either.
    EXPECT_EQ(bar.button("crop")->toolTip(), "Not available yet");
}

TEST(ToolOptionsBar, ShowsTheActiveToolsSettingsWithTheirRanges) {
    Screen s;
    tools::ToolOptionsBar& bar = *s.screen->toolOptions();
    // The select tool is active at first and has no stroke width, so the lookup gives null.
    EXPECT_EQ(bar.field("shapeStrokeWidth"), nullptr);
    s.ix().setActiveTool("star");
    QDoubleSpinBox* width = bar.field("shapeStrokeWidth");
    QDoubleSpinBox* spikes = bar.field("starSpikes");
    QDoubleSpinBox* ratio = bar.field("starInnerRatio");
    ASSERT_TRUE(width && spikes && ratio);
    EXPECT_EQ(width->maximum(), 100);
    // An exact comparison of doubles works here because QDoubleSpinBox rounds its limits to its
    // number of decimals; with fewer than two, 0.02 would not survive.
    EXPECT_EQ(ratio->minimum(), 0.02);
    EXPECT_EQ(ratio->maximum(), 0.98);
    EXPECT_EQ(spikes->value(), 5);
    // Setting the value in code emits the same change signal as typing does, so the settings
    // follow without a separate commit.
    spikes->setValue(8);
    width->setValue(250); // clamped by the box's range
    EXPECT_EQ(s.ix().toolSettings().starSpikes, 8);
    EXPECT_EQ(s.ix().toolSettings().shapeStrokeWidth, 100);
    // Kept while the editor runs: another tool and back.
    s.ix().setActiveTool("rect");
    EXPECT_EQ(bar.field("starSpikes"), nullptr);
    s.ix().setActiveTool("star");
    EXPECT_EQ(bar.field("starSpikes")->value(), 8);
    // The eyedropper's (or X's) change of the colours shows at once.
    std::swap(s.ix().toolSettings().foreground, s.ix().toolSettings().background);
    s.ix().toolHost().settingsChanged();
    EXPECT_EQ(bar.foregroundSwatch()->property("colour").toString(), "#000000");
}

TEST(ToolOptionsBar, ChoicesAndTogglesWriteTheSettingsTheArrowUses) {
    Screen s;
    tools::ToolOptionsBar& bar = *s.screen->toolOptions();
    s.ix().setActiveTool("arrow");
    QComboBox* head = bar.choice("arrowHead");
    QCheckBox* start = bar.toggle("arrowStart");
    ASSERT_TRUE(head && start && bar.choice("shapeStrokeDash"));
    // The item data is the key kept in the settings, while the text is its translation. Choosing
    // by data below therefore depends on neither the language nor the order.
    EXPECT_EQ(head->currentData().toString(), "triangle");
    EXPECT_EQ(head->currentText(), "Triangle");
    head->setCurrentIndex(head->findData("circle"));
    start->setChecked(true);
    EXPECT_EQ(s.ix().toolSettings().arrowHead, "circle");
    EXPECT_TRUE(s.ix().toolSettings().arrowStart);
    QWidget* view = s.screen->canvasView();
    size_t before = s.doc()->nodes.size();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(200, 200));
    // Built by hand so that it reports the left button as held. For a move, Qt expects no button
    // as the cause and the held ones in the buttons argument; without them the canvas could take
    // it for hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 220), view->mapToGlobal(QPointF(300, 220)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 220));
    ASSERT_EQ(s.doc()->nodes.size(), before + 1);
    const doc::Node& arrow = *s.doc()->nodes.back();
    // The setting arrowHead is stored on the node under another name, arrowCap.
    EXPECT_EQ(arrow.string("arrowCap"), "circle");
    EXPECT_TRUE(arrow.flag("arrowStart"));
    EXPECT_EQ(bar.choice("arrowHead"), nullptr); // back at select
}

// Path editing's sub-tools (move, bend, cut, lasso) are chosen in the options bar.
TEST(ToolOptionsBar, PathEditingOffersItsSubTools) {
    Screen s;
    tools::ToolOptionsBar& bar = *s.screen->toolOptions();
    s.ix().setActiveTool("path_edit");
    QComboBox* sub = bar.choice("penSubTool");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->count(), 4);
    EXPECT_EQ(sub->currentData().toString(), "move");
    EXPECT_EQ(sub->currentText(), "Move");
    // Chosen by key, as the visible text is translated.
    sub->setCurrentIndex(sub->findData("cut"));
    EXPECT_EQ(s.ix().toolSettings().penSubTool, "cut");
    s.ix().setActiveTool("select");
    EXPECT_EQ(bar.choice("penSubTool"), nullptr);
}

// The whole-path commands sit beside the sub-tools: Simplify on a selected pen path of
// five anchors on one straight line leaves its two ends, in one entry.
TEST(ToolOptionsBar, PathEditingCommandsActOnTheSelectedPath) {
    Screen s;
    // The anchors lie at x = 100, 150, 200, 250 and 300, all at y = 200. Null handles make the
    // segments straight, so the three in the middle add nothing to the shape.
    doc::Json anchors = doc::Json::array();
    for (int i = 0; i < 5; ++i)
        anchors.push_back({{"x", 100 + 50 * i}, {"y", 200}, {"in", nullptr}, {"out", nullptr}});
    doc::NodePtr path = doc::createPenNode(anchors, "#000000", 2);
    s.store.editPage(s.pageId, [&](doc::history::PageEditor& e) {
        // The stored document is not changed in place: a copy gets the extra node and replaces it
        // through setDoc.
        doc::PageDocument next = *e.doc();
        next.nodes.push_back(path);
        return e.setDoc(std::move(next));
    });
    // The path went into the store past the screen, so the screen is told to take up the change
    // before the path is selected.
    s.screen->refresh({});
    canvas::viewport::SelectionState sel;
    sel.ids = {path->id()};
    s.ix().setSelection(sel);
    ASSERT_TRUE(s.ix().setActiveTool("path_edit"));
    // The button is found by its object name, which has to stay as it is for this lookup.
    auto* simplify = s.screen->toolOptions()->findChild<QPushButton*>(
        "editor.tools.command.simplifyPath");
    ASSERT_TRUE(simplify);
    EXPECT_EQ(simplify->text(), "Simplify");
    // Taken after the path was added, so that the edit above does not count towards the command.
    const size_t entries = s.store.editor(s.pageId)->getHistoryEntries().size();
    simplify->click();
    // Looked up by id: simplifying has to keep the node's identity and change only its points.
    const doc::Node* after = s.doc()->find(path->id());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->get("points")->size(), 2u);
    EXPECT_EQ(s.store.editor(s.pageId)->getHistoryEntries().size(), entries + 1);
    simplify->click(); // nothing left to simplify: no entry
    EXPECT_EQ(s.store.editor(s.pageId)->getHistoryEntries().size(), entries + 1);
}

TEST(PieMenu, ListsTheFamilyAroundThePointerAndPicks) {
    Screen s;
    // The screen is passed as the parent, so the menu does not outlive it.
    auto* pie = new tools::PieMenu(s.ix(), "shapes", s.screen.get());
    pie->popupAt(s.screen->mapToGlobal(QPoint(400, 300)));
    // The same six members as in the toolbar's list for this group.
    ASSERT_EQ(pie->items().size(), 6u);
    for (QToolButton* b : pie->items()) EXPECT_TRUE(b->isEnabled());
    QTest::mouseClick(pie->items()[1], Qt::LeftButton); // Ellipse
    EXPECT_EQ(s.ix().activeTool(), "ellipse");
    auto* marquee = new tools::PieMenu(s.ix(), "marquee", s.screen.get());
    marquee->popupAt(s.screen->mapToGlobal(QPoint(400, 300)));
    for (QToolButton* b : marquee->items()) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->toolTip(), "Not available yet");
    }
    // No item here can be picked, so the test closes the menu itself.
    marquee->close();
}

TEST(ToolBar, ARectangleDrawnAfterAClickOnTheToolbarIsOneEntry) {
    Screen s;
    QTest::mouseClick(s.bar().button("shapes"), Qt::LeftButton);
    QWidget* view = s.screen->canvasView();
    size_t before = s.doc()->nodes.size();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(200, 200));
    // Four moves of 25 across and 15 down, ending at (300, 260), where the button is released. The
    // steps in between must not leave nodes of their own.
    for (int i = 1; i <= 4; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(200 + 25 * i, 200 + 15 * i),
                         view->mapToGlobal(QPointF(200 + 25 * i, 200 + 15 * i)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 260));
    ASSERT_EQ(s.doc()->nodes.size(), before + 1);
    EXPECT_EQ(s.doc()->nodes.back()->kindName(), "rect");
    // Finishing the shape hands control back to select, and the toolbar's check has to follow.
    EXPECT_EQ(s.ix().activeTool(), "select");
    EXPECT_TRUE(s.bar().button("select")->isChecked());
}

} // namespace
