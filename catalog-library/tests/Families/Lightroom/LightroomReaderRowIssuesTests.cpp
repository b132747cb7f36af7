// A Lightroom catalog with one row that does not decode in each of the record tables the reader reads
// still loads: that row is left out and reported by table, row and column (never by the value it
// holds), and every other master is there. A folder table none of whose rows decode is a load error
// naming the table.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Five photos in one folder (images 10…14, files 1…5), and rows that do not decode.
void addPhotos(LightroomClassicCatalog& catalog, const fs::path& pictures) {
    catalog.addRootFolder(1, pictures.string() + "/", "Pictures", std::nullopt);
    catalog.addFolder(1, 1, "2020/");
    for (int n = 1; n <= 5; ++n) {
        catalog.addFile(n, 1, "IMG_" + std::to_string(n), "jpg");
        LightroomImageRow row;
        row.id = 9 + n;
        row.uuid = "IMG-" + std::to_string(n);
        row.rootFile = n;
        row.fileFormat = "JPG";
        row.captureTime = "2020-06-01T10:00:00";
        catalog.addImage(row);
    }
}

std::set<std::string> masterUuids(LightroomCatalogHelper& reader) {
    std::set<std::string> uuids;
    for (const auto& master : reader.masters(nullptr))
        if (master)
            uuids.insert(master->uuid());
    return uuids;
}

TEST(LightroomReaderRowIssues, OneUndecodableRowPerTableCostsThatRowOnly) {
    setLocalizationTable({});
    TemporaryFolder folder{"lr-row-issues"};
    const fs::path pictures = folder.makeDirectory("Pictures");
    {
        LightroomClassicCatalog catalog(folder.file("Catalog.lrcat"));
        addPhotos(catalog, pictures);
        auto& db = catalog.db();
        // A folder whose root folder is a blob, holding nothing the others need.
        db.execute("INSERT INTO AgLibraryFolder (id_local, id_global, pathFromRoot, rootFolder) "
                   "VALUES (2, 'FOLDER-2', 'secret-place/', X'0102')");
        // Image 11's file row names its folder by a blob.
        db.execute("UPDATE AgLibraryFile SET folder = X'01', baseName = 'secret-name' WHERE id_local = 2");
        // Image 12's own row names its file by a text that is no number.
        db.execute("UPDATE Adobe_images SET rootFile = 'secret-file' WHERE id_local = 12");
        // Image 13's EXIF row and image 14's XMP row do not decode; the photos stay, without them.
        db.execute("INSERT INTO AgHarvestedExifMetadata (id_local, image, gpsSequence) "
                   "VALUES (1, 13, 'secret-gps')");
        db.execute("INSERT INTO Adobe_AdditionalMetadata (id_local, id_global, image, isRawFile, xmp) "
                   "VALUES (1, 'XMP-1', 14, 'secret-raw', '')");
    }
    const auto reader = lightroom_test::makeReader(folder.file("Catalog.lrcat"));
    ASSERT_TRUE(reader && reader->Load());
    EXPECT_EQ(masterUuids(*reader), (std::set<std::string>{"IMG-1", "IMG-4", "IMG-5"}));

    const auto issues = reader->readIssues();
    std::vector<std::string> texts;
    for (const auto& issue : issues)
        texts.push_back(issue.description);
    const auto mentions = [&](const std::string& a, const std::string& b) {
        return std::count_if(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.find(a) != std::string::npos && text.find(b) != std::string::npos;
        });
    };
    EXPECT_EQ(mentions("AgLibraryFolder", "rootFolder"), 1) << ::testing::PrintToString(texts);
    EXPECT_EQ(mentions("id_local 2", "rootFolder"), 1);
    EXPECT_EQ(mentions("AgLibraryFile", "folder"), 1) << ::testing::PrintToString(texts);
    EXPECT_EQ(mentions("Adobe_images", "rootFile"), 1) << ::testing::PrintToString(texts);
    EXPECT_EQ(mentions("AgHarvestedExifMetadata", "gpsSequence"), 1) << ::testing::PrintToString(texts);
    EXPECT_EQ(mentions("Adobe_AdditionalMetadata", "isRawFile"), 1) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts.size(), 5u) << ::testing::PrintToString(texts);
    for (const auto& text : texts)
        EXPECT_EQ(text.find("secret"), std::string::npos) << "a stored value is in the report: " << text;
}

TEST(LightroomReaderRowIssues, AFolderTableWithoutOneReadableRowFailsTheLoadNamingIt) {
    setLocalizationTable({});
    TemporaryFolder folder{"lr-row-issues-all"};
    const fs::path pictures = folder.makeDirectory("Pictures");
    {
        LightroomClassicCatalog catalog(folder.file("Catalog.lrcat"));
        addPhotos(catalog, pictures);
        catalog.db().execute("UPDATE AgLibraryFolder SET rootFolder = X'01'");
    }
    const auto reader = lightroom_test::makeReader(folder.file("Catalog.lrcat"));
    ASSERT_TRUE(reader);
    try {
        EXPECT_FALSE(reader->Load());
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("AgLibraryFolder"), std::string::npos) << error.what();
        return;
    }
    ADD_FAILURE() << "the load went on without folders";
}

} // namespace
} // namespace quor
