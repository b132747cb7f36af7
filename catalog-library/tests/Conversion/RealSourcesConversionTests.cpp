// The real catalogs of the test data (the Lightroom 5 catalog, the 2022 takeout and the takeout side
// files of other namings, the Photos libraries of macOS 13 and 10.15) converted into every Capture
// One generation the destination pane offers and into Luminar 4 and Luminar AI, each written catalog
// read back by our own reader: every master, version and album the source reader lists is there,
// and no text key stands where a text belongs, neither in the report nor in any text cell of the
// written databases.
//
// Each source is copied and read once for the whole suite; the conversions read it again through
// the same reader, never writing it.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ConversionDump.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kStrings =
    fs::path(QUOR_TEST_DATA_DIR).parent_path().parent_path() / "Resources" / "en.strings.json";

// ---------------------------------------------------------------- raw keys

// The keys of the strings table, and the first segments of the dotted ones ("CaptureOne",
// "LuminarCreator").
struct TextKeys {
    std::set<std::string> keys;
    std::set<std::string> prefixes;
};

const TextKeys& textKeys() {
    static const TextKeys keys = [] {
        TextKeys made;
        std::ifstream file(kStrings);
        const auto table = nlohmann::json::parse(file, nullptr, false);
        if (table.is_object())
            for (const auto& [key, text] : table.items()) {
                made.keys.insert(key);
                if (key.find('.') != std::string::npos)
                    made.prefixes.insert(key.substr(0, key.find('.')));
            }
        return made;
    }();
    return keys;
}

// Dotted words of capitalised segments ("CaptureOne.CollectionSet.Brontavel"); a file name such as
// "DSC01234.JPG" is none, its last segment having no lower-case letter.
const std::regex
    kDotted(R"(\b[A-Z][A-Za-z0-9_]*(?:\.[A-Za-z][A-Za-z0-9_]*)*\.[A-Za-z][A-Za-z0-9_]*[a-z][A-Za-z0-9_]*\b)");

// The text keys in `text`: a dotted word that is a key of the strings table, or one of three segments
// or more that starts as the table's keys do ("CaptureOne.CollectionSet.Brontavel"; a catalog named
// "Catalog.lrcat" is none).
std::vector<std::string> rawKeysIn(const std::string& text) {
    std::vector<std::string> found;
    const auto& keys = textKeys();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kDotted); it != std::sregex_iterator();
         ++it) {
        const std::string word = it->str();
        const bool segments = std::count(word.begin(), word.end(), '.') >= 2;
        if (keys.keys.count(word) || (segments && keys.prefixes.count(word.substr(0, word.find('.')))))
            found.push_back(word);
    }
    return found;
}

// Every text cell of every table of the database that holds a key, as "table.column: key".
std::vector<std::string> rawKeysInDatabase(const fs::path& database) {
    std::vector<std::string> found;
    const CatalogContents contents = readCatalog(database);
    for (const auto& table : contents.tables)
        for (const auto& row : table.rows)
            for (std::size_t column = 0; column < row.size() && column < table.columns.size(); ++column)
                if (const auto* text = std::get_if<std::string>(&row[column].storage()))
                    for (const auto& key : rawKeysIn(*text))
                        found.push_back(table.name + "." + table.columns[column] + ": " + key);
    return found;
}

// ---------------------------------------------------------------- sources

// A master's names: its file's, the original one (which a copy may take) and its path.
struct MasterNames {
    std::string fileName;
    std::string originalName;
    std::string path;
};

// What the source reader lists, to hold the written catalog against.
struct Listed {
    std::size_t masters = 0;
    // The masters that are a RAW+JPEG pair of files.
    std::size_t pairs = 0;
    std::size_t versions = 0;
    std::vector<MasterNames> masterNames;
    std::set<std::string> albumNames;
};

Listed listed(CatalogHelper& reader) {
    Listed made;
    if (auto* masters = dynamic_cast<HasMasters*>(&reader))
        for (const auto& master : masters->masters(CancellationRef())) {
            ++made.masters;
            made.pairs += master->pairedFilePath() ? 1 : 0;
            made.masterNames.push_back({master->fileName().value_or(""),
                                        master->originalFileName().value_or(""),
                                        master->masterPath().value_or("")});
        }
    if (auto* versions = dynamic_cast<HasVersions*>(&reader))
        made.versions = versions->versions(CancellationRef()).size();
    if (auto* albums = dynamic_cast<HasAlbums*>(&reader))
        for (const auto& album : albums->albums())
            made.albumNames.insert(album->name());
    return made;
}

