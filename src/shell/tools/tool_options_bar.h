#pragma once
// The bar over the canvas that shows the active tool's settings: the foreground and
// background colours, then the tool's number settings with their ranges. The settings
// belong to the canvas's tool host, so they are kept while the editor runs; the bar only
// shows and edits them.

#include "canvas/page/canvas_interaction.h"
#include "canvas/tools/tool_box.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace zuv::shell::tools {

class ToolOptionsBar : public QFrame {
    Q_OBJECT
  public:
    ToolOptionsBar(canvas::CanvasInteraction& ix, QWidget* parent = nullptr);

    // The spin box of a setting key ("shapeStrokeWidth"), null when the tool has none.
    QDoubleSpinBox* field(const std::string& key) const;
    // The choice box or check box of a setting key, null when the tool has none.
    QComboBox* choice(const std::string& key) const;
    QCheckBox* toggle(const std::string& key) const;
    QToolButton* foregroundSwatch() const { return fg_; }
    // Shows the settings as they are now.
    void refresh();

  private:
    void rebuild(const std::string& toolId);

    canvas::CanvasInteraction& ix_;
    QHBoxLayout* row_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton *fg_ = nullptr, *bg_ = nullptr;
    std::vector<std::pair<canvas::tools::NumberSetting, QDoubleSpinBox*>> fields_;
    std::vector<std::pair<canvas::tools::ChoiceSetting, QComboBox*>> choices_;
    std::vector<std::pair<canvas::tools::ChoiceSetting, QCheckBox*>> toggles_;
    std::vector<QWidget*> dynamic_;
};

} // namespace zuv::shell::tools
