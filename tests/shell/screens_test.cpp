// The start screen, theme and error boundary, driven as a user would, under the offscreen
// platform. Screenshots land in the build folder for people to look at.
#include "application.h"
#include "diagnostics/error_ring.h"
#include "error_screen.h"
#include "i18n/localisation.h"
#include "start_screen.h"
#include "theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuv::shell;

namespace {

class ShellScreens : public ::testing::Test {
  protected:
    // Each test begins with the full English dictionary and an empty error ring, so expected texts
    // and record counts do not depend on the test before.
    void SetUp() override {
        l10n_ = new Localisation(resourceModuleLoader());
        setLocalisationInstance(l10n_);
        activate("en");
        errorRing().clear();
    }
    void TearDown() override {
        setLocalisationInstance(nullptr);
        delete l10n_;
        applyTheme(Theme::Dark);
    }
    // Makes the asynchronous activation blocking: the callback sets done while qWaitFor runs the
    // event loop, for at most five seconds. The true argument asks for the full dictionary;
    // ErrorTitleShowsKeyBeforeFullDictionary passes false and sees a bare key instead.
    void activate(const QString& locale) {
        bool done = false;
        l10n_->activate(locale, true, [&](bool, const QString&) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    static void save(QWidget& w, const char* name) {
        QDir().mkpath(ZUV_SCREENSHOT_DIR);
        w.grab().toImage().save(QString(ZUV_SCREENSHOT_DIR) + "/" + name + ".png");
    }
    Localisation* l10n_ = nullptr;
};

// A screen whose drawing throws.
class BrokenScreen : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // The painter is a local, so unwinding ends the painting before the exception leaves the
    // handler. The message carries a home folder path on purpose, for the check that the user name
    // is masked in the record.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        throw std::runtime_error("paint failed at /home/alice/project.zuv");
    }
};

// Averages each channel over every eighth pixel in both directions; 960 by 640 gives 120 * 80 =
// 9600 samples. The image must not be empty, or n stays 0 and the division fails. Integer division
// drops the fraction.
QColor averageColour(const QImage& image) {
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8) {
            QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

} // namespace

TEST_F(ShellScreens, LanguageSwitchRetranslatesOpenWidgets) {
    ThemeController theme(Theme::Dark, {});
    StartScreen screen(&theme, 2);
    screen.resize(960, 640);
    screen.show();
    auto* subtitle = screen.findChild<QLabel*>("startSubtitle");
    auto* pending = screen.findChild<QLabel*>("startPending");
    auto* chinese = screen.findChild<QPushButton*>("languageChinese");
    auto* english = screen.findChild<QPushButton*>("languageEnglish");
    ASSERT_TRUE(subtitle && pending && chinese && english);
    EXPECT_EQ(subtitle->text(), "Open a project or start a new design.");
    EXPECT_EQ(pending->text(), "2 project files waiting to open");
    EXPECT_TRUE(english->isChecked());

    QTest::mouseClick(chinese, Qt::LeftButton);
    // The click only starts the switch. The texts may be read once the new locale is active, and
    // the label pointers stay valid because the open widgets are retranslated, not rebuilt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return l10n_->activeLocale() == "zh"; }, 5000));
    EXPECT_EQ(subtitle->text(), "打开一个项目或开始新的设计。");
    EXPECT_EQ(pending->text(), "有2个项目文件等待打开") << "Chinese spacing applies to params too";
    EXPECT_TRUE(chinese->isChecked());
    EXPECT_FALSE(english->isChecked());
    save(screen, "start-screen-zh");

    QTest::mouseClick(english, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return l10n_->activeLocale() == "en"; }, 5000));
    EXPECT_EQ(subtitle->text(), "Open a project or start a new design.");
}

TEST_F(ShellScreens, ThemeSwitchRepaintsAndStores) {
    QString stored;
    // The callback stands in for the settings store and keeps the last theme name handed to it. It
    // runs within the click, since the value is checked right after without a wait.
    ThemeController theme(Theme::Dark, [&](const QString& v) { stored = v; });
    applyTheme(Theme::Dark);
    StartScreen screen(&theme, 0);
    screen.resize(960, 640);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    QImage dark = screen.grab().toImage();
    save(screen, "start-screen-dark");

    QTest::mouseClick(screen.findChild<QPushButton*>("themeLight"), Qt::LeftButton);
    EXPECT_EQ(stored, "light");
    EXPECT_EQ(theme.theme(), Theme::Light);
    EXPECT_EQ(qApp->property("theme").toString(), "light");
    QImage light = screen.grab().toImage();
    save(screen, "start-screen-light");
    // Lightness runs from 0 to 255 and is the mean of the largest and smallest channel, so an
    // average of (200, 190, 180) gives 190. The gap between 80 and 180 means one unchanged picture
    // cannot pass both checks.
    EXPECT_LT(averageColour(dark).lightness(), 80);
    EXPECT_GT(averageColour(light).lightness(), 180);

    // The two ways of reading a name differ on unknown input: follow() keeps the current theme,
    // here light, while parseTheme() falls back to dark.
    theme.follow("sepia");
    EXPECT_EQ(theme.theme(), Theme::Light) << "unknown themes are ignored";
    theme.follow("dark");
    EXPECT_EQ(theme.theme(), Theme::Dark);
    EXPECT_EQ(parseTheme("blue"), Theme::Dark);
    EXPECT_EQ(parseTheme(""), Theme::Dark);
}

