#pragma once
// The last errors of this run, kept in memory for the error screen and the diagnostics
// report. Exceptions caught on the UI thread, Qt warnings and failed worker tasks are
// recorded here; nothing is written to disk.

#include "error_record.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace zuv::shell {

class ErrorRing {
  public:
    static constexpr std::size_t kCapacity = 50;

    // Builds a sanitised record from `input`, appends it (dropping the oldest beyond
    // kCapacity) and returns it. The message is the error's message (its text form when
    // the message is null) or, without an error, input.message. The name is the error's
    // name or "Error", "" without an error. The code is input.code, else the error's code.
    // Storage-quota errors carry their quota details. Returns nothing on any internal
    // failure; never throws. Safe from any thread.
    std::optional<ErrorRecord> record(const ErrorInput& input) noexcept;

    // Copies, oldest first.
    std::vector<ErrorRecord> records() const;
    QJsonArray breadcrumbs() const;

    // Called after each record is stored, on the recording thread, outside the lock.
    // Records made from inside the listener (say, a log line routed back into record)
    // are stored but do not call the listener again, so logging cannot loop. Exceptions
    // from the listener are swallowed. An empty function removes the listener.
    void setOnRecorded(std::function<void(const ErrorRecord&)> listener);

    void clear(); // for tests

  private:
    mutable std::mutex mutex_;
    std::deque<ErrorRecord> records_;
    QJsonArray breadcrumbs_; // nothing fills it yet; reported as is
    std::function<void(const ErrorRecord&)> onRecorded_;
};

// The one ring of this process.
ErrorRing& errorRing();

struct ReportInput {
    QJsonObject app;          // facts about the application, e.g. {"name": "ZUV Create"}
    QJsonObject capabilities; // facts about the machine and features
    std::optional<CapturedError> error;
    QString message;
    QString source = QStringLiteral("manual");
    std::optional<QString> code;
};

// Records input.error or a non-empty input.message first (with its source and code), then
// returns the two-space indented JSON text of {timestamp, app, capabilities, errors (oldest
// first), breadcrumbs}. Returns "{}" when building fails; never throws.
QString buildDiagnosticsReport(ErrorRing& ring, const ReportInput& input) noexcept;
QString buildDiagnosticsReport(const ReportInput& input) noexcept; // uses errorRing()

} // namespace zuv::shell
