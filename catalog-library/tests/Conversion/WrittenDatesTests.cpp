// A date that cannot be a date (a legacy Photos library whose version stores 123456789012345 seconds,
// the year 3914190) is written by no writer: each takes the next date of its own order that can be one
// (the master's) or none, names the photo in one row of the report, and its catalog reads back without
// it. The rule's edges, judged as instants whatever zone a photo was taken in, the texts the report
// shows of what the source stores, then every writer on a small legacy library of our own making.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/WrittenDates.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ConversionDump.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "core/Dates/DateFormats.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// The cases below quote Unix times, while Date is also read and built from 2001
// (sinceReferenceDate). The two epochs lie 978307200 seconds apart, so a value passed to the wrong
// one is off by 31 years.
Date utc(double secondsSince1970) {
    return Date::since1970(secondsSince1970);
}

TEST(WrittenDates, TheYears1800To2200AreDatesAndNothingElseIs) {
    // The two accepted ends and their refused neighbours are one second apart: -5364662401 is
    // refused and -5364662400 taken, 7289654399 taken and 7289654400 refused. A change of the rule
    // by a single second at either end fails here.
    struct Case {
        const char* name;
        double since1970;
        bool plausible;
    };
    // NaN compares false with everything, so a rule phrased as "refuse what is below or above"
    // would let it through. The case pins that the rule has to be one a value must satisfy, not
    // one it must break.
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
    // Both forms of the rule are asked about the same value, so the yes-or-no answer and the one
    // that hands the date back cannot drift apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written_dates::isPlausible(utc(c.since1970)), c.plausible);
        EXPECT_EQ(written_dates::plausible(utc(c.since1970)).has_value(), c.plausible);
    }
    // An absent date stays absent: there is nothing to judge, and a caller may pass an optional on
    // without testing it first.
    EXPECT_FALSE(written_dates::plausible(std::nullopt));
}

TEST(WrittenDates, TheFirstDateThatCanBeOneIsWrittenAndTheFirstLeftOutIsNamed) {
    // bad lies far past the upper end and worse far before the lower one. When both stand in one
    // order, the text named shows which was met first.
    const Date bad = Date::sinceReferenceDate(123456789012345.0);
    const Date worse = utc(-1e12);
    const Date good = utc(1562271841.0);
    const Date later = utc(1600000000.0);
    // 1800-01-01T00:00:00Z taken four hours west of UTC, moved to the photographer's wall clock on a
    // machine at UTC; and 2201-01-01T00:00:00Z moved the same way, whose wall clock is still 2200.
    const Date edge = utc(-5364662400.0);
    const Date pastEdge = utc(7289654400.0);
    // A candidate carries the date to write, the instant to judge and the text of a value the
    // reader refused. Here the date is 1799-12-31T20:00:00, which would fail if judged itself, but
    // its instant is exactly the first one allowed, so the date has to be written.
    const written_dates::Candidate westOfEdge(edge.addingTimeInterval(-14400), edge, std::nullopt);
    // The opposite trap: the moved date is 2200-12-31T20:00:00 and looks fine, yet its instant is
    // one second past the last one allowed. It is refused, and the report shows the day of the
    // instant, 2201-01-01, not that of the moved date.
    const written_dates::Candidate westOfPastEdge(pastEdge.addingTimeInterval(-14400), pastEdge,
                                                  std::nullopt);
    // No date but a text: the source held something the reader could not take. That differs from a
    // plain std::nullopt candidate, which means the source held nothing and leaves no trace in the
    // choice.
    const written_dates::Candidate damaged(std::nullopt, std::nullopt, std::string("'NaN'"));
    const written_dates::Candidate damagedWithStandIn(good, good, std::string("'NaN'"));
    using Choice = written_dates::Choice;
    using Candidates = std::vector<written_dates::Candidate>;
    // expected holds the pair a choice consists of: the date written, if there is one, and the
    // text of the first value left out, if there was one. The two are independent, so all four
    // combinations occur in the table.
    struct Case {
        const char* name;
        Candidates candidates;
        Choice expected;
    };
    const std::string badDay = capture_dates::instantText(bad);
    const Case cases[] = {
        {"no date at all", {std::nullopt, std::nullopt}, {}},
        {"a date", {good, later}, {good, std::nullopt}},
        {"an absent one is passed over without a word", {std::nullopt, good}, {good, std::nullopt}},
        {"one that cannot be a date gives way", {bad, good}, {good, badDay}},
        {"none of them can be a date", {bad, worse}, {std::nullopt, badDay}},
        {"the order decides", {good, bad}, {good, std::nullopt}},
        {"the instant is judged, the moved date written",
         {westOfEdge, good},
         {westOfEdge.date, std::nullopt}},
        {"a moved date whose instant is past the rule", {westOfPastEdge, good}, {good, "2201-01-01"}},
        {"a value the reader left out is named", {damaged, good}, {good, "'NaN'"}},
        {"and named before the reader's own stand-in", {damagedWithStandIn, later}, {good, "'NaN'"}},
        {"the first value left out is the one named", {bad, damaged}, {std::nullopt, badDay}},
    };
    // All rows hold exactly two candidates, which lets the loop feed them both as one list and one
    // after the other. A row with a third would have it ignored, hence the assertion on the size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.candidates.size(), 2u);
        const Choice choice = written_dates::firstPlausible({c.candidates[0], c.candidates[1]});
        EXPECT_EQ(choice.written, c.expected.written);
        EXPECT_EQ(choice.skipped, c.expected.skipped);
        // The same order taken one candidate at a time.
        Choice stepwise = written_dates::firstPlausible({c.candidates[0]});
        // orElse must change only what is still open. After {bad} the choice is no date and
        // 3914190-11-26; adding worse keeps that text instead of replacing it. After {good} with
        // nothing skipped, adding bad changes nothing, because a date that was not needed is not
        // reported.
        written_dates::orElse(stepwise, c.candidates[1]);
        EXPECT_EQ(stepwise, choice);
    }
}

