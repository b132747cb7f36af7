/*
 * Gives the shared change-detection types their texts and totals: error names, the sum of the
 * change counts, and descriptions of sets of changed entities.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogChangeDetection.h"

#include <fmt/format.h>

namespace quor {

CatalogHelperChangeError::CatalogHelperChangeError(Code code)
    : Error(std::string("CatalogHelperChangeError.") + std::string(toString(code))), _code(code) {}

std::string_view CatalogHelperChangeError::toString(Code code) {
    switch (code) {
    case Code::failedToAccessHistory:
        return "failedToAccessHistory";
    case Code::failedToComputeFingerprint:
        return "failedToComputeFingerprint";
    case Code::failedToLoadTheCatalog:
        return "failedToLoadTheCatalog";
    }
    return "unknown";
}

// Each of the six counters weighs the same: counts of 1, 2, 3, 4, 5 and 6 give 21.
std::int64_t CatalogChangeCounts::total() const {
    return addedMasters + deletedMasters + addedVersions + deletedVersions + modifiedVersions +
           structureChanges;
}

std::string CatalogChangeCounts::description() const {
    return fmt::format("addedMasters: {}, deletedMasters: {}, addedVersions: {}, deletedVersions: {}, "
                       "modifiedVersions: {}, structureChanges: {}",
                       addedMasters, deletedMasters, addedVersions, deletedVersions, modifiedVersions,
                       structureChanges);
}

std::string ChangedEntities::description() const {
    // A std::set iterates in sorted order, so the text does not depend on insertion order: exact
    // with "b" and "a" reads "exact in list[ a,b]".
    const std::string list = fmt::format("{}", fmt::join(identifiers, ","));
    switch (kind) {
    case Kind::some:
        return "some in " + list;
    case Kind::exact:
        return "exact in list[ " + list + "]";
    case Kind::notIn:
        return "not in list[ " + list + "]";
    case Kind::someUnknown:
        return "unknown list of changes (full diff required)";
    }
    return {};
}

std::optional<std::size_t> ChangedEntities::count() const {
    // No value means unknown, unlike 0, which an exact empty set gives. For notIn the number
    // counts the listed identifiers, not the changed entities.
    if (kind == Kind::someUnknown)
        return std::nullopt;
    return identifiers.size();
}

} // namespace quor
