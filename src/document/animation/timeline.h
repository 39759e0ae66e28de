#pragma once
// The document timeline and evaluated frames.
//
// `timeline` on a page document is {duration (seconds), fps, loop (true or absent)}. An
// evaluated frame is a transient copy of a document at one time, with animated values
// applied and array-modifier copies inserted, marked `isEvaluatedFrame` so that
// serialiseDocument refuses it. It is made for drawing and export and never stored.

#include "animation.h"

#include <optional>
#include <vector>

namespace zuv::doc {

struct Timeline {
    double duration = 5; // seconds, > 0
    double fps = 30;     // > 0
    bool loop = false;
};

// The latest keyframe time over the nodes' normalised tracks; 0 when none is animated.
double latestKeyframeTime(const std::vector<NodePtr>& nodes);

// The stored timeline, or nothing when the document had none and no node is animated:
// duration = max(latest keyframe time, stored duration when > 0 else 5), fps = stored when
// > 0 else 30, `loop` true only when stored true. A non-record `stored` counts as empty.
std::optional<Json> normalizeTimeline(const Json* stored, const std::vector<NodePtr>& nodes,
                                      bool hadTimeline);

// The normalised timeline of a document; the defaults (5 s, 30 fps, no loop) when it has none.
Timeline readTimeline(const PageDocument& doc);

// The animation time shown at playback time t (seconds): with loop, t mod duration (in
// 0..duration); without, t clamped to 0..duration. NaN reads as 0.
double timelineSampleTime(const Timeline& timeline, double t);

// `node` with its animated properties at `t` (seconds, used as given) applied and without
// `animations`; the same pointer when it has no `animations` key.
NodePtr animatedNode(const NodePtr& node, double t);

// The evaluated frame at playback time t: header copied with `isEvaluatedFrame` true, every
// node animated at timelineSampleTime(readTimeline(doc), t) (as animatedNode: nodes without
// `animations` are shared, animated ones carry values instead of tracks), then
// evaluateModifiers over the stored `modifiers` (absent or null: none), whose errors it
// returns. An evaluated frame as input is refused with "Invalid engine or document provided".
Result<PageDocument> evaluateFrame(const PageDocument& doc, double t);

// evaluateFrame for playback: frame after frame of one document (or of its successive
// versions), keeping each node's parsed tracks while the node pointer stays the same, so a
// frame costs interpolation and the node copies only. Nodes are immutable, so an unchanged
// pointer means unchanged tracks; the sampler holds the nodes it has parsed. Not thread-safe.
class FrameSampler {
  public:
    Result<PageDocument> frame(const PageDocument& doc, double t);

  private:
    struct Entry {
        NodePtr node;
        bool animated = false;
        std::vector<AnimationTrack> tracks;
        Json base; // the record without `animations`: copied per frame, compact in memory
    };
    std::vector<Entry> entries_; // parallel to the last document's nodes
};

} // namespace zuv::doc
