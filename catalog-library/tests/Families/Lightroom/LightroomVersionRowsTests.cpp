/*
 * Runs the tasks that write photo, video and preview version rows against a copy of an empty
 * catalog and compares the stored cells with typed expected values. A fake coordinator holds the
 * source masters, versions and metadata; tasks look these up by uuid, draw ids from a generator
 * that starts at 1000, and queue the interned texts as post tasks. One fixture runs tasks directly
 * on an open connection, so exact ids can be predicted from the order of the runs. The other goes
 * through the coordinator's own phases, to show how failing and concurrent tasks behave. Most
 * tests end with a check of the catalog's invariants, which first rewrites the variables table.
 */
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadata.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRVersionRows.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRInternedValueCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVersionXMPComputeTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVideoVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyPreviewCreationTask.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/Families/Lightroom/LightroomTaskRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "core/Dates/DateFormats.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <variant>

using namespace quor;
using namespace quor::testing;
namespace rows = quor::lr_version_rows;

namespace {

using Value = std::variant<std::monostate, std::int64_t, double, std::string, Bytes>;
using RowValues = std::map<std::string, Value>;
// Stands for SQL NULL in expected rows, which keeps it distinct from an empty text, an empty blob
// or zero.
const Value null = std::monostate{};

// Picks the alternative from the storage class SQLite reports for the cell, not from the declared
// column type. An integer 1 and a real 1.0 therefore compare as different, and an expected value
// checks the type as well as the number.
Value valueOf(const Row& row, const std::string& column) {
    switch (row.storageClass(column)) {
    case DatabaseValue::StorageClass::null:
        return std::monostate{};
    case DatabaseValue::StorageClass::integer:
        return row.get<std::int64_t>(column);
    case DatabaseValue::StorageClass::real:
        return row.get<double>(column);
    case DatabaseValue::StorageClass::blob:
        return row.get<Bytes>(column);
    default:
        return row.get<std::string>(column);
    }
}

// Changes the catalog before checking it: each variable gets a distinct global id (row 3 becomes
// VARIABLE-3) and the id counter is set to the given value. Pass the generator's current id, read
// after the last task has drawn from it.
std::vector<std::string> preparedViolations(Database& db, std::int64_t counter) {
    db.execute("UPDATE Adobe_variablesTable SET id_global = 'VARIABLE-' || id_local");
    db.execute("UPDATE Adobe_variablesTable SET value = ? WHERE name = 'Adobe_entityIDCounter'",
               {static_cast<double>(counter)});
    return lightroomCatalogInvariantViolations(db);
}

// The text must parse, since the optional is dereferenced at once; it is meant for literals such
// as 2021-03-04T10:11:12.
Date localDate(const char* text) {
    return *iso8601LocalDateFormatter().date(text);
}

// Without the environment variable the path is relative to the working directory, so the tests
// then have to start where a resources folder exists.
std::filesystem::path templatePath(LRLibraryVersion version) {
    const char* resources = std::getenv("QUOR_RESOURCE_DIR");
    return std::filesystem::path(resources ? resources : "resources") / "Assets" / "EmptyCatalogBase" /
           lr_library_version::name(version) / "EmptyCatalogBase.lrcat.template";
}

// A master with the facts the version rows read.
struct Master : FakeMaster {
    using FakeMaster::FakeMaster;
    // Empty by default, so a version without its own date has a NULL capture time unless the test
    // sets one here.
    std::optional<Date> date;
    // 6000 over 4000 gives the 1.5 expected as aspect ratio; clearing either is how a test asks
    // for a photo of unknown shape.
    std::optional<double> width = 6000, height = 4000;
    // The reader's spelling, which the image row turns into JPG.
    std::string format = "JPEG";
    std::optional<Date> captureDate() const override { return date; }
    std::optional<double> fileWidth() const override { return width; }
    std::optional<double> fileHeight() const override { return height; }
    std::string fileFormat() const override { return format; }
};

// A version with flags and an iView-style metadata record (so a container can be made from it).
struct Version : FakeVersion, HasFlags, PhotoMetadataEntity {
    using FakeVersion::FakeVersion;
    std::optional<Date> date;
    bool raw = false;
    PhotoStatusFlag flag = PhotoStatusFlag::none;
    PhotoColorTag tag = PhotoColorTag::unset;
    // While this is null the XMP pre-task has nothing to build a container from, and stores a null
    // container for the version.
    std::shared_ptr<IVPhotoMetadata> record;
    std::optional<Date> captureDate() const override { return date; }
    bool hasRawMaster() const override { return raw; }
    PhotoStatusFlag flagStatus() const override { return flag; }
    PhotoColorTag colorTag() const override { return tag; }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return record; }
};

struct Video : FakeVideo {
    using FakeVideo::FakeVideo;
    std::optional<Date> date;
    // Only the length starts empty, which leaves the duration column NULL; the size feeds the
    // cropped width and height of the develop row.
    std::optional<double> length, width = 1920, height = 1080;
    std::optional<std::int64_t> turn;
    std::optional<Date> captureDate() const override { return date; }
    std::optional<double> duration() const override { return length; }
    std::optional<double> fileWidth() const override { return width; }
    std::optional<double> fileHeight() const override { return height; }
    std::optional<std::int64_t> rotation() const override { return turn; }
};

struct VideoVersion : FakeVideoVersion, HasFlags {
    using FakeVideoVersion::FakeVideoVersion;
    std::optional<std::string> name;
    // Flag and label start away from their neutral values, so a video row that ignored them would
    // not show pick 1 and the label Green.
    PhotoStatusFlag flag = PhotoStatusFlag::picked;
    PhotoColorTag tag = PhotoColorTag::green;
    std::optional<std::string> versionName() const override { return name; }
    std::optional<double> catalogAspectRatio() const override { return 16.0 / 9.0; }
    PhotoStatusFlag flagStatus() const override { return flag; }
    PhotoColorTag colorTag() const override { return tag; }
};

constexpr const char* kMasterUuid = "0C5E7A3B-1111-4000-8000-000000000001";
// Lower case on purpose: the image row must show it in upper case, while the coordinator keeps the
// registration under this spelling.
constexpr const char* kVersionUuid = "0c5e7a3b-2222-4000-8000-000000000002";
constexpr const char* kCopyUuid = "0C5E7A3B-3333-4000-8000-000000000003";

// A copied empty catalog, a context over a generator at 1000 and a coordinator whose source view the
// tests fill; tasks run directly on the connection, post tasks on demand.
class LightroomVersionRows : public ::testing::Test {
protected:
    // The members are initialised in the order they are declared, so the folder already exists
    // when the context asks for its path. The template is copied before the database is opened on
    // it; opening first would work on a file without the catalog's tables.
    explicit LightroomVersionRows(LRLibraryVersion generation = LRLibraryVersion::v10)
        : context(CatalogType::Aperture, generation, std::make_shared<AdobeLREntityGenerator>(1000),
                  folder.path(), 0, false) {
        std::filesystem::copy_file(templatePath(generation), folder.path() / "catalog.lrcat");
        db = std::make_unique<Database>(folder.path() / "catalog.lrcat");
    }

    // The returned object is the one the coordinator's source reads, so a test may still change it
    // after adding it, as long as it does so before the task runs.
    std::shared_ptr<Master> addMaster(const std::string& uuid = kMasterUuid) {
        auto master = std::make_shared<Master>(uuid);
        addSourceMaster(coordinator, master);
        return master;
    }
    // The version names kMasterUuid as its master even when the test hands the task another master
    // uuid. That works because the task finds the master through its own argument.
    std::shared_ptr<Version> addVersion(const std::string& uuid, bool isMaster) {
        auto version = std::make_shared<Version>(uuid, kMasterUuid, isMaster);
        addSourceVersion(coordinator, version);
        return version;
    }
    // Stores a container for the version as the XMP pre-task does.
    void storeContainer(const std::string& uuid, std::shared_ptr<MetaContainer> container) {
        // A null container is stored as an entry too, which differs from having no entry: a lookup
        // then finds a value whose pointer is null.
        coordinator.setValue(rows::metaKey(uuid), rows::MetaValue(std::move(container)));
    }

