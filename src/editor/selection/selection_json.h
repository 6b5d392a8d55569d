// The selection record and the saved selections as JSON, as project files
// keep them: {"type", "x", "y", "w", "h", "path": [{"x", "y"}...],
// "feather", "inverted"}; path, feather and inverted only when set.
#pragma once

#include "editor/selection/selection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <optional>
#include <vector>

namespace vl {

QJsonObject selectionToJson(const Selection& s);
// Nothing for a value that is not a well-formed record (unknown type, a
// number that is missing or not finite, a lasso without three vertices):
// files are read leniently and a bad selection is dropped, not the file.
std::optional<Selection> selectionFromJson(const QJsonValue& value);

QJsonArray savedSelectionsToJson(const std::vector<SavedSelection>& saved);
// The well-formed entries of `value` ({"name", "selection"}), in order.
std::vector<SavedSelection> savedSelectionsFromJson(const QJsonValue& value);

} // namespace vl
