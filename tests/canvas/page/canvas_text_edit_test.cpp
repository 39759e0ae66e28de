// The in-place text editor on the real page canvas widget: edits started by a double-click
// or Enter, typed and moved through QTest key events, the clipboard, input-method events,
// the commit rules at the end, and its pixels against the canvas's own render of the text.

#include "canvas_interaction_support.h"

#include "canvas/page/canvas_text_editor.h"
#include "canvas/text/layout_measurer.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cmath>

namespace zuv::canvas {
namespace {

using namespace testing;

// The tests open an edit through the canvas view, then send keys and input-method events straight
// to the editor widget, and compare three things: the editor's buffer, the node's text in the page
// and the number of history entries. The buffer runs ahead into the page at once, while history
// gains an entry when the edit ends with a change. The fixture must install the measurer and
// reopen the page before a test starts, or node sizes would not match the editor's layout. The
// buffer and paste tests at the end need no widget at all.
doc::Json textNode(const std::string& id, double x, double y, const std::string& text,
                   doc::Json extra = doc::Json::object()) {
    // The size of 10 by 10 is a placeholder: TextEditor resets the size of text nodes to zero and
    // has the page measure them.
    doc::Json n = {{"id", id},   {"kind", "text"},  {"x", x},         {"y", y},
                   {"width", 10}, {"height", 10},   {"text", text},   {"fontSize", 32},
                   {"fill", "#202020"}, {"fontFamily", "'Noto Sans', sans-serif"}};
    // Copied last, so a key in extra replaces the default of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

// An editor whose page lays text out with the canvas's measurer, as the application's does.
struct TextEditor : Editor {
    // The base class has already opened the page by the time this body runs, so the measurer
    // arrives too late for that first layout and the page must be opened a second time.
    explicit TextEditor(doc::Json nodes) : Editor(std::move(nodes)) {
        store.setTextMeasurer(std::make_shared<CanvasTextMeasurer>());
        // Measure the text once with it, as opening a real page does (a text with a size of
        // its own would keep it).
        doc::PageDocument page = *doc();
        // with() yields a changed node, and the assignment puts it into this copy of the page; the
        // document being shown is not edited in place.
        for (doc::NodePtr& n : page.nodes)
            if (n->kind() == doc::NodeKind::Text) n = n->with({{"width", 0}, {"height", 0}});
        store.editPage(pageId, [&](doc::history::PageEditor& ed) {
            return ed.open(std::make_shared<doc::PageDocument>(page));
        });
        // Hands the canvas the reopened document, so that what it shows and hits has the measured
        // sizes.
        ix->showDocument(pageId, doc());
        settle(canvas);
        // A blinking caret would make grabbed images depend on the moment they were taken.
        editor()->setCaretBlinking(false);
    }
    CanvasTextEditor* editor() const { return ix->textEditor(); }
    // Goes through the current view, so it also fits zoomed and panned cases. It reads the node
    // anew on every call, because the size changes as text is typed.
    QPointF centreOf(const std::string& id) const {
        const doc::Node& n = node(id);
        return ix->toScreenPoint({n.x() + n.width() / 2, n.y() + n.height() / 2});
    }
    // The single click comes first, so the node is already selected when the double-click arrives.
    // QTest takes whole pixels, hence the rounding.
    void doubleClick(QPointF at) {
        click(at);
        QTest::mouseDClick(&view, Qt::LeftButton, {}, at.toPoint());
    }
    void type(const QString& s) { QTest::keyClicks(editor(), s); }
    void keyOnEditor(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(editor(), k, m); }
    // The text in the editor's buffer, as opposed to node(id).string("text"), which is what the
    // page holds; tests compare the two to see that the page follows.
    QString text() const { return editor()->buffer().text(); }
};

TEST(CanvasTextEdit, DoubleClickEditsTypingAndEscapeCommitsOneEntry) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "Hello")}));
    // Counted after the fixture has reopened the page, so later differences come from the edit
    // alone.
    const size_t before = e.entries();
    e.doubleClick(e.centreOf("t"));
    ASSERT_TRUE(e.editor()->isEditing());
    EXPECT_EQ(e.editor()->editingId(), std::optional<std::string>("t"));
    EXPECT_TRUE(e.editor()->isVisible());
    EXPECT_EQ(e.editor()->buffer().selectedText(), "Hello"); // typing would replace it
    // Drops the selection and puts the caret at the end, so the typing appends instead of
    // replacing "Hello".
    e.keyOnEditor(Qt::Key_End);
    e.type(" world");
    // Each keystroke is in the page already, uncommitted.
    EXPECT_EQ(e.node("t").string("text"), "Hello world");
    EXPECT_EQ(e.entries(), before);
    e.keyOnEditor(Qt::Key_Escape);
    EXPECT_FALSE(e.editor()->isEditing());
    EXPECT_FALSE(e.editor()->isVisible());
    EXPECT_EQ(e.node("t").string("text"), "Hello world");
    // Six keystrokes end up as a single entry.
    EXPECT_EQ(e.entries(), before + 1);
    EXPECT_EQ(e.selected(), std::vector<std::string>{"t"});
    // The node was measured again: wider than "Hello" alone.
    EXPECT_GT(e.node("t").width(), 150);
    // The entry undoes to the text before the edit.
    EXPECT_TRUE(e.store.editPage(e.pageId, [](doc::history::PageEditor& ed) -> Result<bool> {
        return ed.undo();
    }).ok());
    // One undo goes back past all the keystrokes, so the entry's starting state is the text before
    // the edit and not the last uncommitted one.
    EXPECT_EQ(e.node("t").string("text"), "Hello");
}

