/*
 * Saves layers as project files in one workspace folder and reads them back ready to insert.
 * save() serialises, builds and encodes the document before it touches the workspace. read()
 * decodes the file, collects the image ids the document uses, copies each image under a new id and
 * rewrites the references, and only then deserialises the page.
 */
#include "shell/library/resource_library.h"

#include "document/file/build.h"
#include "document/file/container.h"
#include "document/file/open.h"
#include "document/ids.h"
#include "document/serialise.h"

#include <QRegularExpression>
#include <QString>

#include <unordered_map>

namespace zuv::shell {
namespace {

// Shared by collectIds and rekey, which must agree. An image held under a key not listed here
// would not be copied, and its old id would stay in the document.
constexpr const char* kImageKeys[] = {"imageId", "maskId", "sourceImageId", "textureImageId",
                                      "bitmapId"};

// Walks the whole tree and may list an id several times; read() skips the repeats.
void collectIds(const doc::Json& v, std::vector<std::string>& out) {
    if (v.is_object()) {
        for (const auto& [k, x] : v.items()) {
            for (const char* key : kImageKeys)
                if (k == key && x.is_string()) out.push_back(x.get<std::string>());
            collectIds(x, out);
        }
    } else if (v.is_array()) {
        for (const auto& x : v)
            collectIds(x, out);
    }
}

// Replaces string values under the image keys at any depth. An id without an entry in the map is
// left as it is.
void rekey(doc::Json& v, const std::unordered_map<std::string, std::string>& ids) {
    if (v.is_object()) {
        for (auto& [k, x] : v.items()) {
            bool isKey = false;
            for (const char* key : kImageKeys)
                isKey |= k == key;
            if (isKey && x.is_string()) {
                auto it = ids.find(x.get<std::string>());
                if (it != ids.end()) x = it->second;
            } else {
                rekey(x, ids);
            }
        }
    } else if (v.is_array()) {
        for (auto& x : v)
            rekey(x, ids);
    }
}

} // namespace

std::string resourceBaseName(const std::string& name) {
    QString n = QString::fromStdString(name).trimmed();
    // Removes one extension, at the end only: "Card: Blue.PNG" becomes "Card: Blue", then "Card
    // Blue" once the colon goes, while "a.png.zuv" keeps "a.png".
    n.remove(QRegularExpression(QStringLiteral("\\.(zuv|png|jpe?g|webp|svg)$"),
                                QRegularExpression::CaseInsensitiveOption));
    n.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
    // The second trim is for a cut at 80 characters that ends on a space.
    n = n.simplified().left(80).trimmed();
    return n.isEmpty() ? std::string("Resource") : n.toStdString();
}

Result<std::vector<WorkspaceEntry>> ResourceLibrary::list() {
    WorkspaceFilter filter;
    filter.folder = kResourceFolder;
    return workspace_.scanFiles(filter);
}

Result<WorkspaceEntry> ResourceLibrary::save(const doc::PageDocument& document,
                                             const doc::file::AssetMap& images,
                                             const std::string& name) {
    auto stored = doc::serialiseDocument(document);
    if (!stored) return Error{stored.error()};
    doc::file::BuildRequest request;
    request.document = std::move(stored).value();
    request.kind = "design";
    request.table = &images;
    auto built = doc::file::buildZuvFile(std::move(request));
    auto bytes = doc::file::encodeContainer(built.file);
    if (!bytes) return Error{bytes.error()};
    // Checked before the folder is created, so an oversized resource leaves the workspace
    // unchanged.
    if (int64_t(bytes->size()) > kMaxResourceBytes) return Error{kResourceTooLarge};
    if (auto made = workspace_.createFolder(kResourceFolder); !made)
        return Error{kResourceFolderFailed};
    // The piece of a new id keeps resources saved under the same name in separate files.
    const std::string fileName = resourceBaseName(name) + "-" + doc::newId().substr(0, 8) + ".zuv";
    WriteOptions options;
    options.folder = kResourceFolder;
    auto written = workspace_.writeFileBytes(fileName, bytes.value(), options);
    if (!written) return Error{kResourceWriteFailed};
    return written;
}

Result<Resource> ResourceLibrary::read(const std::string& id) {
    auto bytes = workspace_.readFileBytes(id);
    if (!bytes) return Error{bytes.error()};
    if (int64_t(bytes->size()) > kMaxResourceBytes) return Error{kResourceTooLarge};
    auto read = doc::file::readProjectFile(
        id, std::make_shared<const std::string>(std::move(bytes).value()));
    if (!read) return Error{read.error()};
    doc::Json document = read->file.document();
    const doc::Json* nodes = doc::field(document, "nodes");
    if (!nodes || !nodes->is_array() || nodes->empty()) return Error{kResourceEmpty};
    std::vector<std::string> used;
    collectIds(document, used);
    std::unordered_map<std::string, std::string> fresh;
    Resource out;
    for (const std::string& old : used) {
        // An image used by several layers gets one new id, so those layers still share it within
        // this resource.
        if (fresh.count(old)) continue;
        const doc::file::Asset* asset = read->file.assets.find(old);
        // One missing image fails the whole read, so a returned resource has every image it refers
        // to through these keys.
        if (!asset) return Error{kResourceAssetMissing};
        fresh[old] = doc::newId();
        out.images.insert(fresh[old], *asset);
    }
    // Needs the complete map, and must come before the deserialising, which takes the JSON over.
    rekey(document, fresh);
    auto page = doc::deserialiseDocument(std::move(document));
    if (!page) return Error{page.error()};
    out.document = std::move(page).value();
    return out;
}

} // namespace zuv::shell
