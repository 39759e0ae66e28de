/*
 * Holds setting values in memory, fills that table from local storage at construction, and sends
 * later changes through one path, apply: normalise, compare with the current value, update the
 * table, write storage, call the key's listeners, then pass the value to the transport. Values
 * that arrive from the transport take the same path with the last step switched off, so they are
 * not echoed back. An editor preference also sends a window event once the table is updated, and a
 * SettingHook answers that event by reading the table again, so this order matters.
 */
#include "shell/settings/settings_store.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include <QJsonArray>
#include <QJsonDocument>

#include "shell/settings/local_storage.h"

#include "document/json_text.h"

namespace zuv::shell {

using nlohmann::json;

// The constructor and hydrateSettings both walk this list in its order, so during hydration the
// listeners of an earlier key run before a later key is taken in. A key left out can still be
// fetched with getSettingAsync, which asks the transport for whatever key it is given.
const std::vector<std::string>& storedSettingKeys() {
    static const std::vector<std::string> keys = {"agent.apiKey",
                                                  "agent.baseUrl",
                                                  "agent.model",
                                                  "agent.imageProviderId",
                                                  "agent.imageModelId",
                                                  "agent.text.providerId",
                                                  "agent.text.modelId",
                                                  "agent.llm.providerId",
                                                  "agent.llm.modelId",
                                                  "agent.confirmBeforeImage",
                                                  "agent.useSelectionByDefault",
                                                  "agent.defaultImageSize",
                                                  "agent.maxSteps",
                                                  "agent.styleNote",
                                                  "agent.mcpServers",
                                                  "agent.skills",
                                                  "qvx.currentWorkflowId",
                                                  "qvx.providerModels",
                                                  "qvx.locale",
                                                  "qvx.selectorOverrides",
                                                  "qvx.disabledSitePlatforms",
                                                  "zuv.webSidebarCollapsed",
                                                  "zuv.agent.llmProvider",
                                                  "zuv.agent.llmModel",
                                                  "zuv.agent.codexReasoningEffort",
                                                  "zuv.agent.nameTheme",
                                                  "zuv.agent.defaultName",
                                                  "zuv.agent.customNames",
                                                  "zuv.agent.activePersonaId",
                                                  "zuv.agent.customPersonas",
                                                  "zuv.modelRoutes",
                                                  "zuv.performanceTier",
                                                  "zuv.performanceTierDetected",
                                                  "zuv.errorReporting.enabled",
                                                  "zuv.globalMemory.brands",
                                                  "zuv.globalMemory.preferences",
                                                  "zuv.onboarding.completedVersion",
                                                  "zuv.onboarding.seen",
                                                  "zuv.firstRun.status",
                                                  "zuv.agent.experimental.antigravity",
                                                  "zuv.workspace.path",
                                                  "zuv.workspace.type",
                                                  "zuv.workspace.name",
                                                  "zuv.workspace.lastScannedAt",
                                                  "zuv.onboarding.mode",
                                                  "zuv.lightweight.webPlatform",
                                                  "zuv.editor.showRulers",
                                                  "zuv.editor.showGuides",
                                                  "zuv.editor.snapToGrid",
                                                  "zuv.editor.gridSize",
                                                  "zuv.editor.panelLayout",
                                                  "zuv.editor.layersWidth",
                                                  "zuv.editor.panelSections",
                                                  "zuv.editor.theme",
                                                  "zuv.editor.autoSaveDrafts",
                                                  "zuv.editor.versionHistory",
                                                  "zuv.agent.enabled",
                                                  "zuv.designSystems.custom",
                                                  "zuv.designSystems.default",
                                                  "agent.video.providerId",
                                                  "agent.video.modelId",
                                                  "agent.model3d.providerId",
                                                  "agent.model3d.modelId"};
    return keys;
}

namespace {

// Invalid UTF-8 must not make a setting unwritable, so it is replaced rather than thrown.
std::string jsonText(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The value test accepts 1 and 1.0, whose texts differ. The text test accepts values that would be
// stored alike though they compare unequal: the one-byte strings 0xFF and 0xFE both become U+FFFD.
// The texts are built only when the first test fails.
bool sameSetting(const json& a, const json& b) {
    return a == b || jsonText(a) == jsonText(b);
}

// JSON has no NaN or infinity; their text is null, so they count as null.
json normalised(json value) {
    if (value.is_discarded()) return nullptr;
    // Only the outermost value is tested. A NaN inside an array stays in place, and although NaN
    // never equals itself, sameSetting still finds such an array unchanged because both texts read
    // null there.
    if (value.is_number_float() && !std::isfinite(value.get<double>())) return nullptr;
    return value;
}

// Text that fails to parse becomes a string: the bare word dark gives "dark", while 12 gives the
// number 12. Empty text does not parse either, so it gives an empty string and not null.
json parseStored(const QString& text) {
    const std::string utf8 = text.toStdString();
    // Another process may have written the profile: text nested too deep for the parser
    // to walk safely is kept as the string it is.
    if (!doc::jsonNestingWithin(utf8, doc::kMaxJsonDepth)) return json(utf8);
    // The false turns parser exceptions off, so a failure comes back as a discarded value, tested
    // below.
    json value = json::parse(utf8, nullptr, false);
    return value.is_discarded() ? json(utf8) : value;
}

// The value is wrapped in a one-element array so that a bare scalar is a valid document for
// QJsonDocument: true travels as [true] and is taken out at index 0. If Qt cannot parse the text,
// the array is empty and the result is an undefined QJsonValue.
QJsonValue toQJson(const json& value) {
    const QByteArray text = QByteArray::fromStdString("[" + jsonText(value) + "]");
    return QJsonDocument::fromJson(text).array().at(0);
}

} // namespace

// Kept behind a shared pointer so that the removal functions can hold a weak one and notice that
// the store is gone.
struct SettingsStore::Listeners {
    struct Entry {
        std::uint64_t id;
        // Shared so that notify's copy of the list keeps a callback alive even when it removes
        // itself while running.
        std::shared_ptr<Listener> listener;
    };
    // Ids are not handed out twice by one store, so calling an old removal function again cannot
    // hit a newer listener.
    std::uint64_t nextId = 1;
    std::map<std::string, std::vector<Entry>> byKey;
};

// Values go straight into the table and not through apply, because they came from storage and need
// no writing back, and no listener can exist yet.
SettingsStore::SettingsStore(LocalStorage& storage, QObject* parent)
    : QObject(parent), storage_(storage), listeners_(std::make_shared<Listeners>()) {
    for (const std::string& key : storedSettingKeys()) {
        const std::optional<QString> text = storage_.get(QString::fromStdString(key));
        if (!text) continue;
        json value = parseStored(*text);
        // Stored null text is treated as a missing entry, which keeps nulls out of the table, as
        // apply does.
        if (!value.is_null()) values_[key] = std::move(value);
    }
}

SettingsStore::~SettingsStore() = default;

// Returns a copy, so the caller's value does not follow later changes. A default-built json is
// null, which is how an absent key reads.
json SettingsStore::getSetting(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? json() : it->second;
}

void SettingsStore::setSetting(const std::string& key, json value, std::function<void()> done) {
    apply(key, std::move(value), true, std::move(done));
}

void SettingsStore::apply(const std::string& key, json value, bool toTransport,
                          std::function<void()> done) {
    value = normalised(std::move(value));
    // With 1 in the table, setting 1.0 ends here: the table keeps 1, and neither storage nor the
    // transport is touched. Removing an absent key ends here too, since both sides are null.
    if (sameSetting(getSetting(key), value)) {
        if (done) done();
        return;
    }
    // The table is updated before listeners run, so a listener that calls getSetting sees the new
    // value. A failed storage write does not undo it.
    if (value.is_null())
        values_.erase(key);
    else
        values_[key] = value;
    writeStorage(key, value);
    notify(key, value);

    // Read after the listeners have run, so a transport that one of them attached or detached is
    // respected. The local copy keeps the object alive should its callback replace transport_.
    const std::shared_ptr<SettingsTransport> transport = transport_;
    // The transport is given a callable even when the caller passed no done, so it can call it
    // without a test. Otherwise done runs here, once the local writes are over.
    if (toTransport && transport)
        transport->set(
            key, value, done ? std::move(done) : [] {});
    else if (done)
        done();
}

// Strings are written with their JSON quotes, so the string "12" comes back through parseStored as
// a string and not as the number 12.
void SettingsStore::writeStorage(const std::string& key, const json& value) {
    const QString storageKey = QString::fromStdString(key);
    if (value.is_null())
        storage_.remove(storageKey);
    else
        storage_.set(storageKey, QString::fromStdString(jsonText(value)));
}

void SettingsStore::notify(const std::string& key, const json& value) {
    const auto it = listeners_->byKey.find(key);
    if (it == listeners_->byKey.end()) return;
    // Listeners may add or remove listeners, which changes the stored vector, so the loop runs
    // over a copy. One removed during the round is still called in it, and one added waits for the
    // next change.
    const std::vector<Listeners::Entry> round = it->second;
    for (const Listeners::Entry& entry : round) {
        try {
            (*entry.listener)(value);
        } catch (const std::exception& error) {
            reportStorageError(QLatin1String(kSettingsListenerFailed),
                               QString::fromStdString(key + ": " + error.what()));
        } catch (...) {
            reportStorageError(QLatin1String(kSettingsListenerFailed),
                               QString::fromStdString(key + ": unknown exception"));
        }
    }
}

// An empty listener is refused here because calling it in notify would throw. The new listener is
// not called with the current value, only with later changes.
std::function<void()> SettingsStore::onSettingChange(const std::string& key, Listener listener) {
    if (!listener) return [] {};
    const std::uint64_t id = listeners_->nextId++;
    listeners_->byKey[key].push_back({id, std::make_shared<Listener>(std::move(listener))});
    std::weak_ptr<Listeners> weak = listeners_;
    return [weak, key, id] {
        const std::shared_ptr<Listeners> listeners = weak.lock();
        if (!listeners) return;
        const auto it = listeners->byKey.find(key);
        if (it == listeners->byKey.end()) return;
        std::erase_if(it->second, [id](const Listeners::Entry& entry) { return entry.id == id; });
        // Dropping the empty list keeps the map from collecting keys nobody listens to. A repeated
        // removal then finds no key and returns.
        if (it->second.empty()) listeners->byKey.erase(it);
    };
}

void SettingsStore::getSettingAsync(const std::string& key, std::function<void(json)> done) {
    const std::shared_ptr<SettingsTransport> transport = transport_;
    if (!transport) {
        if (done) done(getSetting(key));
        return;
    }
    // The answer may come after the store is destroyed. The transport's value is then still passed
    // to done, but not taken in; without one, done gets null.
    QPointer<SettingsStore> self(this);
    transport->get({key}, [self, key, done = std::move(done)](SettingsTransport::Values values) {
        const auto it = values.find(key);
        const bool held = it != values.end() && !it->second.is_null();
        if (self && held) self->apply(key, it->second, false, {});
        if (!done) return;
        if (held)
            done(it->second);
        else
            done(self ? self->getSetting(key) : json());
    });
}

// Keys the transport lacks or holds as null keep their local value, so hydration can add or
// replace settings but not remove them. If the store is gone by the time the answer comes, nothing
// is applied but done still runs.
void SettingsStore::hydrateSettings(std::function<void()> done) {
    const std::shared_ptr<SettingsTransport> transport = transport_;
    if (!transport) {
        if (done) done();
        return;
    }
    QPointer<SettingsStore> self(this);
    transport->get(storedSettingKeys(),
                   [self, done = std::move(done)](SettingsTransport::Values values) {
                       for (const std::string& key : storedSettingKeys()) {
                           const auto it = values.find(key);
                           if (!self || it == values.end() || it->second.is_null()) continue;
                           self->apply(key, it->second, false, {});
                       }
                       if (done) done();
                   });
}

// Attaching moves no data: existing values are not sent, and nothing is read until hydrateSettings
// or getSettingAsync is called.
void SettingsStore::setSettingsTransport(std::shared_ptr<SettingsTransport> transport) {
    transport_ = std::move(transport);
}

void SettingsStore::setEditorPreference(const std::string& key, json value,
                                        std::function<void()> done) {
    // Taken before the next line moves the value away, and normalised so that the event agrees
    // with the table: NaN is announced as null.
    const QJsonValue detailValue = toQJson(normalised(value));
    setSetting(key, std::move(value), std::move(done));
    // Sent without waiting for the transport, whose done may come later.
    dispatchWindowEvent(QLatin1String(kSettingChangedEvent),
                        QJsonObject{{QStringLiteral("key"), QString::fromStdString(key)},
                                    {QStringLiteral("value"), detailValue}});
}

void SettingsStore::dispatchWindowEvent(const QString& name, const QJsonObject& detail) {
    emit windowEvent(name, detail);
}

SettingHook::SettingHook(SettingsStore& store, std::string key, QObject* parent)
    : QObject(parent), store_(&store), key_(std::move(key)), value_(store.getSetting(key_)) {
    connect(&store, &SettingsStore::windowEvent, this, &SettingHook::onWindowEvent);
}

// Only window events lead to a new read. A plain setSetting sends none, so its change stays unseen
// here until the next matching event.
void SettingHook::onWindowEvent(const QString& name, const QJsonObject& detail) {
    if (name != QLatin1String(kSettingChangedEvent) || !store_) return;
    const QJsonValue named = detail.value(QStringLiteral("key"));
    const bool namesNoKey = !named.isString() || named.toString().isEmpty();
    if (!namesNoKey && named.toString().toStdString() != key_) return;
    // The value comes from the store and not from the event's detail, so an event without a value
    // works as well.
    json value = store_->getSetting(key_);
    if (sameSetting(value, value_)) return;
    // Stored before the signal, so a slot that calls value() gets the new one.
    value_ = std::move(value);
    emit changed();
}

} // namespace zuv::shell
