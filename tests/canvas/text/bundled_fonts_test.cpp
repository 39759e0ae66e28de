/*
 * Compares the font files in the resources folder with what registering them reports, with the
 * family that each stack of BUNDLED_FONTS then resolves to, and with the file list in
 * resources.qrc. Tests that register fonts start the GUI application first. The stack check relies
 * on the registration made earlier in the same test.
 */
#include "canvas/text/bundled_fonts.h"
#include "canvas/text/font_catalogue.h"
#include "canvas/text/text_measurer.h"

#include "gui_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QRegularExpression>

using namespace zuv::canvas;

namespace {

QString resourcesDir() {
    return QStringLiteral(ZUV_RESOURCES_DIR);
}

} // namespace

TEST(BundledFonts, ShippedFilesRegisterUnderTheirFeaturedFamilies) {
    zuv::canvas::testing::ensureGuiApp();
    const auto result = registerBundledFonts(resourcesDir() + "/fonts");
    EXPECT_TRUE(result.rejected.isEmpty()) << result.rejected.join(", ").toStdString();
    EXPECT_EQ(result.faces, 12);
    for (const char* family : {"Inter", "Playfair Display", "Bitter", "Caveat", "Archivo Black",
                               "ZCOOL KuaiLe", "Intel One Mono"})
        EXPECT_TRUE(result.families.contains(family)) << family;

    // A second call registers nothing new.
    EXPECT_EQ(registerBundledFonts(resourcesDir() + "/fonts/").families, result.families);

    // Each shipped family's stack now draws in the family itself.
    for (const BundledFont& font : BUNDLED_FONTS) {
        const QString family = QString::fromUtf8(font.family.data(), font.family.size());
        // A featured family that was not registered is skipped, since its stack could only resolve
        // to a fallback.
        if (!result.families.contains(family)) continue;
        TextStyle style;
        style.fontFamily = std::string(font.stack);
        EXPECT_EQ(QFontInfo(fontForStyle(style)).family(), family);
    }
}

TEST(BundledFonts, EveryShippedFileIsCompiledIn) {
    QFile qrc(resourcesDir() + "/resources.qrc");
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(qrc.readAll());
    QStringList listed;
    for (const auto& m : QRegularExpression("<file>fonts/([^<]+)</file>").globalMatch(text))
        listed << m.captured(1);
    // Both lists get the same sort, so the comparison depends on the names alone and catches a
    // file missing on either side.
    listed.sort();
    QStringList shipped = QDir(resourcesDir() + "/fonts").entryList(QDir::Files, QDir::Name);
    shipped.sort();
    EXPECT_EQ(listed, shipped);
    // Every font family ships with its licence.
    for (const QString& file : shipped) {
        if (file.endsWith(".txt") || file.endsWith(".tsv")) continue; // licences, font lists
        // Takes the part before "-latin": bitter-latin-700-normal.woff needs OFL-bitter.txt. A
        // font name without "-latin" is kept whole, extension included.
        const QString family = file.section("-latin", 0, 0);
        EXPECT_TRUE(shipped.contains("OFL-" + family + ".txt")) << file.toStdString();
    }
}

TEST(BundledFonts, MissingFolderRegistersNothing) {
    zuv::canvas::testing::ensureGuiApp();
    const auto result = registerBundledFonts(resourcesDir() + "/no-such-folder");
    EXPECT_EQ(result.faces, 0);
    EXPECT_TRUE(result.families.isEmpty());
}
