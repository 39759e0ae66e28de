/*
 * Solves auto layout for groups in two passes over a shared SolverModel. The sizing pass walks
 * child groups before their parents, so a hugging group adds up sizes already settled below it;
 * the placement pass walks down from the roots, since a parent can resize and move a child group
 * before that child lays out its own content. Both passes split the flow into lines with the same
 * helpers and write their results into the model's work boxes. Sizing has to finish without a
 * cycle before placement starts, because placement takes a hugging main size as sizing left it.
 */
#include "group_solver.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::layout {

namespace {

// Slack for rounding: a hugging group gets its main size by adding padding and takes it off again
// before breaking lines, and the lost bits must not push the last item onto a new line.
constexpr double kLineEpsilon = 0.000001;

// v at least 0 (non-finite reads 0), then at most max, then at least min: min wins.
double clampSize(double v, const std::optional<double>& lo, const std::optional<double>& hi) {
    v = std::isfinite(v) ? std::max(0.0, v) : 0.0;
    if (hi) v = std::min(v, *hi);
    if (lo) v = std::max(v, *lo);
    return v;
}

// The range is half open, so end - begin is the item count.
struct Line {
    size_t begin = 0, end = 0; // range of the flow
    double cross = 0;          // largest cross size in the line
};

// Greedy breaking: with mains 40, 40, 40, gap 10 and 100 available, the running widths are 40, 90
// and 140, giving the ranges 0..2 and 2..3. An item wider than the available space still gets a
// line of its own, as a break needs an earlier item in the line. An empty flow gives no lines, not
// one empty line.
std::vector<Line> breakLines(const std::vector<double>& mains, const std::vector<double>& crosses,
                             double available, bool wrap, double gap) {
    std::vector<Line> lines;
    if (mains.empty()) return lines;
    Line line;
    double w = 0;
    for (size_t i = 0; i < mains.size(); ++i) {
        double add = i == line.begin ? mains[i] : gap + mains[i];
        if (wrap && i > line.begin && w + add > available + kLineEpsilon) {
            line.end = i;
            lines.push_back(line);
            line = Line{i, i, 0};
            w = mains[i];
        } else {
            w += add;
        }
        // Runs after a possible break, so the item that caused it counts towards the new line.
        line.cross = std::max(line.cross, crosses[i]);
    }
    line.end = mains.size();
    lines.push_back(line);
    return lines;
}

// leading goes before the first item; extra is added on top of the regular gap after an item.
struct Spread {
    double leading = 0, extra = 0;
};

// With 60 free and 3 items, leading and extra are 0 and 30 for SpaceBetween, 10 and 20 for
// SpaceAround, 15 and 15 for SpaceEvenly. Callers clamp free to zero first, so overflowing content
// is not pulled back past the start.
Spread distribute(Distribution d, double free, size_t count) {
    if (count == 0) return {};
    double n = double(count);
    switch (d) {
    case Distribution::Start:
        return {};
    case Distribution::Center:
        return {free / 2, 0};
    case Distribution::End:
        return {free, 0};
    case Distribution::SpaceBetween:
        // One item has no space between, and the check avoids dividing by zero.
        return {0, count > 1 ? free / (n - 1) : 0};
    case Distribution::SpaceAround:
        return {free / (2 * n), free / n};
    case Distribution::SpaceEvenly:
        return {free / (n + 1), free / (n + 1)};
    }
    return {};
}

// A child larger than its room stays at the start edge instead of getting a negative offset.
// Stretch also yields 0.
double alignOffset(AlignItems a, double d) {
    if (a == AlignItems::Center) return std::max(0.0, d) / 2;
    if (a == AlignItems::End) return std::max(0.0, d);
    return 0;
}

} // namespace

GroupSolver::Axes GroupSolver::axesOf(const AutoLayout& a) {
    const Padding& p = a.padding;
    if (a.direction == Direction::Horizontal) return {true, p.left, p.right, p.top, p.bottom};
    return {false, p.top, p.bottom, p.left, p.right};
}

// Measures afresh, unlike mains_, which keeps the sizes from before setSize changed a child.
double GroupSolver::mainOf(int i, const Axes& ax) const {
    Rect r = m_.measured(i);
    return ax.horizontal ? r.width : r.height;
}

double GroupSolver::crossOf(int i, const Axes& ax) const {
    Rect r = m_.measured(i);
    return ax.horizontal ? r.height : r.width;
}

std::vector<int> GroupSolver::flowOf(int g) const {
    std::vector<int> flow;
    for (int c : m_.children(g))
        if (m_.inFlow[size_t(c)]) flow.push_back(c);
    return flow;
}

// Overwrites the shared buffers, whose indexes match those of flow; they hold good until the next
// call for another group.
void GroupSolver::sizes(const std::vector<int>& flow, const Axes& ax) {
    mains_.clear();
    crosses_.clear();
    for (int c : flow) {
        Rect r = m_.measured(c);
        mains_.push_back(ax.horizontal ? r.width : r.height);
        crosses_.push_back(ax.horizontal ? r.height : r.width);
    }
}

