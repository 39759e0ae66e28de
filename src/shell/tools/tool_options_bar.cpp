/*
 * Shows the active tool's settings as a row of controls and writes their changes into the shared
 * tool settings. A change of tool or language runs rebuild, which deletes the tool's own controls,
 * makes new ones from the setting descriptions and ends in refresh; a settings change runs refresh
 * alone. The title, swatches and stretch are made once and stay. dynamic_ lists the widgets to
 * delete, while fields_, choices_ and toggles_ pair descriptions with some of those same widgets,
 * so all four lists must be emptied together.
 */
#include "tool_options_bar.h"

#include "tool_texts.h"

#include "i18n/localisation.h"
#include "text/font_picker.h"

#include "canvas/page/canvas_tool_host.h"
#include "canvas/tools/path_edit_tool.h"
#include "canvas/tools/text_tool.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <functional>
#include <map>

namespace zuv::shell::tools {

namespace ct = canvas::tools;

namespace {

// Gives the translation key for a setting, or null for one not in the table; rebuild then falls
// back to the label that comes with the setting. A new setting needs an entry here to be
// translated.
const char* settingKey(const std::string& key) {
    static const std::map<std::string, const char*> keys = {
        {"shapeStrokeWidth", ZUV_TEXT_KEY("editor.tools.setting.shapeStrokeWidth")},
        {"shapeOpacity", ZUV_TEXT_KEY("editor.tools.setting.shapeOpacity")},
        {"polygonSides", ZUV_TEXT_KEY("editor.tools.setting.polygonSides")},
        {"starSpikes", ZUV_TEXT_KEY("editor.tools.setting.starSpikes")},
        {"starInnerRatio", ZUV_TEXT_KEY("editor.tools.setting.starInnerRatio")},
        {"penStrokeWidth", ZUV_TEXT_KEY("editor.tools.setting.penStrokeWidth")},
        {"arrowSize", ZUV_TEXT_KEY("editor.tools.setting.arrowSize")},
        {"curveTension", ZUV_TEXT_KEY("editor.tools.setting.curveTension")},
        {"brushWidth", ZUV_TEXT_KEY("editor.tools.setting.brushWidth")},
        {"brushHardness", ZUV_TEXT_KEY("editor.tools.setting.brushHardness")},
        {"brushOpacity", ZUV_TEXT_KEY("editor.tools.setting.brushOpacity")},
        {"brushFlow", ZUV_TEXT_KEY("editor.tools.setting.brushFlow")},
        {"brushSmoothing", ZUV_TEXT_KEY("editor.tools.setting.brushSmoothing")},
        {"brushRoundness", ZUV_TEXT_KEY("editor.tools.setting.brushRoundness")},
        {"fillTolerance", ZUV_TEXT_KEY("editor.tools.setting.fillTolerance")},
        {"fillOpacity", ZUV_TEXT_KEY("editor.tools.setting.fillOpacity")},
        {"gradientAngle", ZUV_TEXT_KEY("editor.tools.setting.gradientAngle")},
        {"gradientOpacity", ZUV_TEXT_KEY("editor.tools.setting.gradientOpacity")},
        {"shapeStrokeDash", ZUV_TEXT_KEY("editor.tools.setting.shapeStrokeDash")},
        {"arrowHead", ZUV_TEXT_KEY("editor.tools.setting.arrowHead")},
        {"arrowStart", ZUV_TEXT_KEY("editor.tools.setting.arrowStart")},
        {"arrowEnd", ZUV_TEXT_KEY("editor.tools.setting.arrowEnd")},
        {"anchorType", ZUV_TEXT_KEY("editor.tools.setting.anchorType")},
        {"penMode", ZUV_TEXT_KEY("editor.tools.setting.penMode")},
        {"penSubTool", ZUV_TEXT_KEY("editor.tools.setting.penSubTool")},
        {"fillContiguous", ZUV_TEXT_KEY("editor.tools.setting.fillContiguous")},
        {"gradientType", ZUV_TEXT_KEY("editor.tools.setting.gradientType")},
    };
    auto it = keys.find(key);
    return it == keys.end() ? nullptr : it->second;
}

// Gives the text in the language active at the time of the call, so a combo filled with it must be
// filled again when the language changes. A value not in the table is shown as it is.
QString choiceText(const std::string& value) {
    static const std::map<std::string, const char*> keys = {
        {"solid", ZUV_TEXT_KEY("editor.tools.choice.solid")},
        {"dashed", ZUV_TEXT_KEY("editor.tools.choice.dashed")},
        {"triangle", ZUV_TEXT_KEY("editor.tools.choice.triangle")},
        {"lines", ZUV_TEXT_KEY("editor.tools.choice.lines")},
        {"circle", ZUV_TEXT_KEY("editor.tools.choice.circle")},
        {"diamond", ZUV_TEXT_KEY("editor.tools.choice.diamond")},
        {"corner", ZUV_TEXT_KEY("editor.tools.choice.corner")},
        {"smooth", ZUV_TEXT_KEY("editor.tools.choice.smooth")},
        {"path", ZUV_TEXT_KEY("editor.tools.choice.path")},
        {"shape", ZUV_TEXT_KEY("editor.tools.choice.shape")},
        {"linear", ZUV_TEXT_KEY("editor.tools.choice.linear")},
        {"radial", ZUV_TEXT_KEY("editor.tools.choice.radial")},
        {"angular", ZUV_TEXT_KEY("editor.tools.choice.angular")},
        {"move", ZUV_TEXT_KEY("editor.tools.choice.move")},
        {"bend", ZUV_TEXT_KEY("editor.tools.choice.bend")},
        {"cut", ZUV_TEXT_KEY("editor.tools.choice.cut")},
        {"lasso", ZUV_TEXT_KEY("editor.tools.choice.lasso")},
    };
    auto it = keys.find(value);
    return it == keys.end() ? QString::fromStdString(value) : t(it->second);
}

// The colour is put into the style sheet unchanged, so it must be in a form that style sheets
// accept, such as #FF8800. The property keeps the same string readable from outside.
void paintSwatch(QToolButton* b, const std::string& colour) {
    QString c = QString::fromStdString(colour);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #888; }").arg(c));
    b->setProperty("colour", c);
}

} // namespace

ToolOptionsBar::ToolOptionsBar(canvas::CanvasInteraction& ix, QWidget* parent)
    : QFrame(parent), ix_(ix) {
    setObjectName("toolOptionsBar");
    setFrameShape(QFrame::StyledPanel);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(6, 2, 6, 2);
    row_->setSpacing(6);
    title_ = new QLabel(this);
    title_->setObjectName("toolOptionsTitle");
    row_->addWidget(title_);
    // foreground is captured by value, so the click handler still knows which of the two colours
    // it edits after the constructor has returned.
    auto swatch = [&](const char* name, const char* tip, bool foreground) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setFixedSize(20, 20);
        b->setFocusPolicy(Qt::NoFocus);
        bindText(b, tip, [b](const QString& s) { b->setToolTip(s); });
        connect(b, &QToolButton::clicked, this, [this, foreground] {
            // A reference into the live settings: the assignment below changes the setting itself.
            std::string& slot = foreground ? ix_.toolSettings().foreground
                                           : ix_.toolSettings().background;
            QColor c = QColorDialog::getColor(QColor(QString::fromStdString(slot)), this);
            // The dialog returns an invalid colour when it is cancelled; the setting then stays as
            // it was.
            if (!c.isValid()) return;
            // Stored as upper-case #RRGGBB without alpha: red 255, green 136, blue 0 gives
            // #FF8800.
            slot = c.name(QColor::HexRgb).toUpper().toStdString();
            ct::clampSettings(ix_.toolSettings());
            refresh();
        });
        row_->addWidget(b);
        return b;
    };
    fg_ = swatch("toolForeground", ZUV_TEXT_KEY("editor.tools.foreground"), true);
    bg_ = swatch("toolBackground", ZUV_TEXT_KEY("editor.tools.background"), false);
    // The stretch must stay the last item of the row, as rebuild finds its insertion point by
    // counting back from the end.
    row_->addStretch(1);
    connect(&ix_, &canvas::CanvasInteraction::activeToolChanged, this,
            [this](const QString& id) { rebuild(id.toStdString()); });
    // Only the values are read again here; the controls stay, so a settings change does not delete
    // a box that is being used.
    ix_.toolHost().onSettingsChanged([this] { refresh(); });
    // The editor's dictionary may arrive after the bar is made.
    auto again = [this] { rebuild(ix_.activeTool()); };
    // The labels and combo entries get their text once, when they are made, so a new language or
    // more dictionary entries call for a full rebuild.
    connect(&localisation(), &Localisation::localeChanged, this, again);
    connect(&localisation(), &Localisation::dictionaryGrew, this, again);
    rebuild(ix_.activeTool());
}

