#pragma once
// Helpers shared by the settings and local storage tests.

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include "shell/settings/local_storage.h"

namespace zuv::shell::testing {

// Collects every report of the storage error handler while alive.
class ErrorRecorder {
  public:
    ErrorRecorder() {
        previous_ = setStorageErrorHandler([this](const QString& code, const QString& detail) {
            std::lock_guard lock(mutex_);
            codes_ << code;
            details_ << detail;
        });
    }
    ~ErrorRecorder() { setStorageErrorHandler(std::move(previous_)); }

    QStringList codes() const {
        std::lock_guard lock(mutex_);
        return codes_;
    }
    QStringList details() const {
        std::lock_guard lock(mutex_);
        return details_;
    }

  private:
    StorageErrorHandler previous_;
    mutable std::mutex mutex_;
    QStringList codes_;
    QStringList details_;
};

// Sets or clears an environment variable and restores it on destruction.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<QString> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

inline QString profileFile(const QString& dir) {
    return QDir(dir).filePath(QLatin1String(LocalStorage::kFileName));
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Files set aside as damaged: the database copies only, not their -wal/-shm companions.
inline QStringList setAsideFiles(const QString& dir) {
    QStringList found;
    for (const QString& name :
         QDir(dir).entryList({QStringLiteral("profile.sqlite.corrupt-*")}, QDir::Files)) {
        if (!name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm")))
            found << QDir(dir).filePath(name);
    }
    return found;
}

// A connection of our own, independent of LocalStorage, for checks and for holding locks.
class RawDatabase {
  public:
    explicit RawDatabase(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~RawDatabase() { sqlite3_close_v2(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    // Every text of the first column of a constant query's rows.
    QStringList column(const char* sql) {
        QStringList rows;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Runs the event loop until `condition` holds; the bound only keeps a broken test from hanging.
inline bool processEventsUntil(const std::function<bool()>& condition) {
    QElapsedTimer guard;
    guard.start();
    while (!condition() && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace zuv::shell::testing