    // Takes tasks built in the call itself; the overload below serves tasks the test keeps in a
    // variable. Both go straight to the helper, without the coordinator's phases or its handling
    // of failed tasks.
    TaskResultPtr run(GRDBDatabaseCoordinatorTask&& task) {
        return lightroom_test::runTask(task, *db, context, coordinator);
    }
    TaskResultPtr run(GRDBDatabaseCoordinatorTask& task) {
        return lightroom_test::runTask(task, *db, context, coordinator);
    }
    // Interned texts are queued while the version tasks run and get their rows only here. Until
    // then the reference columns hold ids that have no row yet. The cast is to a reference, so a
    // queued task of another kind ends the test with std::bad_cast.
    void runPostTasks() {
        for (const auto& task : coordinator.postTasks())
            lightroom_test::runTask(dynamic_cast<GRDBDatabaseCoordinatorTask&>(*task), *db, context,
                                    coordinator);
    }

    // Rows come in the order of id_local, and since the generator counts upwards, front() is the
    // row whose id was drawn first. The default condition 1 holds for each row. Only tables with
    // an id_local column can be read this way.
    std::vector<RowValues> rowsOf(const std::string& table, const std::string& where = "1") {
        std::vector<RowValues> result;
        db->forEachRow("SELECT * FROM " + table + " WHERE " + where + " ORDER BY id_local", {},
                       [&](const Row& row) {
                           RowValues values;
                           for (int column = 0; column < row.count(); ++column)
                               values[row.columnName(column)] = valueOf(row, row.columnName(column));
                           result.push_back(std::move(values));
                       });
        return result;
    }
    // A missing row gives an empty map, so a later at() throws and fails the test instead of
    // comparing against nothing.
    RowValues image(std::int64_t id) {
        auto found = rowsOf("Adobe_images", "id_local = " + std::to_string(id));
        return found.empty() ? RowValues{} : found.front();
    }
    std::int64_t count(const std::string& table, const std::string& where = "1") {
        return *db->fetchValue<std::int64_t>("SELECT count(*) FROM " + table + " WHERE " + where);
    }
    // The catalog's invariants, with the variables as the preparation and the variable tasks leave them.
    std::vector<std::string> violations() {
        // Reads the generator at the moment of the call and writes to the catalog, so it belongs
        // at the end of a test, after the version tasks and the post tasks.
        return preparedViolations(*db, context.entityGenerator().currentId());
    }
    std::optional<std::int64_t> registered(const std::string& uuid) { return coordinator.rowId(uuid); }

    // Declared first, so it is destroyed last: the database connection closes before the temporary
    // folder goes away.
    TemporaryFolder folder;
    LRTaskContext context;
    std::unique_ptr<Database> db;
    FakeConversionCoordinator coordinator;
};

// The same fixture on the older template, for rows whose shape depends on the catalog generation.
class LightroomVersionRowsV9 : public LightroomVersionRows {
protected:
    LightroomVersionRowsV9() : LightroomVersionRows(LRLibraryVersion::v9) {}
};

// Sets nothing but the rating; tests add EXIF and IPTC themselves when they want harvested rows.
std::shared_ptr<MetaContainer> containerWith(std::optional<std::int64_t> rating) {
    auto container = std::make_shared<MetaContainer>();
    container->rating = rating;
    return container;
}

} // namespace

// Follows the ids through two runs. The master's own version uses the reserved 700 for its image
// row and draws 1001 to 1005 for the other rows, properties first and develop last. The copy then
// draws 1006 to 1010 in the same way and one more, 1011, for its image row, whose masterImage is
// 700.
TEST_F(LightroomVersionRows, masterVersionTakesItsReservedIdAndAVirtualCopyPointsAtIt) {
    auto master = addMaster();
    master->date = localDate("2021-03-04T10:11:12");
    addVersion(kVersionUuid, true);
    // Only the copy gets a name, so copyName is expected as Copy 1 on its row and NULL on the
    // master's own.
    addVersion(kCopyUuid, false)->_versionName = "Copy 1";
    const AdobeLREntity file(640, "F", "file", std::nullopt);
    // The task is handed just the entity, so the row is put in here and rootFile 640 refers to a
    // file that exists.
    db->execute("INSERT INTO AgLibraryFile (id_local, id_global) VALUES (640, 'F')");

    const auto own = run(LRVirtualCopyCreationTask(700, kMasterUuid, kVersionUuid, true, file));
    // Five identities before the image row; the master's own version draws no image id.
    const auto afterOwn = context.entityGenerator().currentId();
    // The first argument is the master's image id again, here as the target of masterImage and not
    // as the new row's id. Without a file entity rootFile becomes -1.
    const auto copy = run(LRVirtualCopyCreationTask(700, kMasterUuid, kCopyUuid, false, std::nullopt));
    runPostTasks();

    // The master is counted with its own version only, so a master with several copies still adds
    // one to the total.
    EXPECT_EQ(own->masterIncrement(), 1);
    EXPECT_EQ(own->versionIncrement(), 1);
    EXPECT_EQ(copy->masterIncrement(), 0);
    EXPECT_EQ(copy->versionIncrement(), 1);
    // The satellite rows and the develop row take the first identities, in that order.
    const auto developOfOwn = rowsOf("Adobe_imageDevelopSettings", "image = 700");
    const auto propertiesOfOwn = rowsOf("Adobe_imageProperties", "image = 700");
    ASSERT_EQ(developOfOwn.size(), 1u);
    ASSERT_EQ(propertiesOfOwn.size(), 1u);
    EXPECT_EQ(propertiesOfOwn[0].at("id_local"), Value(std::int64_t{1001}));
    EXPECT_EQ(developOfOwn[0].at("id_local"), Value(std::int64_t{1005}));

    // The types matter as much as the values: sizes and ratio are reals, ids and flags integers.
    // The version has no date, so captureTime is the master's, and with nothing to differ from it
    // originalCaptureTime stays NULL.
    const RowValues expectedOwn = {
        {"masterImage", null},
        {"id_local", std::int64_t{700}},
        {"id_global", std::string("0C5E7A3B-2222-4000-8000-000000000002")},
        {"rootFile", std::int64_t{640}},
        {"captureTime", std::string("2021-03-04T10:11:12")},
        {"originalCaptureTime", null},
        {"fileFormat", std::string("JPG")},
        {"propertiesCache", std::int64_t{1001}},
        {"aspectRatioCache", 1.5},
        {"fileWidth", 6000.0},
        {"fileHeight", 4000.0},
        {"orientation", std::string("AB")},
        {"bitDepth", std::int64_t{16}},
        {"colorMode", std::int64_t{2}},
        {"colorChannels", std::int64_t{3}},
        {"sidecarStatus", std::int64_t{0}},
        // The source keeps no edit time: touched once, at the conversion.
        {"touchCount", std::int64_t{1}},
        {"touchTime", context.conversionDate().timeIntervalSinceReferenceDate()},
        {"pyramidIDCache", std::string("none")},
        {"copyName", null},
        {"rating", null},
        {"developSettingsIDCache", null},
        {"pick", std::int64_t{0}},
        {"colorLabels", std::string("")},
    };
    const auto ownRow = image(700);
    for (const auto& [column, value] : expectedOwn) {
        SCOPED_TRACE(column);
        // Stops at a column the table does not have, before at() would throw without naming it.
        ASSERT_TRUE(ownRow.count(column));
        EXPECT_EQ(ownRow.at(column), value);
    }

    const auto copyId = afterOwn + 6; // five identities, then the image id
    const auto copyRow = image(copyId);
    ASSERT_FALSE(copyRow.empty());
    EXPECT_EQ(copyRow.at("masterImage"), Value(std::int64_t{700}));
    EXPECT_EQ(copyRow.at("rootFile"), Value(std::int64_t{-1}));
    EXPECT_EQ(copyRow.at("copyName"), Value(std::string("Copy 1")));
    const auto developOfCopy = rowsOf("Adobe_imageDevelopSettings", "image = " + std::to_string(copyId));
    ASSERT_EQ(developOfCopy.size(), 1u);
    // The copy's image row points at its develop row, whereas the same column is NULL on the
    // master's own version, although that has a develop row as well.
    EXPECT_EQ(copyRow.at("developSettingsIDCache"), developOfCopy[0].at("id_local"));
    EXPECT_EQ(registered(kVersionUuid), 700);
    EXPECT_EQ(registered(kCopyUuid), copyId);

    // Every satellite row of both, none for faces (the reader knows none), the search text.
    for (const auto* table :
         {"Adobe_AdditionalMetadata", "Adobe_imageProperties", "AgSourceColorProfileConstants",
          "AgMetadataSearchIndex", "AgLibraryIPTC", "AgHarvestedDNGMetadata", "Adobe_imageDevelopSettings"})
        EXPECT_EQ(count(table), 2) << table;
    EXPECT_EQ(count("Adobe_libraryImageFaceProcessHistory"), 0);
    EXPECT_EQ(rowsOf("AgMetadataSearchIndex").front().at("otherSearchIndex"),
              Value(rows::otherSearchIndexText(coordinator.source().typeName())));
    EXPECT_EQ(rowsOf("Adobe_imageProperties").front().at("propertiesString"),
              Value(std::string("properties = {\n}\n")));
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// Neither lookup may cost anything: the generator must still stand at 1000 and the image table
// stay empty after both failures.
TEST_F(LightroomVersionRows, aMissingMasterOrVersionFailsBeforeAnythingIsWritten) {
    // The error reasons are compared as English text, so the localization table is emptied first
    // to keep translations out of them.
    setLocalizationTable({});
    addMaster();
    try {
        // The version is missing here as well, yet the reason names the master, which shows that
        // the master is looked up first.
        run(LRVirtualCopyCreationTask(700, "nope", kVersionUuid, true, std::nullopt));
        // Reached only if the task did not throw. FAIL() records the failure and returns from the
        // test, so the checks below cannot pass by accident.
        FAIL();
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotCreateVirtualCopy);
        EXPECT_NE(error.reason().find("Cannot find master with uuid=nope."), std::string::npos);
    }
    try {
        run(LRVirtualCopyCreationTask(700, kMasterUuid, "gone", true, std::nullopt));
        FAIL();
    } catch (const CatalogCreatorError& error) {
        EXPECT_NE(error.reason().find("Cannot find version with uuid=gone."), std::string::npos);
    }
    EXPECT_EQ(context.entityGenerator().currentId(), 1000);
    EXPECT_EQ(count("Adobe_images"), 0);
}

