// The real iPhoto/Aperture library of the test data converted into a new Photos library: Photos has
// no projects, so each project is a folder holding an album of its photos.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/PhotosLibraryInvariants.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

} // namespace

// Photos has no projects, and its folders hold no photos: each project of the real iPhoto/Aperture
// library is a folder holding an album of the project's name with the project's photos, so that
// every project member is in the library under its project.
TEST(NewApplePhotosProjects, EachApertureProjectIsAFolderHoldingAnAlbumOfItsPhotos) {
    imaging::initializeImagingLibraries();
    ScopedMainQueue mainQueue;
    TestFolder folder;
    const auto package = aperture_test::copyRealLibrary(folder.path());
    auto reader =
        aperture_test::makeReader(package, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    ASSERT_TRUE(reader && reader->Load());
    std::map<std::string, std::string> photoNames; // version uuid → master file name
    for (const auto& master : reader->masters(nullptr)) {
        const fs::path file = *master->masterPath();
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(CGImage::blank(64, 48)->writeJPEG(file, false, false, 0.8));
        if (const auto versions = reader->versions(*master))
            for (const auto& version : *versions)
                photoNames[version->uuid()] = master->fileName().value_or("");
    }
    // Project name → the file names of its photos.
    std::map<std::string, std::multiset<std::string>> projects;
    for (const auto& project : reader->projects()) {
        const auto album = reader->projectAlbum(project->uuid());
        ASSERT_TRUE(album);
        for (const auto& uuid : album->versionUuids())
            if (photoNames.count(uuid))
                projects[project->name()].insert(photoNames.at(uuid));
    }
    ASSERT_GE(projects.size(), 2u);
    ASSERT_TRUE(projects.count("Elder Park"));

    const auto out = folder.path() / "photos";
    auto options = NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.completed) << run.failure;
    const fs::path written = *creator->bundleURL();
    coordinator.reset();
    creator.reset();
    {
        Database db(written / "database" / "Photos.sqlite");
        EXPECT_EQ(photosLibraryInvariantViolations(db, photosTriggerNames(db)), std::vector<std::string>{});
    }

    const auto back = loadPhotosReader(written);
    ASSERT_TRUE(back);
    std::map<std::string, std::string> namesBack; // asset uuid → original file name
    for (const auto& master : back->masters(nullptr))
        if (const auto versions = back->versions(*master))
            for (const auto& version : *versions)
                namesBack[version->uuid()] = master->originalFileName().value_or("");
    std::map<std::string, std::multiset<std::string>> projectsBack;
    for (const auto& album : back->albums()) {
        const auto parent = album->parentUuid() ? back->folder(*album->parentUuid()) : nullptr;
        // A project's album lies in its project's folder, a folder at the top of the library.
        if (!parent || parent->name() != album->name() || !projects.count(album->name()))
            continue;
        for (const auto& uuid : album->versionUuids())
            projectsBack[album->name()].insert(namesBack.count(uuid) ? namesBack.at(uuid) : uuid);
    }
    EXPECT_EQ(projectsBack, projects);
}

} // namespace quor
