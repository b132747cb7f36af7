/*
 * Builds the errors of catalog fixes and their localized texts. The factories pass a code and a
 * detail to the private constructor, which has the text composed for the base class, and
 * errorDescription() composes it again from the stored code and detail.
 */
#include "catalog-library/Catalogs/ReaderBase/Repair/CatalogRepairError.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Localization/Localized.h"

namespace quor {

namespace {

// Only fixDidFail puts the detail into its text; the other codes ignore it.
std::string describe(CatalogRepairError::Code code, const std::string& detail) {
    switch (code) {
    case CatalogRepairError::Code::fixDidFail:
        return formatLocalized(
            localized(CatalogRepairError::descriptionKey(code),
                      "Error thrown when a specific atomic repair fix returns an error. Takes 1 %@ "
                      "argument that is the detail of the error."),
            detail);
    case CatalogRepairError::Code::cannotRunFix:
        return localized(CatalogRepairError::descriptionKey(code),
                         "Error thrown when an atomic catalog repair fix cannot run.");
    // Leaves the switch for the return below it, so a value outside the enumeration also gets a
    // text and no path ends without a result.
    case CatalogRepairError::Code::invalidFixArguments:
        break;
    }
    return localized(CatalogRepairError::descriptionKey(code),
                     "Error thrown when an atomic catalog repair fix has invalid arguments.");
}

} // namespace

// The base class is initialized before the members, so describe() reads the detail before it is
// moved into _detail.
CatalogRepairError::CatalogRepairError(Code code, std::string detail)
    : Error(describe(code, detail)), _code(code), _detail(std::move(detail)) {}

CatalogRepairError CatalogRepairError::fixDidFail(std::string detail) {
    return {Code::fixDidFail, std::move(detail)};
}

CatalogRepairError CatalogRepairError::cannotRunFix() {
    return {Code::cannotRunFix, {}};
}

CatalogRepairError CatalogRepairError::invalidFixArguments() {
    return {Code::invalidFixArguments, {}};
}

std::string CatalogRepairError::errorDescription() const {
    return describe(_code, _detail);
}

// The keys are looked up in the localization, so changing one here detaches it from its
// translations.
std::string_view CatalogRepairError::descriptionKey(Code code) {
    switch (code) {
    case Code::fixDidFail:
        return "CatalogRepairError.fixDidFail.localizedDescription";
    case Code::cannotRunFix:
        return "CatalogRepairError.cannotRunFix.localizedDescription";
    case Code::invalidFixArguments:
        break;
    }
    return "CatalogRepairError.invalidFixArguments.localizedDescription";
}

} // namespace quor
