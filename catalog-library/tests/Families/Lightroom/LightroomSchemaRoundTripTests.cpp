// A generated Lightroom Classic source — a folder stack and a collection stack, a face with its region,
// a virtual copy, develop settings with history steps and snapshots, and keywords of one name (up to
// case) under one parent, two of them with a child of one name — converted into a new catalog: the catalog is
// sound, holds the writer's invariants and reads back through our reader with the same counts, face regions,
// stack orders, develop values and keywords; and its rows, copied by column name into a catalog built from
// the description of a new Lightroom Classic 7 catalog, go in without refusal and make the same stack data
// through that catalog's own triggers.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace lightroom_test;

// Reads the bytes unchanged. A file that can't be opened is recorded as a failure and gives an
// empty string, and the test goes on.
std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Uuids go through this before they are compared or used as keys, so a catalog that writes them in
// another letter case still matches. The unsigned char parameter matters because toupper is
// undefined for negative values.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// What a reader shows of a catalog, keyed by upper-cased version uuid where a version is meant.
struct Picture {
    std::size_t masters = 0;
    std::size_t versions = 0;
    std::size_t virtualCopies = 0;
    // The key is the sorted uuids, each followed by a space, and the value keeps the order. A
    // stack B, A has the key "A B " and the value {B, A}, so a changed order shows as a different
    // value under the same key.
    std::map<std::string, std::vector<std::string>> stacks; // sorted members → stack order
    std::map<std::string, std::vector<std::string>> faces;  // person → regions
    // A set of bare names: two keywords of one name on one version count once, and parents are not
    // recorded. Merging keywords of the same spelling therefore leaves this map unchanged.
    std::map<std::string, std::set<std::string>> keywords;  // version → keyword names
};

// Six fixed decimals make regions comparable as text and absorb tiny floating-point differences
// from the conversion; 0.1 becomes 0.100000.
std::string region(const Rect& rect) {
    std::ostringstream text;
    text.precision(6);
    text << std::fixed << rect.x() << ' ' << rect.y() << ' ' << rect.width() << ' ' << rect.height();
    return text.str();
}

// The exposure and contrast of every image's develop settings, by image uuid.
std::map<std::string, std::pair<std::string, std::string>> developValues(const fs::path& catalog) {
    // Finds the first "key = " in the settings text and takes the number up to the next comma or
    // line end. Passing it through stod and to_string evens out the spelling: "Exposure2012 =
    // 0.75," gives 0.750000, as 0.750 would. A missing key gives "none".
    const auto value = [](const std::string& text, const std::string& key) {
        const auto at = text.find(key + " = ");
        if (at == std::string::npos)
            return std::string("none");
        // The 3 is the length of " = ", so start is the first character of the value.
        const auto start = at + key.size() + 3;
        return std::to_string(std::stod(text.substr(start, text.find_first_of(",\n", start) - start)));
    };
    Configuration configuration;
    // The catalog is only inspected here, so it is opened without write access.
    configuration.readonly = true;
    Database db(catalog, configuration);
    std::map<std::string, std::pair<std::string, std::string>> values;
    db.forEachRow(
        "SELECT i.id_global, d.text FROM Adobe_images i JOIN Adobe_imageDevelopSettings d ON d.image = "
        "i.id_local WHERE d.text IS NOT NULL",
        {}, [&](const Row& row) {
            const auto text = row.get<std::string>(1);
            // Keyed by image, so if an image had several settings rows, the last one read would
            // stay.
            values[upper(row.get<std::string>(0))] = {value(text, "Exposure2012"),
                                                      value(text, "Contrast2012")};
            return true;
        });
    return values;
}