namespace {

// Lines of 20 and 30 with a crossGap of 10 make 60.
double contentCross(const std::vector<Line>& lines, const AutoLayout& a) {
    double content = 0;
    for (const Line& l : lines) content += l.cross;
    if (a.wrap && lines.size() > 1) content += a.crossGap * double(lines.size() - 1);
    return content;
}

} // namespace

// Depth-first with an explicit stack, where cursor remembers how far a node's children have been
// visited.
std::string GroupSolver::sizingPass() {
    std::vector<uint8_t> state(m_.size(), 0); // 0 new, 1 in progress, 2 done
    std::vector<std::pair<int, size_t>> stack;
    for (int g = 0; g < int(m_.size()); ++g) {
        if (!m_.isGroup[size_t(g)] || state[size_t(g)]) continue;
        state[size_t(g)] = 1;
        stack.push_back({g, 0});
        while (!stack.empty()) {
            // These are references into the stack, so they are invalid after the push below; the
            // loop continues there at once and fetches them again.
            auto& [node, cursor] = stack.back();
            auto kids = m_.children(node);
            int next = -1;
            while (cursor < kids.size() && next < 0) {
                int c = kids[cursor++];
                if (!m_.isGroup[size_t(c)]) continue;
                // A child still in progress is an ancestor on the stack, so the walk would not
                // end. The pass stops here with the remaining groups unsized.
                if (state[size_t(c)] == 1) return m_.node(c).id();
                if (state[size_t(c)] == 0) next = c;
            }
            if (next >= 0) {
                state[size_t(next)] = 1;
                stack.push_back({next, 0});
                continue;
            }
            sizeGroup(node);
            state[size_t(node)] = 2;
            stack.pop_back();
        }
    }
    return {};
}

// The main size comes first because it decides the line breaks, and the lines decide a hugged
// cross size. A hugging group first sums its whole flow as one row, so a wrapping one breaks when
// its maximum cuts that sum: three widths of 40 with gap 8 make 136, and a maxWidth of 100 leaves
// two lines.
void GroupSolver::sizeGroup(int g) {
    const AutoLayout* a = m_.layout(g);
    if (!a) return;
    m_.touch(g);
    Axes ax = axesOf(*a);
    std::vector<int> flow = flowOf(g);
    sizes(flow, ax);
    Work& w = m_.work[size_t(g)];
    bool hugMain = (ax.horizontal ? a->widthMode : a->heightMode) == SizeMode::Hug;
    bool hugCross = (ax.horizontal ? a->heightMode : a->widthMode) == SizeMode::Hug;
    double main = ax.horizontal ? w.w : w.h;
    if (hugMain) {
        main = ax.mainStart + ax.mainEnd;
        for (double s : mains_) main += s;
        if (flow.size() > 1) main += a->gap * double(flow.size() - 1);
    } else {
        main = std::max(0.0, main);
    }
    main = ax.horizontal ? clampSize(main, a->minWidth, a->maxWidth)
                         : clampSize(main, a->minHeight, a->maxHeight);
    double available = std::max(0.0, main - ax.mainStart - ax.mainEnd);
    auto lines = breakLines(mains_, crosses_, available, a->wrap, a->gap);
    double cross = ax.horizontal ? w.h : w.w;
    cross = hugCross ? ax.crossStart + contentCross(lines, *a) + ax.crossEnd : cross;
    cross = ax.horizontal ? clampSize(cross, a->minHeight, a->maxHeight)
                          : clampSize(cross, a->minWidth, a->maxWidth);
    (ax.horizontal ? w.w : w.h) = main;
    (ax.horizontal ? w.h : w.w) = cross;
}

void GroupSolver::placementPass() {
    std::vector<std::pair<int, uint8_t>> stack;
    std::vector<int> roots = m_.placementRoots();
    // Pushed in reverse so that the roots are popped in their own order.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, 0});
    while (!stack.empty()) {
        auto [g, sized] = stack.back();
        stack.pop_back();
        // Must come before placeGroup, which measures the children and moves them by their
        // distance from the target.
        m_.pushShiftToChildren(g);
        if (m_.layout(g)) placeGroup(g, sized);
        auto kids = m_.children(g);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (m_.isGroup[size_t(*it)]) stack.push_back({*it, m_.sizedByParent[size_t(*it)]});
    }
}

// The child's own limits win over the size offered. If a fill share of 100 meets a maxWidth of 80,
// the other 20 is not shared out again among the fills but counts as free space when the line is
// justified.
void GroupSolver::setSize(int child, bool horizontal, double v) {
    if (const AutoLayout* a = m_.layout(child))
        v = horizontal ? clampSize(v, a->minWidth, a->maxWidth)
                       : clampSize(v, a->minHeight, a->maxHeight);
    m_.touch(child);
    Work& w = m_.work[size_t(child)];
    if (horizontal) {
        w.w = v;
        if (m_.node(child).kind() == NodeKind::Text) w.boxWidth = v;
    } else {
        w.h = v;
    }
    // Without this bit the child's own placeGroup would hug that axis again and could undo the
    // size set here.
    m_.sizedByParent[size_t(child)] |= horizontal ? kSizedWidth : kSizedHeight;
}

