/*
 * Keeps settings as key and value strings in one SQLite table inside the profile folder. Opening
 * tries the file first; a damaged one is moved aside and replaced by a fresh one, and if there is
 * still no usable file the settings live in memory. Reads and writes on one storage are serialised
 * by its mutex, and failures go to a process-wide handler, or to the log when none is set.
 * localStorage() opens the shared instance on first use.
 */
#include "shell/settings/local_storage.h"

#include "shell/settings/sqlite_statement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <sqlite3.h>

#include "shell/settings/profile.h"

namespace zuv::shell {

namespace {

// A function-local static is built on first use, so errors can be reported even while other static
// objects are still being constructed.
std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

StorageErrorHandler& handlerSlot() {
    static StorageErrorHandler handler;
    return handler;
}

// Owns one prepared statement; SQL text is always a constant and values go through binds.
QString describe(sqlite3* db, int rc) {
    return describeSqlite(db, rc);
}

bool isCorruption(int rc) {
    // Extended result codes keep the primary code in the low byte: 267, a corrupt virtual table,
    // gives 267 & 0xff = 11, which is SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The difference decides the fate of the file: Corrupt lets open() move it aside, while
// Unavailable, such as a lock or missing permission, leaves it where it is.
enum class Outcome { Ok, Corrupt, Unavailable };

// `db` is set only by a successful tryOpen(), and whoever receives it must close it.
struct Attempt {
    sqlite3* db = nullptr;
    Outcome outcome = Outcome::Ok;
    QString detail;
};

Attempt failed(sqlite3* db, int rc, const QString& what) {
    Attempt attempt;
    attempt.outcome = isCorruption(rc) ? Outcome::Corrupt : Outcome::Unavailable;
    // The description needs the handle, so it is made before the close. A failed sqlite3_open_v2()
    // can still leave a handle to release, and closing null does nothing.
    attempt.detail = what + QStringLiteral(": ") + describe(db, rc);
    sqlite3_close_v2(db);
    return attempt;
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a pragma and returns its first row's text in `answer`.
int pragma(sqlite3* db, const char* sql, QString* answer) {
    Statement statement(db, sql);
    int rc = statement.step();
    if (rc == SQLITE_ROW) {
        *answer = statement.columnText(0);
        while ((rc = statement.step()) == SQLITE_ROW) {
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int createTable(sqlite3* db) {
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    rc = exec(db, "CREATE TABLE IF NOT EXISTS local_storage("
                  "key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID");
    if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
    // A COMMIT that fails, for instance because the database is busy, can leave the transaction
    // open, so it is rolled back too.
    if (rc != SQLITE_OK) exec(db, "ROLLBACK");
    return rc;
}

// Opens `path`, switches to WAL and checks the file before anything is written to it, so a
// damaged profile is detected instead of being built upon.
Attempt tryOpen(const QString& path, std::chrono::milliseconds busyTimeout) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) return failed(db, rc, QStringLiteral("cannot open ") + path);
    sqlite3_extended_result_codes(db, 1);
    // Set before the first statement that can run into another process's lock.
    sqlite3_busy_timeout(db, int(busyTimeout.count()));

    QString answer;
    // SQLite opens files lazily, so a file that is not a database is usually noticed here and not
    // by the open call.
    rc = pragma(db, "PRAGMA journal_mode=WAL", &answer);
    if (rc != SQLITE_OK) return failed(db, rc, QStringLiteral("cannot read ") + path);
    // Commits in WAL need no sync; a power cut may lose the last setting, never the file.
    rc = exec(db, "PRAGMA synchronous=NORMAL");
    if (rc != SQLITE_OK) return failed(db, rc, QStringLiteral("cannot configure ") + path);
    answer.clear();
    rc = pragma(db, "PRAGMA quick_check", &answer);
    if (rc != SQLITE_OK) return failed(db, rc, QStringLiteral("cannot check ") + path);
    if (answer != QLatin1String("ok")) {
        sqlite3_close_v2(db);
        return {nullptr, Outcome::Corrupt, QStringLiteral("integrity check failed: ") + answer};
    }
    rc = createTable(db);
    if (rc != SQLITE_OK) return failed(db, rc, QStringLiteral("cannot write ") + path);
    return {db, Outcome::Ok, {}};
}

QString freeAsideName(const QString& path) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    const QString base = path + QStringLiteral(".corrupt-") + stamp;
    QString candidate = base;
    // Starts at 2 because the plain name counts as the first: a clash gives "-2", then "-3".
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// Moves the damaged database and its journal files aside under one new name; SQLite would
// replay a leftover WAL into a fresh file, so a WAL that cannot be moved must be deleted.
bool setAside(const QString& path, QString* asidePath, QString* why) {
    *asidePath = freeAsideName(path);
    // The main file goes first, so a failure here leaves everything in place. The connection must
    // already be closed, as Windows refuses to rename a file SQLite holds open.
    if (!QFile::rename(path, *asidePath)) {
        *why = QStringLiteral("cannot rename ") + path;
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(suffix);
        if (!QFileInfo::exists(from)) continue;
        if (!QFile::rename(from, *asidePath + QLatin1String(suffix)) && !QFile::remove(from)) {
            *why = QStringLiteral("cannot move ") + from;
            return false;
        }
    }
    return true;
}

// An in-memory database belongs to its one connection and vanishes when that closes. Returns null
// on failure, a case write() checks for.
sqlite3* openMemoryDatabase() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
            SQLITE_OK ||
        createTable(db) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

} // namespace

StorageErrorHandler setStorageErrorHandler(StorageErrorHandler handler) {
    std::lock_guard lock(handlerMutex());
    // After the swap `handler` holds the previous one, which the caller can put back later.
    // Setting an empty handler brings back logging.
    std::swap(handlerSlot(), handler);
    return handler;
}

void reportStorageError(const QString& code, const QString& detail) {
    StorageErrorHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        // Copied under the lock but called outside it, so a handler may install another handler
        // without deadlocking. One that has just been replaced can therefore still run once on
        // another thread.
        handler = handlerSlot();
    }
    if (handler)
        handler(code, detail);
    else
        qWarning().noquote() << "[settings]" << code << detail;
}

LocalStorage::LocalStorage(sqlite3* db, bool persistent, QString filePath)
    : db_(db), persistent_(persistent), filePath_(std::move(filePath)) {}

LocalStorage::~LocalStorage() {
    sqlite3_close_v2(db_);
}

std::unique_ptr<LocalStorage> LocalStorage::open(const QString& dir, QString* error,
                                                 std::chrono::milliseconds busyTimeout) {
    // Each problem reaches the handler at once and is also collected for `error`. A damaged file
    // followed by a failed second try yields both texts, joined by "; ".
    QStringList problems;
    auto report = [&problems](const char* code, const QString& detail) {
        problems << detail;
        reportStorageError(QLatin1String(code), detail);
    };

    const QString path = QDir(dir).absoluteFilePath(QLatin1String(kFileName));
    Attempt attempt;
    if (!QDir().mkpath(dir)) {
        attempt.outcome = Outcome::Unavailable;
        attempt.detail = QStringLiteral("cannot create profile folder ") + dir;
    } else {
        attempt = tryOpen(path, busyTimeout);
    }

    if (attempt.outcome == Outcome::Corrupt) {
        QString aside;
        QString why;
        if (setAside(path, &aside, &why)) {
            report(kStorageCorrupt, QStringLiteral("profile database damaged (%1); kept as %2, "
                                                   "starting a fresh profile")
                                        .arg(attempt.detail, aside));
            // The only retry. If this one fails as well, even as Corrupt, the code below falls
            // back to memory and moves no second file.
            attempt = tryOpen(path, busyTimeout);
        } else {
            report(kStorageCorrupt, QStringLiteral("profile database damaged (%1) and not set "
                                                   "aside: %2")
                                        .arg(attempt.detail, why));
            attempt.outcome = Outcome::Unavailable;
        }
    }

    std::unique_ptr<LocalStorage> storage;
    if (attempt.outcome == Outcome::Ok) {
        storage.reset(new LocalStorage(attempt.db, true, path));
    } else {
        report(kStorageUnavailable,
               attempt.detail + QStringLiteral("; settings are kept in memory only"));
        storage = openInMemory();
    }
    // Empty when nothing went wrong. After a successful recovery it is not empty although the
    // storage is persistent.
    if (error) *error = problems.join(QStringLiteral("; "));
    return storage;
}

std::unique_ptr<LocalStorage> LocalStorage::openInMemory() {
    return std::unique_ptr<LocalStorage>(new LocalStorage(openMemoryDatabase(), false, {}));
}

std::optional<QString> LocalStorage::get(const QString& key) const {
    // A missing key and a failed read both give nullopt, but only the failure is reported. The
    // text is built under the lock, before another thread's statement can replace the connection's
    // last error, and reported after it, so a handler may use this storage.
    QString failure;
    {
        std::lock_guard lock(mutex_);
        Statement statement(db_, "SELECT value FROM local_storage WHERE key = ?1");
        statement.bind(1, key);
        const int rc = statement.step();
        if (rc == SQLITE_ROW) return statement.columnText(0);
        if (rc == SQLITE_DONE) return std::nullopt;
        failure = describe(db_, rc);
    }
    reportStorageError(QLatin1String(kStorageReadFailed),
                       QStringLiteral("reading \"%1\": %2").arg(key, failure));
    return std::nullopt;
}

bool LocalStorage::set(const QString& key, const QString& value) {
    return write("INSERT INTO local_storage(key, value) VALUES(?1, ?2) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 key, &value);
}

bool LocalStorage::remove(const QString& key) {
    // Removing a key that does not exist also counts as success.
    return write("DELETE FROM local_storage WHERE key = ?1", key, nullptr);
}

// One write, one transaction. IMMEDIATE takes the write lock up front, so a writer in
// another process makes us wait in the busy handler instead of failing mid-transaction.
bool LocalStorage::write(const char* sql, const QString& key, const QString* value) {
    QString failure;
    {
        std::lock_guard lock(mutex_);
        // Without a database the write fails as misuse and no SQL is run.
        int rc = db_ ? exec(db_, "BEGIN IMMEDIATE") : SQLITE_MISUSE;
        if (rc == SQLITE_OK) {
            {
                // The inner block ends the statement before COMMIT or ROLLBACK runs.
                Statement statement(db_, sql);
                statement.bind(1, key);
                if (value) statement.bind(2, *value);
                rc = statement.step();
            }
            rc = rc == SQLITE_DONE ? exec(db_, "COMMIT") : rc;
            if (rc != SQLITE_OK) {
                // Taken before ROLLBACK, which would overwrite the connection's last error.
                failure = describe(db_, rc);
                exec(db_, "ROLLBACK");
            }
        } else {
            failure = describe(db_, rc);
        }
        // An empty text is the mark of success, so describe() must return something for every
        // error code.
        if (failure.isEmpty()) return true;
    }
    reportStorageError(QLatin1String(kStorageWriteFailed),
                       QStringLiteral("writing \"%1\": %2").arg(key, failure));
    return false;
}

namespace {

std::mutex& globalMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<LocalStorage>& globalStorage() {
    static std::unique_ptr<LocalStorage> storage;
    return storage;
}

} // namespace

LocalStorage& localStorage() {
    // Held during the open as well, so threads arriving together get the same storage. An error
    // handler called from that open must not call localStorage(), since this mutex is not
    // recursive.
    std::lock_guard lock(globalMutex());
    auto& storage = globalStorage();
    if (!storage) storage = LocalStorage::open(profileDirectory());
    return *storage;
}

std::unique_ptr<LocalStorage> setLocalStorageForTesting(std::unique_ptr<LocalStorage> storage) {
    std::lock_guard lock(globalMutex());
    // References obtained earlier from localStorage() point to the object now returned, so they
    // last only as long as the caller keeps it. Passing null makes the next localStorage() call
    // open the profile again.
    std::swap(storage, globalStorage());
    return storage;
}

} // namespace zuv::shell
