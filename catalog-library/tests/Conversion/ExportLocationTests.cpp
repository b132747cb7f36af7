/*
 * Checks which folder, relative to the root of a run's destination, a photo is filed into under
 * the flat, project and capture-date layouts. A test asks one manager for the locations of several
 * masters in turn; the manager remembers the names it has filed, so an answer depends on the calls
 * before it and the order of the requests is part of each case. Folders the manager has to make go
 * through a callback that records their paths instead of creating anything on disk, which lets a
 * test tell a new folder from a reused one. The destination decides how folder names are spelled
 * and collects the renamings.
 */
#include "catalog-library/Catalogs/Conversion/Export/ExportLocation.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

namespace quor {
namespace {

// A photo cut down to the name, date and project that the managers are asked about. The uuid is
// the name, so two masters of one name share a uuid as well, and masters without a name all answer
// "-".
struct Master : public virtual MasterCatalogObject {
    std::optional<std::string> name;
    std::optional<Date> date;
    std::optional<std::string> project;
    std::string uuid() const override { return name.value_or("-"); }
    std::optional<std::string> fileName() const override { return name; }
    std::optional<Date> captureDate() const override { return date; }
    std::optional<std::string> projectName() const override { return project; }
};

Master master(std::optional<std::string> name, std::optional<Date> date = std::nullopt,
              std::optional<std::string> project = std::nullopt) {
    Master result;
    result.name = std::move(name);
    result.date = date;
    result.project = std::move(project);
    return result;
}

// The instant of noon UTC on a day: the same Gregorian day in every zone from -11 to +11.
Date noonUTC(int year, int month, int day) {
    // tm counts years from 1900 and months from 0, so 7 March 2021 is stored as 121, 2, 7. timegm
    // reads the fields as UTC; mktime would read them in the process's zone, which one of the
    // tests changes.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = 12;
    return Date::since1970(static_cast<double>(::timegm(&parts)));
}

// A run's destination in a test's own folder, whose disk takes the names `facts` say (this machine's
// disk's without them).
struct Destination {
    // Declared before `out`, so it is destroyed after it: the destination is gone before the
    // folder it lies in.
    testing::TestFolder folder;
    std::optional<testing::TestDestination> out;
    explicit Destination(std::optional<DiskFacts> facts = std::nullopt) {
        // The override is in force only while the TestDestination is being made and is cleared
        // right after, so the given facts do not reach destinations made later in the same
        // process.
        if (facts)
            setDiskFactsOverride([facts](const DiskFacts&, int) { return facts; });
        out.emplace(folder.path() / "out");
        setDiskFactsOverride(nullptr);
    }
    // Lets a test write `destination()` where a manager takes the shared run destination.
    std::shared_ptr<RunDestination> operator()() const { return out->destination; }
};

// Stands in for the code that makes folders: it notes each path in the order it is asked for and
// answers with a fresh entity and `true`, which the tests find again as entityIsNew. The callback
// holds `this`, so the recorder must stay in place and outlive the manager, which is why tests
// declare it first.
struct Recorder {
    std::vector<std::string> built;
    ExportLocationBuilding building() {
        return [this](const std::string& path) {
            built.push_back(path);
            return BuiltFolder{std::make_shared<CatalogEntity>(), true};
        };
    }
};

// Sets the process's time zone for one scope.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // The old value is copied into a string before setenv, since the pointer getenv returns
        // may not survive the change. tzset then makes the C library take up the new zone.
        if (const char* old = std::getenv("TZ"))
            _old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        // A variable that was not set before is removed again rather than set to an empty string,
        // which the C library would not treat as the same thing.
        if (_old)
            ::setenv("TZ", _old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set on entry.
    std::optional<std::string> _old;
};

TEST(ExportLocations, FlatFoldersNumberTheirSiblingsWhenANameRepeats) {
    const Destination destination;
    struct Case {
        std::optional<CatalogType> type;
        std::vector<std::string> paths; // of the first, second and third master of one name
    };
    // The first entry is the path of the root handed in. The Luminar types count that root as the
    // first version, so their first extra folder is #2, while the others start at 1.
    const std::vector<Case> cases = {
        {std::nullopt, {"", "1", "2"}},
        {CatalogType::Luminar4, {"", "Versions #2", "Versions #3"}},
        {CatalogType::Luminar3, {"", "Versions #2", "Versions #3"}},
        {CatalogType::CaptureOne, {"", "1", "2"}},
    };
    for (const auto& entry : cases) {
        Recorder recorder;
        FlatExportLocationManager manager(FlatExportLocationManagerStyle::Flat, entry.type,
                                          recorder.building(), destination());
        const auto root = std::make_shared<ExportLocation>("");
        const auto first = manager.location(master("IMG_1.JPG"), root, false);
        EXPECT_EQ(first.location, root);
        EXPECT_FALSE(first.isNew);
        EXPECT_FALSE(root->entityIsNew.has_value()) << "the default location is not touched";
        // Names compare lowercased: img_1.jpg collides with IMG_1.JPG.
        const auto second = manager.location(master("img_1.jpg"), root, false);
        const auto third = manager.location(master("Img_1.jpg"), root, false);
        ASSERT_TRUE(second.location && third.location);
        EXPECT_TRUE(second.isNew);
        EXPECT_TRUE(third.isNew);
        EXPECT_EQ(second.location->relativePath, entry.paths[1]);
        EXPECT_EQ(third.location->relativePath, entry.paths[2]);
        EXPECT_EQ(second.location->entityIsNew, std::optional<bool>(true));
        // The root came from the caller, so only the two numbered folders were asked of the
        // callback.
        EXPECT_EQ(recorder.built, (std::vector<std::string>{entry.paths[1], entry.paths[2]}));
        // Another name fills the group's first folder again; a repeated one the first folder free of it.
        EXPECT_EQ(manager.location(master("other.jpg"), root, false).location, root);
        const auto fourth = manager.location(master("IMG_2.jpg"), root, false);
        EXPECT_EQ(fourth.location, root);
        EXPECT_EQ(manager.location(master("img_2.JPG"), root, false).location, second.location);
        // Six masters ended up in three folders: the root and the two numbered ones. The repeated
        // IMG_2 reused the second folder instead of opening a fourth.
        EXPECT_EQ(manager.allLocations().size(), 3u);
    }
}

// Two names a Mac, or a disk that folds case and normal form, takes for one never share a folder, in
// any script: the second of each goes into the next folder of the group. Two projects whose names are
// one are one folder, under the name met first.
TEST(ExportLocations, NamesThatAreOneNeverShareAFolder) {
    const Destination destination;
    // Two literals are split before an E because a hex escape takes in every hex digit that
    // follows; unsplit, the letter would become part of the escape.
    const std::pair<std::string, std::string> twins[] = {
        {"\xC3\x89lodie.jpg", "\xC3\xA9lodie.jpg"},
        {"Caf\xC3\xA9.jpg", "Cafe\xCC\x81.jpg"},
        {"STRA\xE1\xBA\x9E"
         "E.jpg",
         "stra\xC3\x9F"
         "e.JPG"},
        {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1.jpg", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1.jpg"},
    };
    Recorder recorder;
    FlatExportLocationManager manager(FlatExportLocationManagerStyle::Flat, std::nullopt, recorder.building(),
                                      destination());
    const auto root = std::make_shared<ExportLocation>("");
    // One manager serves all the pairs. The names of one pair differ from those of the others, so
    // each first name still fits in the root and each second one in the same folder "1".
    for (const auto& [first, second] : twins) {
        SCOPED_TRACE(second);
        EXPECT_EQ(manager.location(master(first), root, false).location, root);
        const auto apart = manager.location(master(second), root, false).location;
        ASSERT_TRUE(apart);
        EXPECT_EQ(apart->relativePath, "1");
    }

    Recorder projects;
    FlatExportLocationManager byProject(FlatExportLocationManagerStyle::Project, std::nullopt,
                                        projects.building(), destination());
    const auto wedding =
        byProject.location(master("a.jpg", std::nullopt, "Wedding"), nullptr, false).location;
    EXPECT_EQ(byProject.location(master("b.jpg", std::nullopt, "wedding"), nullptr, false).location, wedding);
    // A.jpg repeats a.jpg within the project, so it is numbered below the group's folder, which
    // keeps the spelling "Wedding" although this master says "WEDDING".
    EXPECT_EQ(
        byProject.location(master("A.jpg", std::nullopt, "WEDDING"), nullptr, false).location->relativePath,
        "Wedding/1");
    EXPECT_EQ(projects.built, (std::vector<std::string>{"Wedding", "Wedding/1"}));
}

// The layouts' folders are named as the destination's disk takes them: on a disk of Windows a
// project's "?" and the undated photos' "???" change, each folder's change one row of the report
// however many photos go into it.
TEST(ExportLocations, FoldersTakeTheNamesTheDiskTakesEachChangeNotedOnce) {
    setLocalizationTable({});
    DiskFacts exfat;
    exfat.formatName = "exFAT";
    exfat.windowsNames = true;
    CatalogCreatorResult result(4, 4, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    const Destination destination(exfat);
    Recorder recorder;
    CaptureDateExportLocationManager manager(CaptureDateExportLocationManagerStyle::ProjectYearMonth,
                                             std::nullopt, recorder.building(), destination());
    const Date march7 = noonUTC(2021, 3, 7);
    EXPECT_EQ(manager.location(master("a.jpg", march7, "Trip?"), nullptr, false).location->relativePath,
              "Trip_/2021/3");
    EXPECT_EQ(manager.location(master("b.jpg", march7, "Trip?"), nullptr, false).location->relativePath,
              "Trip_/2021/3");
    EXPECT_EQ(manager.location(master("c.jpg", std::nullopt, "Trip?"), nullptr, false).location->relativePath,
              "Undated");
    EXPECT_EQ(manager.location(master("d.jpg"), nullptr, false).location->relativePath, "Undated");
    // The manager was given only the destination, never the result, so the renamings wait in the
    // destination and have to be handed over after the last location call.
    destination()->noteFolderRows(result);
    std::map<std::string, std::vector<std::string>> rows;
    // The issues are grouped by kind; this turns them round to list the texts under each folder's
    // original name, so a change noted twice would show up as two texts.
    for (const auto& [kind, objects] : *result.issues(CatalogCreatorIssueCategory::catalogContent))
        for (const auto& object : objects)
            rows[object.name()].push_back(kind.text());
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["Trip?"], std::vector<std::string>{destination_names::renamedText(
                                 "Trip?", "Trip_", "exFAT", NameRefusal::character)});
    EXPECT_EQ(rows["???"].size(), 1u);
}

TEST(ExportLocations, WithoutDefaultTheRootIsBuiltAndCollisionsMayShareIt) {
    const Destination destination;
    Recorder recorder;
    FlatExportLocationManager manager(FlatExportLocationManagerStyle::Flat, std::nullopt, recorder.building(),
                                      destination());
    // With no default location the manager has to build the root itself, so the first answer is
    // new and has the empty path.
    const auto first = manager.location(master("a.jpg"), nullptr, false);
    ASSERT_TRUE(first.location);
    EXPECT_TRUE(first.isNew);
    EXPECT_EQ(first.location->relativePath, "");
    // The last argument lets a repeated name share the folder. A.JPG collides with a.jpg each
    // time, yet the same location comes back and nothing more is built.
    for (int i = 0; i < 3; ++i) {
        const auto again = manager.location(master("A.JPG"), nullptr, true);
        EXPECT_EQ(again.location, first.location);
        EXPECT_FALSE(again.isNew);
    }
    EXPECT_EQ(recorder.built, std::vector<std::string>{""});
}

TEST(ExportLocations, ProjectsGroupByTheirCleanedName) {
    const Destination destination;
    Recorder recorder;
    FlatExportLocationManager manager(FlatExportLocationManagerStyle::Project, std::nullopt,
                                      recorder.building(), destination());
    EXPECT_EQ(manager.location(master("a.jpg", std::nullopt, "Trip"), nullptr, false).location->relativePath,
              "Trip");
    EXPECT_EQ(manager.location(master("a.jpg", std::nullopt, "Trip"), nullptr, false).location->relativePath,
              "Trip/1");
    // Names are compared within one project's folder only: this third a.jpg opens the group for
    // masters without a project and gets no number.
    EXPECT_EQ(manager.location(master("a.jpg"), nullptr, false).location->relativePath, "Untitled Project");
    // A project name cannot lead out of the writer's root nor add folders of its own.
    for (const std::string hostile : {"../../etc", "a/b", "..", "/abs"}) {
        // Each of these files an x.jpg, so two names cleaned to the same folder would collide and
        // yield a path ending in "/1", which the slash check below would catch as well.
        const auto answer = manager.location(master("x.jpg", std::nullopt, hostile), nullptr, false);
        ASSERT_TRUE(answer.location);
        const std::string& path = answer.location->relativePath;
        EXPECT_EQ(path.find('/'), std::string::npos) << hostile << " -> " << path;
        EXPECT_NE(path, "..");
        EXPECT_NE(path, ".");
        EXPECT_FALSE(path.empty());
    }
}

TEST(ExportLocations, CaptureDateStylesGiveTheirPaths) {
    const Destination destination;
    using Style = CaptureDateExportLocationManagerStyle;
    const Date march7 = noonUTC(2021, 3, 7);
    struct Case {
        Style style;
        std::optional<std::string> project;
        std::string path;
    };
    // Nested months and days are written without padding, as in 2021/3/7, but the joined day
    // folder is padded, as in 2021-03-07. A missing project drops its level from the dated styles,
    // while the Project style falls back to "Default".
    const std::vector<Case> cases = {
        {Style::Year, std::nullopt, "2021"},
        {Style::YearMonth, "Trip", "2021/3"},
        {Style::YearMonthDay, std::nullopt, "2021/3/7"},
        {Style::ProjectYearMonth, "Trip", "Trip/2021/3"},
        {Style::ProjectYearMonth, std::nullopt, "2021/3"},
        {Style::ProjectYearMonthDay, "Trip", "Trip/2021/3/7"},
        {Style::ProjectYearMonthDay, std::nullopt, "2021/3/7"},
        {Style::Project, "Trip", "Trip"},
        {Style::Project, std::nullopt, "Default"},
        {Style::YearYearMonthDay, std::nullopt, "2021/2021-03-07"},
    };
    // Each style gets its own recorder and manager, so the a.jpg of one case cannot collide with
    // that of another.
    for (const auto& entry : cases) {
        Recorder recorder;
        CaptureDateExportLocationManager manager(entry.style, std::nullopt, recorder.building(),
                                                 destination());
        const auto root = std::make_shared<ExportLocation>("");
        const auto answer = manager.location(master("a.jpg", march7, entry.project), root, false);
        ASSERT_TRUE(answer.location);
        EXPECT_NE(answer.location, root) << "the default location is ignored";
        EXPECT_EQ(answer.location->relativePath, entry.path);
        EXPECT_EQ(
            manager.location(master("A.jpg", march7, entry.project), root, false).location->relativePath,
            entry.path + "/1");
        EXPECT_EQ(manager.location(master("a.jpg", std::nullopt, entry.project), root, false)
                      .location->relativePath,
                  "???");
        // Without a file name there is nothing to compare, and the answer has no location even
        // though the date is known.
        EXPECT_FALSE(manager.location(master(std::nullopt, march7), root, false).location);
    }
    // Without project ProjectYearMonth shares the YearMonth group: a second a.jpg is numbered.
    Recorder recorder;
    CaptureDateExportLocationManager manager(Style::ProjectYearMonth, CatalogType::Luminar4,
                                             recorder.building(), destination());
    manager.location(master("a.jpg", march7), nullptr, false);
    manager.location(master("a.jpg", march7, "Trip"), nullptr, false);
    EXPECT_EQ(manager.location(master("a.jpg", march7), nullptr, false).location->relativePath,
              "2021/3/Versions #2");
    // The a.jpg of "Trip" lies in a group of its own and uses up no number, so the third master
    // gets #2 and not #3.
    EXPECT_EQ(recorder.built, (std::vector<std::string>{"2021/3", "Trip/2021/3", "2021/3/Versions #2"}));
}

TEST(ExportLocations, CaptureDatesAreTheDayOfTheirWallClockOnEveryComputer) {
    const Destination destination;
    // A photo taken at 23:30 on 7 March 2021 by the photographer's clock (a wall clock read in UTC)
    // lies in the folder of the 7th whatever zone the converting computer is set to: west of
    // Greenwich, where its instant would read the 7th, and in Tokyo, where it would read the 8th.
    const Date late = noonUTC(2021, 3, 7).addingTimeInterval(11.5 * 3600);
    // Noon plus 11.5 hours is 23:30 UTC. That instant is 15:30 on the 7th in Los Angeles and 08:30
    // on the 8th in Tokyo, so a path built from local time would fail in the Tokyo case.
    const std::vector<std::pair<const char*, std::string>> zones = {
        {"America/Los_Angeles", "2021/2021-03-07"},
        {"Asia/Tokyo", "2021/2021-03-07"},
        {"UTC", "2021/2021-03-07"}};
    for (const auto& [zone, path] : zones) {
        // Declared first in the loop body, so the manager is destroyed while the zone is still
        // set, and the old zone is back before the next round.
        TimeZone scope(zone);
        Recorder recorder;
        CaptureDateExportLocationManager manager(CaptureDateExportLocationManagerStyle::YearYearMonthDay,
                                                 std::nullopt, recorder.building(), destination());
        EXPECT_EQ(manager.location(master("a.jpg", late), nullptr, false).location->relativePath, path)
            << zone;
    }
}

TEST(ExportLocations, TheLayoutPicksTheManager) {
    const Destination destination;
    Recorder recorder;
    const Date march7 = noonUTC(2021, 3, 7);
    using P = ProjectLayoutManager;
    // Every call makes a new manager, so the a.jpg asked for each time is never a repeat and the
    // bare path of the layout comes back.
    const auto path = [&](FolderLayoutType layout, ProjectLayoutManager project) {
        auto manager =
            makeExportLocationManager(layout, project, std::nullopt, recorder.building(), destination());
        return manager->location(master("a.jpg", march7), nullptr, false).location->relativePath;
    };
    EXPECT_EQ(path(FolderLayoutType::Flat, P::flat), "");
    EXPECT_EQ(path(FolderLayoutType::YearMonthDay, P::flat), "2021/3/7");
    // The Project layout is where the second argument shows: the flat manager names the folder for
    // a master without a project "Untitled Project", the capture-date manager "Default".
    EXPECT_EQ(path(FolderLayoutType::Project, P::flat), "Untitled Project");
    EXPECT_EQ(path(FolderLayoutType::Project, P::captureDate), "Default");
    EXPECT_EQ(path(FolderLayoutType::YearYearMonthDay, P::captureDate), "2021/2021-03-07");
}

} // namespace
} // namespace quor
