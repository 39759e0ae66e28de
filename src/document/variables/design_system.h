#pragma once
// The design system record (`designSystem`, version 1) and its validation, and the looser
// design tokens kept beside it (`designTokens`).

#include "document/document.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc {

struct DesignSystemCheck {
    bool ok = false;
    Json value;                        // the normalised record when ok, else null
    std::vector<std::string> errors;   // "<field path>: expected <expectation>"
    std::vector<std::string> warnings; // unknown fonts, low contrast (only when ok)
};

// Whether a font family is in the application's font catalogue. Families outside it and
// outside the generic set (arial, georgia, system-ui, sans-serif, serif, monospace,
// departuremono) only raise a warning.
using FontCatalogue = std::function<bool(std::string_view family)>;

// Every problem is collected; the check fails when there is any. A valid record comes back
// normalised: trimmed id and name, colours as upper-case "#RRGGBB", spacing scale sorted
// and de-duplicated, unknown keys dropped.
DesignSystemCheck validateDesignSystem(const Json& value, const FontCatalogue& fonts = {});

// The normalised record when valid, for the read path (an invalid one is not kept).
std::optional<Json> readDesignSystem(const Json* value, const FontCatalogue& fonts = {});

// Replaces `designSystem`. An invalid record fails with its problems joined by line feeds
// as the error text.
Result<PageDocument> setDesignSystem(const PageDocument& doc, const Json& value,
                                     const FontCatalogue& fonts = {});

// WCAG contrast ratio (>= 1) of two colours; nullopt when either does not parse.
std::optional<double> contrastRatio(std::string_view colourA, std::string_view colourB);

// A deep copy of valid tokens, or the first problem as the error text ("Tokens must be an
// object.", "colors must be an object.", ...). Absent fields are allowed.
Result<Json> validateDesignTokens(const Json& tokens);

// The built-in token set: spacing, typeScale, radius, shadows, palettes {light, dark}.
const Json& defaultDesignTokens();

// The entry of `scale` nearest to `fontSize` (first on ties); the smallest entry when
// `fontSize` is not numeric. An empty scale means the built-in type scale.
double snapToTypeScale(const Json& fontSize, const std::vector<double>& scale = {});

} // namespace zuv::doc
