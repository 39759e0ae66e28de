// The settings store: loading, the equality rule, listeners, persistence, the outside
// transport, editor preferences and the setting hook.

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "settings_test_support.h"
#include "shell/settings/local_storage.h"
#include "shell/settings/settings_store.h"

namespace zuv::shell {
namespace {

using namespace zuv::shell::testing;
using nlohmann::json;

// Checks SettingsStore over a profile in a temporary directory, from the text in LocalStorage up
// to the listeners, the transport and SettingHook. A store reads the listed keys when it is built;
// after that a set which changes the value updates its table, the stored text, the key's listeners
// and the transport if one is attached. Tests therefore write raw text before they build a store,
// and read it back through stored() to see what was saved. Each test gets its own directory, while
// errors_ collects the error codes reported along the way. The transport tests run twice, with
// answers given at once and from the event loop.
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        storage_ = LocalStorage::open(dir_.path());
        // Stops the test here if the storage fell back to something that would not outlast a
        // restart().
        ASSERT_TRUE(storage_->isPersistent());
    }
    // A new store over a new connection to the same profile, as after a restart.
    std::unique_ptr<SettingsStore> restart() {
        // Closes the old connection before the new one opens; a plain assignment would open the
        // second while the first is still there. A store built earlier refers to the old storage
        // and must not be used after this.
        storage_.reset();
        storage_ = LocalStorage::open(dir_.path());
        return std::make_unique<SettingsStore>(*storage_);
    }
    // Reads the saved text past the store's table. An empty optional means the key has no entry,
    // which differs from an entry holding the text null.
    std::optional<QString> stored(const char* key) const { return storage_->get(key); }

    // Declared before storage_, so the database is closed before the directory is deleted.
    QTemporaryDir dir_;
    std::unique_ptr<LocalStorage> storage_;
    ErrorRecorder errors_;
};

TEST_F(SettingsStoreTest, LoadsStoredTextAsJsonElseAsString) {
    struct Case {
        const char* key;
        QString text;
        json expected;
    };
    // Text that parses as JSON becomes that value, and anything else stays a string. Thus " 8 "
    // gives the number 8, while zh, the cut off [1,2 and NaN, which JSON does not have, come back
    // as they were written.
    const std::vector<Case> cases = {
        {"zuv.editor.panelSections", R"({"layers":true,"pages":[1,2]})",
         json{{"layers", true}, {"pages", {1, 2}}}},
        {"zuv.editor.showRulers", "true", true},
        {"zuv.editor.gridSize", " 8 ", 8},
        {"agent.model", R"("gpt")", "gpt"},
        {"qvx.locale", "zh", "zh"},
        {"agent.styleNote", "", ""},
        {"agent.baseUrl", "[1,2", "[1,2"},
        {"agent.maxSteps", "null", nullptr},
        {"agent.skills", "NaN", "NaN"},
        // Written by another process, nested past what is parsed safely: kept as text.
        {"zuv.designSystems.custom", QString(100000, '[') + QString(100000, ']'),
         std::string(100000, '[') + std::string(100000, ']')},
    };
    // Written past the store and before one exists, because loading happens in the constructor
    // below.
    for (const Case& c : cases)
        ASSERT_TRUE(storage_->set(c.key, c.text));

    SettingsStore store(*storage_);
    for (const Case& c : cases)
        EXPECT_EQ(store.getSetting(c.key), c.expected) << c.key;
    // A key without an entry reads as null, the same as one whose stored text is null.
    EXPECT_EQ(store.getSetting("zuv.agent.enabled"), json());
}