// Reads a catalog through the reader into a form that two catalogs can be compared in. The source
// and the converted catalog both go through here with the same options, so a difference between
// the pictures comes from the catalogs and not from how they were read.
Picture picture(const fs::path& catalog) {
    const CatalogHelperConfiguration configuration{CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                                   CatalogHelperConfigurationOption::skipReadRawDataFromDisk};
    const auto reader = makeReader(catalog, configuration);
    // The expectation also does the loading: without this line the queries below would run on a
    // reader that was never loaded. Load() is skipped when there is no reader, and an empty
    // picture is then returned.
    EXPECT_TRUE(reader && reader->Load());
    Picture seen;
    if (!reader)
        return seen;
    seen.masters = reader->masters(CancellationRef()).size();
    for (const auto& version : reader->versions(CancellationRef())) {
        const auto uuid = upper(version->uuid());
        ++seen.versions;
        // The bool adds 1 for a virtual copy and 0 for a master.
        seen.virtualCopies += !version->isMasterVersion();
        // The entry is made before the keywords are asked for, so a version without keywords
        // appears with an empty set, and losing the version itself would show in the comparison.
        auto& names = seen.keywords[uuid];
        if (const auto keywords = reader->keywords(*version))
            for (const auto& keyword : *keywords)
                names.insert(keyword.name().value_or("?"));
    }
    for (const auto& stack : reader->stacks()) {
        std::vector<std::string> order;
        for (const auto& uuid : stack->versionUuids())
            order.push_back(upper(uuid));
        // Only this copy is sorted; order keeps the sequence that is to be compared.
        auto members = order;
        std::sort(members.begin(), members.end());
        std::string key;
        for (const auto& member : members)
            key += member + " ";
        // Two stacks with the same members would share a key. The generated source avoids that:
        // image 10 is in both stacks, but with image 11 in one and image 13 in the other.
        seen.stacks[key] = order;
    }
    for (const auto& person : reader->faces()) {
        // A person without any face still gets an entry here, and nameless persons are gathered
        // under "?".
        auto& regions = seen.faces[person->name().value_or("?")];
        for (const auto& face : reader->detectedFaces(*person))
            regions.push_back(region(face->rect()));
        // Sorted because the order in which faces are returned is not part of the comparison.
        std::sort(regions.begin(), regions.end());
    }
    return seen;
}

// Creates a file that exists but is no image: a.jpg contains just "bytes of a.jpg". The stream is
// a temporary, so the file is flushed and closed at the end of the statement.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "bytes of " << file.filename().string();
}

