/*
 * Runs a TextEditController against a fake document that logs what it is asked to do, so a test
 * can check both the returned outcome and the exact order of the writes. An edit goes from
 * beginTextEdit through updateTextEdit to endTextEdit, which compares the final text with the text
 * at the start and picks the outcome. For a node that was just placed, the placement's callbacks
 * take over the final commit or removal, and they write to the same log.
 */
#include "canvas/text/text_edit.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace zuv::canvas;

namespace {

// Records what the edit asked of the document, in order.
class RecordingDocument final : public TextEditDocument {
  public:
    // Current text by node id. A missing key stands for a node that does not exist, which makes
    // beginTextEdit refuse.
    std::map<std::string, QString> texts;
    std::vector<std::string> log;

    std::optional<QString> textOf(const std::string& id) const override {
        auto it = texts.find(id);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    // Overwrites the stored text as well, so during an edit textOf already returns the typed text.
    // The starting text must therefore be remembered elsewhere to tell Unchanged from Committed.
    void updateUncommittedText(const std::string& id, const QString& text) override {
        texts[id] = text;
        log.push_back("update " + id + " '" + text.toStdString() + "'");
    }
    void commitText(const std::string& id, const QString& text, const std::string& label) override {
        log.push_back("commit " + id + " '" + text.toStdString() + "' " + label);
    }
    void removeNode(const std::string& id, const std::string& label) override {
        texts.erase(id);
        log.push_back("remove " + id + " " + label);
    }
};

using Log = std::vector<std::string>;

} // namespace

TEST(TextEdit, CommitRules) {
    struct Case {
        const char* name;
        // True hands placement callbacks to the edit; no "commit" or "remove" entry is expected in
        // those rows.
        bool placedNow;
        std::vector<QString> typed; // updates during the edit
        QString final;
        TextEditOutcome outcome;
        Log log;
    };
    const std::string label = kTextEditHistoryLabel;
    // Each row starts from a node "t" that holds "Hello". With "Hello!" typed and "Hello" as the
    // final text, a second update is expected because the document still shows "Hello!", but no
    // commit, since the text equals the one at the start.
    const Case cases[] = {
        {"unchanged text commits nothing", false, {}, "Hello", TextEditOutcome::Unchanged, {}},
        {"typed and typed back: the node shows its text again",
         false,
         {"Hello!", "Hello"},
         "Hello",
         TextEditOutcome::Unchanged,
         {"update t 'Hello!'", "update t 'Hello'"}},
        {"ended on other text than last typed",
         false,
         {"Hello!"},
         "Hello",
         TextEditOutcome::Unchanged,
         {"update t 'Hello!'", "update t 'Hello'"}},
        {"changed text is one history entry",
         false,
         {"Hell", "Help"},
         "Help",
         TextEditOutcome::Committed,
         {"update t 'Hell'", "update t 'Help'", "commit t 'Help' " + label}},
        {"only whitespace removes the node",
         false,
         {"  "},
         " \n\t ",
         TextEditOutcome::Removed,
         {"update t '  '", "remove t " + label}},
        {"empty removes the node", false, {}, "", TextEditOutcome::Removed, {"remove t " + label}},
        {"new node: typed text uses the placement's commit",
         true,
         {"Hi"},
         "Hi",
         TextEditOutcome::PlacementCommitted,
         {"update t 'Hi'", "placement commit"}},
        {"new node: unchanged text is still committed",
         true,
         {},
         "Hello",
         TextEditOutcome::PlacementCommitted,
         {"placement commit"}},
        {"new node: ended with text not yet written",
         true,
         {},
         "Typed",
         TextEditOutcome::PlacementCommitted,
         {"update t 'Typed'", "placement commit"}},
        {"new node: whitespace rolls the placement back",
         true,
         {" "},
         " ",
         TextEditOutcome::RolledBack,
         {"update t ' '", "placement cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDocument doc;
        doc.texts["t"] = "Hello";
        TextEditController edit(doc);
        std::optional<TextEditPlacement> placement;
        // Both callbacks log into the document's list, which lets a row require that the last text
        // update comes before the placement commit.
        if (c.placedNow)
            placement = TextEditPlacement{[&] { doc.log.push_back("placement commit"); },
                                          [&] { doc.log.push_back("placement cancel"); }};
        ASSERT_TRUE(edit.beginTextEdit("t", placement));
        EXPECT_EQ(edit.getEditingTextId(), std::optional<std::string>("t"));
        EXPECT_TRUE(edit.isHiddenWhileEditing("t"));
        for (const QString& text : c.typed)
            edit.updateTextEdit(text);
        EXPECT_EQ(edit.endTextEdit(c.final), c.outcome);
        EXPECT_EQ(doc.log, c.log);
        // The edit must be over after each outcome, including removal and rollback.
        EXPECT_EQ(edit.getEditingTextId(), std::nullopt);
        EXPECT_FALSE(edit.isHiddenWhileEditing("t"));
    }
}

// A refused begin leaves the controller idle: the update is dropped before it reaches the
// document, and the end reports NotEditing.
TEST(TextEdit, NoEditWithoutANodeAndNothingAfterTheEnd) {
    RecordingDocument doc;
    TextEditController edit(doc);
    EXPECT_FALSE(edit.beginTextEdit("missing"));
    EXPECT_EQ(edit.getEditingTextId(), std::nullopt);
    edit.updateTextEdit("ignored");
    EXPECT_EQ(edit.endTextEdit("ignored"), TextEditOutcome::NotEditing);
    EXPECT_TRUE(doc.log.empty());
}

TEST(TextEdit, BeginningAnotherEditEndsTheFirstWithItsLastText) {
    RecordingDocument doc;
    doc.texts["a"] = "A";
    doc.texts["b"] = "B";
    TextEditController edit(doc);
    ASSERT_TRUE(edit.beginTextEdit("a"));
    edit.updateTextEdit("A2");
    // No final text is passed for "a" here, so the last updated text, "A2", is committed. It is
    // already in the document, hence a single update in the log.
    ASSERT_TRUE(edit.beginTextEdit("b"));
    EXPECT_EQ(edit.getEditingTextId(), std::optional<std::string>("b"));
    EXPECT_EQ(doc.log, (Log{"update a 'A2'", "commit a 'A2' editor.annotation.change"}));
    EXPECT_EQ(edit.endTextEdit("B"), TextEditOutcome::Unchanged);
}
