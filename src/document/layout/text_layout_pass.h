#pragma once
// The text-and-layout pass run on every accepted document: text nodes whose measurement
// inputs changed are measured again and take their measured size, then the auto-layout
// solver runs; up to three rounds, because fill and stretch can change text box widths.
//
// The measurer is a hook: the document layer holds no fonts, so the canvas text engine
// supplies one that measures with the painter's layout; EstimateTextMeasurer is the
// fallback from character widths.

#include "document/document.h"
#include "document/queries.h"
#include "incremental_layout.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace zuv::doc::layout {

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    // The box (document pixels) the text node's text needs at its style and boxWidth;
    // nothing when it cannot be measured (the node is then left alone).
    virtual std::optional<TextSize> measure(const Node& text) const = 0;
};

// estimateTextSize over the cased text, rounded up; a wrapping node keeps its boxWidth.
class EstimateTextMeasurer : public TextMeasurer {
  public:
    std::optional<TextSize> measure(const Node& text) const override;
};

inline constexpr int kLayoutRounds = 3;

class TextLayoutPass {
  public:
    explicit TextLayoutPass(std::shared_ptr<const TextMeasurer> measurer = nullptr);

    // A page was opened: the caches empty and text with a finite positive stored size is
    // pinned (never measured while its inputs stay as stored).
    void startPage(const PageDocument& doc);
    // The same document object when nothing changed; the solver's error otherwise.
    Result<DocumentPtr> run(const DocumentPtr& doc);
    // After a font load: every unpinned text node is measured again.
    Result<DocumentPtr> remeasureAll(const DocumentPtr& doc);

    // The inputs a measurement depends on (text, font fields, width, boxWidth, ...).
    static std::string signature(const Node& text);

  private:
    bool measureRound(PageDocument& doc);

    struct Seen {
        NodePtr node; // the node last measured or checked; the same object needs no look
        std::string signature;
    };
    std::shared_ptr<const TextMeasurer> measurer_;
    std::unordered_map<std::string, Seen> seen_;
    std::unordered_map<std::string, std::string> pinned_;
    IncrementalLayout layout_;
};

} // namespace zuv::doc::layout