// The source: a.jpg and b.jpg under one root, c.jpg under another, a virtual copy of a.
void generateSource(const fs::path& catalogPath, const fs::path& pictures, const fs::path& other) {
    touch(pictures / "2020" / "a.jpg");
    touch(pictures / "2020" / "b.jpg");
    touch(other / "c.jpg");
    LightroomClassicCatalog catalog(catalogPath);
    // The two root folders decide the kind of stack: a and b share root 1 and can form a folder
    // stack, while a and c lie under different roots.
    catalog.addRootFolder(1, pictures.string() + "/", "Pictures", std::nullopt);
    catalog.addRootFolder(2, other.string() + "/", "Other", std::nullopt);
    catalog.addFolder(1, 1, "2020/");
    // An empty path from the root stands for the root folder itself, where c.jpg lies.
    catalog.addFolder(2, 2, "");
    catalog.addFile(1, 1, "a", "jpg");
    catalog.addFile(2, 1, "b", "jpg");
    catalog.addFile(3, 2, "c", "jpg");
    const auto image = [&](std::int64_t id, const std::string& uuid, std::int64_t file,
                           std::optional<std::int64_t> master, std::optional<std::string> copyName) {
        // Adds one image row. A call without a master id makes a master; a call with a master id
        // and a copy name makes a virtual copy, as for image 12, which uses the same file 1 as its
        // master 10.
        LightroomImageRow row;
        row.id = id, row.uuid = uuid, row.rootFile = file;
        row.masterImage = master, row.copyName = copyName;
        // Gives each image its own one-digit day: id 10 gives 10 % 9 + 1 = 2, so 2020-06-02, and
        // id 13 gives 2020-06-05.
        row.captureTime = "2020-06-0" + std::to_string(id % 9 + 1) + "T10:00:00";
        row.fileWidth = 640, row.fileHeight = 480;
        row.rating = 3;
        catalog.addImage(row);
    };
    image(10, "A0000000-0000-4000-8000-000000000010", 1, std::nullopt, std::nullopt);
    image(11, "A0000000-0000-4000-8000-000000000011", 2, std::nullopt, std::nullopt);
    image(12, "A0000000-0000-4000-8000-000000000012", 1, 10, "Copy 1");
    image(13, "A0000000-0000-4000-8000-000000000013", 3, std::nullopt, std::nullopt);
    catalog.addImport(1, "2020-06-10T12:00:00", "Card");
    for (std::int64_t i = 10; i <= 13; ++i)
        catalog.addImportImage(i, i, 1);

    // A collection whose stack spans both roots.
    catalog.addCollection(21, "com.adobe.ag.library.collection", "Best", std::nullopt);
    // Images 10 and 13, which are a and c, have to be members of collection 21, because the
    // collection stack inserted below is made of the two.
    catalog.addCollectionImage(31, 21, 10);
    catalog.addCollectionImage(32, 21, 13);

    // The keyword tree: two keywords "Paris" under "Places", and a person.
    catalog.addKeyword(199, "KW-ROOT", std::nullopt, std::nullopt, std::nullopt);
    // The named keywords all descend from keyword 199, which has neither name nor parent. The
    // Adobe_variablesTable row at the end of the script below records that id as the root.
    catalog.addKeyword(200, "KW-PLACES", "Places", std::nullopt, 199);
    catalog.addKeyword(201, "KW-PARIS-1", "Paris", std::nullopt, 200);
    catalog.addKeyword(202, "KW-PARIS-2", "Paris", std::nullopt, 200);
    // No keyword row links Anna to an image; she is reached only through the face inserted below.
    catalog.addKeyword(203, "KW-ANNA", "Anna", "person", 199);
    // A third "PARIS" and a "Louvre" under two of them: one row each.
    catalog.addKeyword(204, "KW-PARIS-3", "PARIS", std::nullopt, 200);
    // The two Louvre keywords have different parents here, 204 and 201. They get the same parent
    // only once the three Paris keywords are merged, so the merge has to carry on from parents to
    // children.
    catalog.addKeyword(205, "KW-LOUVRE-1", "Louvre", std::nullopt, 204);
    catalog.addKeyword(206, "KW-LOUVRE-2", "Louvre", std::nullopt, 201);

    // Develop settings of a and its copy, with a history and a snapshot as Lightroom keeps them.
    // A Lightroom 5 photo's settings, with the exposure and contrast set.
    const auto settings = [](const std::string& exposure, const std::string& contrast) {
        // Each call starts from the unchanged file, so the two images' settings differ only in the
        // values set below.
        auto text = fileText(fs::path(QUOR_TEST_DATA_DIR) / "lightroom-develop" / "lr5-image21-settings.lua");
        const auto set = [&](const std::string& key, const std::string& value) {
            // The search includes the value 0 and its comma, so it fails if the file holds another
            // value. The replacement covers the key and the four characters " = 0" and leaves the
            // comma: "Exposure2012 = 0," becomes "Exposure2012 = 0.75,".
            const auto at = text.find(key + " = 0,");
            EXPECT_NE(at, std::string::npos) << key;
            if (at != std::string::npos)
                text.replace(at, key.size() + 4, key + " = " + value);
        };
        set("Exposure2012", exposure);
        set("Contrast2012", contrast);
        return text;
    };
    // Only a and its virtual copy get settings, with different values and opposite signs, so
    // mixing the two up or losing the minus would show. Images 11 and 13 have no row, which is why
    // the test later expects two entries.
    catalog.db().execute(
        "INSERT INTO Adobe_imageDevelopSettings (id_local, image, text, hasDevelopAdjustments, "
        "processVersion) VALUES (40, 10, ?, 1, '6.7'), (41, 12, ?, 1, '6.7')",
        {settings("0.75", "15"), settings("-0.5", "-20")});
    // The history and snapshot tables are created here before rows go into them. Both stacks list
    // their members against id order: 11 before 10, and 13 before 10, so sorting by id would be
    // noticed. The face spans 0.1 to 0.4 across and 0.2 to 0.6 down, a region 0.3 wide and 0.4
    // high. Images 10 and 13 are tagged with the first Paris, 11 and 12 with the second, so a
    // merge has to gather links from both rows.
    catalog.db().executeScript(R"sql(
        CREATE TABLE Adobe_libraryImageDevelopHistoryStep (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
            dateCreated, digest, hasBigData INTEGER NOT NULL DEFAULT 0, hasDevelopAdjustments, image INTEGER, name,
            relValueString, text, valueString);
        CREATE TABLE Adobe_libraryImageDevelopSnapshot (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
            digest, hasBigData INTEGER NOT NULL DEFAULT 0, hasDevelopAdjustments, image INTEGER, locked, name,
            snapshotID, text);
        INSERT INTO Adobe_libraryImageDevelopHistoryStep (id_local, id_global, dateCreated, image, name, text)
            VALUES (50, 'H-1', 613000000, 10, 'Import', 's = {}'), (51, 'H-2', 613000100, 10, 'Exposure', 's = {}');
        INSERT INTO Adobe_libraryImageDevelopSnapshot (id_local, id_global, image, name, snapshotID, text)
            VALUES (52, 'SN-1', 10, 'Before', 'SNAP-1', 's = {}');

        INSERT INTO AgLibraryKeywordImage (id_local, image, tag) VALUES (60, 10, 201), (61, 11, 202), (62, 13, 201),
            (63, 12, 202), (64, 11, 205), (65, 13, 206);

        INSERT INTO AgLibraryFolderStack (id_local, id_global, collapsed, text) VALUES (70, 'FS-1', 1, '');
        INSERT INTO AgLibraryFolderStackImage (id_local, collapsed, image, position, stack)
            VALUES (71, 1, 11, 1, 70), (72, 1, 10, 2, 70);
        INSERT INTO AgLibraryCollectionStack (id_local, id_global, collapsed, collection, text)
            VALUES (73, 'CS-1', 1, 21, '');
        INSERT INTO AgLibraryCollectionStackImage (id_local, collapsed, collection, image, position, stack)
            VALUES (74, 1, 21, 13, 1, 73), (75, 1, 21, 10, 2, 73);

        INSERT INTO AgLibraryFace (id_local, bl_x, bl_y, br_x, br_y, image, imageOrientation, tl_x, tl_y, tr_x, tr_y)
            VALUES (80, 0.1, 0.6, 0.4, 0.6, 10, 'AB', 0.1, 0.2, 0.4, 0.2);
        INSERT INTO AgLibraryKeywordFace (id_local, face, tag, userPick, userReject) VALUES (81, 80, 203, 1, 0);
        INSERT INTO Adobe_variablesTable (id_local, id_global, name, type, value)
            VALUES (3, 'V-3', 'AgLibraryKeyword_rootTagID', NULL, 199.0);
    )sql");
}

