// Crash safety for real: the crash driver is started, killed with SIGKILL, and started
// again; the profile and the files must hold what was reported saved.

#include "library_test_support.h"

#include "document/file/open.h"

#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <signal.h>

namespace zuv::shell {
namespace {

using namespace testing;

class Driver {
  public:
    explicit Driver(QStringList args) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(ZUV_CRASH_DRIVER), args);
    }
    ~Driver() { kill(); }
    bool started() { return process_.waitForStarted(10000); }
    // The last "SAVED <n>" line's n once some line reports at least `atLeast`; -1 on timeout.
    int waitSaved(int atLeast, int timeoutMs = 20000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            process_.waitForReadyRead(50);
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith("SAVED ")) last_ = line.mid(6).toInt();
                if (line.startsWith("ERROR")) ADD_FAILURE() << line.toStdString();
            }
            if (last_ >= atLeast) return last_;
            if (process_.state() == QProcess::NotRunning) break;
        }
        return -1;
    }
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }
    QString runToEnd() {
        process_.waitForFinished(30000);
        return QString::fromUtf8(process_.readAllStandardOutput()).trimmed();
    }
    bool killedBySignal() const { return process_.exitStatus() == QProcess::CrashExit; }

  private:
    QProcess process_;
    int last_ = -1;
};

class CrashSafety : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString profile() const { return dir.path() + "/profile"; }
};

TEST_F(CrashSafety, AKilledEditorsEditsComeBackAtTheNextStart) {
    int savedNodes = -1;
    {
        Driver editor({"edit", profile()});
        ASSERT_TRUE(editor.started());
        savedNodes = editor.waitSaved(5);
        ASSERT_GE(savedNodes, 5);
        editor.kill();
        EXPECT_TRUE(editor.killedBySignal());
    }
    Driver again({"recover", profile()});
    ASSERT_TRUE(again.started());
    const QString out = again.runToEnd();
    ASSERT_TRUE(out.startsWith("RESTORED ")) << out.toStdString();
    // Everything reported saved is back; edits after the last write may be lost.
    EXPECT_GE(out.mid(9).toInt(), savedNodes);

    // The draft went only once the project was held as a draft copy: a third start finds
    // no crash draft, and the profile keeps the project as an unsaved draft.
    Driver third({"recover", profile()});
    ASSERT_TRUE(third.started());
    EXPECT_EQ(third.runToEnd(), "NONE");
    auto storage = LocalStorage::open(profile());
    RecentFiles recents(*storage, nullptr);
    auto list = recents.list();
    ASSERT_FALSE(list.empty());
    DraftCopyStore copies(*storage);
    auto copy = copies.load(list.front().id);
    ASSERT_TRUE(copy);
    auto opened = doc::file::openProjectFile(
        "d.zuv", std::make_shared<const std::string>(copy->bytes.toStdString()), nullptr);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_EQ(opened->project.pages.size(), 1u);
    EXPECT_GE(int(opened->project.pages[0].document.nodes.size()), savedNodes);
    EXPECT_TRUE(list.front().isDraft);
    // The killed session's own draft entry and the restored project's: nothing more.
    EXPECT_LE(list.size(), 2u);
}

// Every kill leaves the target holding one complete project, never a torn write.
void expectWholeProject(const fs::path& path, const std::string& tag = {}) {
    const std::string bytes = readAll(path);
    auto opened =
        doc::file::openProjectFile("t.zuv", std::make_shared<const std::string>(bytes), nullptr);
    ASSERT_TRUE(opened) << opened.error() << " (" << bytes.size() << " bytes)";
    const auto& nodes = opened->project.pages[0].document.nodes;
    ASSERT_FALSE(nodes.empty());
    if (tag.empty()) return;
    const std::string first = nodes.front()->get("name")->get<std::string>();
    for (const auto& n : nodes)
        ASSERT_EQ(n->get("name")->get<std::string>(), first); // one writer's bytes only
}

TEST_F(CrashSafety, ASaveInterruptedByAKillLeavesTheLastFileWhole) {
    const fs::path target = fs::path(dir.path().toStdString()) / "project.zuv";
    for (int round = 0; round < 4; ++round) {
        Driver saver(
            {"save-loop", profile(), QString::fromStdString(target.string()), "r", "20000"});
        ASSERT_TRUE(saver.started());
        ASSERT_GE(saver.waitSaved(1), 1);
        // Somewhere inside a later save.
        QTest::qWait(QRandomGenerator::global()->bounded(5, 120));
        saver.kill();
        expectWholeProject(target);
    }
}

TEST_F(CrashSafety, TwoProcessesSavingOnePathNeverInterleave) {
    const fs::path target = fs::path(dir.path().toStdString()) / "shared.zuv";
    Driver a(
        {"save-loop", dir.path() + "/pa", QString::fromStdString(target.string()), "a", "8000"});
    Driver b(
        {"save-loop", dir.path() + "/pb", QString::fromStdString(target.string()), "b", "12000"});
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    ASSERT_GE(a.waitSaved(1), 1);
    ASSERT_GE(b.waitSaved(1), 1);
    // Read while both write: every read is one writer's complete file.
    for (int i = 0; i < 15; ++i) {
        expectWholeProject(target, "tag");
        QTest::qWait(20);
    }
    EXPECT_GE(a.waitSaved(3), 3);
    EXPECT_GE(b.waitSaved(3), 3);
    a.kill();
    b.kill();
    expectWholeProject(target, "tag");
}

} // namespace
} // namespace zuv::shell
