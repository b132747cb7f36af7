// Copies of the real 13.0 and 10.15.7 libraries, their managed files replaced by placeholder files,
// converted through the coordinator as the conversion screen runs it: into a folder tree in every
// layout, each copy with a sidecar carrying its title and capture date; and into a Lightroom Classic
// catalog that our Lightroom reader reads back with the same masters, versions, keywords, capture
// dates and albums as collections in the sets of their folders (a name holding "/" kept as a name);
// and that catalog back into a new Photos library with the same photos, keywords, capture dates and
// albums in their folders, on which our Photos reader conforms.
// The referenced masters, whose files are absent here, are named in the report; nothing is written
// beside the destination, and the libraries' database files keep their bytes and modification times.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotosLibraryInvariants.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "core/Dates/DateFormats.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <unistd.h>

using namespace quor;
using namespace quor::testing;
using namespace quor::lightroom_test;
namespace fs = std::filesystem;

namespace {

// The lines of a report that name `text`, and hold `kind` when one is given.
std::size_t linesNaming(const std::string& report, const std::string& text, const std::string& kind = {}) {
    std::size_t lines = 0;
    std::istringstream rows(report);
    for (std::string line; std::getline(rows, line);)
        lines += line.find(text) != std::string::npos && line.find(kind) != std::string::npos;
    return lines;
}

// Every album of a reader as "<folder>/…/<album> (<members>)": the names of the folders it lies in,
// from the top. A name holding "/" stays one name. `extra` counts the members a member adds (the
// second file of a RAW+JPEG pair that a destination writes as a photo of its own).
std::multiset<std::string> albumPlaces(CatalogHelper& reader,
                                       const std::function<std::size_t(const std::string&)>& extra = {}) {
    auto* albums = dynamic_cast<HasAlbums*>(&reader);
    auto* folders = dynamic_cast<HasOrganizationFolders*>(&reader);
    std::multiset<std::string> places;
    if (!albums)
        return places;
    for (const auto& album : albums->albums()) {
        std::size_t members = album->versionUuids().size();
        if (extra)
            for (const auto& version : album->versionUuids())
                members += extra(version);
        std::string place = album->name() + " (" + std::to_string(members) + ")";
        auto parent = album->parentUuid();
        for (int depth = 0; parent && folders && depth < 16; ++depth) {
            const auto folder = folders->folder(*parent);
            if (!folder || folder->typeOfRoot() != OrganizableRootType::unset)
                break;
            place = folder->name() + " / " + place;
            parent = folder->parentUuid();
        }
        places.insert(place);
    }
    return places;
}

struct Library {
    const char* name;
    std::size_t placed; // managed files with a placeholder (both of a RAW+JPEG pair)
};

// Test names carry the printed parameter; without this they would hold its bytes, a pointer that
// changes from build to build.
[[maybe_unused]] void PrintTo(const Library& library, std::ostream* out) {
    *out << library.name;
}

class PhotosEndToEnd : public ::testing::TestWithParam<Library> {
protected:
    const quor::testing::MacMastersAbsent macMastersAbsent;
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        library = copyRealPhotosLibrary(folder, GetParam().name);
        reader = loadPhotosReader(library);
        ASSERT_TRUE(reader);
        for (const auto& master : reader->masters(nullptr)) {
            if (master->pairedFilePath())
                pairs.insert(master->uuid());
            for (const auto& path : {master->masterPath(), master->pairedFilePath()}) {
                if (!path)
                    continue;
                const fs::path file = *path;
                if (file.string().find(library.string()) != 0)
                    continue; // a referenced file of the machine the library was made on
                fs::create_directories(file.parent_path());
                std::ofstream(file) << "placeholder of " << file.filename().string();
                ++placed;
            }
        }
        databaseBefore = snapshotFolder(library / "database");
        timesBefore = modificationTimes(library / "database");
    }

