// The capture-date repair of Lightroom catalogs: the four date cases on a copy of a real Lightroom 5
// catalog, the XMP written back in the form it was read, and the catalogs the repairer refuses.

#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomCatalogRepairer.h"
#include "catalog-library/Catalogs/ReaderBase/Repair/CatalogRepairError.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Dates/DateFormats.h"
#include "database/Database.h"

#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Image 21 of the sample catalog, its uuid and its plain-text XMP.
constexpr std::int64_t imageId = 21;
// repair() hands this uuid to the fix together with imageId; the queries below select by imageId
// alone.
constexpr const char* imageUuid = "50025F26-FBAA-4EE4-9C13-1A6D6AA65C83";

// The image's state after a run. The storage class of the raw XMP column is kept apart from the
// XMP, because xmp holds the unpacked text and no longer shows whether the catalog stored text or
// a blob.
struct Stored {
    std::optional<std::string> captureTime;
    std::optional<std::string> originalCaptureTime;
    std::string xmp;
    DatabaseValue::StorageClass xmpStorage;
};

Stored read(const fs::path& catalog) {
    Database db(catalog);
    Stored stored;
    db.forEachRow("SELECT captureTime, originalCaptureTime FROM Adobe_images WHERE id_local = ?", {imageId},
                  [&](const Row& row) {
                      stored.captureTime = row.get<std::optional<std::string>>(0);
                      stored.originalCaptureTime = row.get<std::optional<std::string>>(1);
                  });
    db.forEachRow("SELECT xmp FROM Adobe_AdditionalMetadata WHERE image = ?", {imageId}, [&](const Row& row) {
        // The column is read twice: as a DatabaseValue for its storage class, and as Bytes for the
        // content, which xmpData turns into plain XMP whether it was packed or not.
        const auto value = row.get<DatabaseValue>(0);
        stored.xmpStorage = value.storageClass();
        const Bytes bytes = meta_utilities::xmpData(row.get<Bytes>(0));
        stored.xmp.assign(bytes.begin(), bytes.end());
    });
    return stored;
}

// Returns the column's bytes as they are stored, without unpacking, so that repair() can hand the
// fix the form found in the catalog. The result is empty if the image has no metadata row.
Bytes storedXMP(const fs::path& catalog) {
    Database db(catalog);
    Bytes bytes;
    db.forEachRow("SELECT xmp FROM Adobe_AdditionalMetadata WHERE image = ?", {imageId},
                  [&](const Row& row) { bytes = row.get<Bytes>(0); });
    return bytes;
}

// Looks up five date attributes by their literal prefixed names. An absent attribute gets no
// entry, so comparing whole maps also checks that a date was removed or never added.
std::map<std::string, std::string> dateAttributes(const std::string& xmp) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xmp.c_str()));
    std::map<std::string, std::string> found;
    // pugixml returns null handles for missing nodes, so XMP without this path gives an empty map
    // instead of a crash.
    auto description = document.document_element().child("rdf:RDF").child("rdf:Description");
    for (const char* name : {"xmp:CreateDate", "exif:DateTimeDigitized", "exif:DateTimeOriginal",
                             "photoshop:DateCreated", "xmp:ModifyDate"})
        if (auto attribute = description.attribute(name))
            found[name] = attribute.value();
    return found;
}

