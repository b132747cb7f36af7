// The Lightroom Classic reader through the reader conformance kit: on a copy of the real Lightroom 5
// catalog and on a generated Lightroom Classic catalog holding every kind of object the reader reads.
// The catalogs are read in place, so a failed read is made by damaging the catalog file's header after
// load and repairing it afterwards.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/tests/Families/Lightroom/LightroomConformance.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using lightroom_test::conformanceOfCatalog;
using ::testing::IsEmpty;

// The kit's answer must be empty, so on a failure the matcher prints the entries that
// conformanceOfCatalog returned. A copy in the temporary folder is handed over because the check
// damages the catalog's header on disk.
TEST(LightroomReaderConformance, RealLightroom5Catalog) {
    TemporaryFolder folder{"lr5-conformance"};
    EXPECT_THAT(conformanceOfCatalog(lightroom_test::copyRealCatalog(folder.path(), "lr5.lrcat")), IsEmpty());
}

TEST(LightroomReaderConformance, GeneratedCatalogWithEveryKindOfObject) {
    TemporaryFolder folder{"lr-conformance"};
    const fs::path path = folder.file("Generated.lrcat");
    {
        // The block ends this object's life before conformanceOfCatalog gets the path, so the
        // builder is gone when the file is read and its header damaged. Rows must be added inside
        // the block.
        LightroomClassicCatalog catalog(path);
        // A root on this machine, and one a Windows machine stored: its masters' paths are no absolute
        // paths here, and the root is reported offline.
        catalog.addRootFolder(1, (folder.path() / "Pictures").string() + "/", "Pictures", std::nullopt);
        catalog.addRootFolder(2, "C:/Photos/", "Photos", std::nullopt);
        // Folder paths are relative to their root and end in a slash: root 1, "2020/" and "beach"
        // with "jpg" together name Pictures/2020/beach.jpg.
        catalog.addFolder(1, 1, "2020/");
        catalog.addFolder(2, 2, "Trips/");
        catalog.addFile(1, 1, "beach", "jpg");
        catalog.addFile(2, 1, "boat", "nef");
        catalog.addFile(3, 2, "hill", "jpg");
        catalog.addFile(4, 1, "clip", "mov");
        // Of the four files named above, beach.jpg alone is created on disk, so the kit meets
        // masters that exist as well as masters whose file is absent.
        fs::create_directories(folder.path() / "Pictures/2020");
        std::ofstream(folder.path() / "Pictures/2020/beach.jpg") << "jpeg bytes";

        // A given masterImage makes the row a copy of that image: it shares the master's file and
        // gets a copy name. Image 13 thus points at image 10 and both use file 1.
        auto image = [&](std::int64_t id, const std::string& uuid, std::int64_t file,
                         const std::string& format, std::optional<std::int64_t> masterImage = std::nullopt) {
            LightroomImageRow row;
            row.id = id, row.uuid = uuid, row.rootFile = file, row.fileFormat = format;
            row.masterImage = masterImage;
            row.captureTime = "2020-07-01T10:00:00";
            row.fileWidth = 4000, row.fileHeight = 3000;
            if (masterImage)
                row.copyName = "Copy of " + uuid;
            catalog.addImage(row);
        };
        image(10, "IMG-BEACH", 1, "JPG");
        image(11, "IMG-BOAT", 2, "RAW");
        image(12, "IMG-HILL", 3, "JPG");
        image(13, "IMG-BEACH-BW", 1, "JPG", 10);
        image(14, "VID-CLIP", 4, "VIDEO");
        image(15, "VID-CLIP-CUT", 4, "VIDEO", 14);
        catalog.addVideoInfo(1, 14, 12.5);
        catalog.addVideoInfo(2, 15, 12.5);

        catalog.addImport(1, "2020-07-02T09:00:00", "Summer");
        // Images 13 and 15, the two copies, are left out of the import, so the catalog also holds
        // versions that belong to no session.
        for (const std::int64_t id : {10, 11, 12, 14})
            catalog.addImportImage(id, id, 1);

        catalog.addCollection(20, "com.adobe.ag.library.group", "Travel", std::nullopt);
        catalog.addCollection(30, "com.adobe.ag.library.collection", "Coast", 20);
        catalog.addCollection(31, "com.adobe.ag.library.collection", "Quick", std::nullopt, true);
        // Coast mixes a photo (10), that photo's copy (13) and a video's copy (15), so one album
        // refers to both media kinds and to versions that are no masters.
        catalog.addCollectionImage(1, 30, 10);
        catalog.addCollectionImage(2, 30, 13);
        catalog.addCollectionImage(3, 30, 15);

        catalog.db().executeScript(R"sql(
            INSERT INTO AgLibraryFolderStack (id_local, id_global, collapsed, text) VALUES (1, 'FS-1', 1, '');
            INSERT INTO AgLibraryFolderStackImage (collapsed, image, position, stack) VALUES (1, 10, 1, 1), (1, 11, 2, 1);
        )sql");

        // The keywords form a tree through the last argument: the nameless root 1 holds Places and
        // the person Anna, and Places holds Coast.
        catalog.addKeyword(1, "ROOT", std::nullopt, std::nullopt, std::nullopt);
        catalog.addKeyword(2, "KW-PLACES", "Places", std::nullopt, 1);
        catalog.addKeyword(3, "KW-COAST", "Coast", std::nullopt, 2);
        catalog.addKeyword(4, "PERSON-ANNA", "Anna", "person", 1);
        catalog.db().execute(
            "INSERT INTO AgLibraryKeywordImage (image, tag) VALUES (10, 3), (13, 3), (10, 4)");
        // The corners span x from 0.1 to 0.4 and y from 0.2 to 0.6. The link row ties the region
        // to keyword 4 with userPick 1, which makes it a confirmed face of Anna.
        catalog.db().executeScript(R"sql(
            INSERT INTO AgLibraryFace (id_local, bl_x, bl_y, br_x, br_y, image, imageOrientation, tl_x, tl_y, tr_x, tr_y) VALUES
                (1, 0.1, 0.6, 0.4, 0.6, 10, 'AB', 0.1, 0.2, 0.4, 0.2);
            INSERT INTO AgLibraryKeywordFace (face, tag, userPick, userReject) VALUES (1, 4, 1, 0);
        )sql");
    }
    EXPECT_THAT(conformanceOfCatalog(path), IsEmpty());
}

} // namespace
} // namespace quor