std::shared_ptr<CatalogHelper> loaded(std::shared_ptr<CatalogHelper> reader) {
    if (!reader || !reader->Load())
        return nullptr;
    return reader;
}

// A real Photos library of the test data holds its database only: its originals are made where the
// library records them, as small pictures of their kind (an empty file where the kind cannot be
// drawn), so the library reads as one whose photos are all there.
std::shared_ptr<CatalogHelper> photosWithOriginals(const TestFolder& folder, const std::string& library) {
    const auto copy = copyRealPhotosLibrary(folder, library);
    {
        auto reader = loadPhotosReader(copy);
        if (!reader)
            return nullptr;
        for (const auto& master : reader->masters(CancellationRef())) {
            // Both files of a RAW+JPEG pair.
            for (const auto& path : {master->masterPath(), master->pairedFilePath()}) {
                if (!path || fs::exists(*path) || fs::path(*path).string().rfind(copy.string(), 0) != 0)
                    continue;
                if (!writePlaceholderImage(*path)) {
                    fs::create_directories(fs::path(*path).parent_path());
                    std::ofstream(*path) << "master";
                }
            }
        }
    }
    return loadPhotosReader(copy);
}

// A takeout of the newer and the older side-file namings of the test data (the supplemental one of
// 2024, three of another tool's inputs): the side files as they are, beside small pictures of their
// names, for the test data keeps no media of them.
std::shared_ptr<CatalogHelper> takeoutOfSideFiles(const TestFolder& folder) {
    const fs::path data = fs::path(QUOR_TEST_DATA_DIR) / "google-takeout";
    const fs::path root = folder.path() / "side-files" / "Takeout" / "Google Photos";
    const auto add = [&](const fs::path& sideFile, const fs::path& album, const std::string& media) {
        if (!writePlaceholderImage(root / album / media))
            return false;
        fs::copy_file(sideFile, root / album / sideFile.filename());
        return true;
    };
    if (!add(data / "supplemental-metadata-2024" / "IMG_4547.jpg.supplemental-metadata.json",
             "Photos from 2017", "IMG_4547.jpg"))
        return nullptr;
    for (const auto& entry : fs::directory_iterator(data / "gpth-integration-input"))
        if (!add(entry.path(), "Photos from 2016", entry.path().stem().string()))
            return nullptr;
    return loaded(CatalogHelperFactory::getCatalogHelper(root.string(), {}));
}

struct Source {
    std::string name;
    std::function<std::shared_ptr<CatalogHelper>(const TestFolder&)> read;
};

const std::vector<Source>& sources() {
    static const std::vector<Source> all{
        {"Lightroom5",
         [](const TestFolder& folder) {
             return loaded(lightroom_test::makeReader(
                 lightroom_test::copyRealCatalogWithMasters(folder.makeDirectory("lightroom"))));
         }},
        {"Takeout2022",
         [](const TestFolder& folder) -> std::shared_ptr<CatalogHelper> {
             const auto takeout = rebuildTakeoutTree(fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" /
                                                         "osxphotos-takeout-2022",
                                                     folder.makeDirectory("takeout"));
             if (takeout.empty())
                 return nullptr;
             return loaded(CatalogHelperFactory::getCatalogHelper(takeout.string(), {}));
         }},
        {"TakeoutSideFiles", takeoutOfSideFiles},
        {"Photos13", [](const TestFolder& folder) { return photosWithOriginals(folder, "Test-13.0.0"); }},
        {"Photos10_15", [](const TestFolder& folder) { return photosWithOriginals(folder, "Test-10.15.7"); }},
    };
    return all;
}

struct ReadSource {
    std::shared_ptr<CatalogHelper> reader;
    Listed listed;
};

// ---------------------------------------------------------------- destinations

enum class Destination { captureOne16, captureOne21, captureOne20, luminar4, luminarAI };

struct DestinationCase {
    std::string name;
    Destination destination;
};

const std::vector<DestinationCase> kDestinations{
    {"CaptureOne16", Destination::captureOne16}, {"CaptureOne21", Destination::captureOne21},
    {"CaptureOne20", Destination::captureOne20}, {"Luminar4", Destination::luminar4},
    {"LuminarAI", Destination::luminarAI},
};

