/*
 * Turns keyframe tracks into the page as it looks at one moment. The stored timeline record is
 * reconciled with an Extent gathered from the tracks, so the duration never ends before the last
 * keyframe; a playback time is then wrapped or clamped into that duration and the animated nodes
 * are rebuilt with interpolated values. FrameSampler::frame runs the whole path and expands
 * modifiers last, over nodes that are already animated; evaluateFrame is the same path with an
 * empty cache.
 */
#include "timeline.h"

#include "modifier_evaluation.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc {

namespace {

struct Extent {
    bool animated = false;
    double latest = 0;
};

void widen(Extent& e, const std::vector<AnimationTrack>& tracks) {
    for (const AnimationTrack& t : tracks) {
        e.animated = true;
        // Relies on a track having at least one keyframe and on the last in the list being the
        // latest; back() on an empty list is undefined.
        e.latest = std::max(e.latest, t.keyframes.back().time);
    }
}

Extent extentOf(const std::vector<NodePtr>& nodes) {
    Extent e;
    for (const NodePtr& n : nodes)
        if (const Json* anim = n->get("animations")) widen(e, readAnimationTracks(anim));
    return e;
}

Timeline timelineFrom(const Json* stored, const Extent& e) {
    Timeline t;
    const Json* rec = stored && stored->is_object() ? stored : nullptr;
    auto duration = rec ? finiteNumber(*rec, "duration") : std::nullopt;
    auto fps = rec ? finiteNumber(*rec, "fps") : std::nullopt;
    // A stored duration of 6 with a keyframe at 8 gives 8; a stored 0 with a keyframe at 2 gives
    // 5.
    t.duration = std::max(e.latest, duration && *duration > 0 ? *duration : 5.0);
    t.fps = fps && *fps > 0 ? *fps : 30.0;
    t.loop = rec && isTrue(*rec, "loop");
    return t;
}

// The node at time t without its tracks: a frame shows values, and tracks left on it could be
// applied a second time. The record is built key by key so `animations` is never copied.
Json withoutTracks(const NodePtr& node) {
    const auto& source = node->json().get_ref<const Json::object_t&>();
    Json record = Json::object();
    auto& fields = record.get_ref<Json::object_t&>();
    fields.reserve(source.size());
    for (const auto& [key, value] : source)
        if (key != "animations") fields.emplace_back(key, value);
    return record;
}

// `record` is taken by value so that the sampler's cached base survives the frame. A property
// whose track yields no value at t keeps the stored one.
NodePtr applyTracks(const NodePtr& node, Json record, const std::vector<AnimationTrack>& tracks,
                    double t) {
    for (const AnimationTrack& track : tracks)
        if (auto v = interpolateTrack(track, t))
            record[std::string(animPropertyName(track.property))] = *v;
    NodePtr next = Node::make(std::move(record));
    return next ? next : node;
}

} // namespace

double latestKeyframeTime(const std::vector<NodePtr>& nodes) {
    return extentOf(nodes).latest;
}

std::optional<Json> normalizeTimeline(const Json* stored, const std::vector<NodePtr>& nodes,
                                      bool hadTimeline) {
    Extent e = extentOf(nodes);
    if (!hadTimeline && !e.animated) return std::nullopt;
    Timeline t = timelineFrom(stored, e);
    Json out = {{"duration", t.duration}, {"fps", t.fps}};
    if (t.loop) out["loop"] = true;
    return out;
}

Timeline readTimeline(const PageDocument& doc) {
    return timelineFrom(field(doc.header, "timeline"), extentOf(doc.nodes));
}

double timelineSampleTime(const Timeline& timeline, double t) {
    if (std::isnan(t)) return 0;
    double d = timeline.duration;
    if (!timeline.loop || !(d > 0)) return std::clamp(t, 0.0, std::max(d, 0.0));
    // fmod of an infinite t would be NaN. Without loop, an infinite t has already been clamped to
    // one end.
    if (!std::isfinite(t)) return 0;
    double r = std::fmod(t, d);
    // fmod keeps the sign of t: with d = 5, t = 12 gives 2, while t = -1 gives -1 and so 4.
    return r < 0 ? r + d : r;
}

NodePtr animatedNode(const NodePtr& node, double t) {
    const Json* anim = node->get("animations");
    if (!anim) return node;
    return applyTracks(node, withoutTracks(node), readAnimationTracks(anim), t);
}

Result<PageDocument> evaluateFrame(const PageDocument& doc, double t) {
    return FrameSampler().frame(doc, t);
}

Result<PageDocument> FrameSampler::frame(const PageDocument& doc, double t) {
    // The copied header still carries `modifiers`, so a second evaluation would expand them again
    // over nodes that already include the copies.
    if (isTrue(doc.header, "isEvaluatedFrame")) return Error{"Invalid engine or document provided"};
    // Tracks are read once per node version and serve both the timeline's extent and the
    // sampling; the cache follows the document's order, so an edit re-reads only what moved.
    entries_.resize(doc.nodes.size());
    Extent e;
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        Entry& entry = entries_[i];
        if (entry.node != doc.nodes[i]) {
            const Json* anim = doc.nodes[i]->get("animations");
            entry.animated = anim != nullptr;
            entry.tracks = anim ? readAnimationTracks(anim) : std::vector<AnimationTrack>{};
            entry.base = anim ? withoutTracks(doc.nodes[i]) : Json();
            // Holding the pointer keeps the node's address from being reused by a later node,
            // which would make the comparison above match wrongly.
            entry.node = doc.nodes[i];
        }
        widen(e, entry.tracks);
    }
    // Needs the finished extent, since a late keyframe on the last node can lengthen the loop for
    // all; hence two passes over the nodes.
    double at = timelineSampleTime(timelineFrom(field(doc.header, "timeline"), e), t);

    PageDocument out;
    out.header = doc.header;
    out.header["isEvaluatedFrame"] = true;
    out.nodes.reserve(doc.nodes.size());
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        const Entry& entry = entries_[i];
        out.nodes.push_back(entry.animated ? applyTracks(doc.nodes[i], entry.base, entry.tracks, at)
                                           : doc.nodes[i]);
    }
    const Json* modifiers = field(doc.header, "modifiers");
    if (!modifiers || modifiers->is_null()) return out;
    auto expanded = evaluateModifiers(out.nodes, *modifiers);
    if (!expanded) return Error{expanded.error()};
    out.nodes = std::move(expanded).value();
    return out;
}

} // namespace zuv::doc
