#pragma once

// Small rules shared by the Lightroom writer's row tasks.

#include "core/Utils/Extensions/Graphemes.h" // unicodeLowercased: catalog names are compared lower-cased

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// "Optional(\"text\")" or "nil", the way the tasks print an optional text.
std::string optionalTextDescription(const std::optional<std::string>& text);
// One element of a Lightroom genealogy: "/", the number of decimal digits of the id, the id
// (7 → "/17", 1500 → "/41500").
std::string genealogyPart(std::int64_t id);
// The key under which the uuid of the keyword row written for a parent and a name is kept:
// "K<parent or 0>|<name lower-cased, or ???>". Names equal up to case share one row.
std::string keywordMergeKey(std::optional<std::int64_t> parent, const std::optional<std::string>& name);

} // namespace quor
