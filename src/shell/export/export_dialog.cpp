/*
 * Lets the user choose how a page is exported and runs the export. The choices live in format_,
 * range_, scale_ and a few widgets; a click changes one of them and refresh() then brings the
 * other widgets into line, while options() turns the same state into the export's settings.
 * startExport() passes those to the ExportRequest, which asks for the path and writes through the
 * hooks set in the constructor and reports back to finished(). That either closes the dialog or
 * leaves it open, with the error text if there is one.
 */
#include "export_dialog.h"

#include "canvas/render/banded_paint.h"

#include "i18n/localisation.h"

#include "document/queries.h"
#include "host/safe_write.h"
#include "host/zuv_args.h"
#include "io/export/export_errors.h"
#include "io/export/export_naming.h"
#include "io/svg/svg_writer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace zuv::shell {

namespace {

namespace ex = io::exporting;
using ex::ExportFormat;
using ex::ExportRange;

// Turns the result of the safe write into the hook's convention, where an empty string means
// success.
std::string defaultWrite(const std::string& path, const std::string& bytes) {
    auto written = host::safeWriteFile(host::pathFromUtf8(path), bytes);
    return written ? std::string() : written.error();
}

// One hit is enough: the page as a whole is asked first, then its nodes until one needs a raster.
// The answer decides whether the SVG note can appear.
bool anyNeedsRaster(const doc::PageDocument& page) {
    if (io::svg::needsSceneRaster(page)) return true;
    for (const doc::NodePtr& n : page.nodes)
        if (io::svg::needsNodeRaster(*n)) return true;
    return false;
}

// Returns a container widget so that a whole row can be hidden with one call. The layout parameter
// is overwritten, so in build() `h` refers to the row made last.
QWidget* row(QWidget* parent, QHBoxLayout*& layout) {
    auto* w = new QWidget(parent);
    layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

QPushButton* toggle(QWidget* parent, QButtonGroup* group, int id) {
    auto* b = new QPushButton(parent);
    b->setCheckable(true);
    // Push buttons in a dialog are auto-default, which would let Enter press a focused option
    // instead of the export button.
    b->setAutoDefault(false);
    group->addButton(b, id);
    return b;
}

} // namespace

ExportDialog::ExportDialog(ExportContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
    setObjectName("exportDialog");
    // The slice count and the raster check are taken once from the page, before build() and
    // refresh() use them. The context is not replaced later, so they hold for the dialog's
    // lifetime.
    sliceCount_ = ex::pageSlices(context_.source.page).size();
    svgRasterized_ = anyNeedsRaster(context_.source.page);
    ex::ExportHooks hooks;
    // The caller's own picker comes first, then the native dialogs. Without either, the result is
    // the same as a cancelled choice: no path.
    hooks.chooseExportPath = [this](const std::string& name,
                                    bool folder) -> std::optional<std::string> {
        if (context_.pickSavePath) return context_.pickSavePath(name, folder);
        if (!context_.dialogs) return std::nullopt;
        if (folder) return context_.dialogs->pickFolder(t("export.title").toStdString());
        return context_.dialogs->pickSaveFile(name, std::nullopt);
    };
    hooks.writeFile = context_.writeFile ? context_.writeFile : defaultWrite;
    request_ = std::make_unique<ex::ExportRequest>(std::move(hooks));
    connect(request_.get(), &ex::ExportRequest::progressChanged, this,
            [this](double v) { progress_->setValue(int(std::lround(v * 100))); });
    connect(request_.get(), &ex::ExportRequest::exportComplete, this,
            [this](const QString& path, const QString& name) {
                if (context_.onExportComplete) context_.onExportComplete(path, name);
            });
    // Transparency starts on, unless a blend mode needs the background to blend with.
    jpegTransparentMemory_ = !doc::hasBlendModes(context_.source.page);
    // refresh() works on the widgets that build() creates, so this order is fixed.
    build();
    refresh();
    if (QAbstractButton* b = formats_->checkedButton()) b->setFocus();
}

ExportDialog::~ExportDialog() {
    // The listener captures this dialog, so it must be gone before the dialog is.
    if (removeListener_) removeListener_();
}

void ExportDialog::build() {
    bindText(this, "export.title", [this](const QString& s) { setWindowTitle(s); });
    auto* layout = new QVBoxLayout(this);
    QHBoxLayout* h = nullptr;

    rangeRow_ = row(this, h);
    ranges_ = new QButtonGroup(this);
    const std::pair<ExportRange, const char*> ranges[] = {
        {ExportRange::Frame, ZUV_TEXT_KEY("export.range.frame")},
        {ExportRange::Selection, ZUV_TEXT_KEY("export.range.selection")},
        {ExportRange::Slices, ZUV_TEXT_KEY("export.range.slices")}};
    for (auto [range, key] : ranges) {
        QPushButton* b = toggle(rangeRow_, ranges_, int(range));
        bindText(b, key, [b](const QString& s) { b->setText(s); });
        h->addWidget(b);
    }
    ranges_->button(int(ExportRange::Frame))->setChecked(true);
    ranges_->button(int(ExportRange::Selection))->setEnabled(!context_.selectedIds.empty());
    ranges_->button(int(ExportRange::Slices))->setVisible(sliceCount_ > 0);
    // idClicked comes from user clicks, not from setChecked(), so refresh() can set the checked
    // button without being called again.
    connect(ranges_, &QButtonGroup::idClicked, this, [this](int id) {
        range_ = ExportRange(id);
        refresh();
    });
    layout->addWidget(rangeRow_);

    auto* formatColumn = new QWidget(this);
    auto* v = new QVBoxLayout(formatColumn);
    v->setContentsMargins(0, 0, 0, 0);
    formats_ = new QButtonGroup(this);
    for (const ex::ExportFormatInfo& f : ex::exportFormats()) {
        QPushButton* b = toggle(formatColumn, formats_, int(f.format));
        b->setObjectName(QString("exportFormat-") + f.id);
        bindText(b, f.descriptionKey, [b](const QString& s) { b->setToolTip(s); });
        // Layered PSD and Figma files have no writer yet: shown in their place, not offered.
        if (f.format == ExportFormat::Psd || f.format == ExportFormat::Fig) {
            b->setEnabled(false);
            bindText(b, ZUV_TEXT_KEY("export.formatUnavailable"), [b](const QString& s) { b->setToolTip(s); });
        }
        v->addWidget(b);
    }
    formats_->button(int(ExportFormat::Png))->setChecked(true);
    connect(formats_, &QButtonGroup::idClicked, this, [this](int id) {
        format_ = ExportFormat(id);
        // Slices can only be exported in a raster format, so choosing another one while Slices is
        // selected moves the range back to Frame. Otherwise refresh() would disable the very
        // button that is checked.
        if (format_ == ExportFormat::Fig ||
            (range_ == ExportRange::Slices && !ex::isRasterFormat(format_)))
            range_ = ExportRange::Frame;
        refresh();
    });
    layout->addWidget(formatColumn);

    qualityRow_ = row(this, h);
    auto* qualityLabel = new QLabel(qualityRow_);
    bindText(qualityLabel, "export.quality",
             [qualityLabel](const QString& s) { qualityLabel->setText(s); });
    quality_ = new QSpinBox(qualityRow_);
    // The field holds whole percent, which options() divides by 100: the initial 92 becomes 0.92.
    quality_->setRange(50, 100);
    quality_->setSingleStep(2);
    quality_->setValue(92);
    quality_->setSuffix(" %");
    qualityLabel->setBuddy(quality_);
    h->addWidget(qualityLabel);
    h->addWidget(quality_);
    layout->addWidget(qualityRow_);

    scaleRow_ = row(this, h);
    auto* scaleLabel = new QLabel(scaleRow_);
    bindText(scaleLabel, "export.scale",
             [scaleLabel](const QString& s) { scaleLabel->setText(s); });
    h->addWidget(scaleLabel);
    scales_ = new QButtonGroup(this);
    // The button id is the factor itself, so the click handler can store it in scale_ unchanged.
    for (int s : {1, 2, 3}) {
        QPushButton* b = toggle(scaleRow_, scales_, s);
        bindText(b, "export.scaleFactor", [b](const QString& text) { b->setText(text); },
                 {{"scale", std::to_string(s)}});
        h->addWidget(b);
    }
    scales_->button(1)->setChecked(true);
    connect(scales_, &QButtonGroup::idClicked, this, [this](int id) {
        scale_ = id;
        refresh();
    });
    layout->addWidget(scaleRow_);

    resolution_ = new QLabel(this);
    resolution_->setObjectName("exportResolution");
    layout->addWidget(resolution_);

    transparent_ = new QCheckBox(this);
    bindText(transparent_, "export.transparent",
             [this](const QString& s) { transparent_->setText(s); });
    transparent_->setChecked(jpegTransparentMemory_);
    connect(transparent_, &QCheckBox::toggled, this, [this](bool on) {
        // The box is unchecked for JPEG only for show; the remembered choice changes under the
        // other formats alone.
        if (format_ != ExportFormat::Jpeg) jpegTransparentMemory_ = on;
    });
    layout->addWidget(transparent_);
    jpegNote_ = new QLabel(this);
    bindText(jpegNote_, "export.jpegOpaque", [this](const QString& s) { jpegNote_->setText(s); });
    layout->addWidget(jpegNote_);
    svgNote_ = new QLabel(this);
    svgNote_->setWordWrap(true);
    bindText(svgNote_, "svg.save.rasterized", [this](const QString& s) { svgNote_->setText(s); });
    layout->addWidget(svgNote_);

    location_ = new QLabel(this);
    // Looks at the same two sources as the path hook, so the location line agrees with how the
    // path will be asked for.
    const bool desktop = context_.pickSavePath || context_.dialogs;
    bindText(location_,
             desktop ? ZUV_TEXT_KEY("export.location.desktop")
                     : ZUV_TEXT_KEY("export.location.browser"),
             [this](const QString& s) { location_->setText(s); });
    layout->addWidget(location_);

    error_ = new QLabel(this);
    error_->setObjectName("exportError");
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->hide();
    layout->addWidget(progress_);

    auto* buttons = row(this, h);
    h->addStretch();
    cancel_ = new QPushButton(buttons);
    cancel_->setAutoDefault(false);
    bindText(cancel_, "export.cancel", [this](const QString& s) { cancel_->setText(s); });
    export_ = new QPushButton(buttons);
    export_->setObjectName("exportSubmit");
    export_->setDefault(true);
    h->addWidget(cancel_);
    h->addWidget(export_);
    layout->addWidget(buttons);
    // One button has two roles: during an export it cancels the request and leaves the dialog
    // open, otherwise it closes the dialog.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (isBusy())
            request_->cancelExport();
        else
            reject();
    });
    connect(export_, &QPushButton::clicked, this, &ExportDialog::startExport);
    // refresh() writes the format, resolution and submit texts with t() instead of binding them,
    // so they have to be written again when the language changes.
    removeListener_ = localisation().addListener([this](const QString&) { refresh(); });
}

