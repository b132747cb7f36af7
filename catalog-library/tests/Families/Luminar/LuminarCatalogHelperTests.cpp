// The Luminar reader's construction, files, copy and open decisions, load, volumes, summary and
// signature, on kit catalogs of the three generations.

#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarAICatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarNeoCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quor;
using namespace quor::luminar_reader_tests;
namespace fs = std::filesystem;
using Outcome = LuminarOpenCatalogPreference::Outcome;

namespace {

// A volume of a foreign type for masterCount. Its uuid "OTHER" belongs to no row of the kit
// catalogs, so a count above 0 can come only from the match of its url with a volume's mount
// point.
struct OtherVolume : FileVolume {
    explicit OtherVolume(std::string url) : url(std::move(url)) {}
    std::string url;
    std::string uuid() const override { return "OTHER"; }
    bool isOnline() const override { return true; }
    std::optional<std::string> fileUrl() const override { return url; }
};

} // namespace

// The factory gets nothing but a path, so the extension has to pick the reader class, the catalog
// type and the app version together. The catalog is written and closed first, because the reader
// is made from the finished file.
TEST(LuminarCatalogHelper, TheExtensionNamesTheKind) {
    struct Case {
        LuminarAppVersion version;
        CatalogType type;
        std::string extension;
    };
    for (const Case& c :
         std::vector<Case>{{LuminarAppVersion::luminar4, CatalogType::Luminar4, ".luminar"},
                           {LuminarAppVersion::luminarAI, CatalogType::LuminarAI, ".luminarai"},
                           {LuminarAppVersion::luminarNeo, CatalogType::LuminarNeo, ".luminarneo"}}) {
        SCOPED_TRACE(c.extension);
        quor::testing::TestFolder folder;
        lf::LuminarTestCatalog catalog(folder.path(), c.version, "My Catalog");
        catalog.close();
        const auto reader = CatalogHelperFactory::getCatalogHelper(catalog.catalogPath().string(), {});
        const auto luminar = std::dynamic_pointer_cast<LuminarCatalogHelper>(reader);
        // The cast gives null for a reader of another family, and every check below dereferences
        // it, so the case must stop here.
        ASSERT_TRUE(luminar);
        EXPECT_EQ(luminar->getCatalogType(), c.type);
        EXPECT_EQ(luminar->appVersion(), c.version);
        EXPECT_EQ(luminar->getCatalogName(), "My Catalog");
        // The suffix is appended to the whole file name and does not replace the extension: "My
        // Catalog.luminar" gives "My Catalog.luminar-wal".
        EXPECT_EQ(luminar->walDatabaseUrl(), fs::path(catalog.catalogPath().string() + "-wal"));
        // The history folder is looked for beside the catalog file, not inside it and not under
        // its name.
        EXPECT_EQ(luminar->historyResourcesFolderURL(), folder.path() / "History" / "resources");
        // Comparing the cast with the version checks both directions: the AI and Neo classes must
        // appear for their own generation and for no other. For Luminar 4 both casts must give
        // null.
        EXPECT_EQ(std::dynamic_pointer_cast<LuminarAICatalogHelper>(reader) != nullptr,
                  c.version == LuminarAppVersion::luminarAI);
        EXPECT_EQ(std::dynamic_pointer_cast<LuminarNeoCatalogHelper>(reader) != nullptr,
                  c.version == LuminarAppVersion::luminarNeo);
    }
}

// Refusal is an empty result, not an exception, so a caller can go on to ask another family. The
// cases differ in one thing each: the case of the extension, a folder in place of a file, and a
// path where nothing exists.
TEST(LuminarCatalogHelper, NoReaderForAnotherExtensionOrAFolder) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminar4);
    catalog.close();
    // The copy has the content of a valid catalog, so only the upper-case extension can be the
    // reason for the refusal. The match of extensions is case-sensitive.
    const fs::path upper = folder.path() / "My.LUMINAR";
    fs::copy_file(catalog.catalogPath(), upper);
    EXPECT_FALSE(LuminarCatalogHelper::make(upper, {}));
    // The callable from maker() has to refuse what make() refuses, since a caller may hold only
    // the callable.
    EXPECT_FALSE(LuminarCatalogHelper::maker()(upper, {}));
    fs::create_directory(folder.path() / "Folder.luminar");
    EXPECT_FALSE(LuminarCatalogHelper::make(folder.path() / "Folder.luminar", {}));
    EXPECT_FALSE(LuminarCatalogHelper::make(folder.path() / "Missing.luminarneo", {}));
}

