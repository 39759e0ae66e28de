// `zuv-create query FILE [--page N] (--rect X Y W H | --point X Y) [--engine]`: the ids the
// spatial index answers for one page, as a JSON array on standard output.

#include "cli_commands.h"
#include "page_source.h"

#include "engine/hit/page_query.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace zuv::app {

namespace {

// The whole text must be one finite number. "12px" fails because end stops at the p, "1e999"
// because strtod sets errno, and "inf" and "nan" parse but are not finite. errno is cleared first
// because strtod does not reset it on success.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
}

// Reads `count` numbers after args[i]; false when any is missing or not a finite number.
bool takeNumbers(const std::vector<std::string>& args, size_t& i, double* out, size_t count) {
    // Here i is still at the option. For "query f --rect 1 2 3 4", i is 2 and 2 + 4 = 6 is below
    // the size of 7. With one number missing the size is 6 and the call fails.
    if (i + count >= args.size()) return false;
    for (size_t k = 0; k < count; ++k)
        if (!parseNumber(args[i + 1 + k], out[k])) return false;
    // Leaves i on the last number, so the step of the caller's loop goes on to the next argument.
    i += count;
    return true;
}

} // namespace

int runQuery(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto usage = [&err] {
        err << "usage: zuv-create query FILE [--page N] (--rect X Y W H | --point X Y) "
               "[--engine]\n";
        return kUsageStatus;
    };
    if (args.size() < 2) return usage();
    std::string file;
    std::optional<std::string> page;
    engine::PageQuery query;
    bool useEngine = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--engine") {
            useEngine = true;
        } else if (a == "--page") {
            if (i + 1 >= args.size()) return usage();
            // The next argument is taken as it stands, even if it looks like an option. A repeated
            // --page replaces the earlier one, unlike --rect and --point, which may appear once.
            page = args[++i];
        } else if (a == "--rect") {
            double v[4];
            if (query.rect || !takeNumbers(args, i, v, 4)) return usage();
            query.rect = doc::Rect{v[0], v[1], v[2], v[3]};
        } else if (a == "--point") {
            double v[2];
            if (query.point || !takeNumbers(args, i, v, 2)) return usage();
            query.point = doc::Point{v[0], v[1]};
        } else if (a.rfind("--", 0) == 0 || !file.empty()) {
            return usage();
        } else {
            file = a;
        }
    }
    if (file.empty()) return usage();
    // Equal flags mean both targets or neither were given, and the query needs exactly one. The
    // test comes before loadPage, so this mistake is reported without opening the file.
    if (query.rect.has_value() == query.point.has_value()) {
        err << engine::kPageQueryTarget << "\n";
        return kUsageStatus;
    }
    auto doc = loadPage(file, page);
    if (!doc) {
        err << doc.error() << "\n";
        return kBadInputStatus;
    }
    auto ids = engine::queryPage(doc->page, useEngine, query);
    if (!ids) {
        err << ids.error() << "\n";
        return kBadInputStatus;
    }
    out << doc::Json(ids.value()).dump() << "\n";
    return 0;
}

} // namespace zuv::app
