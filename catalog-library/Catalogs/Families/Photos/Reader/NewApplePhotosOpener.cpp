/*
 * Tells from a lock file whether a library is in use, and turns version identifiers into asset
 * identifiers.
 */
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosOpener.h"

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include <system_error>

namespace quor::new_apple_photos_opener {

bool isLibraryOpen(const std::filesystem::path& library) {
    const auto reader =
        GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(library, CatalogHelperConfiguration{});
    if (!reader)
        return false;
    const auto lock = reader->lockFileUrl();
    std::error_code error;
    // With the error code, a failed check does not throw but answers false, like a missing file.
    return lock && std::filesystem::exists(*lock, error);
}

std::string anchorIdentifier(const std::string& versionIdentifier) {
    std::string anchor = versionIdentifier;
    // Only one trailing suffix goes: "A-MV-MV" gives "A-MV/L0/001".
    if (anchor.ends_with(kNewApplePhotosVersionSuffix))
        anchor.resize(anchor.size() - kNewApplePhotosVersionSuffix.size());
    return anchor + "/L0/001";
}

} // namespace quor::new_apple_photos_opener
