// The history panel driven as a user would: entries newest first with the current one
// checked and the redo branch dimmed, clicks that jump, the Undo and Redo buttons, and the
// Versions tab over a versions hook.
#include "document/history/page_editor.h"
#include "history/history_panel.h"
#include "i18n/localisation.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::shell;

namespace {

doc::DocumentPtr page() {
    doc::PageDocument d = doc::createDocument(400, 300).value();
    d.nodes.push_back(doc::Node::make({{"id", "a"}, {"kind", "rect"}, {"x", 0}, {"y", 0},
                                       {"width", 10}, {"height", 10}}));
    return std::make_shared<const doc::PageDocument>(std::move(d));
}

class HistoryPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        l10n_ = new Localisation(resourceModuleLoader());
        setLocalisationInstance(l10n_);
        activate("en");
    }
    void TearDown() override {
        setLocalisationInstance(nullptr);
        delete l10n_;
    }
    void activate(const QString& locale) {
        bool done = false;
        l10n_->activate(locale, true, [&](bool, const QString&) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    static QStringList texts(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    Localisation* l10n_ = nullptr;
};

TEST_F(HistoryPanelTest, ListsEntriesNewestFirstAndJumpsOnClick) {
    doc::history::PageEditor editor(page());
    editor.updateNode("a", {{"x", 5}}, {true, "editor.history.entry.transform"});
    editor.updateNode("a", {{"fill", "#ff0000"}}, {true, "AI: Build layout"});
    HistoryPanel panel;
    panel.resize(320, 400);
    panel.setEditor(&editor);
    panel.setActions({[&] { return editor.undo(); }, [&] { return editor.redo(); }, {}, {},
                      [&](int index) { editor.jumpToHistory(index); }});
    panel.show();
    auto* list = panel.findChild<QListWidget*>("historyEntries");
    ASSERT_TRUE(list);
    EXPECT_EQ(texts(list), (QStringList{"2  AI: Build layout  ✓", "1  Transform", "★  Open"}));
    auto* undo = panel.findChild<QPushButton*>("historyUndo");
    auto* redo = panel.findChild<QPushButton*>("historyRedo");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    // Clicking the first entry goes back to it; the two after it become the redo branch.
    QListWidgetItem* open = list->item(2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(open).center());
    EXPECT_EQ(editor.getCurrentHistoryIndex(), 0);
    EXPECT_EQ(editor.doc()->find("a")->x(), 0);
    EXPECT_EQ(list->item(0)->data(Qt::UserRole + 1).toString(), "future");
    EXPECT_EQ(list->item(2)->text(), "★  Open  ✓");
    EXPECT_NE(list->item(0)->foreground().color(), list->item(2)->foreground().color());
    EXPECT_FALSE(undo->isEnabled());
    QTest::mouseClick(redo, Qt::LeftButton);
    EXPECT_EQ(editor.getCurrentHistoryIndex(), 1);
    EXPECT_EQ(editor.doc()->find("a")->x(), 5);

    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    panel.grab().save(QString(ZUV_SCREENSHOT_DIR) + "/history-panel.png");
}

TEST_F(HistoryPanelTest, EmptyHistoryAndChineseLabels) {
    HistoryPanel panel;
    panel.show();
    auto* empty = panel.findChild<QLabel*>("historyEmpty");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No history yet");
    EXPECT_FALSE(panel.findChild<QPushButton*>("historyUndo")->isEnabled());

    activate("zh");
    doc::history::PageEditor editor(page());
    editor.updateNode("a", {{"x", 5}}, {true, "editor.history.entry.delete"});
    panel.setEditor(&editor);
    panel.setActions({[&] { return editor.undo(); }, [&] { return editor.redo(); }, {}, {}, {}});
    auto* list = panel.findChild<QListWidget*>("historyEntries");
    EXPECT_EQ(list->item(0)->text(), "1  删除  ✓");
    EXPECT_EQ(panel.findChild<QPushButton*>("historyUndo")->text(), "撤销");
}

TEST_F(HistoryPanelTest, VersionsTabSavesNamesDeletesAndRestores) {
    std::vector<ProjectVersion> versions;
    std::vector<std::string> restored;
    VersionHooks hooks;
    hooks.list = [&] { return versions; };
    hooks.save = [&](const QString& name) {
        ProjectVersion v;
        v.id = "ver-" + std::to_string(versions.size());
        v.name = name.isEmpty() ? "Untitled version" : name.toStdString();
        v.createdAt = QDateTime::currentMSecsSinceEpoch();
        versions.insert(versions.begin(), v);
        return true;
    };
    hooks.remove = [&](const std::string& id) {
        std::erase_if(versions, [&](const ProjectVersion& v) { return v.id == id; });
        return true;
    };
    hooks.restore = [&](const ProjectVersion& v) { restored.push_back(v.id); };

    HistoryPanel panel;
    panel.resize(360, 420);
    panel.show();
    EXPECT_FALSE(panel.findChild<QTabWidget*>("historyTabs")->isVisible());
    panel.setVersionHistory(true, hooks);
    auto* tabs = panel.findChild<QTabWidget*>("historyTabs");
    ASSERT_TRUE(tabs->isVisible());
    EXPECT_EQ(tabs->tabText(0), "Actions");
    EXPECT_EQ(tabs->tabText(1), "Versions");
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(panel.findChild<QLabel*>("versionsEmpty")->isVisible());

    auto* name = panel.findChild<QLineEdit*>("versionName");
    EXPECT_EQ(name->placeholderText(), "Name current version…");
    QTest::keyClicks(name, "  Before review ");
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClicks(name, "thrown away");
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_TRUE(name->text().isEmpty());
    QTest::mouseClick(panel.findChild<QPushButton*>("versionSave"), Qt::LeftButton);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[1].name, "Before review");
    EXPECT_EQ(versions[0].name, "Untitled version");
    auto* list = panel.findChild<QListWidget*>("versionList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_FALSE(panel.findChild<QLabel*>("versionsEmpty")->isVisible());

    auto rowButton = [&](int row, const char* objectName) {
        return list->itemWidget(list->item(row))->findChild<QPushButton*>(objectName);
    };
    QTest::mouseClick(rowButton(1, "versionRestore"), Qt::LeftButton);
    EXPECT_EQ(restored, (std::vector<std::string>{"ver-0"}));
    QTest::mouseClick(rowButton(0, "versionDelete"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }, 2000));
    EXPECT_EQ(versions.size(), 1u);

    panel.setVersionHistory(false);
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_TRUE(panel.findChild<QListWidget*>("historyEntries")->parentWidget()->isVisible());
}

TEST(VersionTime, TodayShowsTheClockElseTheDay) {
    QDateTime now(QDate(2027, 1, 4), QTime(18, 30));
    QDateTime morning(QDate(2027, 1, 4), QTime(9, 5));
    QDateTime earlier(QDate(2026, 12, 30), QTime(14, 0));
    EXPECT_EQ(versionTimeText(morning.toMSecsSinceEpoch(), now.toMSecsSinceEpoch()), "09:05");
    QString other = versionTimeText(earlier.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
    EXPECT_TRUE(other.contains("30") && other.contains("14:00")) << other.toStdString();
}

} // namespace
