// The export dialog under the offscreen platform: its choices, the resolution line, the
// transparency rules, and an export scripted through the save-path picker.

#include "export/export_dialog.h"
#include "i18n/localisation.h"

#include "document/serialise.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zuv::shell;
namespace ex = zuv::io::exporting;
using zuv::doc::Json;

void loadEnglish() {
    static bool loaded = false;
    if (loaded) return;
    bool done = false;
    localisation().activate("en", true, [&](bool ok, const QString&) { done = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    loaded = true;
}

Json rect(const std::string& id, double x, double y, double w, double h) {
    return {{"id", id},   {"kind", "rect"}, {"x", x},         {"y", y},
            {"width", w}, {"height", h},    {"fill", "#f00"}, {"strokeWidth", 0}};
}

ExportContext context(Json nodes, std::vector<std::string> selection = {}) {
    Json page = {{"version", 2},
                 {"width", 1920},
                 {"height", 1080},
                 {"backgroundColor", "#fff"},
                 {"nodes", std::move(nodes)}};
    ExportContext c;
    c.source.page = zuv::doc::deserialiseDocument(page).value();
    c.source.title = "Launch";
    c.selectedIds = std::move(selection);
    c.pickSavePath = [](const std::string&, bool) { return std::optional<std::string>(); };
    return c;
}

class ExportDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { loadEnglish(); }
};

void click(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}

TEST_F(ExportDialogTest, FormatsInOrderWithLabelsAndTheActiveOneMarked) {
    ExportDialog d(context(Json::array()));
    d.show();
    EXPECT_EQ(d.windowTitle(), "Export");
    const char* labels[] = {"PNG (lossless)", "JPEG",         "WebP",        "SVG",
                            "PSD (layered)",  "PDF (raster)", "Figma (.fig)"};
    int i = 0;
    for (const ex::ExportFormatInfo& f : ex::exportFormats()) {
        QAbstractButton* b = d.formatButton(f.format);
        const QString want = QString::fromUtf8(labels[i++]);
        EXPECT_EQ(b->text(),
                  f.format == ex::ExportFormat::Png ? QString::fromUtf8("\u2713 ") + want : want);
        const bool unwritten = f.format == ex::ExportFormat::Psd || f.format == ex::ExportFormat::Fig;
        EXPECT_EQ(b->isEnabled(), !unwritten) << f.id;
        EXPECT_EQ(b->toolTip().toStdString(),
                  unwritten ? std::string("Not available in this version yet.") : f.description);
    }
    EXPECT_EQ(d.focusWidget(), d.formatButton(ex::ExportFormat::Png))
        << "focus on the active format";
    click(d.formatButton(ex::ExportFormat::Webp));
    EXPECT_TRUE(
        d.formatButton(ex::ExportFormat::Webp)->text().startsWith(QString::fromUtf8("\u2713")));
    EXPECT_FALSE(
        d.formatButton(ex::ExportFormat::Png)->text().startsWith(QString::fromUtf8("\u2713")));
}

TEST_F(ExportDialogTest, QualityScaleAndRangeFollowTheFormat) {
    ExportDialog d(context(Json::array({rect("a", 10, 10, 100, 50)}), {"a"}));
    d.show();
    EXPECT_FALSE(d.qualityField()->isVisibleTo(&d)) << "PNG has no quality";
    click(d.formatButton(ex::ExportFormat::Jpeg));
    EXPECT_TRUE(d.qualityField()->isVisibleTo(&d));
    EXPECT_EQ(d.qualityField()->minimum(), 50);
    EXPECT_EQ(d.qualityField()->maximum(), 100);
    EXPECT_EQ(d.qualityField()->singleStep(), 2);
    d.qualityField()->setValue(70);
    EXPECT_DOUBLE_EQ(d.options().quality, 0.7);
    click(d.formatButton(ex::ExportFormat::Svg));
    EXPECT_FALSE(d.scaleButton(2)->isVisibleTo(&d)) << "SVG has no scale";
    click(d.formatButton(ex::ExportFormat::Fig)); // not offered: nothing changes
    EXPECT_EQ(d.options().format, ex::ExportFormat::Svg);
    click(d.formatButton(ex::ExportFormat::Pdf));
    EXPECT_TRUE(d.scaleButton(2)->isVisibleTo(&d));
    EXPECT_TRUE(d.rangeButton(ex::ExportRange::Selection)->isEnabled());
    EXPECT_FALSE(d.rangeButton(ex::ExportRange::Slices)->isVisibleTo(&d))
        << "no slices on the page";
}

TEST_F(ExportDialogTest, TheResolutionLine) {
    ExportDialog d(context(Json::array({rect("a", 10, 10, 100, 50)}), {"a"}));
    d.show();
    EXPECT_EQ(d.resolutionLabel()->text(), QString::fromUtf8("Resolution: 1920 \u00d7 1080 px"));
    click(d.scaleButton(2));
    EXPECT_EQ(d.resolutionLabel()->text(), QString::fromUtf8("Resolution: 3840 \u00d7 2160 px"));
    click(d.formatButton(ex::ExportFormat::Pdf));
    EXPECT_EQ(d.resolutionLabel()->text(), QString::fromUtf8("Resolution: 1920 \u00d7 1080 px"))
        << "PDF shows scale 1";
    click(d.formatButton(ex::ExportFormat::Png));
    click(d.rangeButton(ex::ExportRange::Selection));
    EXPECT_EQ(d.resolutionLabel()->text(), QString::fromUtf8("Resolution: 200 \u00d7 100 px"));
}

TEST_F(ExportDialogTest, NothingSelectedDisablesTheSelectionRangeAndSlicesAreCounted) {
    Json r1 = {{"id", "s1"}, {"kind", "region"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
    Json r2 = r1;
    r2["id"] = "s2";
    ExportDialog d(context(Json::array({r1, r2})));
    d.show();
    EXPECT_FALSE(d.rangeButton(ex::ExportRange::Selection)->isEnabled());
    ASSERT_TRUE(d.rangeButton(ex::ExportRange::Slices)->isVisibleTo(&d));
    click(d.rangeButton(ex::ExportRange::Slices));
    EXPECT_EQ(d.exportButton()->text(), "Export 2 slices");
    EXPECT_TRUE(d.exportButton()->isEnabled());
}

TEST_F(ExportDialogTest, JpegNeedsAnOpaqueBackgroundAndBlendModesStartOpaque) {
    ExportDialog d(context(Json::array()));
    d.show();
    EXPECT_TRUE(d.transparentBox()->isChecked());
    click(d.formatButton(ex::ExportFormat::Jpeg));
    EXPECT_FALSE(d.transparentBox()->isChecked());
    EXPECT_FALSE(d.transparentBox()->isEnabled());
    EXPECT_FALSE(d.options().transparent);
    bool noteShown = false;
    for (QLabel* l : d.findChildren<QLabel*>())
        noteShown |= l->isVisibleTo(&d) && l->text() == "JPEG requires an opaque background.";
    EXPECT_TRUE(noteShown);
    click(d.formatButton(ex::ExportFormat::Png));
    EXPECT_TRUE(d.transparentBox()->isChecked()) << "the choice comes back";

    Json blended = rect("b", 0, 0, 10, 10);
    blended["blendMode"] = "multiply";
    ExportDialog withBlend(context(Json::array({blended})));
    EXPECT_FALSE(withBlend.transparentBox()->isChecked());
}

TEST_F(ExportDialogTest, ExportsThroughTheScriptedSaveDialog) {
    QTemporaryDir dir;
    ExportContext c = context(Json::array({rect("a", 0, 0, 100, 100)}));
    std::string suggested;
    const std::string path = dir.filePath("chosen.png").toStdString();
    c.pickSavePath = [&](const std::string& name, bool folder) {
        suggested = name;
        EXPECT_FALSE(folder);
        return std::optional(path);
    };
    QStringList announced;
    c.onExportComplete = [&](const QString& p, const QString& n) { announced << p << n; };
    auto* d = showExportDialog(nullptr, c);
    QPointer<ExportDialog> alive(d);
    click(d->scaleButton(2));
    click(d->exportButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !announced.isEmpty(); }, 20000));
    EXPECT_EQ(suggested, "Launch@2x.png");
    EXPECT_EQ(announced, (QStringList{QString::fromStdString(path), "chosen.png"}));
    QImage written(QString::fromStdString(path));
    EXPECT_EQ(written.size(), QSize(3840, 2160));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000)) << "closed and deleted";
}

TEST_F(ExportDialogTest, ACancelledSaveDialogWritesNothingAndAFailureIsShown) {
    ExportDialog d(context(Json::array()));
    d.show();
    click(d.exportButton());
    EXPECT_TRUE(d.isVisible()) << "cancelled: the dialog stays";
    EXPECT_FALSE(d.errorLabel()->isVisibleTo(&d));
    ExportContext c = context(Json::array());
    c.pickSavePath = [](const std::string&, bool) {
        return std::optional<std::string>("/tmp/y.png");
    };
    c.writeFile = [](const std::string&, const std::string&) { return std::string("No space left on device"); };
    ExportDialog failing(c);
    failing.show();
    click(failing.exportButton());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return failing.errorLabel()->isVisibleTo(&failing); }, 10000));
    EXPECT_FALSE(failing.errorLabel()->text().isEmpty());
    EXPECT_TRUE(failing.exportButton()->isEnabled());
}

TEST_F(ExportDialogTest, EscapeCloses) {
    ExportDialog d(context(Json::array()));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

} // namespace
