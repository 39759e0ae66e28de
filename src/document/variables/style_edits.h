#pragma once
// Edits of shared styles and of the nodes that follow them. Each returns a new page
// document or an error code from errors.h with the document untouched.
//
// Style type names: "paint", "text", "effect" (else style-type-invalid). A style value comes
// from a node (request `nodeId`, read with the style's field list) or from request `value`.

#include "document/document.h"
#include "styles.h"

#include <string>
#include <string_view>

namespace zuv::doc {

struct CreatedStyle {
    PageDocument document;
    std::string styleId;
};

// request {id?, name?, nodeId?, value?}. The id defaults to "<type>:" + a UUID (also when the
// given one is taken); the name to the capitalised type and the count of that type plus
// one ("Paint 3"). style-type-invalid, style-node-missing, style-node-incompatible,
// style-value-invalid.
Result<CreatedStyle> createStyle(const PageDocument& doc, std::string_view type,
                                 const Json& request);
// The node follows the style and shows its value; an empty style id detaches.
// style-type-invalid, style-node-missing, style-missing, style-node-incompatible.
Result<PageDocument> applyStyle(const PageDocument& doc, std::string_view nodeId,
                                std::string_view type, std::string_view styleId);
// The node stops following its style of this type and keeps its current values.
// style-type-invalid, style-node-missing.
Result<PageDocument> detachStyle(const PageDocument& doc, std::string_view nodeId,
                                 std::string_view type);
// request {nodeId?, value?}: the new value, applied again to every node that follows it.
// style-missing, style-node-missing, style-node-incompatible, style-value-invalid.
Result<PageDocument> updateStyle(const PageDocument& doc, std::string_view styleId,
                                 const Json& request);
// style-missing, style-name-invalid (empty after trimming).
Result<PageDocument> renameStyle(const PageDocument& doc, std::string_view styleId,
                                 std::string_view name);
// Removes the style and every node's binding to it (and `styleIds` left empty).
// style-missing.
Result<PageDocument> deleteStyle(const PageDocument& doc, std::string_view styleId);

} // namespace zuv::doc