TEST(CanvasTextEdit, EnterOnASelectedTextStartsEditingAndAClickOutsideCommits) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "Hello"), rectNode("r", 500, 400, 80, 80, "#3366cc")}));
    const size_t before = e.entries();
    e.click(e.centreOf("t"));
    ASSERT_EQ(e.selected(), std::vector<std::string>{"t"});
    e.tap(Qt::Key_Return);
    ASSERT_TRUE(e.editor()->isEditing());
    // Nothing is deleted first: the edit opens with the whole text selected, so "Bye" replaces
    // "Hello".
    e.type("Bye");
    e.click({540, 440}); // on the rectangle: the edit ends, the click selects it
    EXPECT_FALSE(e.editor()->isEditing());
    EXPECT_EQ(e.node("t").string("text"), "Bye");
    EXPECT_EQ(e.entries(), before + 1);
    EXPECT_EQ(e.selected(), std::vector<std::string>{"r"});
}

TEST(CanvasTextEdit, CommitRulesOfTheEditsEnd) {
    // keys runs on a freshly opened edit with all of "Hello" selected. newEntries is the growth of
    // the history once the edit has ended.
    struct Case {
        const char* name;
        std::function<void(TextEditor&)> keys;
        std::optional<std::string> text; // none: the node is gone
        size_t newEntries;
    };
    const Case cases[] = {
        {"unchanged", [](TextEditor&) {}, "Hello", 0},
        {"typed and typed back", [](TextEditor& e) {
             // Without End the x would replace the selected word, and the Backspace would leave
             // nothing to compare with. This way the text returns to "Hello", and an edit with no
             // net change must add no entry.
             e.keyOnEditor(Qt::Key_End);
             e.type("x");
             e.keyOnEditor(Qt::Key_Backspace);
         }, "Hello", 0},
        {"emptied: removed as one entry", [](TextEditor& e) { e.keyOnEditor(Qt::Key_Backspace); },
         std::nullopt, 1},
        {"only spaces: removed", [](TextEditor& e) { e.type("   "); }, std::nullopt, 1},
        {"Ctrl+Enter ends it too", [](TextEditor& e) {
             e.type("New");
             // Ctrl ends the edit where plain Enter, in the next case, inserts a line break.
             e.keyOnEditor(Qt::Key_Return, Qt::ControlModifier);
         }, "New", 1},
        {"Enter is a line break", [](TextEditor& e) {
             e.keyOnEditor(Qt::Key_End);
             e.keyOnEditor(Qt::Key_Return);
             e.type("two");
         }, "Hello\ntwo", 1},
    };
    for (const Case& c : cases) {
        TextEditor e(doc::Json::array({textNode("t", 100, 100, "Hello")}));
        const size_t before = e.entries();
        e.doubleClick(e.centreOf("t"));
        ASSERT_TRUE(e.editor()->isEditing()) << c.name;
        c.keys(e);
        // The Ctrl+Enter case has ended its edit already; the others are still open and are ended
        // here.
        if (e.editor()->isEditing()) e.keyOnEditor(Qt::Key_Escape);
        // Uses find(), which gives null for a missing node, because two cases expect the node to
        // be removed.
        const doc::Node* n = e.doc()->find("t");
        if (c.text) {
            ASSERT_NE(n, nullptr) << c.name;
            EXPECT_EQ(n->string("text"), *c.text) << c.name;
        } else {
            EXPECT_EQ(n, nullptr) << c.name;
        }
        EXPECT_EQ(e.entries(), before + c.newEntries) << c.name;
    }
}