// The decisions are free functions over the hint, the number of running applications, a callback
// that reads the preference, and the catalog path. That lets the table cover states of a running
// application without one.
TEST(LuminarCatalogHelper, CopyAndOpenDecisions) {
    const std::string path = "/x/My.luminar";
    // One row is one state of the system with the three answers expected for it. The preference
    // text matters only with Outcome::text; the other outcomes say that the open catalog could not
    // be learned, and their rows leave it empty.
    struct Case {
        CatalogLoadingHint hint;
        std::size_t running;
        Outcome outcome;
        std::string preference;
        bool luminar4Copies;
        bool aiOrNeoCopies;
        bool open;
    };
    using H = CatalogLoadingHint;
    // The last three columns are: Luminar 4 copies, AI or Neo copies, open in the application.
    // Take {standard, 1, text, path}: one application runs and names this very path, so all three
    // are true. With failable in the same state the catalog is still open, but neither generation
    // copies.
    const std::vector<Case> cases{
        // Nothing runs: only Luminar 4's forceCopy copies.
        {H::standard, 0, Outcome::text, path, false, false, false},
        {H::forceCopy, 0, Outcome::text, path, true, false, false},
        {H::failable, 0, Outcome::text, path, false, false, false},
        // Running with this catalog open.
        {H::standard, 1, Outcome::text, path, true, true, true},
        {H::forceCopy, 1, Outcome::text, path, true, true, true},
        {H::failable, 1, Outcome::text, path, false, false, true},
        // Running with another catalog, or the same path with a trailing "/" or another case.
        {H::standard, 1, Outcome::text, "/x/Other.luminar", false, false, false},
        {H::standard, 1, Outcome::text, path + "/", false, false, false},
        {H::standard, 2, Outcome::text, "/x/my.luminar", false, false, false},
        // Running, and the open catalog cannot be told: copy, but not open.
        {H::standard, 1, Outcome::absent, "", true, true, false},
        {H::standard, 1, Outcome::failed, "", true, true, false},
        {H::standard, 1, Outcome::notText, "", true, true, false},
        {H::failable, 1, Outcome::failed, "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.hint)) + " running=" + std::to_string(c.running) +
                     " outcome=" + std::to_string(static_cast<int>(c.outcome)) + " " + c.preference);
        // The counter starts again for each row and is shared by the three calls below, so a
        // single read by any of them shows up when nothing runs.
        int reads = 0;
        // The callback refers to the counter and the row of this turn of the loop, so it must not
        // outlive the turn.
        const luminar_decisions::PreferenceRead read = [&] {
            ++reads;
            return LuminarOpenCatalogPreference{c.outcome, c.preference};
        };
        EXPECT_EQ(luminar_decisions::luminar4ShouldCopy(c.hint, c.running, read, path), c.luminar4Copies);
        EXPECT_EQ(luminar_decisions::aiOrNeoShouldCopy(c.hint, c.running, read, path), c.aiOrNeoCopies);
        EXPECT_EQ(luminar_decisions::isOpenInApp(c.running, read, path), c.open);
        // The preferences are asked only while the application runs.
        if (c.running == 0) {
            EXPECT_EQ(reads, 0);
        }
    }
}

// The decisions of the table above, now through a real reader and its own view of the system, and
// then through Load, which has to act on the same answer.
TEST(LuminarCatalogHelper, OnThisSystemNothingRunsSoOnlyForceCopyCopiesLuminar4) {
    for (const auto version :
         {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI, LuminarAppVersion::luminarNeo}) {
        SCOPED_TRACE(static_cast<int>(version));
        quor::testing::TestFolder folder;
        lf::LuminarTestCatalog catalog(folder.path(), version);
        catalog.close();
        const auto reader = makeReader(catalog.catalogPath());
        ASSERT_TRUE(reader);
        // The right side is true for Luminar 4 alone, so AI and Neo are at the same time checked
        // to ignore forceCopy while nothing runs.
        EXPECT_EQ(reader->shouldCopyDatabase(CatalogLoadingHint::forceCopy),
                  version == LuminarAppVersion::luminar4);
        EXPECT_FALSE(reader->shouldCopyDatabase(CatalogLoadingHint::standard));
        EXPECT_FALSE(reader->isCurrentlyOpenInApp());
        ASSERT_TRUE(reader->Load(CatalogLoadingHint::forceCopy));
        // A copied database is one not read in place. The negation ties the state after Load to
        // the decision checked above: Luminar 4 works on a copy, the other two on the catalog file
        // itself.
        EXPECT_EQ(!reader->isReadingInPlace(), version == LuminarAppVersion::luminar4);
    }
}

