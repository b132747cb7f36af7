// Capture One catalogs on the schema of a real Capture One 16.8 catalog (tests/data/capture-one): our
// empty catalog of generation 16 is that schema with its fixed rows; a German catalog with rows as
// Capture One writes them reads right (its fixed collections through the document row and the root's
// pointers, a keyword synonym kept out of the tree, variants numbered 1, 2 and 3) and converts into
// Lightroom Classic.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/CaptureOneRealSchema.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::CaptureOneFixture;
using E = CaptureOneEntity;

// An absent resource gives an empty path instead of an error, so the caller has to check the path
// before it opens a database on it.
fs::path template16() {
    return Bundle::main()
        .url("COCatalogBase16", "cocatalogdb", "Assets/COCatalogBase16/COCatalogBase16.cocatalog.template")
        .value_or(fs::path());
}

// Table → column → declared type.
std::map<std::string, std::map<std::string, std::string>> schemaOf(Database& db) {
    // Both levels are maps sorted by name, so two schemas compare equal whatever order their
    // tables and columns were created in.
    std::map<std::string, std::map<std::string, std::string>> tables;
    std::vector<std::string> names;
    // The names are gathered first and the columns queried afterwards, so the two queries are not
    // nested. SQLite's own tables, such as sqlite_sequence, are left out because they do not
    // belong to the declared schema.
    db.forEachRow("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
                  [&](const Row& row) { names.push_back(row.get<std::string>(0)); });
    for (const auto& name : names)
        db.forEachRow("SELECT name, type FROM pragma_table_info(?)", {name}, [&](const Row& row) {
            tables[name][row.get<std::string>(0)] = row.get<std::string>(1);
        });
    return tables;
}

// Names of one kind of schema object, where type is a value of sqlite_master's type column such as
// "index". The filter also drops the sqlite_autoindex_ entries that SQLite makes for UNIQUE and
// PRIMARY KEY constraints.
std::set<std::string> namesOf(Database& db, std::string_view type) {
    std::set<std::string> names;
    db.forEachRow("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'",
                  {std::string(type)}, [&](const Row& row) { names.insert(row.get<std::string>(0)); });
    return names;
}

