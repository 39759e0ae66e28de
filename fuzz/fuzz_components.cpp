// Fuzz bytes build a small project of pages whose layers include canvas instances naming
// other pages, missing pages or themselves (cycles of any length), with overrides of every
// field and value type; the pages then go through the reader, source resolution,
// expansion, the cycle rule, detaching, component creation and the variant helpers.
// Invariants: expansion ends and shares unchanged nodes, a cut cycle is a real cycle,
// normalisers are idempotent, detaching keeps every layer and makes fresh ids.
#include "document/components/create_component.h"
#include "document/components/detach.h"
#include "document/components/instance.h"
#include "document/components/overrides.h"
#include "document/components/resolve.h"
#include "document/components/variants.h"
#include "document/serialise.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

using namespace zuv::doc;

namespace {

// Aborting makes the fuzzer record the input as a failure, and unlike assert it still works when
// NDEBUG is defined.
void check(bool ok) {
    if (!ok) std::abort();
}

// Reads the fuzz input front to back as a stream of decisions. Past the end each read gives 0, so
// generation always finishes, with the first choice taken everywhere. The pages and the later
// checks share one reader, so an extra draw anywhere changes the meaning of all the bytes after
// it.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool more() const { return pos_ < size_; }
    // One byte decides, so results stop at 255 even for a larger n. A count of zero or less gives
    // 0 and uses no input.
    int pick(int n) { return n <= 0 ? 0 : next() % n; }
    // The first byte sets the length, from 0 to max, and the text is cut short if the input runs
    // out. The bytes are arbitrary, so the result need not be valid UTF-8.
    std::string text(size_t max) {
        size_t n = pick(static_cast<int>(max) + 1);
        std::string s;
        for (size_t i = 0; i < n && more(); ++i)
            s.push_back(static_cast<char>(next()));
        return s;
    }

  private:
    const uint8_t* data_;
    size_t size_, pos_ = 0;
};

Json anyValue(Bytes& b) {
    switch (b.pick(9)) {
    case 0:
        return nullptr;
    case 1:
        return b.pick(2) == 1;
    case 2:
        return b.pick(256) - 64;
    case 3:
        // The pick reaches 255 at most, so this gives fractions from 0 to about 36.4.
        return b.pick(1000) / 7.0;
    case 4:
        return "#" + std::string(b.pick(2) ? "abc" : "a1b2c3");
    case 5:
        return b.text(6);
    case 6:
        return Json::array({b.pick(9), "x"});
    case 7:
        return {{"x", b.pick(9)}, {"y", 1}, {"z", 2}};
    default:
        return "transparent";
    }
}

Json overridesFrom(Bytes& b, int layerCount) {
    Json nodes = Json::object();
    for (int i = 0, n = b.pick(3); i < n; ++i) {
        Json fields = Json::object();
        for (int j = 0, m = b.pick(4); j < m; ++j)
            fields[std::string(kOverrideFields[b.pick(static_cast<int>(kOverrideFields.size()))])] =
                anyValue(b);
        // The extra index can name a layer that does not exist: with three layers the ids run from
        // n0 to n3. A repeated id replaces the fields stored for it earlier.
        nodes["n" + std::to_string(b.pick(layerCount + 1))] = std::move(fields);
    }
    Json out = {{"nodes", std::move(nodes)}};
    if (b.pick(4) == 0) out["view"] = {{"rotationX", anyValue(b)}, {"rotationZ", b.pick(90)}};
    if (b.pick(4) == 0) out["camera"] = {{"fov", anyValue(b)}, {"zoom", b.pick(4)}};
    if (b.pick(4) == 0) out["viewLocked"] = anyValue(b);
    return out;
}

const char* const kKinds[] = {"rect",           "text",   "group",  "path",
                              "canvasInstance", "region", "model3d"};