TEST(WrittenDates, TheReportNamesThePhotoOnceWithTheValueStoredAndTheDayWritten) {
    // With an empty table the messages come out in the English they are written in, which the
    // strings searched for below quote word for word.
    setLocalizationTable({});
    // Noon in UTC: the same day in every zone a test machine keeps.
    const double noon = 43200.0;
    // 18081 days of 86400 seconds after 1970 is midnight at the start of 2019-07-04 in UTC, and
    // 62091 days before 1970 is midnight of 1800-01-01. Half a day earlier than the latter is noon
    // on 1799-12-31.
    EXPECT_EQ(written_dates::dayText(utc(18081.0 * 86400.0 + noon)), "2019-07-04");
    EXPECT_EQ(written_dates::dayText(utc(-62091.0 * 86400.0 - noon)), "1799-12-31");

    const Date good = utc(18081.0 * 86400.0 + noon);
    CatalogCreatorResult result(2, 2, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    using Proxy = CatalogObjectProxy;
    written_dates::noteSkippedDate(result, Proxy::named(Proxy::Kind::master, "Tulips.jpg"),
                                   {good, "3914190-11-26"});
    // Without a date to write the row ends in "no date was written". The skipped text is put in as
    // it was passed, quotes included, so a text from the source stays distinguishable from a day
    // worked out from a number.
    written_dates::noteSkippedDate(result, Proxy::named(Proxy::Kind::master, "Broken.jpg"),
                                   {std::nullopt, "'NaN'"});
    // Nothing was skipped here, so the call must leave the result untouched. That lets a writer
    // call it for any photo without testing the choice first.
    written_dates::noteSkippedDate(result, Proxy::named(Proxy::Kind::master, "Plain.jpg"),
                                   {good, std::nullopt});
    const std::string report = result.csvReport();
    EXPECT_NE(
        report.find("Tulips.jpg\tThe date 3914190-11-26 cannot be a date; 2019-07-04 was written instead"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("Broken.jpg\tThe date 'NaN' cannot be a date; no date was written"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Plain.jpg"), std::string::npos) << report;
    // Three calls, two rows: the count confirms that Plain left no row under another name or
    // wording either.
    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::catalogContent).second, 2u);
}

// ---------------------------------------------------------------- the rule where a value is read

TEST(CaptureDates, AStoredValueThatIsNoDateIsShownAsTheSourceStoresIt) {
    // The expected days are UTC days. 123456789012345 seconds after 2001 falls at 23:25:45 on
    // 3914190-11-26, so a reading even one hour east would show the 27th; the noon value of the
    // same day would not reveal that.
    const double noon = 43200.0;
    // Years are shown with at least four digits and counted with a year 0, the one before it being
    // -0001. What no calendar can express falls back to the bare number of seconds since 2001; at
    // 1e300 the shift between the epochs is lost in rounding, so the number is the same from
    // either.
    const struct {
        const char* name;
        Date instant;
        std::string text;
    } instants[] = {
        {"the year 3914190", utc(1428909343.0 * 86400.0 + noon), "3914190-11-26"},
        {"an image date of 123456789012345 s since 2001", Date::sinceReferenceDate(123456789012345.0),
         "3914190-11-26"},
        {"1601, the start of another epoch", utc(-11644473600.0), "1601-01-01"},
        {"the year 0", utc(-62167219200.0), "0000-01-01"},
        {"the year before it", utc(-62167219200.0 - 86400.0), "-0001-12-31"},
        {"the first instant past the rule", utc(7289654400.0), "2201-01-01"},
        {"just before the rule", utc(-5364662401.0), "1799-12-31"},
        {"beyond any calendar", utc(1e300), fmt::format("{}", utc(1e300).timeIntervalSinceReferenceDate())},
        {"not a number", utc(std::numeric_limits<double>::quiet_NaN()), "nan"},
    };
    for (const auto& c : instants) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(capture_dates::instantText(c.instant), c.text);
    }
    // The quotes mark a text taken from the source. They also keep an empty value visible in the
    // report, as '' where there would otherwise be a gap in the sentence.
    EXPECT_EQ(capture_dates::storedText("NaN"), "'NaN'");
    EXPECT_EQ(capture_dates::storedText(""), "''");
    // A long text is cut at a character's start, never inside one.
    const std::string accents(30, 'a');
    // Thirty one-byte letters and six two-byte accents make 42 bytes in UTF-8. What stays is 30 +
    // 5 x 2 = 40 bytes, five whole accents, and the ellipsis that marks the cut stands inside the
    // closing quote.
    EXPECT_EQ(capture_dates::storedText(accents + "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
              "'" + accents + "\u00e9\u00e9\u00e9\u00e9\u00e9\u2026'");
}

// A scope in which the date library's current zone is `zone`.
class ScopedZone {
public:
    // The default zone is shared by the whole process, so the old one is fetched before it is
    // replaced. ICU answers an identifier it does not know with a zone at GMT, not with null: a
    // misspelt name here would quietly run the test in UTC.
    explicit ScopedZone(const char* zone) : _saved(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    }
    // adoptDefault takes ownership of the zone it is given. release() hands it over; passing get()
    // would leave two owners, and the zone would be deleted twice. Since this is a destructor, the
    // zone is put back also when an ASSERT leaves the test early.
    ~ScopedZone() { icu::TimeZone::adoptDefault(_saved.release()); }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::unique_ptr<icu::TimeZone> _saved;
};

TEST(CaptureDates, TheEdgesAreInstantsWhateverZoneThePhotoWasTakenIn) {
    const Date first = utc(-5364662400.0);   // 1800-01-01T00:00:00Z
    const Date last = utc(7289654399.0);     // 2200-12-31T23:59:59Z
    const Date pastLast = utc(7289654400.0); // 2201-01-01T00:00:00Z
    // kept says whether the instant passes the rule. The first and last instants are kept on both
    // sides of UTC although two of their wall clocks fall in 1799 and 2201, and the instant past
    // the end is refused although four hours west it is still 2200.
    struct Case {
        const char* name;
        Date instant;
        const char* zone;
        bool kept;
        // The photographer's wall clock, the date's UTC fields.
        const char* wallClock;
    };
    const Case cases[] = {
        {"the first instant, west", first, "GMT-0400", true, "1799-12-31T20:00:00"},
        {"the first instant, east", first, "GMT+0400", true, "1800-01-01T04:00:00"},
        {"the last instant, west", last, "GMT-0400", true, "2200-12-31T19:59:59"},
        {"the last instant, east", last, "GMT+0400", true, "2201-01-01T03:59:59"},
        {"past the last, west", pastLast, "GMT-0400", false, ""},
        {"past the last, east", pastLast, "GMT+0400", false, ""},
        {"a named zone in summer time", utc(1562271841.0), "America/New_York", true, "2019-07-04T16:24:01"},
        {"a zone no library names keeps the instant", utc(1562271841.0), "Nowhere/Else", true,
         "2019-07-04T20:24:01"},
    };
    // The results must not depend on the zone of the machine, so the whole table is run in UTC and
    // in one zone west of the date line and one close to it, which differ from UTC by different
    // amounts.
    for (const char* machine : {"UTC", "Europe/Paris", "Pacific/Auckland"}) {
        ScopedZone here(machine);
        // Created after the zone is switched, so nothing it keeps can stem from the previous
        // machine zone. It serves all cases of one round, which name GMT-0400 and GMT+0400 three
        // times each with different instants.
        capture_dates::CaptureZones zones;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(machine) + ": " + c.name);
            const auto read = zones.read(c.instant, std::string(c.zone));
            ASSERT_EQ(read.date.has_value(), c.kept);
            if (!c.kept) {
                // Both refused cases give the same text, because the day shown is that of the
                // instant in UTC. In the western case the photographer's own clock still read
                // 2200-12-31.
                EXPECT_EQ(read.damaged, "2201-01-01");
                continue;
            }
            EXPECT_FALSE(read.damaged);
            // The move to the wall clock must be reversible: the date read is shifted by the
            // zone's offset, and instant() has to give back exactly what the source stored. The
            // rule and the report depend on that value.
            EXPECT_EQ(read.instant(), c.instant);
            // Read in UTC, whatever the machine's zone, the date is the photographer's clock; an unknown
            // zone is read in UTC.
            EXPECT_EQ(CatalogSignature::iso8601Text(*read.date).substr(0, 19), c.wallClock);
            // The three parts of a reading make up a candidate. What comes out is the moved date,
            // so 1799-12-31T20:00:00 passes the writers' rule too instead of being refused a
            // second time.
            EXPECT_EQ(written_dates::firstPlausible({{read.date, read.instant(), read.damaged}}).written,
                      read.date);
            // The one-off reading agrees with the kept zones, which name a zone they do not know of.
            const auto offset = capture_dates::zoneOffset(c.zone, c.instant);
            auto oneOff = capture_dates::readInstant(c.instant, offset);
            // readInstant is given an offset and no name, so it cannot tell which zone went
            // unused. The name is filled in by hand before the two readings are compared as
            // wholes, otherwise Nowhere/Else would differ in that field alone.
            if (!offset)
                oneOff.unusedZone = capture_dates::zoneNameText(c.zone);
            EXPECT_EQ(oneOff, read);
        }
    }
}