// The reference database is built afresh from the real schema in a temporary folder, and the
// template from the bundle is held against it, first by structure and then by its fixed rows.
TEST(CaptureOneRealSchema, theNewestEmptyCatalogIsTheRealSchemaWithItsFixedRows) {
    testing::TestFolder folder;
    const fs::path realPath = folder.path() / "real.db";
    testing::makeCaptureOneRealSchemaDatabase(realPath);
    Database real(realPath);
    const auto path = template16();
    // This must stop the test: with an empty path there would be no template to open below.
    ASSERT_FALSE(path.empty()) << "the build makes the empty catalog of generation 16";
    // The template is opened in place in the bundle, so it is opened read-only and the test cannot
    // change it.
    Configuration readOnly;
    readOnly.readonly = true;
    Database ours(path, readOnly);

    // Every table and column with its declared type, every index, the entity rows: nothing more,
    // nothing less (no ZSTACK, no key tables).
    EXPECT_EQ(schemaOf(ours), schemaOf(real));
    EXPECT_EQ(namesOf(ours, "index"), namesOf(real, "index"));
    // The order by Z_ENT makes the two lists comparable line by line, whatever order the rows were
    // inserted in.
    EXPECT_EQ(testing::rowLines(ours, "SELECT * FROM ZENTITIES ORDER BY Z_ENT"),
              testing::rowLines(real, "SELECT * FROM ZENTITIES ORDER BY Z_ENT"));
    // integrity_check answers with the single row "ok" when it finds nothing, while
    // foreign_key_check answers with one row for each violation, so there success is an empty
    // result.
    EXPECT_EQ(ours.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(testing::rowLines(ours, "PRAGMA foreign_key_check").empty());

    // A whole version row, as Capture One records itself.
    EXPECT_EQ(
        testing::rowLines(
            ours, "SELECT ZAUTHOR, ZFORMAT, ZCOMPATIBILITY, ZCOMPATIBLEVERSION, ZVERSION FROM ZVERSIONINFO"),
        (std::vector<std::string>{"16.8.6.25 Pro Mac|16.8.6.25 Pro Mac|16.8|160800|160800|"}));
    // The document names its root, whose pointers name the fixed collections of their kinds.
    EXPECT_EQ(testing::rowLines(ours, "SELECT d.ZDOCUMENTTYPE, r.Z_ENT, a.Z_ENT, i.Z_ENT, c.Z_ENT, t.Z_ENT, "
                                      "d.ZDATECREATED IS NOT NULL FROM ZDOCUMENTCONTENT d "
                                      "JOIN ZCOLLECTION r ON r.Z_PK = d.ZROOTCOLLECTION "
                                      "JOIN ZCOLLECTION a ON a.Z_PK = r.ZALLIMAGESCOLLECTION "
                                      "JOIN ZCOLLECTION i ON i.Z_PK = r.ZLASTIMPORTSCOLLECTION "
                                      "JOIN ZCOLLECTION c ON c.Z_PK = r.ZLASTCAPTURESCOLLECTION "
                                      "JOIN ZCOLLECTION t ON t.Z_PK = r.ZTRASHCOLLECTION"),
              (std::vector<std::string>{"1|7|40|8|8|11|1|"}));
    EXPECT_EQ(ours.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION WHERE ZUUID IS NULL"), 0);
    // The joins above reach at most five rows, the root and its four pointer targets. The exact
    // count therefore also covers a collection they do not reach, and an extra row fails here.
    EXPECT_EQ(ours.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION"), 6);
}

// A German catalog as Capture One 16 writes it: its fixed collections named in German and numbered
// unlike ours, reached through the document row and the root's pointer columns.
class CaptureOneGermanCatalog : public ::testing::Test {
protected:
    // Builds the catalog in the order its rows depend on each other: version and document,
    // collections, keywords, location and files, images, variants, memberships. The database is
    // closed last, before anything else opens it.
    void SetUp() override {
        setLocalizationTable({});
        testing::CaptureOneSchemaChanges changes;
        // The fixture takes the schema text when it is made, so the text has to be set before the
        // catalog is emplaced.
        changes.schemaText = testing::captureOneRealSchemaText();
        catalog.emplace(CaptureOneFixture::catalog(folder.path(), "Reise", changes));
        auto& rows = catalog->rows();
        // Both references point into the fixture held by the optional, and serve only until the
        // catalog is closed at the end.
        auto& db = rows.db();
        // Two versions opened the catalog: the newest row is the one read.
        rows.addVersionInfo(160400, "16.4.5.29 Pro Mac");
        // The two rows differ in every part the reader reports, so the version expected later,
        // 16.8.6 with 25, can only come from this one.
        rows.addVersionInfo(160800, "16.8.6.25 Pro Mac");
        db.execute(
            "INSERT INTO ZDOCUMENTCONTENT (Z_ENT, Z_PK, ZDOCUMENTTYPE, ZDOCUMENTUUID, ZROOTCOLLECTION, "
            "ZDATECREATED) VALUES (34, 1, 1, 'B6A9A9E8-0D44-4E43-9E58-2F0B1C8D0A11', 1, 1700000000)");
        // Root 1; trash 2, imports 3, all images 4, captures 5, internal images 6.
        const auto collection = [&](std::int64_t entity, std::int64_t key, std::optional<std::string> name,
                                    std::optional<std::int64_t> parent, std::int64_t index) {
            // An absent name or parent is bound as NULL: the root has no parent, and the internal
            // images have no name. Both dates are 1700000000, which is the import date the reading
            // test expects of session 7.
            db.execute("INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZUUID, ZNAME, ZPARENT, ZCOLLECTIONINDEX, "
                       "ZDATECREATED, ZDATEMODIFIED, ZSORTORDER) VALUES (?, ?, ?, ?, ?, ?, 1700000000, "
                       "1700000000, 'filename')",
                       {entity, key, rows.nextUUID(), name, parent, index});
        };
        // The document row above already names key 1 as its root, so this row must keep that key.
        collection(7, 1, "Katalog", std::nullopt, 0);
        // The pointers name keys 2 to 5, whose rows follow below. Changing one of those keys means
        // changing it here too.
        db.execute("UPDATE ZCOLLECTION SET ZDOCUMENT = 1, ZTRASHCOLLECTION = 2, ZLASTIMPORTSCOLLECTION = 3, "
                   "ZALLIMAGESCOLLECTION = 4, ZLASTCAPTURESCOLLECTION = 5 WHERE Z_PK = 1");
        collection(11, 2, "Papierkorb", 1, 3);
        // Imports and captures are both of entity 8, and their names are German, so the root's
        // pointers are what tells row 3 from row 5.
        collection(8, 3, "Letzte Importe", 1, 1);
        collection(40, 4, "Alle Bilder", 1, 0);
        collection(8, 5, "Letzte Aufnahmen", 1, 2);
        // This fixed collection has neither a name nor a pointer in the root, so a reader has to
        // cope with a NULL name.
        collection(39, 6, std::nullopt, 1, 4);
        // An import session, a capture session, a user album and a project with an album.
        collection(2, 7, "Mai 2024", 3, 5);
        collection(2, 8, "Studio", 5, 6);
        collection(2, 9, "Urlaub", 1, 7);
        // A project has the same entity 7 as the root. The reading test expects only Reisen among
        // the projects, so the root must not be taken for one.
        collection(7, 10, "Reisen", 1, 8);
        collection(2, 11, "Berge", 10, 9);

        // Keywords: Tiere > Hund, with the synonym Haushund of Hund (entity 45), as a nested set.
        db.execute("INSERT INTO ZKEYWORD (Z_ENT, Z_PK, ZNAME, ZPARENT, ZLEFT, ZRIGHT, ZISEXPORTABLE) VALUES "
                   "(44, 1, 'Tiere', NULL, 1, 6, 1), (44, 2, 'Hund', 1, 2, 5, 1), "
                   "(45, 3, 'Haushund', 2, 3, 4, 1)");

        // All three images share this one location, whose path is relative to the catalog
        // document.
        const auto location = rows.addRelativePathLocation("Originals/2024/05/01/1");
        // The files lie on disk at the very path the location row gives, because the conversion
        // copies the masters. Their content is just the text "jpeg", which is enough for copying
        // but is no readable picture.
        const fs::path originals = catalog->document() / "Originals" / "2024" / "05" / "01" / "1";
        fs::create_directories(originals);
        for (const char* name : {"berg.jpg", "see.jpg", "hund.jpg"})
            std::ofstream(originals / name) << "jpeg";
        // Inserts one image and returns its key, which the variants and memberships below refer
        // to. The key is already in the row that newImage hands back.
        const auto image = [&](const std::string& name) {
            ZIMAGE row = rows.newImage(name, location);
            row.ZISINSIDECATALOG = true;
            row.ZIMAGECLASSIFICATION = 19;
            // As seconds since 1970 this is 08:00 UTC on 1 May 2024, the day in the folder path,
            // and the import date below falls later on the same day.
            row.ZEXP_DATE = 1714550400.0;
            row.ZIMPORTDATE = 1714600000.0;
            rows.insert(row);
            return *row.Z_PK;
        };
        berg = image("berg.jpg");
        see = image("see.jpg");
        hund = image("hund.jpg");
        // The mountain has three variants, 127, 255 and 383 as Capture One counts them.
        for (const std::int64_t index : {127, 255, 383})
            rows.addVariant(berg, index);
        // With one variant each for this image and the next, the catalog holds 3 + 1 + 1 = 5
        // variants of 3 images, the counts the conversion must reproduce.
        rows.addVariant(see, 127);
        // The callback alters the rows of this variant. The text lists the parent Tiere and the
        // path Tiere|Hund as separate entries, and the reader has to give both keywords back for
        // hund.jpg.
        rows.addVariant(hund, 127, [](testing::CaptureOneVariantRows& variant) {
            variant.metadata.ZCONTENT_KEYWORDS = "Tiere||0,Tiere|Hund||1";
        });
        // A membership links an image, not a variant, to a collection. What an album holds in
        // versions therefore follows from how many variants the image has.
        const auto member = [&](std::int64_t album, std::int64_t image) {
            rows.addMembership(album, image, CaptureOneLibraryVersion::v16);
        };
        member(7, berg);
        member(7, see);
        member(7, hund);
        // This row gives the capture session a member, so that it is not left out merely for being
        // empty.
        member(8, hund);
        // This single row makes three versions in Urlaub, one for each variant of the mountain.
        member(9, berg);
        member(11, see);
        // Closed here because the check below and each reader open the database file by its path.
        catalog->close();
        // The rows are copied into a second database with the real schema, and an empty result
        // means that none was objected to. A fatal failure in SetUp keeps the test body from
        // running on a broken fixture.
        ASSERT_TRUE(
            testing::copyIntoCaptureOneRealSchema(catalog->database(), folder.path() / "check.db").empty())
            << "the fixture itself keeps the real schema's constraints";
    }

    // Loads a new helper on every call and returns null when the factory gives another kind of
    // helper or when loading fails. The two options keep the reader off the image files, which
    // hold no real picture data.
    std::shared_ptr<CaptureOneCatalogHelper> reader() {
        CatalogHelperConfiguration configuration;
        configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
        configuration.add(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
        auto made = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
            CatalogHelperFactory::getCatalogHelper(catalog->document().string(), configuration));
        // A null helper skips this branch and is returned as it is, so callers need only one check
        // for both failures.
        if (made && !made->Load())
            return nullptr;
        return made;
    }

    // Declared before the catalog and therefore destroyed after it, so the folder outlives the
    // fixture that works inside it.
    testing::TestFolder folder;
    std::optional<CaptureOneFixture> catalog;
    std::int64_t berg = 0, see = 0, hund = 0;
};

TEST_F(CaptureOneGermanCatalog, readsItsSessionsAlbumsKeywordsAndVariants) {
    const auto c1 = reader();
    ASSERT_TRUE(c1);

    // The import session is one; the capture session and the fixed collections are no albums.
    const auto sessions = c1->importSessions();
    // The count is asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_TRUE(sessions.front()->importDate());
    // The date is that of the session's collection row, not the import date 1714600000 of its
    // images.
    EXPECT_EQ(sessions.front()->importDate()->timeIntervalSince1970(), 1700000000.0);
    // Masters are counted here, so the mountain with its three variants counts once.
    EXPECT_EQ(c1->mastersInImportSession(sessions.front().get()).size(), 3u);
    // The albums are mapped to their version counts, so one comparison checks both which albums
    // exist and what they hold. Berge is found although it lies inside a project.
    std::map<std::string, std::size_t> albums;
    for (const auto& album : c1->albums())
        albums[album->name()] = album->versionUuids().size();
    EXPECT_EQ(albums, (std::map<std::string, std::size_t>{{"Urlaub", 3}, {"Berge", 1}}));
    std::set<std::string> projects;
    for (const auto& project : c1->projects())
        projects.insert(project->name());
    EXPECT_EQ(projects, (std::set<std::string>{"Reisen"}));
    const CatalogInfo info = c1->getInfo();
    EXPECT_EQ(info.albumCount, 2);
    ASSERT_TRUE(info.appVersion);
    EXPECT_EQ(info.appVersion->description(), "16.8.6+25.Pro.Mac");

    // The synonym is no keyword: the tree holds Tiere and Hund, and the synonym is named as not carried.
    std::set<std::string> keywords;
    // A keyword without a name would enter the set as "?" and make the comparison fail instead of
    // going unnoticed.
    for (const auto& keyword : c1->keywordManager()->allKeywords())
        keywords.insert(keyword.name().value_or("?"));
    EXPECT_EQ(keywords, (std::set<std::string>{"Tiere", "Hund"}));
    bool synonymNamed = false;
    // Other issues may be reported as well; it is enough that one of them mentions the synonym.
    for (const auto& issue : c1->readIssues())
        synonymNamed = synonymNamed || issue.description.find("Haushund") != std::string::npos;
    EXPECT_TRUE(synonymNamed);

    // Variants 1, 2 and 3 of the mountain; the first is the master's.
    std::multiset<std::int64_t> numbers;
    std::int64_t masters = 0;
    for (const auto& version : c1->versions(CancellationRef())) {
        const auto* own = dynamic_cast<const CaptureOneVersionDefinition*>(version.get());
        ASSERT_TRUE(own);
        if (version->fileName() == "berg.jpg") {
            // The stored indexes 127, 255 and 383 must come out as 1, 2 and 3, which fits (index +
            // 1) / 128: 128, 256 and 384 divided by 128.
            numbers.insert(own->versionNumber);
            masters += own->isMasterVersion() ? 1 : 0;
        }
        if (version->fileName() == "hund.jpg") {
            std::set<std::string> names;
            // An absent keyword list is treated as an empty one, which then fails the comparison
            // below.
            for (const auto& keyword : c1->keywords(*version).value_or(std::vector<CatalogKeyword>{}))
                names.insert(keyword.name().value_or("?"));
            EXPECT_EQ(names, (std::set<std::string>{"Tiere", "Hund"}));
        }
    }
    EXPECT_EQ(numbers, (std::multiset<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(masters, 1);
    EXPECT_EQ(c1->masters(CancellationRef()).size(), 3u);
}

// Runs the same catalog through the general reader checks, then converts it and reads the result
// with the Lightroom reader, so that the written file is judged and not only the creator's own
// counts.
TEST_F(CaptureOneGermanCatalog, conformsAndConvertsIntoLightroom) {
    testing::ReaderConformance conformance;
    // The checks receive a function instead of a reader, so they can load a fresh one whenever
    // they need it.
    conformance.loadReader = [&]() -> std::shared_ptr<CatalogHelper> { return reader(); };
    EXPECT_EQ(testing::checkReaderConformance(conformance), std::vector<std::string>{});

    // The queue must exist before the export starts and outlive it, since the run is handed its
    // executor.
    testing::ScopedMainQueue mainQueue;
    const fs::path out = folder.path() / "lr";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Umgewandelt", LRLibraryVersion::v10, out.string());
    options.adjustDevelopSettingsUsingML = false;
    // Copying needs the master files to exist, which is why SetUp writes them into the document's
    // Originals folder.
    options.copyReferencedMasterFiles = true;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader(), creator);
    const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
    // Both the completion and a result are needed, as the result is dereferenced below. The
    // failure text tells why a run stopped.
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_EQ(run.result->masterCount().actual, 3);
    EXPECT_EQ(run.result->versionCount().actual, 5);
    // The path is copied out before the creator is released, because only the creator knows it
    // here.
    const fs::path converted = *creator->databaseURL();
    // The coordinator was given the creator, so both are let go before the written catalog is
    // opened for reading.
    coordinator.reset();
    creator.reset();

    const auto back = lightroom_test::makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(CancellationRef()).size(), 3u);
    EXPECT_EQ(back->versions(CancellationRef()).size(), 5u);
    std::set<std::string> albums;
    for (const auto& album : back->albums())
        albums.insert(album->name());
    // Names are looked up one by one instead of comparing the whole set, so further albums in the
    // converted catalog do not fail the test.
    for (const char* name : {"Urlaub", "Berge"})
        EXPECT_TRUE(albums.count(name)) << name << " " << ::testing::PrintToString(albums);
    // The fixed collections and the capture session must not turn into albums on the way, under
    // their German names either.
    for (const char* name : {"Letzte Importe", "Letzte Aufnahmen", "Papierkorb", "Alle Bilder", "Studio"})
        EXPECT_FALSE(albums.count(name)) << name;
    std::set<std::string> keywords;
    for (const auto& keyword : back->keywordManager()->allKeywords())
        keywords.insert(keyword.name().value_or("?"));
    EXPECT_TRUE(keywords.count("Hund"));
    EXPECT_FALSE(keywords.count("Haushund"));
}

} // namespace
} // namespace quor
