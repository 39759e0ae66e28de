/*
 * Turns builder options and patches into validated modifier records and puts them into a copy of
 * the document. Adding and updating read the stored list through storedList, build one candidate
 * record, validate it against its target node, and then validate the whole new list, because some
 * clashes only show between records or against node ids. Removing skips that validation and edits
 * the raw list. A successful change ends in withList, while an update or removal with nothing to
 * change hands back the input document.
 */
#include "modifier_edits.h"

#include "header_edit.h"
#include "modifier_validation.h"

namespace zuv::doc {

namespace {

const char* kInvalidDocument = "Invalid engine or document provided";

std::string inQuotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

const char* typeLabel(ModifierType type) {
    switch (type) {
    case ModifierType::Grid:
        return "Grid";
    case ModifierType::Circular:
        return "Circular";
    case ModifierType::Linear:
        break;
    }
    return "Linear";
}

// `patch` over `base`; a `step` object merges key by key so a partial step keeps the rest.
Json overlay(Json base, const Json& patch) {
    if (!patch.is_object()) return base;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        // Indexing a missing key would insert a null, so the pointer is only taken when the key
        // exists.
        Json* current = base.contains(it.key()) ? &base[it.key()] : nullptr;
        // A stored step of (50, 0, 0) patched with {x: 80} becomes (80, 0, 0). If either side is
        // not an object the new value simply replaces the old one, and validation judges the
        // result.
        if (it.key() == "step" && current && current->is_object() && it.value().is_object()) {
            for (auto s = it.value().begin(); s != it.value().end(); ++s)
                (*current)[s.key()] = s.value();
        } else {
            base[it.key()] = it.value();
        }
    }
    return base;
}

// Layers the record from weakest to strongest: general defaults, then the type's `shape` defaults,
// then the caller's options. Options may therefore replace `id`, `enabled` and any shape field.
Json buildRecord(ModifierType type, std::string_view targetId, const Json& options, Json shape) {
    Json record = Json::object();
    record["id"] = newModifierId(type);
    record["type"] = modifierTypeName(type);
    record["targetId"] = std::string(targetId);
    record["enabled"] = true;
    for (auto it = shape.begin(); it != shape.end(); ++it)
        record[it.key()] = it.value();
    record = overlay(std::move(record), options);
    // Written a second time because the options may carry these two keys, and the type and target
    // passed as arguments must win.
    record["type"] = modifierTypeName(type);
    record["targetId"] = std::string(targetId);
    return record;
}

// The stored list, validated; absent means empty.
Result<Json> storedList(const PageDocument& doc) {
    // An evaluated frame already holds copies as nodes, so its modifiers must not be edited or
    // expanded again.
    if (isTrue(doc.header, "isEvaluatedFrame")) return Error{kInvalidDocument};
    const Json* list = field(doc.header, "modifiers");
    if (!list) return Json::array();
    // The validated list is a normalised copy with trimmed ids, which lets the callers compare ids
    // and targets directly.
    return validateModifiers(*list, doc.nodes);
}

PageDocument withList(const PageDocument& doc, Json list) {
    if (list.empty()) return anim::withHeaderField(doc, "modifiers", std::nullopt);
    return anim::withHeaderField(doc, "modifiers", std::move(list));
}

// Returns the first match, or -1. The stored id is trimmed here because removal passes the raw
// list; `id` must arrive already trimmed.
int indexOfModifier(const Json& list, std::string_view id) {
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string* s = stringField(list[i], "id");
        if (s && trimmed(*s) == id) return int(i);
    }
    return -1;
}