// ---------------------------------------------------------------- through the writers

// Seconds since 2001, as the library stores them.
constexpr double kTulipsDate = 583964641;     // 2019-07-04T20:24:01Z
constexpr double kNotADate = 123456789012345; // the year 3914190
constexpr double kPlainDate = 561129492;      // 2018-10-13T13:18:12Z

// A legacy library with three masters, each with its file and one version: Tulips, whose version's date
// cannot be a date (its master's can); Broken, neither of whose dates can; Plain, whose dates are dates.
fs::path datedLegacyLibrary(const TestFolder& folder) {
    // The builder makes ordinary rows, and the dates are then set by SQL so that any number can be
    // stored, whether or not it can be a date.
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
        // The master and its version share the same modelId, so photo.id selects the right row in
        // either table. The version is tied to its master by the uuid.
        builder.addMaster(photo.id, photo.uuid, photo.path);
        builder.addVersion(photo.id, std::string("v-") + photo.uuid, photo.id, photo.uuid);
        builder.db().execute("UPDATE RKMaster SET imageDate = ? WHERE modelId = ?",
                             {photo.masterDate, photo.id});
        builder.db().execute("UPDATE RKVersion SET imageDate = ? WHERE modelId = ?",
                             {photo.versionDate, photo.id});
        const fs::path file = builder.library() / "Masters" / photo.path;
        fs::create_directories(file.parent_path());
        // A real JPEG is put where the master's path points, so a conversion finds a file to refer
        // to or copy. EXPECT is used because the ASSERT macros need a function that returns void.
        EXPECT_TRUE(CGImage::blank(64, 48)->writeJPEG(file.string(), false, false, 0.8));
    }
    const auto library = builder.library();
    // The builder's connection is closed before the path is handed out, so a reader opens a
    // finished database and not one still being written.
    builder.close();
    return library;
}

struct Writer {
    const char* name;
    // A function instead of ready options: the output folder differs with the test and the round,
    // and the options are built once it is known.
    std::function<CatalogCreatorOptions(const fs::path& out)> options;
    // Whether the catalog read back gives a photo written without a date the time it was added (the
    // conversion's), as Photos does.
    bool readsNoDateAsTheAddedOne = false;
};

// Lightroom has to stay first: the test on a Lightroom catalog drops the first entry, as a catalog
// is not converted to its own kind there. All entries write a database; the folder tree is left
// out because the checks on databaseURL() would fail for it.
std::vector<Writer> writers() {
    const auto luminar = [](LuminarAppVersion version) {
        // The version is captured by value because the inner function outlives this call; a
        // reference would point to a parameter that is gone by the time the options are built.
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
         }},
        {"Capture One",
         [](const fs::path& out) {
             return CaptureOneCatalogCreatorOptions::make("Converted", CaptureOneLibraryVersion::v16,
                                                          out.string());
         }},
        {"Luminar 4", luminar(LuminarAppVersion::luminar4)},
        {"Luminar AI", luminar(LuminarAppVersion::luminarAI)},
        {"Photos",
         [](const fs::path& out) {
             return NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
         },
         true},
    };
}

// Every date the written catalog reads back with, masters' and versions', by the master's file name.
std::map<std::string, std::set<long long>> datesByFile(CatalogHelper& reader) {
    // A set per file: a master and its version that agree collapse to one value, so a second
    // element in a set means that one of them was written with another date.
    std::map<std::string, std::set<long long>> dates;
    std::map<std::string, std::string> files;
    // Rounded down to whole seconds, also before 1970, where a plain cast would round up towards
    // zero. Fractions a catalog may bring in thus do not disturb the comparison.
    const auto seconds = [](Date date) {
        return static_cast<long long>(std::floor(date.timeIntervalSince1970()));
    };
    if (auto* masters = dynamic_cast<HasMasters*>(&reader))
        for (const auto& master : masters->masters(CancellationRef())) {
            if (!master)
                continue;
            // The name the photo was imported under comes first, since a catalog may keep the file
            // under another one. The current name is used when there is no original, and an empty
            // string when there is neither.
            const std::string name = master->originalFileName().value_or(master->fileName().value_or(""));
            files[master->uuid()] = name;
            // Looking the name up creates its entry. A photo without a date so appears with an
            // empty set, and can be told from a photo that is missing from the catalog.
            dates[name];
            if (const auto date = master->captureDate())
                dates[name].insert(seconds(*date));
        }
    // Masters are read first because a version is filed under its master's name. A version without
    // a master, or with one not seen above, is passed over, which also keeps files.at from
    // throwing.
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
    // The pointer is null when the result holds no issue of this category, and the map then stays
    // empty. Texts are appended, not assigned: a photo named in two rows gets both run together
    // and so fails the comparison with a single row.
    if (const auto* issues = result.issues(CatalogCreatorIssueCategory::catalogContent))
        for (const auto& [sub, objects] : *issues)
            if (sub.text().find("cannot be a date") != std::string::npos)
                for (const auto& object : objects)
                    rows[object.name()] += sub.text();
    return rows;
}

class WrittenDatesThroughTheWriters : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the tests do not share a library. The imaging
    // libraries are set up first because building the library encodes JPEG files.
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        library = datedLegacyLibrary(folder);
    }
    TestFolder folder;
    fs::path library;
};

