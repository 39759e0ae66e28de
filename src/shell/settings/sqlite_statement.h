#pragma once
// One prepared SQLite statement, finalised with the object; values are always bound, never
// spliced into the SQL text. Shared by the profile's stores.

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace zuv::shell {

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = db ? sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) : SQLITE_MISUSE;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return rc_ == SQLITE_OK; }
    int rc() const { return rc_; }
    void bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()),
                                    SQLITE_TRANSIENT);
    }
    void bind(int index, int64_t value) {
        if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, index, value);
    }
    void bindBlob(int index, const void* data, int64_t size) {
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_blob64(stmt_, index, data ? data : "", sqlite3_uint64(size),
                                      SQLITE_TRANSIENT);
    }
    int step() { return rc_ == SQLITE_OK ? sqlite3_step(stmt_) : rc_; }
    QString columnText(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
    }
    int64_t columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
    QByteArray columnBlob(int column) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QByteArray(data, sqlite3_column_bytes(stmt_, column));
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

// SQLite's text for `rc`, with the connection's message when it says more.
inline QString describeSqlite(sqlite3* db, int rc) {
    QString text = QString::fromUtf8(sqlite3_errstr(rc));
    if (db && sqlite3_extended_errcode(db) == rc) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        if (message != text) text += QStringLiteral(": ") + message;
    }
    return text;
}

// Runs `body` (answering an SQLite code) inside one write transaction: the failure text
// ("<what>: <SQLite's text>"), or empty when it committed. A failed body is rolled back.
template <class Body> QString inWriteTransaction(sqlite3* db, const QString& what, Body&& body) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = body();
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return {};
    const QString text = what + QStringLiteral(": ") + describeSqlite(db, rc);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return text;
}

} // namespace zuv::shell
