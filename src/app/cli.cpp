/*
 * Decides from the first argument whether the process answers a command and exits or goes on to
 * open the editor. An exit code in the result means the work is done; an empty result means there
 * were no arguments or the first one names a project file. Normalising is done here, while the
 * larger commands receive the full argument list and both streams.
 */
#include "cli.h"

#include "cli_commands.h"
#include "cli_render.h"
#include "page_source.h"
#include "safe_write.h"

#include "document/ascii.h"
#include "document/serialise.h"
#include "host/app_identity.h"

#include <filesystem>
#include <iostream>

namespace zuv::app {

namespace {

// Input that cannot be read or serialised gives 2 and a wrong call gives 64; normalise keeps 1 for
// output it could not write.
constexpr int kBadInput = 2;
constexpr int kUsage = 64;

// Reading and serialising both finish before outPath is touched, so bad input leaves an existing
// output as it was.
int normalise(const std::string& inPath, const std::string& outPath, std::ostream& err) {
    auto page = readPageDocumentFile(inPath);
    if (!page.ok()) {
        err << page.error() << "\n";
        return kBadInput;
    }
    auto stored = doc::serialiseDocument(page.value());
    if (!stored.ok()) {
        err << stored.error() << "\n";
        return kBadInput;
    }
    // With the replace handler, invalid UTF-8 in a string is written as U+FFFD; the default
    // handler would throw.
    std::string written = stored.value().dump(2, ' ', false, doc::Json::error_handler_t::replace);
    written.push_back('\n');
    // An empty string from safeWriteFile means success; otherwise it holds the reason.
    if (std::string e = safeWriteFile(outPath, written); !e.empty()) {
        err << "cannot write " << outPath << ": " << e << "\n";
        return 1;
    }
    return 0;
}

// An existing file, or a name with the project extension: the editor reports a project
// file it cannot open itself.
bool namesProjectFile(const std::string& arg) {
    // The error_code overload answers false on a failed lookup instead of throwing. A missing
    // "a.zuv" still counts by its extension.
    std::error_code error;
    return doc::endsWithNoCase(arg, ".zuv") || std::filesystem::is_regular_file(arg, error);
}

// The caller picks the stream: requested help goes to out, a wrong call to err.
void usage(std::ostream& err) {
    err << "usage: zuv-create [FILE.zuv ...] | --version | normalise IN.json OUT.json\n"
           "       zuv-create query FILE [--page N] (--rect X Y W H | --point X Y) [--engine]\n"
           "       zuv-create info FILE | convert IN OUT(.zuv|.json|.zip)\n"
           "       zuv-create convert IN.svg OUT.zuv\n"
           "       zuv-create render FILE --out OUT.png [--page N] [--scale S]\n"
           "       zuv-create render IN.svg --out OUT.png [--scale S]\n"
           "       zuv-create layout IN.json OUT.json [--resize ID X Y W H]...\n"
           "       zuv-create export FILE --out OUT [--format png|jpeg|webp|svg|pdf] [--page N]\n"
           "         [--range frame|selection|slices] [--ids ID,ID...] [--scale S] [--quality Q]\n"
           "         [--transparent]\n";
}

} // namespace

std::optional<int> runCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                  std::ostream& err) {
    // Must come before args[0] is read.
    if (args.empty()) return std::nullopt;
    const std::string& command = args[0];
    if (command == "--version") {
        out << host::appIdentity().version << "\n";
        return 0;
    }
    if (command == "--help" || command == "-h") {
        usage(out);
        return 0;
    }
    if (command == "normalise") {
        // The command word is counted too, so two paths make three.
        if (args.size() != 3) {
            usage(err);
            return kUsage;
        }
        return normalise(args[1], args[2], err);
    }
    if (command == "query") return runQuery(args, out, err);
    if (command == "info") return runInfo(args, out, err);
    if (command == "convert") return runConvert(args, out, err);
    if (command == "render") return runRender(args, out, err);
    if (command == "layout") return runLayout(args, out, err);
    if (command == "export") return runExportCommand(args, out, err);
    // Only project files open the editor; any other word (an option or command we do not
    // know, perhaps one a newer version has) is answered with the usage, not a window.
    if (command.rfind("-", 0) == 0 || !namesProjectFile(command)) {
        // The dash is tested first, so "-a.zuv" ends here despite its extension.
        usage(err);
        return kUsage;
    }
    // Only the first word was checked. A project file named "info" runs the command instead, but
    // "./info" gets here.
    return std::nullopt; // paths: the editor opens with them pending
}

} // namespace zuv::app
