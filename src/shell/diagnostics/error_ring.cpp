/*
 * Keeps the latest errors in memory and builds the diagnostics report from them. record turns its
 * input into a sanitised ErrorRecord before taking the lock, stores it, then calls the listener
 * with the lock released. buildDiagnosticsReport first records the error it was given, then reads
 * the ring back, so that error appears in its own report. The public recording and reporting calls
 * swallow exceptions, since they run while another failure is being handled.
 */
#include "error_ring.h"

#include "indented_json.h"
#include "sanitize.h"

#include <QDateTime>

namespace zuv::shell {

namespace {

QString nowIso() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

std::optional<QString> sanitized(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return sanitizeDiagnosticText(*text);
}

// The error's own code decides the classification when it has one, and inputCode only fills a gap.
// The stored record does the reverse and prefers the input's code.
bool isStorageQuota(const CapturedError& error, const std::optional<QString>& inputCode) {
    if (error.code || !inputCode) return isStorageQuotaError(error);
    // A native caller may pass the code beside the error rather than inside it.
    CapturedError withCode = error;
    withCode.code = inputCode;
    return isStorageQuotaError(withCode);
}

ErrorRecord makeRecord(const ErrorInput& input) {
    ErrorRecord rec;
    rec.time = nowIso();
    std::optional<QString> code = input.code;
    if (input.error) {
        const CapturedError& e = *input.error;
        rec.name = e.name.isEmpty() ? QStringLiteral("Error") : e.name;
        // An empty message is kept as it is; only a null one is replaced, for example by "Error:
        // ".
        rec.message = e.message.isNull() ? textForm(e) : e.message;
        rec.stack = e.stack;
        if (!code) code = e.code;
        if (isStorageQuota(e, input.code)) rec.quota = quotaDetailsOf(e);
    } else {
        // Without an error, the name and stack stay empty and no quota is looked for.
        rec.message = input.message;
    }
    // Sanitising comes after classification, so the quota rules see the original text and not the
    // cleaned one.
    rec.name = sanitizeDiagnosticText(rec.name);
    rec.message = sanitizeDiagnosticText(rec.message);
    rec.stack = sanitizeDiagnosticText(rec.stack);
    rec.source = sanitizeDiagnosticText(input.source);
    rec.code = sanitized(code);
    return rec;
}

// Set while this thread runs the listener, so a record made from inside it does not
// call the listener again.
thread_local bool insideListener = false;

} // namespace

std::optional<ErrorRecord> ErrorRing::record(const ErrorInput& input) noexcept {
    try {
        ErrorRecord rec = makeRecord(input);
        std::function<void(const ErrorRecord&)> listener;
        {
            std::lock_guard lock(mutex_);
            records_.push_back(rec);
            // Storing a 51st record drops the first.
            while (records_.size() > kCapacity)
                records_.pop_front();
            // Copied under the lock and called after it: the mutex is not recursive, so a listener
            // that used the ring while it was held would deadlock. The copy also survives a
            // concurrent setOnRecorded.
            listener = onRecorded_;
        }
        if (listener && !insideListener) {
            insideListener = true;
            try {
                listener(rec);
            } catch (...) {
                // A failing log line must not turn recording into a failure.
            }
            // Reached after a throwing listener as well; otherwise this thread would never call a
            // listener again.
            insideListener = false;
        }
        return rec;
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<ErrorRecord> ErrorRing::records() const {
    std::lock_guard lock(mutex_);
    return {records_.begin(), records_.end()};
}

QJsonArray ErrorRing::breadcrumbs() const {
    std::lock_guard lock(mutex_);
    return breadcrumbs_;
}

void ErrorRing::setOnRecorded(std::function<void(const ErrorRecord&)> listener) {
    std::lock_guard lock(mutex_);
    onRecorded_ = std::move(listener);
}

void ErrorRing::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
    breadcrumbs_ = QJsonArray();
}

ErrorRing& errorRing() {
    // Built on first use, and the language makes that first call from several threads construct it
    // once.
    static ErrorRing ring;
    return ring;
}

QString buildDiagnosticsReport(ErrorRing& ring, const ReportInput& input) noexcept {
    try {
        // QJsonObject keeps its keys sorted, not in insertion order, so the wanted order is passed
        // along separately. The list covers the keys of the report, its records and their quota
        // details.
        static const QStringList keyOrder = {"timestamp",   "app",   "capabilities", "errors",
                                             "breadcrumbs", "time",  "name",         "message",
                                             "source",      "code",  "stack",        "quota",
                                             "storageArea", "count", "totalBytes",   "errorType"};
        // The braces fill ErrorInput by position, so they must follow the order of its fields.
        if (input.error || !input.message.isEmpty())
            ring.record({input.error, input.message, input.source, input.code});
        QJsonArray errors;
        // records returns a copy, so the ring is not locked during the conversion and other
        // threads can go on recording.
        for (const ErrorRecord& rec : ring.records())
            errors.append(rec.toJson());
        const QJsonObject report{{"timestamp", nowIso()},
                                 {"app", input.app},
                                 {"capabilities", input.capabilities},
                                 {"errors", errors},
                                 {"breadcrumbs", ring.breadcrumbs()}};
        return toIndentedJson(report, keyOrder);
    } catch (...) {
        return QStringLiteral("{}");
    }
}

QString buildDiagnosticsReport(const ReportInput& input) noexcept {
    return buildDiagnosticsReport(errorRing(), input);
}

} // namespace zuv::shell