TEST_F(SettingsStoreTest, LoadsEveryListedKeyAndNoOther) {
    const std::vector<std::string>& keys = storedSettingKeys();
    EXPECT_EQ(keys.size(), 63u);
    // A set drops repeats, so equal sizes prove that no key is listed twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    // Each value carries its own key, so a value loaded under the wrong key would show.
    for (const std::string& key : keys)
        ASSERT_TRUE(storage_->set(QString::fromStdString(key),
                                  QString::fromStdString(json("v:" + key).dump())));
    // Near misses: zuv.editor is only the front part of listed keys and qvx.locale.extra goes on
    // past one, so keys have to match as a whole.
    for (const char* other : {"custom.notListed", "zuv.editor", "qvx.locale.extra"})
        ASSERT_TRUE(storage_->set(other, "1"));

    SettingsStore store(*storage_);
    for (const std::string& key : keys)
        EXPECT_EQ(store.getSetting(key), json("v:" + key));
    for (const char* other : {"custom.notListed", "zuv.editor", "qvx.locale.extra"})
        EXPECT_EQ(store.getSetting(other), json()) << other;
}

TEST_F(SettingsStoreTest, EqualValuesChangeNothing) {
    struct Case {
        const char* name;
        // Empty means that the key is left absent, which is not the same as an initial value of
        // null in the table of cases.
        std::optional<json> initial;
        json next;
        bool changes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values are compared by content: key order in objects and integer against float do not
    // matter, while array order and type do. Absent, null and NaN count as one, since the JSON
    // library writes NaN as null.
    const std::vector<Case> cases = {
        {"absent to null", std::nullopt, nullptr, false},
        {"absent to NaN, whose text is null", std::nullopt, nan, false},
        {"absent to empty object", std::nullopt, json::object(), true},
        {"absent to empty string", std::nullopt, "", true},
        {"same number", 5, 5, false},
        {"integer and float of one value", 5, 5.0, false},
        {"objects written in other key orders", json::parse(R"({"a":1,"b":[1,{"c":2}]})"),
         json::parse(R"({"b":[1,{"c":2}],"a":1})"), false},
        {"same string", "dark", "dark", false},
        {"array order differs", json{1, 2}, json{2, 1}, true},
        {"string and number", "1", 1, true},
        {"boolean and number", true, 1, true},
        {"nested member differs", json{{"a", {{"b", 1}}}}, json{{"a", {{"b", 2}}}}, true},
        {"value to null removes", "light", nullptr, true},
    };
    const std::string key = "zuv.editor.panelLayout";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore store(*storage_);
        // The store is new for each case but the storage is shared, so the entry left by the case
        // before is removed first.
        store.setSetting(key, nullptr);
        if (c.initial) store.setSetting(key, *c.initial);
        const json before = store.getSetting(key);
        const std::optional<QString> storedBefore = stored(key.c_str());

        std::vector<json> heard;
        // Added after the initial value is set, so it hears only the change under test.
        store.onSettingChange(key, [&heard](const json& value) { heard.push_back(value); });
        bool done = false;
        store.setSetting(key, c.next, [&done] { done = true; });

        // The completion callback runs even when nothing changed, and without a transport it runs
        // before setSetting returns.
        EXPECT_TRUE(done);
        if (c.changes) {
            EXPECT_EQ(heard, std::vector<json>{c.next});
            EXPECT_EQ(store.getSetting(key), c.next);
            // Setting null deletes the entry, and other values are saved as JSON text: an empty
            // string is stored as two quote marks, not as empty text.
            const std::optional<QString> text =
                c.next.is_null() ? std::nullopt
                                 : std::optional<QString>(QString::fromStdString(c.next.dump()));
            EXPECT_EQ(stored(key.c_str()), text);
        } else {
            EXPECT_TRUE(heard.empty());
            EXPECT_EQ(store.getSetting(key), before);
            EXPECT_EQ(stored(key.c_str()), storedBefore);
        }
    }
}

