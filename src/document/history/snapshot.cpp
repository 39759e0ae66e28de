/*
 * Compares history snapshots, checks that they carry the fields they need, and converts them to
 * and from JSON. Reading parses the text, validates the record and only then builds the document
 * and selection; writing produces the same keys. Both validators collect every missing field they
 * find into one contractError message.
 */
#include "snapshot.h"

#include "document/serialise.h"

namespace zuv::doc::history {

namespace {

// Two absent selections are equal, but an absent one never equals a present one. The extra fields
// take no part in the comparison.
bool samePixelSelection(const PixelSelectionPtr& a, const PixelSelectionPtr& b) {
    if (!a || !b) return !a && !b;
    if (a == b) return true;
    return a->contoursRef == b->contoursRef && a->mode == b->mode && a->inverted == b->inverted;
}

// Missing doc.width and doc.height give the prefix followed by " missing: doc.width, doc.height".
std::string contractError(const std::vector<std::string>& missing) {
    std::string out = kSnapshotContractPrefix;
    out += " missing:";
    for (size_t i = 0; i < missing.size(); ++i) out += (i ? ", " : " ") + missing[i];
    return out;
}

void requireHeader(const Json& doc, std::vector<std::string>& missing) {
    for (const char* key : {"version", "width", "height", "backgroundColor"})
        if (!field(doc, key)) missing.push_back(std::string("doc.") + key);
}

Json pixelSelectionJson(const PixelSelectionPtr& p) {
    if (!p) return nullptr;
    // The extra keys go in first, so the three known fields overwrite any of the same name.
    Json out = p->extra.is_object() ? p->extra : Json::object();
    out["contoursRef"] = p->contoursRef;
    out["mode"] = p->mode;
    out["inverted"] = p->inverted;
    return out;
}

// Anything but an object, including the null written for no selection, reads as no selection.
PixelSelectionPtr readPixelSelection(const Json* v) {
    if (!v || !v->is_object()) return nullptr;
    auto p = std::make_shared<PixelSelection>();
    p->extra = *v;
    if (const std::string* s = stringField(*v, "contoursRef")) p->contoursRef = *s;
    if (const std::string* s = stringField(*v, "mode")) p->mode = *s;
    p->inverted = isTrue(*v, "inverted");
    // The known keys are erased from the copy, so extra holds just the keys without a field of
    // their own and they can be written back unchanged.
    for (const char* key : {"contoursRef", "mode", "inverted"}) p->extra.erase(key);
    return p;
}

} // namespace

// Documents are compared by pointer, so an equal copy counts as different. The order of
// selectedIds matters, and selectedGroupId is left out: a change of group alone makes no
// difference.
bool sameSnapshot(const Snapshot& a, const Snapshot& b) {
    return a.doc == b.doc && a.selectedIds == b.selectedIds &&
           samePixelSelection(a.pixelSelection, b.pixelSelection);
}

// Checks a snapshot in memory, where a null pixelSelection is valid and is therefore not reported.
Result<bool> validateSnapshot(const Snapshot& s) {
    std::vector<std::string> missing;
    if (!s.doc)
        missing.push_back("doc");
    else
        requireHeader(s.doc->header, missing);
    if (!missing.empty()) return Error{contractError(missing)};
    return true;
}

Result<bool> validateSnapshotRecord(const Json& record) {
    std::vector<std::string> missing;
    if (!record.is_object()) return Error{contractError({"doc", "pixelSelection"})};
    const Json* doc = field(record, "doc");
    if (!doc) missing.push_back("doc");
    if (!field(record, "pixelSelection")) missing.push_back("pixelSelection");
    // The inner fields are checked only when doc exists, so a record without it reports "doc" once
    // and not each field inside it.
    if (doc) {
        requireHeader(*doc, missing);
        const Json* nodes = field(*doc, "nodes");
        if (!nodes || !nodes->is_array()) missing.push_back("doc.nodes");
    }
    if (!missing.empty()) return Error{contractError(missing)};
    return true;
}

Result<Snapshot> snapshotFromJson(std::string_view text) {
    // Exceptions are turned off for the parse, so malformed text arrives as a discarded value and
    // becomes an error result.
    Json record = Json::parse(text, nullptr, false);
    if (record.is_discarded()) return Error{"snapshot-unreadable"};
    auto valid = validateSnapshotRecord(record);
    if (!valid) return Error{valid.error()};
    // Validation has to come first: on a record without the key, this operator[] would insert a
    // null document. Moving doc out leaves the other keys readable below.
    auto doc = deserialiseDocument(std::move(record["doc"]));
    if (!doc) return Error{doc.error()};
    Snapshot s;
    s.doc = std::make_shared<const PageDocument>(std::move(doc).value());
    s.pixelSelection = readPixelSelection(field(record, "pixelSelection"));
    // The selection is optional: a missing or non-array selectedIds gives an empty list, and
    // entries that are not strings are skipped.
    if (const Json* ids = field(record, "selectedIds"); ids && ids->is_array())
        for (const Json& id : *ids)
            if (id.is_string()) s.selectedIds.push_back(id.get<std::string>());
    if (const std::string* g = stringField(record, "selectedGroupId")) s.selectedGroupId = *g;
    return s;
}

Result<Json> snapshotToJson(const Snapshot& s) {
    if (!s.doc) return Error{contractError({"doc"})};
    auto doc = serialiseDocument(*s.doc);
    if (!doc) return Error{doc.error()};
    Json out = {{"doc", std::move(doc).value()},
                {"pixelSelection", pixelSelectionJson(s.pixelSelection)},
                {"selectedIds", s.selectedIds}};
    if (s.selectedGroupId) out["selectedGroupId"] = *s.selectedGroupId;
    return out;
}

} // namespace zuv::doc::history