// Derives the state of the widgets from the current choices and isBusy(). It has to run after each
// change to a choice and whenever an export starts or ends, or the controls would show old values.
void ExportDialog::refresh() {
    const bool busy = isBusy();
    for (const ex::ExportFormatInfo& f : ex::exportFormats()) {
        QAbstractButton* b = formats_->button(int(f.format));
        const QString label = t(f.labelKey);
        b->setText(f.format == format_ ? QString::fromUtf8("\u2713 ") + label : label);
        b->setChecked(f.format == format_);
    }
    rangeRow_->setVisible(format_ != ExportFormat::Fig);
    QAbstractButton* slices = ranges_->button(int(ExportRange::Slices));
    slices->setVisible(sliceCount_ > 0 && format_ != ExportFormat::Fig);
    slices->setEnabled(ex::isRasterFormat(format_));
    ranges_->button(int(range_))->setChecked(true);
    qualityRow_->setVisible(ex::usesQuality(format_));
    scaleRow_->setVisible(ex::usesScale(format_));
    const bool jpeg = format_ == ExportFormat::Jpeg;
    transparent_->setVisible(ex::offersTransparency(format_));
    transparent_->setEnabled(!jpeg && !busy);
    {
        // Example: with the box checked, choosing JPEG shows it unchecked and disabled, and going
        // back to PNG checks it again from jpegTransparentMemory_. Signals are blocked so that
        // this update is not taken for a user's choice.
        const QSignalBlocker block(transparent_);
        transparent_->setChecked(jpeg ? false : jpegTransparentMemory_);
    }
    jpegNote_->setVisible(jpeg);
    svgNote_->setVisible(format_ == ExportFormat::Svg && svgRasterized_);

    auto size = ex::resolutionOf(context_.source, options());
    resolution_->setText(
        t("export.resolution") + ": " +
        (size ? t("export.resolution.value", {{"width", std::to_string(size->width)},
                                              {"height", std::to_string(size->height)}})
              : QString::fromUtf8("\u2014")));
    const bool slicesRange = range_ == ExportRange::Slices;
    export_->setText(slicesRange
                         ? t("export.submitSlices", {{"count", std::to_string(sliceCount_)}})
                         : t("export.submit"));
    // A missing size, shown as a dash, blocks the export except for slices. A running export
    // blocks it in either case.
    export_->setEnabled(!busy && (size.has_value() || slicesRange));
}

