/*
 * Runs one export at a time: the path is chosen on the calling thread, then a worker thread calls
 * runExport and writes the files, and its result is queued back to finish(). The worker has its
 * own source, options and hooks, and shares the cancel flag with the request. Calls made while an
 * export runs only add their callback to waiting_, and finish() answers them all with the one
 * result.
 */
#include "export_request.h"

#include "export_errors.h"
#include "export_naming.h"

#include <QMetaObject>
#include <QPointer>

#include <cmath>
#include <filesystem>

namespace zuv::io::exporting {

namespace {

std::string lastComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Writes every file, or none new: files this export created are removed again when a later
// one fails (files it replaced keep their new, complete contents: removing them would lose
// the old ones too).
ExportResult writeAll(const ExportOutput& output, const std::string& target, bool folder,
                      const ExportHooks& hooks, const std::atomic<bool>& cancel) {
    ExportResult result;
    result.warnings = output.warnings;
    if (!hooks.writeFile) {
        result.error = kExportWriteFailed;
        return result;
    }
    std::vector<std::string> created;
    for (const ExportFile& f : output.files) {
        // Checked before each file only, so a cancel that arrives during the last write leaves the
        // export successful.
        if (cancel.load()) {
            result.cancelled = true;
            break;
        }
        const std::string path =
            folder ? (std::filesystem::path(target) / f.name).string() : target;
        std::error_code ignored;
        // Asked before the write, because afterwards the path exists either way and the rollback
        // could not tell a new file from a replaced one.
        const bool existed = std::filesystem::exists(path, ignored);
        if (std::string e = hooks.writeFile(path, f.bytes); !e.empty()) {
            result.error = std::string(kExportWriteFailed) + ": " + e;
            break;
        }
        if (!existed) created.push_back(path);
        result.files.push_back({path, lastComponent(path)});
    }
    if (!result.error.empty() || result.cancelled) {
        std::error_code ignored;
        for (const std::string& path : created)
            std::filesystem::remove(path, ignored);
        result.files.clear();
    }
    return result;
}

} // namespace

std::string writtenNames(const ExportResult& result) {
    std::string out;
    for (const WrittenFile& f : result.files)
        out += (out.empty() ? "" : ", ") + f.name;
    return out;
}

ExportRequest::ExportRequest(ExportHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {}

ExportRequest::~ExportRequest() {
    // cancel_ is null until an export has got past the choice of a path.
    if (cancel_) cancel_->store(true);
    joinWorker();
}

void ExportRequest::joinWorker() {
    if (worker_.joinable()) worker_.join();
}

bool ExportRequest::exportImage(ExportSource source, ExportOptions options, Done done) {
    if (running_) {
        if (done) waiting_.push_back(std::move(done));
        return false;
    }
    // Assigning to a std::thread that is still joinable terminates the program, so the old handle
    // is joined before worker_ is set again.
    joinWorker(); // the last worker has posted its result already
    // Set before the path is asked for, so a call that re-enters from inside chooseExportPath
    // joins the waiting list instead of starting a second export.
    running_ = true;
    if (done) waiting_.push_back(std::move(done));
    const bool folder = options.range == ExportRange::Slices;
    const std::string suggested =
        folder ? source.title
               : exportFileName(exportBaseName(source, options), options.format, options.scale);
    std::optional<std::string> target =
        hooks_.chooseExportPath ? hooks_.chooseExportPath(suggested, folder) : std::nullopt;
    if (!target || target->empty()) {
        ExportResult cancelled;
        cancelled.cancelled = true;
        // No worker exists on this path: `done` runs before exportImage returns.
        finish(std::move(cancelled));
        return true;
    }
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<ExportRequest> self(this);
    worker_ = std::thread([self, source = std::move(source), options = std::move(options),
                           target = *target, folder, hooks = hooks_, cancel = cancel_]() {
        // Starts at -1 so that step 0 is reported too. After that one signal goes out per whole
        // percent: 0.252 and 0.258 are both step 25, and the second is dropped.
        auto lastReported = std::make_shared<int>(-1);
        EncodeControl control;
        control.cancel = cancel.get();
        control.progress = [self, lastReported](double v) {
            const int step = int(std::floor(std::clamp(v, 0.0, 1.0) * 100));
            if (step == *lastReported) return;
            *lastReported = step;
            QMetaObject::invokeMethod(
                self,
                [self, v] {
                    if (self) emit self->progressChanged(v);
                },
                Qt::QueuedConnection);
        };
        ExportResult result;
        auto output = runExport(source, options, control);
        if (!output) {
            // An abort becomes the cancelled flag with an empty error, so callers can tell it from
            // a failure.
            result.cancelled = output.error() == kExportAborted;
            if (!result.cancelled) result.error = output.error();
        } else {
            result = writeAll(output.value(), target, folder, hooks, *cancel);
        }
        QMetaObject::invokeMethod(
            self,
            [self, result = std::move(result)]() mutable {
                if (self) self->finish(std::move(result));
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ExportRequest::cancelExport() {
    if (running_ && cancel_) cancel_->store(true);
}

void ExportRequest::finish(ExportResult result) {
    running_ = false;
    for (const WrittenFile& f : result.files)
        emit exportComplete(QString::fromStdString(f.path), QString::fromStdString(f.name));
    // Moved out before the calls: with running_ already false, a callback may start a new export,
    // which then fills a fresh list and not the one being walked.
    std::vector<Done> waiting = std::move(waiting_);
    waiting_.clear();
    for (const Done& d : waiting)
        d(result);
    emit finished();
}

} // namespace zuv::io::exporting