// Converts the source with the real reader, creator and coordinator and returns the path of the
// new catalog. Failures on the way are recorded but don't stop the function, so the caller checks
// that the file exists.
fs::path convert(const fs::path& source, const fs::path& out) {
    // The queue object has to live until the export has ended, because its executor drives
    // prepareAndExport below.
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;
    const CatalogHelperConfiguration configuration{CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                                   CatalogHelperConfigurationOption::skipReadRawDataFromDisk};
    const auto reader = makeReader(source, configuration);
    EXPECT_TRUE(reader && reader->Load());
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    // A Lightroom source read back through the writer: its round trip.
    options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
    // The test expects the exposure and contrast to come out as they went in, so the adjustment is
    // switched off.
    options.adjustDevelopSettingsUsingML = false;
    auto creator = LightroomCatalogCreator::create(&options);
    EXPECT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    EXPECT_TRUE(run.prepared);
    EXPECT_TRUE(run.completed) << run.failure;
    // The creator chooses the file name inside the output folder, so the path is asked from it and
    // not put together here.
    return *creator->databaseURL();
}

using Rows = std::vector<std::string>;

// Turns each result row into one string, with columns joined by a bar and SQL NULL written as
// NULL, so expected rows can be written as plain text. Numbers are read as text too: a count of
// one is "1". The order is the query's, so a query with several rows needs an ORDER BY.
Rows rows(Database& db, const std::string& sql) {
    Rows found;
    db.forEachRow(sql, {}, [&](const Row& row) {
        std::string line;
        for (int i = 0; i < row.count(); ++i)
            line += (i ? "|" : "") + row.get<std::optional<std::string>>(i).value_or("NULL");
        found.push_back(line);
        return true;
    });
    return found;
}

