// How long a conversion takes on this machine, on a clock set by hand: the projection of a run from
// its writer's first items, and the machine's factor that a finished run leaves in the preferences
// for the next estimate.

#include "app/src/UI/Conversion/ConversionSpeed.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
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

} // namespace
} // namespace quor
