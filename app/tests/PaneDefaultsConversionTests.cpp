// Real catalogs none of whose masters is on this machine (a Mac's library opened here, its disks not
// connected) converted as a newcomer converts them: the options each destination's pane starts with
// (paneStartingOptions, the function the panes make theirs with), and those with copying on and off.
// The Lightroom 5 catalog, the Photos 13.0 library and the iPhoto library read as an Aperture library
// go into every destination each is offered: every photo is written, kept as a reference to the path
// the source records where the destination can refer to a file (marked offline where the format has
// a mark), with its one row in the report; a folder tree, which cannot refer, has one not-copied row
// per photo and no OK row. The pre-flight alert, computed from the writer's own decision, names the
// places of exactly the photos the report lists, with their counts.

#include "app/src/UI/Conversion/CatalogCreatorTable.h"
#include "app/src/UI/Conversion/ConversionOptions.h"
#include "app/src/UI/Conversion/ConversionRunSupport.h"
#include "app/src/UI/Conversion/FinishedSummary.h"
#include "app/src/UI/Conversion/RunReport.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotosLibraryBuilder.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

enum class Source { lightroom5, photos13, iPhoto };
enum class Mode { paneDefaults, copying, notCopying };

struct Case {
    const char* name;
    Source source;
    CatalogType destination;
    // The photos of the source, none of whose files is here.
    std::int64_t photos;
    // The RAW+JPEG pairs the destination keeps as one photo: the second file has a row of its own
    // and is one more file in the alert's places.
    std::int64_t keptPairs = 0;
};

[[maybe_unused]] void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"Lightroom5IntoPhotos", Source::lightroom5, CatalogType::NewApplePhotos, 4},
    {"Lightroom5IntoCaptureOne", Source::lightroom5, CatalogType::CaptureOne, 4},
    {"Lightroom5IntoLuminar4", Source::lightroom5, CatalogType::Luminar4, 4},
    {"Lightroom5IntoLuminarAI", Source::lightroom5, CatalogType::LuminarAI, 4},
    {"Lightroom5IntoAFolderTree", Source::lightroom5, CatalogType::FileSystem, 4},
    // 14 photos, three of them RAW+JPEG pairs that these destinations write as two photos each.
    // Lightroom keeps the pair that shows its raw file as one photo with its JPEG.
    {"Photos13IntoLightroom", Source::photos13, CatalogType::Lightroom, 16, 1},
    {"Photos13IntoCaptureOne", Source::photos13, CatalogType::CaptureOne, 17},
    {"Photos13IntoLuminar4", Source::photos13, CatalogType::Luminar4, 17},
    {"Photos13IntoLuminarAI", Source::photos13, CatalogType::LuminarAI, 17},
    {"Photos13IntoAFolderTree", Source::photos13, CatalogType::FileSystem, 17},
    {"IPhotoIntoPhotos", Source::iPhoto, CatalogType::NewApplePhotos, 13},
    {"IPhotoIntoLightroom", Source::iPhoto, CatalogType::Lightroom, 13},
    {"IPhotoIntoCaptureOne", Source::iPhoto, CatalogType::CaptureOne, 13},
    {"IPhotoIntoLuminar4", Source::iPhoto, CatalogType::Luminar4, 13},
    {"IPhotoIntoLuminarAI", Source::iPhoto, CatalogType::LuminarAI, 13},
    {"IPhotoIntoAFolderTree", Source::iPhoto, CatalogType::FileSystem, 13},
};

// A private copy of the source in `folder`, without any of its masters' files.
fs::path copySource(Source source, const TemporaryFolder& folder) {
    switch (source) {
    case Source::lightroom5:
        return lightroom_test::copyRealCatalog(folder.path(), "Trip.lrcat");
    case Source::photos13: {
        const fs::path copy = folder.path() / "Test-13.0.0.photoslibrary";
        testing::copyPhotosLibrary(fs::path(QUOR_TEST_DATA_DIR) / "Test-13.0.0.photoslibrary", copy);
        return copy;
    }
    case Source::iPhoto:
        break;
    }
    return aperture_test::copyRealLibrary(folder.path());
}

