#include "canvas/text/font_catalogue.h"
#include "i18n/localisation.h"
#include "i18n/text_rules.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace zuv::shell;

namespace {

// Dictionaries in memory; "zh" loads can be held back to test races and failures.
struct FakeModules {
    std::atomic<bool> failZh{false};
    std::atomic<bool> failZhCore{false};
    QSemaphore zhGate{1000};

    ModuleLoader loader() {
        return [this](const QString& module) -> std::optional<Dictionary> {
            if (module.endsWith("zh")) {
                zhGate.acquire();
                zhGate.release();
                if (failZh || (module.contains("core") && failZhCore)) return std::nullopt;
            }
            if (module == "i18n/core-en")
                return Dictionary{{"a.title", "Title"}, {"a.only", "English only"}};
            if (module == "i18n/en")
                return Dictionary{
                    {"a.title", "Title"}, {"a.only", "English only"}, {"a.full", "Full"}};
            if (module == "i18n/core-zh") return Dictionary{{"a.title", "标题"}};
            if (module == "i18n/zh") return Dictionary{{"a.title", "标题"}, {"a.full", "完整"}};
            return std::nullopt;
        };
    }
};

bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 5000);
}

} // namespace

TEST(TextRules, Placeholders) {
    struct Case {
        const char* text;
        TextParams params;
        const char* expected;
    };
    const Case cases[] = {
        {"{n} of {total}", {{"n", "3"}}, "3 of {total}"},
        {"{a}{a} {b_1}", {{"a", "x"}, {"b_1", "y"}}, "xx y"},
        {"{not closed", {{"not", "x"}}, "{not closed"},
        {"{} {-x}", {{"", "x"}}, "{} {-x}"},
        {"no params {n}", {}, "no params {n}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substitutePlaceholders(c.text, c.params), c.expected) << c.text;
}

TEST(TextRules, ChineseLatinSpacing) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"导出 PNG 文件", "导出PNG文件"},
        {"导出 PNG 和 SVG", "导出PNG和SVG"},
        {"导出 PNG SVG 文件", "导出PNG SVG文件"},
        {"你 好", "你 好"},
        {"共 3 个", "共3个"},
        {"提高 50% 速度", "提高50%速度"},
        {"版本  .5", "版本.5"},
        {"版本 . 5", "版本 . 5"},
        {"plain latin words", "plain latin words"},
        {"，PNG", "，PNG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(removeCjkLatinSpaces(c.in), c.out) << c.in;
}

TEST(Locale, InitialChoice) {
    struct Case {
        std::optional<QString> stored;
        bool automation;
        QStringList preferred;
        const char* expected;
    };
    const Case cases[] = {
        {"zh", false, {"en-US"}, "zh"},
        {"fr", false, {"zh-CN"}, "zh"},
        {std::nullopt, true, {"zh-CN"}, "en"},
        {"zh", true, {"en"}, "zh"},
        {std::nullopt, false, {"de-DE", "zh-TW"}, "zh"},
        {std::nullopt, false, {"de", "fr"}, "en"},
        {std::nullopt, false, {"zh_Hant"}, "zh"},
        {std::nullopt, false, {"EN-gb"}, "en"},
        {std::nullopt, false, {}, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseInitialLocale(c.stored, c.automation, c.preferred), c.expected)
            << c.preferred.join(",").toStdString();
}

TEST(Localisation, TranslateFallsBackToEnglishThenKey) {
    FakeModules modules;
    Localisation l(modules.loader());
    bool done = false;
    l.activate("en", true, [&](bool, const QString&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    done = false;
    l.activate("zh", true, [&](bool, const QString&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(l.activeLocale(), "zh");
    EXPECT_EQ(l.t("a.title"), "标题");
    EXPECT_EQ(l.t("a.only"), "English only");
    EXPECT_EQ(l.t("missing.key"), "missing.key");
}

TEST(Localisation, OnlyTheLatestRequestSwitches) {
    FakeModules modules;
    Localisation l(modules.loader());
    bool en = false;
    l.activate("en", false, [&](bool, const QString&) { en = true; });
    ASSERT_TRUE(waitFor([&] { return en; }));

    modules.zhGate.acquire(1000); // hold every zh load
    int changes = 0;
    QObject::connect(&l, &Localisation::localeChanged, [&] { ++changes; });
    bool zhDone = false, backDone = false;
    l.changeLanguage("zh", [&](bool, const QString&) { zhDone = true; });
    l.changeLanguage("en", [&](bool, const QString&) { backDone = true; });
    ASSERT_TRUE(waitFor([&] { return backDone; }));
    modules.zhGate.release(1000);
    ASSERT_TRUE(waitFor([&] { return zhDone; }));
    EXPECT_EQ(l.activeLocale(), "en") << "the overtaken zh load changes nothing";
    EXPECT_EQ(changes, 0);
}

TEST(Localisation, FailedSwitchKeepsLocaleAndStoredChoice) {
    FakeModules modules;
    modules.failZh = true;
    Localisation l(modules.loader());
    QString stored = "en";
    l.setChoiceStore([&](const QString& v) { stored = v; });
    bool en = false;
    l.activate("en", false, [&](bool, const QString&) { en = true; });
    ASSERT_TRUE(waitFor([&] { return en; }));
    bool done = false, ok = true;
    l.changeLanguage("zh", [&](bool result, const QString&) {
        ok = result;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(l.activeLocale(), "en");
    EXPECT_EQ(stored, "en");

    EXPECT_EQ(l.requestedLocale(), "zh") << "a failed request stays the requested locale";
    bool rejected = false;
    l.changeLanguage("fr", [&](bool result, const QString&) { rejected = !result; });
    EXPECT_TRUE(rejected);
    EXPECT_EQ(l.requestedLocale(), "zh") << "an unsupported locale is never requested";
    EXPECT_EQ(stored, "en");
}

TEST(Localisation, MissingCoreFallsBackToFullAndLoadsAreShared) {
    FakeModules modules;
    modules.failZhCore = true;
    std::atomic<int> calls{0};
    ModuleLoader inner = modules.loader();
    Localisation l([&](const QString& m) {
        ++calls;
        return inner(m);
    });
    int answered = 0;
    l.loadFull("en", [&](bool, const QString&) { ++answered; });
    l.loadFull("en", [&](bool, const QString&) { ++answered; });
    ASSERT_TRUE(waitFor([&] { return answered == 2; }));
    EXPECT_EQ(calls, 1) << "a pending load is shared";

    bool done = false;
    l.activate("zh", false, [&](bool ok, const QString&) {
        EXPECT_TRUE(ok);
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(l.isFull("zh"));
    EXPECT_EQ(l.t("a.full"), "完整");
}

TEST(Localisation, ListenersRunInTurnAndSurviveFailures) {
    FakeModules modules;
    Localisation l(modules.loader());
    std::vector<QString> seen;
    auto removeThrowing = l.addListener([](const QString&) { throw std::runtime_error("boom"); });
    auto remove = l.addListener([&](const QString& locale) { seen.push_back(locale); });
    bool done = false;
    l.activate("zh", false, [&](bool, const QString&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "zh");
    remove();
    const size_t before = seen.size();
    done = false;
    l.activate("en", false, [&](bool, const QString&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(seen.size(), before) << "a removed listener is not called";
    removeThrowing();
    auto noop = l.addListener(nullptr);
    noop();
}

// Every key that the program's code asks for exists in both English and Chinese.
TEST(Dictionaries, EveryKeyUsedInCodeExistsInBothLocales) {
    auto full = [](const QString& locale) {
        auto d = resourceModuleLoader()("i18n/" + locale);
        EXPECT_TRUE(d.has_value()) << locale.toStdString();
        return d.value_or(Dictionary{});
    };
    const Dictionary en = full("en"), zh = full("zh");
    ASSERT_FALSE(en.isEmpty());
    // t("key"), bindText(x, "key", ...), and keys listed with ZUV_TEXT_KEY("key").
    const QRegularExpression use(
        R"re((?:\bt\(|bindText\([^,]+,\s*|ZUV_TEXT_KEY\()\s*"([a-z][A-Za-z0-9]*(?:\.[A-Za-z0-9]+)+)")re");
    int found = 0;
    QDirIterator it(ZUV_SOURCE_DIR, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = use.globalMatch(text); m.hasNext();) {
            const QString key = m.next().captured(1);
            ++found;
            EXPECT_TRUE(en.contains(key))
                << key.toStdString() << " missing in en, used in " << file.fileName().toStdString();
            EXPECT_TRUE(zh.contains(key))
                << key.toStdString() << " missing in zh, used in " << file.fileName().toStdString();
        }
    }
    EXPECT_GT(found, 10) << "the scan must see the program's keys";
    for (auto k = en.keyBegin(); k != en.keyEnd(); ++k)
        EXPECT_TRUE(zh.contains(*k)) << k->toStdString() << " has no Chinese text";
}

// The font picker's texts: the English dictionary says exactly what the catalogue does.
TEST(Dictionaries, FontPickerTexts) {
    Localisation l(resourceModuleLoader());
    bool done = false;
    l.activate("en", true, [&](bool ok, const QString&) { done = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    auto text = [&](const char* key, const TextParams& p = {}) {
        return l.t(QString::fromLatin1(key), p).toStdString();
    };
    using namespace zuv::canvas;
    EXPECT_EQ(text(kFontSearchPlaceholderKey), kFontSearchPlaceholder);
    EXPECT_EQ(text(kFontSearchEmptyKey), kFontSearchEmpty);
    EXPECT_EQ(text(kSystemFontPreviewKey), kSystemFontPreview);
    EXPECT_EQ(text(kWebFontsTabKey, {{"count", "1908"}}), webFontsTabLabel(1908));
    EXPECT_EQ(text(kSystemFontsTabKey, {{"count", "15"}}), systemFontsTabLabel(15));
}
