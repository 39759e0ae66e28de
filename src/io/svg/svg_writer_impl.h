#pragma once
// The writer's state, shared by its source files. Internal.

#include "document/draw/arrowhead.h"
#include "document/paint/stroke_style.h"
#include "svg_writer.h"

#include "canvas/render/path.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zuv::io::svg {
// needsNodeRaster without the layer blur.
bool needsRasterBesidesBlur(const doc::Node& node);
} // namespace zuv::io::svg

namespace zuv::io::svg::wdetail {

// Two decimals at most, no trailing zeros, non-finite as 0.
std::string num(double v);
std::string escape(std::string_view text);
// Page-space path data (M, L, C, Z).
std::string pathData(const canvas::Path& path, const canvas::Affine& m);

class Writer {
  public:
    Writer(const doc::PageDocument& page, const SvgRasterHooks& hooks,
           const doc::CanvasExpansion* instances)
        : page_(page), hooks_(hooks), instances_(instances) {}

    // The content of the nodes that `only` admits (all when null), in paint order.
    Result<bool> writeContent(const std::unordered_set<std::string>* only);
    const std::vector<std::string>& defs() const { return defs_; }
    std::optional<doc::Rect> exportBox; // the page's export box; null for selections
    const std::string& body() const { return body_; }

    // svg_writer_paint.cpp
    // A fill or stroke paint as an attribute value (colour or url(#id)); `opacity` receives
    // the colour's own alpha.
    std::string paintRef(const std::string& fill, double& alpha);
    std::string clipPathFor(const doc::Node& base);

  private:
    void index();
    Result<bool> writeNode(int i, int depth);
    Result<bool> writeChildren(const std::string& parent, int depth);
    Result<bool> writeShape(const doc::Node& n);
    Result<bool> writeRaster(const doc::Node& n);
    Result<bool> writeInstance(const doc::Node& n, int depth);
    void writeRect(const doc::Node& n, const std::string& paint);
    void writeEllipse(const doc::Node& n, const std::string& paint);
    void writeOutline(const doc::Node& n, const std::string& paint);
    void writeText(const doc::Node& n);
    Result<bool> writeImage(const doc::Node& n);
    std::string transformOf(const doc::Node& n) const;
    // The node's strokes that draw something, bottom first.
    std::vector<doc::paint::StrokeLayer> strokesOf(const doc::Node& n) const;
    std::string strokeAttributes(const doc::Node& n, const doc::paint::StrokeLayer& s,
                                 double widthScale);
    void writeStroke(const doc::Node& n, const doc::paint::StrokeLayer& s);
    void writeArrowheads(const doc::Node& n, const std::vector<doc::draw::ArrowheadPart>& heads,
                         const doc::paint::StrokeLayer& stroke);
    void writeGeometry(const doc::Node& n, const std::string& attrs);
    std::string addDef(const std::string& key, const std::string& prefix,
                       const std::function<std::string(const std::string& id)>& make);
    std::string frameClip(const doc::Node& frame);

    const doc::PageDocument& page_;
    const SvgRasterHooks& hooks_;
    const doc::CanvasExpansion* instances_;
    std::unordered_map<std::string, std::vector<int>> children_;
    std::vector<int> top_;
    std::unordered_set<std::string> bases_;
    std::unordered_map<std::string, int> at_;
    const std::unordered_set<std::string>* only_ = nullptr;
    std::vector<std::string> defs_;
    std::map<std::string, std::string> defIds_;
    std::map<std::string, int> counters_;
    std::string body_;
};

} // namespace zuv::io::svg::wdetail
