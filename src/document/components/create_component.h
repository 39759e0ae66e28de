#pragma once
// Making a component from selected layers, and adding it to the project as a page.

#include "document/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc {

inline constexpr const char* kCreateComponentHistoryName = "workflow.editor.createComponent";
inline constexpr double kComponentPageGap = 64;

// A new component id (a random UUID).
std::string newComponentId();

struct ComponentFromSelection {
    PageDocument master; // the new source page, its layers moved to its origin
    NodePtr instance;    // the instance that replaced the selection in `doc`
    PageDocument doc;    // the host page after the step
};

// "Select at least one layer" when no selected id names a layer; "The selection has no
// visible area" when none of the layers taken is visible. Selected layers inside another
// selected layer (through parent or clip links) follow their outer layer; descendants come
// along. The master is `round(box)` large (at least 1 x 1), transparent, of canvas type
// "design", named `name` when given.
Result<ComponentFromSelection>
createComponentFromSelection(const PageDocument& doc, const std::vector<std::string>& selectedIds,
                             std::string_view name = {});

struct ComponentPageResult {
    Project project;
    std::string pageId;
};

// Adds `master` as a new page (a canvas root with a canvas id), labelled `label`, else the
// master's name, else "Component"; places its layout right of the host page's with a 64 px
// gap, past any layout it would overlap; replaces the host page's document by `hostDoc`;
// opens the new page. The caller records it as one undo step under
// kCreateComponentHistoryName (undo = the project passed in). "page-missing" when
// `hostPageId` is not a page.
Result<ComponentPageResult> createComponentPage(const Project& project, std::string_view hostPageId,
                                                const PageDocument& hostDoc,
                                                const PageDocument& master,
                                                std::string_view label = {});

} // namespace zuv::doc
