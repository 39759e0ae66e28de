/*
 * Converts between QPainterPath and SVG path text, one function for each direction. svgPathText
 * walks the path's elements and writes absolute M, L, C and Z. parseSvgPath takes command letters
 * itself and their numbers through Reader, keeping the current point, the subpath's start and the
 * last control point between commands. A parse ends at the first thing it cannot read and returns
 * the path built up to there, so callers get no error signal.
 */
#include "render_scene.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace zuv::canvas {

namespace {

// Writes the shortest digits that read back as the same double, with a point as decimal mark in
// every locale. NaN and infinity have no SVG form and become 0.
void appendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) v = 0;
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (ec != std::errc()) return;
    out.append(buffer, end);
}

// Reads numbers and command letters from SVG path text, skipping separators.
struct Reader {
    std::string_view text;
    size_t at = 0;
    void skip() {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\n' ||
                                    text[at] == '\t' || text[at] == '\r'))
            ++at;
    }
    // Numbers need no separator where the text is unambiguous: "10-5" reads as 10, then -5,
    // because from_chars stops at the sign. It also accepts "inf" and "nan", hence the finite
    // check. On failure `at` stays at the unread text.
    bool number(double& v) {
        skip();
        if (at >= text.size()) return false;
        const char* begin = text.data() + at;
        auto [end, ec] = std::from_chars(begin, text.data() + text.size(), v);
        if (ec != std::errc() || !std::isfinite(v)) return false;
        at += size_t(end - begin);
        return true;
    }
    bool numbers(double* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!number(v[i])) return false;
        return true;
    }
};

} // namespace

std::string svgPathText(const QPainterPath& path) {
    std::string out;
    QPointF start, last;
    int segments = 0;
    // Qt closes a subpath with a line back to its start; the text says so with Z.
    auto closeIfBack = [&] {
        // A closed triangle comes out as "M0 0 L10 0 L0 10 L0 0 Z". A single segment ending where
        // it began gets no Z.
        if (segments > 1 && last == start) out += " Z";
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element el = path.elementAt(i);
        // Must run before `start` and `segments` are overwritten for the new subpath.
        if (el.isMoveTo()) closeIfBack();
        if (!out.empty()) out += ' ';
        if (el.isMoveTo()) {
            start = last = QPointF(el.x, el.y);
            segments = 0;
            out += 'M';
        } else if (el.isLineTo()) {
            last = QPointF(el.x, el.y);
            ++segments;
            out += 'L';
        } else if (el.isCurveTo() && i + 2 < path.elementCount()) {
            // Qt stores a cubic as three elements: two control points and the end point. All three
            // are written here, and `i` skips the two just used.
            out += 'C';
            for (int k = 0; k < 3; ++k) {
                const QPainterPath::Element c = path.elementAt(i + k);
                if (k) out += ' ';
                appendNumber(out, c.x);
                out += ' ';
                appendNumber(out, c.y);
            }
            i += 2;
            last = QPointF(path.elementAt(i).x, path.elementAt(i).y);
            ++segments;
            continue;
        } else {
            continue;
        }
        appendNumber(out, el.x);
        out += ' ';
        appendNumber(out, el.y);
    }
    // The last subpath has no following move to close it.
    closeIfBack();
    return out;
}

QPainterPath parseSvgPath(std::string_view text) {
    QPainterPath path;
    Reader r{text};
    char command = 0;
    QPointF current, start, lastControl;
    char previous = 0;
    // A hostile text cannot make more segments than it has characters.
    for (size_t guard = 0; guard <= text.size(); ++guard) {
        r.skip();
        if (r.at >= text.size()) break;
        const char c = text[r.at];
        // Without a new letter the command in force repeats, so "L1 2 3 4" draws two lines.
        // Numbers before any command end the parse.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            command = c;
            ++r.at;
        } else if (!command) {
            break;
        }
        const bool rel = std::islower(static_cast<unsigned char>(command));
        const char kind = char(std::toupper(static_cast<unsigned char>(command)));
        const QPointF base = rel ? current : QPointF();
        double v[6];
        switch (kind) {
        case 'M':
            if (!r.numbers(v, 2)) return path;
            current = start = base + QPointF(v[0], v[1]);
            path.moveTo(current);
            // "m1 1 2 0" moves to (1,1), then draws a line to (3,1).
            command = rel ? 'l' : 'L'; // further pairs are lines
            break;
        case 'L':
            if (!r.numbers(v, 2)) return path;
            current = base + QPointF(v[0], v[1]);
            path.lineTo(current);
            break;
        case 'H':
            if (!r.numbers(v, 1)) return path;
            current.setX((rel ? current.x() : 0) + v[0]);
            path.lineTo(current);
            break;
        case 'V':
            if (!r.numbers(v, 1)) return path;
            current.setY((rel ? current.y() : 0) + v[0]);
            path.lineTo(current);
            break;
        case 'C':
            if (!r.numbers(v, 6)) return path;
            lastControl = base + QPointF(v[2], v[3]);
            current = base + QPointF(v[4], v[5]);
            path.cubicTo(base + QPointF(v[0], v[1]), lastControl, current);
            break;
        case 'S': {
            if (!r.numbers(v, 4)) return path;
            const bool smooth = previous == 'C' || previous == 'S';
            // The first control point mirrors the previous one: after a curve ending at (10,0)
            // with control (8,4) it is (12,-4). It must be computed before `lastControl` and
            // `current` change.
            const QPointF c1 = smooth ? 2 * current - lastControl : current;
            lastControl = base + QPointF(v[0], v[1]);
            current = base + QPointF(v[2], v[3]);
            path.cubicTo(c1, lastControl, current);
            break;
        }
        case 'Q':
            if (!r.numbers(v, 4)) return path;
            lastControl = base + QPointF(v[0], v[1]);
            current = base + QPointF(v[2], v[3]);
            path.quadTo(lastControl, current);
            break;
        case 'T': {
            if (!r.numbers(v, 2)) return path;
            const bool smooth = previous == 'Q' || previous == 'T';
            // The mirrored point is kept, so a run of T commands goes on mirroring. Without a
            // quadratic before it, the control is the current point and the segment is straight.
            lastControl = smooth ? 2 * current - lastControl : current;
            current = base + QPointF(v[0], v[1]);
            path.quadTo(lastControl, current);
            break;
        }
        case 'Z':
            path.closeSubpath();
            current = start;
            // Z takes no numbers, so a letter must follow; otherwise the parse would close the
            // path again without advancing.
            command = 0;
            break;
        default:
            return path; // arcs and unknown commands end the path
        }
        // Stored in upper case, so S and T recognise relative predecessors too.
        previous = kind;
    }
    return path;
}

} // namespace zuv::canvas