// One column of the image row (or of a satellite row) for one change of the version or its master.
TEST_F(LightroomVersionRows, imageColumnsFollowTheVersionAndItsMaster) {
    struct Case {
        const char* name;
        // The container is passed as a reference to the pointer, so a case can replace it with
        // another one or set it to null.
        std::function<void(Master&, Version&, std::shared_ptr<MetaContainer>&)> change;
        const char* table;
        const char* column;
        Value expected;
    };
    // Builds a stack that holds nothing but a flip. Type and enabled state vary separately,
    // because either one can make the flip have no effect.
    auto flipped = [](FlipType type, bool enabled) {
        auto stack = std::make_shared<StoredAdjustmentStack>();
        stack->_flipAdjustment = FlipAdjustment(CatalogType::Aperture, enabled, type);
        return stack;
    };
    // The expected values show the fallbacks of the row. Ratings of 0 or below become NULL, a
    // label without a counterpart such as orange becomes an empty text, and an unlisted format
    // such as PSD becomes unset. A missing width gives a ratio of -1 and not NULL.
    const std::vector<Case> cases = {
        {"rating 0", [](Master&, Version&, auto& c) { c = containerWith(0); }, "Adobe_images", "rating",
         null},
        {"rating -1", [](Master&, Version&, auto& c) { c = containerWith(-1); }, "Adobe_images", "rating",
         null},
        {"rating 3", [](Master&, Version&, auto& c) { c = containerWith(3); }, "Adobe_images", "rating",
         std::int64_t{3}},
        {"no container", [](Master&, Version&, auto& c) { c = nullptr; }, "Adobe_images", "rating", null},
        {"orange", [](Master&, Version& v, auto&) { v.tag = PhotoColorTag::orange; }, "Adobe_images",
         "colorLabels", std::string("")},
        {"purple", [](Master&, Version& v, auto&) { v.tag = PhotoColorTag::purple; }, "Adobe_images",
         "colorLabels", std::string("Purple")},
        {"rejected", [](Master&, Version& v, auto&) { v.flag = PhotoStatusFlag::rejected; }, "Adobe_images",
         "pick", std::int64_t{-1}},
        {"picked", [](Master&, Version& v, auto&) { v.flag = PhotoStatusFlag::picked; }, "Adobe_images",
         "pick", std::int64_t{1}},
        {"PSD", [](Master& m, Version&, auto&) { m.format = "PSD"; }, "Adobe_images", "fileFormat",
         std::string("unset")},
        {"DNG", [](Master& m, Version&, auto&) { m.format = "DNG"; }, "Adobe_images", "fileFormat",
         std::string("DNG")},
        {"DNG is DNG", [](Master& m, Version&, auto&) { m.format = "DNG"; }, "AgHarvestedDNGMetadata",
         "isDNG", std::int64_t{1}},
        {"raw master", [](Master&, Version& v, auto&) { v.raw = true; }, "Adobe_images", "colorMode",
         std::int64_t{32803}},
        {"raw file", [](Master&, Version& v, auto&) { v.raw = true; }, "Adobe_AdditionalMetadata",
         "isRawFile", std::int64_t{1}},
        {"no ratio", [](Master& m, Version&, auto&) { m.width.reset(); }, "Adobe_images", "aspectRatioCache",
         -1.0},
        {"master turned 90", [](Master& m, Version&, auto&) { m._rotation = 90; }, "Adobe_images",
         "orientation", std::string("BC")},
        {"version 270 over master 90",
         [](Master& m, Version& v, auto&) {
             // The version's rotation replaces the master's and is not added to it: 90 plus 270
             // would be a full turn, AB, but the row must say DA.
             m._rotation = 90;
             v._rotation = 270;
         },
         "Adobe_images", "orientation", std::string("DA")},
        {"90 flipped horizontally",
         [&](Master& m, Version& v, auto&) {
             // The rotation gives BC, and mirroring that horizontally gives AD. The flip is
             // applied to the rotated code, not to the plain AB, which would end as BA.
             m._rotation = 90;
             v._adjustments = flipped(FlipType::FlipHorizontal, true);
         },
         "Adobe_images", "orientation", std::string("AD")},
        {"flip disabled",
         [&](Master& m, Version& v, auto&) {
             // A disabled flip is ignored, so the code stays at the BC of the 90 degree turn.
             m._rotation = 90;
             v._adjustments = flipped(FlipType::FlipHorizontal, false);
         },
         "Adobe_images", "orientation", std::string("BC")},
        {"noFlip",
         [&](Master& m, Version& v, auto&) {
             // Enabled, but of a type that mirrors nothing, so the result is again the plain
             // rotation.
             m._rotation = 90;
             v._adjustments = flipped(FlipType::noFlip, true);
         },
         "Adobe_images", "orientation", std::string("BC")},
        {"same dates",
         [](Master& m, Version& v, auto&) { m.date = v.date = localDate("2021-03-04T10:11:12"); },
         "Adobe_images", "originalCaptureTime", null},
        {"master an hour earlier",
         [](Master& m, Version& v, auto&) {
             // The version's date is the capture time and wins over the master's. Because the two
             // differ, the master's hour-earlier date is kept in originalCaptureTime; equal dates,
             // as in the case above, leave that column NULL.
             v.date = localDate("2021-03-04T10:11:12");
             m.date = localDate("2021-03-04T09:11:12");
         },
         "Adobe_images", "originalCaptureTime", std::string("2021-03-04T09:11:12")},
        {"version without date",
         [](Master& m, Version&, auto&) { m.date = localDate("2020-01-02T03:04:05"); }, "Adobe_images",
         "captureTime", std::string("2020-01-02T03:04:05")},
        {"no dates", [](Master&, Version&, auto&) {}, "Adobe_images", "captureTime", null},
    };
    // All cases share one catalog, so each takes its own image id and uuids. Ids given by hand
    // stay below 1001, the first one the generator draws, and cannot collide with it.
    std::int64_t id = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string versionUuid = "VERSION-" + std::to_string(id);
        const std::string masterUuid = "MASTER-" + std::to_string(id);
        auto master = addMaster(masterUuid);
        auto version = addVersion(versionUuid, true);
        auto container = containerWith(std::nullopt);
        // Has to come before the container is stored, because a case may put another pointer in
        // its place.
        c.change(*master, *version, container);
        storeContainer(versionUuid, container);
        run(LRVirtualCopyCreationTask(id, masterUuid, versionUuid, true, std::nullopt));
        // The image table is keyed by its own id, the satellite tables by the image they belong
        // to.
        const auto found =
            rowsOf(c.table, std::string(c.table) == "Adobe_images" ? "id_local = " + std::to_string(id)
                                                                   : "image = " + std::to_string(id));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().at(c.column), c.expected);
        ++id;
    }
    // Checked once for all cases together, which also shows that many masters can live in one
    // catalog without breaking its rules.
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// Aperture and shutter speed are stored as APEX values. Aperture is twice the base 2 logarithm of
// the f-number, so f/4 gives 4 and f/2.8 about 2.970854. Shutter speed is minus the base 2
// logarithm of the time, so half a second gives 1, two seconds -1 and 1/250 about 7.965784. Zero
// has no logarithm and becomes NULL.
TEST_F(LightroomVersionRows, harvestedExifTakesApexValuesSignedCoordinatesAndTheCaptureTimesDay) {
    struct Case {
        const char* name;
        std::function<void(EXIF&)> change;
        const char* column;
        Value expected;
    };
    // For coordinates the reference letter decides the sign when there is one, otherwise the
    // number keeps its own. hasGPS needs both coordinates or a non-zero altitude; one coordinate
    // alone is not enough.
    const std::vector<Case> cases = {
        {"f/4", [](EXIF& e) { e.exposure.aperture = 4; }, "aperture", 4.0},
        {"f/2.8", [](EXIF& e) { e.exposure.aperture = 2.8; }, "aperture", 2.970854},
        {"f/0", [](EXIF& e) { e.exposure.aperture = 0; }, "aperture", null},
        {"0.5 s", [](EXIF& e) { e.exposure.exposureTime = 0.5; }, "shutterSpeed", 1.0},
        {"2 s", [](EXIF& e) { e.exposure.exposureTime = 2; }, "shutterSpeed", -1.0},
        {"1/250 s", [](EXIF& e) { e.exposure.exposureTime = 1.0 / 250; }, "shutterSpeed", 7.965784},
        {"1/125 s", [](EXIF& e) { e.exposure.exposureTime = 1.0 / 125; }, "shutterSpeed", 6.965784},
        {"0 s", [](EXIF& e) { e.exposure.exposureTime = 0; }, "shutterSpeed", null},
        {"48.85 S",
         [](EXIF& e) {
             // South makes the positive number negative.
             e.gps._latitude = 48.85;
             e.gps._latitudeRef = ExifLatitudeRef::S;
         },
         "gpsLatitude", -48.85},
        {"-48.85 N",
         [](EXIF& e) {
             // The letter overrules the sign already in the number, so a negative value marked
             // north comes out positive.
             e.gps._latitude = -48.85;
             e.gps._latitudeRef = ExifLatitudeRef::N;
         },
         "gpsLatitude", 48.85},
        {"-48.85 alone", [](EXIF& e) { e.gps._latitude = -48.85; }, "gpsLatitude", -48.85},
        {"2.35 W",
         [](EXIF& e) {
             // The same rule for longitude: west turns 2.35 into -2.35.
             e.gps._longitude = 2.35;
             e.gps._longitudeRef = ExifLongitudeRef::W;
         },
         "gpsLongitude", -2.35},
        {"latitude alone has no GPS", [](EXIF& e) { e.gps._latitude = 10; }, "hasGPS", std::int64_t{0}},
        {"altitude alone has GPS", [](EXIF& e) { e.gps.altitude = 35; }, "hasGPS", std::int64_t{1}},
        {"altitude alone has no latitude", [](EXIF& e) { e.gps.altitude = 35; }, "gpsLatitude", null},
        {"both coordinates",
         [](EXIF& e) {
             // Small but non-zero values, to keep this apart from the zero position below, which
             // counts as no place.
             e.gps._latitude = 1;
             e.gps._longitude = 2;
         },
         "hasGPS", std::int64_t{1}},
        {"a zero position is no place",
         [](EXIF& e) {
             // An altitude of 0 does not rescue the position, although an altitude of 35 on its
             // own is enough for hasGPS.
             e.gps._latitude = 0;
             e.gps._longitude = 0;
             e.gps.altitude = 0;
         },
         "hasGPS", std::int64_t{0}},
        {"a zero position has no latitude",
         [](EXIF& e) {
             // The zero latitude is written as NULL, not as 0, so the row agrees with its own
             // hasGPS of 0.
             e.gps._latitude = 0;
             e.gps._longitude = 0;
         },
         "gpsLatitude", null},
        {"no date", [](EXIF&) {}, "dateYear", null},
        // The file's own date is not the photo's: the day is the capture time's (below).
        {"the file's date", [](EXIF& e) { e._captureDate = Date::since1970(1614900600); }, "dateYear", null},
        {"flash", [](EXIF& e) { e.flash.exifFired = true; }, "flashFired", std::int64_t{1}},
        {"ISO", [](EXIF& e) { e.exposure.ISO = 400; }, "isoSpeedRating", std::int64_t{400}},
        {"focal length", [](EXIF& e) { e.photo.focalLength = 35.5; }, "focalLength", 35.5},
        {"gpsSequence", [](EXIF&) {}, "gpsSequence", std::int64_t{-1}},
    };
    std::int64_t id = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uuid = "V-" + std::to_string(id);
        // Master and version share one uuid here; they are looked up separately, so the two do not
        // get in each other's way.
        addMaster(uuid);
        addVersion(uuid, true);
        auto container = containerWith(std::nullopt);
        // The optional has to be filled before the case changes it through a reference. An empty
        // record is enough to get a harvested row, as the cases that change nothing show.
        container->exif = EXIF{};
        c.change(*container->exif);
        storeContainer(uuid, container);
        run(LRVirtualCopyCreationTask(id, uuid, uuid, true, std::nullopt));
        // EXIF without IPTC: no IPTC row.
        EXPECT_EQ(count("AgHarvestedIptcMetadata", "image = " + std::to_string(id)), 0);
        const auto found = rowsOf("AgHarvestedExifMetadata", "image = " + std::to_string(id));
        ASSERT_EQ(found.size(), 1u);
        const auto& value = found.front().at(c.column);
        // Reals are compared with a small tolerance because the APEX values come from logarithms.
        // The check for double comes first, so a number stored as an integer fails instead of
        // being converted. The other types must match exactly.
        if (const auto* expected = std::get_if<double>(&c.expected)) {
            ASSERT_TRUE(std::holds_alternative<double>(value));
            EXPECT_NEAR(std::get<double>(value), *expected, 1e-6);
        } else {
            EXPECT_EQ(value, c.expected);
        }
        ++id;
    }
}