    // The pairs a destination writes as two photos: those it does not keep as one.
    std::set<std::string> pairsWrittenApart(const CatalogCreator& creator) const {
        std::set<std::string> apart;
        for (const auto& uuid : pairs)
            if (const auto master = reader->master(uuid); master && !creator.keepsFilePair(*master))
                apart.insert(uuid);
        return apart;
    }
    // The same of a Lightroom catalog, asked of a writer with the tests' options that writes nothing.
    std::set<std::string> lightroomPairsApart() const {
        auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10,
                                                            (folder.path() / "lightroom").string());
        const auto creator = LightroomCatalogCreator::create(&options);
        return creator ? pairsWrittenApart(*creator) : std::set<std::string>{};
    }

    void expectSourceUnchanged() {
        EXPECT_EQ(snapshotFolder(library / "database"), databaseBefore);
        EXPECT_EQ(changedTimes(timesBefore, modificationTimes(library / "database")),
                  std::vector<std::string>{});
    }

    TestFolder folder;
    fs::path library;
    std::shared_ptr<NewApplePhotosCatalogHelper> reader;
    std::size_t placed = 0;
    // The masters that are a RAW+JPEG pair of files.
    std::set<std::string> pairs;
    std::map<std::string, std::string> databaseBefore;
    std::map<std::string, std::int64_t> timesBefore;
};

TEST_P(PhotosEndToEnd, ConvertsIntoAFolderTreeInEveryLayout) {
    if (::access("/usr/bin/exiftool", X_OK) != 0)
        GTEST_SKIP() << "exiftool is not installed";
    EXPECT_EQ(placed, GetParam().placed);
    // What the sidecar of each photo's copy (named after the original file) must carry.
    struct Expected {
        std::optional<std::string> title;
        std::string date; // EXIF text, whole seconds
    };
    std::map<std::string, Expected> expected; // by the copy's stem
    std::set<std::string> missingNames, shared;
    const auto masters = reader->masters(nullptr);
    for (const auto& master : masters) {
        const auto version = reader->version(master->uuid() + "-MV");
        ASSERT_TRUE(version && master->originalFileName());
        Expected entry;
        if (version->versionName() != "Untitled")
            entry.title = version->versionName();
        if (const auto date = version->captureDate())
            entry.date = exifDateFormatAccessor().string(*date).substr(0, 19);
        const auto stem = fs::path(*master->originalFileName()).stem().string();
        // Copies of one name are renamed: only a name that is one master's tells the sidecar apart.
        if (!expected.emplace(stem, entry).second)
            shared.insert(stem);
        if (master->masterPath()->find(library.string()) != 0)
            missingNames.insert(*master->originalFileName());
        if (const auto paired = master->pairedFilePath(); paired && paired->find(library.string()) != 0)
            missingNames.insert(fs::path(*paired).filename().string());
    }
    // A folder tree writes the second file of each pair as a photo of its own.
    const std::size_t files = masters.size() + pairs.size();
    ASSERT_EQ(missingNames.size(), files - placed);
    for (const auto& stem : shared)
        expected.erase(stem);
    const auto timesBefore = modificationTimes(folder.path());
    std::size_t titled = 0;

    for (const auto layout :
         {FolderLayoutType::Flat, FolderLayoutType::YearMonth, FolderLayoutType::YearMonthDay,
          FolderLayoutType::ProjectYearMonth, FolderLayoutType::ProjectYearMonthDay,
          FolderLayoutType::Project, FolderLayoutType::YearYearMonthDay}) {
        SCOPED_TRACE(static_cast<int>(layout));
        ScopedMainQueue mainQueue;
        const auto out = folder.path() / ("tree" + std::to_string(static_cast<int>(layout)));
        fs::create_directories(out);
        auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), layout);
        options.exportSidecarXMP = true;
        options.copyReferencedMasterFiles = true;
        auto creator = FoldersCatalogCreator::make(options);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
        ASSERT_TRUE(run.prepared) << run.failure;
        ASSERT_TRUE(run.completed) << run.failure;
        ASSERT_TRUE(run.result);
        EXPECT_EQ(run.result->masterCount().expected, static_cast<std::int64_t>(files));
        EXPECT_EQ(run.result->masterCount().actual, static_cast<std::int64_t>(placed));

        // Each absent file is named once in the report: the copy that could not be made.
        const std::string report = run.result->csvReport();
        for (const auto& name : missingNames)
            EXPECT_EQ(linesNaming(report, name, "not copied into the folder tree"), 1u) << name;

        std::map<std::string, fs::path> sidecars; // by stem
        std::set<std::string> copies;             // stems
        std::size_t copied = 0;
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            if (!entry.is_regular_file())
                continue;
            const auto extension = entry.path().extension();
            if (extension == ".xmp") {
                sidecars[entry.path().stem().string()] = entry.path();
            } else if (extension != ".csv" && extension != ".json" && extension != ".txt") {
                copies.insert(entry.path().stem().string());
                ++copied;
            }
        }
        EXPECT_GE(copied, placed);
        // One exiftool run reads every sidecar of the layout.
        std::string command = "exiftool -q -j";
        for (const auto& [stem, path] : sidecars)
            command += " '" + path.string() + "'";
        std::map<std::string, nlohmann::json> read; // by stem
        for (const auto& sidecar : nlohmann::json::parse(quor::testing::commandOutput(command)))
            read[fs::path(sidecar.value("FileName", "")).stem().string()] = sidecar;
        for (const auto& [stem, facts] : expected) {
            if (!copies.count(stem))
                continue; // an absent master
            SCOPED_TRACE(stem);
            ASSERT_TRUE(read.count(stem));
            const auto& sidecar = read.at(stem);
            if (facts.title) {
                EXPECT_EQ(sidecar.value("Title", ""), *facts.title);
                ++titled;
            }
            if (!facts.date.empty()) {
                EXPECT_EQ(sidecar.value("DateTimeOriginal", "").substr(0, 19), facts.date);
            }
        }
    }
    EXPECT_GT(titled, 0u);
    // Nothing was written beside the destinations, and nothing there changed.
    const auto timesAfter = modificationTimes(folder.path());
    EXPECT_EQ(changedTimes(timesBefore, timesAfter), std::vector<std::string>{});
    for (const auto& [path, time] : timesAfter)
        if (!path.starts_with("tree")) {
            EXPECT_TRUE(timesBefore.count(path)) << path << " appeared outside the destination";
        }
    expectSourceUnchanged();
}

