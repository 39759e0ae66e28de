#pragma once
// The page canvas's side of the drawing tools: it holds the active tool and the tool
// settings, turns the widget's mouse and tablet events into ToolEvents for the tool, runs
// a tool's drawing as one history gesture with its rollback, and paints the tool's marks
// after the selection's. "select" is no object: with it active every event goes to the
// select rules of CanvasInteraction.
//
// A camera pan (middle button, Space-drag) and the wheel stay with the canvas whatever tool
// is active. A tool switch asked for while the tool is handling an event (a shape returning
// to select on release) happens once that event is done, so a tool is never destroyed
// inside its own call.
//
// Owned by CanvasInteraction; UI thread.

#include "canvas/tools/canvas_tool.h"
#include "canvas/tools/tool_box.h"
#include "canvas/tools/tool_settings.h"

#include <QCursor>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QImage;
class QKeyEvent;
class QMouseEvent;
class QTabletEvent;

namespace zuv::canvas {

class CanvasInteraction;
struct RenderOptions;

class CanvasToolHost final : public tools::ToolHost {
  public:
    explicit CanvasToolHost(CanvasInteraction& canvas);
    ~CanvasToolHost() override;

    // --- ToolHost ------------------------------------------------------------------------
    doc::store::ProjectStore& store() override;
    const std::string& pageId() const override;
    doc::DocumentPtr document() const override;
    // During a drawing: the tree of the document at its start (the preview's node order up
    // to the drawn node), so that a pointer move builds no index of its own.
    const viewport::PageTree& tree() const override;
    viewport::View view() const override;
    doc::Point toDocPoint(QPointF stage) const override;
    QPointF toScreenPoint(doc::Point document) const override;
    doc::NodePtr hitTest(doc::Point document) const override;
    const viewport::SnapOptions& snapOptions() const override;
    tools::ToolSettings& settings() override { return settings_; }
    QWidget* widget() override;
    const viewport::SelectionState& selection() const override;
    void setSelection(const viewport::SelectionState& selection) override;
    bool beginDrawing(const std::string& historyName) override;
    bool drawingActive() const override { return drawing_; }
    bool previewDrawing(doc::DocumentPtr next) override;
    bool commitDrawing(std::vector<std::string> select) override;
    void cancelDrawing() override;
    bool commitDocument(doc::PageDocument next, const std::string& historyName,
                        std::vector<std::string> select) override;
    void overlayChanged() override;
    void setTool(const std::string& toolId) override;
    BitmapCache* bitmaps() override;
    void pixelsChanged(const doc::Rect& rect) override;
    // The canvas's in-place editor; a placement's typed text goes through previewDrawing.
    bool beginTextEdit(const std::string& id, std::optional<TextEditPlacement> placement) override;
    bool panBy(QPointF delta) override;
    // Renders the page under the point alone (no selection marks), at the camera's zoom.
    std::string colourAt(QPointF stage) override;
    void settingsChanged() override;

    // --- The active tool -------------------------------------------------------------------
    // Switches to `id` ("select" or an id makeTool knows); the tool left is deactivated, its
    // draft finished or cancelled by its rules. False (nothing changes) for an unknown id.
    bool activate(const std::string& id);
    // Switches to a tool made elsewhere (not in the registry: a plug-in, a test's probe).
    // False for null, or while a tool call runs.
    bool activate(std::unique_ptr<tools::CanvasTool> tool);
    // The key of `id` pressed: as activate, or back to the previous tool when `id` is active.
    bool pressToolKey(const std::string& id);
    const std::string& activeId() const { return switch_.active; }
    const std::string& previousId() const { return switch_.previous; }
    tools::CanvasTool* active() const { return tool_.get(); }
    // Called after every switch with the new id.
    void onToolChanged(std::function<void(const std::string&)> f) { toolChanged_ = std::move(f); }
    // A family's pie menu is asked for at the pointer (a held family key, or the key of a
    // tool not built yet).
    void onMenuRequested(std::function<void(const std::string& family)> f) {
        menuRequested_ = std::move(f);
    }
    // Called when a tool or a key changed the settings.
    void onSettingsChanged(std::function<void()> f) { settingsChanged_ = std::move(f); }

    // --- Dispatch from CanvasInteraction: true when the active tool took the event -------
    bool mousePress(QMouseEvent* e, bool panHeld);
    bool mouseMove(QMouseEvent* e);
    bool mouseRelease(QMouseEvent* e);
    bool mouseDoubleClick(QMouseEvent* e);
    bool tablet(QTabletEvent* e, bool panHeld);
    // The active tool's keys, then the tool set's (any tool, select too).
    bool keyPress(QKeyEvent* e);
    bool keyRelease(QKeyEvent* e);
    // Escape: the tool's draft ends; else true when a tool other than select was left.
    bool escape();
    // Focus lost, a modal dialog, the window hidden: the draft ends as Escape would.
    void interrupted();
    // A document from outside (undo, reload) while a drawing runs: the drawing ends without
    // an entry; the editor's document stays.
    void documentReplaced();
    // Paints the tool's marks over `stage` (device pixels) with the frame's camera.
    void paintOverlay(QImage& stage, const RenderOptions& frame) const;
    // The active tool's cursor; none for select.
    std::optional<QCursor> cursor() const;

  private:
    // Marks a tool call, so that a switch asked for in it waits until the call is done.
    struct Dispatch {
        explicit Dispatch(CanvasToolHost& h) : host(h) { ++host.depth_; }
        ~Dispatch() {
            if (--host.depth_ == 0) host.applyPendingSwitch();
        }
        Dispatch(const Dispatch&) = delete;
        Dispatch& operator=(const Dispatch&) = delete;
        CanvasToolHost& host;
    };
    tools::ToolEvent eventOf(QPointF stage, Qt::KeyboardModifiers mods, Qt::MouseButton button,
                             Qt::MouseButtons buttons, double pressure, bool tablet) const;
    void applyPendingSwitch();
    void switchNow(const std::string& id, std::unique_ptr<tools::CanvasTool> made = nullptr);
    void applyCursor();
    // The tool set's keys: tool keys, X, the opacity digits, the brackets.
    bool boxKeys(QKeyEvent* e);
    bool setSelectedOpacity(double opacity);

    CanvasInteraction& ix_;
    tools::ToolSettings settings_;
    std::unique_ptr<tools::CanvasTool> tool_;
    tools::ToolSwitch switch_;
    std::optional<std::string> pendingSwitch_;
    int depth_ = 0;
    std::function<void(const std::string&)> toolChanged_;
    std::function<void()> settingsChanged_;
    std::function<void(const std::string&)> menuRequested_;
    tools::OpacityDigits digits_;
    bool heldMenu_ = false; // the held key's menu is open already

    // The running press of the tool (a drag the tool took).
    bool pressed_ = false;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    doc::Point pressDoc_;
    QPointF lastStage_; // the last pointer position the tool saw

    // The running drawing: one history gesture and the rollback.
    bool drawing_ = false;
    std::string drawingKey_;
    doc::DocumentPtr rollbackDoc_;
    viewport::SelectionState rollbackSelection_;
    std::shared_ptr<const viewport::PageTree> rollbackTree_;
};

} // namespace zuv::canvas
