#pragma once
// The reader's walk over a format tree, shared by its source files. Internal.

#include "svg_css.h"
#include "svg_path_data.h"
#include "svg_reader.h"
#include "svg_tree.h"

#include "document/geometry.h"
#include "document/json.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zuv::io::svg::detail {

using doc::Json;

struct Paint {
    enum class Kind { Unset, None, Colour, Ref, Current };
    Kind kind = Kind::Unset;
    std::string value; // colour, or the referenced id
    std::string fallback;
};

// The cascaded style of an element (inherited properties only; clip-path, mask and filter
// are read per element).
struct Style {
    Paint fill;
    double fillOpacity = 1;
    std::string fillRule;
    Paint stroke{Paint::Kind::None, {}, {}};
    std::optional<double> strokeWidth;
    double strokeOpacity = 1;
    std::string cap = "round", join = "round";
    Json dash; // null: solid
    double miterLimit = 4;
    double opacity = 1;
    std::string colour = "#000000";
    std::string blend;
    double fontSize = 16;
    std::string fontFamily = "sans-serif", fontWeight = "normal";
    bool italic = false, underline = false;
    double letterSpacing = 0;
    std::string anchor = "start";
    bool visible = true;
};

struct Viewport {
    double width = 100, height = 100;
};

struct Context {
    Matrix ctm;
    Style style;
    Viewport viewport;
    std::string parentId;     // the created group the nodes belong to
    bool inCreatedGroup = false;
    std::string clipTo;       // the clip base of everything drawn here
};

// The properties of one element after the cascade: sheet rules, then the `style`
// attribute, then presentation attributes (the attribute wins).
class Properties {
  public:
    Properties(const SvgElement& e, const StyleSheet& sheet);
    const std::string* get(std::string_view name) const;

  private:
    Declarations values_;
};

class Reader {
  public:
    Reader(const SvgTree& tree, const SvgReadOptions& options) : tree_(tree), o_(options) {}
    SvgReadResult run();

  private:
    // svg_reader.cpp
    void indexIds();
    void readStyleSheets();
    void warn(const char* code);
    bool spend();
    Style cascade(const SvgElement& e, const Properties& p, const Style& parent,
                  const Viewport& vp) const;
    void walk(int index, const Context& ctx);
    void walkChildren(int index, const Context& ctx);
    void walkElement(int index, const Context& ctx, const Properties& p);
    void walkClipped(int index, const Context& ctx, const Properties& p, int stage);
    // Out of line: its locals stay off the frames of elements that clip nothing.
    [[gnu::noinline]] void walkWithClip(int index, const Context& ctx, const Properties& p,
                                        int stage, int ref);
    void walkUse(int index, const Context& ctx);
    void walkViewport(int index, const Context& ctx, const std::optional<double>& useWidth,
                      const std::optional<double>& useHeight, bool isSymbol);
    bool buildClipBase(int refIndex, bool isMask, const Context& outer, const std::string& baseId,
                       const doc::Rect& contentBox, const Context& element);
    std::string addGroup(const std::string& name, const Context& ctx, double layerBlur);
    void finishGroups(size_t from);
    Matrix ownTransform(const SvgElement& e) const;
    double length(const SvgElement& e, std::string_view key, double base, double fallback,
                  const Style& s) const;

    // svg_reader_shapes.cpp
    void shape(int index, const Context& ctx);
    void pathShape(std::vector<Anchor> anchors, const Context& ctx, bool closedFill,
                   bool noFill, const std::string& name, bool isLine);
    void ellipticalCornerRect(const SvgElement& e, const Context& ctx, double x, double y,
                              double w, double h, double rx, double ry);
    void rectShape(const SvgElement& e, const Context& ctx);
    void ellipseShape(const SvgElement& e, const Context& ctx, bool circle);
    Json paintFields(const Context& ctx, const doc::Rect& box, bool noFill, bool isLine) const;
    void place(Json& record, double x, double y, double w, double h, const Matrix& m,
               double* radiusScale) const;
    bool push(Json record, const Context& ctx);

    // svg_reader_text.cpp
    void text(int index, const Context& ctx);
    void textNode(const std::string& content, double x, double y, const Context& ctx,
                  const std::string& name);
    void image(int index, const Context& ctx);

    // svg_gradient.cpp
    std::string paintValue(const Paint& paint, const Context& ctx, const doc::Rect& box) const;
    std::optional<std::string> gradientFill(int index, const Context& ctx,
                                            const doc::Rect& box) const;

    const SvgTree& tree_;
    const SvgReadOptions& o_;
    StyleSheet sheet_;
    std::unordered_map<std::string, int> ids_;
    std::vector<char> active_;
    std::vector<Json>* out_ = nullptr;
    std::vector<Json> nodes_;
    std::set<std::string> warned_;
    std::vector<std::string> warnings_;
    size_t work_ = 0, anchors_ = 0;
    bool stopped_ = false;
    double pageScale_ = 1; // extra scale applied when the page is capped
};

bool isElement(const SvgElement& e);
double ctmScale(const Matrix& m);

} // namespace zuv::io::svg::detail
