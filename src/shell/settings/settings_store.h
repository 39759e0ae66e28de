#pragma once
// The settings store: one table from setting key to JSON value, with listeners per key,
// backed by local storage (one entry per key, holding the value's JSON text) and optionally
// mirrored to an outside transport. Everything runs on the thread that owns the store.
//
// Equality: a new value equal to the current one changes nothing and calls no listener. Two
// values are equal when they compare equal as JSON values (numbers by value, so 1 == 1.0) or
// when their JSON texts are equal. Object keys are kept sorted, so two objects built in a
// different key order have the same text and are equal. Absent counts as null.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

namespace zuv::shell {

class LocalStorage;

// Name of the window event sent by setEditorPreference; detail {key, value}.
inline constexpr const char* kSettingChangedEvent = "zuv:setting-changed";

// The keys read back from local storage when a store is created; any other key lives only as
// long as the store that set it (it is still written to storage).
const std::vector<std::string>& storedSettingKeys();

// An outside place that also holds settings. Callbacks may come at once or later, but on the
// store's thread, and exactly once each.
class SettingsTransport {
  public:
    using Values = std::map<std::string, nlohmann::json>;
    virtual ~SettingsTransport() = default;
    // Answers the values held for `keys`; keys without a value may be left out or be null.
    virtual void get(const std::vector<std::string>& keys, std::function<void(Values)> done) = 0;
    // Stores `value` (null: forget the key) and calls `done` once written.
    virtual void set(const std::string& key, const nlohmann::json& value,
                     std::function<void()> done) = 0;
};

class SettingsStore : public QObject {
    Q_OBJECT
  public:
    using Listener = std::function<void(const nlohmann::json& value)>;

    // Reads the stored keys from `storage`, which must outlive the store. Text that is not
    // JSON is taken as a string; a missing or unreadable entry leaves the key absent.
    explicit SettingsStore(LocalStorage& storage, QObject* parent = nullptr);
    ~SettingsStore() override;

    // The value, or null when absent.
    nlohmann::json getSetting(const std::string& key) const;

    // Takes `value` (null removes the key), writes storage (failures are reported through the
    // storage error handler and otherwise ignored), calls the key's listeners with the new
    // value, then writes the attached transport. `done` runs once every write has completed,
    // at once when the value was equal and nothing changed.
    void setSetting(const std::string& key, nlohmann::json value, std::function<void()> done = {});

    // With a transport holding a non-null value for the key, that value is taken in as by
    // setSetting (without writing it back to the transport) and answered; otherwise the
    // table's value or null.
    void getSettingAsync(const std::string& key, std::function<void(nlohmann::json)> done);

    // Adds a listener for one key; the returned function removes it (safe to call more than
    // once, and after the store is gone). Listeners are called over a copy of the list; one
    // that throws is reported ("settings-listener-failed") and the others still run.
    std::function<void()> onSettingChange(const std::string& key, Listener listener);

    // Reads every stored key from the transport at once and takes in each non-null value as
    // getSettingAsync does. `done` runs when that has finished (at once without a transport).
    void hydrateSettings(std::function<void()> done = {});

    // Attaches (or with null detaches) the outside transport.
    void setSettingsTransport(std::shared_ptr<SettingsTransport> transport);

    // An editor preference: setSetting, then the window event "zuv:setting-changed" with
    // detail {key, value}, sent whether or not the value changed.
    void setEditorPreference(const std::string& key, nlohmann::json value,
                             std::function<void()> done = {});

    // Sends a window event to every observer of windowEvent (the desktop stand-in for a
    // browser window's events).
    void dispatchWindowEvent(const QString& name, const QJsonObject& detail);

  signals:
    void windowEvent(const QString& name, const QJsonObject& detail);

  private:
    struct Listeners;

    void apply(const std::string& key, nlohmann::json value, bool toTransport,
               std::function<void()> done);
    void writeStorage(const std::string& key, const nlohmann::json& value);
    void notify(const std::string& key, const nlohmann::json& value);

    LocalStorage& storage_;
    std::map<std::string, nlohmann::json> values_;
    std::shared_ptr<Listeners> listeners_;
    std::shared_ptr<SettingsTransport> transport_;
};

// Follows one setting for a screen: reads it with getSetting and reads it again whenever a
// "zuv:setting-changed" event names the key or names no key. Emits changed() when the value
// it holds differs after such a read.
class SettingHook : public QObject {
    Q_OBJECT
  public:
    SettingHook(SettingsStore& store, std::string key, QObject* parent = nullptr);

    const std::string& key() const { return key_; }
    const nlohmann::json& value() const { return value_; }

  signals:
    void changed();

  private:
    void onWindowEvent(const QString& name, const QJsonObject& detail);

    QPointer<SettingsStore> store_;
    std::string key_;
    nlohmann::json value_;
};

} // namespace zuv::shell