// The harvested day is the day of the capture time the image row writes: the photographer's wall
// clock, read in UTC whatever this machine's zone (23:30 on 4 March is the 4th in Tokyo too).
TEST_F(LightroomVersionRows, harvestedExifDayIsTheDayOfTheCaptureTime) {
    struct Case {
        const char* name;
        std::optional<Date> taken;
        // Empty means the column is expected to be NULL, not 0.
        std::optional<std::int64_t> year, month, day;
    };
    // The first value is 23:30 UTC on 4 March, so a zone ahead of UTC would move it to the 5th.
    // The second is 23:59:59 UTC on 31 December; a shift of one second would change year, month
    // and day together.
    const std::vector<Case> cases = {
        {"late in the day", Date::since1970(1614900600), 2021, 3, 4},
        {"the last second of a year", Date::since1970(1640995199), 2021, 12, 31},
        {"no date", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    std::int64_t id = 800;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uuid = "D-" + std::to_string(id);
        // Only the master gets the date, so the day also depends on the version falling back to
        // its master's capture time.
        addMaster(uuid)->date = c.taken;
        addVersion(uuid, true);
        auto container = containerWith(std::nullopt);
        container->exif = EXIF{};
        storeContainer(uuid, container);
        run(LRVirtualCopyCreationTask(id, uuid, uuid, true, std::nullopt));
        const auto found = rowsOf("AgHarvestedExifMetadata", "image = " + std::to_string(id));
        ASSERT_EQ(found.size(), 1u);
        // Turns an expected optional into a cell value, so the case without a date can be compared
        // in the same way as the others.
        const auto value = [](const std::optional<std::int64_t>& v) { return v ? Value(*v) : Value(null); };
        EXPECT_EQ(found.front().at("dateYear"), value(c.year));
        EXPECT_EQ(found.front().at("dateMonth"), value(c.month));
        EXPECT_EQ(found.front().at("dateDay"), value(c.day));
        ++id;
    }
}

// Two photos share camera, city and creator and differ in the state. A text is interned once per
// table for the whole run, so the second photo reuses the ids drawn for the first and queues a
// task just for what is new.
TEST_F(LightroomVersionRows, internedTextsGetOneRowPerTableForTheWholeExport) {
    auto withMetadata = [](const char* camera, const char* city, const char* state) {
        auto container = containerWith(std::nullopt);
        container->exif = EXIF{};
        container->exif->photo.model = camera;
        container->iptc = IPTC{};
        container->iptc->image.city = city;
        container->iptc->image.stateProvince = state;
        // Two creators are given but one row is expected, holding the first of them.
        container->iptc->contact.creator = std::vector<std::string>{"Ann Lee", "Bo Chen"};
        return container;
    };
    for (std::int64_t id : {700, 701}) {
        const std::string uuid = "V-" + std::to_string(id);
        addMaster(uuid);
        addVersion(uuid, true);
        // For 700 the state repeats the city's text, which would expose a lookup that compares the
        // text alone and forgets the table.
        storeContainer(uuid, withMetadata("Canon EOS 5D Mark IV", "Lyon", id == 700 ? "Lyon" : "Rhône"));
        run(LRVirtualCopyCreationTask(id, uuid, uuid, true, std::nullopt));
    }
    // Camera, city, state, creator of the first; the second adds only its state.
    EXPECT_EQ(coordinator.postTasks().size(), 5u);
    // Has to happen before the interned tables are read, since these rows are written by the
    // queued tasks.
    runPostTasks();

    const auto exif = rowsOf("AgHarvestedExifMetadata");
    ASSERT_EQ(exif.size(), 2u);
    EXPECT_EQ(exif[0].at("cameraModelRef"), exif[1].at("cameraModelRef"));
    const auto cameras = rowsOf("AgInternedExifCameraModel");
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].at("id_local"), exif[0].at("cameraModelRef"));
    // The index holds the words in lower case and in sorted order, each after a /t marker, with
    // one more marker at the end. Canon EOS 5D Mark IV becomes 5d, canon, eos, iv, mark.
    EXPECT_EQ(cameras[0].at("searchIndex"), Value(std::string("/t5d/tcanon/teos/tiv/tmark/t")));

    // The city equal to a state: one row in each table, each column naming its own table's row.
    const auto iptc = rowsOf("AgHarvestedIptcMetadata");
    ASSERT_EQ(iptc.size(), 2u);
    EXPECT_NE(iptc[0].at("cityRef"), iptc[0].at("stateRef"));
    EXPECT_EQ(count("AgInternedIptcCity"), 1);
    EXPECT_EQ(count("AgInternedIptcState"), 2);
    // The first photo's state drew its id first, so the front row must be the one that photo
    // refers to.
    EXPECT_EQ(rowsOf("AgInternedIptcState").front().at("id_local"), iptc[0].at("stateRef"));
    EXPECT_EQ(rowsOf("AgInternedIptcCreator").front().at("value"), Value(std::string("Ann Lee")));
    EXPECT_EQ(iptc[0].at("copyrightState"), Value(std::int64_t{1}));
    EXPECT_EQ(iptc[0].at("locationDataOrigination"), Value(std::string("xmp")));
    EXPECT_EQ(iptc[0].at("countryRef"), null);
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// The table name becomes part of the SQL text because it cannot be bound as a parameter. It
// therefore comes from a fixed set, and the names must survive the way to text and back.
TEST(LightroomInternedValues, tablesStatementsAndTexts) {
    using Task = LRInternedValueCreationTask;
    for (auto table : {Task::Table::ExifCameraModel, Task::Table::ExifCameraSN, Task::Table::ExifLens,
                       Task::Table::IptcCity, Task::Table::IptcCountry, Task::Table::IptcCreator,
                       Task::Table::IptcIsoCountryCode, Task::Table::IptcJobIdentifier,
                       Task::Table::IptcLocation, Task::Table::IptcState}) {
        const auto name = Task::rawValue(table);
        EXPECT_EQ(Task::fromRawValue(name), table);
        EXPECT_EQ(Task::insertSQL(table),
                  "INSERT INTO " + std::string(name) + " (id_local,searchIndex,value)\nVALUES (?,?,?)");
    }
    // Matching is exact, including upper and lower case; a name in lower case is not accepted as a
    // table.
    EXPECT_FALSE(Task::fromRawValue("aginternedexifcameramodel"));
    // A text that merely begins with a table name gives no table either, so it cannot reach the
    // statement.
    EXPECT_FALSE(Task::fromRawValue("AgInternedIptcCity; DROP TABLE Adobe_images"));
    const Task task(1200, 77, Task::Table::ExifCameraModel, "Canon EOS 5D Mark IV");
    // The description names both ids, the table and the value. The task is built but not run, so
    // no catalog is needed.
    EXPECT_EQ(task.debugDescription(), "LRInternedValueCreationTask ( local_id:1200 image_id:77 "
                                       "table:AgInternedExifCameraModel value:Canon EOS 5D "
                                       "Mark IV");
}