// Checks run from the stored list to the target, the options, the new record and finally the
// combined list, so the first failing stage decides the message.
Result<PageDocument> addModifier(const PageDocument& doc, ModifierType type,
                                 std::string_view targetId, const Json& options) {
    auto list = storedList(doc);
    if (!list) return Error{list.error()};
    std::string target = trimmed(targetId);
    const Node* node = target.empty() ? nullptr : doc.find(target);
    if (!node) return Error{"Target node not found: " + inQuotes(target)};
    // Null is let through and acts like an empty object, since overlay ignores a patch that is not
    // an object.
    if (!options.is_object() && !options.is_null())
        return Error{"Modifier configuration must be an object"};

    Json built = type == ModifierType::Linear ? createLinearArrayModifier(target, options)
                 : type == ModifierType::Grid ? createGridArrayModifier(target, options)
                                              : createCircularArrayModifier(target, options);
    // Validation also trims an id supplied in the options, so the duplicate check below compares
    // like with like.
    auto record = validateModifier(built, node);
    if (!record) return Error{record.error()};

    // This reference points into `record`, so it must not be used once the record has been moved
    // into the list.
    const std::string& id = record.value()["id"].get_ref<const std::string&>();
    if (indexOfModifier(list.value(), id) >= 0)
        return Error{"Modifier with id " + inQuotes(id) + " already exists"};
    // A node carries at most one modifier, whatever the types. Testing it here, before the list
    // validation, lets the message name the type already present; parsing that type cannot fail
    // because storedList accepted it.
    for (const Json& m : list.value())
        if (const std::string* t = stringField(m, "targetId"); t && *t == target)
            return Error{std::string(typeLabel(*parseModifierType(field(m, "type")))) +
                         " array modifier already exists on target " + inQuotes(target)};
    Json next = list.value();
    next.push_back(std::move(record).value());
    // Catches what the earlier checks cannot see: copy ids that match existing nodes. Target "a"
    // with modifier "m" and count 3 claims "a__arr_m_s1" and "a__arr_m_s2", so a node with either
    // id makes the addition fail.
    auto checked = validateModifiers(next, doc.nodes);
    if (!checked) return Error{checked.error()};
    return withList(doc, std::move(checked).value());
}

// The type a caller insists on; `Any` accepts whatever type is stored.
enum class Expect { Any, Grid, Circular };

// Merges the patch over the stored record and validates the merged result, so a patch is judged by
// the complete modifier it produces, not by its own keys alone.
Result<PageDocument> updateModifier(const PageDocument& doc, std::string_view modifierId,
                                    const Json& patch, Expect expect) {
    std::string id = trimmed(modifierId);
    if (id.empty()) return Error{"modifierId must be a non-empty string"};
    auto list = storedList(doc);
    if (!list) return Error{list.error()};
    int i = indexOfModifier(list.value(), id);
    if (i < 0) return Error{"Modifier not found: " + inQuotes(id)};
    const Json& current = list.value()[size_t(i)];
    ModifierType type = *parseModifierType(field(current, "type"));
    if (expect == Expect::Grid && type != ModifierType::Grid)
        return Error{"Modifier " + inQuotes(id) + " is not a grid array modifier (type: " +
                     inQuotes(modifierTypeName(type)) + ")"};
    if (expect == Expect::Circular) {
        if (type != ModifierType::Circular)
            return Error{"Modifier " + inQuotes(id) + " is not a circular array"};
        // Collects all refused keys, so a circular patch with both `rows` and `step` names both.
        // It has to run before validateModifierPatch, which stops at the first one. A patch that
        // is not an object is left for that call to refuse.
        if (patch.is_object()) {
            std::string refused;
            for (auto it = patch.begin(); it != patch.end(); ++it)
                if (!modifierPatchKeyAllowed(type, it.key()))
                    refused += (refused.empty() ? "" : ", ") + it.key();
            if (!refused.empty()) return Error{"Circular array does not support: " + refused};
        }
    }
    // The permitted keys leave out `id`, `type` and `targetId`, so an update cannot rename a
    // modifier, change its kind or move it to another node.
    if (auto ok = validateModifierPatch(type, patch); !ok) return Error{ok.error()};

    const std::string* target = stringField(current, "targetId");
    const Node* node = target ? doc.find(*target) : nullptr;
    auto record = validateModifier(overlay(current, patch), node);
    if (!record) return Error{record.error()};
    // Both sides are normalised, so equality means the patch had no effect. The input is returned
    // as it was, and the normalised list is not written back.
    if (record.value() == current) return doc;
    Json next = list.value();
    // Replacing at the same index keeps the order of the list.
    next[size_t(i)] = std::move(record).value();
    auto checked = validateModifiers(next, doc.nodes);
    if (!checked) return Error{checked.error()};
    return withList(doc, std::move(checked).value());
}

} // namespace

