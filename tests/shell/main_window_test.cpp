// The main window through the editor's start-up: window attributes, the root screen in
// its error boundary, the stored language and theme, and screenshots.
#include "diagnostics/error_ring.h"
#include "host/app_identity.h"
#include "i18n/localisation.h"
#include "main_window.h"
#include "settings/local_storage.h"
#include "settings/settings_store.h"
#include "startup.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuv::shell;

namespace {

// Takes title and sizes from the application's own host configuration, so the expected numbers in
// the window test check that configuration too. The title goes over with an explicit length, so
// the conversion does not rely on a terminating zero.
MainWindowConfig hostConfig() {
    const auto& w = zuv::host::mainWindowConfig();
    return {QString::fromUtf8(w.title.data(), qsizetype(w.title.size())), QSize(w.width, w.height),
            QSize(w.minWidth, w.minHeight)};
}

class Startup : public ::testing::Test {
  protected:
    // The localisation instance is process-wide and has to be in place before a test builds a
    // window. ASSERT leaves SetUp at once when there is no temporary folder.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        l10n_ = new Localisation(resourceModuleLoader());
        setLocalisationInstance(l10n_);
    }
    // Windows and shells are locals of the test bodies, so they are gone by now. The global
    // pointer is cleared before the object it names is deleted, and the theme goes back to dark
    // because it is application-wide and would carry over into the next test.
    void TearDown() override {
        setLocalisationInstance(nullptr);
        delete l10n_;
        applyTheme(Theme::Dark);
    }
    std::unique_ptr<LocalStorage> storage() { return LocalStorage::open(dir_.path()); }

    // Starts the shell and waits for the root screen and the full dictionary.
    void start(EditorShell& shell) {
        // The spy has to be connected before start(), which may emit before it returns. The count
        // is tested first for that reason: wait() only notices signals that arrive after it is
        // called.
        QSignalSpy shown(&shell, &EditorShell::rootScreenShown);
        shell.start();
        ASSERT_TRUE(shown.count() == 1 || shown.wait(5000));
        const QString locale = l10n_->activeLocale();
        ASSERT_TRUE(QTest::qWaitFor([&] { return l10n_->isFull(locale); }, 5000));
    }
    static void save(QWidget& w, const char* name) {
        QDir().mkpath(ZUV_SCREENSHOT_DIR);
        w.grab().toImage().save(QString(ZUV_SCREENSHOT_DIR) + "/" + name + ".png");
    }

    QTemporaryDir dir_;
    Localisation* l10n_ = nullptr;
};

// Counts samples, not pixels: every fourth column and row is compared with the pixel at (5, 5),
// which is taken as background. A 1440 by 900 image gives 360 * 225 = 81000 samples.
int differingPixels(const QImage& shot) {
    QRgb background = shot.pixel(5, 5);
    int differing = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            if (shot.pixel(x, y) != background) ++differing;
    return differing;
}

} // namespace

TEST_F(Startup, WindowOpensWithRootScreen) {
    auto store = storage();
    MainWindow window(hostConfig());
    EditorShell shell(window, *store, StartupOptions{{"en-US"}, false, 0});
    start(shell);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "ZUV Create");
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.minimumSize(), QSize(960, 640));
    window.resize(200, 200);
    EXPECT_GE(window.width(), 960) << "cannot shrink below the minimum";
    EXPECT_GE(window.height(), 640);
    // Back to full size, so that the pixel count and the screenshot below show the normal layout.
    window.resize(1440, 900);

    ASSERT_NE(shell.boundary(), nullptr);
    auto* title = window.findChild<QLabel*>("startTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "ZUV Create");
    QImage shot = window.grab().toImage();
    EXPECT_GT(differingPixels(shot), 50) << "the root screen must be drawn";
    save(window, "main-window-dark-en");
}

TEST_F(Startup, StoredLanguageAndThemeWinAndSurviveRestart) {
    {
        // This block plays the earlier run. Its storage closes at the brace, before the same
        // profile is opened again.
        auto store = storage();
        store->set(kLocaleStorageKey, "zh");
        SettingsStore settings(*store);
        settings.setSetting(kThemeSettingKey, "light");
    }
    auto store = storage();
    MainWindow window(hostConfig());
    // en-US is passed here so that it disagrees with the stored zh; only the stored value can
    // explain the result below.
    EditorShell shell(window, *store, StartupOptions{{"en-US"}, false, 1});
    start(shell);
    window.show();
    EXPECT_EQ(l10n_->activeLocale(), "zh");
    EXPECT_EQ(shell.theme().theme(), Theme::Light);
    EXPECT_EQ(window.findChild<QLabel*>("startSubtitle")->text(), "打开一个项目或开始新的设计。");
    save(window, "main-window-light-zh");

    // A language chosen at run time is stored for the next start.
    l10n_->changeLanguage("en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return l10n_->activeLocale() == "en"; }, 5000));
    EXPECT_EQ(store->get(kLocaleStorageKey).value_or(""), "en");
}

TEST_F(Startup, CorruptProfileGivesDefaultsAndAnErrorRecord) {
    {
        // The damaged file has to exist before storage() opens the profile, as detection happens
        // on opening.
        QFile file(dir_.filePath("profile.sqlite"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\x5a'));
    }
    // The ring is emptied and the handler installed before the profile is opened; a record found
    // later must therefore come from this start.
    errorRing().clear();
    recordStorageErrors();
    auto store = storage();
    MainWindow window(hostConfig());
    EditorShell shell(window, *store, StartupOptions{{"en-US"}, false, 0});
    start(shell);
    EXPECT_EQ(shell.theme().theme(), Theme::Dark) << "defaults";
    EXPECT_EQ(l10n_->activeLocale(), "en");
    bool recorded = false;
    for (const auto& r : errorRing().records())
        recorded =
            recorded || (r.source == "settings-storage" && r.code == "settings-storage-corrupt");
    EXPECT_TRUE(recorded);
    QStringList kept = QDir(dir_.path()).entryList({"profile.sqlite.corrupt-*"});
    ASSERT_EQ(kept.size(), 1) << "the damaged file is kept aside";
    QFile aside(dir_.filePath(kept[0]));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray(8192, '\x5a'));
    // The handler is process-wide, so it is taken out again for the tests that follow.
    setStorageErrorHandler(nullptr);
}

TEST_F(Startup, AutomationStartsInEnglish) {
    auto store = storage();
    MainWindow window(hostConfig());
    // The same shell can run in Chinese, so English here shows that the true flag outranks the
    // zh-CN preference.
    EditorShell shell(window, *store, StartupOptions{{"zh-CN"}, true, 0});
    start(shell);
    EXPECT_EQ(l10n_->activeLocale(), "en");
}

TEST(MainWindow, ClosingEmitsOnce) {
    MainWindow window(hostConfig());
    window.show();
    QSignalSpy spy(&window, &MainWindow::closing);
    window.close();
    EXPECT_EQ(spy.count(), 1);
}