// Replaces the controls of the previous tool with those of toolId. Pointers handed out earlier by
// field, choice or toggle to the old controls are dangling afterwards.
void ToolOptionsBar::rebuild(const std::string& toolId) {
    // Deleting a widget at once also takes it out of the layout, so the count below covers only
    // the lasting items. It also keeps refresh from finding an old font picker among the children.
    for (QWidget* w : dynamic_) delete w;
    dynamic_.clear();
    fields_.clear();
    choices_.clear();
    toggles_.clear();
    title_->setText(toolLabel(toolId));
    // With the title, two swatches and the stretch the count is 4, so the first control goes in at
    // 3. Every insertion moves at on by one and pushes the stretch further right.
    int at = row_->count() - 1; // before the stretch
    for (ct::NumberSetting& n : ct::numberSettingsOf(toolId)) {
        auto* label = new QLabel(this);
        const char* key = settingKey(n.key);
        label->setText(key ? t(key) : QString::fromStdString(n.label));
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromStdString("setting-" + n.key));
        box->setRange(n.min, n.max);
        box->setSingleStep(n.step);
        box->setDecimals(n.decimals);
        box->setFocusPolicy(Qt::ClickFocus);
        // Without tracking, typing 120 reports one change on Enter or loss of focus, not 1, 12 and
        // 120 in turn.
        box->setKeyboardTracking(false);
        // The handler needs its own copy, because n is moved into fields_ below and the list it
        // comes from ends with the loop.
        ct::NumberSetting setting = n;
        // Connected after the range is set: a box starts at 0, and a minimum above that moves its
        // value, which would otherwise be written into the settings.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, setting](double v) {
            setting.set(ix_.toolSettings(), v);
        });
        row_->insertWidget(at++, label);
        row_->insertWidget(at++, box);
        dynamic_.push_back(label);
        dynamic_.push_back(box);
        fields_.push_back({std::move(n), box});
    }
    for (ct::ChoiceSetting& c : ct::choiceSettingsOf(toolId)) {
        const char* key = settingKey(c.key);
        QString label = key ? t(key) : QString::fromStdString(c.label);
        ct::ChoiceSetting setting = c;
        // A choice without listed values is a switch: it becomes a check box that writes "on" or
        // "off".
        if (c.choices.empty()) {
            auto* check = new QCheckBox(label, this);
            check->setObjectName(QString::fromStdString("setting-" + c.key));
            check->setFocusPolicy(Qt::ClickFocus);
            connect(check, &QCheckBox::toggled, this, [this, setting](bool on) {
                setting.set(ix_.toolSettings(), on ? "on" : "off");
            });
            row_->insertWidget(at++, check);
            dynamic_.push_back(check);
            toggles_.push_back({std::move(c), check});
            continue;
        }
        auto* text = new QLabel(label, this);
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromStdString("setting-" + c.key));
        combo->setFocusPolicy(Qt::ClickFocus);
        // The entry shows the translated text and carries the raw value as its data, so what is
        // stored does not depend on the language.
        for (const std::string& v : c.choices)
            combo->addItem(choiceText(v), QString::fromStdString(v));
        // Connected after the entries are in, because adding the first one makes it current and
        // would otherwise write it into the settings.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, setting, combo](int i) {
            // The index is -1 when no entry is current, and there is then no value to store.
            if (i >= 0) setting.set(ix_.toolSettings(), combo->itemData(i).toString().toStdString());
        });
        row_->insertWidget(at++, text);
        row_->insertWidget(at++, combo);
        dynamic_.push_back(text);
        dynamic_.push_back(combo);
        choices_.push_back({std::move(c), combo});
    }
    if (toolId == "path_edit") {
        // The whole-path commands; each is one entry when it changed the path.
        canvas::CanvasToolHost& host = ix_.toolHost();
        // host is itself a reference, so the commands capture the tool host and not a local that
        // ends with this function.
        const std::pair<const char*, std::function<bool()>> commands[] = {
            {ZUV_TEXT_KEY("editor.tools.command.smoothPath"),
             [&host] { return ct::smoothSelectedPath(host, 0.5); }},
            {ZUV_TEXT_KEY("editor.tools.command.simplifyPath"),
             [&host] { return ct::simplifySelectedPath(host, 1); }},
            {ZUV_TEXT_KEY("editor.tools.command.breakPath"),
             [&host] {
                 // The active tool is looked up at the time of the click. If it is not the path
                 // editing tool, the cast gives null and the command does nothing.
                 auto* edit = dynamic_cast<ct::PathEditTool*>(host.active());
                 return edit && edit->breakSelectedPathAtAnchor(host);
             }},
            {ZUV_TEXT_KEY("editor.tools.command.pathToShape"),
             [&host] { return ct::pathToShape(host); }},
        };
        for (const auto& [key, run] : commands) {
            auto* button = new QPushButton(t(key), this);
            // The translation key serves as the object name, so the button can be found whatever
            // the language.
            button->setObjectName(QString::fromUtf8(key));
            button->setFocusPolicy(Qt::NoFocus);
            // run is copied into the handler, since the table is gone once rebuild returns. The
            // command's result is not used.
            connect(button, &QPushButton::clicked, this, [run = run] { run(); });
            row_->insertWidget(at++, button);
            dynamic_.push_back(button);
        }
    }
    if (toolId == ct::kTextToolId) {
        // The family of the next text placed.
        auto* picker = new FontPicker(this);
        // The choice goes straight into the settings as a whole CSS stack, in the same form in
        // which refresh hands it back to the picker.
        connect(picker, &FontPicker::stackChosen, this, [this](const QString& stack) {
            ix_.toolSettings().textFontFamily = stack.toStdString();
        });
        row_->insertWidget(at++, picker);
        dynamic_.push_back(picker);
    }
    // The new number boxes and the picker do not show the stored values until this call.
    refresh();
}

