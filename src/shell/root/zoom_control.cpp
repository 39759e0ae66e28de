/*
 * A small panel of buttons that changes the zoom and shows it as a percentage. The buttons, the
 * menu and outside callers share step(), fit() and hundred(), which choose the target on each
 * call: the workspace while it is visible, otherwise the page canvas. The text is refreshed after
 * each of these and on every viewChanged signal, so zooming done elsewhere shows up too.
 */
#include "zoom_control.h"

#include "i18n/localisation.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace zuv::shell::root {

QString zoomPercentText(double zoom) {
    // 0.724 gives 72. A zoom of 0.002 rounds to 0 and is raised to 1, and an infinite or NaN zoom
    // reads as 100 because converting it to int would be undefined.
    double percent = std::isfinite(zoom) ? std::max(1.0, std::round(zoom * 100)) : 100;
    return t("editor.zoom.percent", {{"percent", std::to_string(int(percent))}});
}

ZoomControl::ZoomControl(canvas::CanvasInteraction& ix, QWidget* parent)
    : QFrame(parent), ix_(ix) {
    setObjectName("zoomControl");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    auto button = [&](const char* name, const char* tip, const QString& text, auto fn) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus); // the keys stay with the canvas
        bindText(b, tip, [b](const QString& s) { b->setToolTip(s); });
        connect(b, &QToolButton::clicked, this, fn);
        row->addWidget(b);
        return b;
    };
    button("zoomOut", ZUV_TEXT_KEY("editor.zoom.out"), QStringLiteral("−"), [this] { step(-1); });
    // The click handler is empty because pressing this button opens its menu; its text comes from
    // refresh().
    percent_ = button("zoomPercent", ZUV_TEXT_KEY("editor.zoom.menu"), QString(), [] {});
    percent_->setPopupMode(QToolButton::InstantPopup);
    percent_->setMinimumWidth(52);
    auto* menu = new QMenu(percent_);
    menu->setObjectName("zoomMenu");
    auto item = [&](const char* key, auto fn) {
        QAction* a = menu->addAction(QString(), this, fn);
        bindText(a, key, [a](const QString& s) { a->setText(s); });
        return a;
    };
    item(ZUV_TEXT_KEY("editor.zoom.in"), [this] { step(1); });
    item(ZUV_TEXT_KEY("editor.zoom.out"), [this] { step(-1); });
    menu->addSeparator();
    item(ZUV_TEXT_KEY("editor.zoom.fit"), [this] { fit(); });
    item(ZUV_TEXT_KEY("editor.zoom.hundred"), [this] { hundred(); });
    QAction* selection = item(ZUV_TEXT_KEY("editor.zoom.selection"), [this] { ix_.zoomToSelection(); });
    // Checked on opening, since neither the selection nor the workspace's visibility is tracked
    // here. The command works on the page canvas only.
    connect(menu, &QMenu::aboutToShow, this,
            [this, selection] { selection->setEnabled(!onWorkspace() && !ix_.selection().ids.empty()); });
    percent_->setMenu(menu);
    button("zoomIn", ZUV_TEXT_KEY("editor.zoom.in"), QStringLiteral("+"), [this] { step(1); });
    QToolButton* fitButton =
        button("zoomFit", ZUV_TEXT_KEY("editor.zoom.fit"), QString(), [this] { fit(); });
    bindText(fitButton, ZUV_TEXT_KEY("editor.zoom.fitShort"),
             [fitButton](const QString& s) { fitButton->setText(s); });
    connect(&ix_, &canvas::CanvasInteraction::viewChanged, this, [this] { refresh(); });
    refresh();
}

void ZoomControl::setWorkspace(canvas::WorkspaceCanvas* workspace) {
    // Only the pointer is kept. onWorkspace() tests visibility at each call, so showing or hiding
    // the workspace needs no further call here, and the QPointer turns null if the workspace is
    // deleted.
    workspace_ = workspace;
}

void ZoomControl::step(double n) {
    if (onWorkspace())
        workspace_->zoomStep(n);
    else
        ix_.zoomStep(n);
    refresh();
}

void ZoomControl::fit() {
    if (onWorkspace())
        workspace_->zoomToFit();
    else
        ix_.zoomToFit();
    refresh();
}

void ZoomControl::hundred() {
    if (onWorkspace())
        workspace_->zoomToHundred();
    else
        ix_.zoomToHundred();
    refresh();
}

void ZoomControl::refresh() {
    QString text = zoomPercentText(ix_.view().zoom);
    // View changes that round to the same percent, such as 0.721 to 0.724, leave the button
    // untouched.
    if (percent_->text() != text) percent_->setText(text);
}

QString ZoomControl::percentText() const {
    return percent_->text();
}

} // namespace zuv::shell::root
