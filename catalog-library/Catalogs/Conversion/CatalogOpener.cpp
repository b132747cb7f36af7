/*
 * Chooses an opener for a path by what lies on disk there and by its extension, and words an
 * action status as text. getCatalogOpener settles existence first, then read access, then the
 * kind, so a caller gets the most basic reason for a refusal. Packages and plain files have
 * separate extension lists. An unlisted kind throws, while a listed kind whose opener cannot be
 * made gives null, so callers must handle both.
 */
#include "catalog-library/Catalogs/Conversion/CatalogOpener.h"

#include "catalog-library/Catalogs/AdobeLightroom/Opener/LightroomCatalogOpener.h"
#include "catalog-library/Catalogs/Conversion/CatalogOpeners.h"
#include "catalog-library/Catalogs/FileSystem/Opener/FSCatalogOpener.h"
#include "catalog-library/Utils/ImageType.h"
#include "core/Localization/Localized.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The text after the last dot of the last component, empty without one.
std::string extensionOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    // "a.b.lrcat" gives "lrcat". A leading dot counts too, so ".lrcat" also gives "lrcat", where
    // fs::path::extension would give nothing.
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Turns the optional from a make() into the factory's return type: an empty one becomes null, a
// filled one is moved to the heap.
template <typename Opener>
std::unique_ptr<CatalogOpener> boxed(std::optional<Opener> opener) {
    if (!opener)
        return nullptr;
    return std::make_unique<Opener>(std::move(*opener));
}

std::string_view caseName(CatalogOpenerActionStatus::Case kind) {
    switch (kind) {
    case CatalogOpenerActionStatus::Case::Error:
        return "Error";
    case CatalogOpenerActionStatus::Case::OK:
        return "OK";
    case CatalogOpenerActionStatus::Case::AppIsAlreadyOpen:
        return "AppIsAlreadyOpen";
    }
    // Reached only by a value outside the enum; every named case returns above.
    return "Error";
}

} // namespace

std::string CatalogOpenerActionStatus::description() const {
    std::string detail = "-";
    // The dash marks a status that is not an error: "OK (error = -)". An Error holding no error
    // object leaves the place blank: "Error (error = )".
    if (_case == Case::Error)
        detail = _error ? _error->what() : "";
    return std::string(caseName(_case)) + " (error = " + detail + ")";
}

std::unique_ptr<CatalogOpener> CatalogOpenerFactory::getCatalogOpener(const std::string& path) {
    std::error_code error;
    // The status follows links, so a link whose target is gone counts as no file.
    if (!fs::exists(fs::status(path, error)))
        throw CatalogError::cannotLoad(localized(
            "CatalogHelperFactory.NoCatalogAtPath",
            "Reason given when there is no content at the specified path", "No file at specified path."));
    if (::access(path.c_str(), R_OK) != 0)
        throw CatalogError::insufficientFilePrivileges();
    const std::string extension = extensionOf(path);
    if (isFilePackage(path)) {
        if (extension == "migratedaplibrary" || extension == "aplibrary")
            return boxed(ApertureCatalogOpener::make(path));
        if (extension == "photoslibrary")
            return boxed(NewApplePhotosCatalogOpener::make(path));
        // A listed kind without an opener: null rather than the exception for unsupported kinds.
        if (extension == "migratedphotolibrary")
            return nullptr;
        if (extension == "cocatalog")
            return boxed(CaptureOneCatalogOpener::make(path));
        throw CatalogError::unsupportedCatalogType();
    }
    if (extension == "lrcat")
        return boxed(LightroomCatalogOpener::make(path));
    if (extension == "luminar")
        return boxed(Luminar4CatalogOpener::make(path));
    if (extension == "luminarai")
        return boxed(LuminarAICatalogOpener::make(path));
    if (extension == "luminarneo")
        return boxed(LuminarNeoCatalogOpener::make(path));
    if (image_type::fromFileExtension(std::optional<std::string_view>(extension)) != ImageType::Unknown)
        return boxed(FSCatalogOpener::make(path));
    throw CatalogError::unsupportedCatalogType();
}

} // namespace quor
