#pragma once
// The root screen's rules as plain functions: which parts of the frame show for a window
// state, the mobile split handle's steps, tab and page labels. The widgets follow them;
// the tests hold them to the cases one by one.

#include <QString>
#include <QStringList>

#include <optional>

namespace zuv::shell::root {

inline constexpr int kTitleBarHeight = 40;
inline constexpr int kAssistantPanelWidth = 376;
inline constexpr int kMobileWidth = 768; // at or below: the mobile layout
inline constexpr int kMobileShareStart = 64, kMobileShareMin = 25, kMobileShareMax = 75;
inline constexpr int kTabMaxWidth = 200, kTabLabelMaxWidth = 160;
inline constexpr int kPageLabelMaxLength = 80;
inline constexpr int kAlertMs = 6000;
inline constexpr int kHandleDragThreshold = 6; // px of vertical movement before a drag
inline constexpr int kPageDragThreshold = 6;
inline constexpr const char* kBuiltInVersion = "1.1.0-beta.1";

struct FrameState {
    int width = 1280;
    bool welcomeOpen = true;
    bool browserDrawerOpen = false;
    bool assistantHidden = true; // no assistant in this build
    bool mobileToolsOpen = false;
    bool agentPanelOpen = false;
};

struct FrameParts {
    bool mobile = false;
    bool split = false;      // mobile, editor shown, drawer closed, assistant not hidden
    bool botSplit = false;   // split with the mobile tools closed
    bool toolsSplit = false; // split with them open
    bool assistantVisible = false;
    bool pageSwitcher = false;
    bool floatingBotButton = false; // wider windows: the assistant's button over the canvas
};
FrameParts frameParts(const FrameState& state);

// The canvas share after a tap on the mobile handle (no drag).
int tappedShare(int share);
// The share for a drag to `y` of a workspace `height` px high: whole per cent in 25..75.
int draggedShare(double y, double height);

// A tab's label: the file name without a final ".zuv" (any case), "Untitled" when that
// leaves nothing.
QString tabLabel(const QString& fileName);
// "Page " + (N + 1), N the largest number ending a label "Page N" or "页面 N" (0 for none).
QString nextPageLabel(const QStringList& labels);
// A rename's label: trimmed and cut to kPageLabelMaxLength characters; nothing when empty.
std::optional<QString> renamedLabel(const QString& typed);

// Where a dragged page row lands: the first row whose middle is below the pointer (before
// it), else after the last row. Answers the number of single steps to move the page at
// `from` (negative: up), given each row's vertical middle.
int pageDropSteps(int from, double pointerY, const QList<double>& rowMiddles);

} // namespace zuv::shell::root
