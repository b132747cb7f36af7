#pragma once

// The catalog library's errors. Each error enumeration of the library is one exception class holding
// its case (whose position is the error code handed to the platform's error object) and, for the
// cases that carry one, a text payload. CoreError and CatalogError describe themselves to the user
// through the string table; the other enumerations have no user-facing description.

#include "core/Base/Error.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// Fills the first "%@" (or "%1$@") placeholder of a localized format with `argument`. A format
// without placeholder is returned unchanged, so a missing translation (the key) shows as the key.
std::string formatLocalized(std::string_view format, std::string_view argument);

class CoreError : public Error {
public:
    enum class Code { operationCancelledByUser = 0, instanceMissing = 1 };

    static CoreError operationCancelledByUser(std::string detail);
    static CoreError instanceMissing();

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.CoreError"; }
    // The detail of operationCancelledByUser.
    const std::optional<std::string>& payload() const { return _payload; }

    // The localized description, looked up now (what() keeps the text of the moment the error was made).
    std::string errorDescription() const override;
    static std::string_view descriptionKey(Code code);

    bool operator==(const CoreError& other) const {
        return _code == other._code && _payload == other._payload;
    }

private:
    CoreError(Code code, std::optional<std::string> payload);
    Code _code;
    std::optional<std::string> _payload;
};

class CatalogError : public Error {
public:
    enum class Code {
        unsupportedVersion = 0,
        cannotLoad,
        cannotPrepare,
        cannotResolvePath,
        notImplemented,
        corrupted,
        cannotComputeSignature,
        cannotLoadForComparison,
        cannotAccessFaces,
        cannotAccessDetectedFaces,
        cannotCreatePreview,
        cannotAccessMaster,
        cannotAccessVersion,
        insufficientFilePrivileges,
        unsupportedCatalogType,
        lockedByAnotherApp,
        mastersRequestInterrupted,
        cannotBuildLocation,
        cannotCompareDistinctCatalogTypes,
        cannotCompareDistinctCatalogs,
        unexpectedFaceDefinition,
        noSuchFaceName,
    };
    static constexpr std::size_t caseCount = 22;

    // Cases with a payload (the payload's name in the comment).
    static CatalogError unsupportedVersion(std::string version);
    static CatalogError cannotLoad(std::string reason);
    static CatalogError cannotPrepare(std::string reason);
    static CatalogError cannotResolvePath(std::string reason);
    static CatalogError notImplemented(std::string feature);
    static CatalogError corrupted(std::string detail);
    static CatalogError cannotComputeSignature(std::string catalogName);
    static CatalogError cannotLoadForComparison(std::string reason);
    static CatalogError cannotAccessFaces(std::string reason);
    static CatalogError cannotAccessDetectedFaces(std::string reason);
    static CatalogError cannotCreatePreview(std::string reason);
    static CatalogError cannotAccessMaster(std::string reason);
    static CatalogError cannotAccessVersion(std::string reason);
    // Cases without payload.
    static CatalogError insufficientFilePrivileges();
    static CatalogError unsupportedCatalogType();
    static CatalogError lockedByAnotherApp();
    static CatalogError mastersRequestInterrupted();
    static CatalogError cannotBuildLocation();
    static CatalogError cannotCompareDistinctCatalogTypes();
    static CatalogError cannotCompareDistinctCatalogs();
    static CatalogError unexpectedFaceDefinition();
    static CatalogError noSuchFaceName();

    // Any case; the payload is ignored for the cases without one.
    static CatalogError make(Code code, std::optional<std::string> payload = std::nullopt);

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.CatalogError"; }
    const std::optional<std::string>& payload() const { return _payload; }
    static bool hasPayload(Code code);

    std::string errorDescription() const override;
    // The string-table key of a case. unexpectedFaceDefinition has no key of its own and uses the
    // one of cannotCompareDistinctCatalogTypes.
    static std::string_view descriptionKey(Code code);

    bool operator==(const CatalogError& other) const {
        return _code == other._code && _payload == other._payload;
    }

    // Misuse of the reader interface (an object of the wrong reader passed back to it).
    class CatalogAPIError;
    // Why a master could not be read; the failure of the per-master read events.
    class CatalogReadError;

private:
    CatalogError(Code code, std::optional<std::string> payload);
    Code _code;
    std::optional<std::string> _payload;
};

class CatalogError::CatalogAPIError : public Error {
public:
    enum class Code { unexpectedObjectPassedToCatalogAPI = 0 };
    explicit CatalogAPIError(Code code = Code::unexpectedObjectPassedToCatalogAPI);
    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.CatalogAPIError"; }
    bool operator==(const CatalogAPIError& other) const { return _code == other._code; }

private:
    Code _code;
};

class CatalogError::CatalogReadError : public Error {
public:
    enum class Code { inconsistentData = 0, missingFilePath = 1 };
    explicit CatalogReadError(Code code);
    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.CatalogReadError"; }
    // The case name ("inconsistentData", "missingFilePath"), as log texts show it.
    static std::string_view toString(Code code);
    bool operator==(const CatalogReadError& other) const { return _code == other._code; }

private:
    Code _code;
};

using CatalogReadError = CatalogError::CatalogReadError;
using CatalogAPIError = CatalogError::CatalogAPIError;

class SnapshotError : public Error {
public:
    enum class Code {
        snapshotSaveFailed = 0,
        snapshotLoadFailed,
        snapshotNotFound,
        snapshotRequiresALoadedCatalog,
        snapshotCouldNotInferCatalogLocation,
        snapshotCriticalError,
    };
    static SnapshotError snapshotSaveFailed(std::string reason);
    static SnapshotError snapshotLoadFailed(std::string reason);
    explicit SnapshotError(Code code, std::optional<std::string> reason = std::nullopt);

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.SnapshotError"; }
    const std::optional<std::string>& reason() const { return _reason; }
    static std::string_view toString(Code code);

private:
    Code _code;
    std::optional<std::string> _reason;
};

class CatalogOpenError : public Error {
public:
    enum class Code {
        failedToCreateAndCompileAppleScript = 0,
        unexpectedError,
        targetAppIsNotInstalled,
        failedToOpenTheCatalog,
        failedToPrepareForOpening,
        failedToFindVersionForOpening,
    };
    static CatalogOpenError failedToCreateAndCompileAppleScript(std::string reason);
    explicit CatalogOpenError(Code code, std::optional<std::string> reason = std::nullopt);

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.CatalogOpenError"; }
    const std::optional<std::string>& reason() const { return _reason; }
    static std::string_view toString(Code code);

private:
    Code _code;
    std::optional<std::string> _reason;
};

// Reading an installed application's preferences failed. It has a single case, so all values are
// equal and hash alike.
class CatalogAppError : public Error {
public:
    enum class Code { failedToReadAppPreferences = 0 };
    CatalogAppError();
    Code code() const { return Code::failedToReadAppPreferences; }
    int errorCode() const override { return 0; }
    static std::string_view errorDomain() { return "QuorCatalogKit.CatalogAppError"; }
    bool operator==(const CatalogAppError&) const { return true; }
};

} // namespace quor

template <>
struct std::hash<quor::CatalogAppError> {
    std::size_t operator()(const quor::CatalogAppError&) const noexcept { return 0; }
};