TEST_F(WrittenDatesThroughTheWriters, EveryWriterTakesTheNextDateThatCanBeOneAndNamesThePhoto) {
    // The library counts from 2001 and the dates read back are compared from 1970: 583964641 +
    // 978307200 = 1562271841, which is 2019-07-04T20:24:01Z.
    const long long tulips =
        static_cast<long long>(kTulipsDate + Date::timeIntervalBetween1970AndReferenceDate);
    const long long plain =
        static_cast<long long>(kPlainDate + Date::timeIntervalBetween1970AndReferenceDate);
    const std::string notADay = capture_dates::instantText(Date::sinceReferenceDate(kNotADate));
    // Worked out and not spelled out, because dayText follows the machine's zone: 20:24:01 UTC on
    // 4 July is already 5 July far enough east.
    const std::string tulipsDay = written_dates::dayText(Date::sinceReferenceDate(kTulipsDate));
    for (const auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        auto source = loadLegacyReader(library);
        ASSERT_TRUE(source);
        const fs::path out = folder.path() / ("out-" + std::string(writer.name));
        fs::create_directories(out);
        auto options = writer.options(out);
        options.adjustDevelopSettingsUsingML = false;
        // With folders named by year, month and day, a bad date that slipped through would also
        // surface as a folder name, which the search for 3914 at the end looks for.
        options.folderLayout = FolderLayoutType::YearMonthDay;
        auto made = makeCatalogCreator(options);
        ASSERT_TRUE(made) << writer.name;
        const std::shared_ptr<CatalogCreator> creator = made.value();
        ExportRun run;
        // Start is rounded down and end rounded up, giving a window of whole seconds around the
        // conversion. Without that, a date written in the first second and itself rounded down
        // could fall before the start.
        const auto startedAt = static_cast<long long>(std::floor(Date::now().timeIntervalSince1970()));
        {
            // The coordinator is declared after the queue and so is destroyed before it. Both are
            // gone at the end of this block, before the written catalog is opened for reading.
            ScopedMainQueue mainQueue;
            auto coordinator = ConversionCoordinator::make(source, creator);
            run = prepareAndExport(*coordinator, *mainQueue.executor);
        }
        const auto endedAt = static_cast<long long>(std::ceil(Date::now().timeIntervalSince1970()));
        source.reset();
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        const CatalogCreatorResult& result = *run.result;
        // Leaving out a date must not leave out its photo: all three masters arrive, and the bad
        // dates count as remarks on the content, not as failed tasks.
        EXPECT_EQ(result.masterCount().actual, 3) << result.description();
        EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u)
            << result.csvReport();

        // One row per photo whose date was left out, in every writer: each takes the version's date first.
        const std::map<std::string, std::string> expected{
            {"Broken.jpg", "The date " + notADay + " cannot be a date; no date was written"},
            {"Tulips.jpg",
             "The date " + notADay + " cannot be a date; " + tulipsDay + " was written instead"}};
        EXPECT_EQ(dateRows(result), expected) << result.csvReport();

        // Read back: Tulips has its master's date, Broken none (or, in Photos, the time it was added),
        // Plain its own; no folder is named after a year that cannot be one.
        ASSERT_TRUE(creator->openableURL());
        std::shared_ptr<CatalogHelper> written;
        // The Luminar catalogs are opened through their database with their own reader; the others
        // are recognised by the factory from the path a user would open.
        if (options.catalogType == CatalogType::Luminar4 || options.catalogType == CatalogType::LuminarAI) {
            auto* database = dynamic_cast<DatabaseDestinationCreator*>(creator.get());
            ASSERT_TRUE(database && database->databaseURL());
            written = LuminarCatalogHelper::make(*database->databaseURL(), {});
        } else {
            written = CatalogHelperFactory::getCatalogHelper(creator->openableURL()->string(), {});
        }
        ASSERT_TRUE(written && written->Load());
        auto dates = datesByFile(*written);
        // For Photos the time read back for Broken is checked against the window of the conversion
        // and then cleared, so that one expectation serves all writers.
        if (writer.readsNoDateAsTheAddedOne) {
            auto& added = dates["Broken.jpg"];
            EXPECT_LE(added.size(), 1u);
            for (const long long seconds : added) {
                EXPECT_GE(seconds, startedAt);
                EXPECT_LE(seconds, endedAt);
            }
            added.clear();
        }
        // Tulips has a single value although its version was stored with a bad date: the master's
        // date has taken its place, and no other date stands beside it.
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
    // Paths are kept relative to the output folder, so the expectation does not depend on where
    // the test folder lies.
    std::map<std::string, std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file() && entry.path().extension() == ".jpg")
            folders[entry.path().filename().string()] =
                fs::relative(entry.path().parent_path(), out).string();
    // Plain is filed under year and month, so two steps up from 2018/10 lead to the folder the
    // masters are in. Deriving it this way leaves its name out of the test.
    const std::string masters = fs::path(folders["Plain.jpg"]).parent_path().parent_path().string();
    // Months are written without a leading zero, 2019/7 and not 2019/07. Broken goes straight into
    // the folder for undated photos, with no year above it.
    EXPECT_EQ(folders, (std::map<std::string, std::string>{{"Broken.jpg", masters + "/???"},
                                                           {"Plain.jpg", masters + "/2018/10"},
                                                           {"Tulips.jpg", masters + "/2019/7"}}));
    const auto report = run.result->csvReport();
    EXPECT_NE(report.find("Broken.jpg\tThe date 3914190-11-26 cannot be a date; no date was written"),
              std::string::npos)
        << report;
    // The search includes the start of the message, so a row about Plain on another matter would
    // not fail the test.
    EXPECT_EQ(report.find("Plain.jpg\tThe date"), std::string::npos) << report;
}

// ---------------------------------------------------------------- a Photos library, every destination

// What a Photos library stores as the creation date of one asset, in the zone it names; whether the
// date rule keeps it (`named` is the value the report names when it does not).
struct StoredCreation {
    const char* file;
    // A raw database cell and not a number, because one asset stores the text NaN where a number
    // belongs. Code that takes the double out of it may be used for kept assets alone: std::get
    // throws on the text.
    DatabaseValue created;
    // Seconds to add to the instant to reach the photographer's clock, negative to the west:
    // -14400 is four hours west of UTC.
    std::optional<std::int32_t> offset;
    std::optional<std::string> named;
};

constexpr double kAddedDate = 585990835; // 2019-07-27T07:13:55Z, the date every asset was added
// The edges of the rule, counted from 2001 as the library stores its dates: -5364662400 -
// 978307200 = -6342969600 for the first and 7289654399 - 978307200 = 6311347199 for the last.
constexpr double kFirstInstant = -5364662400.0 - Date::timeIntervalBetween1970AndReferenceDate;
constexpr double kLastInstant = 7289654399.0 - Date::timeIntervalBetween1970AndReferenceDate;