void PrintTo(const DestinationCase& destination, std::ostream* out) {
    *out << destination.name;
}

bool isLuminar(Destination destination) {
    return destination == Destination::luminar4 || destination == Destination::luminarAI;
}

// A writer and the options it points at, made as the destination panes make them (masters copied,
// no adjustment models).
struct Writer {
    std::unique_ptr<CatalogCreatorOptions> options;
    std::shared_ptr<DatabaseDestinationCreator> creator;
    // The databases it writes: the catalog, and Luminar's migration database.
    std::vector<fs::path> databases() const {
        std::vector<fs::path> all;
        if (const auto& url = creator->databaseURL())
            all.push_back(*url);
        if (auto luminar = std::dynamic_pointer_cast<LuminarCatalogCreator>(creator))
            if (const auto url = luminar->migrationDatabaseURL())
                all.push_back(*url);
        return all;
    }
};

Writer makeWriter(Destination destination, const fs::path& out, bool copiesMasters = true) {
    Writer writer;
    if (isLuminar(destination)) {
        writer.options = std::make_unique<CatalogCreatorOptions>(
            LuminarCatalogCreatorOptions::make("Converted", out.string()));
        LuminarCatalogCreatorOptions::setAppVersion(*writer.options, destination == Destination::luminar4
                                                                         ? LuminarAppVersion::luminar4
                                                                         : LuminarAppVersion::luminarAI);
    } else {
        const auto generation = destination == Destination::captureOne16   ? CaptureOneLibraryVersion::v16
                                : destination == Destination::captureOne21 ? CaptureOneLibraryVersion::v21
                                                                           : CaptureOneLibraryVersion::v20;
        writer.options = std::make_unique<CatalogCreatorOptions>(
            CaptureOneCatalogCreatorOptions::make("Converted", generation, out.string()));
    }
    writer.options->adjustDevelopSettingsUsingML = false;
    writer.options->copyReferencedMasterFiles = copiesMasters;
    if (isLuminar(destination))
        writer.creator = LuminarCatalogCreator::create(writer.options.get());
    else
        writer.creator = CaptureOneCatalogCreator::create(writer.options.get());
    return writer;
}

ExportRun convert(const std::shared_ptr<CatalogHelper>& reader, Writer& writer) {
    ScopedMainQueue mainQueue;
    auto coordinator = ConversionCoordinator::make(reader, writer.creator);
    return prepareAndExport(*coordinator, *mainQueue.executor);
}

// What the conformance kit finds in a written catalog read back. The Capture One reader takes every
// keyword as one images refer to, so the writer's own keywords, which no image carries, are set
// aside by name for it, as its own written-catalog tests do.
std::vector<std::string> readBackProblems(CatalogHelper& reader, Destination destination) {
    std::vector<std::string> problems;
    for (auto& problem : checkReaderAnswers(reader))
        if (isLuminar(destination) ||
            problem.find("images refer to it, but keywords() gives it to none of them") == std::string::npos)
            problems.push_back(std::move(problem));
    return problems;
}

// ---------------------------------------------------------------- the matrix

using Pair = std::tuple<std::size_t, DestinationCase>;

class RealSourcesConversion : public ::testing::TestWithParam<Pair> {
protected:
    static void SetUpTestSuite() {
        setLocalizationTable(kStrings);
        folder = std::make_unique<TestFolder>();
        for (const auto& source : sources()) {
            auto reader = source.read(*folder);
            read[source.name] = reader ? ReadSource{reader, listed(*reader)} : ReadSource{};
        }
    }
    static void TearDownTestSuite() {
        read.clear();
        folder.reset();
        setLocalizationTable({});
    }

    static std::unique_ptr<TestFolder> folder;
    static std::map<std::string, ReadSource> read;
};

std::unique_ptr<TestFolder> RealSourcesConversion::folder;
std::map<std::string, ReadSource> RealSourcesConversion::read;

