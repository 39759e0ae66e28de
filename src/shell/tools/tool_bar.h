#pragma once
// The toolbar beside the canvas: one button per tool group (the families of the tool set,
// frame and section, and the single tools), showing the group's current member; a group
// with several members opens their list from the button's arrow. Members whose tool is not
// built yet are listed disabled with "Not available yet". The checked button follows the
// canvas's active tool. A last button asks for an image to place.

#include "canvas/page/canvas_interaction.h"
#include "canvas/tools/tool_box.h"

#include <QFrame>

#include <map>
#include <string>
#include <vector>

class QAction;
class QToolButton;

namespace zuv::shell::tools {

struct ToolGroup {
    std::string id;                                 // family id, or the tool id
    std::vector<canvas::tools::FamilyMember> members;
};

// The toolbar's groups, top to bottom.
std::vector<ToolGroup> toolBarGroups();

class ToolBar : public QFrame {
    Q_OBJECT
  public:
    ToolBar(canvas::CanvasInteraction& ix, QWidget* parent = nullptr);

    QToolButton* button(const std::string& groupId) const;
    QToolButton* imageButton() const { return image_; }
    // Chooses a member: its tool becomes active (a brush mode is set first).
    bool choose(const canvas::tools::FamilyMember& m);

  signals:
    void insertImageRequested();

  private:
    void follow(const std::string& toolId);
    // Texts again in the active language (the editor's dictionary may arrive after start).
    void retranslate();
    void showMember(const std::string& groupId, const canvas::tools::FamilyMember& m);

    canvas::CanvasInteraction& ix_;
    std::vector<ToolGroup> groups_;
    std::map<std::string, QToolButton*> buttons_;
    std::map<std::string, canvas::tools::FamilyMember> current_;
    std::vector<std::pair<QAction*, canvas::tools::FamilyMember>> actions_;
    QToolButton* image_ = nullptr;
};

} // namespace zuv::shell::tools
