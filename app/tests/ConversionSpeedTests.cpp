// How long a conversion takes on this machine, on a clock set by hand: the projection of a run from
// its writer's first items, the machine's factor that a finished run leaves in the preferences for the
// next estimate, and the time its finish takes writing to the disk, from its own reports and from what
// earlier finishes measured of that disk.

#include "app/src/UI/Conversion/ConversionSpeed.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quor {
namespace {

using testing::TemporaryFolder;

constexpr Date started = Date::since1970(1700000000);

struct Report {
    double at;    // seconds since the run started
    double share; // the writer's own share done
    std::optional<double> projected;
};

TEST(RunPace, TheRunIsProjectedFromItsWritersFirstItems) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Report> reports;
    } cases[] = {
        // Four seconds of preparation, then a tenth of the writing a second: 4 + 10 seconds. Nothing is
        // told before the writer has done its first items, neither by share nor by time.
        {"steady",
         {{4, 0, std::nullopt},
          {4.2, 0.02, std::nullopt},
          {4.4, 0.04, std::nullopt},
          {4.5, 0.05, 14},
          {6, 0.2, 14},
          {13, 0.9, 14}}},
        // A burst of quick first items in less than the calibration time tells nothing yet.
        {"burst", {{1, 0, std::nullopt}, {1.1, 0.3, std::nullopt}, {1.5, 0.4, 1.5 + 0.6 * 0.5 / 0.4}}},
        // The writer's first report comes with part of its work done: its pace is measured from there.
        {"late first report", {{2, 0.5, std::nullopt}, {3, 0.6, 3 + 0.4 * 10}, {4, 0.7, 4 + 0.3 * 10}}},
        // A share that is not a number is ignored; one beyond the ends counts as the end.
        {"odd shares", {{0, 0, std::nullopt}, {1, nan, std::nullopt}, {2, 0.5, 4}, {4, 1.5, 4}}},
        // A writer that does not move projects nothing.
        {"stalled", {{0, 0.3, std::nullopt}, {5, 0.3, std::nullopt}, {60, 0.33, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunPace pace(started, 0);
        for (const Report& report : c.reports) {
            const auto projected = pace.projectedSeconds(report.share, started.addingTimeInterval(report.at));
            ASSERT_EQ(projected.has_value(), report.projected.has_value()) << "at " << report.at;
            if (projected) {
                EXPECT_NEAR(*projected, *report.projected, 1e-9) << "at " << report.at;
            }
        }
    }
}

TEST(MachineFactor, AFinishedRunScalesTheNextEstimatesOfItsDestinationAndAnOddOneChangesNothing) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    constexpr CatalogType lightroom = CatalogType::Lightroom;
    EXPECT_EQ(conversion_speed::machineFactor(defaults, lightroom), 1.0) << "before any run";

    // A run estimated at 408 seconds that took 102: the next estimates into that destination are at
    // that pace, and the preference survives a restart. Another destination's writer has a pace of
    // its own, which that run tells nothing of.
    conversion_speed::recordFinishedRun(defaults, lightroom, 408, 102);
    EXPECT_DOUBLE_EQ(conversion_speed::machineFactor(defaults, lightroom), 0.25);
    EXPECT_DOUBLE_EQ(
        conversion_speed::machineFactor(UserDefaults(folder.path() / "defaults.json"), lightroom), 0.25);
    EXPECT_EQ(conversion_speed::machineFactor(defaults, CatalogType::FileSystem), 1.0);

    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double estimated, took;
    } ignored[] = {{0.5, 30}, {0, 1},        {-5, 1},        {10, 0},
                   {10, -1},  {infinity, 1}, {10, infinity}, {10, std::nan("")}};
    for (const auto& run : ignored) {
        conversion_speed::recordFinishedRun(defaults, lightroom, run.estimated, run.took);
        EXPECT_DOUBLE_EQ(conversion_speed::machineFactor(defaults, lightroom), 0.25)
            << run.estimated << " s estimated, " << run.took << " s taken";
    }
    // The newest run decides, within the bounds: a run that took no time at all for its work (files
    // that copied as holes) cannot make the next estimate of a long run a matter of no seconds.
    conversion_speed::recordFinishedRun(defaults, lightroom, 2, 3);
    EXPECT_DOUBLE_EQ(conversion_speed::machineFactor(defaults, lightroom), 1.5);
    conversion_speed::recordFinishedRun(defaults, lightroom, 1, 1e6);
    EXPECT_EQ(conversion_speed::machineFactor(defaults, lightroom), conversion_speed::largestFactor);
    conversion_speed::recordFinishedRun(defaults, lightroom, 1.2, 0.03);
    EXPECT_EQ(conversion_speed::machineFactor(defaults, lightroom), conversion_speed::smallestFactor);

    // A preference edited by hand reads as 1 unless it is a positive number.
    const std::pair<const char*, double> texts[] = {{"0.25", 0.25}, {"", 1},      {"fast", 1},
                                                    {"0.5x", 1},    {"-2", 1},    {"0", 1},
                                                    {"inf", 1},     {"1e9", 100}, {"0.001", 0.1}};
    for (const auto& [text, factor] : texts) {
        defaults.set(conversion_speed::machineFactorKey(lightroom), text);
        EXPECT_DOUBLE_EQ(conversion_speed::machineFactor(defaults, lightroom), factor) << '"' << text << '"';
    }
    EXPECT_EQ(conversion_speed::machineFactorKey(CatalogType::CaptureOne).name,
              "conversionSpeedFactor.CaptureOne");
}

struct FlushReport {
    double at; // seconds since the run's first report
    std::uint64_t left;
    std::optional<double> secondsLeft;
    std::uint64_t all = 40'000'000;
};

