/*
 * Turns the stored guide list into `Guide` values and back, edits such lists, and works out ruler
 * spacing from the zoom. Stored JSON goes through `readGuides`, which filters, names and sorts it;
 * the edits then work on a plain vector that the caller owns, and `withGuides` writes the result
 * into a copy of the page. Adding and moving sort again, so list positions do not survive an edit
 * and guides are addressed by id. Ruler steps and tick labels depend on nothing but their
 * arguments.
 */
#include "guides.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace zuv::canvas::viewport {

namespace {

constexpr std::array<double, 19> kSteps = {1,     2,      5,      10,     25,     50,    100,
                                           250,   500,    1000,   2500,   5000,   10000, 25000,
                                           50000, 100000, 250000, 500000, 1000000};

// Needs a finite zoom above zero, which `rulerSteps` ensures. Past the table, 48 pixels at zoom
// 0.00001 need 4,800,000 units, which rounds up to 10,000,000.
double stepAtLeast(double pixels, double zoom) {
    for (double s : kSteps)
        if (s * zoom >= pixels) return s;
    // Past the list: the next power of ten, at least one million.
    double need = pixels / zoom;
    double p = std::pow(10, std::ceil(std::log10(need)));
    return std::max(1e6, p);
}

// Zero means "takes no number", so ids of another form never block one. The limit of nine digits
// keeps `n` within an int; "guide-007" counts as 7.
int idNumber(const std::string& id) {
    const std::string prefix = "guide-";
    if (id.rfind(prefix, 0) != 0 || id.size() == prefix.size() || id.size() > prefix.size() + 9)
        return 0;
    int n = 0;
    for (size_t i = prefix.size(); i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return 0;
        n = n * 10 + (id[i] - '0');
    }
    return n;
}

} // namespace

void sortGuides(std::vector<Guide>& g) {
    std::stable_sort(g.begin(), g.end(), [](const Guide& a, const Guide& b) {
        if (a.vertical != b.vertical) return a.vertical;
        if (a.pos != b.pos) return a.pos < b.pos;
        return a.id < b.id;
    });
}

std::string nextGuideId(const std::vector<Guide>& guides) {
    std::set<int> taken;
    for (const Guide& g : guides)
        if (int n = idNumber(g.id)) taken.insert(n);
    int n = 1;
    while (taken.count(n))
        ++n;
    return "guide-" + std::to_string(n);
}

std::vector<Guide> readGuides(const doc::Json& list) {
    std::vector<Guide> out;
    if (!list.is_array()) return out;
    std::vector<size_t> unnamed;
    std::set<std::string> ids;
    for (const doc::Json& g : list) {
        if (!g.is_object()) continue;
        const std::string* type = doc::stringField(g, "type");
        auto pos = doc::finiteNumber(g, "pos");
        if (!type || (*type != "v" && *type != "h") || !pos) continue;
        const std::string* id = doc::stringField(g, "id");
        Guide guide{id ? *id : std::string(), *type == "v", std::round(*pos)};
        if (!guide.id.empty() && !ids.insert(guide.id).second) continue;
        if (guide.id.empty()) unnamed.push_back(out.size());
        out.push_back(std::move(guide));
    }
    // Names are given only after the whole list is read, so a generated id cannot clash with a
    // stored one further down. This must come before the sort, because `unnamed` holds positions
    // in reading order.
    for (size_t i : unnamed) {
        out[i].id = nextGuideId(out);
    }
    sortGuides(out);
    return out;
}

std::vector<Guide> guidesOf(const doc::PageDocument& page) {
    const doc::Json* g = doc::field(page.header, "guides");
    return g ? readGuides(*g) : std::vector<Guide>{};
}

doc::Json writeGuides(const std::vector<Guide>& guides) {
    doc::Json out = doc::Json::array();
    for (const Guide& g : guides)
        out.push_back({{"id", g.id}, {"type", g.vertical ? "v" : "h"}, {"pos", g.pos}});
    return out;
}

doc::PageDocument withGuides(const doc::PageDocument& page, std::vector<Guide> guides) {
    sortGuides(guides);
    doc::Json written = writeGuides(guides);
    const doc::Json* old = doc::field(page.header, "guides");
    // A page without a list stays without one when there are no guides, but removing the last
    // guide of a stored list writes an empty array.
    if ((old && *old == written) || (!old && guides.empty())) return page;
    doc::PageDocument out = page;
    out.header["guides"] = std::move(written);
    return out;
}

std::optional<std::string> addGuide(std::vector<Guide>& guides, bool vertical, double pos) {
    if (!std::isfinite(pos)) return std::nullopt;
    Guide g{nextGuideId(guides), vertical, std::round(pos)};
    guides.push_back(g);
    sortGuides(guides);
    return g.id;
}

bool moveGuide(std::vector<Guide>& guides, const std::string& id, double pos) {
    if (!std::isfinite(pos)) return false;
    for (Guide& g : guides)
        if (g.id == id) {
            double p = std::round(pos);
            if (g.pos == p) return false;
            g.pos = p;
            // Sorting may put another guide where `g` refers, so the loop must not go on after it.
            sortGuides(guides);
            return true;
        }
    return false;
}

bool removeGuide(std::vector<Guide>& guides, const std::string& id) {
    return std::erase_if(guides, [&](const Guide& g) { return g.id == id; }) > 0;
}

RulerSteps rulerSteps(double zoom) {
    if (!std::isfinite(zoom) || zoom <= 0) zoom = 1;
    RulerSteps s;
    // At zoom 1 this gives 50 and 10; at zoom 0.1 it gives 500 and 100, which are 50 and 10 pixels
    // on screen.
    s.major = stepAtLeast(48, zoom);
    s.minor = std::min(s.major, stepAtLeast(6, zoom));
    return s;
}

std::string tickLabel(double pos) {
    double r = std::round(pos);
    // Negative zero equals zero, so -0.4, which rounds to -0, is caught here instead of printing
    // as "-0".
    if (r == 0 || !std::isfinite(r)) return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

} // namespace zuv::canvas::viewport
