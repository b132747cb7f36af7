/*
 * Holds the make functions that decide whether an opener accepts a path, and the calls of the
 * Luminar Neo opener. A make that declines answers an empty optional, which catalogOpenerMaker
 * turns into a null opener. The Luminar Neo opener keeps only its path and asks for the
 * application's state anew on each call.
 */
#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpeners.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/QuorCatalogKit.h"

#include <filesystem>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The link itself is examined, not its target, so a dangling link counts as something. A failed
// lookup answers false.
bool somethingAt(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

std::optional<ApertureCatalogOpener> ApertureCatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(ApertureCatalogOpener(path)) : std::nullopt;
}

std::optional<CaptureOneCatalogOpener> CaptureOneCatalogOpener::make(const std::string& path) {
    const fs::path package(path);
    // The database must carry the package's own name: "Shoot.cocatalog" needs
    // "Shoot.cocatalog/Shoot.cocatalogdb" inside it. A package renamed without its database is
    // therefore declined.
    const fs::path database = package / (package.stem().string() + ".cocatalogdb");
    std::error_code error;
    if (!fs::is_regular_file(database, error))
        return std::nullopt;
    return CaptureOneCatalogOpener(path);
}

std::optional<Luminar4CatalogOpener> Luminar4CatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(Luminar4CatalogOpener(path)) : std::nullopt;
}

std::optional<LuminarAICatalogOpener> LuminarAICatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(LuminarAICatalogOpener(path)) : std::nullopt;
}

std::optional<LuminarNeoCatalogOpener> LuminarNeoCatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(LuminarNeoCatalogOpener(path)) : std::nullopt;
}

void LuminarNeoCatalogOpener::openVersion(const std::string& versionId, const Completion& completion) {
    const auto app = catalog_type::appType(CatalogType::LuminarNeo);
    // Comes before the identifier is looked at, so a malformed identifier also gets
    // targetAppIsNotInstalled here. Each early exit returns right after its completion, which
    // keeps it to one call.
    if (!app || !app->isInstalled()) {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::targetAppIsNotInstalled)));
        return;
    }
    constexpr std::string_view masterVersionSuffix = "-MV";
    // Only the ending is tested: "1234-MV" passes, "1234" does not.
    if (versionId.size() < masterVersionSuffix.size() || !versionId.ends_with(masterVersionSuffix)) {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::failedToFindVersionForOpening)));
        return;
    }
    QUOR_CATALOG_LOG(LogLevel::info, "openVersion(with:completion:)",
                     "The Luminar Neo gallery preferences cannot be written on this system");
    completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::failedToPrepareForOpening)));
}

bool LuminarNeoCatalogOpener::isCatalogOpen() const {
    const auto app = catalog_type::appType(CatalogType::LuminarNeo);
    // Asked first: without a running Luminar Neo the preferences are not read (nor their absence
    // logged), and the answer is the same.
    if (!app || !app->isRunning())
        return false;
    // A preference that is missing, is not a string or names another path means not open. A read
    // that throws a std::exception gives the same answer instead of reaching the caller.
    try {
        const auto open = app->readAppPreferences("MPDAMCurrentCatalogContentsFilePathKey");
        if (!open || !open->isString() || open->stringValue() != _path)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The path is not examined, since the answer is the same for any path.
std::optional<NewApplePhotosCatalogOpener> NewApplePhotosCatalogOpener::make(const std::string&) {
    QUOR_CATALOG_LOG(LogLevel::info, "init(forContentAtPath:)",
                     "The saved state of the Photos application cannot be read on this system");
    return std::nullopt;
}

} // namespace quor
