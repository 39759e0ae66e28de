/*
 * Drives the text field that lies over a canvas node with real key, focus and input-method events,
 * and judges it by what reaches the document. A test calls begin with a node and a viewport,
 * types, and ends the edit by a key, a loss of focus or finish. Each edit travels from the field
 * through the controller to a recording document, whose log gives the exact order of updates and
 * the closing commit or removal. The node's id has to be known to that document, or no edit
 * starts.
 */
#include "text/text_overlay_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <vector>

using namespace zuv;
using canvas::TextEditOutcome;

namespace {

class RecordingDocument final : public canvas::TextEditDocument {
  public:
    std::map<std::string, QString> texts;
    std::vector<std::string> log;

    // An unknown id gives no text, which is how the last test makes begin refuse.
    std::optional<QString> textOf(const std::string& id) const override {
        auto it = texts.find(id);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    void updateUncommittedText(const std::string& id, const QString& text) override {
        texts[id] = text;
        log.push_back("update " + text.toStdString());
    }
    // Only logs, because the updates sent while typing have already put the text into texts.
    void commitText(const std::string&, const QString& text, const std::string& label) override {
        log.push_back("commit " + text.toStdString() + " " + label);
    }
    void removeNode(const std::string& id, const std::string& label) override {
        texts.erase(id);
        log.push_back("remove " + label);
    }
};

// Entries in extra are applied last, so they replace a default of the same name or add a new
// property. The id "t" has to match the one the fixture puts in its document.
doc::NodePtr textNode(const std::string& text, doc::Json extra = doc::Json::object()) {
    doc::Json j = {{"id", "t"},    {"kind", "text"}, {"x", 100},
                   {"y", 50},      {"width", 200},   {"height", 40},
                   {"text", text}, {"fontSize", 20}, {"fill", "#ff0000"}};
    for (auto& [k, v] : extra.items())
        j[k] = v;
    return doc::Node::make(j);
}

// The order of the members matters: the controller needs the document, and the editor needs the
// controller and the stage. Destruction runs backwards, so the child widgets leave the stage
// before it goes and it does not try to delete them itself.
struct Fixture {
    QWidget stage;
    QLineEdit elsewhere{&stage}; // something else to take focus
    RecordingDocument document;
    canvas::TextEditController controller{document};
    shell::TextOverlayEditor editor{controller, &stage};

    Fixture() {
        stage.resize(800, 600);
        elsewhere.setGeometry(0, 560, 100, 30);
        document.texts["t"] = "Hello";
        // Keyboard focus can move between the children only in a shown window, and the focus case
        // depends on that.
        stage.show();
        (void)QTest::qWaitForWindowExposed(&stage);
    }
};

} // namespace

TEST(TextOverlayEditor, SitsOnTheNodeInItsStyleAtTheZoom) {
    Fixture f;
    ASSERT_NE(textNode("Hello"), nullptr);
    // The viewport is x offset, y offset and zoom. At zoom 2 the lengths double as well: width 200
    // gives at least 400, font size 20 gives 40 and letter spacing 2 gives 4.
    ASSERT_TRUE(f.editor.begin(textNode("Hello", {{"letterSpacing", 2}}), {10, 20, 2}));
    EXPECT_TRUE(f.editor.isVisible());
    EXPECT_TRUE(f.editor.isEditing());
    EXPECT_EQ(f.controller.getEditingTextId(), std::optional<std::string>("t"));
    EXPECT_EQ(f.editor.pos(), QPoint(210, 120)); // 100 x 2 + 10, 50 x 2 + 20
    EXPECT_GE(f.editor.width(), 400);
    EXPECT_EQ(f.editor.font().pixelSize(), 40);
    EXPECT_DOUBLE_EQ(f.editor.font().letterSpacing(), 4);
    EXPECT_EQ(f.editor.toPlainText(), "Hello");
    EXPECT_EQ(f.editor.textCursor().selectedText(), "Hello"); // typing replaces it
    EXPECT_TRUE(f.document.log.empty());                      // showing the text is no edit

    // Moving the viewport during an edit places and scales the open field again, without a new
    // begin.
    f.editor.setViewport({0, 0, 1});
    EXPECT_EQ(f.editor.pos(), QPoint(100, 50));
    EXPECT_EQ(f.editor.font().pixelSize(), 20);

    // The field draws the text in the node's colour over a transparent background.
    QTest::keyClick(&f.editor, Qt::Key_End); // no selection highlight
    const QImage shot = f.editor.grab().toImage();
    int red = 0, opaqueOther = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            QColor c = shot.pixelColor(x, y);
            // Smooth glyph edges blend red with the background, so exact red would be too strict.
            // Clear red counts as text, reddish or partly transparent pixels are tolerated, and an
            // opaque pixel of another colour means that something besides the text was painted.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++red;
            else if (c.alpha() == 255 && !(c.red() > 150 && c.green() < 150))
                ++opaqueOther;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(opaqueOther, 0) << "only the text is painted";
}

TEST(TextOverlayEditor, TypingWritesUpdatesAndEndingCommits) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> end;
    };
    // Escape keeps the typed text just as the other two do; it does not cancel the edit.
    const Case cases[] = {
        {"Escape", [](Fixture& f) { QTest::keyClick(&f.editor, Qt::Key_Escape); }},
        {"Ctrl+Enter",
         [](Fixture& f) { QTest::keyClick(&f.editor, Qt::Key_Return, Qt::ControlModifier); }},
        {"focus elsewhere", [](Fixture& f) { f.elsewhere.setFocus(Qt::MouseFocusReason); }},
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.editor.begin(textNode("Hello"), {0, 0, 1}));
        // Editing starts with the whole text selected, so without this key the "!" would replace
        // "Hello".
        QTest::keyClick(&f.editor, Qt::Key_End);
        QTest::keyClicks(&f.editor, "!?");
        QTest::keyClick(&f.editor, Qt::Key_Return); // a plain Enter is a new paragraph
        QTest::keyClicks(&f.editor, "x");
        c.end(f);
        EXPECT_FALSE(f.editor.isEditing()) << c.name;
        EXPECT_FALSE(f.editor.isVisible()) << c.name;
        // There is one update per keystroke and a single commit at the end. Ending also hides the
        // field, and that must not commit a second time.
        EXPECT_EQ(f.document.log,
                  (std::vector<std::string>{"update Hello!", "update Hello!?", "update Hello!?\n",
                                            "update Hello!?\nx",
                                            "commit Hello!?\nx editor.annotation.change"}))
            << c.name;
        EXPECT_EQ(f.controller.getEditingTextId(), std::nullopt) << c.name;
    }
}

