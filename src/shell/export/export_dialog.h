#pragma once
// The export dialog: range, format, quality, scale, transparency and the resolution line,
// then the native save dialog with the name the naming rules build, and the export on a
// worker thread with its progress. Closed when the files are written; an error stays shown
// in the dialog; an aborted export shows nothing.

#include "host/native_dialogs.h"
#include "io/export/export_job.h"
#include "io/export/export_request.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;

namespace zuv::shell {

struct ExportContext {
    // The page (document, title, instances expanded over the project, image source).
    io::exporting::ExportSource source;
    std::vector<std::string> selectedIds;
    // Where to save: a file path for one file (the suggested name given), a folder for
    // slices; none when the user cancels. When empty, `dialogs` asks (pickSaveFile /
    // pickFolder); without either, nothing can be saved and the export button says so.
    std::function<std::optional<std::string>(const std::string& suggestedName, bool folder)>
        pickSavePath;
    std::shared_ptr<host::NativeDialogs> dialogs;
    // Writes one whole file; "" or the error text. Default: the host's safe write.
    std::function<std::string(const std::string& path, const std::string& bytes)> writeFile;
    // "zuv:export-complete" with the written path and name, once per file.
    std::function<void(const QString& path, const QString& name)> onExportComplete;
};

// No Q_OBJECT: the dialog has no signals of its own (the context's callback announces
// written files), and its header pulls in standard headers that moc cannot parse.
class ExportDialog : public QDialog {
  public:
    ExportDialog(ExportContext context, QWidget* parent = nullptr);
    ~ExportDialog() override;

    io::exporting::ExportOptions options() const;
    bool isBusy() const;

    // For tests and the caller: the widgets by role.
    QAbstractButton* formatButton(io::exporting::ExportFormat format) const;
    QAbstractButton* rangeButton(io::exporting::ExportRange range) const;
    QAbstractButton* scaleButton(int scale) const;
    QSpinBox* qualityField() const { return quality_; }
    QCheckBox* transparentBox() const { return transparent_; }
    QLabel* resolutionLabel() const { return resolution_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* exportButton() const { return export_; }
    io::exporting::ExportRequest& request() { return *request_; }

  private:
    void build();
    void refresh();
    void startExport();
    void finished(const io::exporting::ExportResult& result);
    QString errorText(const std::string& code) const;

    ExportContext context_;
    io::exporting::ExportFormat format_ = io::exporting::ExportFormat::Png;
    io::exporting::ExportRange range_ = io::exporting::ExportRange::Frame;
    int scale_ = 1;
    bool jpegTransparentMemory_ = true; // the choice JPEG turned off, restored after
    size_t sliceCount_ = 0;
    bool svgRasterized_ = false;

    QButtonGroup* ranges_ = nullptr;
    QButtonGroup* formats_ = nullptr;
    QButtonGroup* scales_ = nullptr;
    QWidget* rangeRow_ = nullptr;
    QWidget* qualityRow_ = nullptr;
    QWidget* scaleRow_ = nullptr;
    QSpinBox* quality_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    QLabel* jpegNote_ = nullptr;
    QLabel* svgNote_ = nullptr;
    QLabel* resolution_ = nullptr;
    QLabel* location_ = nullptr;
    QLabel* error_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* export_ = nullptr;
    std::unique_ptr<io::exporting::ExportRequest> request_;
    std::function<void()> removeListener_;
};

// Shows the dialog (modeless, deleted when closed) and returns it.
ExportDialog* showExportDialog(QWidget* parent, ExportContext context);

} // namespace zuv::shell