// The time left of a wait for the disk: at the disk's measured speed until the wait itself has written
// for half a second, then at the speed it shows; nothing while neither is known. The run's measure is
// what it wrote over its waits, each from its first report to the one that says nothing is left: a
// database writer's own flush, which took nearly everything to the disk, then the finish's, which has
// next to nothing left (the later wait tells its time by the earlier one's speed meanwhile).
TEST(FlushPace, TheTimeLeftIsTheFinishsOwnSpeedOnceItShowsOne) {
    constexpr std::uint64_t all = 40'000'000;
    const struct {
        const char* name;
        std::optional<double> diskSpeed;
        std::vector<FlushReport> reports;
        std::optional<std::pair<std::uint64_t, double>> measured;
    } cases[] = {
        // A stick measured at 4 MB a second before: 10 seconds for the whole, until this finish shows
        // its own 2 MB a second.
        {"a measured disk",
         4'000'000,
         {{0, all, 10}, {0.2, 39'000'000, 39.0 / 4}, {1, 38'000'000, 19}, {20, 0, 0}},
         std::pair{all, 20.0}},
        // A disk never measured: nothing is said of the time until the finish wrote for a while.
        {"an unknown disk",
         std::nullopt,
         {{0, all, std::nullopt}, {0.4, all, std::nullopt}, {2, 30'000'000, 6}},
         std::nullopt},
        // A finish that reports only its start and its end (one flush of the whole disk) is measured
        // all the same.
        {"a single flush", std::nullopt, {{0, all, std::nullopt}, {8, 0, 0}}, std::pair{all, 8.0}},
        // Nothing written yet after the half second: the disk's speed still stands.
        {"a slow start", 1'000'000, {{0, all, 40}, {3, all, 40}}, std::nullopt},
        // A catalog written to a stick: its own closing flush waits 10 s for 30 MB (the copies before
        // it with it), then the finish's flush of all 40 MB the run wrote is over at once.
        {"a database writer's flush, then the finish",
         100'000'000,
         {{0, 30'000'000, 0.3, 30'000'000},
          {10, 0, 0, 30'000'000},
          {10.5, all, 40.0 / 3, all},
          {10.6, 0, 0, all}},
         std::pair{all, 10.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlushPace pace(c.diskSpeed);
        for (const FlushReport& report : c.reports) {
            const auto left =
                pace.secondsLeft(report.left, report.all, started.addingTimeInterval(report.at));
            ASSERT_EQ(left.has_value(), report.secondsLeft.has_value()) << "at " << report.at;
            if (left) {
                EXPECT_NEAR(*left, *report.secondsLeft, 1e-9) << "at " << report.at;
            }
        }
        ASSERT_EQ(pace.measured().has_value(), c.measured.has_value());
        if (c.measured) {
            EXPECT_EQ(pace.measured()->first, c.measured->first);
            // Times are seconds since 1970 as doubles: a microsecond is their precision.
            EXPECT_NEAR(pace.measured()->second, c.measured->second, 1e-6);
        }
    }
}

// What a finish measured of a disk is kept for that disk, known by its file system's UUID or, without
// one, where it is mounted, and gives the time the next finish there takes; a disk never written to
// takes none, and a finish too small or too quick to tell measures nothing.
TEST(DiskWriteSpeed, AFinishLeavesItsDisksSpeedForTheNextEstimatesOntoIt) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    testing::FakeVolumeProvider provider;
    provider.volumes = {testing::FakeVolumeProvider::volume("/", "Root", "1111-ROOT"),
                        testing::FakeVolumeProvider::volume("/media/me/STICK", "STICK", "ABCD-1234"),
                        testing::FakeVolumeProvider::volume("/mnt/nas", "nas")};
    provider.existingFiles = {"/", "/home/me/Pictures", "/media/me/STICK/Exports", "/mnt/nas/photos"};
    EXPECT_EQ(conversion_speed::diskKeyOf("/media/me/STICK/Exports", provider), "uuid:ABCD-1234");
    EXPECT_EQ(conversion_speed::diskKeyOf("/mnt/nas/photos", provider), "mount:/mnt/nas");
    EXPECT_EQ(conversion_speed::diskKeyOf("/nowhere/at/all", provider), "");

    const std::string stick = "uuid:ABCD-1234";
    EXPECT_EQ(conversion_speed::flushSeconds(defaults, stick, 40'000'000), 0) << "never measured";
    conversion_speed::recordFlush(defaults, stick, 115'200'000, 28.8);
    EXPECT_DOUBLE_EQ(*conversion_speed::diskWriteSpeed(defaults, stick), 4'000'000);
    EXPECT_DOUBLE_EQ(conversion_speed::flushSeconds(defaults, stick, 40'000'000), 10);
    EXPECT_EQ(conversion_speed::flushSeconds(defaults, "uuid:1111-ROOT", 40'000'000), 0) << "another disk";
    EXPECT_DOUBLE_EQ(
        conversion_speed::flushSeconds(UserDefaults(folder.path() / "defaults.json"), stick, 4'000'000), 1)
        << "kept for the next start";
    const struct {
        const char* what;
        std::string disk;
        std::uint64_t bytes;
        double seconds;
    } ignored[] = {{"too few bytes", stick, 999'999, 1},
                   {"no time", stick, 50'000'000, 0},
                   {"a time that is none", stick, 50'000'000, std::nan("")},
                   {"an unknown disk", "", 50'000'000, 1}};
    for (const auto& finish : ignored) {
        conversion_speed::recordFlush(defaults, finish.disk, finish.bytes, finish.seconds);
        EXPECT_DOUBLE_EQ(*conversion_speed::diskWriteSpeed(defaults, stick), 4'000'000) << finish.what;
    }
}

} // namespace
} // namespace quor