TEST_F(SettingsStoreTest, ValuesSurviveARestart) {
    struct Case {
        const char* key;
        json value;
    };
    const std::vector<Case> cases = {
        {"zuv.editor.theme", "light"},
        {"zuv.editor.gridSize", 12},
        {"zuv.editor.layersWidth", 240.5},
        {"zuv.editor.snapToGrid", false},
        {"zuv.agent.customNames", json{"Ada", "导出 PNG"}},
        {"zuv.modelRoutes", json{{"text", {{"provider", "local"}, {"fallback", nullptr}}}}},
        {"zuv.workspace.path", nullptr},
    };
    {
        SettingsStore store(*storage_);
        // This key is the last of the cases, with the value null, so the loop below clears it and
        // the restart must not bring the path back.
        store.setSetting("zuv.workspace.path", "/tmp/was-set-then-cleared");
        // An unlisted key is written to storage, but a new store loads listed keys only, so it
        // reads as null after the restart.
        store.setSetting("custom.sessionOnly", "kept in storage, not loaded");
        for (const Case& c : cases)
            store.setSetting(c.key, c.value);
    }
    auto store = restart();
    for (const Case& c : cases)
        EXPECT_EQ(store->getSetting(c.key), c.value) << c.key;
    EXPECT_EQ(store->getSetting("custom.sessionOnly"), json());
    EXPECT_TRUE(errors_.codes().isEmpty());
}

TEST_F(SettingsStoreTest, DamagedProfileGivesDefaultsAndKeepsTheFileAside) {
    {
        SettingsStore store(*storage_);
        store.setSetting("zuv.editor.theme", "light");
    }
    // The connection is closed before the file is changed by hand, so SQLite does not have it open
    // meanwhile.
    storage_.reset();
    QByteArray bytes = readAll(profileFile(dir_.path()));
    // An SQLite file opens with a 16 byte header string. The replacement is also 16 bytes long, so
    // the file keeps its size and only stops being recognised as a database.
    bytes.replace(0, 16, "garbage-garbage!");
    ASSERT_TRUE(writeAll(profileFile(dir_.path()), bytes));

    auto store = restart();
    EXPECT_EQ(store->getSetting("zuv.editor.theme"), json());
    EXPECT_EQ(errors_.codes(), QStringList{kStorageCorrupt});
    const QStringList aside = setAsideFiles(dir_.path());
    ASSERT_EQ(aside.size(), 1);
    // The file set aside must match the damaged one byte for byte, so nothing in it is lost.
    EXPECT_EQ(readAll(aside.front()), bytes);
    // A new profile has taken the old one's place, and it must save values that outlast another
    // restart.
    store->setSetting("zuv.editor.theme", "dark");
    EXPECT_EQ(restart()->getSetting("zuv.editor.theme"), json("dark"));
}

