/*
 * Puts a one-page project in a store, shows it on a real widget and sends Qt events straight to
 * that widget, so a test can read the result as soon as a helper returns. Gestures are built from
 * presses, moves and releases; the edits they cause are read back from the store, the selection
 * from the interaction. The constructor opens the page first and hands its document to the
 * interaction after that. The view starts at zoom 1 without pan, so widget and page coordinates
 * agree.
 */
#pragma once
// A project store with one page shown on a real page canvas widget with the select tool,
// and synthetic input for it.

#include "page_test_support.h"

#include "canvas/page/canvas_interaction.h"
#include "document/store/project_store.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace zuv::canvas::testing {

struct Editor {
    doc::store::ProjectStore store;
    PageCanvas canvas{pageOptions()};
    PageCanvasView view{&canvas};
    std::unique_ptr<CanvasInteraction> ix;
    std::string pageId;

    explicit Editor(doc::Json nodes, int w = 800, int h = 600, doc::Json header = {}) {
        store.newZuvProject({"Test", double(w), double(h)});
        pageId = store.active()->pages.front().id;
        doc::PageDocument page = pageOf(std::move(nodes), w, h);
        // The default header is null, not an object, and leaves the page's own header as it is.
        if (header.is_object())
            for (auto it = header.begin(); it != header.end(); ++it)
                page.header[it.key()] = it.value();
        // Opening the page is the first history entry, so tests count from one.
        store.editPage(pageId, [&](doc::history::PageEditor& e) { return e.open(shared(page)); });
        view.resize(w, h);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        ix = std::make_unique<CanvasInteraction>(store, canvas, view);
        ix->showDocument(pageId, doc());
        ix->setView({1, 0, 0});
        view.activateWindow();
        view.setFocus();
        settle(canvas);
    }
    ~Editor() { ix.reset(); }

    const doc::history::PageEditor& editor() const { return *store.editor(pageId); }
    doc::DocumentPtr doc() const { return store.active()->pages.front().doc(); }
    // A missing id fails the test and yields a zero-sized rect, so the checks that follow don't
    // dereference null. Fetch the node again after an edit: the reference belongs to the document
    // of this call.
    const doc::Node& node(const std::string& id) const {
        const doc::Node* n = doc()->find(id);
        EXPECT_TRUE(n) << id;
        static const doc::NodePtr none = doc::Node::make(
            {{"id", "none"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}});
        return n ? *n : *none;
    }
    size_t entries() const { return editor().getHistoryEntries().size(); }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(type, at, view.mapToGlobal(at), button, buttons, mods);
        QApplication::sendEvent(&view, &e);
    }
    void press(QPointF at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, at, b, b, mods);
    }
    void moveTo(QPointF at, Qt::KeyboardModifiers mods = {},
                Qt::MouseButtons held = Qt::LeftButton) {
        mouse(QEvent::MouseMove, at, Qt::NoButton, held, mods);
        // Applies the pending move now, so that a check right after it sees the preview.
        ix->flushPointer();
    }
    void release(QPointF at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, at, b, Qt::NoButton, mods);
    }
    // Press, a few moves on the way, release.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = {}) {
        press(from, mods);
        // Quarters of the way; the fourth, 4 / 4.0, lands on the end point itself, so the release
        // adds no distance.
        for (int i = 1; i <= 4; ++i)
            moveTo(from + (to - from) * (i / 4.0), mods);
        release(to, mods);
    }
    void click(QPointF at, Qt::KeyboardModifiers mods = {}) {
        press(at, mods);
        release(at, mods);
    }
    void key(int k, Qt::KeyboardModifiers mods = {}, bool autoRepeat = false) {
        QKeyEvent down(QEvent::KeyPress, k, mods, QString(), autoRepeat);
        QApplication::sendEvent(&view, &down);
    }
    void keyUp(int k, Qt::KeyboardModifiers mods = {}, bool autoRepeat = false) {
        QKeyEvent up(QEvent::KeyRelease, k, mods, QString(), autoRepeat);
        QApplication::sendEvent(&view, &up);
    }
    void tap(int k, Qt::KeyboardModifiers mods = {}) {
        key(k, mods);
        keyUp(k, mods);
    }
    std::vector<std::string> selected() const { return ix->selection().ids; }
};

} // namespace zuv::canvas::testing