// Reads the settings from the current choices without changing them. A choice that the format does
// not support is neutralised here and not forgotten: with scale_ at 3, a format without scaling
// gets 1, and the 3 applies again once a scalable format is chosen.
ex::ExportOptions ExportDialog::options() const {
    ex::ExportOptions o;
    o.format = format_;
    o.range = range_;
    o.quality = quality_ ? quality_->value() / 100.0 : 0.92;
    o.scale = ex::usesScale(format_) ? scale_ : 1;
    o.transparent = transparent_ && ex::offersTransparency(format_) &&
                    format_ != ExportFormat::Jpeg && transparent_->isChecked();
    o.selectedIds = context_.selectedIds;
    // The band pool serves one frame at a time; while the canvas holds it the export paints
    // its bands on its own worker.
    o.threads = canvas::frameThreads();
    return o;
}

bool ExportDialog::isBusy() const {
    return request_ && request_->isRunning();
}

QAbstractButton* ExportDialog::formatButton(ExportFormat format) const {
    return formats_->button(int(format));
}
QAbstractButton* ExportDialog::rangeButton(ExportRange range) const {
    return ranges_->button(int(range));
}
// The ids are 1, 2 and 3; for another value the group returns null.
QAbstractButton* ExportDialog::scaleButton(int scale) const {
    return scales_->button(scale);
}

