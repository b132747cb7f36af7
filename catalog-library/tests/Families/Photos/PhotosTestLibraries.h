#pragma once

// What the Photos reader tests share: the real libraries of the test data, read on private copies,
// generated libraries, and a loaded reader of either.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/tests/support/PhotosLibraryBuilder.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "raw-bridge/tests/SyntheticDNG.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <filesystem>
#include <fstream>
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
                 CatalogLoadingHint hint = CatalogLoadingHint::standard,
                 const CatalogHelperConfiguration& configuration = CatalogHelperConfiguration{}) {
    auto reader = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(library, configuration);
    if (!reader)
        return nullptr;
    if (provider != nullptr)
        reader->setVolumeProvider(*provider);
    reader->Load(hint);
    return reader;
}

// A small placeholder image at `path`, in the kind its extension names (JPEG, HEIC, TIFF written by
// the imaging library, DNG by the raw tests' generator); false for another extension.
inline bool writePlaceholderImage(const std::filesystem::path& path, int width = 48, int height = 32) {
    imaging::initializeImagingLibraries();
    std::filesystem::create_directories(path.parent_path());
    std::string extension = path.extension().string();
    for (auto& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".dng") {
        writeSyntheticDNG(path, SyntheticDNG{});
        return true;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3), 128);
    const auto image = CGImage::fromBytes(pixels.data(), width, height, 3);
    if (!image)
        return false;
    if (extension == ".jpg" || extension == ".jpeg")
        return image->writeJPEG(path, true, false, 0.9);
    if (extension == ".heic")
        return image->writeHEIC(path, true, false, 0.9);
    if (extension == ".tif" || extension == ".tiff")
        return image->writeTIFF(path, true, false, std::nullopt);
    return false;
}

// Gives every master of a library's copy that lies inside it (both files of a pair) bytes at its path:
// a placeholder image where its kind can be made, else a few bytes.
inline void fillMasters(CatalogHelper& reader, const std::filesystem::path& library) {
    auto* masters = dynamic_cast<HasMasters*>(&reader);
    ASSERT_TRUE(masters);
    const std::string inside = library.string() + "/";
    for (const auto& master : masters->masters(CancellationRef())) {
        for (const auto& path : {master->masterPath(), master->pairedFilePath()}) {
            if (!path || !path->starts_with(inside) || std::filesystem::exists(*path))
                continue;
            if (!writePlaceholderImage(*path)) {
                std::filesystem::create_directories(std::filesystem::path(*path).parent_path());
                std::ofstream(*path) << "raw";
            }
        }
    }
}

// A visible photo or video of a generated library in `directory` as `fileName`; `attributes` go to
// its additional attributes row. Answers the asset.
inline PhotosLibraryBuilder::Asset photosAsset(PhotosLibraryBuilder& builder, const std::string& uuid,
                                               const std::string& directory, const std::string& fileName,
                                               PhotosLibraryBuilder::Values assetValues = {},
                                               PhotosLibraryBuilder::Values attributes = {},
                                               std::int64_t kind = 0) {
    assetValues.emplace_back("ZDIRECTORY", directory);
    assetValues.emplace_back("ZFILENAME", fileName);
    const auto asset = builder.asset(uuid, kind, std::move(assetValues));
    for (const auto& [column, value] : attributes)
        builder.db().execute("UPDATE ZADDITIONALASSETATTRIBUTES SET " + column + " = ? WHERE Z_PK = ?",
                             {value, asset.attributes});
    return asset;
}

// A canonical uuid text numbered n.
inline std::string photosTestUuid(int n) {
    return fmt::format("{:08X}-0000-4000-8000-000000000000", n);
}

// A test on a library generated from the empty 13.5 one: rows are added through `builder`, then
// load() closes it and answers a loaded reader.
class GeneratedPhotosLibraryTest : public ::testing::Test {
protected:
    TestFolder folder;
    std::unique_ptr<PhotosLibraryBuilder> builder =
        std::make_unique<PhotosLibraryBuilder>(folder.path(), emptyPhotosLibrary());

    std::shared_ptr<NewApplePhotosCatalogHelper> load(const CatalogHelperConfiguration& configuration = {}) {
        builder->close();
        auto reader =
            loadPhotosReader(builder->library(), nullptr, CatalogLoadingHint::standard, configuration);
        EXPECT_TRUE(reader);
        return reader;
    }
};

} // namespace quor::testing