TEST(CanvasTextEdit, TheTextToolPlacesTypesAndCommitsOnePlacement) {
    TextEditor e(doc::Json::array({rectNode("dark", 400, 300, 300, 200, "#101828")}));
    const size_t before = e.entries();
    const size_t count = e.doc()->nodes.size();
    ASSERT_TRUE(e.ix->setActiveTool("text"));

    // A click on white page: black text, typed, Escape commits the placement as one entry.
    e.click({100, 120});
    ASSERT_TRUE(e.editor()->isEditing());
    // The tool picks the id of the new node, so it is copied here while the edit is open; it
    // identifies the text for the rest of the test.
    const std::string id = *e.editor()->editingId();
    e.type("Hello");
    e.keyOnEditor(Qt::Key_Escape);
    ASSERT_NE(e.doc()->find(id), nullptr);
    EXPECT_EQ(e.node(id).string("text"), "Hello");
    EXPECT_EQ(e.node(id).string("fill"), "#000000");
    EXPECT_EQ(e.node(id).x(), 100);
    EXPECT_GT(e.node(id).width(), 40); // measured
    EXPECT_EQ(e.entries(), before + 1);
    EXPECT_EQ(e.doc()->nodes.size(), count + 1);

    // Inside the dark rectangle's frame-less area the page is the backdrop; an empty edit
    // ended by a click elsewhere leaves nothing and no entry.
    ASSERT_TRUE(e.ix->setActiveTool("text"));
    e.click({200, 400});
    ASSERT_TRUE(e.editor()->isEditing());
    e.click({600, 100});
    EXPECT_EQ(e.entries(), before + 1);
    // The click outside may leave an edit open, as the text tool can place a new one; ending that
    // must not add an entry either.
    if (e.editor()->isEditing()) e.keyOnEditor(Qt::Key_Escape);
    EXPECT_EQ(e.entries(), before + 1);
    size_t texts = 0;
    for (const doc::NodePtr& n : e.doc()->nodes)
        texts += n->kind() == doc::NodeKind::Text;
    // The remaining text is "Hello"; the empty placements have left no node behind.
    EXPECT_EQ(texts, 1u);

    // A drag across makes a fixed-width text.
    ASSERT_TRUE(e.ix->setActiveTool("text"));
    // The horizontal extent of the drag, 300 - 100, becomes the box width of 200. The measured
    // width must then stay at 200 while the text wraps and the height grows.
    e.drag({100, 300}, {300, 310});
    ASSERT_TRUE(e.editor()->isEditing());
    const std::string fixed = *e.editor()->editingId();
    e.type("wrapping words in a box");
    e.keyOnEditor(Qt::Key_Escape);
    EXPECT_EQ(e.node(fixed).number("boxWidth", 0), 200);
    EXPECT_EQ(e.node(fixed).width(), 200);
    EXPECT_GT(e.node(fixed).height(), 60); // more than one line
    EXPECT_EQ(e.entries(), before + 2);

    // A press on an existing text with the tool edits it from the select tool.
    ASSERT_TRUE(e.ix->setActiveTool("text"));
    e.click(e.centreOf(id));
    ASSERT_TRUE(e.editor()->isEditing());
    // The same id shows that the press opened the existing text and did not place a new one over
    // it.
    EXPECT_EQ(*e.editor()->editingId(), id);
    // End works whether or not the edit opened with a selection, so the mark is appended and not
    // typed over the word.
    e.keyOnEditor(Qt::Key_End);
    e.type("!");
    e.keyOnEditor(Qt::Key_Escape);
    EXPECT_EQ(e.node(id).string("text"), "Hello!");
    EXPECT_EQ(e.entries(), before + 3);
}

