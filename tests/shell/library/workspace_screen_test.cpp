// What the user sees of the workspace and of a long open on the root screen: the banner that
// says the projects folder could not be used, and the loading overlay counting the read.
#include "library_test_support.h"

#include "i18n/localisation.h"
#include "root/root_screen.h"
#include "theme.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace zuv::shell {
namespace {

using namespace testing;
using root::RootScreen;
using root::RootServices;

// Each test gets a translated root screen over a fresh library. The texts must be loaded before a
// screen is made, and the library can be exchanged only before make() is called, because the
// screen is handed a plain pointer to it.
class WorkspaceScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        l10n_ = new Localisation(resourceModuleLoader());
        setLocalisationInstance(l10n_);
        bool done = false;
        l10n_->activate("en", true, [&](bool, const QString&) { done = true; });
        // Activation answers through a callback, so the event loop has to run until it does. A
        // failed assertion in SetUp keeps the test body from running with untranslated texts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
        fixture_ = std::make_unique<LibraryFixture>(60000, 60000);
    }
    void TearDown() override {
        // The screen goes first because it holds pointers into the fixture. The global
        // localisation is cleared before its object is deleted, so nothing can reach it in
        // between.
        screen_.reset();
        fixture_.reset();
        setLocalisationInstance(nullptr);
        delete l10n_;
    }
    RootScreen& make() {
        RootServices s;
        s.store = &fixture_->store;
        s.library = fixture_->library.get();
        s.theme = &theme_;
        // Confirmations are answered with no, and there are no pending files, so the start actions
        // neither wait for a person nor open anything by themselves.
        s.confirm = [](const QString&, const QString&) { return false; };
        s.takePendingFiles = [] { return std::vector<std::string>(); };
        screen_ = std::make_unique<RootScreen>(std::move(s));
        screen_->resize(1200, 760);
        screen_->show();
        return *screen_;
    }

    Localisation* l10n_ = nullptr;
    ThemeController theme_{Theme::Dark, [](const QString&) {}};
    std::unique_ptr<LibraryFixture> fixture_;
    std::unique_ptr<RootScreen> screen_;
};

TEST_F(WorkspaceScreen, AnUnusableProjectsFolderIsToldAtStart) {
    // The exchange happens before make(), so the screen is built on the library that had to fall
    // back.
    fixture_->library.reset();
    writeAll(fixture_->documents() / "ZUV", "a file where the folder should be");
    fixture_->library = fixture_->makeLibrary(60000, 60000);
    RootScreen& r = make();
    r.runStartActions();
    ASSERT_TRUE(r.alertBanner()->isVisible());
    const QString folder =
        QString::fromStdString((fixture_->documents() / "ZUV" / "Projects").string());
    // The expected text comes from the same key and values, so a change of wording does not break
    // the test; the folder is looked for separately below.
    EXPECT_EQ(r.alertBanner()->text(),
              t("app.workspaceFallback",
                {{"folder", folder.toStdString()}, {"reason", kWorkspaceTypeMismatch}}));
    EXPECT_TRUE(r.alertBanner()->text().contains(folder));
    EXPECT_EQ(readAll(fixture_->documents() / "ZUV"), "a file where the folder should be");
}

TEST_F(WorkspaceScreen, AUsableFolderShowsNoBanner) {
    RootScreen& r = make();
    r.runStartActions();
    EXPECT_FALSE(r.alertBanner()->isVisible());
}

TEST_F(WorkspaceScreen, TheLoadingOverlayCountsTheRead) {
    const fs::path p = fixture_->root() / "Large.svg";
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><!--)";
    text.append(std::size_t(48) << 20, 'x');
    text += R"(--><rect width="10" height="10" fill="#00f"/></svg>)";
    writeAll(p, text);
    RootScreen& r = make();
    r.runStartActions();
    std::vector<std::string> shown;
    // The store may notify several times with the same loading text, so only a text that differs
    // from the last one is kept. The subscription comes before openPath so that the first text is
    // not missed.
    fixture_->store.subscribe([&](const doc::store::StoreChange&) {
        const auto& loading = fixture_->store.documentLoading();
        if (loading && (shown.empty() || shown.back() != *loading)) shown.push_back(*loading);
    });
    bool finished = false;
    QObject::connect(&r, &RootScreen::flowFinished, [&](bool ok, const QString& error) {
        EXPECT_TRUE(ok) << error.toStdString();
        finished = true;
    });
    r.openPath(p.string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    std::vector<int> percents;
    // A translated text is not parsed back into a number. The texts for 0 to 100 are produced
    // instead and compared, and a loading text that matches none of them is dropped.
    for (const std::string& s : shown)
        for (int n = 0; n <= 100; ++n)
            if (QString::fromStdString(s) ==
                t("app.openingProgress", {{"percent", std::to_string(n)}})) {
                percents.push_back(n);
                break;
            }
    ASSERT_GE(percents.size(), 5u); // the read moved the overlay several times
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.front(), 0);
    // The conversion to int cuts off decimals, so the bound is the last whole percent within the
    // read's share.
    EXPECT_GE(percents.back(), int(kOpenReadShare * 100)); // through the read, into decoding
    // The notifier is flushed first so that the overlay is not judged while a change of the store
    // is still waiting to be delivered.
    r.notifier().flush();
    EXPECT_FALSE(fixture_->store.documentLoading().has_value());
    EXPECT_FALSE(r.loadingOverlay()->isVisible());
}

} // namespace
} // namespace zuv::shell