TEST_F(LightroomVersionRows, theXmpBlobIsLengthPrefixedZlibAndEmptyWithoutText) {
    EXPECT_EQ(rows::xmpBlob(std::string("abc")).size() > 6, true);
    const auto blob = rows::xmpBlob(std::string("abc"));
    // Four bytes give the length of the plain text, most significant first, so three characters
    // read 00 00 00 03. The next two are the start of the zlib stream.
    EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 6), (Bytes{0x00, 0x00, 0x00, 0x03, 0x78, 0x5E}));
    // The reading side has to undo both steps, the length prefix and the compression.
    EXPECT_EQ(meta_utilities::xmpData(blob), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(rows::xmpBlob(std::nullopt).empty());

    addMaster();
    addVersion(kVersionUuid, true);
    addVersion(kCopyUuid, false);
    // Only the first version gets a text; the copy has none and shows what is written in its
    // place.
    coordinator.setValue(rows::xmpKey(kVersionUuid), std::string("abc"));
    run(LRVirtualCopyCreationTask(700, kMasterUuid, kVersionUuid, true, std::nullopt));
    run(LRVirtualCopyCreationTask(700, kMasterUuid, kCopyUuid, false, std::nullopt));
    const auto metadata = rowsOf("Adobe_AdditionalMetadata");
    ASSERT_EQ(metadata.size(), 2u);
    EXPECT_EQ(metadata[0].at("xmp"), Value(blob));
    // No stored text: a zero-length blob, not NULL.
    EXPECT_EQ(metadata[1].at("xmp"), Value(Bytes{}));
    // The version task was the entries' last reader.
    EXPECT_FALSE(coordinator.value(rows::xmpKey(kVersionUuid)));
}

// An id that already is a UUID is just put in upper case. Any other id is replaced by a new random
// UUID, different at each call, so a caller that needs the value twice must keep the result.
TEST(LightroomVersionRowValues, globalIdsAndOrientations) {
    EXPECT_EQ(rows::imageGlobalId("0c5e7a3b-2222-4000-8000-00000000000a"),
              "0C5E7A3B-2222-4000-8000-00000000000A");
    const auto fresh = rows::imageGlobalId("Nn5sQ%1vRYGxK4W3xT0Jfg");
    EXPECT_EQ(fresh.size(), 36u);
    // Applying the function to its own result changes nothing, so an id already converted can go
    // through it again.
    EXPECT_EQ(rows::imageGlobalId(fresh), fresh);
    EXPECT_NE(rows::imageGlobalId("Nn5sQ%1vRYGxK4W3xT0Jfg"), fresh);

    // The four tables are read by the same index. The first four codes are the turns by 0, 90, 180
    // and 270 degrees, the last four their mirrored forms. For BC at index 1, a horizontal flip
    // gives AD, a vertical one CB, and both together DA, which is BC turned by 180 degrees.
    // Flipping twice the same way returns to the start: AD at index 5 goes back to BC.
    const char* codes[] = {"AB", "BC", "CD", "DA", "BA", "AD", "DC", "CB"};
    const char* horizontal[] = {"BA", "AD", "DC", "CB", "AB", "BC", "CD", "DA"};
    const char* vertical[] = {"DC", "CB", "BA", "AD", "CD", "DA", "AB", "BC"};
    const char* both[] = {"CD", "DA", "AB", "BC", "DC", "CB", "BA", "AD"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rows::mirroredOrientation(codes[i], FlipType::FlipHorizontal), horizontal[i]);
        EXPECT_EQ(rows::mirroredOrientation(codes[i], FlipType::FlipVertical), vertical[i]);
        EXPECT_EQ(rows::mirroredOrientation(codes[i], FlipType::FlipBoth), both[i]);
        EXPECT_EQ(rows::mirroredOrientation(codes[i], FlipType::noFlip), codes[i]);
    }
    EXPECT_EQ(rows::orientationCode(0), "AB");
    // An angle that is not a quarter turn falls back to the upright code, while a missing angle
    // gives no code at all.
    EXPECT_EQ(rows::orientationCode(45), "AB");
    EXPECT_FALSE(rows::orientationCode(std::nullopt));
}

