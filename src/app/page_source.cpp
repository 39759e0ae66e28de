#include "page_source.h"

#include "document/serialise.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace zuv::app {

namespace {

const doc::Json* pageDocumentOf(const doc::Json& entry) {
    if (const doc::Json* scene = doc::field(entry, "sceneDoc"); scene && scene->is_object())
        return scene;
    if (const doc::Json* inner = doc::field(entry, "document"); inner && inner->is_object())
        return inner;
    return nullptr;
}

std::optional<size_t> pageNumber(const std::string& text) {
    size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n == 0) return std::nullopt;
    return n - 1;
}

} // namespace

Result<doc::PageDocument> pageFromRecord(doc::Json record, const std::optional<std::string>& page) {
    // A project record carries its design document under `document`.
    if (record.is_object() && !record.contains("nodes") && !record.contains("pages")) {
        if (doc::Json* inner = record.contains("document") ? &record["document"] : nullptr;
            inner && inner->is_object()) {
            doc::Json moved = std::move(*inner);
            record = std::move(moved);
        }
    }
    const doc::Json* pages = doc::field(record, "pages");
    if (!pages || !pages->is_array() || pages->empty()) {
        // A single page: only its own id or number 1 names it.
        const std::string* id = doc::stringField(record, "canvasId");
        if (page && *page != "1" && !(id && *id == *page)) return Error{kPageNotFound};
        return doc::deserialiseDocument(std::move(record));
    }
    std::string wanted;
    if (page)
        wanted = *page;
    else if (const std::string* focused = doc::stringField(record, "editingNodeId"))
        wanted = *focused;
    const doc::Json* chosen = nullptr;
    for (const doc::Json& entry : *pages)
        if (const std::string* id = doc::stringField(entry, "id"); id && *id == wanted)
            chosen = &entry;
    if (!chosen && page)
        if (auto index = pageNumber(*page); index && *index < pages->size())
            chosen = &(*pages)[*index];
    if (!chosen && page) return Error{kPageNotFound};
    if (!chosen) chosen = &pages->front();
    const doc::Json* scene = pageDocumentOf(*chosen);
    if (!scene) return Error{doc::kDocumentUnreadable};
    return doc::deserialiseDocument(*scene);
}

Result<doc::PageDocument> loadPage(const std::string& path,
                                   const std::optional<std::string>& page) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot read " + path};
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return Error{"cannot read " + path};
    doc::Json data = doc::Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (data.is_discarded()) return Error{"not JSON: " + path};
    return pageFromRecord(std::move(data), page);
}

} // namespace zuv::app