TEST(TextOverlayEditor, InputMethodCompositionIsNotTextUntilCommitted) {
    Fixture f;
    ASSERT_TRUE(f.editor.begin(textNode("Hello"), {0, 0, 1}));
    QTest::keyClick(&f.editor, Qt::Key_End);
    EXPECT_TRUE(f.editor.testAttribute(Qt::WA_InputMethodEnabled));

    // This event carries only composition text, which the widget displays without adding it to its
    // document. It therefore must not appear in the plain text or cause an update.
    QInputMethodEvent compose("zhong", {});
    QApplication::sendEvent(&f.editor, &compose);
    EXPECT_EQ(f.editor.toPlainText(), "Hello");
    EXPECT_TRUE(f.document.log.empty()) << "composition text reached the document";
    // Candidate windows open at the caret, inside the field.
    const QRect caret = f.editor.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The field's rectangle is widened by one pixel on each side, so a caret right at the edge
    // still counts as inside.
    EXPECT_TRUE(f.editor.rect().adjusted(-1, -1, 1, 1).contains(caret.center()));

    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("中文"));
    QApplication::sendEvent(&f.editor, &commit);
    EXPECT_EQ(f.editor.toPlainText(), QString::fromUtf8("Hello中文"));
    // Both characters arrive in one commit string and give one update, unlike typed keys.
    ASSERT_EQ(f.document.log.size(), 1u);
    EXPECT_EQ(f.document.log[0], "update Hello中文");
    EXPECT_EQ(f.editor.finish(), TextEditOutcome::Committed);
}

TEST(TextOverlayEditor, EmptyTextRemovesOrRollsBack) {
    {
        Fixture f;
        ASSERT_TRUE(f.editor.begin(textNode("Hello"), {0, 0, 1}));
        QTest::keyClick(&f.editor, Qt::Key_Delete); // the whole text is selected
        // Spaces alone count as empty text, so ending here removes the node instead of committing
        // blanks.
        QTest::keyClicks(&f.editor, "   ");
        EXPECT_EQ(f.editor.finish(), TextEditOutcome::Removed);
        EXPECT_EQ(f.document.log.back(), "remove editor.annotation.change");
    }
    {
        Fixture f;
        f.document.texts["t"] = "";
        bool rolledBack = false;
        // The second callback is the one expected to run when a freshly placed node is left empty;
        // the first does nothing here.
        canvas::TextEditPlacement placement{[] {}, [&] { rolledBack = true; }};
        ASSERT_TRUE(f.editor.begin(textNode(""), {0, 0, 1}, placement));
        QTest::keyClick(&f.editor, Qt::Key_Escape);
        EXPECT_TRUE(rolledBack);
    }
    {
        Fixture f; // not a text node of the document: nothing starts
        // With no text under the node's id, begin returns false and the field stays hidden. A
        // finish after that reports that there was no edit to end.
        f.document.texts.clear();
        EXPECT_FALSE(f.editor.begin(textNode("Hello"), {0, 0, 1}));
        EXPECT_FALSE(f.editor.isVisible());
        EXPECT_EQ(f.editor.finish(), TextEditOutcome::NotEditing);
    }
}
