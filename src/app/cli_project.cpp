// `info` and `convert`: project files (.zuv in either form, .zip snapshots) from the
// command line.

#include "cli_commands.h"
#include "cli_render.h"

#include "document/ascii.h"

#include "page_source.h"
#include "safe_write.h"

#include "document/file/container.h"
#include "document/file/open.h"
#include "document/file/snapshot.h"
#include "host/app_identity.h"
#include "host/safe_write.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace zuv::app {

using doc::endsWithNoCase;
namespace {

namespace file = doc::file;
using doc::Json;

// The error text of a failed read, on one line.
std::shared_ptr<const std::string> readBytes(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is read at once, before another call can change it.
        error = path + ": " + host::osErrorText(errno);
        return nullptr;
    }
    auto bytes = std::make_shared<std::string>();
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg answers -1 on failure, and the test keeps that from being cast to a huge size. An
    // empty file keeps an empty buffer, which is not an error.
    if (size > 0) bytes->resize(static_cast<std::size_t>(size));
    in.read(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Fewer bytes than measured is a failure too, so a partly read file is not passed on.
    if (in.bad() || in.gcount() != static_cast<std::streamsize>(bytes->size())) {
        error = path + ": read failed";
        return nullptr;
    }
    return bytes;
}

const char* formName(file::FileForm form) {
    switch (form) {
    case file::FileForm::Container:
        return "container";
    case file::FileForm::JsonText:
        return "json";
    case file::FileForm::Snapshot:
        return "snapshot";
    }
    return "";
}

// A null page, a missing `nodes` and a `nodes` that is not an array all count as 0.
std::size_t storedNodeCount(const Json* pageDocument) {
    const Json* nodes = pageDocument ? doc::field(*pageDocument, "nodes") : nullptr;
    return nodes && nodes->is_array() ? nodes->size() : 0;
}

// Gives null instead of leaving the value out, so every page listed has an `id` key.
Json stringOrNull(const Json& record, std::string_view key) {
    const std::string* s = doc::stringField(record, key);
    return s ? Json(*s) : Json(nullptr);
}

// Pages as stored: ids as written (null when absent), labels as the editor shows them,
// nodes counted before any repair.
Json describe(const file::ReadResult& read) {
    const file::ProjectFile& f = read.file;
    const Json& document = f.document();
    Json pages = Json::array();
    if (const Json* list = doc::field(document, "pages"); list && list->is_array()) {
        int index = 0;
        for (const Json& entry : *list) {
            // `document` is tried when `sceneDoc` is absent or is not an object.
            const Json* page = doc::field(entry, "sceneDoc");
            if (!page || !page->is_object()) page = doc::field(entry, "document");
            pages.push_back({{"id", stringOrNull(entry, "id")},
                             {"label", doc::pageEntryLabel(entry, index++)},
                             {"nodeCount", storedNodeCount(page)}});
        }
    } else {
        // Without a `pages` array the document is itself the only page: its id is null and its own
        // nodes are counted.
        pages.push_back({{"id", nullptr},
                         {"label", doc::pageEntryLabel(Json::object(), 0)},
                         {"nodeCount", storedNodeCount(&document)}});
    }
    // Starts from the first page, whose id may be null; an empty `pages` array gives null.
    Json focused = pages.empty() ? Json(nullptr) : pages.front()["id"];
    // `editingNodeId` counts only when it equals the id of a listed page, so one that names no
    // page leaves the first page focused.
    if (const std::string* editing = doc::stringField(document, "editingNodeId")) {
        for (const Json& page : pages)
            if (page["id"] == *editing) focused = *editing;
    }
    Json assets = Json::array();
    for (const auto& [id, asset] : f.assets)
        assets.push_back({{"id", id}, {"mime", asset.mime}, {"byteLength", asset.bytes.size()}});

    Json info = Json::object();
    info["name"] = read.name;
    info["form"] = formName(read.form);
    info["format"] = f.record["format"];
    info["version"] = f.version();
    info["kind"] = f.kind();
    info["pages"] = std::move(pages);
    info["focusedPage"] = std::move(focused);
    info["assets"] = std::move(assets);
    info["preview"] = f.preview
                          ? Json{{"mime", f.preview->mime}, {"byteLength", f.preview->bytes.size()}}
                          : Json(nullptr);
    return info;
}

// The ending of OUT alone decides the form, whatever form was read: a .json project is written as
// a container when OUT ends in .zuv, in capitals or not.
Result<std::string> encodeFor(const std::string& outPath, const file::ReadResult& read) {
    if (endsWithNoCase(outPath, ".zuv")) return file::encodeContainer(read.file);
    if (endsWithNoCase(outPath, ".json")) return file::writeJsonForm(read.file, 2) + "\n";
    if (endsWithNoCase(outPath, ".zip")) {
        return file::buildSnapshot(
            read.file, {read.name, std::string(host::appIdentity().version), std::string()});
    }
    // runConvert turns other endings away before it reads anything, so this answer only backs up
    // that check.
    return Error{"unsupported output type: " + outPath + " (use .zuv, .json or .zip)"};
}

// Gives both commands the same result type for an SVG and for a stored project, so neither has to
// tell them apart afterwards.
Result<file::ReadResult> readProject(const std::string& path) {
    if (io::svg::isSvgFileName(path)) {
        // An SVG becomes the one-page project that opening it in the editor makes.
        auto svg = readSvgProject(path);
        if (!svg) return Error{svg.error()};
        std::string name = std::filesystem::path(path).stem().string() + ".zuv";
        // "logo.svg" is thus described by `info` with the name "logo.zuv" and the form "json".
        return file::ReadResult{std::move(svg.value().file), name, file::FileForm::JsonText, nullptr};
    }
    std::string error;
    auto bytes = readBytes(path, error);
    if (!bytes) return Error{error};
    // Hands over the bytes together with the path, and a failure to understand them comes back as
    // an error like a failed read.
    return file::readProjectFile(path, std::move(bytes));
}

} // namespace

int runInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: zuv-create info FILE\n";
        return kUsageStatus;
    }
    auto read = readProject(args[1]);
    if (!read) {
        err << read.error() << "\n";
        return kBadInputStatus;
    }
    out << describe(read.value()).dump(2) << "\n";
    return 0;
}

int runConvert(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
    // Has to precede readProject, since the text of an SVG is measured while it is imported.
    if (args.size() == 3 && io::svg::isSvgFileName(args[1])) ensureHeadlessGui(); // text measures
    if (args.size() != 3) {
        err << "usage: zuv-create convert IN OUT(.zuv|.json|.zip)\n";
        return kUsageStatus;
    }
    const std::string& outPath = args[2];
    // Checked before IN is opened, so a wrong ending is an argument error with status 64, even
    // when IN does not exist.
    if (!endsWithNoCase(outPath, ".zuv") && !endsWithNoCase(outPath, ".json") &&
        !endsWithNoCase(outPath, ".zip")) {
        err << "unsupported output type: " << outPath << " (use .zuv, .json or .zip)\n";
        return kUsageStatus;
    }
    auto read = readProject(args[1]);
    if (!read) {
        err << read.error() << "\n";
        return kBadInputStatus;
    }
    auto encoded = encodeFor(outPath, read.value());
    if (!encoded) {
        err << encoded.error() << "\n";
        return kBadInputStatus;
    }
    // The whole output is encoded by now, so a failed read or encoding has left OUT alone. Success
    // prints nothing.
    if (std::string e = safeWriteFile(outPath, encoded.value()); !e.empty()) {
        err << "cannot write " << outPath << ": " << e << "\n";
        return 1;
    }
    return 0;
}

} // namespace zuv::app
