#pragma once
// Dictionary keys of the tool set's texts: a tool family member's label, a family's name
// and the tooltip of tools not built yet.

#include "canvas/tools/tool_box.h"

#include <QString>

namespace zuv::shell::tools {

// The translated label of a family member, or of a tool id outside the families.
QString memberLabel(const canvas::tools::FamilyMember& m);
QString toolLabel(const std::string& toolId);
// The translated name of a family ("Shapes").
QString familyLabel(const std::string& familyId);
// "Not available yet", translated.
QString notAvailableText();
// The short text a toolbar button shows (its shortcut or the label's first letter).
QString buttonText(const std::string& toolId, const QString& label);

} // namespace zuv::shell::tools