TEST_F(SettingsStoreTest, FailedStorageWriteStillUpdatesTheTable) {
    storage_ = LocalStorage::open(dir_.path(), nullptr, std::chrono::milliseconds(50));
    SettingsStore store(*storage_);
    std::vector<json> heard;
    store.onSettingChange("zuv.editor.gridSize", [&heard](const json& v) { heard.push_back(v); });

    RawDatabase writer(profileFile(dir_.path()));
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the store's write over its own
    // connection fails until the ROLLBACK.
    ASSERT_EQ(writer.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    store.setSetting("zuv.editor.gridSize", 8);
    ASSERT_EQ(writer.exec("ROLLBACK"), SQLITE_OK);

    EXPECT_EQ(store.getSetting("zuv.editor.gridSize"), json(8));
    EXPECT_EQ(heard, std::vector<json>{8});
    EXPECT_EQ(errors_.codes(), QStringList{kStorageWriteFailed});
    // The value lives only in the table here. The error code is the one sign that it was not
    // saved, and a restart would lose it.
    EXPECT_EQ(stored("zuv.editor.gridSize"), std::nullopt);
}

TEST_F(SettingsStoreTest, ListenersRunOverACopyAndSurviveFailures) {
    SettingsStore store(*storage_);
    const std::string key = "zuv.editor.showGuides";
    std::vector<std::string> calls;
    // Declared empty so that the first listener can capture it; it is filled in below, before any
    // change is sent.
    std::function<void()> removeSecond;
    auto removeFirst = store.onSettingChange(key, [&](const json&) {
        calls.push_back("first");
        removeSecond();
    });
    removeSecond = store.onSettingChange(key, [&](const json&) { calls.push_back("second"); });
    // One listener throws a std::exception and the next a plain int. Both must be caught, or the
    // last listener would not be reached.
    store.onSettingChange(key, [](const json&) { throw std::runtime_error("listener broke"); });
    store.onSettingChange(key, [](const json&) { throw 42; });
    store.onSettingChange("zuv.editor.showRulers", [&](const json&) { calls.push_back("other"); });
    auto removeLast =
        store.onSettingChange(key, [&](const json& v) { calls.push_back("last:" + v.dump()); });

    store.setSetting(key, true);
    // The second listener still runs although the first has just removed it, because the round
    // goes over a copy of the list. The order is that of registration.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "last:true"}));
    EXPECT_EQ(errors_.codes(), QStringList({kSettingsListenerFailed, kSettingsListenerFailed}));
    EXPECT_TRUE(errors_.details().front().contains("listener broke"));

    calls.clear();
    removeFirst();
    removeLast();
    // Removing twice must do nothing the second time. The two throwing listeners are still
    // registered, but they add nothing to calls.
    removeLast();
    store.setSetting(key, false);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(store.getSetting(key), json(false));
}

TEST_F(SettingsStoreTest, RemoverOutlivesTheStore) {
    std::function<void()> remove;
    int calls = 0;
    {
        SettingsStore store(*storage_);
        remove = store.onSettingChange("zuv.editor.theme", [&calls](const json&) { ++calls; });
        store.setSetting("zuv.editor.theme", "light");
    }
    // The store is gone by now, so the remover must notice that and do nothing; it cannot reach
    // into the old listener list.
    remove();
    EXPECT_EQ(calls, 1);
}

// A transport that answers at once or from the event loop.
class FakeTransport : public SettingsTransport {
  public:
    explicit FakeTransport(bool deferred) : deferred_(deferred) {}

    void get(const std::vector<std::string>& keys, std::function<void(Values)> done) override {
        // The answer is put together when asked, not when delivered. Keys that are not held are
        // left out, while a held null is passed on as null, and the tests tell the two apart.
        Values answer;
        for (const std::string& key : keys)
            if (const auto it = held.find(key); it != held.end()) answer[key] = it->second;
        answerLater([done = std::move(done), answer] { done(answer); });
    }
    void set(const std::string& key, const json& value, std::function<void()> done) override {
        // The write is recorded at once, but held changes only when the answer is delivered. The
        // queued answer uses this object, so the test has to keep the transport alive until done
        // has run.
        writes.emplace_back(key, value);
        answerLater([this, key, value, done = std::move(done)] {
            held[key] = value;
            done();
        });
    }

    Values held;
    std::vector<std::pair<std::string, json>> writes;

  private:
    // Deferred answers come on a later pass of the event loop. Immediate ones run inside the call
    // itself, so the caller's callback fires before get or set returns.
    void answerLater(std::function<void()> answer) {
        if (deferred_)
            QTimer::singleShot(0, std::move(answer));
        else
            answer();
    }
    bool deferred_;
};

class SettingsTransportTest : public SettingsStoreTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool deferred() const { return GetParam(); }
};

