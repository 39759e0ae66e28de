#pragma once
// JSON text indented by two spaces per level, as people read diagnostics reports.
// QJsonDocument only indents by four and always sorts keys.

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace zuv::shell {

// Writes `value` with two-space indentation, "key": value pairs, and "{}" / "[]" for empty
// containers. In every object the keys named in `keyOrder` come first, in that order, then
// the remaining keys sorted. Non-ASCII text is written as is; control characters and
// unpaired surrogates are escaped. Non-finite numbers are written as null.
QString toIndentedJson(const QJsonValue& value, const QStringList& keyOrder = {});

} // namespace zuv::shell
