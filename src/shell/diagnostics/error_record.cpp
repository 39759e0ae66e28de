/*
 * Turns exceptions and loose values into plain error data and decides which errors mean that local
 * storage is full. fromCurrentException reduces whatever was thrown to a CapturedError;
 * isStorageQuotaError then classifies it by message, code and name, and quotaDetailsOf separately
 * validates the facts attached to it. The toJson methods write the resulting records out.
 * Throughout, a null message and an empty one mean different things: null says that the error has
 * no text of its own.
 */
#include "error_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define ZUV_HAS_CXXABI 1
#endif

namespace zuv::shell {

namespace {

const QString kError = QStringLiteral("Error");

QString demangled(const char* mangled) {
    if (!mangled || !*mangled) return kError;
#ifdef ZUV_HAS_CXXABI
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    if (status == 0 && plain) return QString::fromUtf8(plain.get());
    return kError;
#else
    return QString::fromUtf8(mangled);
#endif
}

QJsonValue optionalNumber(const std::optional<std::int64_t>& n) {
    // An unknown size is written as null, so a reader can tell it from a real 0.
    return n ? QJsonValue(qint64(*n)) : QJsonValue(QJsonValue::Null);
}

// Missing and null are both "no number"; anything else must be an exact integer in
// [0, 2^53 - 1], the range a double holds without loss.
bool readCount(const QJsonObject& obj, const QString& key, std::optional<std::int64_t>& out) {
    const QJsonValue v = obj.value(key);
    // Succeeds without touching out, which leaves the caller's optional empty.
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isDouble()) return false;
    constexpr double kMaxSafe = 9007199254740991.0;
    const double d = v.toDouble();
    // For example 4096 passes, while -1, 1.5 and 9007199254740992 are refused.
    if (!std::isfinite(d) || d < 0 || d > kMaxSafe || std::trunc(d) != d) return false;
    out = std::int64_t(d);
    return true;
}

bool isOneOf(const QJsonValue& v, std::initializer_list<const char*> allowed) {
    if (!v.isString()) return false;
    const QString s = v.toString();
    for (const char* a : allowed)
        if (s == QLatin1String(a)) return true;
    return false;
}

bool mentions(const QRegularExpression& re, const CapturedError& e) {
    return re.match(e.message).hasMatch() || (e.code && re.match(*e.code).hasMatch()) ||
           re.match(e.name).hasMatch();
}

} // namespace

QJsonObject QuotaDetails::toJson() const {
    return {{"storageArea", storageArea},
            {"count", optionalNumber(count)},
            {"totalBytes", optionalNumber(totalBytes)},
            {"errorType", errorType}};
}

QJsonObject ErrorRecord::toJson() const {
    QJsonObject obj{{"time", time},
                    {"name", name},
                    {"message", message},
                    {"source", source},
                    {"code", code ? QJsonValue(*code) : QJsonValue(QJsonValue::Null)},
                    {"stack", stack}};
    // Unlike code, which is written as null when absent, the quota key is left out altogether.
    if (quota) obj.insert("quota", quota->toJson());
    return obj;
}

CapturedError fromException(const std::exception& e) {
    CapturedError out;
    out.name = demangled(typeid(e).name());
    out.message = QString::fromUtf8(e.what());
    return out;
}

CapturedError fromCurrentException() {
    const std::exception_ptr current = std::current_exception();
    CapturedError out;
    out.name = kError;
    // The message stays null here, so a record made from this result reads "Error: ", the text
    // form.
    if (!current) return out;
    try {
        // Rethrowing lets the catch clauses below sort the exception by type, whatever the
        // caller's own clause was.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return fromException(e);
    } catch (const QString& text) {
        out.message = text;
    } catch (const std::string& text) {
        out.message = QString::fromStdString(text);
    } catch (const char* text) {
        out.message = QString::fromUtf8(text);
    } catch (...) {
#ifdef ZUV_HAS_CXXABI
        // Gives the type of values outside the clauses above: after throw 42 the name is "int".
        if (const std::type_info* type = abi::__cxa_current_exception_type())
            out.name = demangled(type->name());
#endif
        // Empty but not null, so a record keeps the empty message instead of replacing it with the
        // text form.
        out.message = QLatin1String("");
    }
    return out;
}

QString textForm(const CapturedError& error) {
    return (error.name.isEmpty() ? kError : error.name) + QStringLiteral(": ") + error.message;
}

QString textForm(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QString) return value.toString();
    // Maps become JSON objects and lists become arrays; both are handled before the string
    // conversion below, which covers plain values such as numbers.
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    if (value.canConvert<QString>()) return value.toString();
    return {};
}

bool isStorageQuotaError(const CapturedError& error) {
    // thread_local: QRegularExpression is only reentrant, and worker threads record too.
    thread_local const QRegularExpression provider(
        QStringLiteral("model[_ -]?quota|rate[_ -]?limit|insufficient[_ -]?quota|balance|credits|"
                       "tier|account"),
        QRegularExpression::CaseInsensitiveOption);
    // "Session storage quota bytes exceeded" is covered by its shorter tail.
    thread_local const QRegularExpression storagePhrase(
        QStringLiteral("storage quota bytes exceeded|quota_bytes_exceeded"),
        QRegularExpression::CaseInsensitiveOption);
    // Must come first: "account: storage quota bytes exceeded" also matches the storage phrase,
    // yet counts as a provider error because of "account". The patterns match inside longer words
    // too, and "rate limit", "rate_limit" and "ratelimit" are all covered.
    if (mentions(provider, error)) return false;
    if (error.name == QLatin1String("QuotaExceededError")) return true;
    // These comparisons are exact and case-sensitive; a code such as "QUOTA_BYTES_EXCEEDED" is
    // still caught by the phrase search below.
    if (error.code && (*error.code == QLatin1String("quota_bytes_exceeded") ||
                       *error.code == QLatin1String("quotaExceeded")))
        return true;
    return storagePhrase.match(error.message).hasMatch() ||
           (error.code && storagePhrase.match(*error.code).hasMatch());
}

std::optional<QuotaDetails> quotaDetailsOf(const CapturedError& error) {
    // The fallback is for the whole object, not key by key: if details holds a single unrelated
    // key, quotaDetails is ignored.
    const QJsonObject& facts = error.details.isEmpty() ? error.quotaDetails : error.details;
    const QJsonValue area = facts.value("storageArea");
    const QJsonValue type = facts.value("errorType");
    if (!isOneOf(area, {"indexeddb", "session", "local", "sync", "managed", "unknown"}) ||
        !isOneOf(type, {"quota_bytes_exceeded", "quota_exceeded", "unknown"}))
        return std::nullopt;
    QuotaDetails out;
    out.storageArea = area.toString();
    out.errorType = type.toString();
    // One bad number rejects the whole set, even when the area and type are valid. A missing
    // number does not.
    if (!readCount(facts, "count", out.count) || !readCount(facts, "totalBytes", out.totalBytes))
        return std::nullopt;
    return out;
}

} // namespace zuv::shell