TEST_P(SettingsTransportTest, HydrateTakesNonNullListedValues) {
    ASSERT_TRUE(storage_->set("zuv.editor.gridSize", "4"));
    ASSERT_TRUE(storage_->set("zuv.editor.theme", R"("light")"));
    SettingsStore store(*storage_);
    auto transport = std::make_shared<FakeTransport>(deferred());
    // One entry for each rule: a value the profile lacks, a null that must not wipe the local one,
    // a value that replaces the local 4, and a key that is not listed.
    transport->held = {{"agent.model", "m1"},
                       {"zuv.editor.theme", nullptr},
                       {"zuv.editor.gridSize", 8},
                       {"custom.notListed", 1}};
    store.setSettingsTransport(transport);
    std::vector<json> heard;
    store.onSettingChange("zuv.editor.gridSize", [&heard](const json& v) { heard.push_back(v); });

    bool done = false;
    store.hydrateSettings([&done] { done = true; });
    // With immediate answers hydration is over before the call returns; with deferred ones it
    // cannot be.
    EXPECT_EQ(done, !deferred());
    ASSERT_TRUE(processEventsUntil([&done] { return done; }));

    EXPECT_EQ(store.getSetting("agent.model"), json("m1"));
    EXPECT_EQ(store.getSetting("zuv.editor.theme"), json("light"));
    EXPECT_EQ(store.getSetting("zuv.editor.gridSize"), json(8));
    EXPECT_EQ(store.getSetting("custom.notListed"), json());
    EXPECT_EQ(heard, std::vector<json>{8});
    // Values that came from the transport are saved locally but must not be sent back to it.
    EXPECT_TRUE(transport->writes.empty());
    EXPECT_EQ(stored("agent.model"), std::optional<QString>(R"("m1")"));
    EXPECT_EQ(stored("zuv.editor.gridSize"), std::optional<QString>("8"));
}

TEST_P(SettingsTransportTest, GetSettingAsyncPrefersTheTransport) {
    struct Case {
        const char* name;
        bool attach;
        std::optional<json> held;
        json expected;
    };
    const std::vector<Case> cases = {
        {"transport holds a value", true, json{{"w", 1}}, json{{"w", 1}}},
        {"transport holds null", true, json(), "local"},
        {"transport lacks the key", true, std::nullopt, "local"},
        {"no transport", false, json{{"w", 1}}, "local"},
    };
    const std::string key = "qvx.currentWorkflowId";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, since a value taken from the transport is saved over the local
        // text.
        ASSERT_TRUE(storage_->set(QString::fromStdString(key), R"("local")"));
        SettingsStore store(*storage_);
        auto transport = std::make_shared<FakeTransport>(deferred());
        if (c.held) transport->held[key] = *c.held;
        if (c.attach) store.setSettingsTransport(transport);

        // An optional, so that an answer of null would still count as having arrived.
        std::optional<json> answer;
        store.getSettingAsync(key, [&answer](json value) { answer = std::move(value); });
        ASSERT_TRUE(processEventsUntil([&answer] { return answer.has_value(); }));

        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(store.getSetting(key), c.expected);
        EXPECT_EQ(stored(key.c_str()),
                  std::optional<QString>(QString::fromStdString(c.expected.dump())));
        EXPECT_TRUE(transport->writes.empty());
    }
}

TEST_P(SettingsTransportTest, SetSettingWritesThroughAndCompletesAfterTheTransport) {
    struct Case {
        const char* name;
        json value;
        bool writes;
    };
    // The cases run in order on one store and build on each other: the second 12 is unchanged only
    // because the first was set.
    const std::vector<Case> cases = {
        {"new value", 12, true},
        {"same value again", 12, false},
        {"null removes", nullptr, true},
    };
    SettingsStore store(*storage_);
    auto transport = std::make_shared<FakeTransport>(deferred());
    store.setSettingsTransport(transport);
    const std::string key = "zuv.editor.gridSize";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport->writes.clear();
        bool done = false;
        store.setSetting(key, c.value, [&done] { done = true; });
        // Completion waits for the transport only if something is sent. Setting 12 a second time
        // sends nothing, so it is done at once even with deferred answers.
        EXPECT_EQ(done, !(deferred() && c.writes));
        ASSERT_TRUE(processEventsUntil([&done] { return done; }));

        const std::vector<std::pair<std::string, json>> expected =
            c.writes ? std::vector<std::pair<std::string, json>>{{key, c.value}}
                     : std::vector<std::pair<std::string, json>>{};
        EXPECT_EQ(transport->writes, expected);
        EXPECT_EQ(transport->held[key], c.value);
        EXPECT_EQ(store.getSetting(key), c.value);
    }
}

