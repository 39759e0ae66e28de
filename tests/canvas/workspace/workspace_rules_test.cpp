/*
 * Covers the rules that place several pages on one workspace, steer its camera and route presses,
 * marquees and title drags to a page. Most are plain functions fed with rectangles, points and a
 * view, where a view is a zoom followed by the pan in screen pixels. Page selections go in as a
 * list and come back in a result together with the focused page. The last two tests draw real
 * frames and check that the picture agrees with these rules.
 */
#include "canvas/workspace/workspace_rules.h"
#include "canvas/workspace/workspace_view.h"

#include "../text/gui_app.h"
#include "../viewport/viewport_test_support.h"

#include <cmath>

namespace zuv::canvas::workspace {
namespace {

namespace vp = viewport;
using vp::testing::page;
using vp::testing::rect;

TEST(WorkspaceRules, PagesStandAtTheirLayoutElseTheirCanvasPositionElseSideBySide) {
    std::vector<PagePlacementInput> in(5);
    in[0].size = doc::Rect{0, 0, 400, 300};
    in[1].size = doc::Rect{0, 0, 200, 100};
    in[1].layout = doc::Point{1000.4, -20.6};
    in[1].canvasPosition = doc::Point{5, 5}; // the layout wins
    // The clamped page ends far to the left, at -1000000 + 1024, so it does not count towards the
    // furthest right edge used for the pages after it.
    in[2].canvasPosition = doc::Point{-3e6, 7}; // kept within a million; no size: 1024
    in[3].size = doc::Rect{0, 0, 100, 100};
    in[4].size = doc::Rect{0, 0, NAN, 100}; // unreadable: as not ready
    in[4].layout = doc::Point{NAN, 0};      // unreadable: placed automatically
    std::vector<doc::Rect> at = placePages(in);
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(at[0], (doc::Rect{0, 0, 400, 300}));
    // Positions are rounded to whole units: 1000.4 becomes 1000 and -20.6 becomes -21.
    EXPECT_EQ(at[1], (doc::Rect{1000, -21, 200, 100}));
    EXPECT_EQ(at[2], (doc::Rect{-1000000, 7, 1024, 1024}));
    // After the furthest right edge so far (1200), 80 apart.
    EXPECT_EQ(at[3], (doc::Rect{1280, 0, 100, 100}));
    // Page 3 ends at 1380, and 80 more gives 1460. The NaN width falls back to 1024 like a missing
    // size.
    EXPECT_EQ(at[4], (doc::Rect{1460, 0, 1024, 1024}));
    std::vector<doc::Rect> down = placePages({in[0], in[3]}, true);
    // With the flag set, pages stack downwards: 300 + 80 = 380.
    EXPECT_EQ(down[1], (doc::Rect{0, 380, 100, 100}));
}

TEST(WorkspaceRules, TheWheelZoomsOnlyWithCtrl) {
    vp::View v{1, 0, 0};
    vp::View z = wheel(v, 0, -100, {100, 100}, true, false);
    // Scrolling by -100 zooms in by about 1.105, as the base is below 1 and the exponent is
    // negative.
    EXPECT_NEAR(z.zoom, std::pow(0.999, -100), 1e-12);
    EXPECT_NEAR(vp::toDocPoint(z, {100, 100}).x, 100, 1e-9); // the point under the pointer stays
    vp::View p = wheel(v, 10, 30, {100, 100}, false, false);
    // Without Ctrl the pan runs against the wheel deltas, and the pointer's place has no
    // influence.
    EXPECT_EQ(p, (vp::View{1, -10, -30}));
    // Shift turns the vertical delta into a horizontal pan.
    EXPECT_EQ(wheel(v, 0, 30, {0, 0}, false, true), (vp::View{1, -30, 0}));
}

TEST(WorkspaceRules, FitFramesEveryPageOrTheFocusedOneWhilePresenting) {
    std::vector<doc::Rect> pages = {{0, 0, 1000, 500}, {1080, 0, 1000, 500}, {-500, 600, 200, 200}};
    vp::View fit = fitPages({1, 0, 0}, pages, 0, false, 1000, 700);
    // The union is 2580 x 800; margin 96: zoom = min(904 / 2580, 604 / 800).
    EXPECT_NEAR(fit.zoom, 904.0 / 2580, 1e-9);
    vp::StagePoint left = vp::toScreenPoint(fit, {-500, 0});
    vp::StagePoint right = vp::toScreenPoint(fit, {2080, 800});
    // Equal margins on both sides make the two screen edges add up to the stage size.
    EXPECT_NEAR(left.x + right.x, 1000, 1e-6); // centred
    EXPECT_NEAR(left.y + right.y, 700, 1e-6);
    // Only page 2 is framed while presenting. Its 200 x 200 would allow a zoom of 604 / 200 =
    // 3.02, which is held at 1.
    vp::View one = fitPages({1, 0, 0}, pages, 2, true, 1000, 700);
    EXPECT_EQ(one.zoom, 1); // never past 100 %
    vp::StagePoint c = vp::toScreenPoint(one, {-400, 700});
    EXPECT_NEAR(c.x, 500, 1e-6);
    EXPECT_NEAR(c.y, 350, 1e-6);
    // Nothing to fit, or no stage: the camera stays.
    EXPECT_EQ(fitPages({2, 5, 5}, {}, std::nullopt, false, 1000, 700), (vp::View{2, 5, 5}));
    EXPECT_EQ(fitPages({2, 5, 5}, pages, 0, false, 0, 700), (vp::View{2, 5, 5}));
    vp::View hundred = hundredOnPage({0.3, 9, 9}, pages[1], 1000, 700);
    // Page 1's centre is (1580, 250); the pan brings it to the stage's centre (500, 350) at zoom
    // 1.
    EXPECT_EQ(hundred, (vp::View{1, 500 - 1580, 350 - 250}));
}

TEST(WorkspaceRules, CameraChangesGatherUntilTheFrame) {
    CameraAccumulator acc;
    EXPECT_FALSE(acc.pending());
    // Order counts: the pan of 10 comes before the doubling and becomes 20, while the pan of 5
    // comes after it and stays 5.
    acc.pan(10, 0);
    acc.zoom(2, {0, 0});
    acc.pan(NAN, 1); // dropped
    // A factor that is not positive is dropped as well, leaving the earlier steps intact.
    acc.zoom(-1, {0, 0});
    acc.pan(0, 5);
    EXPECT_TRUE(acc.pending());
    vp::View v = acc.take({1, 0, 0});
    EXPECT_EQ(v, (vp::View{2, 20, 5}));
    EXPECT_FALSE(acc.pending());
    // With nothing gathered, take gives back the camera it was handed.
    EXPECT_EQ(acc.take(v), v);
}

TEST(WorkspaceRules, DotsStayBetween14And48PixelsApart) {
    struct Case {
        double zoom, spacing;
    } cases[] = {{1, 20}, {0.5, 20}, {0.25, 20}, {0.6, 24}, {2, 40}, {3, 30}, {0.01, 25.6}, {8, 40}};
    // A spacing of 20 units times the zoom is doubled or halved until it fits: 0.5 gives 10 and
    // then 20, while 8 gives 160, 80 and then 40.
    for (const Case& c : cases)
        EXPECT_NEAR(dotGrid({c.zoom, 0, 0}).spacing, c.spacing, 1e-9) << c.zoom;
    DotGrid g = dotGrid({1, 47, -5});
    // The offset is the pan's remainder within one spacing: 47 leaves 7, and -5 wraps to 15 so
    // that it is never negative.
    EXPECT_NEAR(g.offsetX, 7, 1e-9); // moves with the pan
    EXPECT_NEAR(g.offsetY, 15, 1e-9);
    // A comparison with NaN is false, so this also shows that the unreadable pan did not reach the
    // offset.
    EXPECT_GE(dotGrid({1, NAN, 0}).offsetX, 0);
}

TEST(WorkspaceRules, WhatAPressOnTheEmptyWorkspaceStarts) {
    struct Case {
        int button;
        bool space;
        const char* tool;
        EmptyPress want;
    } cases[] = {
        {4, false, "select", EmptyPress::Pan},    {1, true, "select", EmptyPress::Pan},
        {1, false, "hand", EmptyPress::Pan},      {1, false, "frame", EmptyPress::Create},
        {1, false, "section", EmptyPress::Create}, {1, false, "rect", EmptyPress::Create},
        {1, false, "ellipse", EmptyPress::Create}, {1, false, "text", EmptyPress::Create},
        {1, false, "pen", EmptyPress::Nothing},   {1, false, "brush", EmptyPress::Nothing},
        {1, false, "select", EmptyPress::Marquee}, {2, false, "select", EmptyPress::Nothing},
    };
    // Button 4, or button 1 with space held, pans even with the select tool. Otherwise button 1
    // follows the tool, and button 2 starts nothing.
    for (const Case& c : cases)
        EXPECT_EQ(classifyEmptyPress(c.button, c.space, c.tool), c.want) << c.tool << c.button;
}

TEST(WorkspaceRules, CreatedNodesSnapAndSmallOnesGo) {
    // A drag to the left still gives a positive size, because the corners are sorted per axis: 4
    // to 10 and 20 to 50.
    EXPECT_EQ(createdBox({10, 20}, {4, 50}, std::nullopt), (doc::Rect{4, 20, 6, 30}));
    // Both corners are snapped, not the size: (10, 20) goes to (0, 32) and (70, 50) to (64, 64).
    EXPECT_EQ(createdBox({10, 20}, {70, 50}, 32.0), (doc::Rect{0, 32, 64, 32}));
    EXPECT_TRUE(keepCreated({0, 0, 4, 4}));
    // Both sides must reach 4; a long but thin box is discarded.
    EXPECT_FALSE(keepCreated({0, 0, 3.9, 100}));
    EXPECT_FALSE(keepCreated(createdBox({10, 10}, {14, 14}, 32.0))); // both corners snap to 0
    EXPECT_EQ(createdBox({NAN, 0}, {1, 1}, std::nullopt), doc::Rect{});
}

TEST(WorkspaceRules, AMarqueeSelectsInTheFocusedPageFirstThenTheOthers) {
    doc::PageDocument a = page({rect("a1", 10, 10, 50, 50), rect("a2", 300, 10, 50, 50)});
    doc::PageDocument b = page({rect("b1", 10, 10, 50, 50)});
    vp::PageTree ta(a), tb(b);
    // Page a at (0, 0), page b at (1100, 0).
    std::vector<PageSelection> pages = {{&ta, {0, 0, 1000, 800}, {}}, {&tb, {1100, 0, 1000, 800}, {}}};
    // The calls below start from this state again, since results come back in r and the list is
    // left alone. The Shift case relies on a2 still being selected here.
    pages[0].selection.ids = {"a2"};
    // Only page b's node lies in it: b becomes focused, a's selection is replaced (empty).
    MarqueeResult r = marqueeAcrossPages(pages, 0, {1105, 5, 100, 100}, 1, false);
    // The marquee is in workspace units: less the page's origin at 1100 it starts at (5, 5) and
    // covers b1.
    EXPECT_EQ(r.selections[1].ids, std::vector<std::string>{"b1"});
    EXPECT_TRUE(r.selections[0].ids.empty());
    // The focused page had no hit, so the focus moves to the page that had one.
    EXPECT_EQ(r.focused, 1u);
    // Across both pages: the focused page (b) is searched first and stays focused.
    r = marqueeAcrossPages(pages, 1, {0, 0, 1200, 100}, 0, false);
    EXPECT_EQ(r.selections[0].ids, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(r.selections[1].ids, std::vector<std::string>{"b1"});
    EXPECT_EQ(r.focused, 1u);
    // Shift adds on the page where the marquee started.
    r = marqueeAcrossPages(pages, 0, {0, 0, 100, 100}, 0, true);
    // The ids already selected stay in front and the new one is appended.
    EXPECT_EQ(r.selections[0].ids, (std::vector<std::string>{"a2", "a1"}));
    EXPECT_EQ(r.focused, 0u);
    // Nothing inside: selections cleared, the focus stays.
    r = marqueeAcrossPages(pages, 0, {500, 500, 10, 10}, 0, false);
    EXPECT_TRUE(r.selections[0].ids.empty());
    EXPECT_EQ(r.focused, 0u);
}

TEST(WorkspaceRules, AClickOnTheEmptyWorkspaceSelectsTheBackground) {
    doc::PageDocument a = page({rect("a1", 10, 10, 50, 50)});
    vp::PageTree ta(a);
    std::vector<PageSelection> pages = {{&ta, {0, 0, 1000, 800}, {}}, {&ta, {1100, 0, 1000, 800}, {}}};
    pages[0].selection.ids = {"a1"};
    MarqueeResult r = clickEmpty(pages, 0);
    EXPECT_TRUE(r.selections[0].ids.empty());
    // The focused page passed in is the one whose background becomes selected.
    EXPECT_TRUE(r.selections[0].background);
    EXPECT_FALSE(r.focused); // several pages: none stays focused
    // With a single page there is no doubt which one is meant, so it keeps the focus.
    EXPECT_EQ(clickEmpty({pages[0]}, 0).focused, 0u);
}

TEST(WorkspaceRules, APageFollowsItsTitleAfterThreePixels) {
    std::vector<doc::Rect> pages = {{0, 0, 400, 300}, {480, 0, 400, 300}};
    vp::View v{0.5, 100, 100};
    // Page 1's title band: x 340..540, y 80..96.
    EXPECT_EQ(titleAt(v, pages, {350, 90}), 1u);
    EXPECT_EQ(titleAt(v, pages, {150, 81}), 0u);
    EXPECT_FALSE(titleAt(v, pages, {150, 99}));
    EXPECT_FALSE(titleAt(v, pages, {NAN, 90}));
    // The pointer moved by (2, 1), about 2.2 pixels. The threshold is taken on the screen, before
    // dividing by the zoom.
    EXPECT_FALSE(draggedPagePosition({480, 0}, {350, 90}, {352, 91}, 0.5)); // under 3 pixels
    // (11, -5) on the screen is (22, -10) in workspace units at zoom 0.5.
    EXPECT_EQ(draggedPagePosition({480, 0}, {350, 90}, {361, 85}, 0.5), (doc::Point{502, -10}));
    EXPECT_EQ(draggedPagePosition({999990, 0}, {0, 0}, {100, 0}, 0.5), (doc::Point{1000000, 0}));
    // At zoom 0 a screen distance has no length in the workspace, so there is no position to give.
    EXPECT_FALSE(draggedPagePosition({0, 0}, {0, 0}, {100, 0}, 0));
}

TEST(WorkspaceRules, TheViewDrawsDotsBehindThePages) {
    auto doc = std::make_shared<const doc::PageDocument>(page({}, 100, 100));
    WorkspaceFrameInput in;
    in.pages = {{doc, QPointF(0, 0)}};
    // The viewport lists the pan first and the zoom last, the other way round from vp::View.
    in.viewport = {300, 300, 1}; // the page at 300..400
    in.stageWidth = 400;
    in.stageHeight = 400;
    in.documentBackground = "#202020";
    WorkspaceView view;
    ASSERT_TRUE(view.draw(in).drawn);
    // Copied before the second draw, so that the frame without dots is still there to compare
    // with.
    QImage plain = view.frame().copy();
    in.dotGrid = true;
    ASSERT_TRUE(view.draw(in).drawn); // the dots are part of what a frame depends on
    QImage dotted = view.frame();
    // A dot sits on every 20-pixel crossing of the pan (300 = 15 x 20): (0, 0), (20, 0), ...
    EXPECT_NE(dotted.pixel(20, 20), plain.pixel(20, 20));
    EXPECT_GT(qRed(dotted.pixel(20, 20)), qRed(plain.pixel(20, 20)));
    EXPECT_EQ(dotted.pixel(30, 30), plain.pixel(30, 30)); // between the dots
    EXPECT_EQ(dotted.pixel(340, 340), plain.pixel(340, 340)); // the page covers them
}

TEST(WorkspaceRules, TitlesAreDrawnWhereTheyAreHit) {
    zuv::canvas::testing::ensureGuiApp(); // fonts
    auto one = std::make_shared<const doc::PageDocument>(page({}, 200, 100));
    auto two = std::make_shared<const doc::PageDocument>(page({}, 200, 100));
    WorkspaceFrameInput in;
    in.pages = {{one, QPointF(0, 0)}, {two, QPointF(300, 0)}};
    in.viewport = {50, 100, 1};
    in.stageWidth = 700;
    in.stageHeight = 300;
    in.documentBackground = "#202020";
    in.titles = {"Home", "Settings"};
    in.selectedTitle = 1;
    WorkspaceView view;
    ASSERT_TRUE(view.draw(in).drawn);
    const QImage& f = view.frame();
    std::vector<doc::Rect> boxes = {{0, 0, 200, 100}, {300, 0, 200, 100}};
    // Places and camera repeat those in the frame input, because the hit test is given them
    // separately; the two must agree for the check to mean anything.
    vp::View v{1, 50, 100};
    // Counts pixels of one colour if exact is set, else pixels that differ from it. On the way it
    // checks that a hit at the middle of each pixel in the band finds this page, which ties the
    // drawn area to the clickable one.
    auto inked = [&](size_t page, QRgb colour, bool exact) {
        doc::Rect band = titleRect(v, boxes[page]);
        int count = 0;
        for (int y = int(band.y); y < int(band.y + band.height); ++y)
            for (int x = int(band.x); x < int(band.x + band.width); ++x) {
                QRgb p = f.pixel(x, y);
                if (exact ? p == colour : p != colour) ++count;
                EXPECT_EQ(titleAt(v, boxes, {x + 0.5, y + 0.5}), page);
            }
        return count;
    };
    // Smoothed letters have many shades, so anything unlike the background counts here, while the
    // selected title is found by its pure colour.
    EXPECT_GT(inked(0, qRgb(0x20, 0x20, 0x20), false), 20); // the grey title's pixels
    EXPECT_GT(inked(1, qRgb(0x3b, 0x82, 0xf6), true), 5);   // the selected one's blue
    // Nothing above the bands.
    for (int x = 50; x < 650; ++x)
        EXPECT_EQ(f.pixel(x, 70), qRgb(0x20, 0x20, 0x20));
}

} // namespace
} // namespace zuv::canvas::workspace