TEST_F(ShellScreens, ThrowingPaintShowsErrorScreenAndAppKeepsRunning) {
    // The factory itself succeeds; the failure comes with the first paint. That is why the
    // boundary has to be shown and the event loop run before the error screen can be found.
    ErrorBoundary boundary([](QWidget* parent) { return new BrokenScreen(parent); });
    boundary.resize(960, 640);
    boundary.show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return boundary.findChild<ErrorScreen*>() != nullptr; }, 5000));
    EXPECT_TRUE(boundary.hasFailed());
    auto* title = boundary.findChild<QLabel*>("errorTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Something went wrong");
    save(boundary, "error-screen");

    auto records = errorRing().records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().source, "react-boundary");
    EXPECT_TRUE(records.back().message.contains("/home/~user/"))
        << records.back().message.toStdString();

    // Details, then copying the diagnostics report.
    auto* toggle = boundary.findChild<QPushButton*>("errorDetailsToggle");
    QTest::mouseClick(toggle, Qt::LeftButton);
    auto* message = boundary.findChild<QPlainTextEdit*>("errorMessage");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->toPlainText().contains("paint failed"));
    auto* copy = boundary.findChild<QPushButton*>("copyDiagnostics");
    QTest::mouseClick(copy, Qt::LeftButton);
    const QString clip = QApplication::clipboard()->text();
    // The offscreen platform's clipboard may not accept the text, so both outcomes are allowed.
    // What is fixed is that the button says "Copied" only when the report really arrived.
    if (clip.contains("\"errors\"")) {
        EXPECT_EQ(copy->text(), "Copied");
        EXPECT_TRUE(clip.contains("\"name\": \"ZUV Create\""));
    } else {
        EXPECT_EQ(copy->text(), "Copy diagnostics") << "a refusing clipboard keeps the first text";
    }

    // Reload builds the screen again; a working factory stays up.
    QTest::mouseClick(boundary.findChild<QPushButton*>("primaryButton"), Qt::LeftButton);
    // The factory builds another BrokenScreen, whose constructor does not throw. Only a paint
    // could make it fail again, so the state is read straight after the click.
    EXPECT_FALSE(boundary.hasFailed());
}

TEST_F(ShellScreens, ThrowingConstructionAndEventsAreContained) {
    // The factory runs inside the boundary's constructor, so the failure is known before anything
    // is shown.
    ErrorBoundary failing([](QWidget*) -> QWidget* { throw std::logic_error("no screen"); });
    EXPECT_TRUE(failing.hasFailed());

    // An exception from an ordinary event handler outside any boundary is recorded.
    class Thrower : public QWidget {
      protected:
        void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("click failed"); }
    } thrower;
    thrower.show();
    // Cleared directly before the click, so that the count of one speaks for the handler's
    // exception alone.
    errorRing().clear();
    QTest::mouseClick(&thrower, Qt::LeftButton);
    auto records = errorRing().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, "window.error");
    EXPECT_EQ(records[0].message, "click failed");
}

TEST_F(ShellScreens, ErrorTitleShowsKeyBeforeFullDictionary) {
    // A second instance replaces the fixture's for a while, because the fixture has already loaded
    // the full dictionary, in which the title has a text.
    auto* coreOnly = new Localisation(resourceModuleLoader());
    setLocalisationInstance(coreOnly);
    bool done = false;
    coreOnly->activate("en", false, [&](bool, const QString&) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ErrorScreen screen(CapturedError{"Error", "", "", std::nullopt, {}, {}});
    EXPECT_EQ(screen.findChild<QLabel*>("errorTitle")->text(), "app.error.title");
    // The fixture's instance goes back in before coreOnly is deleted, so the global pointer never
    // names a deleted object.
    setLocalisationInstance(l10n_);
    delete coreOnly;
}

TEST(GlobalCapture, QtWarningsAndWorkerFailuresAreRecorded) {
    // Both calls return a remover. A second real installation would record the warning twice and
    // break the count of two below.
    auto remove = installGlobalErrorCapture();
    auto second = installGlobalErrorCapture(); // installed at most once
    errorRing().clear();
    qWarning("disk token=\"abc123\" failed");
    EXPECT_FALSE(runGuarded([] { throw std::runtime_error("worker broke"); }, "thumbnail"));
    EXPECT_TRUE(runGuarded([] {}));
    // One remover is enough to stop the capture although second has not been called yet; the
    // warning that follows must leave no record.
    remove();
    qWarning("after removal");
    auto records = errorRing().records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].source, "qt.warning");
    EXPECT_TRUE(records[0].message.contains("[REDACTED]"));
    EXPECT_EQ(records[1].source, "worker");
    second();
}
