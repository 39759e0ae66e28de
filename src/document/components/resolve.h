#pragma once
// Finding an instance's source, the fit of a source in an instance box, the cycle rule,
// use counts, and the expansion of a page's instances.
//
// An instance names its source by canvas id: the `canvasId` of a page, else a key of a
// `components` map (canvas id -> page document) held in some page's header. Sources are
// read live, so an edit of a source page reaches every instance the next time it is
// resolved or expanded; nothing is copied into the instances.

#include "document/document.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zuv::doc {

// Canvas id -> document. Pages are referenced, not copied: the pages passed in must
// outlive the resolver. Entries of `components` maps are read once into documents owned by
// the resolver. When two documents claim one id, the first page wins, then pages over
// components, then the first components map in page order.
class CanvasResolver {
  public:
    CanvasResolver() = default;
    explicit CanvasResolver(const Project& project);
    explicit CanvasResolver(const std::vector<const PageDocument*>& pages);

    // Adds a page and the entries of its `components` map.
    void addPage(const PageDocument& page);
    // The source of `canvasId`, or null when nothing has that id.
    const PageDocument* resolveCanvas(std::string_view canvasId) const;
    // Every added document once, with the id it is found by, in the order added.
    const std::vector<std::pair<std::string, const PageDocument*>>& canvases() const {
        return order_;
    }

  private:
    std::unordered_map<std::string, const PageDocument*> pages_;
    std::unordered_map<std::string, std::shared_ptr<const PageDocument>> components_;
    std::vector<std::pair<std::string, const PageDocument*>> order_;
};

// A page document from its in-memory record (header fields plus `nodes`); records that are
// not valid nodes are left out. Used for `components` map entries.
PageDocument documentFromRecord(const Json& record);

// The source's placement in an instance box: page point = offset + scale * source point.
struct InstanceFit {
    double scaleX = 1, scaleY = 1;
    double offsetX = 0, offsetY = 0; // relative to the box origin
};
// Source sides below 1 count as 1. "fill" stretches; anything else ("fixed") fits
// uniformly and centres.
InstanceFit fitSourceInBox(double sourceWidth, double sourceHeight, double boxWidth,
                           double boxHeight, std::string_view layoutMode);
// The box an instance is laid out in: its own box, or the page (0, 0, page size) in
// "fill" layout.
Rect instanceLayoutBox(const Node& instance, const PageDocument& host);

// Would inserting an instance of `sourceId` into `targetId` make a loop? True when they
// are equal, or when following instance links from the source (each document once) reaches
// the target or the canvas id the target's document reports. Iterative; terminates on any
// graph, cycles included.
bool wouldCreateCycle(std::string_view targetId, std::string_view sourceId,
                      const CanvasResolver& resolver);

// How many canvas instances in all resolvable documents name each canvas id.
std::unordered_map<std::string, int> componentUseCounts(const CanvasResolver& resolver);
// A document is a component when it says so (`isComponent`) or is used at least once.
bool isComponentDocument(const PageDocument& doc, int useCount);

// Canvases whose drawing depends on `canvasId` through instance links, nearest first,
// `canvasId` excluded: those to redraw after it changes.
std::vector<std::string> dependentCanvases(std::string_view canvasId,
                                           const CanvasResolver& resolver);

// Refuses deleting a page that canvas instances still use:
// "Detach instances before deleting this component".
Result<bool> checkComponentDeletable(const Project& project, std::string_view pageId);

// Places an instance of `sourceCanvasId` in `target` with its top-left corner at (x, y) and
// the source's size. "resource-self-instance" when the source is the target page,
// "resource-component-cycle" when the insertion would close a loop, "component-missing"
// when the source cannot be resolved.
struct InsertedInstance {
    PageDocument doc;
    std::string instanceId;
};
Result<InsertedInstance> insertComponentInstance(const PageDocument& target,
                                                 std::string_view sourceCanvasId, double x,
                                                 double y, const CanvasResolver& resolver);

// ---- Expansion ----------------------------------------------------------------------

enum class InstanceStatus {
    Resolved,
    Unavailable, // no source: drawn as the "Source canvas unavailable" placeholder
    Cycle,       // the source is already on the nesting path: not drawn again
    TooDeep,     // nesting deeper than ExpandOptions::maxDepth
    OverBudget,  // more than ExpandOptions::maxInstances expansions in one call
};

struct CanvasExpansion;

// One instance of an expanded page. `content` is the source with the instance's overrides
// applied: without overrides it is the source document itself (shared across instances);
// with overrides only the overridden nodes are new, every other node pointer is the
// source's. `nested` expands the source's own instances and is shared by every instance of
// the same source.
struct InstanceExpansion {
    NodePtr instance;
    InstanceStatus status = InstanceStatus::Unavailable;
    InstanceFit fit;
    Rect box; // layout box in the host page
    std::shared_ptr<const PageDocument> content;
    std::shared_ptr<const CanvasExpansion> nested;
};

struct CanvasExpansion {
    std::string canvasId;
    std::vector<InstanceExpansion> instances; // in list order of the page's nodes
};

// Limits that keep a damaged project (instances looping through many pages) from taking
// unbounded time and memory. Sources without loops are expanded once per canvas and
// shared, so their count is bounded by the instances that the project holds; only loops
// make paths multiply.
struct ExpandOptions {
    int maxDepth = 64;
    size_t maxInstances = 100'000;
};

// Expands every canvas instance of `page`, recursively. The result owns what it holds
// (documents are copied as node-pointer lists, once per source canvas). A source reached again on
// the current nesting path is marked Cycle and not descended into. Sub-expansions that do not
// depend on the path are computed once per canvas and shared.
std::shared_ptr<const CanvasExpansion> expandInstances(const PageDocument& page,
                                                       const CanvasResolver& resolver,
                                                       const ExpandOptions& options = {});

} // namespace zuv::doc
