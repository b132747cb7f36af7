#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <any>

namespace quor {

std::string optionalTextDescription(const std::optional<std::string>& text) {
    return text ? "Optional(\"" + *text + "\")" : std::string("nil");
}

std::string genealogyPart(std::int64_t id) {
    const std::string digits = std::to_string(id);
    return "/" + std::to_string(digits.size()) + digits;
}

std::optional<std::int64_t> registeredRowId(const ConversionCoordinator& coordinator,
                                            const std::string& uuid) {
    const auto value = coordinator.registeredValue(uuid);
    if (!value)
        return std::nullopt;
    if (const auto* v = std::any_cast<std::int64_t>(&*value))
        return *v;
    if (const auto* v = std::any_cast<int>(&*value))
        return *v;
    if (const auto* v = std::any_cast<long long>(&*value))
        return static_cast<std::int64_t>(*v);
    return std::nullopt;
}

std::string keywordMergeKey(std::optional<std::int64_t> parent, const std::optional<std::string>& name) {
    return "K" + std::to_string(parent.value_or(0)) + "|" +
           (name ? unicodeLowercased(*name) : std::string("???"));
}

} // namespace quor