TEST(LightroomSchemaRoundTrip, aGeneratedSourceConvertsIntoASoundCatalogWhoseRowsFitTheDescribedSchema) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    TestFolder folder;
    const auto sourcePath = folder.path() / "Source.lrcat";
    generateSource(sourcePath, folder.path() / "Pictures", folder.path() / "Other");
    const auto written = convert(sourcePath, folder.path() / "out");
    // Fatal, because every later step opens this file.
    ASSERT_TRUE(fs::is_regular_file(written));

    {
        // The inner scope closes this connection before the reader opens the catalog.
        Database db(written);
        EXPECT_EQ(db.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
        // Compared with an empty list instead of testing for emptiness, so a failure prints the
        // rules that were broken.
        EXPECT_EQ(lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
        // The two keywords of one name are one row under their parent, and every image keeps it.
        EXPECT_EQ(
            rows(db, "SELECT k.name, p.name FROM AgLibraryKeyword k JOIN AgLibraryKeyword p ON p.id_local = "
                     "k.parent WHERE k.lc_name = 'paris'"),
            (Rows{"Paris|Places"}));
        // The source spread these four images over two Paris rows. Here each must appear exactly
        // once under the merged row; a lost or doubled link would change the list.
        EXPECT_EQ(rows(db,
                       "SELECT i.id_global FROM AgLibraryKeywordImage ki JOIN Adobe_images i ON i.id_local = "
                       "ki.image JOIN AgLibraryKeyword k ON k.id_local = ki.tag WHERE k.lc_name = 'paris' "
                       "ORDER BY i.id_global"),
                  (Rows{"A0000000-0000-4000-8000-000000000010", "A0000000-0000-4000-8000-000000000011",
                        "A0000000-0000-4000-8000-000000000012", "A0000000-0000-4000-8000-000000000013"}));
        // A single row means that the Louvre keywords were merged as well, under the Paris that
        // remained.
        EXPECT_EQ(
            rows(db, "SELECT k.name, p.name FROM AgLibraryKeyword k JOIN AgLibraryKeyword p ON p.id_local = "
                     "k.parent WHERE k.lc_name = 'louvre'"),
            (Rows{"Louvre|Paris"}));
        // The two links are those of images 11 and 13, which came from different Louvre rows in
        // the source.
        EXPECT_EQ(
            rows(db, "SELECT count(*) FROM AgLibraryKeywordImage ki JOIN AgLibraryKeyword k ON k.id_local = "
                     "ki.tag WHERE k.lc_name = 'louvre'"),
            (Rows{"2"}));
        // One folder stack (its members under one root) and one collection stack (across roots).
        EXPECT_EQ(rows(db, "SELECT count(*) FROM AgLibraryFolderStack"), (Rows{"1"}));
        EXPECT_EQ(rows(db, "SELECT count(*) FROM AgLibraryCollectionStack"), (Rows{"1"}));
    }

    const auto before = picture(sourcePath);
    const auto after = picture(written);
    EXPECT_EQ(after.masters, before.masters);
    // The fixed numbers are checked on the source's picture. Without them, a reader that found
    // nothing in either catalog would pass the comparisons.
    EXPECT_EQ(before.versions, 4u);
    EXPECT_EQ(after.versions, before.versions);
    EXPECT_EQ(before.virtualCopies, 1u);
    EXPECT_EQ(after.virtualCopies, before.virtualCopies);
    // One folder stack and one collection stack. Since image 10 is in both, the reader has to
    // report them separately.
    EXPECT_EQ(before.stacks.size(), 2u);
    EXPECT_EQ(after.stacks, before.stacks);
    EXPECT_EQ(before.faces.size(), 1u);
    EXPECT_EQ(after.faces, before.faces);
    // A named face makes its person a keyword of the photo.
    auto keywords = before.keywords;
    // Only image 10 gains the name. Its virtual copy, image 12, uses the same file but has no face
    // of its own, so its keywords must stay as they were.
    keywords["A0000000-0000-4000-8000-000000000010"].insert("Anna");
    EXPECT_EQ(after.keywords, keywords);
    // The develop settings of the edited photos, their history and snapshots aside.
    const auto sourceDevelop = developValues(sourcePath);
    // Fatal, so that the loop below can't pass by having nothing to compare.
    ASSERT_EQ(sourceDevelop.size(), 2u);
    const auto writtenDevelop = developValues(written);
    for (const auto& [uuid, values] : sourceDevelop) {
        SCOPED_TRACE(uuid);
        // at() throws for a missing key; this check reports the lost settings first, with the uuid
        // from the trace.
        ASSERT_TRUE(writtenDevelop.count(uuid));
        EXPECT_EQ(writtenDevelop.at(uuid), values);
    }

    // The written rows, by column name, into a catalog built from the description; the stack data
    // rows are left to that catalog's triggers.
    Database described(folder.path() / "described.lrcat");
    // The script sets up the tables and the triggers that later fill the stack data. Foreign rows
    // are then copied into this catalog, so its own constraints judge them.
    described.executeScript(fileText(fs::path(QUOR_TEST_DATA_DIR) / "lightroom-classic-7-schema.sql"));
    // With the written catalog attached as w, one INSERT ... SELECT can copy a table between the
    // two files.
    described.execute("ATTACH DATABASE ? AS w", {written.string()});
    std::vector<std::string> tables;
    // SQLite's own tables can't be created or filled like ordinary ones and are left out. The
    // others are taken in rowid order, normally the order of their creation, and that is also the
    // order in which the copying fires the triggers.
    described.forEachRow("SELECT name FROM w.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                         "AND name NOT LIKE '%StackData' ORDER BY rowid",
                         {}, [&](const Row& row) {
                             tables.push_back(row.get<std::string>(0));
                             return true;
                         });
    std::size_t copied = 0;
    for (const auto& table : tables) {
        std::string columns;
        // The column list comes from the written catalog and is used on both sides of the INSERT,
        // so the two tables may order their columns differently. A column the described table
        // lacks makes the INSERT fail; one that only the described table has gets its default, and
        // is refused if it is NOT NULL without one.
        described.forEachRow("SELECT name FROM pragma_table_info(?, 'w')", {table}, [&](const Row& row) {
            columns += (columns.empty() ? "\"" : ", \"") + row.get<std::string>(0) + "\"";
            return true;
        });
        SCOPED_TRACE(table);
        // Not fatal, so one run shows every table that is refused, each named by the trace.
        EXPECT_NO_THROW(described.execute("INSERT INTO main.\"" + table + "\" (" + columns + ") SELECT " +
                                          columns + " FROM w.\"" + table + "\""));
        copied += static_cast<std::size_t>(
            *described.fetchValue<std::int64_t>("SELECT count(*) FROM main.\"" + table + "\""));
    }
    // Guards against an empty table list or empty tables, with which the loop would pass without
    // testing anything.
    EXPECT_GT(copied, 0u);
    // Each query is written once with a placeholder for the database, so both sides are certain to
    // read the same columns in the same order.
    for (const auto* data :
         {"SELECT stack, stackCount, stackParent FROM {}AgLibraryFolderStackData ORDER BY stack",
          "SELECT stack, collection, stackCount, stackParent FROM {}AgLibraryCollectionStackData "
          "ORDER BY stack, collection"}) {
        std::string sql(data);
        // The position holds for both copies, because each is replaced separately from the same
        // text.
        const auto at = sql.find("{}");
        auto mine = sql, theirs = sql;
        mine.replace(at, 2, "main.");
        theirs.replace(at, 2, "w.");
        const auto made = rows(described, mine);
        // If the triggers made nothing and the writer wrote nothing, the two results would be
        // equal, so emptiness is ruled out first.
        EXPECT_FALSE(made.empty());
        // The left side was made by the described catalog's triggers during the copying, the right
        // side by the conversion; stack counts and parents have to agree.
        EXPECT_EQ(made, rows(described, theirs));
    }
}

} // namespace
} // namespace quor