// Copies values from the settings to the swatches, the number boxes and, if there is one, the font
// picker. It makes and deletes no widgets, so it may run at any time after the swatches exist.
void ToolOptionsBar::refresh() {
    const ct::ToolSettings& s = ix_.toolSettings();
    paintSwatch(fg_, s.foreground);
    paintSwatch(bg_, s.background);
    for (auto& [n, box] : fields_) {
        // Without the blocker setValue would report a change and write the box's rounded value
        // back: a stored 0.333 in a box with two decimals would become 0.33.
        QSignalBlocker quiet(box);
        box->setValue(n.get(s));
    }
    // The picker has no member of its own and exists just while the text tool's controls are
    // shown, so it is looked up among the children.
    if (auto* picker = findChild<FontPicker*>())
        picker->setCurrentStack(QString::fromStdString(s.textFontFamily));
}

// Finds the number box by its setting's key. Null means that the current tool has no such number
// setting; a box found is valid until the next rebuild.
QDoubleSpinBox* ToolOptionsBar::field(const std::string& key) const {
    for (const auto& [n, box] : fields_)
        if (n.key == key) return box;
    return nullptr;
}

// Covers only choices with listed values; one without them is a check box and is found through
// toggle.
QComboBox* ToolOptionsBar::choice(const std::string& key) const {
    for (const auto& [c, combo] : choices_)
        if (c.key == key) return combo;
    return nullptr;
}

// The counterpart of choice for the on/off settings, with the same null result and the same
// lifetime up to the next rebuild.
QCheckBox* ToolOptionsBar::toggle(const std::string& key) const {
    for (const auto& [c, check] : toggles_)
        if (c.key == key) return check;
    return nullptr;
}

} // namespace zuv::shell::tools
