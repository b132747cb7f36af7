#pragma once

// What the Photos reader tests share: the real libraries of the test data, read on private copies,
// generated libraries, and a loaded reader of either.

#include "catalog-library/Catalogs/Families/NewApplePhotos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/tests/support/PhotosLibraryBuilder.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quor::testing {

inline std::filesystem::path photosTestData(const std::string& library) {
    return std::filesystem::path(QUOR_TEST_DATA_DIR) / (library + ".photoslibrary");
}

// A private copy of a real library of the test data, at `folder`/`library`.photoslibrary.
inline std::filesystem::path copyRealPhotosLibrary(const TestFolder& folder, const std::string& library) {
    const auto copy = folder.path() / (library + ".photoslibrary");
    copyPhotosLibrary(photosTestData(library), copy);
    return copy;
}

// A reader of the library, loaded; null when it cannot be made. The load's failure is thrown.
inline std::shared_ptr<NewApplePhotosCatalogHelper>
loadPhotosReader(const std::filesystem::path& library, const VolumeProvider* provider = nullptr,
                 CatalogLoadingHint hint = CatalogLoadingHint::standard) {
    auto reader =
        GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(library, CatalogHelperConfiguration{});
    if (!reader)
        return nullptr;
    if (provider != nullptr)
        reader->setVolumeProvider(*provider);
    reader->Load(hint);
    return reader;
}

} // namespace quor::testing