// The steps depend on their order: main size, lines, cross size, then child sizes, and positions
// last because they measure the resized children.
void GroupSolver::placeGroup(int g, uint8_t sizedAxes) {
    const AutoLayout& a = *m_.layout(g);
    Axes ax = axesOf(a);
    m_.touch(g);
    Work& w = m_.work[size_t(g)];
    uint8_t mainBit = ax.horizontal ? kSizedWidth : kSizedHeight;
    uint8_t crossBit = ax.horizontal ? kSizedHeight : kSizedWidth;
    bool hugMain = (ax.horizontal ? a.widthMode : a.heightMode) == SizeMode::Hug &&
                   !(sizedAxes & mainBit);
    bool hugCross = (ax.horizontal ? a.heightMode : a.widthMode) == SizeMode::Hug &&
                    !(sizedAxes & crossBit);
    // a. main size within its limits.
    double& mainRef = ax.horizontal ? w.w : w.h;
    mainRef = ax.horizontal ? clampSize(mainRef, a.minWidth, a.maxWidth)
                            : clampSize(mainRef, a.minHeight, a.maxHeight);
    double G = std::max(0.0, mainRef - ax.mainStart - ax.mainEnd);
    // b. lines.
    std::vector<int> flow = flowOf(g);
    sizes(flow, ax);
    std::vector<Line> lines = breakLines(mains_, crosses_, G, a.wrap, a.gap);
    double content = contentCross(lines, a);
    // c. cross size.
    double& crossRef = ax.horizontal ? w.h : w.w;
    double cross = hugCross ? ax.crossStart + content + ax.crossEnd : crossRef;
    crossRef = ax.horizontal ? clampSize(cross, a.minHeight, a.maxHeight)
                             : clampSize(cross, a.minWidth, a.maxWidth);
    double V = std::max(0.0, crossRef - ax.crossStart - ax.crossEnd);
    double gaps = flow.size() > 1 ? a.gap * double(flow.size() - 1) : 0;
    // d. main-axis fill.
    Direction mainDir = ax.horizontal ? Direction::Horizontal : Direction::Vertical;
    Direction crossDir = ax.horizontal ? Direction::Vertical : Direction::Horizontal;
    if (!hugMain && !a.wrap) {
        double others = 0;
        size_t fills = 0;
        for (size_t i = 0; i < flow.size(); ++i) {
            if (m_.sizing(flow[i], mainDir) == ChildSizing::Fill)
                ++fills;
            else
                others += mains_[i];
        }
        if (fills) {
            // With G 300, one fixed child of 100, two fills and gap 10, a fill gets (300 - 100 -
            // 20) / 2 = 90. When the fixed children already overflow, it gets 0.
            double each = std::max(0.0, G - others - gaps) / double(fills);
            for (int c : flow)
                if (m_.sizing(c, mainDir) == ChildSizing::Fill) setSize(c, ax.horizontal, each);
        }
    }
    // e. cross-axis stretch and fill.
    if (!hugCross) {
        // Skipped when the cross axis hugs, since that size was derived from the children. A
        // wrapping group stretches a child to its line, otherwise to the full inner cross size.
        for (const Line& l : lines)
            for (size_t i = l.begin; i < l.end; ++i) {
                int c = flow[i];
                bool fill = m_.sizing(c, crossDir) == ChildSizing::Fill;
                if (a.alignItems == AlignItems::Stretch || fill)
                    setSize(c, !ax.horizontal, a.wrap ? l.cross : V);
            }
    }
    // f. positions.
    Spread content_ =
        a.wrap ? distribute(a.alignContent, std::max(0.0, V - content), lines.size()) : Spread{};
    double crossCursor = ax.crossStart + content_.leading;
    for (const Line& l : lines) {
        double length = 0;
        for (size_t i = l.begin; i < l.end; ++i) length += mainOf(flow[i], ax);
        size_t count = l.end - l.begin;
        if (count > 1) length += a.gap * double(count - 1);
        Spread s = distribute(a.justifyContent, std::max(0.0, G - length), count);
        double mainCursor = ax.mainStart + s.leading;
        for (size_t i = l.begin; i < l.end; ++i) {
            int c = flow[i];
            double crossSize = crossOf(c, ax);
            double offset = a.wrap ? crossCursor + alignOffset(a.alignItems, l.cross - crossSize)
                                   : ax.crossStart + alignOffset(a.alignItems, V - crossSize);
            Rect r = m_.measured(c);
            double tx = w.x + (ax.horizontal ? mainCursor : offset);
            double ty = w.y + (ax.horizontal ? offset : mainCursor);
            // The target applies to the measured rectangle, so the child is shifted by the
            // difference and not given the target as its own x and y.
            m_.moveBy(c, tx - r.x, ty - r.y);
            mainCursor += (ax.horizontal ? r.width : r.height) + a.gap + s.extra;
        }
        crossCursor += l.cross + a.crossGap + content_.extra;
    }
}

} // namespace zuv::doc::layout