TEST_P(RealSourcesConversion, EveryMasterVersionAndAlbumReadsBackWithTextsNotKeys) {
    const auto& [sourceIndex, destination] = GetParam();
    const ReadSource& source = read[sources()[sourceIndex].name];
    ASSERT_TRUE(source.reader) << "the source cannot be read";
    ASSERT_GT(source.listed.masters, 0u);

    TestFolder out;
    Writer writer = makeWriter(destination.destination, out.path());
    ASSERT_TRUE(writer.creator);
    const ExportRun run = convert(source.reader, writer);
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    const CatalogCreatorResult& result = *run.result;
    EXPECT_FALSE(result.failure()) << *result.failure();
    EXPECT_EQ(rawKeysIn(result.csvReport()), std::vector<std::string>{}) << result.csvReport();
    EXPECT_EQ(rawKeysIn(result.description()), std::vector<std::string>{}) << result.description();
    // What is not written is listed, one row each: every count reconciles.
    for (const auto* count : {&result.masterCount(), &result.versionCount(), &result.albumsCount()})
        EXPECT_TRUE(count->reconciles()) << result.csvReport();
    EXPECT_EQ(result.masterCount().actual, result.masterCount().expected - result.masterCount().lost);

    const auto databases = writer.databases();
    ASSERT_FALSE(databases.empty());
    const auto openable = writer.creator->openableURL();
    ASSERT_TRUE(openable);
    writer.creator.reset();
    for (const auto& database : databases)
        EXPECT_EQ(rawKeysInDatabase(database), std::vector<std::string>{}) << database;
    // A photo whose pixel size could not be read (the takeout's files hold no picture) is in the
    // catalog all the same, and the report says so once for it.
    if (isLuminar(destination.destination)) {
        Database db(databases.front());
        const auto unsized = db.fetchValue<std::int64_t>("SELECT count(*) FROM images WHERE width = 0");
        const std::string row = "\tThe pixel size of the picture at ";
        std::int64_t rows = 0;
        const std::string report = result.csvReport();
        for (auto at = report.find(row); at != std::string::npos; at = report.find(row, at + 1))
            ++rows;
        // A file that is not here (the second file of a RAW+JPEG pair, whose size no source records)
        // is said once by the row that keeps it as a reference.
        db.forEachRow("SELECT path_wide_ch FROM images WHERE width = 0", {}, [&](const Row& image) {
            const auto name = fs::path(image.get<std::string>(0)).filename().string();
            if (report.find("\t" + name + "\tNot copied: the file is not at ") != std::string::npos)
                ++rows;
        });
        EXPECT_EQ(unsized, rows) << report;
    }

    auto back = loaded(CatalogHelperFactory::getCatalogHelper(openable->string(), {}));
    ASSERT_TRUE(back) << *openable;
    EXPECT_EQ(readBackProblems(*back, destination.destination), std::vector<std::string>{});
    const Listed written = listed(*back);
    // Luminar has an image per version, each naming its master's file; Capture One an image per
    // master with its variants. Neither keeps a RAW+JPEG pair as one photo: each is two.
    const auto lostVersions = static_cast<std::size_t>(result.versionCount().lost);
    const std::size_t pairs = source.listed.pairs;
    if (isLuminar(destination.destination)) {
        EXPECT_EQ(written.masters, source.listed.versions + pairs - lostVersions);
    } else {
        EXPECT_EQ(written.masters,
                  source.listed.masters + pairs - static_cast<std::size_t>(result.masterCount().lost));
    }
    EXPECT_EQ(written.versions, source.listed.versions + pairs - lostVersions);
    // Every master is there under its file's name or its original one (which a copy takes; a copy
    // that meets another file of its name takes another, so each name is there once at least), or
    // the report names its file as not carried over.
    std::set<std::string> writtenNames;
    for (const auto& names : written.masterNames)
        writtenNames.insert(names.fileName);
    const std::string report = result.csvReport();
    for (const auto& names : source.listed.masterNames)
        EXPECT_TRUE(writtenNames.count(names.fileName) || writtenNames.count(names.originalName) ||
                    (!names.path.empty() && report.find(names.path) != std::string::npos))
            << "master " << names.fileName << " (" << names.originalName << ")";
    for (const auto& album : source.listed.albumNames)
        EXPECT_TRUE(written.albumNames.count(album)) << "album " << album;
    for (const auto& album : written.albumNames)
        EXPECT_EQ(rawKeysIn(album), std::vector<std::string>{}) << album;
}