class LightroomRepair : public ::testing::Test {
protected:
    // Each test works on its own copy, so the sample in the test data folder is never changed.
    void SetUp() override {
        catalog = folder.path() / "lr5.lrcat";
        fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "lr5_test_catalog_1.lrcat", catalog);
    }

    // Runs one VersionDateFix through a newly made repairer. A refused catalog is recorded as a
    // failure and gives an empty report; the fatal ASSERT macros can't be used here because the
    // function returns a value.
    CatalogRepairReport repair(std::optional<Date> versionDate, std::optional<Date> masterDate,
                               bool withXMP = true) {
        auto repairer = GRDBCatalogRepairer::make<LightroomCatalogRepairer>(catalog);
        EXPECT_TRUE(repairer);
        if (!repairer)
            return {};
        std::optional<Bytes> xmp;
        // The XMP is read anew on each call, so a second repair in one test starts from what the
        // first one wrote.
        if (withXMP)
            xmp = storedXMP(catalog);
        repairer->add(
            std::make_shared<VersionDateFix>("IMG", imageId, imageUuid, versionDate, masterDate, xmp));
        return repairer->run();
    }

    TestFolder folder;
    fs::path catalog;
    // The two dates lie about 115 days apart, so swapping them changes every expected text. Only
    // the first has a fraction of a second.
    const Date first = Date::sinceReferenceDate(600000000.25);
    const Date second = Date::sinceReferenceDate(610000000);
};

} // namespace

TEST_F(LightroomRepair, TheFourDateCases) {
    // The date columns are compared with the local ISO 8601 text, the XMP attributes below with
    // xmpString, so the two forms are checked separately.
    const std::string firstText = iso8601LocalDateFormatter().string(first);
    const std::string secondText = iso8601LocalDateFormatter().string(second);
    // version and master are the arguments of the fix; the other three members are the expected
    // columns and XMP attributes.
    struct Case {
        std::optional<Date> version, master;
        std::string capture;
        std::optional<std::string> original;
        std::map<std::string, std::string> attributes;
    };
    // In order: version date only, master date only, both equal, both different. The master date
    // wins captureTime when there is one, and originalCaptureTime is filled only when the two
    // differ: first and second give captureTime second and originalCaptureTime first.
    const std::vector<Case> cases = {
        {first,
         std::nullopt,
         firstText,
         std::nullopt,
         {{"xmp:CreateDate", xmpString(first)},
          {"exif:DateTimeDigitized", xmpString(first)},
          {"exif:DateTimeOriginal", xmpString(first)},
          {"photoshop:DateCreated", xmpString(first)}}},
        {std::nullopt,
         second,
         secondText,
         std::nullopt,
         {{"xmp:CreateDate", xmpString(second)},
          {"exif:DateTimeDigitized", xmpString(second)},
          {"xmp:ModifyDate", xmpString(second)}}},
        {first,
         first,
         firstText,
         std::nullopt,
         {{"xmp:CreateDate", xmpString(first)},
          {"exif:DateTimeDigitized", xmpString(first)},
          {"exif:DateTimeOriginal", xmpString(first)},
          {"photoshop:DateCreated", xmpString(first)},
          {"xmp:ModifyDate", xmpString(first)}}},
        {first,
         second,
         secondText,
         firstText,
         {{"xmp:CreateDate", xmpString(second)},
          {"exif:DateTimeDigitized", xmpString(second)},
          {"exif:DateTimeOriginal", xmpString(first)},
          {"photoshop:DateCreated", xmpString(first)},
          {"xmp:ModifyDate", xmpString(second)}}},
    };
    // All cases run on the same catalog copy, so their order matters. The first writes
    // exif:DateTimeOriginal and photoshop:DateCreated, and the second expects both to be gone,
    // which shows that stale attributes are removed.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto report = repair(c.version, c.master);
        EXPECT_TRUE(report.succeeded()) << i;
        const Stored stored = read(catalog);
        EXPECT_EQ(stored.captureTime, c.capture) << i;
        EXPECT_EQ(stored.originalCaptureTime, c.original) << i;
        // The sample's XMP is plain text, so it has to stay text and not become a blob.
        EXPECT_EQ(stored.xmpStorage, DatabaseValue::StorageClass::text) << i;
        EXPECT_EQ(dateAttributes(stored.xmp), c.attributes) << i;
    }
}

TEST_F(LightroomRepair, WithoutXMPOnlyTheImageRowChanges) {
    const Bytes before = storedXMP(catalog);
    EXPECT_TRUE(repair(first, std::nullopt, false).succeeded());
    // Comparing the raw bytes would also reveal XMP that was merely rewritten with the same
    // content.
    EXPECT_EQ(storedXMP(catalog), before);
    EXPECT_EQ(read(catalog).captureTime, iso8601LocalDateFormatter().string(first));
}