// The nested braces become JSON objects because each inner pair starts with a string. The count
// includes the source, so the default of 2 gives one copy, offset by 50 in x.
Json createLinearArrayModifier(std::string_view targetId, const Json& options) {
    return buildRecord(ModifierType::Linear, targetId, options,
                       {{"count", 2}, {"step", {{"x", 50}, {"y", 0}, {"z", 0}}}});
}

Json createGridArrayModifier(std::string_view targetId, const Json& options) {
    return buildRecord(
        ModifierType::Grid, targetId, options,
        {{"rows", 2}, {"cols", 2}, {"layers", 1}, {"step", {{"x", 50}, {"y", 50}, {"z", 0}}}});
}

Json createCircularArrayModifier(std::string_view targetId, const Json& options) {
    return buildRecord(ModifierType::Circular, targetId, options,
                       {{"count", 2}, {"radius", 100}, {"startAngle", 0}, {"arcSpan", 360}});
}

Result<PageDocument> addLinearArrayModifier(const PageDocument& doc, std::string_view targetId,
                                            const Json& options) {
    return addModifier(doc, ModifierType::Linear, targetId, options);
}

Result<PageDocument> addGridArrayModifier(const PageDocument& doc, std::string_view targetId,
                                          const Json& options) {
    return addModifier(doc, ModifierType::Grid, targetId, options);
}

Result<PageDocument> addCircularArrayModifier(const PageDocument& doc, std::string_view targetId,
                                              const Json& options) {
    return addModifier(doc, ModifierType::Circular, targetId, options);
}

Result<PageDocument> updateArrayModifier(const PageDocument& doc, std::string_view modifierId,
                                         const Json& patch) {
    return updateModifier(doc, modifierId, patch, Expect::Any);
}

Result<PageDocument> updateGridArrayModifier(const PageDocument& doc, std::string_view modifierId,
                                             const Json& patch) {
    return updateModifier(doc, modifierId, patch, Expect::Grid);
}

Result<PageDocument> updateCircularArrayModifier(const PageDocument& doc,
                                                 std::string_view modifierId, const Json& patch) {
    return updateModifier(doc, modifierId, patch, Expect::Circular);
}

namespace {

// Works on the stored list as it is, so a broken modifier can still be removed.
Result<PageDocument> removeModifier(const PageDocument& doc, std::string_view modifierId,
                                    bool circularOnly) {
    std::string id = trimmed(modifierId);
    if (id.empty()) return Error{"modifierId must be a non-empty string"};
    if (isTrue(doc.header, "isEvaluatedFrame")) return Error{kInvalidDocument};
    const Json* list = field(doc.header, "modifiers");
    if (list && !list->is_array()) return Error{"doc.modifiers must be an array"};
    // A missing list and an unknown id both give -1 and share the handling below.
    int i = list ? indexOfModifier(*list, id) : -1;
    if (i < 0) {
        if (circularOnly) return Error{"Modifier not found: " + inQuotes(id)};
        return doc;
    }
    // An unreadable type gives an empty optional, which differs from Circular, so such a record is
    // refused here but can still go through removeArrayModifier.
    if (circularOnly &&
        parseModifierType(field((*list)[size_t(i)], "type")) != ModifierType::Circular)
        return Error{"Modifier " + inQuotes(id) + " is not a circular array"};
    Json next = *list;
    // Erases one entry only; if a raw list repeats an id, the later ones stay. The remaining
    // records keep their stored form.
    next.erase(next.begin() + i);
    return withList(doc, std::move(next));
}

} // namespace

Result<PageDocument> removeArrayModifier(const PageDocument& doc, std::string_view modifierId) {
    return removeModifier(doc, modifierId, false);
}

Result<PageDocument> removeCircularArrayModifier(const PageDocument& doc,
                                                 std::string_view modifierId) {
    return removeModifier(doc, modifierId, true);
}

} // namespace zuv::doc
