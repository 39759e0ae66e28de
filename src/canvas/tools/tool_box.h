#pragma once
// The tool set: every tool id, the toolbar families with their keys and pie-menu members,
// the direct keys, the previous-tool rule, the opacity digits and the ranges of the tool
// settings. Plain rules over ids and Qt key codes; the canvas and the toolbar act on them.

#include "tool_settings.h"

#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::tools {

// Every tool id, in the order of the data model.
const std::vector<std::string>& allToolIds();

// Whether the tool's behaviour is built here: "select" and every id the registry makes.
bool toolAvailable(const std::string& id);

struct FamilyMember {
    std::string toolId;
    std::string label;    // English; the shell translates "editor.tools.<labelKey>"
    std::string labelKey; // short key
    std::string shortcut; // as shown in the menu ("V", "⇧P"); empty when none
    std::string mode;     // a sub-mode of the tool (brush modes), else empty
};

struct ToolFamily {
    std::string id;
    std::vector<int> keys; // Qt key codes that open its pie menu
    std::vector<FamilyMember> members;
};

// The toolbar groups: select, marquee, lasso, brush, healing, pen, shapes, fill.
const std::vector<ToolFamily>& toolFamilies();
const ToolFamily* familyOf(const std::string& familyId);
// The family a tool belongs to, or null (frame, section, text, crop, hand, ...).
const ToolFamily* familyOfTool(const std::string& toolId);
// A member works when its tool does and, for the brush, its mode is "normal".
bool memberAvailable(const FamilyMember& m);

// The tool of a direct key (V select, F frame, ..., Shift+P freeform pen, Shift+L arrow,
// S the healing tool's clone mode); none with Ctrl, Alt or Meta, or for other keys.
std::optional<std::string> toolForKey(int key, Qt::KeyboardModifiers mods);
// The family whose pie menu a key opens (without modifiers).
const ToolFamily* familyForKey(int key, Qt::KeyboardModifiers mods);

// The active tool and the one before it.
struct ToolSwitch {
    std::string active = "select";
    std::string previous = "select";
    bool operator==(const ToolSwitch&) const = default;
};
// Switches to `id`: the tool left becomes the previous one, except crop, which keeps the
// tool remembered before it.
ToolSwitch switchTool(const ToolSwitch& s, const std::string& id);
// The key of `id` pressed: switches to it, or, when it is active already, back to the
// previous tool (select stays select and keeps the remembered tool).
ToolSwitch pressToolKey(const ToolSwitch& s, const std::string& id);

// Digits set an opacity: one digit d gives d × 10 % (0 gives 100 %); a second digit within
// kOpacityDigitMs of the first gives the two-digit percentage. Times in milliseconds.
inline constexpr int64_t kOpacityDigitMs = 800;
class OpacityDigits {
  public:
    // The opacity (0 … 1) after digit `d` (0 … 9) typed at `nowMs`; none for other digits.
    std::optional<double> type(int d, int64_t nowMs);
    void reset() { first_.reset(); }

  private:
    std::optional<int> first_;
    int64_t firstAt_ = 0;
};
// The digit of a key (Qt::Key_0 … Qt::Key_9, with or without the keypad), or none.
std::optional<int> digitOfKey(int key);

// Clamps every setting to its range; a colour or choice that is not one of the allowed
// values takes its default.
void clampSettings(ToolSettings& s);
// ] (grow) and [ with a brush: width by ±4, with Shift hardness by ±0.1, clamped.
void bracketBrush(ToolSettings& s, bool grow, bool hardness);
// "#RRGGBB" (or "#RGB", "#RRGGBBAA") with hex digits.
bool isHexColour(const std::string& s);

// A number setting as the options bar shows it.
struct NumberSetting {
    std::string key;   // "shapeStrokeWidth", ...
    std::string label; // English; translated as "editor.tools.setting.<key>"
    double min = 0, max = 1, step = 0.1;
    int decimals = 2;
    std::function<double(const ToolSettings&)> get;
    std::function<void(ToolSettings&, double)> set; // clamps
};
// The number settings a tool shows in the options bar (empty for tools without any).
std::vector<NumberSetting> numberSettingsOf(const std::string& toolId);

// A setting with named choices, or an on/off one (no choices), as the options bar shows it.
struct ChoiceSetting {
    std::string key;
    std::string label;                // English; translated as "editor.tools.setting.<key>"
    std::vector<std::string> choices; // empty: an on/off setting ("on" / "off")
    std::function<std::string(const ToolSettings&)> get;
    std::function<void(ToolSettings&, const std::string&)> set; // ignores other values
};
std::vector<ChoiceSetting> choiceSettingsOf(const std::string& toolId);

} // namespace zuv::canvas::tools