TEST_P(PhotosEndToEnd, ConvertsIntoALightroomCatalogThatReadsBack) {
    ScopedMainQueue mainQueue;
    // Whole seconds: the catalog keeps no more. Photos names its managed files by uuid, the catalog by
    // their original names, so the dates are compared as a list.
    const auto seconds = [](const std::optional<Date>& date) {
        return date ? static_cast<std::int64_t>(std::floor(date->timeIntervalSinceReferenceDate())) : -1;
    };
    const auto splits = lightroomPairsApart();
    std::multiset<std::int64_t> captureDates;
    std::set<std::string> keywordNames;
    for (const auto& version : reader->versions(nullptr)) {
        captureDates.insert(seconds(version->captureDate()));
        // The second photo of a pair written apart has its first's date.
        if (splits.count(version->masterUuid().value_or("")))
            captureDates.insert(seconds(version->captureDate()));
        if (const auto keywords = reader->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNames.insert(keyword.name().value_or(""));
    }
    std::string paris;
    for (const auto& album : reader->albums())
        if (album->name() == "2019-10/11 Paris Clermont")
            paris = album->uuid();
    ASSERT_FALSE(paris.empty());
    const auto timesAll = modificationTimes(folder.path());
    const auto out = folder.path() / "lightroom";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    // A pair the catalog does not keep as one photo is two, stacked: its second file one more master
    // and version, in the albums of the first.
    const auto apart = pairsWrittenApart(*creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    const fs::path converted = *creator->databaseURL();
    coordinator.reset();
    creator.reset();

    auto back = makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    // Masters whose files are absent are carried over as references to where they were.
    EXPECT_EQ(back->masters(nullptr).size(), reader->masters(nullptr).size() + apart.size());
    const auto versions = back->versions(nullptr);
    EXPECT_EQ(versions.size(), reader->versions(nullptr).size() + apart.size());
    std::set<std::string> keywordNamesBack;
    std::multiset<std::int64_t> datesBack;
    for (const auto& version : versions) {
        datesBack.insert(seconds(version->captureDate()));
        if (const auto keywords = back->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNamesBack.insert(keyword.name().value_or(""));
    }
    EXPECT_EQ(datesBack, captureDates);
    EXPECT_EQ(captureDates.count(-1), 0u);
    // The catalog also lists the parents of a keyword it assigns.
    EXPECT_FALSE(keywordNames.empty());
    EXPECT_TRUE(std::includes(keywordNamesBack.begin(), keywordNamesBack.end(), keywordNames.begin(),
                              keywordNames.end()));
    // Albums are collections in the sets of their folders.
    // The catalog keeps them in its "All Albums" set, beside the sets the conversion adds.
    const auto places = albumPlaces(*reader, [&](const std::string& version) -> std::size_t {
        const auto found = reader->version(version);
        return found && apart.count(found->masterUuid().value_or("")) ? 1 : 0;
    });
    std::multiset<std::string> placesBack;
    for (const auto& place : albumPlaces(*back))
        if (place.starts_with("All Albums / "))
            placesBack.insert(place.substr(std::string_view("All Albums / ").size()));
    EXPECT_EQ(placesBack, places);
    EXPECT_EQ(places.count("2019-10/11 Paris Clermont (" +
                           std::to_string(reader->album(paris)->versionUuids().size()) + ")"),
              1u);
    back.reset();

    // Each master whose file is absent is kept as a reference to its path, reported once; so is each
    // video, none of which has a file here.
    std::vector<std::string> absent;
    for (const auto& master : reader->masters(nullptr))
        for (const auto& path : {master->masterPath(), master->pairedFilePath()})
            if (path && path->find(library.string()) != 0)
                absent.push_back(*path);
    for (const auto& video : reader->videos(nullptr))
        absent.push_back(video->videoPath().value_or(""));
    EXPECT_EQ(master_file_fate::keptAsOfflineReferenceCount(*run.result),
              static_cast<std::int64_t>(absent.size()));
    const std::string report = run.result->csvReport();
    for (const auto& path : absent)
        EXPECT_EQ(linesNaming(report, "Not copied: the file is not at " + path + "; kept as a reference"), 1u)
            << path;
    expectSourceUnchanged();
    for (const auto& [path, time] : modificationTimes(folder.path()))
        if (!path.starts_with("lightroom")) {
            EXPECT_TRUE(timesAll.count(path)) << path << " appeared outside the destination";
        }
}

TEST_P(PhotosEndToEnd, ConvertsThroughLightroomBackIntoAPhotosLibrary) {
    if (std::string(GetParam().name) != "Test-13.0.0")
        GTEST_SKIP() << "one library is enough for the way back";
    ScopedMainQueue mainQueue;
    const auto seconds = [](const std::optional<Date>& date) {
        return date ? static_cast<std::int64_t>(std::floor(date->timeIntervalSinceReferenceDate())) : -1;
    };
    // What the library holds of its photos: those whose files are here, and those whose files are not,
    // which go the whole way as references to where the library has them.
    const auto splits = lightroomPairsApart();
    std::multiset<std::int64_t> captureDates;
    std::set<std::string> keywordNames;
    for (const auto& version : reader->versions(nullptr)) {
        if (!reader->master(version->masterUuid().value_or("")))
            continue;
        captureDates.insert(seconds(version->captureDate()));
        // The second photo of a pair Lightroom writes apart has its first's date.
        if (splits.count(version->masterUuid().value_or("")))
            captureDates.insert(seconds(version->captureDate()));
        if (const auto keywords = reader->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNames.insert(keyword.name().value_or(""));
    }
    std::set<std::string> albumNames;
    for (const auto& place : albumPlaces(*reader))
        albumNames.insert(place.substr(0, place.rfind(" (")));

    auto lightroomOptions = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10,
                                                                 (folder.path() / "lightroom").string());
    lightroomOptions.copyReferencedMasterFiles = true;
    fs::create_directories(folder.path() / "lightroom");
    auto lightroom = LightroomCatalogCreator::create(&lightroomOptions);
    ASSERT_TRUE(lightroom);
    const auto apart = pairsWrittenApart(*lightroom);
    auto first = ConversionCoordinator::make(reader, lightroom);
    ASSERT_TRUE(prepareAndExport(*first, *mainQueue.executor).completed);
    const fs::path catalog = *lightroom->databaseURL();
    first.reset();
    lightroom.reset();

    const auto timesAll = modificationTimes(folder.path());
    auto middle = makeReader(catalog);
    ASSERT_TRUE(middle && middle->Load());
    auto photosOptions =
        NewApplePhotosCatalogCreatorOptions::make("Back", (folder.path() / "photos").string());
    const_cast<NewApplePhotosCatalogCreatorOptions*>(
        photosOptions.familyOptions<NewApplePhotosCatalogCreatorOptions>())
        ->embedMediaInLibrary = true;
    auto photos = NewApplePhotosCatalogCreator::create(&photosOptions);
    auto second = ConversionCoordinator::make(middle, photos);
    const auto run = prepareAndExport(*second, *mainQueue.executor);
    ASSERT_TRUE(run.completed) << run.failure;
    const fs::path written = *photos->bundleURL();
    second.reset();
    photos.reset();
    middle.reset();
    {
        Database db(written / "database" / "Photos.sqlite");
        EXPECT_EQ(photosLibraryInvariantViolations(db, photosTriggerNames(db)), std::vector<std::string>{});
    }
    EXPECT_FALSE(fs::exists(written / "database" / "Photos.sqlite-wal"));

    auto back = loadPhotosReader(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->masters(nullptr).size(), reader->masters(nullptr).size() + apart.size());
    EXPECT_GT(reader->masters(nullptr).size() + pairs.size(), placed);
    std::multiset<std::int64_t> datesBack;
    std::set<std::string> keywordNamesBack;
    for (const auto& version : back->versions(nullptr)) {
        datesBack.insert(seconds(version->captureDate()));
        if (const auto keywords = back->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNamesBack.insert(keyword.name().value_or(""));
    }
    EXPECT_EQ(datesBack, captureDates);
    EXPECT_FALSE(keywordNames.empty());
    EXPECT_TRUE(std::includes(keywordNamesBack.begin(), keywordNamesBack.end(), keywordNames.begin(),
                              keywordNames.end()));
    // The albums come back in their folders, below the set the catalog kept them in.
    std::set<std::string> albumNamesBack;
    for (const auto& place : albumPlaces(*back))
        if (place.starts_with("All Albums / "))
            albumNamesBack.insert(place.substr(std::string_view("All Albums / ").size(),
                                               place.rfind(" (") - std::string_view("All Albums / ").size()));
    EXPECT_EQ(albumNamesBack, albumNames);
    back.reset();
    ReaderConformance kit;
    kit.loadReader = [&] { return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(written)); };
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
    expectSourceUnchanged();
    for (const auto& [path, time] : modificationTimes(folder.path()))
        if (!path.starts_with("photos")) {
            EXPECT_TRUE(timesAll.count(path)) << path << " appeared outside the destination";
        }
}

INSTANTIATE_TEST_SUITE_P(RealLibraries, PhotosEndToEnd,
                         ::testing::Values(Library{"Test-13.0.0", 14}, Library{"Test-10.15.7", 25}),
                         [](const auto& info) { return std::string(info.param.name).substr(5, 2); });

} // namespace