INSTANTIATE_TEST_SUITE_P(RealSources, RealSourcesConversion,
                         ::testing::Combine(::testing::Range<std::size_t>(0, sources().size()),
                                            ::testing::ValuesIn(kDestinations)),
                         [](const ::testing::TestParamInfo<Pair>& info) {
                             return sources()[std::get<0>(info.param)].name + "_into_" +
                                    std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------- masters whose files are missing

struct OfflineCase {
    std::string name;
    Destination destination;
    bool copiesMasters;
};

void PrintTo(const OfflineCase& offline, std::ostream* out) {
    *out << offline.name;
}

class OfflineMastersConversion : public ::testing::TestWithParam<OfflineCase> {
protected:
    const quor::testing::MacMastersAbsent macMastersAbsent;
    void SetUp() override { setLocalizationTable(kStrings); }
    void TearDown() override { setLocalizationTable({}); }
};

// The Lightroom 5 catalog alone, its masters nowhere on this machine (a disk not connected): every
// photo is kept as a reference to the path the catalog records, whether masters are copied or not,
// reported once as not copied and never as missing or lost, and marked lost where the destination
// has a mark (Luminar; Capture One has none).
TEST_P(OfflineMastersConversion, EveryPhotoIsKeptAsAnOfflineReference) {
    const OfflineCase& offline = GetParam();
    TestFolder folder;
    auto reader =
        loaded(lightroom_test::makeReader(lightroom_test::copyRealCatalog(folder.path(), "Catalog.lrcat")));
    ASSERT_TRUE(reader);
    const Listed source = listed(*reader);
    ASSERT_EQ(source.masters, 4u);

    Writer writer = makeWriter(offline.destination, folder.makeDirectory("out"), offline.copiesMasters);
    ASSERT_TRUE(writer.creator);
    const ExportRun run = convert(reader, writer);
    ASSERT_TRUE(run.completed) << run.failure;
    const CatalogCreatorResult& result = *run.result;
    const std::string report = result.csvReport();
    EXPECT_EQ(result.masterCount().expected, 4) << report;
    EXPECT_EQ(result.masterCount().actual, 4) << report;
    EXPECT_EQ(result.masterCount().lost, 0) << report;
    EXPECT_EQ(result.versionCount().actual, result.versionCount().expected) << report;
    EXPECT_EQ(result.issueCount(CatalogCreatorIssueCategory::catalogContent,
                                CatalogCreatorIssueSubCategory::missingFile()),
              0u)
        << report;
    EXPECT_EQ(report.find("expected,"), std::string::npos) << report;
    EXPECT_EQ(report.find("Missing Master at path"), std::string::npos) << report;
    // One report row per photo.
    const std::string row = "\tNot copied: the file is not at /Users/maxmouchet/";
    std::size_t rows = 0;
    for (auto at = report.find(row); at != std::string::npos; at = report.find(row, at + 1))
        ++rows;
    EXPECT_EQ(rows, 4u) << report;

    const auto databases = writer.databases();
    const auto openable = writer.creator->openableURL();
    ASSERT_TRUE(openable);
    writer.creator.reset();
    if (isLuminar(offline.destination)) {
        Database db(databases.front());
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM images"), 4);
        EXPECT_EQ(
            db.fetchValue<std::int64_t>("SELECT count(*) FROM image_user_attributes WHERE lost_bool = 1"), 4);
        // The sizes are the ones the catalog records.
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM images WHERE width > 0 AND height > 0"),
                  4);
    }
    auto back = loaded(CatalogHelperFactory::getCatalogHelper(openable->string(), {}));
    ASSERT_TRUE(back) << *openable;
    const Listed written = listed(*back);
    EXPECT_EQ(written.masters, 4u);
    std::multiset<std::string> sourceNames;
    std::multiset<std::string> writtenNames;
    for (const auto& names : source.masterNames)
        sourceNames.insert(names.fileName);
    for (const auto& names : written.masterNames)
        writtenNames.insert(names.fileName);
    EXPECT_EQ(writtenNames, sourceNames);
}

INSTANTIATE_TEST_SUITE_P(Lightroom5WithoutMasters, OfflineMastersConversion,
                         ::testing::Values(OfflineCase{"CaptureOne16Referenced", Destination::captureOne16,
                                                       false},
                                           OfflineCase{"CaptureOne16Copied", Destination::captureOne16, true},
                                           OfflineCase{"Luminar4Referenced", Destination::luminar4, false},
                                           OfflineCase{"Luminar4Copied", Destination::luminar4, true},
                                           OfflineCase{"LuminarAIReferenced", Destination::luminarAI, false},
                                           OfflineCase{"LuminarAICopied", Destination::luminarAI, true}),
                         [](const ::testing::TestParamInfo<OfflineCase>& info) { return info.param.name; });

} // namespace
} // namespace quor::testing