// The edges come in pairs four hours west and east. FirstWest has a clock in 1799 and LastEast one
// in 2201, and both are kept; PastWest has a clock in 2200 and is refused. A rule applied to the
// clock instead of the instant would get all three wrong.
std::vector<StoredCreation> storedCreations() {
    return {
        {"Tulips.jpg", DatabaseValue(583964641.0), -14400, std::nullopt},
        {"Far.jpg", DatabaseValue(kNotADate), -14400, "3914190-11-26"},
        {"Huge.jpg", DatabaseValue(1e300), -14400, fmt::format("{}", 1e300)},
        {"NotANumber.jpg", DatabaseValue(std::string("NaN")), -14400, "'NaN'"},
        {"YearZero.jpg", DatabaseValue(-62167219200.0 - Date::timeIntervalBetween1970AndReferenceDate), 0,
         "0000-01-01"},
        {"Epoch1601.jpg", DatabaseValue(-11644473600.0 - Date::timeIntervalBetween1970AndReferenceDate), 0,
         "1601-01-01"},
        {"FirstWest.jpg", DatabaseValue(kFirstInstant), -14400, std::nullopt},
        {"FirstEast.jpg", DatabaseValue(kFirstInstant), 14400, std::nullopt},
        {"LastWest.jpg", DatabaseValue(kLastInstant), -14400, std::nullopt},
        {"LastEast.jpg", DatabaseValue(kLastInstant), 14400, std::nullopt},
        {"PastWest.jpg", DatabaseValue(kLastInstant + 1), -14400, "2201-01-01"},
        {"PastEast.jpg", DatabaseValue(kLastInstant + 1), 14400, "2201-01-01"},
    };
}

// The photographer's wall clock of a kept asset ("1799-12-31T20:00:00"), whatever zone runs the test.
std::string wallClock(const StoredCreation& asset) {
    // For Tulips 583964641 - 14400 gives 2019-07-04T16:24:01. The sum is shown in UTC, which makes
    // the shifted value read as the local clock.
    const double seconds = std::get<double>(asset.created.storage()) + asset.offset.value_or(0);
    return CatalogSignature::iso8601Text(Date::sinceReferenceDate(seconds)).substr(0, 19);
}

// The date a reader gives for a kept asset: the photographer's wall clock, read in UTC.
Date movedDate(const StoredCreation& asset) {
    return capture_dates::wallClockAt(Date::sinceReferenceDate(std::get<double>(asset.created.storage())),
                                      asset.offset.value_or(0));
}

fs::path storedCreationsLibrary(const TestFolder& folder) {
    PhotosLibraryBuilder builder(folder.path(), emptyPhotosLibrary(), PhotosNumbering::ventura, "Dated");
    int n = 0;
    // The position in the list gives the asset its uuid and the file name is the key the tests
    // look it up by, so both must stay unique when a case is added.
    for (const auto& asset : storedCreations()) {
        ++n;
        PhotosLibraryBuilder::Values attributes{{"ZORIGINALFILENAME", asset.file},
                                                {"ZORIGINALWIDTH", 48},
                                                {"ZORIGINALHEIGHT", 32},
                                                {"ZORIGINALORIENTATION", 1}};
        if (asset.offset)
            attributes.emplace_back("ZTIMEZONEOFFSET", *asset.offset);
        // All assets get the same valid added date. A reader or writer that fell back on it for a
        // damaged creation date would give a plausible answer, and the tests could tell it by this
        // one value.
        photosAsset(
            builder, photosTestUuid(n), "0", asset.file,
            {{"ZDATECREATED", asset.created}, {"ZADDEDDATE", kAddedDate}, {"ZWIDTH", 48}, {"ZHEIGHT", 32}},
            std::move(attributes));
        EXPECT_TRUE(writePlaceholderImage(builder.library() / "originals" / "0" / asset.file));
    }
    const auto library = builder.library();
    builder.close();
    return library;
}

// The stored capture date of every image of a written database, by the file's name.
std::map<std::string, DatabaseValue> writtenCaptureDates(CatalogType type, const fs::path& database) {
    // The cells are read by SQL and not through the catalog readers, which judge dates themselves
    // and could hide a bad value that was written.
    std::string sql;
    switch (type) {
    case CatalogType::Lightroom:
        sql = "SELECT f.baseName || '.' || f.extension, i.captureTime FROM Adobe_images i "
              "JOIN AgLibraryFile f ON f.id_local = i.rootFile";
        break;
    case CatalogType::CaptureOne:
        sql = "SELECT ZIMAGEFILENAME, ZEXP_DATE FROM ZIMAGE";
        break;
    case CatalogType::Luminar4:
    case CatalogType::LuminarAI:
        sql = "SELECT path_wide_ch, creation_date_int_64 FROM images";
        break;
    // Whatever is not named above is read by the schema of Photos. A folder tree has no database
    // at all, so callers must deal with it before they get here.
    default:
        sql = "SELECT aa.ZORIGINALFILENAME, a.ZDATECREATED FROM ZASSET a "
              "JOIN ZADDITIONALASSETATTRIBUTES aa ON aa.Z_PK = a.ZADDITIONALATTRIBUTES";
        break;
    }
    std::map<std::string, DatabaseValue> dates;
    Database db(database);
    // The value is kept as the cell it is, so NULL, a number and a text stay apart until text()
    // compares them.
    db.forEachRow(sql, {},
                  [&](const Row& row) { dates[row.get<std::string>(0)] = row.get<DatabaseValue>(1); });
    return dates;
}

// What each writer stores for a kept asset: the wall clock (Lightroom's local text, Capture One's
// seconds of the wall clock, Luminar's seconds or ticks of the wall clock), or the instant itself beside
// its zone (Photos' seconds since 2001).
DatabaseValue expectedCaptureDate(CatalogType type, const StoredCreation& asset) {
    // For Tulips: 583964641 - 14400 + 978307200 = 1562257441, the Unix time of 16:24:01 read as if
    // it were UTC. It is computed before the type is looked at, so the function must not be called
    // for an asset whose creation date is a text.
    const auto wallClockSeconds = static_cast<std::int64_t>(
        std::trunc(std::get<double>(asset.created.storage()) + asset.offset.value_or(0) +
                   Date::timeIntervalBetween1970AndReferenceDate));
    switch (type) {
    case CatalogType::Lightroom:
        return DatabaseValue(wallClock(asset));
    case CatalogType::CaptureOne:
        return DatabaseValue(std::get<double>(asset.created.storage()) + asset.offset.value_or(0) +
                             Date::timeIntervalBetween1970AndReferenceDate);
    case CatalogType::Luminar4:
        return DatabaseValue(wallClockSeconds);
    case CatalogType::LuminarAI:
        return DatabaseValue(luminar_dates::ticksOfUnixSeconds(wallClockSeconds));
    // Photos stores the zone separately, so the instant must arrive unshifted; adding the offset
    // here would count it twice.
    default:
        return asset.created;
    }
}

