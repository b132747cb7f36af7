#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quor {

std::string optionalTextDescription(const std::optional<std::string>& text) {
    return text ? "Optional(\"" + *text + "\")" : std::string("nil");
}

std::string genealogyPart(std::int64_t id) {
    const std::string digits = std::to_string(id);
    return "/" + std::to_string(digits.size()) + digits;
}

std::string keywordMergeKey(std::optional<std::int64_t> parent, const std::optional<std::string>& name) {
    return "K" + std::to_string(parent.value_or(0)) + "|" +
           (name ? unicodeLowercased(*name) : std::string("???"));
}

} // namespace quor