void ExportDialog::startExport() {
    if (isBusy()) return;
    error_->hide();
    progress_->setValue(0);
    // The bar is shown before the request starts, because finished() hides it and must have the
    // last word however early it runs.
    progress_->show();
    request_->exportImage(context_.source, options(),
                          [this](const ex::ExportResult& r) { finished(r); });
    // Runs after the request has started, so that isBusy() is already true and the export button
    // gets disabled.
    refresh();
}

// Receives the outcome of each export. refresh() comes first, so the controls are usable again if
// the dialog stays open after a cancelled or failed export; only success closes it.
void ExportDialog::finished(const ex::ExportResult& result) {
    progress_->hide();
    refresh();
    if (result.cancelled) return; // aborted or no path chosen: nothing to say
    if (!result.error.empty()) {
        // A code without a message of its own is logged raw, because the dialog shows only the
        // translated text.
        if (!ex::exportErrorEntry(result.error).ownMessage)
            qWarning("export failed: %s", result.error.c_str());
        error_->setText(errorText(result.error));
        error_->show();
        return;
    }
    accept();
}

QString ExportDialog::errorText(const std::string& code) const {
    return t(ex::exportErrorEntry(code).messageKey);
}

// show() returns at once, so the caller gets the dialog while it is still open. It deletes itself
// on closing, after which the returned pointer must not be used.
ExportDialog* showExportDialog(QWidget* parent, ExportContext context) {
    auto* dialog = new ExportDialog(std::move(context), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
    return dialog;
}

} // namespace zuv::shell
