#pragma once
// Interface language: dictionaries per locale in two layers (core: what the first screens
// need; full: everything), the translation function, and run-time language changes.
//
// Dictionary modules load on a worker thread and merge on the UI thread. A request
// counter, not the order loads finish in, decides which locale becomes active: only the
// latest activation can switch the language.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::shell {

using Dictionary = QHash<QString, QString>;
using TextParams = std::map<std::string, std::string>;

// Loads one dictionary module ("i18n/core-en", "i18n/en"); nothing when it cannot.
// Runs on a worker thread.
using ModuleLoader = std::function<std::optional<Dictionary>(const QString& module)>;

// Modules compiled into the executable (Qt resources under :/i18n/).
ModuleLoader resourceModuleLoader();

const QStringList& supportedLocales(); // "en", "zh"
inline constexpr const char* kDefaultLocale = "en";
inline constexpr const char* kLocaleStorageKey = "qvx.locale";

// (1) the stored choice when supported, (2) "en" under automation, (3) the first preferred
// language whose primary subtag is supported, (4) "en".
QString chooseInitialLocale(const std::optional<QString>& stored, bool automation,
                            const QStringList& preferredLanguages);

class Localisation : public QObject {
    Q_OBJECT
  public:
    using Done = std::function<void(bool ok, const QString& error)>;

    explicit Localisation(ModuleLoader loader, QObject* parent = nullptr);

    // Active locale's text, else English, else the key; placeholders filled from params;
    // Chinese/Latin spacing applied when "zh" is active.
    QString t(const QString& key, const TextParams& params = {}) const;
    QString t(const QString& key, const TextParams* params) const;

    QString activeLocale() const { return active_; }
    QString requestedLocale() const { return requested_; }
    bool hasDictionary(const QString& locale) const { return dictionaries_.contains(locale); }
    bool isFull(const QString& locale) const { return full_.value(locale, false); }

    // Loads and merges one layer; concurrent requests for the same load share it.
    void loadCore(const QString& locale, Done done);
    void loadFull(const QString& locale, Done done);
    // Checks the locale, makes it the requested one and switches to it once its layer is
    // loaded, unless a later activation started meanwhile.
    void activate(const QString& locale, bool full, Done done);

    // Stores the choice first, then activates the full dictionary; on failure the stored
    // choice goes back to the active locale. `store` writes "qvx.locale".
    void changeLanguage(const QString& locale, Done done = {});
    void toggleLocale(Done done = {});

    // Called with the new active locale, and when the active locale's dictionary grows.
    // Returns a remover.
    std::function<void()> addListener(std::function<void(const QString&)> listener);

    // Where the stored choice lives ("qvx.locale" in local storage).
    void setChoiceStore(std::function<void(const QString&)> store) { store_ = std::move(store); }

  signals:
    void localeChanged(const QString& locale);
    void dictionaryGrew(const QString& locale);

  private:
    struct Pending {
        std::vector<Done> waiters;
    };
    void startLoad(const QString& locale, bool full);
    void finishLoad(const QString& locale, bool full, std::optional<Dictionary> dict);
    void merge(const QString& locale, const Dictionary& entries);
    void notifyListeners();

    ModuleLoader loader_;
    QHash<QString, Dictionary> dictionaries_;
    QHash<QString, bool> full_;
    std::map<std::pair<QString, bool>, Pending> pending_;
    QString active_ = kDefaultLocale;
    QString requested_ = kDefaultLocale;
    unsigned long long requestCounter_ = 0;
    std::map<unsigned long long, std::function<void(const QString&)>> listeners_;
    unsigned long long nextListener_ = 0;
    std::function<void(const QString&)> store_;
};

// The process-wide instance used by t() and the widgets.
Localisation& localisation();
void setLocalisationInstance(Localisation* instance);

// Marks a dictionary key that reaches t() or bindText() through another function, so the
// dictionary check in the tests sees it.
#define ZUV_TEXT_KEY(key) key

// Translation through the process-wide instance.
QString t(const char* key, const TextParams& params = {});

// Keeps a widget's text in the active language: sets it now and again whenever the
// language changes. `apply` receives the translated text (setText, setWindowTitle, ...).
void bindText(QObject* owner, const char* key, std::function<void(const QString&)> apply,
              TextParams params = {});

} // namespace zuv::shell
