#pragma once

// What the families' record decoders say of a row that does not decode, and how they match a column
// name. A row is named by its columns only, never by its values: those may be people's names,
// places or captions, and the texts reach logs and conversion reports.

#include "database/DatabaseValue.h"
#include "database/Row.h"

#include <string>
#include <string_view>

namespace quor::row_decoding {

// The row's column names in order, joined with ", ".
std::string columnList(const Row& row);
// What a stored value is, for "could not decode … from <kind>": "NULL", "an integer", "a real",
// "a text", "a blob".
std::string_view storedKind(DatabaseValue::StorageClass storageClass);
// Whether two column names are the same but for the case of ASCII letters (as SQLite matches them).
bool sameNameIgnoringASCIICase(std::string_view a, std::string_view b);

} // namespace quor::row_decoding
