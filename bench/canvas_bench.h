#pragma once
// The page canvas as the editor mounts it, for the benchmarks that drive the real widget
// with synthetic input: a project store holding one page, the canvas and its view at a fixed
// stage size, and the select tool's interaction over them. Header only: each widget bench
// includes it.

#include "canvas/page/canvas_interaction.h"
#include "canvas/page/page_canvas.h"
#include "canvas/page/page_canvas_view.h"
#include "document/serialise.h"
#include "document/store/project_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace zuv::bench {

// A page of `width` x `height` on white holding `nodes`, read as stored pages are; a bench
// whose page does not read stops at once.
inline doc::DocumentPtr pageFrom(doc::Json nodes, double width, double height) {
    doc::Json d = {{"version", 2},
                   {"width", width},
                   {"height", height},
                   {"backgroundColor", "#ffffff"},
                   {"nodes", std::move(nodes)}};
    auto r = doc::deserialiseDocument(std::move(d));
    if (!r.ok()) std::abort();
    return std::make_shared<const doc::PageDocument>(r.value());
}

struct CanvasBench {
    doc::store::ProjectStore store;
    canvas::PageCanvas canvas{canvas::PageCanvas::Options{}};
    canvas::PageCanvasView view{&canvas};
    std::unique_ptr<canvas::CanvasInteraction> ix;
    std::string pageId;
    doc::DocumentPtr doc; // the page as the editor opened it (laid out)

    // `prepare` runs first (a text measurer for the store, bitmaps for the canvas); then
    // `page` opens as the project's only page, shown at `stage` size through `camera`, and
    // the first still frame is waited for.
    CanvasBench(doc::DocumentPtr page, QSize stage, canvas::viewport::View camera,
                const std::function<void(CanvasBench&)>& prepare = {},
                doc::store::NewProjectOptions project = {"Bench", 1200, 800}) {
        if (prepare) prepare(*this);
        store.newZuvProject(project);
        pageId = store.active()->pages.front().id;
        store.editPage(pageId, [&](doc::history::PageEditor& e) { return e.open(page); });
        doc = store.active()->pages.front().doc();
        view.resize(stage);
        view.show();
        ix = std::make_unique<canvas::CanvasInteraction>(store, canvas, view);
        ix->showDocument(pageId, doc);
        ix->setView(camera);
        settle();
    }
    ~CanvasBench() { ix.reset(); } // before the canvas it draws on
    CanvasBench(const CanvasBench&) = delete;
    CanvasBench& operator=(const CanvasBench&) = delete;

    // Motion ends, the full-quality frame is painted and the tile workers are done.
    void settle() {
        QElapsedTimer t;
        t.start();
        while ((ix->isMoving() || canvas.stage().framePending() ||
                canvas.stage().tileJobsInFlight() > 0) &&
               t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held,
               Qt::MouseButton button = Qt::NoButton, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(type, at, view.mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(&view, &e);
    }
};

} // namespace zuv::bench
