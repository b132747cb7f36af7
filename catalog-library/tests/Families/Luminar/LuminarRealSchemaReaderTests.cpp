// Luminar AI and Luminar Neo catalogs made from the real schemas, with rows as the applications write
// them: creation dates in .NET ticks, an image without an EXIF date (0), an edited image whose state
// file is missing, a volume of a Windows drive. Read by our reader (which conforms) and converted into
// Lightroom Classic.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "catalog-library/tests/support/LuminarRealSchema.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;
namespace rs = quor::luminar_real_schema;
namespace lf = quor::luminar_fixture;

// 2021-06-01T10:00:00Z and 2020-01-02T08:30:00Z.
constexpr std::int64_t kJune2021 = 1'622'541'600;
// Neither time is at midnight (10:00 and 08:30 UTC), so the timeline check has a time of day to
// cut off.
constexpr std::int64_t kJanuary2020 = 1'577'953'800;

// A tick is 100 nanoseconds, ten million to a second, counted from the start of year 1. The
// constant is the tick count at 1970. For January 2020: 1,577,953,800 * 10,000,000 +
// 621,355,968,000,000,000 = 637,135,506,000,000,000, well within 64 bits.
std::int64_t ticks(std::int64_t unixSeconds) {
    return unixSeconds * 10'000'000 + 621'355'968'000'000'000;
}

// Both paths lie inside the TestFolder given to makeCatalog, so they are of use only while that
// folder exists.
struct RealCatalog {
    fs::path path;
    fs::path photos;
};

// Four images: A and B in a folder of this machine (B without an EXIF date), C edited with its state
// file missing from History, D on the Windows drive "C:\".
RealCatalog makeCatalog(const TestFolder& folder, rs::Generation generation) {
    // Decides the file extension alone. The tables follow from the generation passed to
    // rs::create.
    const bool neo = generation == rs::Generation::luminarNeo150;
    RealCatalog made;
    made.path = folder.file(neo ? "Real.luminarneo" : "Real.luminarai");
    // Links in the temporary folder's path are resolved first, because this path is also what the
    // volume row below is made from.
    made.photos = fs::weakly_canonical(folder.path()) / "Photos";
    fs::create_directories(made.photos);
    // Made but left empty, so that C's state file is missing from a folder that does exist.
    fs::create_directories(folder.path() / "History");
    // Four bytes each, which matches the file size of 4 in the image rows. D gets no file, as its
    // folder is on the other volume.
    for (const char* name : {"A.jpg", "B.jpg", "C.jpg"})
        std::ofstream(made.photos / name) << "jpeg";
    Database db(made.path);
    rs::create(db, generation);
    // The mount point is stored without its leading slash. If the photos lie in /tmp/x/Photos, the
    // volume is "tmp/x" and the folder row adds "Photos", which together lead back to the real
    // files.
    db.execute("INSERT INTO volumes (_id_int_64, guid_wide_ch, info_wide_ch) VALUES (1, 'VOL-HERE', ?)",
               {lf::volumeInfo(made.photos.parent_path().relative_path().string(), "UUID-HERE", "sda1", true,
                               false)});
    db.execute("INSERT INTO volumes (_id_int_64, guid_wide_ch, info_wide_ch) VALUES (2, 'VOL-WIN', ?)",
               {lf::volumeInfo("C:\\", "UUID-WIN")});
    db.execute("INSERT INTO paths (_id_int_64, volume_id_int_64, path_wide_ch) VALUES (1, 1, 'Photos')");
    db.execute(
        "INSERT INTO paths (_id_int_64, volume_id_int_64, path_wide_ch) VALUES (2, 2, 'Users/me/Pictures')");
    struct Image {
        std::int64_t id;
        std::string guid, name;
        std::int64_t path, created, exifDate;
    };
    // Creation dates are in ticks but EXIF dates in Unix seconds. B's 0 is the case without an
    // EXIF date, and D alone uses folder 2, on the Windows volume.
    const std::vector<Image> images{{1, "GUID-A", "A.jpg", 1, ticks(kJune2021), kJune2021},
                                    {2, "GUID-B", "B.jpg", 1, ticks(kJanuary2020), 0},
                                    {3, "GUID-C", "C.jpg", 1, ticks(kJune2021), kJune2021},
                                    {4, "GUID-D", "D.jpg", 2, ticks(kJanuary2020), kJanuary2020}};
    // An image is spread over several tables. The attribute rows point back to it through
    // _out_id_int_64, and paths_images ties it to its folder, since the image row itself has only
    // the file name.
    for (const auto& image : images) {
        db.execute(
            "INSERT INTO images (_id_int_64, guid_wide_ch, path_wide_ch, width, height, file_size_int_64, "
            "modification_date_int_64, import_date_int_64, import_index, creation_date_int_64) "
            "VALUES (?, ?, ?, 600, 400, 4, 1650000000, 1650000000, 1, ?)",
            {image.id, image.guid, image.name, image.created});
        db.execute("INSERT INTO image_user_attributes (_id_int_64, _out_id_int_64, edit_date_int_64) "
                   "VALUES (?, ?, 1650000000)",
                   {image.id, image.id});
        db.execute("INSERT INTO image_exiv_attributes (_id_int_64, _out_id_int_64, date_time_int_64, "
                   "camera_name_wide_ch) VALUES (?, ?, ?, 'Camera')",
                   {image.id, image.id, image.exifDate});
        db.execute("INSERT INTO paths_images VALUES (?, ?)", {image.path, image.id});
    }
    // C's current state names a file History does not hold.
    db.execute("INSERT INTO img_history_states (_id_int_64, name_wide_ch, data_wide_ch, guid_wide_ch, "
               "crop_info_wide_ch, hash_wide_ch) VALUES (1, 'Edit', '', 'STATE-C', '', '')");
    // The 3 is C's id, which gives that image alone an edit state.
    db.execute("INSERT INTO image_history_state_proxy VALUES (1, 3, 1, 1)");
    db.execute("INSERT INTO filters (_id_int_64, name_wide_ch, library_order) VALUES (1, 'Trip', 1)");
    // The key is the album and the value the image, so "Trip" holds A and C.
    db.execute("INSERT INTO filters_images (_id_int_64, _key_id_int_64, _val_id_int_64) VALUES (1, 1, 1), "
               "(2, 1, 3)");
    // The database object goes out of scope here, so this connection has ended before a reader is
    // made on the file.
    return made;
}