// The option set as the destination's pane starts, in `mode`: copying on or off is the copy box of
// a catalog's pane, the media's one choice of the Photos pane (into the library, or where they are).
std::shared_ptr<ConversionOptions> optionsIn(Mode mode, CatalogType destination, const fs::path& out) {
    auto set = paneStartingOptions(destination);
    set->fileConvertedName = "Converted";
    set->catalogFolderPath = out.string();
    set->mastersFolderPath = out.string();
    if (mode != Mode::paneDefaults) {
        const ControlState state = mode == Mode::copying ? ControlState::on : ControlState::off;
        if (destination == CatalogType::NewApplePhotos)
            set->embedMediaInLibrary.accept(state);
        else
            set->copyReferencedMasterFiles.accept(state);
    }
    return set;
}

// A CSV text read as RFC 4180 reads it.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"')
            field += text[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            rows.back().push_back(std::exchange(field, {}));
        else if (!quoted && c == '\n') {
            rows.back().push_back(std::exchange(field, {}));
            rows.emplace_back();
        } else
            field += c;
    }
    rows.pop_back();
    return rows;
}

// One place the alert names, with what it says becomes of the masters there.
struct AlertPlace {
    std::string name;
    std::int64_t count = 0;
    bool kept = false;
};

// The places of the notice of masters that cannot be read, from the texts of every alert shown.
std::vector<AlertPlace> alertPlaces(const std::string& text) {
    static const std::regex bullet("^ \u2022 (.*) \\((\\d+) masters?\\)$");
    std::vector<AlertPlace> places;
    std::vector<AlertPlace> block;
    bool inBlock = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (inBlock && std::regex_match(line, match, bullet)) {
            // A disk is named as one ("the disk 'Archive'"), a folder by its path.
            static const std::regex disk("^the disk '(.*)'$");
            std::smatch named;
            const std::string place = match[1];
            block.push_back(
                {std::regex_match(place, named, disk) ? named[1].str() : place, std::stoll(match[2]), false});
            continue;
        }
        if (inBlock) {
            const bool kept = line.rfind("The new catalog keeps each of them as a reference", 0) == 0;
            EXPECT_TRUE(kept || line.rfind("A folder tree holds only the files it copies", 0) == 0) << line;
            for (auto& place : block)
                place.kept = kept;
            places.insert(places.end(), block.begin(), block.end());
            block.clear();
        }
        inBlock = line.size() > 1 && line.find("are not on this computer:") == line.size() - 25;
    }
    return places;
}

bool inPlace(const std::string& path, const AlertPlace& place) {
    return isPathInsideFolder(path, place.name) || path.rfind("/Volumes/" + place.name + "/", 0) == 0;
}

class RecordingAlerts final : public AlertPresenter {
public:
    std::string text;
    ModalResponse runModal(const AlertRequest& request) override {
        text += request.messageText + "\n" + request.informativeText + "\n";
        return ModalResponse::alertFirstButtonReturn;
    }
};

// What the written catalog marks offline among its photos; none for a format without such a mark
// (Lightroom, Capture One: they look for the file when they show the photo), counted instead as the
// catalog's photos.
std::int64_t writtenPhotos(CatalogType destination, const fs::path& database, bool markedOffline) {
    Configuration readOnly;
    readOnly.readonly = true;
    Database db(database, readOnly);
    const auto count = [&](const char* sql) { return db.fetchValue<std::int64_t>(sql).value_or(-1); };
    switch (destination) {
    case CatalogType::NewApplePhotos:
        return markedOffline ? count("SELECT count(*) FROM ZINTERNALRESOURCE r JOIN ZASSET a ON r.ZASSET = "
                                     "a.Z_PK WHERE a.ZKIND = 0 AND r.ZRECIPEID = 0 AND r.ZLOCALAVAILABILITY "
                                     "= -1 AND r.ZDATALENGTH IS NULL")
                             : count("SELECT count(*) FROM ZASSET WHERE ZKIND = 0");
    case CatalogType::Luminar4:
    case CatalogType::LuminarAI:
        return markedOffline ? count("SELECT count(*) FROM image_user_attributes WHERE lost_bool = 1")
                             : count("SELECT count(*) FROM images");
    case CatalogType::Lightroom:
        return count("SELECT count(*) FROM Adobe_images WHERE masterImage IS NULL");
    case CatalogType::CaptureOne:
        return count("SELECT count(*) FROM ZIMAGE WHERE ZIMAGECLASSIFICATION IS NOT 6");
    default:
        return -1;
    }
}