// The lowest version accepted is 119, tried from both sides: 118 is refused and 119 loads. A
// catalog with no settings row has no version to refuse and loads as well.
TEST(LuminarCatalogHelper, LoadNeedsDatabaseVersion119) {
    struct Case {
        // The pair holds the application's major version and then the database version; the
        // summary of the empty catalog below gives 4 and "119" back from the same pair. An empty
        // optional stands for no row at all.
        std::optional<std::pair<std::int64_t, std::int64_t>> settings;
        bool loads;
    };
    for (const Case& c :
         std::vector<Case>{{std::pair{4, 118}, false}, {std::pair{4, 119}, true}, {std::nullopt, true}}) {
        SCOPED_TRACE(c.settings ? std::to_string(c.settings->second) : "no row");
        quor::testing::TestFolder folder;
        lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminar4);
        catalog.setSettings(c.settings);
        catalog.close();
        const auto reader = makeReader(catalog.catalogPath());
        ASSERT_TRUE(reader);
        // Rows that load are finished here, so everything after this block may expect an
        // exception.
        if (c.loads) {
            EXPECT_TRUE(reader->Load());
            continue;
        }
        // A plain EXPECT_THROW would accept any LuminarError. The catch is written out so that the
        // error's code can be compared too.
        try {
            reader->Load();
            // Reached only when Load returns without throwing; without this line such a case would
            // pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const LuminarError& error) {
            EXPECT_EQ(error.code(), LuminarError::Code::unsupportedDatabaseVersion);
        }
    }
}

TEST(LuminarCatalogHelper, ASettingsRowThatCannotBeReadIsUnsupported) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminar4);
    // The row stays but its version is now a text, which differs from the missing row of the test
    // before: a missing version is let through, an unreadable one stops the load.
    catalog.db().execute("UPDATE settings SET db_version = 'abc'");
    catalog.close();
    const auto reader = makeReader(catalog.catalogPath());
    ASSERT_TRUE(reader);
    EXPECT_THROW(reader->Load(), LuminarError);
}

// Volumes are keyed by guid, not by row, and images reach them through their path rows. The guids
// are added as B, B, A, so neither the order of rows nor their number could pass for the expected
// result.
TEST(LuminarCatalogHelper, VolumesByGuidSortedAndCounted) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminar4);
    // This mount point is written without its leading "/", as is that of the row that replaces it,
    // whose url must still come out below as "/Volumes/B2".
    const auto first = catalog.addVolume(lf::volumeInfo("Volumes/B"), "VOL-B");
    // A second row of one guid replaces the first.
    const auto again = catalog.addVolume(lf::volumeInfo("Volumes/B2"), "VOL-B");
    const auto other = catalog.addVolume(lf::volumeInfo("/Volumes/A"), "VOL-A");
    // Three path rows: "x" on the replaced row, "y" on the row that replaced it, "z" on VOL-A.
    // They decide which volume an image counts for.
    const auto inFirst = catalog.addPath(first, "x");
    const auto inAgain = catalog.addPath(again, "y");
    const auto inOther = catalog.addPath(other, "z");
    catalog.addImage(lf::image("I1", "1.jpg", inAgain));
    catalog.addImage(lf::image("I2", "2.jpg", inAgain));
    catalog.addImage(lf::image("I3", "3.jpg", inOther));
    // I4 hangs on the replaced row of VOL-B. That volume's count below is 2, from I1 and I2, so
    // images of a replaced row are left out.
    catalog.addImage(lf::image("I4", "4.jpg", inFirst));
    auto trashed = lf::image("I5", "5.jpg", inOther);
    // Trash is a flag of the user attributes, deletion below one of the image row. The two are
    // treated differently: VOL-A counts I3 and I5 but not I6, which makes 2.
    trashed.user.trash_bool = 1;
    catalog.addImage(trashed);
    auto deleted = lf::image("I6", "6.jpg", inOther);
    deleted.image.marked_to_delete_bool = 1;
    catalog.addImage(deleted);
    const auto reader = loadedReader(catalog);
    ASSERT_TRUE(reader);

    // The template's empty volume row is no volume.
    const auto volumes = reader->volumes();
    // The size is asserted because the lines below index into the list.
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0]->uuid(), "VOL-A");
    EXPECT_EQ(volumes[1]->uuid(), "VOL-B");
    EXPECT_EQ(volumes[1]->fileUrl(), "/Volumes/B2");
    EXPECT_EQ(reader->masterCount(*volumes[0]), 2); // the trashed image counts, the deleted one not
    EXPECT_EQ(reader->masterCount(*volumes[1]), 2);
    // The url is compared without regard to a trailing "/": "/Volumes/A/" finds the volume at
    // "/Volumes/A".
    EXPECT_EQ(reader->masterCount(OtherVolume("/Volumes/A/")), 2);
    EXPECT_EQ(reader->masterCount(OtherVolume("/Volumes/Elsewhere")), 0);

    // A second load keeps them.
    EXPECT_TRUE(reader->Load());
    EXPECT_EQ(reader->volumes().size(), 2u);
    reader->unLoad();
    // Unloading drops the volumes, so a url that belonged to two images before now counts 0.
    EXPECT_EQ(reader->masterCount(OtherVolume("/Volumes/A")), 0);
}