TEST_F(LightroomRepair, WithoutDatesNothingIsWritten) {
    const Stored before = read(catalog);
    const auto report = repair(std::nullopt, std::nullopt);
    // Through the repairer, the missing dates show up as one failed fix in the report, not as an
    // exception.
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(read(catalog).captureTime, before.captureTime);

    // This database has no tables, so apply() has to reject its arguments before it needs one.
    Database db(Database::inMemoryPath);
    VersionDateFix fix(std::nullopt, 1, "U", std::nullopt, std::nullopt, std::nullopt);
    try {
        fix.apply(db, LightroomRepairContext());
        // Without this line the test would pass if apply() threw nothing.
        FAIL() << "expected invalidFixArguments";
    } catch (const CatalogRepairError& error) {
        EXPECT_EQ(error.code(), CatalogRepairError::Code::invalidFixArguments);
    }
    EXPECT_EQ(fix.description(), "VersionDateFix for U : version Capture Date = -");
    // The description follows the field's current value: a missing date is shown as a dash, and
    // this one in UTC with its milliseconds kept.
    fix.versionCaptureDate = Date::since1970(1614834367.089);
    EXPECT_EQ(fix.description(), "VersionDateFix for U : version Capture Date = 2021-03-04T05:06:07.089Z");
}

TEST_F(LightroomRepair, PackedXMPIsWrittenBackPacked) {
    // Store the version's XMP the way Lightroom Classic packs it.
    const Bytes plain = storedXMP(catalog);
    // The packing can fail, and the result is dereferenced below, hence the ASSERT.
    const auto packed = meta_utilities::lengthPrefixedData(std::string(plain.begin(), plain.end()));
    ASSERT_TRUE(packed);
    {
        // The inner scope closes this connection before repair() opens the same file.
        Database db(catalog);
        db.execute("UPDATE Adobe_AdditionalMetadata SET xmp = ? WHERE image = ?", {*packed, imageId});
    }
    EXPECT_TRUE(repair(first, second).succeeded());
    const Stored stored = read(catalog);
    // The bytes were bound as a blob, and the fix has to write the same form back. Together with
    // the text check in TheFourDateCases this covers both forms.
    EXPECT_EQ(stored.xmpStorage, DatabaseValue::StorageClass::blob);
    EXPECT_EQ(dateAttributes(stored.xmp).at("xmp:ModifyDate"), xmpString(second));
}

TEST_F(LightroomRepair, ACatalogInUseIsNotOpened) {
    for (const char* companion : {".lock", "-journal", "-wal"}) {
        // The suffix is appended to the whole file name, giving lr5.lrcat-wal for example, which
        // is how SQLite names its journal files. An empty file is enough for the refusal.
        const fs::path file = catalog.string() + companion;
        folder.makeFile(file.filename().string(), "");
        // Taken after the companion is created, so a difference can only come from the attempt to
        // open the catalog.
        const auto before = fs::last_write_time(catalog);
        EXPECT_FALSE(GRDBCatalogRepairer::make<LightroomCatalogRepairer>(catalog)) << companion;
        EXPECT_EQ(fs::last_write_time(catalog), before);
        // Removed so that the next suffix is tested alone and the catalog can be opened after the
        // loop.
        fs::remove(file);
    }
    // The same catalog opens once the companions are gone, so the refusals above were due to them.
    // The last check passes a folder in place of a catalog file.
    auto repairer = GRDBCatalogRepairer::make<LightroomCatalogRepairer>(catalog);
    ASSERT_TRUE(repairer);
    EXPECT_EQ(repairer->getCatalogType(), CatalogType::Lightroom);
    EXPECT_FALSE(repairer->catalogIsAPackage());
    EXPECT_EQ(repairer->mainDatabaseUrl(), catalog);
    EXPECT_FALSE(GRDBCatalogRepairer::make<LightroomCatalogRepairer>(folder.path()));
}