TEST_P(SettingsTransportTest, AnswerAfterTheStoreIsGoneIsHarmless) {
    auto transport = std::make_shared<FakeTransport>(deferred());
    transport->held["agent.model"] = "remote";
    std::optional<json> answer;
    bool hydrated = false;
    {
        // With deferred answers both requests are still open when this block ends and the store is
        // destroyed. Their callbacks must still run, and the first must get the transport's value.
        SettingsStore store(*storage_);
        store.setSettingsTransport(transport);
        store.getSettingAsync("agent.model", [&answer](json value) { answer = std::move(value); });
        store.hydrateSettings([&hydrated] { hydrated = true; });
    }
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value() && hydrated; }));
    EXPECT_EQ(*answer, json("remote"));
}

INSTANTIATE_TEST_SUITE_P(AnswerTiming, SettingsTransportTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Deferred" : "Immediate";
                         });

struct WindowEvent {
    QString name;
    QJsonObject detail;
};

TEST_F(SettingsStoreTest, EditorPreferenceSetsAndAnnounces) {
    SettingsStore store(*storage_);
    std::vector<WindowEvent> events;
    QObject::connect(&store, &SettingsStore::windowEvent,
                     [&events](const QString& name, const QJsonObject& detail) {
                         events.push_back({name, detail});
                     });
    struct Case {
        json value;
        QJsonValue announced;
    };
    // The repeated true shows that a preference is announced even when its value stays the same,
    // unlike the listeners, which hear changes only. A null is announced as a JSON null, not left
    // out.
    const std::vector<Case> cases = {
        {true, QJsonValue(true)},
        {true, QJsonValue(true)},
        {json{{"left", 240}}, QJsonObject{{"left", 240}}},
        {nullptr, QJsonValue(QJsonValue::Null)},
    };
    for (const Case& c : cases) {
        events.clear();
        store.setEditorPreference("zuv.editor.showRulers", c.value);
        EXPECT_EQ(store.getSetting("zuv.editor.showRulers"), c.value);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, QString("zuv:setting-changed"));
        EXPECT_EQ(events[0].detail,
                  (QJsonObject{{"key", "zuv.editor.showRulers"}, {"value", c.announced}}));
    }
}

TEST_F(SettingsStoreTest, SettingHookFollowsEventsForItsKey) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> act;
        json expected;
        int changes;
    };
    const char* key = "zuv.editor.showRulers";
    // The hook reads its value again when the event names its key, an empty key or no key. Setting
    // the key directly sends it nothing, so in the cases with another key or another event it
    // still shows true while the store holds false.
    const std::vector<Case> cases = {
        {"preference for the key", [key](SettingsStore& s) { s.setEditorPreference(key, false); },
         false, 1},
        {"preference for another key",
         [key](SettingsStore& s) {
             s.setSetting(key, false);
             s.setEditorPreference("zuv.editor.showGuides", true);
         },
         true, 0},
        {"event naming no key",
         [key](SettingsStore& s) {
             s.setSetting(key, false);
             s.dispatchWindowEvent("zuv:setting-changed", {});
         },
         false, 1},
        {"event with an empty key",
         [key](SettingsStore& s) {
             s.setSetting(key, false);
             s.dispatchWindowEvent("zuv:setting-changed", {{"key", ""}});
         },
         false, 1},
        {"another event",
         [key](SettingsStore& s) {
             s.setSetting(key, false);
             s.dispatchWindowEvent("zuv:theme-changed", {{"theme", "dark"}});
         },
         true, 0},
        {"preference to the value already held",
         [key](SettingsStore& s) { s.setEditorPreference(key, true); }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore store(*storage_);
        // Storage is shared between the cases, so the starting value is set again before the hook
        // reads it.
        store.setSetting(key, true);
        SettingHook hook(store, key);
        EXPECT_EQ(hook.value(), json(true));
        int changes = 0;
        QObject::connect(&hook, &SettingHook::changed, [&changes] { ++changes; });

        c.act(store);
        EXPECT_EQ(hook.value(), c.expected);
        // Counts the signals as well as the value: reading the same value again must not emit
        // changed.
        EXPECT_EQ(changes, c.changes);
    }
}

} // namespace
} // namespace zuv::shell