// A cell as a test compares it: NULL, the number, or the text.
std::string text(const DatabaseValue& value) {
    // Texts get quotes, so a stored text 0 gives '0' and does not pass for the number 0, which the
    // tests accept as "no date". Blobs all look alike here, so this is no way to compare two of
    // them.
    if (value.isNull())
        return "NULL";
    if (const auto* integer = std::get_if<std::int64_t>(&value.storage()))
        return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&value.storage()))
        return fmt::format("{}", *real);
    if (const auto* string = std::get_if<std::string>(&value.storage()))
        return "'" + *string + "'";
    return "a blob";
}

TEST(DamagedDatesOfAPhotosLibrary, AreNamedInEveryDestinationAndWrittenNowhereWhileTheEdgesAreKept) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    TestFolder folder;
    const auto library = storedCreationsLibrary(folder);
    const auto assets = storedCreations();

    // The reader: no creation date that cannot be one is replaced by the date the asset was added.
    {
        auto reader = loadPhotosReader(library);
        ASSERT_TRUE(reader);
        // Date and damaged text are kept together, since they exclude each other here: an asset
        // has either the moved date or the text the report will name.
        std::map<std::string, std::pair<std::optional<Date>, std::optional<std::string>>> read;
        for (const auto& master : reader->masters(CancellationRef()))
            read[*master->fileName()] = {master->captureDate(), master->damagedCaptureDate()};
        for (const auto& asset : assets) {
            SCOPED_TRACE(asset.file);
            ASSERT_TRUE(read.count(asset.file));
            EXPECT_EQ(read[asset.file].second, asset.named);
            if (asset.named)
                EXPECT_FALSE(read[asset.file].first);
            else
                EXPECT_EQ(read[asset.file].first, movedDate(asset));
        }
        // The range of the source leaves out what is not a date; it spans the wall clocks the masters
        // are read with (the first instant four hours west, the last four hours east).
        const auto info = reader->getInfo();
        // FirstWest and LastEast set the ends, at 1799-12-31T20:00:00 and 2201-01-01T03:59:59.
        // Judging these moved dates once more by the rule would wrongly drop both.
        EXPECT_EQ(info.startDate, Date::sinceReferenceDate(kFirstInstant - 14400));
        EXPECT_EQ(info.endDate, Date::sinceReferenceDate(kLastInstant + 14400));
    }

    auto destinations = writers();
    for (auto& writer : destinations) {
        SCOPED_TRACE(writer.name);
        // The source is opened anew for each writer and released after the run, so no conversion
        // sees state left by the one before.
        auto source = loadPhotosReader(library);
        ASSERT_TRUE(source);
        const fs::path out = folder.path() / ("out-" + std::string(writer.name));
        fs::create_directories(out);
        auto options = writer.options(out);
        options.adjustDevelopSettingsUsingML = false;
        auto made = makeCatalogCreator(options);
        ASSERT_TRUE(made);
        const std::shared_ptr<CatalogCreator> creator = made.value();
        ExportRun run;
        {
            ScopedMainQueue mainQueue;
            auto coordinator = ConversionCoordinator::make(source, creator);
            run = prepareAndExport(*coordinator, *mainQueue.executor);
        }
        source.reset();
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        EXPECT_EQ(run.result->masterCount().actual, static_cast<std::int64_t>(assets.size()));

        // One row per asset whose date cannot be one, naming the value the library stores.
        std::map<std::string, std::string> expectedRows;
        // No row may say that another date was written instead: the damaged creation date has
        // nothing to give way to, and the date the asset was added does not count as one.
        for (const auto& asset : assets)
            if (asset.named)
                expectedRows[asset.file] =
                    "The date " + *asset.named + " cannot be a date; no date was written";
        EXPECT_EQ(dateRows(*run.result), expectedRows) << run.result->csvReport();

        // Written: each kept date as the writer writes the photographer's time, and none of the others.
        auto* database = dynamic_cast<DatabaseDestinationCreator*>(creator.get());
        ASSERT_TRUE(database && database->databaseURL());
        const auto written = writtenCaptureDates(options.catalogType, *database->databaseURL());
        for (const auto& asset : assets) {
            SCOPED_TRACE(asset.file);
            ASSERT_TRUE(written.count(asset.file));
            const DatabaseValue& value = written.at(asset.file);
            // Three outcomes: a kept date is compared cell by cell; a date left out must not turn
            // into the added date in Photos; in the other catalogs it must be NULL or the number
            // 0.
            if (!asset.named) {
                EXPECT_EQ(text(value), text(expectedCaptureDate(options.catalogType, asset)));
            } else if (writer.readsNoDateAsTheAddedOne) {
                // Photos dates a photo without one by the conversion, never by when it was added.
                EXPECT_NE(text(value), text(DatabaseValue(kAddedDate)));
            } else {
                const bool none = value.isNull() || text(value) == "0";
                EXPECT_TRUE(none) << text(value);
            }
        }
        // Nor anywhere else in the catalog, its XMP included.
        const std::string dump = catalogDump(readCatalog(*database->databaseURL()), DumpMasks{});
        // 2201-01-01 cannot be among these marks although it is named for two refused assets:
        // LastEast is kept, and its wall clock falls on that very day.
        for (const char* mark : {"3914190", "1601-01-01", "0000-01-01"})
            EXPECT_EQ(dump.find(mark), std::string::npos) << mark;
    }
}