// Runs a video's own version on the reserved id 900 and then a second version that refers to it.
// Ids of the second are measured from the generator's state between the two runs, so the test does
// not depend on the exact number the first one draws.
TEST_F(LightroomVersionRows, theMasterVideoVersionAndAFurtherOne) {
    auto video = std::make_shared<Video>("VIDEO-1");
    addSourceVideo(coordinator, video);
    addSourceVideoVersion(coordinator, std::make_shared<VideoVersion>("VV-1", "VIDEO-1", true));
    auto further = std::make_shared<VideoVersion>("VV-2", "VIDEO-1", false);
    further->name = "Cut";
    addSourceVideoVersion(coordinator, further);

    const auto own = run(LRVideoVirtualCopyCreationTask(900, "VIDEO-1", "VV-1", true, std::nullopt));
    // A lower bound only; the exact count is not needed, because the value read next is the base
    // for the second version.
    EXPECT_GE(context.entityGenerator().currentId() - 1000, 9);
    const auto before = context.entityGenerator().currentId();
    const auto second = run(LRVideoVirtualCopyCreationTask(900, "VIDEO-1", "VV-2", false, std::nullopt));
    // As with photos, the master is counted with its own version and not again with the further
    // one.
    EXPECT_EQ(own->videoMasterIncrement(), 1);
    EXPECT_EQ(second->videoMasterIncrement(), 0);
    EXPECT_EQ(second->videoVersionIncrement(), 1);

    const auto row = image(900);
    EXPECT_EQ(row.at("masterImage"), null);
    EXPECT_EQ(row.at("fileFormat"), Value(std::string("VIDEO")));
    EXPECT_EQ(row.at("bitDepth"), Value(std::int64_t{0}));
    EXPECT_EQ(row.at("colorMode"), Value(std::int64_t{-1}));
    EXPECT_EQ(row.at("colorChannels"), Value(std::int64_t{0}));
    EXPECT_EQ(row.at("orientation"), Value(std::string("AB")));
    EXPECT_EQ(row.at("rootFile"), Value(std::int64_t{-1}));
    // Neither the video nor its version has a date in this test, so there is nothing to fall back
    // on.
    EXPECT_EQ(row.at("captureTime"), null);
    EXPECT_EQ(row.at("colorLabels"), Value(std::string("Green")));
    EXPECT_EQ(row.at("pick"), Value(std::int64_t{1}));
    const auto info = rowsOf("AgVideoInfo", "image = 900");
    ASSERT_EQ(info.size(), 1u);
    // An unknown length stays NULL, but the poster frame still gets a fixed text.
    EXPECT_EQ(info[0].at("duration"), null);
    EXPECT_EQ(info[0].at("poster_frame"), Value(std::string("0000000000000000/0000000000000001")));

    const auto developRows = rowsOf("Adobe_imageDevelopSettings", "image = 900");
    ASSERT_EQ(developRows.size(), 1u);
    // Unlike a photo's own version, a video's own version does point at its develop row.
    EXPECT_EQ(row.at("developSettingsIDCache"), developRows[0].at("id_local"));
    EXPECT_EQ(developRows[0].at("text"), Value(std::string("")));
    EXPECT_EQ(developRows[0].at("processVersion"), Value(std::string("11.0")));
    EXPECT_EQ(developRows[0].at("whiteBalance"), Value(std::string("As Shot")));
    // The video's size, stored as reals; there is no crop to reduce it.
    EXPECT_EQ(developRows[0].at("croppedWidth"), Value(1920.0));
    EXPECT_EQ(developRows[0].at("croppedHeight"), Value(1080.0));
    // In this generation a video gets no before row, so the reference is NULL and the table stays
    // empty. The older generation behaves differently, as its own test below shows.
    EXPECT_EQ(developRows[0].at("beforeSettingsIDCache"), null);
    EXPECT_EQ(count("Adobe_imageDevelopBeforeSettings"), 0);
    EXPECT_EQ(rowsOf("Adobe_AdditionalMetadata", "image = 900").front().at("xmp"), Value(Bytes{}));

    // If the generator stood at 1009 before the run, the rows around the image would take 1010 to
    // 1015 and the image row 1016.
    const auto secondId = before + 7; // six identities, then its image id
    EXPECT_EQ(image(secondId).at("masterImage"), Value(std::int64_t{900}));
    EXPECT_EQ(image(secondId).at("copyName"), Value(std::string("Cut")));
    EXPECT_EQ(registered("VV-2"), secondId);
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_F(LightroomVersionRows, aMissingVideoFailsWithoutUsingAnIdentifier) {
    setLocalizationTable({});
    addSourceVideo(coordinator, std::make_shared<Video>("VIDEO-1"));
    try {
        // Neither uuid exists in the source, and the reason names the video, so the video is
        // looked up before its version.
        run(LRVideoVirtualCopyCreationTask(900, "VIDEO-9", "VV-1", true, std::nullopt));
        FAIL();
    } catch (const CatalogCreatorError& error) {
        EXPECT_NE(error.reason().find("Cannot find master video with uuid=VIDEO-9."), std::string::npos);
    }
    try {
        run(LRVideoVirtualCopyCreationTask(900, "VIDEO-1", "VV-9", true, std::nullopt));
        FAIL();
    } catch (const CatalogCreatorError& error) {
        EXPECT_NE(error.reason().find("Cannot find version video with uuid=VV-9."), std::string::npos);
    }
    // Both lookups come before the first id is drawn, so a failing task leaves no gap in the
    // numbering.
    EXPECT_EQ(context.entityGenerator().currentId(), 1000);
}

// Here the develop row must point at a before row, whose text and digest are constants and do not
// depend on the video.
TEST_F(LightroomVersionRowsV9, aVideoOfAnOlderGenerationGetsTheFixedBeforeRow) {
    addSourceVideo(coordinator, std::make_shared<Video>("VIDEO-1"));
    addSourceVideoVersion(coordinator, std::make_shared<VideoVersion>("VV-1", "VIDEO-1", true));
    run(LRVideoVirtualCopyCreationTask(900, "VIDEO-1", "VV-1", true, std::nullopt));
    const auto before = rowsOf("Adobe_imageDevelopBeforeSettings");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].at("beforeText"),
              Value(std::string(lightroom_develop::defaultBeforeSettingsText_11_3)));
    EXPECT_EQ(before[0].at("beforeDigest"), Value(std::string("51681321c81764192f82e3d573b58611")));
    // The link is compared by id, so the test holds whichever number the before row drew.
    EXPECT_EQ(rowsOf("Adobe_imageDevelopSettings").front().at("beforeSettingsIDCache"),
              before[0].at("id_local"));
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// The preview's image row mixes two origins: dates come from the preview's master, while name,
// flag, label, rating, EXIF and XMP come from the source version. The new image is registered
// under the preview's own uuid, not under the source's.
TEST_F(LightroomVersionRows, aPhotoOnAMigratedPreviewSharesTheVersionRows) {
    auto source = addVersion(kVersionUuid, true);
    source->_versionName = "Preview of Sunset";
    source->flag = PhotoStatusFlag::rejected;
    source->tag = PhotoColorTag::red;
    // Not added to the coordinator; the task receives the object itself and does not have to look
    // it up.
    auto previewMaster = std::make_shared<Master>("PREVIEW-MASTER");
    previewMaster->date = localDate("2021-03-04T05:06:07");
    // Shows two rules at once: the image row says JPG whatever the master's format is, while the
    // DNG row still follows the master and reports isDNG as 1.
    previewMaster->format = "DNG";
    auto container = containerWith(3);
    container->exif = EXIF{};
    container->exif->photo.model = "X100V";
    storeContainer(kVersionUuid, container);
    coordinator.setValue(rows::xmpKey(kVersionUuid), std::string("<x:xmpmeta/>"));

    // The source uuid is the key for the stored container and XMP text; the uuid after it becomes
    // the identity of the new image row.
    LRVirtualCopyPreviewCreationTask task(950, previewMaster, source, kVersionUuid,
                                          "d5a1c3e4-5555-4000-8000-000000000005", std::nullopt);
    const auto result = run(task);
    runPostTasks();

    // A preview is counted on its own and does not raise the number of versions.
    EXPECT_EQ(result->previewIncrement(), 1);
    EXPECT_EQ(result->versionIncrement(), 0);
    const auto row = image(950);
    EXPECT_EQ(row.at("id_global"), Value(std::string("D5A1C3E4-5555-4000-8000-000000000005")));
    EXPECT_EQ(row.at("masterImage"), null);
    EXPECT_EQ(row.at("fileFormat"), Value(std::string("JPG")));
    EXPECT_EQ(row.at("touchCount"), Value(std::int64_t{1}));
    EXPECT_EQ(row.at("captureTime"), Value(std::string("2021-03-04T05:06:07")));
    EXPECT_EQ(row.at("rootFile"), Value(std::int64_t{-1}));
    EXPECT_EQ(row.at("rating"), Value(std::int64_t{3}));
    EXPECT_EQ(row.at("pick"), Value(std::int64_t{-1}));
    EXPECT_EQ(row.at("colorLabels"), Value(std::string("Red")));
    EXPECT_EQ(row.at("copyName"), Value(std::string("Preview of Sunset")));
    // Previews get no develop row at all, so there is nothing for the image row to point at.
    EXPECT_EQ(row.at("developSettingsIDCache"), null);
    EXPECT_EQ(count("Adobe_imageDevelopSettings"), 0);
    EXPECT_EQ(rowsOf("AgHarvestedDNGMetadata").front().at("isDNG"), Value(std::int64_t{1}));
    EXPECT_EQ(count("AgHarvestedExifMetadata", "image = 950"), 1);
    EXPECT_EQ(count("AgInternedExifCameraModel"), 1);
    EXPECT_EQ(count("Adobe_libraryImageFaceProcessHistory"), 0);
    // Registered under the uuid as it was given, in lower case, although id_global holds it in
    // upper case.
    EXPECT_EQ(registered("d5a1c3e4-5555-4000-8000-000000000005"), 950);
    // The preview task is the last reader of the source version's entries.
    EXPECT_FALSE(coordinator.value(rows::metaKey(kVersionUuid)));
    EXPECT_FALSE(coordinator.value(rows::xmpKey(kVersionUuid)));
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_F(LightroomVersionRows, theXmpPreTaskStoresTheContainerAndOneLineOfXml) {
    setLocalizationTable({});
    auto version = addVersion(kVersionUuid, true);
    version->record = std::make_shared<IVPhotoMetadata>();
    version->record->rating = 4;
    // A tab and a line break inside the caption, to prove that the finished XML is flattened and
    // not merely written without indentation.
    version->record->caption = "Sunset\tover\nthe bay";
    addVersion(kCopyUuid, false); // no record: no container

    // Pre-tasks need no database connection; their results go into the coordinator, where the
    // version tasks find them.
    LRVersionXMPComputeTask(kVersionUuid).run(context, coordinator);
    LRVersionXMPComputeTask(kCopyUuid).run(context, coordinator);

    const auto stored = coordinator.value(rows::metaKey(kVersionUuid));
    // Two separate questions: whether an entry exists, and whether the pointer in it is set.
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->rating, 4);
    const auto xmp = coordinator.value(rows::xmpKey(kVersionUuid));
    ASSERT_TRUE(xmp);
    EXPECT_EQ(xmp->find('\n'), std::string::npos);
    EXPECT_EQ(xmp->find('\t'), std::string::npos);
    EXPECT_NE(xmp->find("x:xmpmeta"), std::string::npos);

    // A version without a record still leaves an entry, holding a null container, but no XMP text.
    const auto none = coordinator.value(rows::metaKey(kCopyUuid));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(coordinator.value(rows::xmpKey(kCopyUuid)));

    try {
        LRVersionXMPComputeTask("unknown").run(context, coordinator);
        FAIL();
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotCreateXMP);
        EXPECT_NE(error.reason().find("versionDefinition cannot be retrieved from unknown"),
                  std::string::npos);
    }
    // The failing task must not leave even an empty entry behind, or it would look like a version
    // that simply has no metadata.
    EXPECT_FALSE(coordinator.value(rows::metaKey("unknown")));
}