class PaneDefaultsConversion : public ::testing::TestWithParam<Case> {
protected:
    const quor::testing::MacMastersAbsent macMastersAbsent;
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable(fs::path(QUOR_TEST_DATA_DIR).parent_path().parent_path() / "Resources" /
                             "en.strings.json");
    }
    void TearDown() override { setLocalizationTable({}); }
};

TEST_P(PaneDefaultsConversion, KeepsEveryPhotoAndTheAlertNamesWhatTheReportLists) {
    const Case& c = GetParam();
    const bool refers = c.destination != CatalogType::FileSystem;
    for (const Mode mode : {Mode::paneDefaults, Mode::copying, Mode::notCopying}) {
        SCOPED_TRACE(mode == Mode::paneDefaults ? "the pane's defaults"
                     : mode == Mode::copying    ? "copying"
                                                : "not copying");
        TemporaryFolder folder;
        const fs::path catalog = copySource(c.source, folder);
        auto reader = CatalogHelperFactory::getCatalogHelper(catalog.string(), {});
        ASSERT_TRUE(reader && reader->loadOnce(CatalogLoadingHint::standard)) << catalog;
        const fs::path out = folder.path() / "out";
        fs::create_directories(out);
        const auto set = optionsIn(mode, c.destination, out);
        const auto options = set->makeCatalogCreatorOptions();
        ASSERT_TRUE(options);

        // The pre-flight, as the run asks it.
        PreflightInput preflight;
        preflight.sourceCatalogType = reader->getCatalogType();
        preflight.catalogTypeDestination = c.destination;
        preflight.creatorOptions = options;
        preflight.previewImportType = options->previewImportType;
        preflight.facts = gatherPreflightFacts(*reader);
        preflight.facts.destinationDataLoadingError = destinationDataLoadingError(c.destination);
        RecordingAlerts alerts;
        ASSERT_EQ(runPreflightChecks(preflight, alerts, {}), PreliminaryChecksStatus::OK);
        EXPECT_EQ(alerts.text.find("gnored"), std::string::npos) << alerts.text;
        const std::vector<AlertPlace> places = alertPlaces(alerts.text);

        auto creator = makeCatalogCreator(c.destination, *options);
        ASSERT_TRUE(creator);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        testing::ScopedMainQueue mainQueue;
        const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        const CatalogCreatorResult& result = *run.result;
        EXPECT_EQ(result.masterCount().expected, c.photos);
        EXPECT_EQ(result.masterCount().actual, refers ? c.photos : 0);
        EXPECT_EQ(result.masterCount().lost, refers ? 0 : c.photos);

        // Each photo's row: kept as a reference at the path the source records, or not copied into
        // a folder tree; never OK.
        const std::string masterType = catalog_object_type::localizedName(CatalogObjectType::master);
        std::int64_t rows = 0;
        std::int64_t kept = 0;
        std::vector<std::string> paths;
        const auto report = csvRows(composeRunReport(&coordinator->source(), result));
        std::set<std::string> photoNames;
        for (const auto& row : report)
            if (row.size() == 7 && row[0] == masterType)
                photoNames.insert(row[1]);
        const std::string versionType = catalog_object_type::localizedName(CatalogObjectType::version);
        for (const auto& row : report) {
            if (row.size() != 7 || row[0] != versionType)
                continue;
            // A version's row names its photo (and its own name after it, when it has one apart).
            const bool named =
                photoNames.count(row[1]) > 0 ||
                std::any_of(photoNames.begin(), photoNames.end(),
                            [&](const std::string& photo) { return row[1].rfind(photo + " (", 0) == 0; });
            EXPECT_TRUE(named) << row[1];
            EXPECT_FALSE(row[2].empty()) << row[1];
        }
        for (const auto& row : report) {
            if (row.size() != 7 || row[0] != masterType)
                continue;
            if (row[6].rfind("Kept with ", 0) == 0) {
                ++kept;
                // The second file of the pair, at its path.
                EXPECT_FALSE(row[2].empty()) << row[1];
                continue;
            }
            ++rows;
            const std::string& path = row[2];
            EXPECT_EQ(row[3], "Issue") << path;
            if (refers) {
                EXPECT_NE(row[6].find("Not copied: the file is not at " + path + "; kept as a reference"),
                          std::string::npos)
                    << row[6];
            } else {
                // A referenced photo left out by the choice, or the file of one to be copied not there.
                const bool leftOut = row[6].find("referenced files are not copied") != std::string::npos;
                // Said once: where the file was looked for, then that the tree has no copy of it (the
                // second file of a RAW+JPEG pair written as a photo of its own says that first).
                const std::string lost = "Not carried over: the file was not found at ";
                const std::string notCopied = ", so it was not copied into the folder tree";
                const auto lostAt = row[6].find(lost);
                EXPECT_TRUE(
                    leftOut ||
                    (lostAt != std::string::npos && row[6].size() > lostAt + lost.size() + notCopied.size() &&
                     row[6].compare(row[6].size() - notCopied.size(), notCopied.size(), notCopied) == 0))
                    << row[6];
            }
            // One reason the file is not copied.
            for (const std::string reason : {"Not copied", "Not carried over"}) {
                const auto first = row[6].find(reason);
                EXPECT_TRUE(first == std::string::npos || row[6].find(reason, first + 1) == std::string::npos)
                    << "one row, one reason: " << row[6];
            }
            paths.push_back(path);
        }
        EXPECT_EQ(rows, c.photos);
        EXPECT_EQ(kept, c.keptPairs);
        // The page says why it wrote more photos than the source's summary counts.
        const std::int64_t counted = reader->getInfo().photoCount->totalMasterCount();
        std::vector<std::string> notes;
        if (c.photos > counted)
            notes.push_back("The source's summary counts " + std::to_string(counted) + " photos; " +
                            std::to_string(c.photos - counted) +
                            (c.photos - counted == 1
                                 ? " RAW+JPEG pair among them was written as two photos."
                                 : " RAW+JPEG pairs among them were written as two photos each."));
        if (c.keptPairs == 1)
            notes.push_back("1 RAW+JPEG pair was kept as one photo with both its files.");
        EXPECT_EQ(composeFinishedSummary(result).notes, notes);
        if (refers) {
            EXPECT_GE(master_file_fate::keptAsOfflineReferenceCount(result), c.photos);
        }

        // The alert's places hold exactly the photos of the report, each place once.
        std::int64_t listed = 0;
        std::set<std::string> names;
        for (const auto& place : places) {
            SCOPED_TRACE(place.name);
            EXPECT_TRUE(names.insert(place.name).second) << "listed twice";
            EXPECT_EQ(place.kept, refers);
            listed += place.count;
            const auto photosThere = std::count_if(
                paths.begin(), paths.end(), [&](const std::string& path) { return inPlace(path, place); });
            if (c.keptPairs == 0)
                EXPECT_EQ(photosThere, place.count);
            else
                EXPECT_LE(photosThere, place.count);
        }
        EXPECT_EQ(listed, c.photos + c.keptPairs) << alerts.text;
        for (const auto& path : paths)
            EXPECT_EQ(std::count_if(places.begin(), places.end(),
                                    [&](const AlertPlace& place) { return inPlace(path, place); }),
                      1)
                << path;

        // The written catalog holds every photo, marked offline where its format has a mark.
        if (refers) {
            auto* database = dynamic_cast<DatabaseDestinationCreator*>(creator.get());
            ASSERT_TRUE(database && database->databaseURL());
            const fs::path written = *database->databaseURL();
            const auto openable = creator->openableURL();
            coordinator.reset();
            creator.reset();
            EXPECT_EQ(writtenPhotos(c.destination, written, false), c.photos);
            if (c.destination == CatalogType::NewApplePhotos || c.destination == CatalogType::Luminar4 ||
                c.destination == CatalogType::LuminarAI) {
                EXPECT_EQ(writtenPhotos(c.destination, written, true), c.photos);
            }
            if (c.source == Source::iPhoto && c.destination == CatalogType::NewApplePhotos) {
                // The projects' albums hold their photos.
                ASSERT_TRUE(openable);
                auto back = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(*openable, {});
                ASSERT_TRUE(back && back->Load());
                std::map<std::string, std::size_t> members;
                for (const auto& album : back->albums())
                    members[album->name()] = album->versionUuids().size();
                auto* projects = dynamic_cast<HasProjects*>(reader.get());
                ASSERT_TRUE(projects);
                std::size_t checked = 0;
                for (const auto& project : projects->projects()) {
                    const auto album = projects->projectAlbum(project->uuid());
                    if (!album || album->versionUuids().empty())
                        continue;
                    ++checked;
                    EXPECT_EQ(members[project->name()], album->versionUuids().size()) << project->name();
                }
                EXPECT_GT(checked, 0u);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MastersAbsent, PaneDefaultsConversion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace quor
