// A date that cannot be a date (a legacy Photos library whose version stores 123456789012345 seconds,
// the year 3914190) is written by no writer: each takes the next date of its own order that can be one
// (the master's) or none, names the photo in one row of the report, and its catalog reads back without
// it. The rule's edges, then every writer on a small legacy library of our own making.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/WrittenDates.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

Date utc(double secondsSince1970) {
    return Date::since1970(secondsSince1970);
}

TEST(WrittenDates, TheYears1800To2200AreDatesAndNothingElseIs) {
    struct Case {
        const char* name;
        double since1970;
        bool plausible;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"1799-12-31T23:59:59Z", -5364662401.0, false},
        {"1800-01-01T00:00:00Z", -5364662400.0, true},
        {"2019-07-04T20:24:01Z", 1562271841.0, true},
        {"2200-12-31T23:59:59Z", 7289654399.0, true},
        {"2201-01-01T00:00:00Z", 7289654400.0, false},
        {"an image date of 123456789012345 s since 2001", 978307200.0 + 123456789012345.0, false},
        {"huge", 1e300, false},
        {"negative", -1e12, false},
        {"not a number", nan, false},
        {"infinite", infinity, false},
        {"minus infinity", -infinity, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written_dates::isPlausible(utc(c.since1970)), c.plausible);
        EXPECT_EQ(written_dates::plausible(utc(c.since1970)).has_value(), c.plausible);
    }
    EXPECT_FALSE(written_dates::plausible(std::nullopt));
}