// The coordinator's own phases: pre-tasks five at a time, core tasks in the task frame (a failed version
// task's rows taken back one by one).
class LightroomVersionRowsRun : public ::testing::Test {
protected:
    // The template has to be at the creator's main path before tasks run, since the coordinator
    // works on the file found there. Sources are added per test, after the coordinator has been
    // made.
    void SetUp() override {
        setLocalizationTable({});
        creator = std::make_shared<FakeDatabaseCreator>(folder.path());
        creator->mainPath = folder.path() / "catalog.lrcat";
        std::filesystem::copy_file(templatePath(LRLibraryVersion::v10), creator->mainPath);
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
    }

    // Runs whatever the test has queued. Failures of single tasks do not surface as exceptions
    // here; they are collected in the returned result.
    CatalogCreatorResult run() {
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        StateRecorder recorder;
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), context, recorder.observer(),
                                 result);
        return result;
    }

    TemporaryFolder folder;
    std::shared_ptr<FakeDatabaseCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
    // The path is empty because the catalog's location comes from the creator in these tests.
    LRTaskContext context{CatalogType::Aperture,
                          LRLibraryVersion::v10,
                          std::make_shared<AdobeLREntityGenerator>(1000),
                          "",
                          0,
                          false};
};

// Three versions of one master are queued and the second is made to fail late, after several of
// its rows exist. The first and third must be complete, and the second must leave neither rows nor
// a registered id.
TEST_F(LightroomVersionRowsRun, aVersionFailingMidwayLeavesNoRowAndNoRegistration) {
    addSourceMaster(*coordinator, std::make_shared<Master>(kMasterUuid));
    const std::vector<std::string> uuids = {"V-1", "V-2", "V-3"};
    for (std::size_t i = 0; i < uuids.size(); ++i) {
        auto version = std::make_shared<Version>(uuids[i], kMasterUuid, i == 0);
        version->_versionName = uuids[i];
        addSourceVersion(*coordinator, version);
        // Only V-1 uses 700 as its own image id; for the other two it is the master image they
        // refer to.
        coordinator->add(LRVirtualCopyCreationTask(700, kMasterUuid, uuids[i], i == 0, std::nullopt),
                         CoordinatorTaskType::coreTask);
    }
    {
        // The inner scope closes this connection before the coordinator works on the same file.
        Database db(creator->mainPath);
        // The second version's DNG row, written after its image and develop rows, is refused.
        db.execute(
            "CREATE TRIGGER refuse BEFORE INSERT ON AgHarvestedDNGMetadata WHEN (SELECT copyName FROM "
            "Adobe_images WHERE id_local = NEW.image) = 'V-2' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    const auto result = run();

    Database db(creator->mainPath);
    EXPECT_EQ(*db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images WHERE copyName = 'V-2'"), 0);
    // V-1 and V-3 remain: the failure in between does not stop the tasks that follow.
    EXPECT_EQ(*db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images"), 2);
    EXPECT_TRUE(coordinator->rowId("V-1"));
    EXPECT_FALSE(coordinator->rowId("V-2"));
    ASSERT_TRUE(coordinator->rowId("V-3"));
    const auto third = *coordinator->rowId("V-3");
    // The table the trigger guards must still accept a row for the third version, since its
    // condition names V-2 alone.
    EXPECT_EQ(
        *db.fetchValue<std::int64_t>("SELECT count(*) FROM AgHarvestedDNGMetadata WHERE image = ?", {third}),
        1);
    // One row for each surviving version; a count of 3 would mean that a row of the failed version
    // was left behind.
    for (const auto* table :
         {"Adobe_imageDevelopSettings", "Adobe_AdditionalMetadata", "Adobe_imageProperties",
          "AgSourceColorProfileConstants", "AgMetadataSearchIndex", "AgLibraryIPTC"})
        EXPECT_EQ(*db.fetchValue<std::int64_t>(std::string("SELECT count(*) FROM ") + table), 2) << table;
    const auto* issues = result.issues(CatalogCreatorIssueCategory::taskError);
    ASSERT_TRUE(issues);
    std::string names;
    for (const auto& [sub, objects] : *issues)
        for (const auto& object : objects)
            names += object.name() + " | " + object.description() + "\n";
    // The collected issue has to name the failing task; on failure the whole list is printed to
    // help find the cause.
    EXPECT_NE(names.find("LRVirtualCopyCreationTask"), std::string::npos) << names;
    EXPECT_EQ(preparedViolations(db, context.entityGenerator().currentId()), std::vector<std::string>{});
}

TEST_F(LightroomVersionRowsRun, aVideoVersionFailingMidwayLeavesNoRow) {
    addSourceVideo(*coordinator, std::make_shared<Video>("VIDEO-1"));
    // Each literal is converted to std::string, so the comparisons with VV-1 below compare text
    // and not pointers.
    for (const std::string uuid : {"VV-1", "VV-2"}) {
        auto version = std::make_shared<VideoVersion>(uuid, "VIDEO-1", uuid == "VV-1");
        // The name ends up in copyName, which is what the trigger looks at to pick the second
        // version.
        version->name = uuid;
        addSourceVideoVersion(*coordinator, version);
        coordinator->add(LRVideoVirtualCopyCreationTask(900, "VIDEO-1", uuid, uuid == "VV-1", std::nullopt),
                         CoordinatorTaskType::coreTask);
    }
    {
        Database db(creator->mainPath);
        db.execute(
            "CREATE TRIGGER refuse BEFORE INSERT ON AgHarvestedDNGMetadata WHEN (SELECT copyName FROM "
            "Adobe_images WHERE id_local = NEW.image) = 'VV-2' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    run();

    Database db(creator->mainPath);
    EXPECT_TRUE(coordinator->rowId("VV-1"));
    EXPECT_FALSE(coordinator->rowId("VV-2"));
    // One video version survives, so each of these tables, the video info included, must hold
    // exactly one row.
    for (const auto* table :
         {"Adobe_images", "AgVideoInfo", "Adobe_imageDevelopSettings", "Adobe_AdditionalMetadata",
          "Adobe_imageProperties", "AgSourceColorProfileConstants", "AgMetadataSearchIndex", "AgLibraryIPTC",
          "AgHarvestedDNGMetadata"})
        EXPECT_EQ(*db.fetchValue<std::int64_t>(std::string("SELECT count(*) FROM ") + table), 1) << table;
    EXPECT_EQ(preparedViolations(db, context.entityGenerator().currentId()), std::vector<std::string>{});
}

// Many pre-tasks write to the coordinator's store at the same time. A lost or mixed-up entry would
// show as a missing uuid or a wrong rating.
TEST_F(LightroomVersionRowsRun, aThousandXmpPreTasksFiveAtATimeLeaveEveryEntry) {
    constexpr int count = 1000;
    for (int i = 0; i < count; ++i) {
        auto version = std::make_shared<Version>("V-" + std::to_string(i), kMasterUuid, true);
        version->record = std::make_shared<IVPhotoMetadata>();
        // Neighbouring versions get different ratings, for example 2 for number 7 and 3 for number
        // 8, so entries swapped between them are noticed.
        version->record->rating = i % 5;
        addSourceVersion(*coordinator, version);
        coordinator->add(LRVersionXMPComputeTask(version->uuid()), CoordinatorTaskType::preTask);
    }
    ASSERT_EQ(coordinator->concurrentPreTasks().size(), static_cast<std::size_t>(count));
    const auto result = run();
    // No entry for task errors at all, which is stricter than an empty list of them.
    EXPECT_FALSE(result.issues(CatalogCreatorIssueCategory::taskError));
    for (int i = 0; i < count; ++i) {
        const auto uuid = "V-" + std::to_string(i);
        const auto container = coordinator->value(rows::metaKey(uuid));
        ASSERT_TRUE(container && *container) << uuid;
        // The container keeps a rating of 0 as it is; turning 0 into NULL happens later, when the
        // image row is written.
        EXPECT_EQ((*container)->rating, i % 5);
        EXPECT_TRUE(coordinator->value(rows::xmpKey(uuid))) << uuid;
    }
}

namespace {

// The smallest face that counts as one: what matters to the tests is that it exists, not where it
// lies.
struct OneFace : DetectedFace {
    Rect rect() const override { return {}; }
    std::int64_t rotation() const override { return 0; }
    std::optional<std::string> faceUuid() const override { return "face"; }
};

// A reader that knows one detected face, in the version "WITH-FACE".
class FaceReader : public FakeFullReader, public virtual HasFaces, public virtual HasFacesInVersions {
public:
    Faces faces() override { return {}; }
    std::shared_ptr<FaceDefinition> face(const std::string&) override { return nullptr; }
    DetectedFaces detectedFaces(const FaceDefinition&) override { return {}; }
    DetectedFaces detectedFacesInVersion(const VersionDefinition& v) override {
        // Has to agree with the uuid lookup below, so that both ways of asking give the same
        // answer for a version.
        return v.uuid() == "WITH-FACE" ? DetectedFaces{std::make_shared<OneFace>()} : DetectedFaces{};
    }
    std::vector<std::string> detectedFaceUuidsInVersion(const VersionDefinition& v) override {
        return v.uuid() == "WITH-FACE" ? std::vector<std::string>{"face"} : std::vector<std::string>{};
    }
};

} // namespace

TEST_F(LightroomVersionRowsRun, aVersionWithFacesGetsItsFaceProcessRow) {
    // Replaces the one from SetUp, and must come before any source is added, because sources
    // belong to the coordinator they were added to.
    coordinator = ConversionCoordinator::make(std::make_shared<FaceReader>(), creator);
    auto master = std::make_shared<Master>(kMasterUuid);
    // Makes the orientation visible in the face row: the version's row must say BC, while the
    // preview made from the same master says AB.
    master->_rotation = 90;
    addSourceMaster(*coordinator, master);
    auto withFace = std::make_shared<Version>("WITH-FACE", kMasterUuid, true);
    addSourceVersion(*coordinator, withFace);
    addSourceVersion(*coordinator, std::make_shared<Version>("NO-FACE", kMasterUuid, false));
    // These tasks run directly on this connection, not through the coordinator's phases, so their
    // rows can be read from it right away.
    Database db(creator->mainPath);
    LRVirtualCopyCreationTask withFaceTask(700, kMasterUuid, "WITH-FACE", true, std::nullopt);
    lightroom_test::runTask(withFaceTask, db, context, *coordinator);
    // Same master, but a version without faces: it must add no row to the result below.
    LRVirtualCopyCreationTask noFaceTask(700, kMasterUuid, "NO-FACE", false, std::nullopt);
    lightroom_test::runTask(noFaceTask, db, context, *coordinator);
    // Faces are found through the source version, so a preview of WITH-FACE gets a face row as
    // well, under its own image id.
    LRVirtualCopyPreviewCreationTask previewTask(950, master, withFace, "WITH-FACE", "PREVIEW-1",
                                                 std::nullopt);
    lightroom_test::runTask(previewTask, db, context, *coordinator);

    std::vector<std::string> rows;
    db.forEachRow(
        "SELECT image, lastFaceDetector, lastFaceRecognizer, lastImageIndexer IS NULL, "
        "lastImageOrientation, lastTryStatus, userTouched FROM Adobe_libraryImageFaceProcessHistory "
        "ORDER BY id_local",
        {}, [&](const Row& row) {
            // Cells are read by position, in the order of the SELECT list. The fourth is the
            // result of IS NULL, so 1 there means that the indexer column is empty.
            rows.push_back(fmt::format("{} {} {} {} {} {} {}", row.get<std::int64_t>(0),
                                       row.get<std::int64_t>(1), row.get<std::int64_t>(2),
                                       row.get<std::int64_t>(3), row.get<std::string>(4),
                                       row.get<std::int64_t>(5), row.get<std::int64_t>(6)));
        });
    // Two rows for three tasks: image 700 and preview 950. The order follows the generator, since
    // the preview ran last.
    EXPECT_EQ(rows, (std::vector<std::string>{"700 6 4 1 BC 1 1", "950 6 4 1 AB 1 1"}));
    // The template has the table under the Adobe_ prefix only; the similar name must not exist.
    EXPECT_FALSE(db.tableExists("AgLibraryImageFaceProcessHistory"));
}
