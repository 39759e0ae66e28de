/*
 * Looks up interface text in per-locale dictionaries, loads them in the background and switches
 * the active language. A load request joins the waiters in pending_ for its locale and layer; the
 * first waiter starts a pool task, whose result is queued back to finishLoad, which merges it and
 * answers the waiters. activate builds on these loads and changes active_ only while its request
 * number is the latest; changeLanguage wraps it with the stored choice. The members carry no lock,
 * so they rely on being used from the object's own thread.
 */
#include "localisation.h"

#include "text_rules.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtGlobal>

namespace zuv::shell {

namespace {

// A missing file, invalid JSON and a root that is not an object all give nothing. Values that are
// not strings are skipped without failing the file, and an empty object counts as a successful,
// empty dictionary.
std::optional<Dictionary> readDictionaryFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    Dictionary out;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (it.value().isString()) out.insert(it.key(), it.value().toString());
    return out;
}

Localisation* g_instance = nullptr;

} // namespace

ModuleLoader resourceModuleLoader() {
    return [](const QString& module) -> std::optional<Dictionary> {
        // "i18n/core-<locale>" is one file; "i18n/<locale>" is every area dictionary of the
        // locale, then its core, then its own entries, later ones winning.
        const QString name = module.section('/', 1);
        if (name.startsWith("core-")) return readDictionaryFile(":/i18n/" + name + ".json");
        const QString locale = name;
        Dictionary merged;
        QDir areas(":/i18n/areas");
        // Sorting by name fixes the merge order, so the winner of a key found in two areas does
        // not depend on how the directory is listed. For "zh" the pattern is "*-zh.json".
        const QStringList files =
            areas.entryList({"*-" + locale + ".json"}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            auto d = readDictionaryFile(areas.filePath(f));
            // One unreadable area fails the whole module, so a locale is not marked full with part
            // of its text missing.
            if (!d) return std::nullopt;
            merged.insert(*d);
        }
        auto core = readDictionaryFile(":/i18n/core-" + locale + ".json");
        if (!core) return std::nullopt;
        merged.insert(*core);
        // The locale's own file is optional: its absence is fine, but one that exists and cannot
        // be read fails the module.
        if (QFile::exists(":/i18n/" + locale + ".json")) {
            auto own = readDictionaryFile(":/i18n/" + locale + ".json");
            if (!own) return std::nullopt;
            merged.insert(*own);
        }
        return merged;
    };
}

const QStringList& supportedLocales() {
    static const QStringList locales{"en", "zh"};
    return locales;
}

// An unsupported stored value falls through to the later rules. With "fr" stored, no automation
// and the preferences "fr-FR", "zh-Hans-CN", the result is "zh".
QString chooseInitialLocale(const std::optional<QString>& stored, bool automation,
                            const QStringList& preferredLanguages) {
    if (stored && supportedLocales().contains(*stored)) return *stored;
    if (automation) return kDefaultLocale;
    for (const QString& lang : preferredLanguages) {
        QString primary = lang.toLower();
        int cut = primary.indexOf(QRegularExpression("[-_]"));
        if (cut >= 0) primary = primary.left(cut);
        if (supportedLocales().contains(primary)) return primary;
    }
    return kDefaultLocale;
}

Localisation::Localisation(ModuleLoader loader, QObject* parent)
    : QObject(parent), loader_(std::move(loader)) {}

QString Localisation::t(const QString& key, const TextParams& params) const {
    return t(key, &params);
}

// Placeholders are filled before the spacing rule runs, so spaces around inserted values are
// treated too. While "zh" is active the rule also applies to English fallback text and to a bare
// key.
QString Localisation::t(const QString& key, const TextParams* params) const {
    QString text;
    auto active = dictionaries_.constFind(active_);
    if (active != dictionaries_.constEnd() && active->contains(key)) {
        text = active->value(key);
    } else {
        auto en = dictionaries_.constFind(kDefaultLocale);
        text = en != dictionaries_.constEnd() && en->contains(key) ? en->value(key) : key;
    }
    std::string utf8 = text.toStdString();
    if (params && !params->empty()) utf8 = substitutePlaceholders(utf8, *params);
    if (active_ == "zh") utf8 = removeCjkLatinSpaces(utf8);
    return QString::fromStdString(utf8);
}

void Localisation::loadCore(const QString& locale, Done done) {
    // Either layer satisfies a core request, and the callback then runs before this call returns.
    if (dictionaries_.contains(locale)) {
        if (done) done(true, {});
        return;
    }
    auto& p = pending_[{locale, false}];
    p.waiters.push_back(std::move(done));
    // Only the first waiter starts the load; later ones share its result. An empty callback is
    // queued as well, so a load without a callback still starts.
    if (p.waiters.size() == 1) startLoad(locale, false);
}

void Localisation::loadFull(const QString& locale, Done done) {
    // The test is on full_ because a locale with only its core loaded already has an entry in
    // dictionaries_.
    if (full_.value(locale, false)) {
        if (done) done(true, {});
        return;
    }
    auto& p = pending_[{locale, true}];
    p.waiters.push_back(std::move(done));
    if (p.waiters.size() == 1) startLoad(locale, true);
}

void Localisation::startLoad(const QString& locale, bool full) {
    const QString module = full ? "i18n/" + locale : "i18n/core-" + locale;
    QPointer<Localisation> self(this);
    ModuleLoader loader = loader_;
    QThreadPool::globalInstance()->start([self, loader, module, locale, full] {
        std::optional<Dictionary> dict;
        try {
            // An exception counts as a failed load, so it does not escape the pool task and the
            // waiters still get their answer.
            dict = loader(module);
        } catch (...) {
            dict.reset();
        }
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, locale, full, dict = std::move(dict)]() mutable {
                if (self) self->finishLoad(locale, full, std::move(dict));
            },
            Qt::QueuedConnection);
    });
}

