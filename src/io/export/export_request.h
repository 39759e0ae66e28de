#pragma once
// The export request of a page: one export at a time, run on a worker thread with progress
// and cancellation, the files handed to a writer, and "zuv:export-complete" after each file
// is written. Lives on the thread that made it (the UI thread); every signal and callback
// arrives there, queued.

#include "export_job.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zuv::io::exporting {

inline constexpr const char* kExportCompleteEvent = "zuv:export-complete";

struct WrittenFile {
    std::string path;
    std::string name; // the path's last component
};

struct ExportResult {
    std::vector<WrittenFile> files; // empty when cancelled or failed
    std::string error;              // an export_errors.h code ("" on success and cancel)
    bool cancelled = false;         // the save dialog was cancelled or the export aborted
    std::vector<std::string> warnings;
};

// The written names joined with ", " (the slices' result line).
std::string writtenNames(const ExportResult& result);

struct ExportHooks {
    // Asks where to save: a file path for one file (with its suggested name), a folder for
    // slices (`folder` true). None: the user cancelled and nothing is written. Called on
    // the request's thread before the work starts.
    std::function<std::optional<std::string>(const std::string& suggestedName, bool folder)>
        chooseExportPath;
    // Writes a whole file safely; returns "" or the operating system's error text. Called on
    // the worker thread.
    std::function<std::string(const std::string& path, const std::string& bytes)> writeFile;
};

class ExportRequest : public QObject {
    Q_OBJECT
  public:
    using Done = std::function<void(const ExportResult&)>;

    explicit ExportRequest(ExportHooks hooks, QObject* parent = nullptr);
    // Aborts a running export and waits for its worker.
    ~ExportRequest() override;

    // Starts an export, or, while one runs, adds `done` to the running one and returns
    // false: a second request gets the running one's result. A source that fails to
    // validate reports its error through `done` like any other failure.
    bool exportImage(ExportSource source, ExportOptions options, Done done);
    // Aborts the running export (reported as cancelled, nothing written).
    void cancelExport();
    bool isRunning() const { return running_; }

  signals:
    void progressChanged(double fraction);
    // "zuv:export-complete" with {path, name}, once per written file.
    void exportComplete(const QString& path, const QString& name);
    void finished();

  private:
    void finish(ExportResult result);
    void joinWorker();

    ExportHooks hooks_;
    bool running_ = false;
    std::vector<Done> waiting_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::thread worker_;
};

} // namespace zuv::io::exporting
