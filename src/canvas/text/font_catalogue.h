#pragma once
// The fonts the editor offers: featured families (some shipped with the program), the weight
// axis asked of the web-font service per family, the web-font index, the system stacks and
// the picker's texts. Stacks are CSS font stacks as stored in a text node's fontFamily.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::canvas {

struct BundledFont {
    std::string_view slug;   // family in lower case, whitespace runs as "-"
    std::string_view family; // name the font files declare
    std::string_view stack;  // family first, then fallbacks
};
extern const std::array<BundledFont, 17> BUNDLED_FONTS;

struct FontWeightSpec {
    std::string_view family;
    std::string_view spec; // ":wght@..." or "" for a single weight
};
extern const std::array<FontWeightSpec, 17> GOOGLE_FONT_WEIGHT_SPECS;

struct SystemFontStack {
    std::string_view label;
    std::string_view stack;
};
extern const std::array<SystemFontStack, 15> SYSTEM_FONT_STACKS;

// Picker texts, also the keys of their translations.
inline constexpr std::string_view kFontSearchPlaceholder = "Search font...";
inline constexpr std::string_view kFontSearchEmpty = "No fonts found";
inline constexpr std::string_view kSystemFontPreview = "System · Aa Bb Gg 123 中文";
// Their translation keys (dictionaries resources/i18n/areas/fonts-*.json); the tab keys take
// a {count} parameter.
inline constexpr const char* kFontSearchPlaceholderKey = "fonts.picker.search";
inline constexpr const char* kFontSearchEmptyKey = "fonts.picker.empty";
inline constexpr const char* kSystemFontPreviewKey = "fonts.picker.preview";
inline constexpr const char* kWebFontsTabKey = "fonts.picker.webTab";
inline constexpr const char* kSystemFontsTabKey = "fonts.picker.systemTab";
// "Google Fonts ({count})" and "System ({count})".
std::string webFontsTabLabel(size_t count);
std::string systemFontsTabLabel(size_t count);

// One family of the web-font index: category ("Sans Serif", "Serif", "Display",
// "Handwriting", "Monospace") and available weights as "100,200,...".
struct WebFontEntry {
    std::string family;
    std::string category;
    std::string weights;
};

// Looks families up by exact name. Holds whatever entries it is given; the program's full
// index is loaded into it by its owner.
class WebFontIndex {
  public:
    WebFontIndex() = default;
    explicit WebFontIndex(std::vector<WebFontEntry> entries);
    const WebFontEntry* find(std::string_view family) const;
    const std::vector<WebFontEntry>& entries() const { return entries_; }

  private:
    std::vector<WebFontEntry> entries_; // sorted by family
};

// ":wght@" + the entry's weights joined by ";", or "" when the family is not indexed or has
// no weights listed.
std::string indexedWeightSpec(const WebFontIndex& index, std::string_view family);
// The featured family's spec when it is featured, else the indexed one.
std::string weightSpecFor(const WebFontIndex& index, std::string_view family);

// Reads the index as "family<TAB>category<TAB>weights" lines ('#' starts a comment). Lines
// that do not have that shape, or whose weights are not ascending numbers from 1 to 1000
// joined by commas, are skipped and counted; a family listed twice keeps its first line.
struct WebFontIndexRead {
    WebFontIndex index;
    size_t skippedLines = 0;
    bool opened = false;
};
inline constexpr const char* kWebFontIndexPath = ":/fonts/web-font-index.tsv";
WebFontIndexRead readWebFontIndex(const QByteArray& text);
WebFontIndexRead loadWebFontIndex(const QString& path = QString::fromLatin1(kWebFontIndexPath));

// A family as listed in the picker.
struct FontPickerEntry {
    std::string family;
    std::string category;
    std::string stack;
};
// The curated list as "family<TAB>category" lines: featured families take their own stack,
// the rest "'{family}', {generic}" by category (Chinese families fall back through the
// system's Chinese faces). Malformed lines and repeats are skipped.
inline constexpr const char* kCuratedFontsPath = ":/fonts/curated-fonts.tsv";
std::vector<FontPickerEntry> readCuratedFonts(const QByteArray& text);
std::vector<FontPickerEntry>
loadCuratedFonts(const QString& path = QString::fromLatin1(kCuratedFontsPath));

// The curated families first, then every other indexed family as "'{family}', sans-serif".
std::vector<FontPickerEntry> webFontPickerEntries(const std::vector<FontPickerEntry>& curated,
                                                  const WebFontIndex& index);

// The first featured family whose name occurs in `stack`.
std::optional<std::string> bundledFamilyOf(std::string_view stack);
// The family ensureFontLoaded fetches for a stack: the featured one, else the first quoted
// name unless it mentions "system" or "sans-serif"; none otherwise.
std::optional<std::string> loadableFamilyOf(std::string_view stack);
// The family in lower case with whitespace runs replaced by "-" (the loaded style sheet is
// known as "gfont-{slug}").
std::string fontSlug(std::string_view family);

inline constexpr std::string_view kDefaultFontServiceEndpoint = "https://fonts.googleapis.com";
// {endpoint}/css2?family={percent-encoded family}{spec}&display=swap, fully encoded.
QString googleFontUrl(std::string_view family, std::string_view spec,
                      std::string_view endpoint = kDefaultFontServiceEndpoint);

} // namespace zuv::canvas