TEST(DamagedDatesOfAPhotosLibrary, AFolderTreeFilesTheEdgesByThePhotographersDayAndTheOthersAsUndated) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    TestFolder folder;
    const auto library = storedCreationsLibrary(folder);
    auto source = loadPhotosReader(library);
    ASSERT_TRUE(source);
    const fs::path out = folder.path() / "tree";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonthDay);
    // Sidecars are a second place where a date is written. They are gathered into one string below
    // and searched for the refused days.
    options.exportSidecarXMP = true;
    ExportRun run;
    {
        ScopedMainQueue mainQueue;
        auto coordinator = ConversionCoordinator::make(source, FoldersCatalogCreator::make(options));
        run = prepareAndExport(*coordinator, *mainQueue.executor);
    }
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    std::map<std::string, std::string> folders;
    std::string sidecars;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file())
            continue;
        if (entry.path().extension() == ".xmp") {
            std::ifstream in(entry.path());
            sidecars += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else if (entry.path().extension() == ".jpg") {
            folders[entry.path().filename().string()] = entry.path().parent_path().string();
        }
    }
    std::map<std::string, std::string> expectedRows;
    for (const auto& asset : storedCreations()) {
        SCOPED_TRACE(asset.file);
        ASSERT_TRUE(folders.count(asset.file));
        const std::string& where = folders.at(asset.file);
        if (asset.named) {
            expectedRows[asset.file] = "The date " + *asset.named + " cannot be a date; no date was written";
            EXPECT_TRUE(where.ends_with("/???")) << where;
            continue;
        }
        const std::string wall = wallClock(asset);
        // The folder names have no leading zeros, and std::stoi drops them: 2019-07-04 becomes
        // /2019/7/4. FirstWest is expected in /1799/12/31 and LastEast in /2201/1/1, the days on
        // the photographers' clocks.
        const std::string day = fmt::format("/{}/{}/{}", std::stoi(wall.substr(0, 4)),
                                            std::stoi(wall.substr(5, 2)), std::stoi(wall.substr(8, 2)));
        EXPECT_TRUE(where.ends_with(day)) << where << " for " << day;
    }
    EXPECT_EQ(dateRows(*run.result), expectedRows) << run.result->csvReport();
    // Without any sidecar text the searches below would find nothing and pass without having
    // checked anything, so the test stops here.
    ASSERT_FALSE(sidecars.empty());
    for (const char* mark : {"3914190", "1601-01-01", "0000-01-01"})
        EXPECT_EQ(sidecars.find(mark), std::string::npos) << mark;
}

// ---------------------------------------------------------------- a Lightroom catalog, every destination

// The real Lightroom 5 catalog with its masters, three of whose capture times are texts that are no
// dates; the fourth keeps its own.
struct DamagedCaptureTime {
    const char* file;
    // The id_local of the image in Adobe_images, by which the catalog is changed. The results are
    // looked up by file name, so the two must belong to the same photo.
    std::int64_t image;
    // The text to put in place of the capture time. Without one the row is left as it is and
    // serves as the photo whose date must survive.
    std::optional<std::string> stored;
};

const DamagedCaptureTime kDamagedCaptureTimes[] = {
    {"_MAX7667.NEF", 21, "NaN"},
    {"_MAX7674.NEF", 40, "3914190-06-01T12:00:00"},
    {"_MAX3047.jpg", 63, "1601-01-01T00:00:00"},
    {"_MAX3065.jpg", 78, std::nullopt},
};

fs::path damagedLightroomCatalog(const fs::path& folder) {
    const auto catalog = lightroom_test::copyRealCatalogWithMasters(folder);
    // The changes are made in the copy, and this connection closes when the function returns,
    // before a reader opens the catalog.
    Database db(catalog);
    for (const auto& image : kDamagedCaptureTimes)
        if (image.stored)
            db.execute("UPDATE Adobe_images SET captureTime = ? WHERE id_local = ?",
                       {*image.stored, image.image});
    return catalog;
}

TEST(DamagedDatesOfALightroomCatalog, AreNamedInEveryDestinationInBothCopyModesAndTheRangeKeepsItsEnds) {
    setLocalizationTable({});
    TestFolder folder;
    const auto catalog = damagedLightroomCatalog(folder.path());
    // The helper returns a value, so it can only note a failure; the callers assert on the reader
    // before they use it.
    const auto load = [&] {
        auto reader = CatalogHelperFactory::getCatalogHelper(catalog.string(), {});
        EXPECT_TRUE(reader && reader->Load());
        return reader;
    };
    // The one capture time that is a date is the whole range: a text that is no date sorts above every
    // real date and left the range without its end.
    {
        const auto reader = load();
        ASSERT_TRUE(reader);
        // Compared as texts, NaN and 3914190-... sort after 2013-... and 1601-... sorts before it,
        // so both ends of a range taken straight from the column would be wrong.
        const auto info = reader->getInfo();
        ASSERT_TRUE(info.startDate && info.endDate);
        EXPECT_EQ(info.startDate, info.endDate);
        EXPECT_EQ(CatalogSignature::iso8601Text(*info.endDate).substr(0, 19), "2013-09-08T07:06:00");
        const auto* timeline = dynamic_cast<const HasTimeline*>(reader.get());
        ASSERT_TRUE(timeline);
        EXPECT_EQ(timeline->getPhotoDates().size(), 1u);
    }
    std::map<std::string, std::string> expectedRows;
    // The catalog stores texts, so the report quotes them as they stand, even those shaped like a
    // date: the date '1601-01-01T00:00:00', not the bare day a number would give.
    for (const auto& image : kDamagedCaptureTimes)
        if (image.stored)
            expectedRows[image.file] =
                "The date '" + *image.stored + "' cannot be a date; no date was written";

    for (const bool copying : {false, true}) {
        // Every destination a Lightroom catalog is offered, which is every other one.
        auto destinations = writers();
        // Drops Lightroom, relying on it being the first entry of writers().
        destinations.erase(destinations.begin());
        destinations.push_back({"folder tree",
                                [](const fs::path& out) {
                                    return FoldersCatalogCreatorOptions::make("Export", out.string(),
                                                                              FolderLayoutType::YearMonth);
                                },
                                false});
        for (auto& writer : destinations) {
            SCOPED_TRACE(std::string(writer.name) + (copying ? ", copying" : ", referencing"));
            auto source = load();
            ASSERT_TRUE(source);
            // The folder name carries the copy mode as well as the writer, so the second round
            // does not write into the output of the first.
            const fs::path out =
                folder.path() / (std::string(writer.name) + (copying ? "-copied" : "-referenced"));
            fs::create_directories(out);
            auto options = writer.options(out);
            options.adjustDevelopSettingsUsingML = false;
            options.copyReferencedMasterFiles = copying;
            auto made = makeCatalogCreator(options);
            ASSERT_TRUE(made);
            const std::shared_ptr<CatalogCreator> creator = made.value();
            ExportRun run;
            // Counted from 2001 this time, since the window is compared with the raw cell of the
            // Photos database and not with a date read back from 1970.
            const auto startedAt = std::floor(Date::now().timeIntervalSinceReferenceDate());
            {
                ScopedMainQueue mainQueue;
                auto coordinator = ConversionCoordinator::make(source, creator);
                run = prepareAndExport(*coordinator, *mainQueue.executor);
            }
            const auto endedAt = std::ceil(Date::now().timeIntervalSinceReferenceDate());
            source.reset();
            ASSERT_TRUE(run.completed && run.result) << run.failure;
            const bool tree = options.catalogType == CatalogType::FileSystem;
            // A folder tree told not to copy referenced masters leaves them out, each with its own row.
            if (tree && !copying)
                continue;
            EXPECT_EQ(dateRows(*run.result), expectedRows) << run.result->csvReport();
            if (tree) {
                for (const auto& entry : fs::recursive_directory_iterator(out)) {
                    // Sidecars, texts and JSON files in the tree are not photos and are not looked
                    // up by name; everything else is expected to be a copied master.
                    if (!entry.is_regular_file() || entry.path().extension() == ".xmp" ||
                        entry.path().extension() == ".txt" || entry.path().extension() == ".json")
                        continue;
                    const bool damaged = expectedRows.count(entry.path().filename().string()) > 0;
                    // The comparison works both ways: a damaged photo must be in the undated
                    // folder, and a photo with a date must not be.
                    EXPECT_EQ(entry.path().parent_path().filename() == "???", damaged) << entry.path();
                }
                continue;
            }
            auto* database = dynamic_cast<DatabaseDestinationCreator*>(creator.get());
            ASSERT_TRUE(database && database->databaseURL());
            const auto written = writtenCaptureDates(options.catalogType, *database->databaseURL());
            for (const auto& image : kDamagedCaptureTimes) {
                SCOPED_TRACE(image.file);
                ASSERT_TRUE(written.count(image.file));
                const DatabaseValue& value = written.at(image.file);
                const bool none = value.isNull() || text(value) == "0";
                // The untouched photo is checked first, for having a date at all. For the others a
                // number in a Photos catalog must lie within the conversion, and anything else
                // must be NULL or 0.
                if (!image.stored) {
                    EXPECT_FALSE(none);
                } else if (const auto* seconds = std::get_if<double>(&value.storage());
                           seconds && writer.readsNoDateAsTheAddedOne) {
                    // Photos may date a photo without one by the conversion.
                    EXPECT_GE(*seconds, startedAt);
                    EXPECT_LE(*seconds, endedAt);
                } else {
                    EXPECT_TRUE(none) << text(value);
                }
            }
            const std::string dump = catalogDump(readCatalog(*database->databaseURL()), DumpMasks{});
            for (const char* mark : {"3914190", "1601-01-01"})
                EXPECT_EQ(dump.find(mark), std::string::npos) << mark;
        }
    }
}