// Layer ids restart at n0 on each page, so different pages share ids; expansion and detaching have
// to cope with that overlap.
Json pageRecord(Bytes& b, int index, int pageCount) {
    Json nodes = Json::array();
    const int count = b.pick(7);
    for (int i = 0; i < count; ++i) {
        const char* kind = kKinds[b.pick(7)];
        Json n = {{"id", "n" + std::to_string(i)}, {"kind", kind},         {"x", b.pick(200) - 50},
                  {"y", b.pick(200) - 50},         {"width", b.pick(120)}, {"height", b.pick(120)},
                  {"opacity", b.pick(11) / 10.0}};
        // Parents are picked from earlier layers only, so n3 can sit under n0, n1 or n2 and parent
        // links cannot loop. The parent may be of any kind, not just a group. The clip link below
        // follows the same rule.
        if (i > 0 && b.pick(3) == 0) n["parentId"] = "n" + std::to_string(b.pick(i));
        if (i > 0 && b.pick(5) == 0) n["clipTo"] = "n" + std::to_string(b.pick(i));
        if (std::string(kind) == "text") n["text"] = b.text(4), n["fontSize"] = b.pick(40);
        if (std::string(kind) == "path")
            n["points"] = Json::array({Json::array({b.pick(9), b.pick(9)}),
                                       {{"x", 1}, {"y", 2}, {"in", Json::array({1, 2})}}});
        if (b.pick(4) == 0) n["spatial"] = {{"z", b.pick(9)}};
        if (std::string(kind) == "canvasInstance") {
            // Another page, a missing one, or this page itself.
            n["sourceCanvasId"] = "c" + std::to_string(b.pick(pageCount + 1));
            Json settings = {{"overrides", overridesFrom(b, count)}};
            if (b.pick(3) == 0) settings["layoutMode"] = b.pick(4) ? "fill" : "tile";
            if (b.pick(6) == 0) settings["parameters"] = {{"k", anyValue(b)}};
            n["instance"] = std::move(settings);
        }
        nodes.push_back(std::move(n));
    }
    Json page = {{"version", 2},
                 {"canvasId", "c" + std::to_string(index)},
                 {"width", 1 + b.pick(300)},
                 {"height", 1 + b.pick(300)},
                 {"nodes", nodes}};
    if (b.pick(4) == 0) page["variantGroupId"] = "variant-group:g";
    if (b.pick(3) == 0) page["variantName"] = b.pick(2) ? "Size=S, State=On" : b.text(10);
    return page;
}

// A page from its record: through the reader when it accepts it, else built node by node
// (the rest of the library must cope with pages that never saw the reader).
PageDocument pageFrom(const Json& record) {
    auto read = deserialiseDocument(record);
    if (read.ok()) {
        // A page the reader accepted must also be writable, and the written record must be
        // accepted again.
        auto written = serialiseDocument(*read);
        check(written.ok());
        check(deserialiseDocument(*written).ok());
        return std::move(read.value());
    }
    return documentFromRecord(record);
}

// Checks each instance found directly on the page against the resolver and the cycle rule, which
// serve as a second opinion on the status that expansion reported.
void checkExpansion(const PageDocument& page, const CanvasResolver& resolver) {
    auto root = expandInstances(page, resolver);
    for (const InstanceExpansion& e : root->instances) {
        const std::string source = e.instance->string("sourceCanvasId");
        const PageDocument* src = resolver.resolveCanvas(source);
        if (e.status == InstanceStatus::Unavailable) check(!src);
        if (e.status == InstanceStatus::Cycle)
            check(wouldCreateCycle(page.canvasId(), source, resolver));
        if (e.status != InstanceStatus::Resolved) continue;
        // Equal node counts are needed before the loop below can compare source and content by
        // index.
        check(src && e.content && e.content->nodes.size() == src->nodes.size());
        const Json& settings = instanceSettings(*e.instance);
        for (size_t i = 0; i < src->nodes.size(); ++i) {
            const Json* nodes = field(settings, "overrides");
            nodes = nodes ? field(*nodes, "nodes") : nullptr;
            // A layer counts as overridden as soon as its id has an entry, even an empty one. For
            // the others the node pointers must match, so an equal copy would fail.
            bool overridden = nodes && field(*nodes, src->nodes[i]->id());
            if (!overridden) check(e.content->nodes[i] == src->nodes[i]);
        }
        // Applying the same overrides again changes nothing more.
        PageDocument twice = applyOverrides(*e.content, settings);
        // Compared by JSON rather than by pointer, since a second pass may build new nodes with
        // equal contents.
        for (size_t i = 0; i < twice.nodes.size(); ++i)
            check(twice.nodes[i]->json() == e.content->nodes[i]->json());
    }
}