TEST(CanvasTextEdit, CaretSelectionWordAndLineMoves) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "alpha beta gamma\nsecond line")}));
    e.doubleClick(e.centreOf("t"));
    ASSERT_TRUE(e.editor()->isEditing());
    // A reference, so the checks see the state after each key. Offsets in this text: alpha 0..5,
    // beta 6..10, gamma 11..16, the line break at 16, and the second line from 17.
    const TextEditBuffer& b = e.editor()->buffer();
    e.keyOnEditor(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(b.caret(), 0);
    e.keyOnEditor(Qt::Key_Right, Qt::ControlModifier);
    // Ctrl+Right stops at the end of a word, not at the start of the next: 5, then 10.
    EXPECT_EQ(b.caret(), 5);
    e.keyOnEditor(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(b.caret(), 10);
    // Moves back to the word's start at 6 with the anchor left at 10, which selects "beta".
    e.keyOnEditor(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(b.selectedText(), "beta");
    e.keyOnEditor(Qt::Key_Right); // collapses to the selection's end
    EXPECT_EQ(b.caret(), 10);
    EXPECT_FALSE(b.hasSelection());
    e.keyOnEditor(Qt::Key_End, Qt::ShiftModifier);
    // End stops at the line break at 16, so the second line stays out of the selection.
    EXPECT_EQ(b.selectedText(), " gamma");
    e.keyOnEditor(Qt::Key_Home);
    EXPECT_EQ(b.caret(), 0);
    // Down keeps the caret's x: under "alp" of the first line lies "sec" of the second.
    e.keyOnEditor(Qt::Key_Right);
    e.keyOnEditor(Qt::Key_Right);
    e.keyOnEditor(Qt::Key_Right);
    const double x = e.editor()->caretLine().x1();
    e.keyOnEditor(Qt::Key_Down);
    // The offset is given as a range, since it depends on glyph widths which offset of the second
    // line lies under the old x.
    EXPECT_GE(b.caret(), 17);
    EXPECT_LE(b.caret(), 21);
    EXPECT_NEAR(e.editor()->caretLine().x1(), x, 20);
    EXPECT_GT(e.editor()->caretLine().y1(), 20); // a line lower
    e.keyOnEditor(Qt::Key_Down); // past the last line: the end
    EXPECT_EQ(b.caret(), int(b.text().size()));
    e.keyOnEditor(Qt::Key_Up);
    // The first line ends at 16, so anything below 17 shows that the caret left the second line.
    EXPECT_LT(b.caret(), 17);
    e.keyOnEditor(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(b.selectedText(), b.text());
    // Shift+Left from the end of a selection shrinks it by one character.
    e.keyOnEditor(Qt::Key_Left, Qt::ShiftModifier);
    // Select-all leaves the anchor at the start and the caret at the end, so the shrinking takes
    // off the final "e".
    EXPECT_EQ(b.selectedText(), "alpha beta gamma\nsecond lin");
    e.keyOnEditor(Qt::Key_Escape);
}

TEST(CanvasTextEdit, ClickAndDragInsideTheEditorPlaceAndExtendTheCaret) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "abcdefgh")}));
    e.doubleClick(e.centreOf("t"));
    CanvasTextEditor* ed = e.editor();
    ASSERT_TRUE(ed->isEditing());
    // The caret's own point maps back to its offset, for every offset.
    for (int i = 0; i <= 8; ++i) {
        // The layout gives the caret in its own coordinates; localToWidget() brings it into the
        // widget's, which offsetAt() and mouse events use.
        const QLineF c = [&] {
            const QLineF l = ed->localToWidget().map(ed->layout()->caret(i));
            return l;
        }();
        EXPECT_EQ(ed->offsetAt(c.center()), i) << i;
    }
    const QPoint from = ed->localToWidget().map(ed->layout()->caret(2).center()).toPoint();
    const QPoint to = ed->localToWidget().map(ed->layout()->caret(6).center()).toPoint();
    QTest::mousePress(ed, Qt::LeftButton, {}, from);
    QTest::mouseMove(ed, to);
    // The event is built by hand to state that the left button is held during the move, which is
    // what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), ed->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(ed, &move);
    QTest::mouseRelease(ed, Qt::LeftButton, {}, to);
    // The press lands at offset 2 and the drag ends at 6, so the selection is the four characters
    // between them.
    EXPECT_EQ(ed->buffer().selectedText(), "cdef");
    e.keyOnEditor(Qt::Key_Escape);
}