// ---------------------------------------------------------------- the zone a photo was taken in

// The capture times a Lightroom catalog holds, and the date folders of a folder tree's copies (below
// its masters folder), each as often as it occurs.
std::multiset<std::string> lightroomCaptureTimes(const fs::path& database) {
    // A multiset, because photos may share a capture time and losing one of them has to show. Rows
    // without a time are left out in the query, as a NULL cannot be read as a string.
    std::multiset<std::string> times;
    Database db(database);
    db.forEachRow("SELECT captureTime FROM Adobe_images WHERE captureTime IS NOT NULL", {},
                  [&](const Row& row) { times.insert(row.get<std::string>(0)); });
    return times;
}

std::multiset<std::string> dateFolders(const fs::path& tree) {
    std::multiset<std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".xmp" ||
            entry.path().filename().string()[0] == '.')
            continue;
        // Takes the three folders above the file as year, month and day, for example 2019/7/4. It
        // fits a tree made with the YearMonthDay layout; with fewer levels the masters folder
        // would slip into the name.
        const auto day = entry.path().parent_path();
        folders.insert(day.parent_path().parent_path().filename().string() + "/" +
                       day.parent_path().filename().string() + "/" + day.filename().string());
    }
    return folders;
}

TEST(CaptureZones, TheSamePhotosOfALegacyAndACurrentLibraryArriveAtTheSameLocalTime) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    TestFolder folder;
    // The legacy library keeps the instant and the zone's name ("GMT-0400"), the current one the instant
    // and the zone's offset: both hold Tulips, wedding, the pumpkins and St James Park.
    const auto legacy = copyLegacyLibrary(folder, realLegacyLibrary);
    const auto current = copyRealPhotosLibrary(folder, "Test-10.15.7");
    std::map<std::string, std::multiset<std::string>> captureTimes;
    std::map<std::string, std::multiset<std::string>> folders;
    // Both libraries go through the same steps, once into a Lightroom catalog and once into a
    // folder tree. The first shows the time to the second, the second whether the day is taken
    // from the same local clock.
    for (const auto& [name, library] :
         {std::pair{std::string("legacy"), legacy}, std::pair{std::string("current"), current}}) {
        SCOPED_TRACE(name);
        for (const bool tree : {false, true}) {
            // The two loaders are brought to the common base type, because the conditional
            // operator needs one type for both branches.
            std::shared_ptr<CatalogHelper> source =
                name == "legacy" ? std::shared_ptr<CatalogHelper>(loadLegacyReader(library))
                                 : std::shared_ptr<CatalogHelper>(loadPhotosReader(library));
            ASSERT_TRUE(source);
            fillMasters(*source, library);
            const fs::path out = folder.path() / (name + (tree ? "-tree" : "-lightroom"));
            fs::create_directories(out);
            auto options =
                tree ? FoldersCatalogCreatorOptions::make("Export", out.string(),
                                                          FolderLayoutType::YearMonthDay)
                     : LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
            options.adjustDevelopSettingsUsingML = false;
            auto made = makeCatalogCreator(options);
            ASSERT_TRUE(made);
            const std::shared_ptr<CatalogCreator> creator = made.value();
            ExportRun run;
            {
                ScopedMainQueue mainQueue;
                auto coordinator = ConversionCoordinator::make(source, creator);
                run = prepareAndExport(*coordinator, *mainQueue.executor);
            }
            ASSERT_TRUE(run.completed && run.result) << run.failure;
            if (tree) {
                folders[name] = dateFolders(out);
            } else {
                auto* database = dynamic_cast<DatabaseDestinationCreator*>(creator.get());
                ASSERT_TRUE(database && database->databaseURL());
                captureTimes[name] = lightroomCaptureTimes(*database->databaseURL());
            }
        }
    }
    // Tulips was taken at 16:24:01 where it was taken, 20:24:01 UTC.
    EXPECT_EQ(captureTimes["legacy"].count("2019-07-04T16:24:01"), 1u);
    // The count fixes how many dated photos the legacy library contributes. An empty or short list
    // would be contained in the other one too easily.
    EXPECT_EQ(captureTimes["legacy"].size(), 7u);
    // std::includes needs sorted ranges, which a multiset gives, and it counts repeats: a time
    // found twice in the legacy result must be found at least twice in the current one. The
    // current library may hold further photos, so equality is not asked for.
    EXPECT_TRUE(std::includes(captureTimes["current"].begin(), captureTimes["current"].end(),
                              captureTimes["legacy"].begin(), captureTimes["legacy"].end()))
        << ::testing::PrintToString(captureTimes);
    // An empty set is contained in any other, so the comparison of the folders means something
    // only when the legacy tree has files.
    EXPECT_FALSE(folders["legacy"].empty());
    EXPECT_TRUE(std::includes(folders["current"].begin(), folders["current"].end(), folders["legacy"].begin(),
                              folders["legacy"].end()))
        << ::testing::PrintToString(folders);
}

} // namespace
} // namespace quor
