/*
 * Builds one column of centred widgets in the constructor and wires two pairs of checkable buttons
 * to the shared localisation and to the theme controller. A click only passes the choice on. Which
 * button looks pressed is then read back from the active locale or theme, so the buttons follow
 * changes made elsewhere too. Both update methods use the button pointers unchecked and therefore
 * run only after the buttons exist.
 */
#include "start_screen.h"

#include "i18n/localisation.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zuv::shell {

namespace {

// The text goes through bindText, with the label as the bound object and a setter that writes into
// that same label.
QLabel* boundLabel(QWidget* parent, const char* objectName, const char* key,
                   TextParams params = {}) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    bindText(
        label, key, [label](const QString& text) { label->setText(text); }, std::move(params));
    return label;
}

QPushButton* pickerButton(QWidget* parent, const char* objectName, const char* key) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCheckable(true);
    // Language and theme buttons share one parent, so auto-exclusion would treat all four as a
    // single group: checking dark would uncheck English. The update methods keep each pair
    // consistent instead.
    button->setAutoExclusive(false);
    bindText(button, key, [button](const QString& text) { button->setText(text); });
    return button;
}

} // namespace

StartScreen::StartScreen(ThemeController* theme, int pendingFiles, QWidget* parent)
    : QWidget(parent), theme_(theme) {
    setObjectName("startScreen");
    auto* layout = new QVBoxLayout(this);
    // Spare height is split 2:3 with the stretch at the end, so the content sits a little above
    // the middle: of 100 spare pixels, 40 go above and 60 below.
    layout->addStretch(2);

    auto* mark = new QLabel(this);
    mark->setPixmap(QIcon(":/icons/app.svg").pixmap(72, 72));
    mark->setAlignment(Qt::AlignCenter);
    layout->addWidget(mark);

    QLabel* title = boundLabel(this, "startTitle", ZUV_TEXT_KEY("app.start.title"));
    QFont font = title->font();
    font.setPointSize(28);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(boundLabel(this, "startSubtitle", ZUV_TEXT_KEY("app.start.subtitle")));
    // Zero or a negative count adds no label at all.
    if (pendingFiles > 0)
        layout->addWidget(boundLabel(this, "startPending", ZUV_TEXT_KEY("app.start.pendingFiles"),
                                     {{"count", std::to_string(pendingFiles)}}));
    layout->addSpacing(24);

    // Stretches at both ends keep caption and buttons together in the centre. A null hintKey
    // leaves out the hint line.
    auto row = [this, layout](const char* labelKey, const char* hintKey, QPushButton* a,
                              QPushButton* b) {
        auto* line = new QHBoxLayout();
        line->addStretch();
        auto* caption = boundLabel(this, "", labelKey);
        line->addWidget(caption);
        line->addWidget(a);
        line->addWidget(b);
        line->addStretch();
        layout->addLayout(line);
        if (hintKey) layout->addWidget(boundLabel(this, "", hintKey));
    };

    english_ = pickerButton(this, "languageEnglish", ZUV_TEXT_KEY("settings.language.en"));
    chinese_ = pickerButton(this, "languageChinese", ZUV_TEXT_KEY("settings.language.zh"));
    row(ZUV_TEXT_KEY("settings.language"), ZUV_TEXT_KEY("settings.languageHint"), english_,
        chinese_);
    connect(english_, &QPushButton::clicked, this, [this] {
        localisation().changeLanguage("en");
        // A click has already toggled the button. With "en" active, clicking English unchecks it,
        // and reading the locale back checks it again.
        updateLanguageButtons();
    });
    connect(chinese_, &QPushButton::clicked, this, [this] {
        localisation().changeLanguage("zh");
        updateLanguageButtons();
    });
    connect(&localisation(), &Localisation::localeChanged, this,
            [this] { updateLanguageButtons(); });

    dark_ = pickerButton(this, "themeDark", ZUV_TEXT_KEY("settings.theme.dark"));
    light_ = pickerButton(this, "themeLight", ZUV_TEXT_KEY("settings.theme.light"));
    row(ZUV_TEXT_KEY("settings.theme"), nullptr, dark_, light_);
    // The controller is optional and not owned. The click handlers read theme_ when they run, so
    // it must live as long as the buttons can be clicked.
    if (theme_) {
        connect(dark_, &QPushButton::clicked, this, [this] { theme_->setTheme(Theme::Dark); });
        connect(light_, &QPushButton::clicked, this, [this] { theme_->setTheme(Theme::Light); });
        connect(theme_, &ThemeController::themeChanged, this, [this] { updateThemeButtons(); });
    }
    layout->addStretch(3);
    updateLanguageButtons();
    updateThemeButtons();
}

void StartScreen::updateLanguageButtons() {
    // Any locale other than "en" or "zh" leaves both buttons unchecked.
    const QString active = localisation().activeLocale();
    english_->setChecked(active == "en");
    chinese_->setChecked(active == "zh");
}

void StartScreen::updateThemeButtons() {
    // Without a controller dark is shown as chosen.
    const bool dark = !theme_ || theme_->theme() == Theme::Dark;
    dark_->setChecked(dark);
    light_->setChecked(!dark);
}

} // namespace zuv::shell