TEST(WrittenDates, TheFirstDateThatCanBeOneIsWrittenAndTheFirstLeftOutIsKept) {
    const Date bad = Date::sinceReferenceDate(123456789012345.0);
    const Date worse = utc(-1e12);
    const Date good = utc(1562271841.0);
    const Date later = utc(1600000000.0);
    using Choice = written_dates::Choice;
    struct Case {
        const char* name;
        std::vector<std::optional<Date>> candidates;
        Choice expected;
    };
    const Case cases[] = {
        {"no date at all", {std::nullopt, std::nullopt}, {}},
        {"a date", {good, later}, {good, std::nullopt}},
        {"an absent one is passed over without a word", {std::nullopt, good}, {good, std::nullopt}},
        {"one that cannot be a date gives way", {bad, good}, {good, bad}},
        {"none of them can be a date", {bad, worse}, {std::nullopt, bad}},
        {"the order decides", {good, bad}, {good, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choice choice;
        if (c.candidates.size() == 2)
            choice = written_dates::firstPlausible({c.candidates[0], c.candidates[1]});
        EXPECT_EQ(choice.written, c.expected.written);
        EXPECT_EQ(choice.skipped, c.expected.skipped);
    }
}

TEST(WrittenDates, TheReportNamesThePhotoOnceWithTheDaysItMeans) {
    setLocalizationTable({});
    // Noon in UTC: the same day in every zone a test machine keeps.
    const double noon = 43200.0;
    EXPECT_EQ(written_dates::dayText(utc(1428909343.0 * 86400.0 + noon)), "3914190-11-26");
    EXPECT_EQ(written_dates::dayText(utc(18081.0 * 86400.0 + noon)), "2019-07-04");
    EXPECT_EQ(written_dates::dayText(utc(-62091.0 * 86400.0 - noon)), "1799-12-31");
    EXPECT_EQ(written_dates::dayText(utc(1e300)),
              fmt::format("{}", utc(1e300).timeIntervalSinceReferenceDate()));

    const Date bad = utc(1428909343.0 * 86400.0 + noon);
    const Date good = utc(18081.0 * 86400.0 + noon);
    CatalogCreatorResult result(2, 2, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    using Proxy = CatalogObjectProxy;
    written_dates::noteSkippedDate(result, Proxy::named(Proxy::Kind::master, "Tulips.jpg"), {good, bad});
    written_dates::noteSkippedDate(result, Proxy::named(Proxy::Kind::master, "Broken.jpg"),
                                   {std::nullopt, bad});
    written_dates::noteSkippedDate(result, Proxy::named(Proxy::Kind::master, "Plain.jpg"),
                                   {good, std::nullopt});
    const std::string report = result.csvReport();
    EXPECT_NE(
        report.find("Tulips.jpg\tThe date 3914190-11-26 cannot be a date; 2019-07-04 was written instead"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("Broken.jpg\tThe date 3914190-11-26 cannot be a date; no date was written"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Plain.jpg"), std::string::npos) << report;
    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::catalogContent).second, 2u);
}

// ---------------------------------------------------------------- through the writers

// Seconds since 2001, as the library stores them.
constexpr double kTulipsDate = 583964641;     // 2019-07-04T20:24:01Z
constexpr double kNotADate = 123456789012345; // the year 3914190
constexpr double kPlainDate = 561129492;      // 2018-10-13T13:18:12Z

// A legacy library with three masters, each with its file and one version: Tulips, whose version's date
// cannot be a date (its master's can); Broken, neither of whose dates can; Plain, whose dates are dates.
fs::path datedLegacyLibrary(const TestFolder& folder) {
    LegacyPhotosLibraryBuilder builder(folder, "Dated");
    builder.addImportGroup(1, "IG1", 580000000.0, "Import");
    const struct {
        std::int64_t id;
        const char* uuid;
        const char* path;
        double masterDate;
        double versionDate;
    } photos[] = {
        {1, "tulips", "2019/07/04/Tulips.jpg", kTulipsDate, kNotADate},
        {2, "broken", "2019/07/04/Broken.jpg", kNotADate, kNotADate},
        {3, "plain", "2018/10/13/Plain.jpg", kPlainDate, kPlainDate},
    };
    for (const auto& photo : photos) {
        builder.addMaster(photo.id, photo.uuid, photo.path);
        builder.addVersion(photo.id, std::string("v-") + photo.uuid, photo.id, photo.uuid);
        builder.db().execute("UPDATE RKMaster SET imageDate = ? WHERE modelId = ?",
                             {photo.masterDate, photo.id});
        builder.db().execute("UPDATE RKVersion SET imageDate = ? WHERE modelId = ?",
                             {photo.versionDate, photo.id});
        const fs::path file = builder.library() / "Masters" / photo.path;
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(CGImage::blank(64, 48)->writeJPEG(file.string(), false, false, 0.8));
    }
    const auto library = builder.library();
    builder.close();
    return library;
}

struct Writer {
    const char* name;
    std::function<CatalogCreatorOptions(const fs::path& out)> options;
    // Whether the writer writes a version's own date before its master's (else the master's alone).
    bool writesVersionDates;
    // Whether the catalog read back gives a photo written without a date the time it was added (the
    // conversion's), as Photos does.
    bool readsNoDateAsTheAddedOne = false;
};

std::vector<Writer> writers() {
    const auto luminar = [](LuminarAppVersion version) {
        return [version](const fs::path& out) {
            auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
            LuminarCatalogCreatorOptions::setAppVersion(options, version);
            return options;
        };
    };
    return {
        {"Lightroom",
         [](const fs::path& out) {
             return LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
         },
         true},
        {"Capture One",
         [](const fs::path& out) {
             return CaptureOneCatalogCreatorOptions::make("Converted", CaptureOneLibraryVersion::v16,
                                                          out.string());
         },
         true},
        {"Luminar 4", luminar(LuminarAppVersion::luminar4), false},
        {"Luminar AI", luminar(LuminarAppVersion::luminarAI), false},
        {"Photos",
         [](const fs::path& out) {
             return NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
         },
         false, true},
    };
}

// Every date the written catalog reads back with, masters' and versions', by the master's file name.
std::map<std::string, std::set<long long>> datesByFile(CatalogHelper& reader) {
    std::map<std::string, std::set<long long>> dates;
    std::map<std::string, std::string> files;
    const auto seconds = [](Date date) {
        return static_cast<long long>(std::floor(date.timeIntervalSince1970()));
    };
    if (auto* masters = dynamic_cast<HasMasters*>(&reader))
        for (const auto& master : masters->masters(CancellationRef())) {
            if (!master)
                continue;
            const std::string name = master->originalFileName().value_or(master->fileName().value_or(""));
            files[master->uuid()] = name;
            dates[name];
            if (const auto date = master->captureDate())
                dates[name].insert(seconds(*date));
        }
    if (auto* versions = dynamic_cast<HasVersions*>(&reader))
        for (const auto& version : versions->versions(CancellationRef()))
            if (version && version->masterUuid() && files.count(*version->masterUuid()))
                if (const auto date = version->captureDate())
                    dates[files.at(*version->masterUuid())].insert(seconds(*date));
    return dates;
}

// The rows of the report that say a date cannot be one, by the object they name.
std::map<std::string, std::string> dateRows(const CatalogCreatorResult& result) {
    std::map<std::string, std::string> rows;
    if (const auto* issues = result.issues(CatalogCreatorIssueCategory::catalogContent))
        for (const auto& [sub, objects] : *issues)
            if (sub.text().find("cannot be a date") != std::string::npos)
                for (const auto& object : objects)
                    rows[object.name()] += sub.text();
    return rows;
}

class WrittenDatesThroughTheWriters : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        library = datedLegacyLibrary(folder);
    }
    TestFolder folder;
    fs::path library;
};

TEST_F(WrittenDatesThroughTheWriters, EveryWriterTakesTheNextDateThatCanBeOneAndNamesThePhoto) {
    const long long tulips =
        static_cast<long long>(kTulipsDate + Date::timeIntervalBetween1970AndReferenceDate);
    const long long plain =
        static_cast<long long>(kPlainDate + Date::timeIntervalBetween1970AndReferenceDate);
    const std::string notADay = written_dates::dayText(Date::sinceReferenceDate(kNotADate));
    const std::string tulipsDay = written_dates::dayText(Date::sinceReferenceDate(kTulipsDate));
    for (const auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        auto source = loadLegacyReader(library);
        ASSERT_TRUE(source);
        const fs::path out = folder.path() / ("out-" + std::string(writer.name));
        fs::create_directories(out);
        auto options = writer.options(out);
        options.adjustDevelopSettingsUsingML = false;
        options.folderLayout = FolderLayoutType::YearMonthDay;
        auto made = makeCatalogCreator(options);
        ASSERT_TRUE(made) << writer.name;
        const std::shared_ptr<CatalogCreator> creator = made.value();
        ExportRun run;
        const auto startedAt = static_cast<long long>(std::floor(Date::now().timeIntervalSince1970()));
        {
            ScopedMainQueue mainQueue;
            auto coordinator = ConversionCoordinator::make(source, creator);
            run = prepareAndExport(*coordinator, *mainQueue.executor);
        }
        const auto endedAt = static_cast<long long>(std::ceil(Date::now().timeIntervalSince1970()));
        source.reset();
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        const CatalogCreatorResult& result = *run.result;
        EXPECT_EQ(result.masterCount().actual, 3) << result.description();
        EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u)
            << result.csvReport();

        // One row per photo whose date was left out: Tulips only where the version's date comes first.
        std::map<std::string, std::string> expected{
            {"Broken.jpg", "The date " + notADay + " cannot be a date; no date was written"}};
        if (writer.writesVersionDates)
            expected["Tulips.jpg"] =
                "The date " + notADay + " cannot be a date; " + tulipsDay + " was written instead";
        EXPECT_EQ(dateRows(result), expected) << result.csvReport();

        // Read back: Tulips has its master's date, Broken none (or, in Photos, the time it was added),
        // Plain its own; no folder is named after a year that cannot be one.
        ASSERT_TRUE(creator->openableURL());
        std::shared_ptr<CatalogHelper> written;
        if (options.catalogType == CatalogType::Luminar4 || options.catalogType == CatalogType::LuminarAI) {
            auto* database = dynamic_cast<DatabaseDestinationCreator*>(creator.get());
            ASSERT_TRUE(database && database->databaseURL());
            written = LuminarCatalogHelper::make(*database->databaseURL(), {});
        } else {
            written = CatalogHelperFactory::getCatalogHelper(creator->openableURL()->string(), {});
        }
        ASSERT_TRUE(written && written->Load());
        auto dates = datesByFile(*written);
        if (writer.readsNoDateAsTheAddedOne) {
            auto& added = dates["Broken.jpg"];
            EXPECT_LE(added.size(), 1u);
            for (const long long seconds : added) {
                EXPECT_GE(seconds, startedAt);
                EXPECT_LE(seconds, endedAt);
            }
            added.clear();
        }
        EXPECT_EQ(dates, (std::map<std::string, std::set<long long>>{
                             {"Broken.jpg", {}}, {"Plain.jpg", {plain}}, {"Tulips.jpg", {tulips}}}));
        for (const auto& entry : fs::recursive_directory_iterator(out))
            EXPECT_EQ(entry.path().filename().string().find("3914"), std::string::npos) << entry.path();
    }
}

TEST_F(WrittenDatesThroughTheWriters, AFolderTreeFilesAPhotoWithoutADateAsUndated) {
    auto source = loadLegacyReader(library);
    ASSERT_TRUE(source);
    const fs::path out = folder.path() / "tree";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth);
    auto creator = FoldersCatalogCreator::make(options);
    ExportRun run;
    {
        ScopedMainQueue mainQueue;
        auto coordinator = ConversionCoordinator::make(source, creator);
        run = prepareAndExport(*coordinator, *mainQueue.executor);
    }
    ASSERT_TRUE(run.completed) << run.failure;
    std::map<std::string, std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file() && entry.path().extension() == ".jpg")
            folders[entry.path().filename().string()] =
                fs::relative(entry.path().parent_path(), out).string();
    const std::string masters = fs::path(folders["Plain.jpg"]).parent_path().parent_path().string();
    EXPECT_EQ(folders, (std::map<std::string, std::string>{{"Broken.jpg", masters + "/???"},
                                                           {"Plain.jpg", masters + "/2018/10"},
                                                           {"Tulips.jpg", masters + "/2019/7"}}));
    const auto report = run.result->csvReport();
    EXPECT_NE(report.find("Broken.jpg\tThe date 3914190-11-26 cannot be a date; no date was written"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Plain.jpg\tThe date"), std::string::npos) << report;
}

} // namespace
} // namespace quor
