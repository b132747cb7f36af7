// A generated Lightroom Classic catalog with photos, a video and its virtual copy, collections in a
// set, stacks and faces converts into a folder tree: the files are copied, the collections are
// walked, and the report's counts reconcile.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Builds the source catalog row by row with the test builder, reads it back through the Lightroom
// reader, and hands that reader to a coordinator together with a folders creator. The ids tie the
// stages together: files 1 to 3 back images 10 to 13, and the collections, stack and face refer to
// those image ids. The reader's own view is asserted before the export, so a reading failure shows
// up apart from a conversion failure.
TEST(LightroomGeneratedEndToEnd, AGeneratedCatalogConvertsIntoAFolderTreeWithAReconciledReport) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;

    TemporaryFolder folder{"lr-end-to-end"};
    const fs::path pictures = folder.makeDirectory("Pictures");
    fs::create_directories(pictures / "2020");
    // The files hold short text instead of image data, so nothing can be decoded from them; the
    // catalog rows supply the sizes and capture times.
    for (const char* name : {"2020/a.jpg", "2020/b.jpg", "2020/clip.mov"})
        std::ofstream(pictures / name, std::ios::binary) << "bytes of " << name;

    {
        // The inner block destroys the builder before the reader opens the same catalog file.
        LightroomClassicCatalog catalog(folder.file("Catalog.lrcat"));
        // The path pieces are joined as they stand, so the root and the folder each end in a
        // slash: root, then "2020/", then "a.jpg".
        catalog.addRootFolder(1, pictures.string() + "/", "Pictures", "Pictures/");
        catalog.addFolder(1, 1, "2020/");
        catalog.addFile(1, 1, "a", "jpg");
        catalog.addFile(2, 1, "b", "jpg");
        catalog.addFile(3, 1, "clip", "mov");
        const auto image = [&](std::int64_t id, const std::string& uuid, std::int64_t file,
                               const std::string& format, std::optional<std::int64_t> masterImage,
                               std::optional<std::string> copyName) {
            LightroomImageRow row;
            row.id = id, row.uuid = uuid, row.rootFile = file, row.fileFormat = format;
            row.masterImage = masterImage, row.copyName = copyName;
            // The remainder plus one stays within 1 to 9, so the day always has two digits: id 10
            // gives 10 % 9 + 1 = 2, hence 2020-06-02, and id 13 gives 2020-06-05.
            row.captureTime = "2020-06-0" + std::to_string(id % 9 + 1) + "T10:00:00";
            row.fileWidth = 640, row.fileHeight = 480;
            catalog.addImage(row);
        };
        image(10, "IMG-A", 1, "JPG", std::nullopt, std::nullopt);
        image(11, "IMG-B", 2, "JPG", std::nullopt, std::nullopt);
        image(12, "VID", 3, "VIDEO", std::nullopt, std::nullopt);
        // The virtual copy shares file 3 with image 12 and names it as its master, so the clip
        // still counts as one video below.
        image(13, "VID-CUT", 3, "VIDEO", 12, "Cut");
        // The two rows cover both forms of the value, a fraction as text and a plain number.
        catalog.addVideoInfo(1, 12, "1001/30");
        catalog.addVideoInfo(2, 13, 2.5);
        catalog.addImport(1, "2020-06-10T12:00:00", "Card");
        // The image id doubles as the id of the link row; the virtual copy, 13, is left out of the
        // import.
        for (std::int64_t i = 10; i <= 12; ++i)
            catalog.addImportImage(i, i, 1);
        catalog.addCollection(20, "com.adobe.ag.library.group", "Trips", std::nullopt);
        catalog.addCollection(21, "com.adobe.ag.library.collection", "Beach", 20);
        catalog.addCollection(22, "com.adobe.ag.library.collection", "Best", std::nullopt);
        catalog.addCollectionImage(1, 21, 10);
        catalog.addCollectionImage(2, 21, 11);
        // Image 11 is now in both collections, yet it remains one master in the counts.
        catalog.addCollectionImage(3, 22, 11);
        catalog.addKeyword(100, "PERSON-ANNA", "Anna", "person", std::nullopt);
        // The stack puts image 11 before image 10. The face lies on image 10, spans 0.1 to 0.4
        // across and 0.2 to 0.6 down, and is tied to Anna through tag 100, the keyword added
        // above.
        catalog.db().executeScript(R"sql(
            INSERT INTO AgLibraryFolderStack (id_local, id_global, collapsed, text) VALUES (1, 'FS-1', 1, '');
            INSERT INTO AgLibraryFolderStackImage (collapsed, image, position, stack) VALUES (1, 11, 1, 1), (1, 10, 2, 1);
            INSERT INTO AgLibraryFace (id_local, bl_x, bl_y, br_x, br_y, image, imageOrientation, tl_x, tl_y, tr_x, tr_y)
                VALUES (1, 0.1, 0.6, 0.4, 0.6, 10, 'BC', 0.1, 0.2, 0.4, 0.2);
            INSERT INTO AgLibraryKeywordFace (face, tag, userPick, userReject) VALUES (1, 100, 1, 0);
        )sql");
    }

    const CatalogHelperConfiguration configuration{CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                                   CatalogHelperConfigurationOption::skipReadRawDataFromDisk};
    const auto reader = lightroom_test::makeReader(folder.file("Catalog.lrcat"), configuration);
    ASSERT_TRUE(reader && reader->Load());
    ASSERT_EQ(reader->stacks().size(), 1u);
    ASSERT_EQ(reader->faces().size(), 1u);

    const fs::path out = folder.makeDirectory("out");
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::Flat);
    // A folder tree holds only copies, so without this the photos would be left out and the actual
    // counts would fall short.
    options.copyReferencedMasterFiles = true;
    auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
    const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    ASSERT_TRUE(run.prepared);
    // Both are checked before the result is dereferenced below.
    ASSERT_TRUE(run.completed && run.result);
    const auto& result = run.result;

    EXPECT_EQ(result->masterCount().expected, 2);
    EXPECT_EQ(result->masterCount().actual, 2);
    EXPECT_EQ(result->videoCount().expected, 1);
    EXPECT_EQ(result->videoCount().actual, 1);
    // Beach and Best make two; the set Trips is not counted as an album.
    EXPECT_EQ(result->albumsCount().expected, 2);

    // Only bare file names are collected, so the check does not depend on which subfolder a copy
    // lands in, and repeated names collapse into one.
    std::set<std::string> copied;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file())
            copied.insert(entry.path().filename().string());
    EXPECT_TRUE(copied.count("a.jpg") && copied.count("b.jpg") && copied.count("clip.mov"));

    // The source catalog's folder holds what it held, the catalog included.
    EXPECT_TRUE(fs::exists(folder.file("Catalog.lrcat")));
    // SQLite names its write-ahead log after the database with this suffix; the reader is still in
    // scope here, so reading must not have left a log beside the source.
    EXPECT_FALSE(fs::exists(folder.file("Catalog.lrcat-wal")));
}

} // namespace
} // namespace quor