TEST(CanvasTextEdit, UndoAndRedoInsideTheEdit) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "Hi")}));
    const size_t before = e.entries();
    e.doubleClick(e.centreOf("t"));
    e.keyOnEditor(Qt::Key_End);
    e.type(" there friend");
    // The typing splits into the steps " ", "there " and "friend", so three undos lead through "Hi
    // there " and "Hi " back to "Hi".
    e.keyOnEditor(Qt::Key_Z, Qt::ControlModifier); // the last word; a space ends its word
    EXPECT_EQ(e.text(), "Hi there ");
    e.keyOnEditor(Qt::Key_Z, Qt::ControlModifier);
    e.keyOnEditor(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.text(), "Hi");
    EXPECT_EQ(e.node("t").string("text"), "Hi"); // the page follows
    // Both redo shortcuts are covered: Ctrl+Shift+Z brings back the first step and Ctrl+Y the
    // second.
    e.keyOnEditor(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e.text(), "Hi ");
    e.keyOnEditor(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(e.text(), "Hi there ");
    // The page's history saw none of it.
    EXPECT_EQ(e.entries(), before);
    e.keyOnEditor(Qt::Key_Escape);
    // Undo steps inside the edit do not matter to the page: the net change is one entry.
    EXPECT_EQ(e.entries(), before + 1);
    EXPECT_EQ(e.node("t").string("text"), "Hi there ");
}

TEST(CanvasTextEdit, CopyCutAndPastePlainText) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "one two")}));
    e.doubleClick(e.centreOf("t"));
    e.keyOnEditor(Qt::Key_Home);
    // The word move stops at offset 3, before the space, so the copy is "one" and the later cut
    // leaves the space behind.
    e.keyOnEditor(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    e.keyOnEditor(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one");
    e.keyOnEditor(Qt::Key_End);
    e.keyOnEditor(Qt::Key_V, Qt::ControlModifier);
    // Pasting at the end inserts the word with no space added.
    EXPECT_EQ(e.text(), "one twoone");
    e.keyOnEditor(Qt::Key_Home);
    e.keyOnEditor(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    e.keyOnEditor(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(e.text(), " twoone");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one");
    e.keyOnEditor(Qt::Key_Escape);
    // The leading space survives the commit; text is not trimmed when the edit ends.
    EXPECT_EQ(e.node("t").string("text"), " twoone");
}

TEST(CanvasTextEdit, PastedInvalidUtf8IsReplacedNotDropped) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "ab")}));
    e.doubleClick(e.centreOf("t"));
    e.keyOnEditor(Qt::Key_End);
    auto* data = new QMimeData;
    // The length is passed explicitly because the data holds a NUL, where a plain C string would
    // end and lose the final w.
    data->setData("text/plain", QByteArray("x\xff\xfe" "y\r\nz\0w", 9));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    e.keyOnEditor(Qt::Key_V, Qt::ControlModifier);
    const QString t = e.text();
    EXPECT_TRUE(t.startsWith("abx")) << t.toStdString();
    EXPECT_TRUE(t.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_TRUE(t.endsWith("y\nzw")) << t.toStdString(); // CR LF is one break, NUL dropped
    e.keyOnEditor(Qt::Key_Escape);
    EXPECT_EQ(QString::fromStdString(e.node("t").string("text")), t);
}

TEST(CanvasTextEdit, AMegabyteOfPastedTextEndsCommitted) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "start")}));
    QString big;
    // 27 characters three times plus the line break make 82, so the loop stops after 12,788 lines
    // with 1,048,616 characters.
    const QString line = QString("lorem ipsum dolor sit amet ").repeated(3) + '\n';
    while (big.size() < 1024 * 1024)
        big += line;
    QGuiApplication::clipboard()->setText(big);
    const size_t before = e.entries();
    e.doubleClick(e.centreOf("t"));
    e.keyOnEditor(Qt::Key_End);
    e.keyOnEditor(Qt::Key_V, Qt::ControlModifier);
    // The 5 is "start", which stays in front because End dropped the selection before the paste.
    // The whole paste must arrive uncut.
    EXPECT_EQ(e.text().size(), big.size() + 5);
    e.type("!");
    EXPECT_TRUE(e.text().endsWith("!"));
    e.keyOnEditor(Qt::Key_Escape);
    EXPECT_EQ(e.entries(), before + 1);
    // The node stores UTF-8 bytes, hence the conversion before the sizes are compared; the 6 is
    // "start" and the typed mark.
    EXPECT_EQ(e.node("t").string("text").size(), size_t(big.toUtf8().size()) + 6);
    EXPECT_GT(e.node("t").height(), 10000); // measured: thousands of lines
}

