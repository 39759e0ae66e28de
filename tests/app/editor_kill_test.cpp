// The real editor process killed with SIGKILL: what start-up restores afterwards. The
// editor is driven through ZUV_AUTOMATION_SCRIPT (real mouse and key events on its canvas)
// and reports its shown page on stdout.

#include "cli_support.h"

#include "document/file/open.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <optional>

namespace zuv::clitest {
namespace {

constexpr const char* kBoxSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600">)"
    R"(<rect id="box" x="100" y="100" width="200" height="120" fill="#3080ff"/></svg>)";

class Editor {
  public:
    Editor(const TempDir& dir, const std::string& script, const std::string& project,
           const std::string& profile = "profile") {
        const std::string scriptPath = dir.file("script-" + std::to_string(++runs_) + ".json",
                                                script);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZUV_PROFILE_DIR", QString::fromStdString(dir.path(profile)));
        env.insert("ZUV_AUTOMATION", "1");
        env.insert("ZUV_AUTOMATION_SCRIPT", QString::fromStdString(scriptPath));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args;
        if (!project.empty()) args << QString::fromStdString(project);
        process_.start(ZUV_CREATE_EXE, args);
    }
    ~Editor() { kill(); }

    // The next "zuv-script" line starting with `prefix` (the prefix cut off), nullopt when
    // the editor ends or 30 s pass first. Lines before it are kept in log().
    std::optional<std::string> until(const std::string& prefix) {
        const std::string want = "zuv-script " + prefix;
        for (int waited = 0; waited < 300;) {
            while (process_.canReadLine()) {
                std::string line = process_.readLine().trimmed().toStdString();
                log_ += line + "\n";
                if (line.rfind("zuv-script error", 0) == 0) return std::nullopt;
                if (line.rfind(want, 0) == 0) return line.substr(want.size());
            }
            if (process_.state() == QProcess::NotRunning) return std::nullopt;
            if (!process_.waitForReadyRead(100)) ++waited;
        }
        return std::nullopt;
    }
    std::optional<nlohmann::json> page() {
        auto line = until("page ");
        if (!line) return std::nullopt;
        auto j = nlohmann::json::parse(*line, nullptr, false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    }
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(10'000);
    }
    const std::string& log() const { return log_; }

  private:
    QProcess process_;
    std::string log_;
    static inline int runs_ = 0;
};

std::optional<double> xOf(const nlohmann::json& page, const std::string& name) {
    for (const auto& n : page["nodes"])
        if (n["name"] == name) return n["x"].get<double>();
    return std::nullopt;
}

TEST(EditorKill, EditsMadeBeforeAKillAreRestoredAndSurviveASecondKillDuringStartUp) {
    TempDir dir;
    const std::string svg = dir.file("box.svg", kBoxSvg);
    const std::string project = dir.path("box.zuv");
    ASSERT_EQ(run({"convert", svg, project}).status, 0);
    const std::string saved = slurp(project);

    {
        // Select the box by clicking it, nudge it 30 right, wait for the crash draft, kill.
        Editor editor(dir,
                      R"([{"waitFor":"page"},{"click":[200,160]},)"
                      R"({"key":"Right","shift":true,"repeat":3},{"report":"page"},)"
                      R"({"waitFor":"autosave"},{"sleep":20000}])",
                      project);
        auto edited = editor.page();
        ASSERT_TRUE(edited) << editor.log();
        ASSERT_EQ(xOf(*edited, "box"), 130.0) << edited->dump();
        ASSERT_TRUE(editor.until("autosaved")) << editor.log();
        editor.kill();
    }
    EXPECT_EQ(slurp(project), saved) << "the file on disk was never saved over";

    {
        // Start again without a file: the draft comes back. Killed again at once, before
        // anything else can be written.
        Editor editor(dir, R"([{"waitFor":"page"},{"report":"page"},{"sleep":20000}])", "");
        auto restored = editor.page();
        ASSERT_TRUE(restored) << editor.log();
        EXPECT_EQ(xOf(*restored, "box"), 130.0) << restored->dump();
        EXPECT_TRUE((*restored)["dirty"].get<bool>());
        editor.kill();
    }
    {
        // The crash draft went once the restored project was held as a draft copy: the
        // welcome screen lists it first, and opening it gives the edits back.
        Editor editor(dir, R"([{"report":"recents"},{"openRecent":0},{"waitFor":"page"},)"
                           R"({"report":"page"},)"
                           R"({"sleep":20000}])", "");
        auto recents = editor.until("recents ");
        ASSERT_TRUE(recents) << editor.log();
        auto list = nlohmann::json::parse(*recents, nullptr, false);
        ASSERT_TRUE(list.is_array() && !list.empty()) << *recents;
        EXPECT_EQ(list[0]["path"], "") << "the restored project is a draft, not the file";
        auto again = editor.page();
        ASSERT_TRUE(again) << "the second kill lost the draft\n" << editor.log();
        EXPECT_EQ(xOf(*again, "box"), 130.0) << again->dump();
    }
}

// A project big enough that its save takes a while, killed at different moments of the
// save: the file on disk is always a whole project, the old one or the new one.
TEST(EditorKill, ASaveKilledPartWayLeavesTheOldFileOrTheNewOneWhole) {
    TempDir dir;
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600">)";
    svg += R"(<rect id="box" x="100" y="100" width="200" height="120" fill="#3080ff"/>)";
    for (int i = 0; i < 20000; ++i)
        svg += "<rect x=\"" + std::to_string(400 + i % 300) + "\" y=\"" +
               std::to_string(300 + i / 300) + "\" width=\"2\" height=\"2\" fill=\"#f00\"/>";
    svg += "</svg>";
    const std::string project = dir.path("big.zuv");
    ASSERT_EQ(run({"convert", dir.file("big.svg", svg), project}).status, 0);
    int sawNew = 0;
    for (int delayMs : {0, 15, 40, 80, 160, 400}) {
        {
            Editor editor(dir,
                          R"([{"waitFor":"page"},{"click":[200,160]},{"key":"Right"},)"
                          R"({"sleep":50},{"save":true},{"report":"page"},{"sleep":20000}])",
                          project);
            ASSERT_TRUE(editor.page()) << editor.log();
            if (delayMs) QThread::msleep(delayMs);
            editor.kill();
        }
        auto opened = doc::file::openProjectFile(
            "big.zuv", std::make_shared<const std::string>(slurp(project)), nullptr);
        ASSERT_TRUE(opened) << "after a kill " << delayMs << " ms into the save: "
                            << opened.error();
        const doc::Project& p = opened.value().project;
        ASSERT_EQ(p.pages.size(), 1u);
        ASSERT_EQ(p.pages[0].document.nodes.size(), 20002u);
        std::optional<double> x;
        for (const auto& n : p.pages[0].document.nodes)
            if (n->json().value("name", "") == "box") x = n->x();
        ASSERT_TRUE(x == 100.0 + sawNew || x == 101.0 + sawNew) << *x;
        sawNew += x == 101.0 + sawNew;
    }
    RecordProperty("killsAfterTheRename", sawNew);
}

// Two editors (each with its own profile) save the same file at the same moment: the file
// is one of them whole, never a mix. (A later save of either would find the file replaced
// and ask before writing over it, so each saves once.)
TEST(EditorKill, TwoEditorsSavingOneFileNeverMixTheirBytes) {
    TempDir dir;
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600">)";
    svg += R"(<rect id="box" x="100" y="100" width="200" height="120" fill="#3080ff"/>)";
    for (int i = 0; i < 20000; ++i)
        svg += "<rect x=\"" + std::to_string(400 + i % 100) + "\" y=\"300\" width=\"2\" "
               "height=\"2\" fill=\"#0f0\"/>";
    svg += "</svg>";
    const std::string project = dir.path("shared.zuv");
    ASSERT_EQ(run({"convert", dir.file("shared.svg", svg), project}).status, 0);
    for (int round = 0; round < 3; ++round) {
        // One moves the box right, the other down; both save as soon as they can.
        auto script = [](const char* key) {
            return std::string(R"([{"waitFor":"page"},{"click":[200,160]},{"key":")") + key +
                   R"("},{"save":true},{"sleep":1500},{"report":"page"},{"sleep":20000}])";
        };
        const double x0 = 100, y0 = 100;
        {
            Editor right(dir, script("Right"), project, "profile-a" + std::to_string(round));
            Editor down(dir, script("Down"), project, "profile-b" + std::to_string(round));
            ASSERT_TRUE(right.page()) << right.log();
            ASSERT_TRUE(down.page()) << down.log();
        }
        auto opened = doc::file::openProjectFile(
            "shared.zuv", std::make_shared<const std::string>(slurp(project)), nullptr);
        ASSERT_TRUE(opened) << opened.error();
        const auto& nodes = opened.value().project.pages.at(0).document.nodes;
        ASSERT_EQ(nodes.size(), 20002u);
        for (const auto& n : nodes)
            if (n->json().value("name", "") == "box") {
                const double x = n->x(), y = n->y();
                EXPECT_TRUE((x == x0 + 1 && y == y0) || (x == x0 && y == y0 + 1))
                    << x << ", " << y;
                // Put the box back for the next round.
                ASSERT_EQ(run({"convert", dir.path("shared.svg"), project}).status, 0);
            }
    }
}

TEST(EditorKill, AScriptStepThatCannotRunIsReportedNotIgnored) {
    TempDir dir;
    Editor editor(dir, R"([{"report":"page"},{"jump":true},{"report":"page"}])", "");
    EXPECT_TRUE(editor.until("page ")) << editor.log();
    EXPECT_FALSE(editor.until("done"));
    EXPECT_NE(editor.log().find("zuv-script error"), std::string::npos) << editor.log();
}

} // namespace
} // namespace zuv::clitest
