#include "catalog-library/Catalogs/Model/CatalogError.h"

#include "core/Localization/Localized.h"

#include <array>

namespace quor {

std::string formatLocalized(std::string_view format, std::string_view argument) {
    for (std::string_view placeholder : {std::string_view("%1$@"), std::string_view("%@")}) {
        if (auto position = format.find(placeholder); position != std::string_view::npos) {
            std::string result(format.substr(0, position));
            result.append(argument);
            result.append(format.substr(position + placeholder.size()));
            return result;
        }
    }
    return std::string(format);
}

namespace {

struct DescriptionEntry {
    std::string_view key;
    std::string_view comment;
};

std::string describe(const DescriptionEntry& entry, const std::optional<std::string>& payload) {
    auto text = localized(entry.key, entry.comment);
    return payload ? formatLocalized(text, *payload) : text;
}

// In the order of CoreError::Code.
constexpr std::array<DescriptionEntry, 2> kCoreErrorDescriptions{{
    {"CoreError.operationCancelledByUser.localizedDescription",
     "Error thrown when an operation is cancelled. Takes 1 %@ argument that is the detail of the error."},
    {"CoreError.instanceMissing.localizedDescription",
     "Error thrown when an object's internal state is corrupt and cannot be retrieved."},
}};

// In the order of CatalogError::Code. unexpectedFaceDefinition borrows the entry of
// cannotCompareDistinctCatalogTypes: it never had a text of its own.
constexpr std::array<DescriptionEntry, CatalogError::caseCount> kCatalogErrorDescriptions{{
    {"CatalogError.unsupportedVersion.localizedDescription",
     "Error thrown when a catalog cannot load. Takes 1 %@ argument that is the unsupported version."},
    {"CatalogError.cannotLoad.localizedDescription",
     "Error thrown when a catalog cannot load. Takes 1 %@ argument that is the reason of the error."},
    {"CatalogError.cannotPrepare.localizedDescription",
     "Error thrown when a catalog cannot be prepared. Takes 1 %@ argument that is the reason of the error."},
    {"CatalogError.cannotResolvePath.localizedDescription",
     "Error thrown when a path cannot be resolved. Takes 1 %@ argument that is the reason of the error."},
    {"CatalogError.notImplemented.localizedDescription",
     "Error thrown when a functionality of a catalog is not implemented. Takes 1 %@ argument that is the "
     "name of "
     "the feature."},
    {"CatalogError.corrupted.localizedDescription",
     "Error thrown when a catalog is corrupted. Takes 1 %@ argument that is the detail of the problem."},
    {"CatalogError.cannotComputeSignature.localizedDescription",
     "Error thrown when the signature cannot be computed. Takes 1 %@ argument that is the name of the "
     "catalog."},
    {"CatalogError.cannotLoadForComparison.localizedDescription",
     "Error thrown when a catalog cannot be loaded for comparison. Takes 1 %@ argument that is the reason of "
     "the "
     "error."},
    {"CatalogError.cannotAccessFaces.localizedDescription",
     "Error thrown when faces cannot be accessed. Takes 1 %@ argument that is the reason of the error."},
    {"CatalogError.cannotAccessDetectedFaces.localizedDescription",
     "Error thrown when detected faces cannot be retrieved. Takes 1 %@ argument that is the reason of the "
     "error."},
    {"CatalogError.cannotCreatePreview.localizedDescription",
     "Error thrown when a given preview cannot be created. Takes 1 %@ argument that is the reason of the "
     "error."},
    {"CatalogError.cannotAccessMaster.localizedDescription",
     "Error thrown when a given master cannot be accessed. Takes 1 %@ argument that is the reason of the "
     "error."},
    {"CatalogError.cannotAccessVersion.localizedDescription",
     "Error thrown when a given version cannot be accessed. Takes 1 %@ argument that is the reason of the "
     "error."},
    {"CatalogError.insufficientFilePrivileges.localizedDescription",
     "Error thrown when a user has insufficient privileges to access a catalog."},
    {"CatalogError.unsupportedCatalogType.localizedDescription",
     "Error thrown when a catalog type is not supported."},
    {"CatalogError.lockedByAnotherApp.localizedDescription",
     "Error thrown when the underlying database cannot be opened because it is locked by another "
     "process/app."},
    {"CatalogError.mastersRequestInterrupted.localizedDescription",
     "Error thrown when the request to retrieve masters was interrupted."},
    {"CatalogError.cannotBuildLocation.localizedDescription",
     "Error thrown when the location of a catalog cannot be determined."},
    {"CatalogError.cannotCompareDistinctCatalogTypes.localizedDescription",
     "Error thrown when the type of 2 caalogs to be compared is not the same."},
    {"CatalogError.cannotCompareDistinctCatalogs.localizedDescription",
     "Error thrown when two distinct catalogs are being compared."},
    {"CatalogError.cannotCompareDistinctCatalogTypes.localizedDescription",
     "Error thrown when the type of 2 caalogs to be compared is not the same."},
    {"CatalogError.noSuchFaceName.localizedDescription",
     "Error thrown when a face with a given name cannot be found."},
}};

std::string catalogErrorText(CatalogError::Code code, const std::optional<std::string>& payload) {
    return describe(kCatalogErrorDescriptions[static_cast<std::size_t>(code)], payload);
}

std::string withReason(std::string_view caseName, const std::optional<std::string>& reason) {
    std::string text(caseName);
    if (reason) {
        text += "(reason: ";
        text += *reason;
        text += ")";
    }
    return text;
}

} // namespace

// CoreError

CoreError::CoreError(Code code, std::optional<std::string> payload)
    : Error(describe(kCoreErrorDescriptions[static_cast<std::size_t>(code)], payload)), _code(code),
      _payload(std::move(payload)) {}

CoreError CoreError::operationCancelledByUser(std::string detail) {
    return CoreError(Code::operationCancelledByUser, std::move(detail));
}

CoreError CoreError::instanceMissing() {
    return CoreError(Code::instanceMissing, std::nullopt);
}

std::string CoreError::errorDescription() const {
    return describe(kCoreErrorDescriptions[static_cast<std::size_t>(_code)], _payload);
}

std::string_view CoreError::descriptionKey(Code code) {
    return kCoreErrorDescriptions[static_cast<std::size_t>(code)].key;
}

// CatalogError

CatalogError::CatalogError(Code code, std::optional<std::string> payload)
    : Error(catalogErrorText(code, payload)), _code(code), _payload(std::move(payload)) {}

bool CatalogError::hasPayload(Code code) {
    return static_cast<int>(code) <= static_cast<int>(Code::cannotAccessVersion);
}

CatalogError CatalogError::make(Code code, std::optional<std::string> payload) {
    if (!hasPayload(code)) {
        payload.reset();
    } else if (!payload) {
        payload = std::string();
    }
    return CatalogError(code, std::move(payload));
}

CatalogError CatalogError::unsupportedVersion(std::string version) {
    return CatalogError(Code::unsupportedVersion, std::move(version));
}
CatalogError CatalogError::cannotLoad(std::string reason) {
    return CatalogError(Code::cannotLoad, std::move(reason));
}
CatalogError CatalogError::cannotPrepare(std::string reason) {
    return CatalogError(Code::cannotPrepare, std::move(reason));
}
CatalogError CatalogError::cannotResolvePath(std::string reason) {
    return CatalogError(Code::cannotResolvePath, std::move(reason));
}
CatalogError CatalogError::notImplemented(std::string feature) {
    return CatalogError(Code::notImplemented, std::move(feature));
}
CatalogError CatalogError::corrupted(std::string detail) {
    return CatalogError(Code::corrupted, std::move(detail));
}
CatalogError CatalogError::cannotComputeSignature(std::string catalogName) {
    return CatalogError(Code::cannotComputeSignature, std::move(catalogName));
}
CatalogError CatalogError::cannotLoadForComparison(std::string reason) {
    return CatalogError(Code::cannotLoadForComparison, std::move(reason));
}
CatalogError CatalogError::cannotAccessFaces(std::string reason) {
    return CatalogError(Code::cannotAccessFaces, std::move(reason));
}
CatalogError CatalogError::cannotAccessDetectedFaces(std::string reason) {
    return CatalogError(Code::cannotAccessDetectedFaces, std::move(reason));
}
CatalogError CatalogError::cannotCreatePreview(std::string reason) {
    return CatalogError(Code::cannotCreatePreview, std::move(reason));
}
CatalogError CatalogError::cannotAccessMaster(std::string reason) {
    return CatalogError(Code::cannotAccessMaster, std::move(reason));
}
CatalogError CatalogError::cannotAccessVersion(std::string reason) {
    return CatalogError(Code::cannotAccessVersion, std::move(reason));
}
CatalogError CatalogError::insufficientFilePrivileges() {
    return CatalogError(Code::insufficientFilePrivileges, std::nullopt);
}
CatalogError CatalogError::unsupportedCatalogType() {
    return CatalogError(Code::unsupportedCatalogType, std::nullopt);
}
CatalogError CatalogError::lockedByAnotherApp() {
    return CatalogError(Code::lockedByAnotherApp, std::nullopt);
}
CatalogError CatalogError::mastersRequestInterrupted() {
    return CatalogError(Code::mastersRequestInterrupted, std::nullopt);
}
CatalogError CatalogError::cannotBuildLocation() {
    return CatalogError(Code::cannotBuildLocation, std::nullopt);
}
CatalogError CatalogError::cannotCompareDistinctCatalogTypes() {
    return CatalogError(Code::cannotCompareDistinctCatalogTypes, std::nullopt);
}
CatalogError CatalogError::cannotCompareDistinctCatalogs() {
    return CatalogError(Code::cannotCompareDistinctCatalogs, std::nullopt);
}
CatalogError CatalogError::unexpectedFaceDefinition() {
    return CatalogError(Code::unexpectedFaceDefinition, std::nullopt);
}
CatalogError CatalogError::noSuchFaceName() {
    return CatalogError(Code::noSuchFaceName, std::nullopt);
}

std::string CatalogError::errorDescription() const {
    return catalogErrorText(_code, _payload);
}

std::string_view CatalogError::descriptionKey(Code code) {
    return kCatalogErrorDescriptions[static_cast<std::size_t>(code)].key;
}

// The errors without a user-facing description: what() names the case (and its reason).

CatalogError::CatalogAPIError::CatalogAPIError(Code code)
    : Error("unexpectedObjectPassedToCatalogAPI"), _code(code) {}

CatalogError::CatalogReadError::CatalogReadError(Code code)
    : Error(std::string(toString(code))), _code(code) {}

std::string_view CatalogError::CatalogReadError::toString(Code code) {
    return code == Code::inconsistentData ? "inconsistentData" : "missingFilePath";
}

SnapshotError::SnapshotError(Code code, std::optional<std::string> reason)
    : Error(withReason(toString(code), reason)), _code(code), _reason(std::move(reason)) {}

SnapshotError SnapshotError::snapshotSaveFailed(std::string reason) {
    return SnapshotError(Code::snapshotSaveFailed, std::move(reason));
}
SnapshotError SnapshotError::snapshotLoadFailed(std::string reason) {
    return SnapshotError(Code::snapshotLoadFailed, std::move(reason));
}

std::string_view SnapshotError::toString(Code code) {
    switch (code) {
    case Code::snapshotSaveFailed:
        return "snapshotSaveFailed";
    case Code::snapshotLoadFailed:
        return "snapshotLoadFailed";
    case Code::snapshotNotFound:
        return "snapshotNotFound";
    case Code::snapshotRequiresALoadedCatalog:
        return "snapshotRequiresALoadedCatalog";
    case Code::snapshotCouldNotInferCatalogLocation:
        return "snapshotCouldNotInferCatalogLocation";
    case Code::snapshotCriticalError:
        return "snapshotCriticalError";
    }
    return "snapshotCriticalError";
}

CatalogOpenError::CatalogOpenError(Code code, std::optional<std::string> reason)
    : Error(withReason(toString(code), reason)), _code(code), _reason(std::move(reason)) {}

CatalogOpenError CatalogOpenError::failedToCreateAndCompileAppleScript(std::string reason) {
    return CatalogOpenError(Code::failedToCreateAndCompileAppleScript, std::move(reason));
}

std::string_view CatalogOpenError::toString(Code code) {
    switch (code) {
    case Code::failedToCreateAndCompileAppleScript:
        return "failedToCreateAndCompileAppleScript";
    case Code::unexpectedError:
        return "unexpectedError";
    case Code::targetAppIsNotInstalled:
        return "targetAppIsNotInstalled";
    case Code::failedToOpenTheCatalog:
        return "failedToOpenTheCatalog";
    case Code::failedToPrepareForOpening:
        return "failedToPrepareForOpening";
    case Code::failedToFindVersionForOpening:
        return "failedToFindVersionForOpening";
    }
    return "unexpectedError";
}

CatalogAppError::CatalogAppError() : Error("failedToReadAppPreferences") {}

} // namespace quor
