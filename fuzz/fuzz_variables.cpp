// Arbitrary bytes read as JSON and fed as `variablesV2`, `colorVariables`, `styles`,
// `designSystem` and nodes with bindings through the variables and styles readers and
// edits. Normalisers must be idempotent, the cached resolver must agree with a plain chain
// walk, and applying styles then variables twice must change nothing the second time.
#include "document/variables/collections.h"
#include "document/variables/design_system.h"
#include "document/variables/resolve.h"
#include "document/variables/style_edits.h"
#include "document/variables/styles.h"
#include "document/variables/variable_edits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zuv::doc;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

const Json* get(const Json& in, const char* key) {
    return field(in, key);
}

// Builds a page with a fixed header around the fuzzed parts. The variables come in already
// normalised, while styles are copied as found. Records for which Node::make gives null are
// skipped, so the page can hold fewer nodes than the input list.
PageDocument pageFrom(const Json& in, const Json& variables) {
    PageDocument doc;
    doc.header = {{"version", 2}, {"width", 100}, {"height", 100}, {"variablesV2", variables}};
    if (const Json* s = get(in, "styles")) doc.header["styles"] = *s;
    if (const Json* list = get(in, "nodes"); list && list->is_array())
        for (const Json& rec : *list)
            if (NodePtr n = Node::make(rec)) doc.nodes.push_back(std::move(n));
    return doc;
}

// Compares the node pointers, not what they point to. A pass that has nothing to change must hand
// back the very same nodes, so even an equal copy fails here.
void samePointers(const PageDocument& a, const PageDocument& b) {
    check(a.nodes.size() == b.nodes.size());
    for (size_t i = 0; i < a.nodes.size(); ++i)
        check(a.nodes[i] == b.nodes[i]);
}

// Runs each edit on the same starting document, so one edit's result never feeds the next and a
// failure points at a single call. The ids come from the first node, collection and variable, with
// "none" where there is no such entry.
void exerciseEdits(const PageDocument& doc, const Json& variables) {
    const Json& cols = variables["collections"];
    std::string nodeId = doc.nodes.empty() ? "none" : doc.nodes[0]->id();
    std::string collectionId = cols.empty() ? "none" : cols[0]["id"].get<std::string>();
    std::string variableId = "none";
    if (!cols.empty() && !cols[0]["variables"].empty())
        variableId = cols[0]["variables"][0]["id"].get<std::string>();
    // An edit may refuse its arguments, and that is accepted. When it succeeds, it may change
    // nodes but must not add or drop one.
    auto keepsNodes = [&](const zuv::Result<PageDocument>& r) {
        if (r.ok()) check(r->nodes.size() == doc.nodes.size());
    };
    for (const BindingField& b : kVariableBindings)
        keepsNodes(bindVariable(doc, nodeId, variableId, b.property));
    keepsNodes(addVariableMode(doc, collectionId, Json::object()));
    keepsNodes(deleteVariableMode(doc, collectionId, "mode:default"));
    keepsNodes(updateVariableValue(doc, variableId, "#abcdef"));
    keepsNodes(deleteVariable(doc, variableId));
    keepsNodes(deleteVariableCollection(doc, collectionId));
    keepsNodes(addColorVariable(doc, {{"name", "Ink"}, {"value", "#123456"}}));
    keepsNodes(bindColorVariable(doc, nodeId, variableId));
    // This is the one chain among the edits: create, apply, delete, each on the document of the
    // step before. Creation may fail, but once a style exists, applying it to the same node and
    // deleting it must both succeed.
    for (const char* type : {"paint", "text", "effect"}) {
        auto created = createStyle(doc, type, {{"nodeId", nodeId}});
        if (!created.ok()) continue;
        auto applied = applyStyle(created->document, nodeId, type, created->styleId);
        check(applied.ok());
        auto deleted = deleteStyle(applied.value(), created->styleId);
        check(deleted.ok());
        const Json* ids = deleted->nodes[0]->get("styleIds");
        // Passes when the node has no styleIds, no entry for this type, or an entry with another
        // id. Only a reference to the style just deleted fails.
        check(!ids || !ids->contains(std::string(styleIdKey(*parseStyleType(type)))) ||
              (*ids)[std::string(styleIdKey(*parseStyleType(type)))] != created->styleId);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json in = Json::parse(data, data + size, nullptr, false);
    if (in.is_discarded() || !in.is_object()) return 0;

    const Json variables = normalizeVariableCollections(get(in, "variablesV2"), get(in, "colorVariables"));
    // The second call gets no colorVariables, so the first result must already carry everything
    // taken from either input.
    check(normalizeVariableCollections(&variables, nullptr) == variables);

    // The table and a plain walk agree on every variable (bounded work per input).
    VariableResolver table(variables);
    size_t probed = 0;
    for (const Json& c : variables["collections"])
        for (const Json& v : c["variables"]) {
            // The break leaves only the inner loop. The count stays above 64, so each later
            // collection stops at its first variable and no more than 64 are resolved.
            if (++probed > 64) break;
            const std::string id = v["id"].get<std::string>();
            // The table must have an entry for each listed variable, even one that cannot be
            // resolved. That case shows as an entry whose value is empty, and the plain walk must
            // then return nothing as well.
            const ResolvedVariable* r = table.find(id);
            check(r != nullptr);
            auto walked = resolveVariable(variables, id);
            check(walked.has_value() == r->value.has_value());
            if (walked) check(*walked == *r->value);
        }

    if (auto styles = normalizeStyles(get(in, "styles")))
        check(normalizeStyles(&*styles) == styles);

    if (const Json* ds = get(in, "designSystem")) {
        DesignSystemCheck first = validateDesignSystem(*ds);
        check(first.ok == first.errors.empty());
        if (first.ok) {
            // The accepted value, not the raw input, is validated again, so a value the validator
            // has adjusted once must pass and stay as it is.
            DesignSystemCheck again = validateDesignSystem(first.value);
            check(again.ok && again.value == first.value);
        }
    }
    if (const Json* tokens = get(in, "designTokens")) {
        auto t = validateDesignTokens(*tokens);
        // Accepted tokens must come back equal to the input: this validator may reject but not
        // rewrite.
        if (t.ok()) check(*t == *tokens);
    }

    const PageDocument doc = pageFrom(in, variables);
    // Styles go first and variables second, in both rounds. The second round starts from the
    // settled page and must return the same node pointers, and the edits below then work on that
    // settled page too.
    const PageDocument settled = resolveVariableBindings(applySharedStyles(doc));
    samePointers(resolveVariableBindings(applySharedStyles(settled)), settled);
    exerciseEdits(settled, variables);
    return 0;
}
