// Local storage over the profile database: round trips, damaged and unavailable profiles,
// runtime write failures, and sharing one profile between connections and processes.

#include <random>
#include <thread>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settings_test_support.h"
#include "shell/settings/local_storage.h"
#include "shell/settings/profile.h"

namespace zuv::shell {
namespace {

using namespace zuv::shell::testing;
using namespace std::chrono_literals;

TEST(LocalStorageTest, KeepsWrittenValuesAcrossReopening) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The recorder is created before the storage is opened, so that errors raised during opening
    // are caught as well.
    ErrorRecorder errors;
    struct Case {
        QString key;
        QString value;
    };
    // The empty value has to come back as a present but empty string, not as nullopt. The key with
    // quotes and SQL shows that keys are handled as data: if it were run as a statement, the table
    // and the other rows would be lost.
    const std::vector<Case> cases = {
        {"plain", "text"},
        {"json", R"({"a":[1,2,3]})"},
        {"empty", ""},
        {"unicode", QStringLiteral("导出 PNG 文件")},
        {"quote'key\"; DROP TABLE local_storage; --", "still just data"},
    };
    {
        // The storage closes at the end of this block, so the checks below read what reached the
        // disk.
        QString error;
        auto storage = LocalStorage::open(dir.path(), &error);
        EXPECT_TRUE(storage->isPersistent());
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        for (const Case& c : cases)
            EXPECT_TRUE(storage->set(c.key, c.value));
        EXPECT_TRUE(storage->set("replaced", "first"));
        EXPECT_TRUE(storage->set("replaced", "second"));
        EXPECT_TRUE(storage->set("removed", "gone soon"));
        EXPECT_TRUE(storage->remove("removed"));
    }
    auto reopened = LocalStorage::open(dir.path());
    for (const Case& c : cases)
        EXPECT_EQ(reopened->get(c.key), std::optional<QString>(c.value)) << c.key.toStdString();
    EXPECT_EQ(reopened->get("replaced"), std::optional<QString>("second"));
    EXPECT_EQ(reopened->get("removed"), std::nullopt);
    EXPECT_EQ(reopened->get("never-written"), std::nullopt);
    EXPECT_TRUE(errors.codes().isEmpty()) << errors.details().join('\n').toStdString();