// A reader that could not be made is passed on as null for the caller to check. An exception from
// Load is not caught here.
std::shared_ptr<LuminarCatalogHelper> loadedReader(const fs::path& path) {
    auto reader = LuminarCatalogHelper::make(path, {});
    if (reader)
        reader->Load();
    return reader;
}

// The same expectations run on both schemas, in three stages: the reader's own answers, the
// general reader conformance, and a conversion that uses the reader as its source. Each stage
// opens the catalog with new readers.
TEST(LuminarRealSchemaReader, ReadsTheCatalogsAsTheApplicationsWriteThem) {
    for (const auto generation : {rs::Generation::luminarAI124, rs::Generation::luminarNeo150}) {
        SCOPED_TRACE(generation == rs::Generation::luminarAI124 ? "Luminar AI" : "Luminar Neo");
        TestFolder folder;
        const auto catalog = makeCatalog(folder, generation);
        auto reader = loadedReader(catalog.path);
        ASSERT_TRUE(reader);

        // Keyed by uuid, so the checks do not depend on the order in which masters arrive.
        std::map<std::string, std::shared_ptr<MasterDefinition>> masters;
        for (const auto& master : reader->masters(CancellationRef()))
            masters[master->uuid()] = master;
        // Must stop the test when one is missing, because operator[] below would insert a null
        // pointer and then dereference it.
        ASSERT_EQ(masters.size(), 4u);
        // Creation dates in ticks; B has no EXIF date (0) and keeps its creation date, not 1970.
        EXPECT_EQ(masters["GUID-A"]->captureDate(), Date::since1970(kJune2021));
        EXPECT_EQ(masters["GUID-B"]->captureDate(), Date::since1970(kJanuary2020));
        // The timeline: one day in 2020 (B, D), one in 2021 (A, C).
        auto dates = reader->getPhotoDates();
        ASSERT_EQ(dates.size(), 2u);
        // Sorted here, so the reader may return the days in any order.
        std::sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
        EXPECT_EQ(dates[0].count, 2);
        // Subtracting the remainder gives midnight UTC: 08:30 is 30,600 seconds into the day. The
        // count of 2 also shows that B is filed under its creation date.
        EXPECT_EQ(dates[0].date, Date::since1970(kJanuary2020 - kJanuary2020 % 86400));
        EXPECT_EQ(dates[1].count, 2);
        EXPECT_EQ(dates[1].date, Date::since1970(kJune2021 - kJune2021 % 86400));

        // C keeps its version, unedited, and a read issue names it and its state; the Windows drive is
        // offline with a read issue.
        const auto versions = reader->versions(CancellationRef());
        EXPECT_EQ(versions.size(), 4u);
        // Either sign is enough: a version with that id, or one that belongs to C's master.
        EXPECT_TRUE(reader->version("GUID-C-MV") ||
                    std::any_of(versions.begin(), versions.end(),
                                [](const auto& v) { return v->masterUuid() == "GUID-C"; }));
        // All issues are joined into one text, so the checks do not depend on their order or
        // number.
        std::string issues;
        for (const auto& issue : reader->readIssues())
            issues += issue.description + "\n";
        EXPECT_NE(issues.find("C.jpg"), std::string::npos) << issues;
        // Luminar AI state files carry an extension which Luminar Neo's lack, so the expected path
        // depends on the generation.
        EXPECT_NE(issues.find(generation == rs::Generation::luminarAI124 ? "History/STATE-C.state"
                                                                         : "History/STATE-C"),
                  std::string::npos)
            << issues;
        EXPECT_NE(issues.find("\"C:\\\" of the Luminar catalog is a Windows drive"), std::string::npos)
            << issues;
        const auto albums = reader->albums();
        ASSERT_EQ(albums.size(), 1u);
        EXPECT_EQ(albums.front()->name(), "Trip");
        // Released before the conformance check opens readers of its own.
        reader.reset();

        // The check gets a function and not a reader, so it can load a new one whenever it needs
        // to. D must be announced as offline, or its missing file would count as a fault. An empty
        // list means that nothing was objected to.
        ReaderConformance conformance;
        conformance.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
            return loadedReader(catalog.path);
        };
        conformance.expectedOffline.insert("GUID-D");
        EXPECT_EQ(checkReaderConformance(conformance), std::vector<std::string>{});

        // Into Lightroom Classic: every photo and the album arrive.
        auto source = loadedReader(catalog.path);
        const fs::path out = folder.makeDirectory("out");
        auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
        options.adjustDevelopSettingsUsingML = false;
        auto creator = LightroomCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        // Has to exist before the export, which is handed its executor.
        ScopedMainQueue mainQueue;
        auto coordinator = ConversionCoordinator::make(source, creator);
        const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
        ASSERT_TRUE(run.completed) << run.failure;
        ASSERT_TRUE(run.result);
        EXPECT_EQ(run.result->versionCount().expected, 4) << run.result->description();
        EXPECT_EQ(run.result->albumsCount().actual, 1) << run.result->description();
        // Arrived and lost photos must add up to four. D has no file on this machine, so the test
        // leaves open how many are lost but lets none go uncounted.
        EXPECT_EQ(run.result->versionCount().actual + run.result->versionCount().lost, 4)
            << run.result->description();
    }
}