void checkDetach(const PageDocument& page, const CanvasResolver& resolver) {
    for (const NodePtr& n : page.nodes) {
        if (n->kind() != NodeKind::CanvasInstance) continue;
        const PageDocument* src = resolver.resolveCanvas(n->string("sourceCanvasId"));
        auto result = detachInstance(page, n->id(), src);
        // Detaching must succeed exactly when the source page exists, including when an instance
        // names its own page.
        check(result.ok() == (src != nullptr));
        if (!result.ok()) continue;
        // The instance goes and every source layer arrives: a page of 5 with a source of 3 ends
        // with 5 - 1 + 3 = 7 nodes.
        check(result->doc.nodes.size() == page.nodes.size() - 1 + src->nodes.size());
        // The copies have fresh ids, distinct from each other and from the page's.
        std::unordered_set<std::string> fresh;
        for (const NodePtr& m : result->doc.nodes)
            if (!page.find(m->id())) check(fresh.insert(m->id()).second);
        // A copy that reused one of the page's ids would have been skipped by the loop above and
        // would leave this count short.
        check(fresh.size() == src->nodes.size());
    }
}

void checkSettings(Bytes& b, const PageDocument& page) {
    for (const NodePtr& n : page.nodes) {
        if (n->kind() != NodeKind::CanvasInstance) continue;
        auto valid = validateCanvasInstanceNode(n->json());
        if (!valid.ok()) continue;
        // The validated node is the normal form, so validating it again must return the same JSON.
        auto again = validateCanvasInstanceNode(*valid);
        check(again.ok() && *again == *valid);
        const Json& overrides = (*valid)["instance"]["overrides"];
        check(normaliseStoredOverrides(overrides) == overrides);
        Json patch = {{std::string(kOverrideFields[b.pick(12)]), anyValue(b)}};
        auto set =
            setInstanceOverrides((*valid)["instance"], "n" + std::to_string(b.pick(4)), patch);
        // A refused patch is acceptable, but overrides that were stored must already be in normal
        // form.
        if (set.ok()) check(normaliseStoredOverrides((*set)["overrides"]) == (*set)["overrides"]);
        auto camera = checkCameraOverride(anyValue(b));
        // Only acceptance is required the second time; the two results are not compared.
        if (camera.ok()) check(checkCameraOverride(*camera).ok());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes b(data, size);
    const int pageCount = 1 + b.pick(5);
    std::vector<PageDocument> pages;
    for (int i = 0; i < pageCount; ++i)
        pages.push_back(pageFrom(pageRecord(b, i, pageCount)));
    // Pointers are taken once all pages are in place, because growing the vector would move them.
    // The vector must not change while the resolver is in use.
    std::vector<const PageDocument*> pointers;
    for (const PageDocument& p : pages)
        pointers.push_back(&p);
    const CanvasResolver resolver(pointers);

    size_t instances = 0;
    for (const PageDocument& p : pages)
        for (const NodePtr& n : p.nodes)
            instances += n->kind() == NodeKind::CanvasInstance;
    size_t counted = 0;
    for (const auto& [id, uses] : componentUseCounts(resolver))
        counted += uses;
    // The use counts must add up to every instance node, including those naming missing pages or
    // their own page.
    check(counted == instances);

    for (const PageDocument& p : pages) {
        // A page placed inside itself is a cycle even when it has no instances yet.
        check(wouldCreateCycle(p.canvasId(), p.canvasId(), resolver));
        checkExpansion(p, resolver);
        checkDetach(p, resolver);
        checkSettings(b, p);
        // The result is not examined; the call only has to return, even when pages refer to each
        // other in a loop.
        dependentCanvases(p.canvasId(), resolver);

        std::vector<std::string> selection;
        // Layers are chosen independently, so the selection may be empty or hold a child without
        // its parent.
        for (const NodePtr& n : p.nodes)
            if (b.pick(2)) selection.push_back(n->id());
        auto made = createComponentFromSelection(p, selection, "C");
        // Layers move to the master and one new node stands in for them: taking 2 of 6 leaves 5 on
        // the page and 2 in the master, 7 in all.
        if (made.ok())
            check(made->doc.nodes.size() + made->master.nodes.size() == p.nodes.size() + 1);

        if (auto members = variantSetOf(p, p.canvasId()); members.ok()) {
            variantProperties(*members);
            variantOptions(*members, p.canvasId());
        }
        std::string name = b.text(12);
        // Parsed forms are compared, so the rebuilt name need not match the original text.
        if (auto parsed = parseVariantName(name))
            check(parseVariantName(variantNameOf(*parsed)) == parsed);
        // The first value may be empty or equal to "b", so duplicate options are tried too.
        auto matrix =
            createVariantMatrix(p, p.canvasId(), {{b.text(3), Json::array({b.text(2), "b"})}});
        if (matrix.ok())
            check(variantSetOf(matrix->host, p.canvasId())->size() == matrix->names.size());
    }
    return 0;
}