    // The journal mode is stored in the database file once it is WAL, so an independent connection
    // can read it back.
    RawDatabase raw(profileFile(dir.path()));
    EXPECT_EQ(raw.column("PRAGMA journal_mode"), QStringList{"wal"});
}

// Writes a real profile with enough rows for a multi-page table, then damages its second page.
QByteArray profileWithDamagedPage(const QString& dir) {
    {
        // 300 values of 100 characters are far more than one 4096-byte page holds, so the table
        // spreads over several. The block closes the storage before the file is read, which lets
        // SQLite move the write-ahead log into the main file.
        auto storage = LocalStorage::open(dir);
        for (int i = 0; i < 300; ++i)
            storage->set(QStringLiteral("key-%1").arg(i), QString(100, QLatin1Char('v')));
    }
    QByteArray bytes = readAll(profileFile(dir));
    // Bytes 4096 to 8191 are the second page when pages have 4096 bytes. The first page with the
    // file header stays intact, so the file still looks like a database and the damage shows only
    // when the table is read.
    for (int i = 4096; i < 8192 && i < bytes.size(); ++i)
        bytes[i] = char(0xA5);
    return bytes;
}

// Appends a page that no table or free list owns: readable, but the integrity check fails.
QByteArray profileWithOrphanPage(const QString& dir) {
    // The temporary storage closes at the end of this statement, before the file is read.
    LocalStorage::open(dir)->set("key-1", "value");
    QByteArray bytes = readAll(profileFile(dir));
    // The SQLite header keeps the page size at offset 16 as two bytes, high byte first: 0x10 0x00
    // gives 4096.
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    const quint32 pages = quint32(bytes.size() / pageSize) + 1;
    // Offset 28 of the header holds the page count in four bytes, high byte first. A file of 12288
    // bytes with 4096-byte pages has 3 pages, so 4 is written as 0, 0, 0, 4. Without this the
    // added page would lie beyond the recorded end of the database.
    for (int i = 0; i < 4; ++i)
        bytes[28 + i] = char((pages >> (8 * (3 - i))) & 0xFF);
    return bytes + QByteArray(pageSize, '\0');
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
QByteArray randomBytes() {
    std::mt19937 generator(7);
    QByteArray bytes(8192, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator() & 0xFF);
    return bytes;
}

TEST(LocalStorageTest, DamagedProfileIsSetAsideAndReplacedByAFreshOne) {
    struct Case {
        const char* name;
        std::function<QByteArray(const QString& dir)> damage;
    };
    const std::vector<Case> cases = {
        {"random bytes", [](const QString&) { return randomBytes(); }},
        {"a text file", [](const QString&) { return QByteArray("this is not a database\n"); }},
        {"a damaged table page", profileWithDamagedPage},
        {"a page that belongs to nothing", profileWithOrphanPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The damage functions return the bytes instead of leaving them in place, since two of
        // them first create a real profile at the same path. The file is then overwritten, and the
        // same bytes serve for the comparison with the set-aside copy.
        const QByteArray damaged = c.damage(dir.path());
        ASSERT_TRUE(writeAll(profileFile(dir.path()), damaged));

        // Created only now, so that nothing reported while the damaged file was being made is
        // counted.
        ErrorRecorder errors;
        QString error;
        auto storage = LocalStorage::open(dir.path(), &error);

        EXPECT_TRUE(storage->isPersistent());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(errors.codes(), QStringList{kStorageCorrupt});
        // Both damaged real profiles contained key-1; its absence shows that the new database
        // starts empty and takes over no rows.
        EXPECT_EQ(storage->get("key-1"), std::nullopt);
        const QStringList aside = setAsideFiles(dir.path());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(aside.front()), damaged);
        EXPECT_TRUE(error.contains(aside.front()));

        EXPECT_TRUE(storage->set("after", "fresh"));
        // Closes the new database before the second opening. The code list must still hold one
        // entry afterwards: the replacement is sound and is not reported again.
        storage.reset();
        auto reopened = LocalStorage::open(dir.path());
        EXPECT_EQ(reopened->get("after"), std::optional<QString>("fresh"));
        EXPECT_EQ(errors.codes(), QStringList{kStorageCorrupt});
    }
}

TEST(LocalStorageTest, UnavailableProfileFallsBackToMemory) {
    struct Case {
        const char* name;
        // Prepares the temporary folder and answers the profile folder to open; `holder` may
        // keep a connection that locks the database for the duration of the case.
        std::function<QString(const QString& tmp, std::unique_ptr<RawDatabase>& holder)> setUp;
    };
    const std::vector<Case> cases = {
        {"profile folder is a file",
         [](const QString& tmp, std::unique_ptr<RawDatabase>&) {
             // An ordinary file stands where the parent folder should be, so no profile folder can
             // be created below it.
             const QString file = QDir(tmp).filePath("occupied");
             writeAll(file, "x");
             return QDir(file).filePath("profile");
         }},
        {"database path is a folder",
         [](const QString& tmp, std::unique_ptr<RawDatabase>&) {
             // A folder takes the database's own file name, so SQLite cannot open it as a file.
             QDir(tmp).mkpath(LocalStorage::kFileName);
             return tmp;
         }},
        {"database locked by another connection",
         [](const QString& tmp, std::unique_ptr<RawDatabase>& holder) {
             // The table is created first so that the file is a real database. The exclusive
             // transaction then stays open as long as holder lives, and keeps other connections
             // from reading as well as writing.
             holder = std::make_unique<RawDatabase>(profileFile(tmp));
             holder->exec("CREATE TABLE other(x)");
             holder->exec("BEGIN EXCLUSIVE");
             holder->exec("INSERT INTO other VALUES(1)");
             return tmp;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        std::unique_ptr<RawDatabase> holder;
        const QString profile = c.setUp(tmp.path(), holder);

        ErrorRecorder errors;
        QString error;
        // The short limit of 50 ms keeps the locked case from holding up the run.
        auto storage = LocalStorage::open(profile, &error, 50ms);

        EXPECT_FALSE(storage->isPersistent());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(errors.codes(), QStringList{kStorageUnavailable});
        EXPECT_TRUE(storage->set("k", "in memory"));
        EXPECT_EQ(storage->get("k"), std::optional<QString>("in memory"));
        // A profile that cannot be reached is not a damaged one. Moving it away would take the
        // file from whoever holds it, so nothing may be set aside here.
        EXPECT_TRUE(setAsideFiles(tmp.path()).isEmpty());
    }
}

TEST(LocalStorageTest, WriteBlockedByAnotherWriterIsReportedAndChangesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ErrorRecorder errors;
    auto storage = LocalStorage::open(dir.path(), nullptr, 50ms);
    ASSERT_TRUE(storage->set("k", "before"));

    RawDatabase writer(profileFile(dir.path()));
    // BEGIN IMMEDIATE takes the write lock straight away, without writing anything. Each blocked
    // call below waits up to 50 ms, returns false and reports its own error.
    ASSERT_EQ(writer.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    EXPECT_FALSE(storage->set("k", "blocked"));
    EXPECT_FALSE(storage->remove("k"));
    EXPECT_EQ(errors.codes(), QStringList({kStorageWriteFailed, kStorageWriteFailed}));
    ASSERT_EQ(writer.exec("ROLLBACK"), SQLITE_OK);

    EXPECT_EQ(storage->get("k"), std::optional<QString>("before"));
    EXPECT_TRUE(storage->set("k", "after"));
    EXPECT_EQ(storage->get("k"), std::optional<QString>("after"));
}

// Failures are counted through a pointer because this also runs as a thread function, whose return
// value would be lost. Each round writes one key of its own and one that all writers fight over,
// so both new rows and replacements are exercised.
void writeKeys(LocalStorage& storage, const QString& tag, int count, int* failures) {
    for (int i = 0; i < count; ++i) {
        if (!storage.set(QStringLiteral("%1-%2").arg(tag).arg(i), tag)) ++*failures;
        if (!storage.set(QStringLiteral("shared"), tag)) ++*failures;
    }
}

void expectIntactWithKeys(const QString& dir, const QStringList& tags, int count) {
    RawDatabase raw(profileFile(dir));
    EXPECT_EQ(raw.column("PRAGMA integrity_check"), QStringList{"ok"});
    // Every tag has count keys of its own, plus the single shared row: 2 tags with 150 keys give
    // 301 rows, and so do 3 tags with 100.
    EXPECT_EQ(raw.column("SELECT count(*) FROM local_storage"),
              QStringList{QString::number(tags.size() * count + 1)});
    auto storage = LocalStorage::open(dir);
    for (const QString& tag : tags)
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(storage->get(QStringLiteral("%1-%2").arg(tag).arg(i)),
                      std::optional<QString>(tag));
    // Which writer came last is not fixed, so any tag will do. A missing key becomes an empty
    // string, which is not among the tags.
    EXPECT_TRUE(tags.contains(storage->get("shared").value_or(QString())));
}

TEST(LocalStorageTest, TwoConnectionsWritingAtOnceKeepTheDatabaseIntact) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ErrorRecorder errors;
    const QStringList tags = {"first", "second"};
    const int count = 150;
    {
        auto first = LocalStorage::open(dir.path());
        auto second = LocalStorage::open(dir.path());
        int failures[2] = {0, 0};
        // Each thread has its own connection and its own counter, so neither is shared. std::ref
        // is needed because std::thread copies its arguments, and both threads are joined before
        // the storages go out of scope.
        std::thread a(writeKeys, std::ref(*first), tags[0], count, &failures[0]);
        std::thread b(writeKeys, std::ref(*second), tags[1], count, &failures[1]);
        a.join();
        b.join();
        EXPECT_EQ(failures[0] + failures[1], 0);
    }
    EXPECT_TRUE(errors.codes().isEmpty()) << errors.details().join('\n').toStdString();
    expectIntactWithKeys(dir.path(), tags, count);
}

// Runs as the parent normally; started by the parent with the variables below set, the same
// test becomes a writer process.
TEST(LocalStorageTest, SecondProcessOnTheSameProfileKeepsItIntact) {
    const int count = 100;
    // The variable decides the role. It must not be set in the parent's own environment, or the
    // parent would only write and return, starting no children.
    const QString childDir = qEnvironmentVariable("ZUV_TEST_WRITER_DIR");
    if (!childDir.isEmpty()) {
        auto storage = LocalStorage::open(childDir);
        int failures = 0;
        writeKeys(*storage, qEnvironmentVariable("ZUV_TEST_WRITER_TAG"), count, &failures);
        // Without this check a child that had fallen back to memory would pass, since its writes
        // succeed there too.
        EXPECT_TRUE(storage->isPersistent());
        EXPECT_EQ(failures, 0);
        return;
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList tags = {"parent", "child-a", "child-b"};
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString& tag : tags.mid(1)) {
        auto child = std::make_unique<QProcess>();
        // Starts from the current environment, so a child differs from the parent only in the two
        // variables added here.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZUV_TEST_WRITER_DIR", dir.path());
        env.insert("ZUV_TEST_WRITER_TAG", tag);
        child->setProcessEnvironment(env);
        // Error output goes straight to the parent's, while standard output is kept for the
        // message shown when a child fails.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The filter limits the child to this one test and has to follow any renaming of it.
        // Without a match the child would run nothing, and its keys would be missing in the final
        // check.
        child->start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_filter=LocalStorageTest.SecondProcessOnTheSameProfileKeepsItIntact"});
        ASSERT_TRUE(child->waitForStarted());
        children.push_back(std::move(child));
    }
    {
        // The parent writes while the children may still be running, which is the overlap the test
        // is after. It uses the first tag, the one left out when the children were started.
        auto storage = LocalStorage::open(dir.path());
        int failures = 0;
        writeKeys(*storage, tags[0], count, &failures);
        EXPECT_EQ(failures, 0);
    }
    for (auto& child : children) {
        ASSERT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().toStdString();
    }
    expectIntactWithKeys(dir.path(), tags, count);
}

TEST(ProfileDirectoryTest, FollowsTheEnvironmentElseAppData) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Test mode moves the standard locations to separate test folders, so the case without the
    // variable does not touch the user's real profile. It has to be on before the expected path is
    // worked out below.
    QStandardPaths::setTestModeEnabled(true);
    struct Case {
        const char* name;
        std::optional<QString> variable;
        QString expected;
    };
    // Neither level of this folder exists yet, so the later exists() check proves that
    // profileDirectory() creates the whole path.
    const QString nested = QDir(tmp.path()).filePath("profiles/second");
    const std::vector<Case> cases = {
        {"variable names a new nested folder", nested, nested},
        {"variable unset", std::nullopt,
         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env("ZUV_PROFILE_DIR", c.variable);
        const QString dir = profileDirectory();
        EXPECT_EQ(QDir(dir), QDir(c.expected));
        EXPECT_TRUE(QDir(dir).exists());
    }
    QStandardPaths::setTestModeEnabled(false);
}

TEST(ProfileDirectoryTest, ProcessWideStorageOpensTheProfileAndCanBeReplaced) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ScopedEnv env("ZUV_PROFILE_DIR", tmp.path());
    // Taking the current storage out leaves none installed, so the next localStorage() call has to
    // open one from the folder named above. The old one is kept and put back at the end.
    std::unique_ptr<LocalStorage> previous = setLocalStorageForTesting(nullptr);

    LocalStorage& opened = localStorage();
    EXPECT_TRUE(opened.isPersistent());
    EXPECT_EQ(opened.filePath(), profileFile(tmp.path()));
    EXPECT_EQ(&localStorage(), &opened);

    auto replacement = LocalStorage::openInMemory();
    LocalStorage* replacementAddress = replacement.get();
    // The call hands back the storage it replaces. fromProfile now owns the object that opened
    // refers to, which keeps that reference valid for the comparison.
    std::unique_ptr<LocalStorage> fromProfile = setLocalStorageForTesting(std::move(replacement));
    EXPECT_EQ(fromProfile.get(), &opened);
    EXPECT_EQ(&localStorage(), replacementAddress);
    EXPECT_FALSE(localStorage().isPersistent());

    setLocalStorageForTesting(std::move(previous));
}

} // namespace
} // namespace zuv::shell