TEST(CanvasTextEdit, InputMethodPreeditShowsInlineAndTheCommitIsInserted) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "ab")}));
    e.doubleClick(e.centreOf("t"));
    CanvasTextEditor* ed = e.editor();
    e.keyOnEditor(Qt::Key_End);
    e.keyOnEditor(Qt::Key_Left); // between a and b
    EXPECT_TRUE(ed->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(ed->inputMethodQuery(Qt::ImEnabled).toBool());
    const QRectF caretBefore = ed->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_FALSE(caretBefore.isEmpty());
    // Taken before composing, as the reference that shows the preedit really changes the drawing.
    const QImage plain = ed->grab().toImage();

    // Puts the input method's cursor after the two characters of "ni"; the length of 1 keeps it
    // visible, as zero would hide it.
    QList<QInputMethodEvent::Attribute> attrs{{QInputMethodEvent::Cursor, 2, 1}};
    QInputMethodEvent preedit(QStringLiteral("ni"), attrs);
    QApplication::sendEvent(ed, &preedit);
    EXPECT_EQ(ed->preedit(), "ni");
    EXPECT_EQ(e.text(), "ab"); // composition is not text yet
    EXPECT_EQ(e.node("t").string("text"), "ab");
    // Shown inline: the caret moved past the composition and the pixels changed.
    const QRectF caretComposing = ed->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_GT(caretComposing.x(), caretBefore.x() + 10);
    EXPECT_NE(ed->grab().toImage(), plain);
    EXPECT_EQ(ed->inputMethodQuery(Qt::ImSurroundingText).toString(), "ab");
    // The input method gets the buffer's text and caret without the composition, so the position
    // stays at 1 although the drawn caret has moved on.
    EXPECT_EQ(ed->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);

    QInputMethodEvent commit;
    // An event with a commit string and an empty preedit ends the composition and inserts the
    // result at the caret, between a and b.
    commit.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(ed, &commit);
    EXPECT_TRUE(ed->preedit().isEmpty());
    EXPECT_EQ(e.text(), "a你b");
    EXPECT_EQ(ed->buffer().caret(), 2);
    EXPECT_EQ(e.node("t").string("text"), "a你b");
    e.keyOnEditor(Qt::Key_Escape);
    EXPECT_EQ(e.node("t").string("text"), "a你b");
}

TEST(CanvasTextEdit, EndingWhileComposingDropsTheComposition) {
    TextEditor e(doc::Json::array({textNode("t", 100, 100, "ab")}));
    e.doubleClick(e.centreOf("t"));
    e.keyOnEditor(Qt::Key_End);
    QInputMethodEvent preedit(QStringLiteral("zhong"), {});
    QApplication::sendEvent(e.editor(), &preedit);
    // The composition was never in the buffer, so ending the edit leaves "ab" with no trace of it.
    e.keyOnEditor(Qt::Key_Escape);
    EXPECT_EQ(e.node("t").string("text"), "ab");
}

TEST(CanvasTextEdit, VerticalTextIsEditedInItsColumns) {
    TextEditor e(doc::Json::array({textNode("v", 100, 100, "AB\nC", {{"direction", "vertical"}, {"vertical", true}})}));
    e.doubleClick(e.centreOf("v"));
    CanvasTextEditor* ed = e.editor();
    ASSERT_TRUE(ed->isEditing());
    ASSERT_EQ(ed->layout()->kind(), TextEditLayout::Kind::Columns);
    e.keyOnEditor(Qt::Key_Home, Qt::ControlModifier);
    const QLineF top = ed->caretLine();
    // In columns the caret is a horizontal line, so its two ends share the same y.
    EXPECT_NEAR(top.y1(), top.y2(), 0.01); // a caret across the column
    e.keyOnEditor(Qt::Key_Down); // along the column
    EXPECT_EQ(ed->buffer().caret(), 1);
    EXPECT_GT(ed->caretLine().y1(), top.y1() + 20);
    e.keyOnEditor(Qt::Key_Left); // the next column lies to the left
    // Offsets are A 0, B 1, the break 2 and C 3. From below A the move keeps the height and lands
    // below C, which is the end of the text at 4.
    EXPECT_EQ(ed->buffer().caret(), 4);
    EXPECT_LT(ed->caretLine().x1(), top.x1() - 20);
    e.type("X");
    e.keyOnEditor(Qt::Key_Right);
    // The first column holds offsets 0 to 2, so any of them shows that Right went back to it.
    EXPECT_LE(ed->buffer().caret(), 2);
    e.keyOnEditor(Qt::Key_Escape);
    EXPECT_EQ(e.node("v").string("text"), "AB\nCX");
}