void Localisation::finishLoad(const QString& locale, bool full, std::optional<Dictionary> dict) {
    // The entry leaves pending_ before any waiter is called, so a callback that asks for the same
    // load again starts a new one.
    auto node = pending_.extract({locale, full});
    // Shared: the core-failure path answers later, from the full load's callback.
    auto waiters = std::make_shared<std::vector<Done>>(
        node.empty() ? std::vector<Done>{} : std::move(node.mapped().waiters));
    auto answer = [waiters](bool ok, const QString& error) {
        for (auto& w : *waiters)
            if (w) w(ok, error);
    };
    if (!full) {
        if (!dict) {
            qWarning().noquote() << "[i18n] Critical dictionary failed for \"" + locale +
                                        "\"; loading the full dictionary.";
            loadFull(locale, [answer](bool ok, const QString& error) { answer(ok, error); });
            return;
        }
        // A full dictionary merged meanwhile already holds everything the core has.
        if (!full_.value(locale, false)) merge(locale, *dict);
        answer(true, {});
        return;
    }
    if (!dict) {
        answer(false, "Failed to load dictionary " + locale);
        return;
    }
    merge(locale, *dict);
    // Set before the waiters are answered, so isFull() is already true inside their callbacks.
    full_[locale] = true;
    answer(true, {});
}

// Entries replace existing ones with the same key. Growth of a locale that is not active is
// silent, as no visible text depends on it yet.
void Localisation::merge(const QString& locale, const Dictionary& entries) {
    Dictionary& d = dictionaries_[locale];
    d.insert(entries);
    if (locale == active_) {
        emit dictionaryGrew(locale);
        notifyListeners();
    }
}

void Localisation::activate(const QString& locale, bool full, Done done) {
    if (!supportedLocales().contains(locale)) {
        if (done) done(false, "Unsupported locale: " + locale);
        return;
    }
    requested_ = locale;
    // If "zh" takes number 1 and "en" then takes 2, a late "zh" load finds 1 != 2 and leaves the
    // language alone, though its callback still reports success.
    const unsigned long long request = ++requestCounter_;
    QPointer<Localisation> self(this);
    auto finished = [self, locale, request, done](bool ok, const QString& error) {
        if (!self) return;
        if (ok && request == self->requestCounter_ && self->active_ != locale) {
            self->active_ = locale;
            emit self->localeChanged(locale);
            self->notifyListeners();
        }
        if (done) done(ok, error);
    };
    if (full)
        loadFull(locale, finished);
    else
        loadCore(locale, finished);
}

void Localisation::changeLanguage(const QString& locale, Done done) {
    if (locale.isEmpty()) {
        if (done) done(false, {});
        return;
    }
    if (!supportedLocales().contains(locale)) {
        qWarning().noquote() << "[i18n] Ignoring unsupported locale: " + locale;
        if (done) done(false, "Unsupported locale: " + locale);
        return;
    }
    if (store_) store_(locale);
    QPointer<Localisation> self(this);
    activate(locale, true, [self, locale, done](bool ok, const QString& error) {
        // The stored choice is rolled back only if no other locale was requested meanwhile;
        // otherwise the newer choice would be overwritten.
        if (!ok && self && self->requested_ == locale) {
            if (self->store_) self->store_(self->active_);
            qWarning().noquote() << "[i18n] Failed to load locale \"" + locale +
                                        "\"; keeping the current locale.";
        }
        if (done) done(ok, error);
    });
}

void Localisation::toggleLocale(Done done) {
    // Toggling from the requested locale, not the active one, makes two quick toggles return to
    // the start even while the first is loading.
    changeLanguage(requested_ == "zh" ? "en" : "zh", std::move(done));
}

std::function<void()> Localisation::addListener(std::function<void(const QString&)> listener) {
    if (!listener) return [] {};
    const auto id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    QPointer<Localisation> self(this);
    // The remover may be called repeatedly or after the object is gone, since ids are not reused
    // and erasing an absent one does nothing.
    return [self, id] {
        if (self) self->listeners_.erase(id);
    };
}

void Localisation::notifyListeners() {
    // A listener removed during a round is therefore still called in that round, and one added
    // waits for the next.
    auto copy = listeners_; // listeners may add or remove listeners
    for (auto& [id, fn] : copy) {
        try {
            fn(active_);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[i18n] Locale listener failed." << e.what();
        } catch (...) {
            qWarning().noquote() << "[i18n] Locale listener failed.";
        }
    }
}

Localisation& localisation() {
    // Setting a null instance makes the next call here create a new one.
    if (!g_instance) g_instance = new Localisation(resourceModuleLoader());
    return *g_instance;
}

void setLocalisationInstance(Localisation* instance) {
    g_instance = instance;
}

QString t(const char* key, const TextParams& params) {
    return localisation().t(QString::fromUtf8(key), params);
}

void bindText(QObject* owner, const char* key, std::function<void(const QString&)> apply,
              TextParams params) {
    const QString k = QString::fromUtf8(key);
    Localisation& l = localisation();
    apply(l.t(k, params));
    auto refresh = [&l, k, apply, params] { apply(l.t(k, params)); };
    // With owner as the context object, Qt drops both connections when it is destroyed, so apply
    // is not called for a deleted widget. The parameters stay as they were at binding.
    QObject::connect(&l, &Localisation::localeChanged, owner, refresh);
    // Needed besides localeChanged: text first shown in English or as its key is corrected when
    // the full layer arrives.
    QObject::connect(&l, &Localisation::dictionaryGrew, owner, refresh);
}

} // namespace zuv::shell