// With no images and no albums, counts must be present and zero while dates must be absent, so
// that a reader of the summary can tell "none" from "not known".
TEST(LuminarCatalogHelper, SummaryOfAnEmptyCatalog) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminarNeo);
    catalog.setSettings(std::pair{4, 119});
    const auto reader = loadedReader(catalog);
    ASSERT_TRUE(reader);
    const auto info = reader->summary();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, CatalogType::LuminarNeo);
    EXPECT_EQ(info->photoCount, CatalogPhotoCount{});
    EXPECT_EQ(info->videoCount, CatalogVideoCount{});
    EXPECT_EQ(info->albumCount, 0);
    EXPECT_FALSE(info->startDate);
    EXPECT_FALSE(info->lastImportDate);
    EXPECT_FALSE(info->lastEditDate);
    EXPECT_EQ(info->databaseVersion, "119");
    ASSERT_TRUE(info->appVersion);
    // The settings row holds a single number for the application, so only the major part is filled
    // and the minor one stays empty.
    EXPECT_EQ(info->appVersion->major, 4u);
    EXPECT_FALSE(info->appVersion->minor);
    EXPECT_EQ(info->sizeOnDisk, fs::file_size(catalog.catalogPath()));

    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    // The subtype reads "Luminar4" although this is a Neo catalog, so the generation has to be
    // taken from the summary's type and not from the signature.
    EXPECT_EQ(signature->subtype(), "Luminar4");
    EXPECT_EQ(signature->version(), "119");
    EXPECT_EQ(signature->masterCount(), 0);
    // With no masters to hash, the signature carries this fixed word in place of a hash.
    EXPECT_EQ(signature->masterHash(), "Unset");
    EXPECT_EQ(signature, reader->signature());
}