// Without its images or folders a catalog is damaged, not empty: the load fails and says which.
TEST(LuminarRealSchemaReader, ACatalogWithoutImagesOrPathsFailsToLoad) {
    // Both tables are needed: each is dropped in turn from an otherwise complete catalog, so the
    // error can have only one cause.
    for (const std::string table : {"images", "paths"}) {
        SCOPED_TRACE(table);
        TestFolder folder;
        const auto catalog = makeCatalog(folder, rs::Generation::luminarAI124);
        {
            // The braces end this connection before the reader opens the file.
            Database db(catalog.path);
            // Done for this connection too, which is separate from the one that made the catalog,
            // and before the table is dropped.
            lf::registerNotifyFilterRefUpdate(db);
            // With foreign keys on, SQLite first deletes the rows of a dropped table, which can
            // fail or spread to tables that refer to it. Off, only this one table goes.
            db.execute("PRAGMA foreign_keys = OFF");
            db.execute("DROP TABLE " + table);
        }
        // Making the reader still succeeds. The damage is reported by Load.
        auto reader = LuminarCatalogHelper::make(catalog.path, {});
        ASSERT_TRUE(reader);
        try {
            // Returning at all is the failure, whatever value comes back.
            reader->Load();
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& error) {
            // The message must name the very table that was dropped, for example: no table
            // "paths".
            EXPECT_NE(std::string(error.what()).find("no table \"" + table + "\""), std::string::npos)
                << error.what();
        }
    }
}

} // namespace
} // namespace quor::testing
