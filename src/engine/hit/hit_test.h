#pragma once
// Which node is under the pointer.
//
// Candidates come from the spatial index (the point with a tolerance of 24 screen pixels,
// at least 24 document units) plus every canvas instance in fill layout and every region
// with a host image, ordered by list position, topmost first; without an index every node is a
// candidate, topmost first. The first candidate that passes the skip rules, its shape test and the
// reject callback is the hit. A node clipped (itself or through an ancestor) to a clip base that
// draws nothing, because the base or one of its ancestors is hidden or the base is clipped in
// turn to such a base, is never hit; whether a drawn base covers the point needs its pixels and
// is left to the reject callback. Points are page coordinates; `zoom` is screen pixels per document
// unit.

#include "document/document.h"
#include "document/geometry.h"
#include "engine/index/spatial_index.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zuv::engine {

inline constexpr double kHitQueryPixels = 24;
inline constexpr double kHitMinZoom = 0.1;
inline constexpr double kHitTolerancePixels = 4;
inline constexpr double kThinHitTolerancePixels = 6; // nodes at most 2 units wide or high
inline constexpr double kThinNodeSize = 2;

// Lookups over one page document, built once per document version and shared by hit tests
// on it. Keeps pointers into `doc`, which must outlive it.
class PageLookup {
  public:
    explicit PageLookup(const doc::PageDocument& doc);
    const doc::Node* find(std::string_view id) const;
    int64_t position(std::string_view id) const; // -1 when absent
    // Some node names `id` as its parent.
    bool hasMembers(std::string_view id) const { return parents_.count(id) > 0; }
    // Positions of the nodes that are candidates wherever the point is: canvas instances
    // whose `instance.layoutMode` is "fill", and regions with a host (their stored box is
    // in the host's local space, so the index cannot place them).
    const std::vector<size_t>& alwaysCandidates() const { return always_; }
    // Some node is clipped to a base (`clipTo`).
    bool hasClips() const { return hasClips_; }

  private:
    const doc::PageDocument* doc_;
    std::unordered_map<std::string_view, size_t> positions_;
    std::unordered_set<std::string_view> parents_;
    std::vector<size_t> always_;
    bool hasClips_ = false;
};

struct HitOptions {
    bool includeLocked = false;
    // Returns true to refuse a candidate that passed its shape test (masks, clips, paint
    // layers need pixels, which the canvas owns).
    std::function<bool(const doc::Node&, doc::Point)> reject;
    SpatialIndex* spatialIndex = nullptr; // kept in step with the document by the caller
    double zoom = 1;
    const PageLookup* lookup = nullptr; // built per call when null
};

doc::NodePtr nodeAtPoint(const doc::PageDocument& doc, doc::Point p,
                         const HitOptions& options = {});
// Every hit, topmost first.
std::vector<doc::NodePtr> nodesAtPoint(const doc::PageDocument& doc, doc::Point p,
                                       const HitOptions& options = {});
// Topmost visible, unlocked frame or section (nor hidden or locked by an ancestor) whose
// rounded box and clipping ancestor frames contain the point.
doc::NodePtr frameAtPoint(const doc::PageDocument& doc, doc::Point p);
// Topmost visible image whose unrotated box contains the point.
doc::NodePtr imageAtPoint(const doc::PageDocument& doc, doc::Point p);

} // namespace zuv::engine