// Three images and four albums are set up so that one image and two albums count. Each item left
// out differs from a counted one in a single respect.
TEST(LuminarCatalogHelper, SummaryCountsLiveUntrashedImagesAndOrderedAlbums) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    const auto live = kit.add("LIVE", "a.jpg");
    auto trashed = lf::image("TRASHED", "b.jpg", kit.pathId);
    trashed.user.trash_bool = 1;
    // The trashed image gets a late import date of its own, so the summary's last import date
    // shows whether trashed rows are looked at.
    trashed.image.import_date_int_64 = 1'700'000'000;
    kit.catalog.addImage(trashed);
    const auto bare = kit.add("NO-ATTRIBUTES", "c.jpg");
    // The image row stays while its attributes go; _out_id_int_64 is the column that points back
    // to the image. Without attributes the image is not counted, which leaves LIVE alone: the
    // master count and the version count are both 1.
    kit.catalog.db().execute("DELETE FROM image_user_attributes WHERE _out_id_int_64 = ?", {bare});
    // The four albums hold the same live image and differ only in their order number, so nothing
    // but that number can bring the album count from 4 down to 2.
    kit.catalog.addAlbum("Zero", {live}, 0.0);
    kit.catalog.addAlbum("Null", {live}, std::nullopt);
    kit.catalog.addAlbum("Negative", {live}, -1.0);
    kit.catalog.addAlbum("One", {live}, 1.0);
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    const auto info = reader->summary();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->photoCount->otherMasterCount, 1);
    EXPECT_EQ(info->photoCount->versionCount, 1);
    EXPECT_EQ(info->photoCount->rawMasterCount, 0);
    EXPECT_EQ(info->albumCount, 2);
    // The dates cover every row, trashed ones included.
    EXPECT_EQ(info->lastImportDate, Date::since1970(1'700'000'000));
    EXPECT_EQ(info->startDate, Date::since1970(1'619'990'000));

    // A changed catalog keeps the first summary in this reader.
    kit.add("LATER", "d.jpg");
    kit.catalog.close();
    // Counting again would give 2 with LATER. The reader answers from the summary it built first,
    // so a fresh count needs a fresh reader.
    EXPECT_EQ(reader->summary()->photoCount->otherMasterCount, 1);
}

// The modification date is kept in the image row and the edit date in the attributes row, and the
// later one wins: 5000 against 1000 gives 5000, 500 against 1000 gives 1000. A missing edit date
// leaves the modification date.
TEST(LuminarCatalogHelper, LastEditDateIsTheLaterOfModificationAndEdit) {
    struct Case {
        std::string name;
        std::optional<std::int64_t> edit;
        std::int64_t modification;
        // Moves the attribute rows' own ids by 100 so that they no longer agree with the image
        // ids. A join on the wrong id column would then miss the edit date and give 1000 where
        // 5000 is expected.
        bool shiftAttributeIds;
        std::optional<std::int64_t> expected;
    };
    for (const Case& c : std::vector<Case>{{"edit later", 5000, 1000, false, 5000},
                                           {"modification later", 500, 1000, false, 1000},
                                           {"no edit dates", std::nullopt, 1000, false, 1000},
                                           {"attribute ids unlike image ids", 5000, 1000, true, 5000}}) {
        SCOPED_TRACE(c.name);
        quor::testing::TestFolder folder;
        KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
        auto image = lf::image("A", "a.jpg", kit.pathId);
        image.image.modification_date_int_64 = c.modification;
        kit.catalog.addImage(image);
        if (c.edit)
            kit.catalog.db().execute("UPDATE image_user_attributes SET edit_date_int_64 = ?", {*c.edit});
        else
            kit.catalog.db().execute("UPDATE image_user_attributes SET edit_date_int_64 = NULL");
        if (c.shiftAttributeIds)
            kit.catalog.db().execute("UPDATE image_user_attributes SET _id_int_64 = _id_int_64 + 100");
        const auto reader = loadedReader(kit.catalog);
        ASSERT_TRUE(reader);
        const auto info = reader->summary();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->lastEditDate, c.expected
                                          ? std::optional(Date::since1970(static_cast<double>(*c.expected)))
                                          : std::nullopt);
    }
}

// Before Load each query has to answer with an empty or default value and must not throw. The type
// is known even then, as it follows from the extension and needs no database.
TEST(LuminarCatalogHelper, WithoutDatabaseNothingIsKept) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminarAI);
    catalog.close();
    const auto reader = makeReader(catalog.catalogPath());
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->summary());
    EXPECT_EQ(reader->getInfo().type, CatalogType::LuminarAI);
    EXPECT_FALSE(reader->signature());
    EXPECT_TRUE(reader->volumes().empty());
    EXPECT_TRUE(reader->getPhotoDates().empty());
    EXPECT_TRUE(reader->masterIds().empty());
    // The integrity check reports the missing database as a state of its own, so it is not
    // mistaken for a damaged catalog.
    EXPECT_EQ(reader->checkDBIntegrity(), LuminarCatalogDBState::stateBadDatabaseAccess);
    EXPECT_EQ(reader->masterFilesSize(), FilesSize{});
    EXPECT_TRUE(reader->masters(CancellationRef()).empty());
    ASSERT_TRUE(reader->Load());
    // The first summary, asked before Load, came back empty. That empty answer must not be
    // remembered, unlike a summary once built, or this one would be empty too.
    EXPECT_TRUE(reader->summary());
}
