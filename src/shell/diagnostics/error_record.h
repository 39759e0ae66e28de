#pragma once
// What one recorded error holds, what callers hand in to record one, and the rules that
// classify an error as the local storage running out of room.

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <optional>

namespace zuv::shell {

// Where a storage write ran out of room and how big it was. storageArea is one of
// "indexeddb", "session", "local", "sync", "managed", "unknown"; errorType one of
// "quota_bytes_exceeded", "quota_exceeded", "unknown". Sizes are in bytes.
struct QuotaDetails {
    QString storageArea;
    std::optional<std::int64_t> count;
    std::optional<std::int64_t> totalBytes;
    QString errorType;

    // {storageArea, count, totalBytes, errorType}; absent numbers are null.
    QJsonObject toJson() const;
    friend bool operator==(const QuotaDetails&, const QuotaDetails&) = default;
};

// One entry of the error ring. Every text in it has been sanitised.
struct ErrorRecord {
    QString time; // ISO 8601, UTC, milliseconds: 2024-05-01T09:30:00.123Z
    QString name;
    QString message;
    QString source;
    std::optional<QString> code;
    QString stack;
    std::optional<QuotaDetails> quota; // only for storage-quota errors

    // {time, name, message, source, code (null when absent), stack, quota (only when set)}.
    QJsonObject toJson() const;
};

// An error as caught: an exception, a failed worker task, a Qt warning. A null message
// (not merely empty) means the error carries no message of its own.
struct CapturedError {
    QString name;
    QString message;
    QString stack;
    std::optional<QString> code;
    QJsonObject details;      // storage-quota facts, see isStorageQuotaError
    QJsonObject quotaDetails; // read only when details is empty
};

// What a caller hands to ErrorRing::record.
struct ErrorInput {
    std::optional<CapturedError> error;
    QString message; // used when there is no error
    QString source = QStringLiteral("unknown");
    std::optional<QString> code; // when absent, the error's own code is kept
};

// The exception's dynamic type name (demangled, "Error" when that fails) and what().
CapturedError fromException(const std::exception& e);

// For use inside a catch block, including catch (...): std::exception as fromException;
// a thrown QString, std::string or C string becomes the message of an "Error"; anything
// else keeps its type name and an empty message. Outside a catch block: name "Error".
CapturedError fromCurrentException();

// "Name: message", with "Error" standing in for an empty name.
QString textForm(const CapturedError& error);

// A text unchanged; an invalid or null value as ""; lists and maps as compact JSON; other
// values as QVariant converts them, or "" when they do not convert.
QString textForm(const QVariant& value);

// True when the error says the local storage is full, false for provider quota errors
// (model quota, rate limit, insufficient quota, balance, credits, tier, account), which
// are checked first in the message, code and name.
bool isStorageQuotaError(const CapturedError& error);

// The error's quota facts: `details`, or `quotaDetails` when `details` is empty. Accepted
// only when storageArea and errorType are known values and count and totalBytes are each
// missing, null or a non-negative integer no larger than 2^53 - 1.
std::optional<QuotaDetails> quotaDetailsOf(const CapturedError& error);

} // namespace zuv::shell
