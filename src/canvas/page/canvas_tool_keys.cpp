// The tool set's keys on the canvas (CanvasToolHost, see its header): tool keys with the
// previous-tool rule and the family menus, X, the opacity digits and the brackets.

#include "canvas_interaction.h"
#include "canvas_tool_host.h"

#include "document/edit/editor_edits.h"

#include <QDateTime>
#include <QKeyEvent>

namespace zuv::canvas {

// Returns true when the key is used up, false to leave it to the caller. The order matters: X,
// digits and brackets are tried before the tool keys. While a gesture or press is under way
// nothing is taken, so tool and document stay put mid-drag.
bool CanvasToolHost::boxKeys(QKeyEvent* e) {
    if (ix_.gestureActive() || pressed_) return false;
    const int k = e->key();
    // The keypad flag is dropped so that digits, plus and minus on the numeric pad count as plain
    // keys.
    Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const std::string& active = switch_.active;
    const bool brush = active == "brush" || active == "eraser" || active == "healing";
    if (plain && k == Qt::Key_X) {
        std::swap(settings_.foreground, settings_.background);
        settingsChanged();
        return true;
    }
    if (plain) {
        if (std::optional<int> d = tools::digitOfKey(k)) {
            std::optional<double> v = digits_.type(*d, QDateTime::currentMSecsSinceEpoch());
            // A digit that gives no opacity yet is still used up, so it can't fall through to the
            // tool keys.
            if (!v) return true;
            if (active == "brush") {
                settings_.brushOpacity = *v;
                settingsChanged();
                return true;
            }
            return setSelectedOpacity(*v);
        }
    }
    bool bracket = k == Qt::Key_BracketRight || k == Qt::Key_BracketLeft;
    bool plusMinus = k == Qt::Key_Plus || k == Qt::Key_Equal || k == Qt::Key_Minus;
    // Shift is let through for the brackets only and handed on to bracketBrush; plus, equals and
    // minus must be plain.
    if (brush && (bracket || (plain && plusMinus)) && !(mods & ~Qt::ShiftModifier)) {
        bool grow = k == Qt::Key_BracketRight || k == Qt::Key_Plus || k == Qt::Key_Equal;
        tools::bracketBrush(settings_, grow, mods & Qt::ShiftModifier);
        settingsChanged();
        return true;
    }
    if (bracket && plain) {
        if (ix_.sel_.ids.empty()) return true;
        bool forward = k == Qt::Key_BracketRight;
        ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& ed) {
            return forward ? doc::edit::bringForward(ed) : doc::edit::sendBackward(ed);
        });
        const doc::store::OpenDocument* open = ix_.store_.active();
        // The edit may have left the store's page with another document than the one ix_ holds; it
        // is pushed only when they differ.
        if (const doc::store::StorePage* page = open ? open->page(ix_.pageId_) : nullptr)
            if (page->doc() != ix_.doc_) ix_.pushDocument(page->doc(), false);
        ix_.syncEditorSelection();
        return true;
    }
    std::optional<std::string> id = tools::toolForKey(k, mods);
    const tools::ToolFamily* family = tools::familyForKey(k, mods);
    if (!id) return false;
    // A held key opens its family at the pointer; so does the key of a tool not built yet.
    if (family && (e->isAutoRepeat() || !tools::toolAvailable(*id))) {
        if (menuRequested_ && !e->isAutoRepeat()) menuRequested_(family->id);
        // In a run of repeats only the first asks for the menu, because heldMenu_ is set right
        // after it.
        if (menuRequested_ && e->isAutoRepeat() && !heldMenu_) menuRequested_(family->id);
        heldMenu_ = e->isAutoRepeat();
        return true;
    }
    if (e->isAutoRepeat()) return true;
    pressToolKey(*id);
    return true;
}

// Patches just the selected nodes whose opacity differs, a node without the field counting as 1,
// so setting 1 on an untouched node edits nothing. False means that nothing was selected.
bool CanvasToolHost::setSelectedOpacity(double opacity) {
    std::vector<doc::history::NodePatch> patches;
    for (const std::string& nodeId : ix_.sel_.ids) {
        const doc::Node* n = ix_.doc_ ? ix_.doc_->find(nodeId) : nullptr;
        if (n && n->number("opacity", 1) != opacity)
            patches.push_back({nodeId, doc::Json{{"opacity", opacity}}});
    }
    if (patches.empty()) return !ix_.sel_.ids.empty();
    // All patches go into a single editPage call.
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& ed) {
        return ed.updateNodes(patches, {});
    });
    const doc::store::OpenDocument* open = ix_.store_.active();
    if (const doc::store::StorePage* page = open ? open->page(ix_.pageId_) : nullptr)
        if (page->doc() != ix_.doc_) ix_.pushDocument(page->doc(), false);
    return true;
}

} // namespace zuv::canvas
