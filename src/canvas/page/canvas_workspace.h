#pragma once
// The workspace canvas: every page of the active project side by side on the store's shared
// camera, drawn by the workspace view over its dot grid with the page titles, and the
// workspace's own input (workspace/workspace_rules.h): the wheel pans or, with Ctrl, zooms
// at the pointer, gathered into one camera change per frame; the middle button or Space
// drags pan; a title (or an empty spot of a fixed page) drags its page, stored as the page's
// layout on release, and a press on it without movement focuses the page; on the empty
// workspace a drag draws a marquee that selects across the pages, a click selects the page
// background. Escape cancels a drag. Editing a page's nodes is the page canvas's work.
//
// Lives on the UI thread; the store must outlive the widget.

#include "canvas/viewport/camera.h"
#include "canvas/workspace/workspace_rules.h"
#include "canvas/workspace/workspace_view.h"
#include "document/store/project_store.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas {

class WorkspaceCanvas : public QWidget {
    Q_OBJECT
  public:
    // `images` (may be null) must outlive the widget.
    WorkspaceCanvas(doc::store::ProjectStore& store, const ImageSource* images = nullptr,
                    QWidget* parent = nullptr);

    // Reads the store again (pages, layouts, camera, focus) and repaints.
    void refresh();

    viewport::View view() const;
    // Each page's box in workspace units, in page order; the index of the focused page.
    const std::vector<doc::Rect>& pageBoxes() const { return boxes_; }
    std::optional<size_t> focusedIndex() const;
    // The marquee being drawn, workspace units.
    const std::optional<doc::Rect>& marquee() const { return marquee_; }

    void zoomToFit();
    void zoomToHundred();
    void zoomStep(double n);
    // Applies the camera changes gathered since the last frame now (tests).
    void flushCamera();
    const WorkspaceView& renderer() const { return view_; }

  signals:
    void pageFocused(const QString& pageId);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

  private:
    enum class Drag { None, Pan, Page, Marquee };
    void setCamera(const viewport::View& v);
    void cancelDrag();
    std::optional<size_t> pageAt(doc::Point p) const;
    bool emptySpotOfFixedPage(size_t page, doc::Point p) const;
    void finishMarquee(bool moved, bool shift);

    doc::store::ProjectStore& store_;
    const ImageSource* images_;
    WorkspaceView view_;
    std::vector<doc::Rect> boxes_;
    std::vector<std::string> ids_;
    workspace::CameraAccumulator pending_;
    QTimer frame_;
    bool space_ = false;

    Drag drag_ = Drag::None;
    QPointF press_, last_;
    viewport::View pressView_;
    size_t dragPage_ = 0;
    doc::Point dragStart_;
    std::optional<doc::Point> dragTo_;
    std::optional<size_t> pressPage_;
    std::optional<doc::Rect> marquee_;
    bool moved_ = false;
};

} // namespace zuv::canvas
