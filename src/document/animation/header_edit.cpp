/*
 * Rebuilds the header field by field, passing over the replaced field's old value, and carries the
 * nodes over as shared pointers.
 */
#include "header_edit.h"

namespace zuv::doc::anim {

PageDocument withHeaderField(const PageDocument& doc, std::string_view key,
                             std::optional<Json> value) {
    PageDocument out;
    out.nodes = doc.nodes;
    out.header = Json::object();
    bool placed = false;
    if (doc.header.is_object())
        for (auto it = doc.header.begin(); it != doc.header.end(); ++it) {
            if (it.key() != key) {
                out.header[it.key()] = it.value();
            } else if (value) {
                out.header[it.key()] = std::move(*value);
                placed = true;
            }
        }
    // An optional still counts as filled after its value is moved out, so `placed` is what
    // prevents a second write.
    if (value && !placed) out.header[std::string(key)] = std::move(*value);
    return out;
}

} // namespace zuv::doc::anim