TEST(CanvasTextEdit, TextOnAPathIsEditedOnItsPlacedCharacters) {
    // A straight, level path keeps the expected caret simple: upright, and moving to the right
    // along the text.
    doc::Json path = {{"points", doc::Json::array({doc::Json::array({0, 80}), doc::Json::array({400, 80})})}};
    TextEditor e(doc::Json::array({textNode("p", 100, 100, "Hello", {{"width", 400}, {"height", 120}, {"textPath", path}})}));
    e.doubleClick(e.centreOf("p"));
    CanvasTextEditor* ed = e.editor();
    ASSERT_TRUE(ed->isEditing());
    ASSERT_EQ(ed->layout()->kind(), TextEditLayout::Kind::Path);
    e.keyOnEditor(Qt::Key_End);
    // Kept as a value, because the caret moves to the start before the two are compared.
    const QLineF end = ed->caretLine();
    e.keyOnEditor(Qt::Key_Home);
    const QLineF start = ed->caretLine();
    EXPECT_NEAR(start.x1(), start.x2(), 0.5); // across a level path
    EXPECT_GT(end.x1(), start.x1() + 40);
    e.type("X");
    e.keyOnEditor(Qt::Key_Escape);
    EXPECT_EQ(e.node("p").string("text"), "XHello");
}

// Mean absolute channel difference over `area` and the share of pixels differing by > 96.
std::pair<double, double> difference(const QImage& a, const QImage& b, QRect area) {
    // Each pixel contributes the largest of its three channel differences. An empty area gives
    // zeros, as the division is by at least 1.
    double sum = 0, far = 0, count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            const int d = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                    std::abs(p.blue() - q.blue())});
            sum += d;
            far += d > 96;
            ++count;
        }
    return {sum / std::max(1.0, count), far / std::max(1.0, count)};
}

// Counts pixels with a grey value below 100. The text's #202020 is 32, so glyphs count, while the
// light page and faint antialiased edges do not.
int darkPixels(const QImage& img, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(img.pixel(x, y)) < 100;
    return n;
}

TEST(CanvasTextEdit, TheEditorLooksLikeTheRenderedTextAtTheZoomAndRotation) {
    // The view is set before the edit opens, and extra is merged into the node, so each case
    // checks the editor's drawing under one combination of camera and text style.
    struct Case {
        const char* name;
        viewport::View view;
        doc::Json extra;
    };
    const Case cases[] = {
        {"zoom 1", {1, 0, 0}, doc::Json::object()},
        {"zoom 2, rotated 30 degrees, letter spaced", {2, -100, -80}, {{"rotation", 30}, {"letterSpacing", 3}}},
        {"centred lines in a fixed width", {1.5, -50, -40}, {{"boxWidth", 260}, {"align", "center"}, {"lineHeight", 1.6}}},
    };
    for (const Case& c : cases) {
        TextEditor e(doc::Json::array({textNode("t", 120, 120, "Edit Me\nin place", c.extra)}));
        e.ix->setView(c.view);
        settle(e.canvas);
        const doc::Node& n = e.node("t");
        // The node's box with 20 page units around it, mapped to the view and widened by 60 pixels
        // to leave room for rotated corners. It is clipped to the view because the images hold
        // nothing beyond it.
        const QRect area = QRectF(e.ix->toScreenPoint({n.x() - 20, n.y() - 20}),
                                  e.ix->toScreenPoint({n.x() + n.width() + 20, n.y() + n.height() + 20}))
                               .normalized()
                               .toAlignedRect()
                               .adjusted(-60, -60, 60, 60) &
                           e.view.rect();
        // Selection marks would show in one image and not in the other, so the selection is
        // cleared before both grabs.
        e.ix->setSelection({});
        settle(e.canvas);
        const QImage rendered = e.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Guards the comparison below: two blank images would also match.
        ASSERT_GT(darkPixels(rendered, area), 200) << c.name;

        e.doubleClick(e.centreOf("t"));
        ASSERT_TRUE(e.editor()->isEditing()) << c.name;
        // Opening the edit must not change the node's size, so the layout in the editor and the
        // page's measurement have to agree exactly.
        EXPECT_EQ(e.node("t").width(), e.editor()->layout()->size().width) << c.name;
        EXPECT_EQ(e.node("t").height(), e.editor()->layout()->size().height) << c.name;
        e.keyOnEditor(Qt::Key_Home, Qt::ControlModifier); // no selection band
        e.ix->setSelection({});
        settle(e.canvas);
        // The stage hides the node: what shows is the editor's drawing.
        const QImage stageOnly = e.canvas.frame().convertToFormat(QImage::Format_RGB32);
        // Dark pixels in the stage's own frame would mean that the text is drawn twice, which the
        // comparison of the full view could miss.
        EXPECT_LT(darkPixels(stageOnly, area), 5) << c.name;
        const QImage editing = e.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto [mean, far] = difference(rendered, editing, area);
        // The two limits complement each other: the mean catches a slight shift of all the text,
        // the share of far-off pixels a few glyphs that are badly placed.
        EXPECT_LT(mean, 2.0) << c.name;
        EXPECT_LT(far, 0.01) << c.name;
        QDir().mkpath(ZUV_SCREENSHOT_DIR);
        // c must stay a reference into the array, since its address gives the case's index and so
        // the file name.
        const QString shot = QString(ZUV_SCREENSHOT_DIR) + "/text-edit-" + QString::number(&c - cases);
        editing.save(shot + "-editing.png");
        rendered.save(shot + "-rendered.png");
        e.keyOnEditor(Qt::Key_Escape);
    }
}

