#pragma once
// The page tool host for the pen tools: the canvas's hit test, and the names of the entries
// the tools make.

#include "page_tool_host.h"

#include "engine/hit/hit_test.h"

#include <memory>
#include <string>
#include <vector>

namespace zuv::canvas::tools::test {

class PenTestHost : public PageToolHost {
  public:
    explicit PenTestHost(doc::PageDocument page) : PageToolHost(std::move(page)) {}
    // The pen tools find anchors and nodes as the canvas does.
    doc::NodePtr hitTest(doc::Point p) const override {
        return engine::nodeAtPoint(*document(), p);
    }

    std::vector<std::string> entries; // names of the entries made

  protected:
    void committed(const std::string& name, doc::DocumentPtr) override {
        entries.push_back(name);
    }
};

// Pointer records as the canvas makes them.
inline ToolEvent pressAt(doc::Point p, Qt::KeyboardModifiers mods = {}) {
    ToolEvent e;
    e.doc = e.pressDoc = p;
    e.stage = {p.x, p.y};
    e.mods = mods;
    e.button = Qt::LeftButton;
    e.buttons = Qt::LeftButton;
    return e;
}
inline ToolEvent dragTo(doc::Point p, doc::Point from, Qt::KeyboardModifiers mods = {}) {
    ToolEvent e = pressAt(p, mods);
    e.pressDoc = from;
    e.button = Qt::NoButton;
    return e;
}
inline ToolEvent hoverAt(doc::Point p) {
    ToolEvent e = pressAt(p);
    e.button = Qt::NoButton;
    e.buttons = Qt::NoButton;
    return e;
}
inline ToolEvent releaseAt(doc::Point p, Qt::KeyboardModifiers mods = {}) {
    ToolEvent e = pressAt(p, mods);
    e.buttons = Qt::NoButton;
    return e;
}

} // namespace zuv::canvas::tools::test
