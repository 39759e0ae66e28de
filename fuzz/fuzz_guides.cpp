// Arbitrary bytes read as JSON and fed as a page's `guides` list through the guide reader.
// The result must be sorted (vertical first, then by position, then by id), hold unique
// "guide-{n}" ids and whole finite positions, and read back unchanged once written; adding,
// moving and removing a guide must keep all of that.
#include "canvas/viewport/guides.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

using namespace zuv;
using namespace zuv::canvas::viewport;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void wellFormed(const std::vector<Guide>& guides) {
    std::set<std::string> ids;
    for (size_t i = 0; i < guides.size(); ++i) {
        const Guide& g = guides[i];
        check(!g.id.empty() && ids.insert(g.id).second);
        check(std::isfinite(g.pos) && g.pos == std::round(g.pos));
        if (i == 0) continue;
        const Guide& p = guides[i - 1];
        check(p.vertical >= g.vertical);
        if (p.vertical == g.vertical) check(p.pos < g.pos || (p.pos == g.pos && p.id < g.id));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    doc::Json in = doc::Json::parse(data, data + size, nullptr, false);
    if (in.is_discarded()) return 0;
    const doc::Json* list = in.is_object() ? doc::field(in, "guides") : &in;
    if (!list) return 0;
    std::vector<Guide> guides = readGuides(*list);
    wellFormed(guides);
    check(readGuides(writeGuides(guides)) == guides);
    std::vector<Guide> edited = guides;
    auto id = addGuide(edited, size % 2 == 0, double(size) * 1.5 - 40);
    check(id.has_value() && *id == nextGuideId(guides));
    wellFormed(edited);
    check(moveGuide(edited, *id, -double(size)) ||
          std::round(double(size) * 1.5 - 40) == -double(size));
    wellFormed(edited);
    check(removeGuide(edited, *id));
    check(edited.size() == guides.size());
    return 0;
}