TEST(TextEditBuffer, GraphemesWordsAndLimits) {
    // Offsets count UTF-16 units: a is 0, the emoji takes 1 and 2, and the next letter starts at
    // 3.
    TextEditBuffer b(QStringLiteral("a😀é b"));
    b.setCaret(0);
    b.setCaret(b.nextGrapheme(0));
    EXPECT_EQ(b.caret(), 1);
    b.setCaret(b.nextGrapheme(1)); // a surrogate pair is one step
    EXPECT_EQ(b.caret(), 3);
    b.setCaret(2); // inside the pair: snapped back
    EXPECT_EQ(b.caret(), 1);
    TextEditBuffer combining(QString("e") + QChar(0x301) + "x");
    combining.setCaret(0);
    EXPECT_EQ(combining.nextGrapheme(0), 2); // e + combining acute
    // Deletes the whole grapheme, the letter with its accent, and not just one unit.
    EXPECT_TRUE(combining.deleteForward());
    EXPECT_EQ(combining.text(), "x");

    TextEditBuffer words(QStringLiteral("  foo_bar, baz  "));
    // foo_bar covers 2..9 and baz 11..14. The underscore belongs to the word, while the comma and
    // spaces are skipped in both directions.
    EXPECT_EQ(words.nextWordEnd(0), 9);
    EXPECT_EQ(words.nextWordEnd(9), 14);
    EXPECT_EQ(words.previousWordStart(16), 11);
    EXPECT_EQ(words.previousWordStart(11), 2);
    words.selectWordAt(4);
    EXPECT_EQ(words.selectedText(), "foo_bar");

    // There is room for two units, so "ab" goes in and the rest is cut. insert() reports true when
    // some of the text fits, and false once the buffer is full.
    TextEditBuffer full(QString(kMaxEditTextLength - 2, 'x'));
    EXPECT_TRUE(full.insert(QStringLiteral("abcdef")));
    EXPECT_EQ(full.text().size(), kMaxEditTextLength);
    EXPECT_TRUE(full.text().endsWith("ab"));
    EXPECT_FALSE(full.insert(QStringLiteral("more")));
    // A cut that would split a surrogate pair leaves the pair out.
    TextEditBuffer edge(QString(kMaxEditTextLength - 1, 'x'));
    // One unit is free and the emoji needs two. Half a pair would be invalid text, so nothing is
    // inserted and the result is false.
    EXPECT_FALSE(edge.insert(QStringLiteral("😀")));
    EXPECT_EQ(edge.text().size(), kMaxEditTextLength - 1);
}

TEST(TextEditBuffer, PastedBytes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    // Rows with an embedded NUL give their length, or the bytes would end there. Malformed input
    // keeps its valid neighbours: after the stray lead byte the "(" survives, and the truncated
    // two-byte sequence becomes two replacement characters.
    const Case cases[] = {
        {"plain", "hello", "hello"},
        {"line ends", "a\r\nb\rc\n", "a\nb\nc\n"},
        {"controls dropped, tab kept", QByteArray("a\x01\x1b\tb\x7f", 6), "a\tb"},
        {"NUL dropped", QByteArray("a\0b", 3), "ab"},
        {"invalid bytes replaced", "a\xc3(b", QString("a") + QChar(0xfffd) + "(b"},
        {"truncated sequence", "ok\xe4\xbd", QString("ok") + QString(2, QChar(0xfffd))},
        {"overlong encoding", "\xc0\xaf", QString(2, QChar(0xfffd))},
        {"CJK", "\xe4\xbd\xa0\xe5\xa5\xbd", QStringLiteral("你好")},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pastedText(c.bytes), c.expected) << c.name;
}

} // namespace
} // namespace zuv::canvas
