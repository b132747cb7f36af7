/*
 * Checks how analytics are switched on and off, what the local recorder writes to the log, and how
 * animation durations are scaled. Each test keeps its defaults in a temporary folder and, where
 * QuorCountly is involved, passes in a stream for its console text and a client that records
 * calls. A small helper plays the part of a screen: it looks at skipAnalytics and then sends the
 * event to the client. The recorder is tested through the lines a logger captures at two levels.
 */
#include "app/src/Analytics/QuorCountly.h"
#include "app/src/Ports/AnimationPolicy.h"
#include "support/AppTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quor;
using namespace quor::testing;

namespace {

// Flattens each call into one string, so a test can compare kind, name and order in a single
// vector. The longer recordEvent adds the number of segments, not their contents, then count and
// sum.
struct RecordingClient final : public AnalyticsRecorder {
    std::vector<std::string> calls;
    void recordEvent(std::string_view name) override { calls.push_back("event " + std::string(name)); }
    void recordEvent(std::string_view name, const AnalyticsSegmentation& segmentation, std::int64_t count,
                     double sum) override {
        calls.push_back(fmt::format("event {} {} {} {}", name, segmentation.size(), count, sum));
    }
    void startEvent(std::string_view name) override { calls.push_back("start " + std::string(name)); }
    void endEvent(std::string_view name) override { calls.push_back("end " + std::string(name)); }
};

// What a screen does: record only when analytics are not skipped.
void showScreen(const QuorCountly& countly, QuorCountlyEvent event) {
    if (!countly.skipAnalytics)
        countly.client().recordEvent(quor_countly_event::rawValue(event));
}

} // namespace

TEST(QuorCountlyTests, EventNames) {
    EXPECT_EQ(quor_countly_event::rawValue(QuorCountlyEvent::SHOW_CONVERSION_SCREEN),
              "Show_Conversion_Screen");
    EXPECT_EQ(quor_countly_event::rawValue(QuorCountlyEvent::SHOW_BROWSING_SCREEN), "Show_Browsing_Screen");
    EXPECT_EQ(quor_countly_event::rawValue(QuorCountlyEvent::CONVERSION_TIME), "Conversion_Time");
    EXPECT_EQ(quor_countly_event::fromRawValue("Conversion_Time"), QuorCountlyEvent::CONVERSION_TIME);
    // The lookup respects case: the same name in small letters finds no event.
    EXPECT_EQ(quor_countly_event::fromRawValue("conversion_time"), std::nullopt);
}

TEST(QuorCountlyTests, SkippedAnalyticsSayItOnceAndRecordNothing) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    // Set before QuorCountly is built, because the message is already expected right after
    // construction, before start().
    defaults.set(defaults_keys::skipAnalytics, true);
    std::ostringstream out;
    auto client = std::make_shared<RecordingClient>();
    QuorCountly countly(defaults, out, client);
    EXPECT_EQ(out.str(), "Skipping analytics for this user\n");
    countly.start();
    EXPECT_FALSE(countly.isStarted());
    showScreen(countly, QuorCountlyEvent::SHOW_CONVERSION_SCREEN);
    showScreen(countly, QuorCountlyEvent::SHOW_BROWSING_SCREEN);
    EXPECT_TRUE(client->calls.empty());
    // Neither start() nor the two screens repeat the message.
    EXPECT_EQ(out.str(), "Skipping analytics for this user\n");
}

TEST(QuorCountlyTests, AnalyticsRunByDefault) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    std::ostringstream out;
    auto client = std::make_shared<RecordingClient>();
    QuorCountly countly(defaults, out, client);
    EXPECT_FALSE(countly.skipAnalytics);
    EXPECT_TRUE(out.str().empty());
    countly.start();
    EXPECT_TRUE(countly.isStarted());
    showScreen(countly, QuorCountlyEvent::SHOW_CONVERSION_SCREEN);
    showScreen(countly, QuorCountlyEvent::SHOW_BROWSING_SCREEN);
    EXPECT_EQ(client->calls,
              (std::vector<std::string>{"event Show_Conversion_Screen", "event Show_Browsing_Screen"}));
}

TEST(QuorCountlyTests, TheLocalRecorderWritesDebugLinesOnly) {
    // A logger at info level drops debug lines, so all four calls must leave it empty.
    RecordingLogger atDefault(LogLevel::info);
    LoggingAnalyticsRecorder quiet(atDefault.logger);
    quiet.recordEvent("Show_Browsing_Screen");
    quiet.startEvent("Conversion_Time");
    quiet.endEvent("Conversion_Time");
    quiet.recordEvent("Conv_Lightroom_FileSystem", {{"source", "Lightroom"}}, 1, 2.5);
    EXPECT_TRUE(atDefault.lines().empty());

    RecordingLogger debug(LogLevel::debug);
    LoggingAnalyticsRecorder recorder(debug.logger);
    recorder.recordEvent("Show_Browsing_Screen");
    recorder.startEvent("Conversion_Time");
    recorder.endEvent("Conversion_Time");
    // The first end uses up the start, so this second one has nothing to measure and gives the
    // "without a start" line.
    recorder.endEvent("Conversion_Time");
    recorder.recordEvent("Conv_Lightroom_FileSystem",
                         {{"source", "Lightroom"}, {"destination", "FileSystem"}}, 1, 2.5);
    const auto lines = debug.lines(LogLevel::debug);
    // Stops the test here when the number is wrong, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 5u);
    // The count over all levels is the same five, so nothing was logged at another level.
    EXPECT_EQ(debug.lines().size(), 5u);
    EXPECT_EQ(lines[0], "Analytics event Show_Browsing_Screen (count 1)");
    EXPECT_EQ(lines[1], "Analytics timed event Conversion_Time started");
    // The elapsed time differs from run to run, so only the text before it is compared.
    EXPECT_TRUE(lines[2].starts_with("Analytics timed event Conversion_Time ended after ")) << lines[2];
    EXPECT_EQ(lines[3], "Analytics timed event Conversion_Time ended without a start");
    EXPECT_EQ(lines[4], "Analytics event Conv_Lightroom_FileSystem [source: Lightroom, destination: "
                        "FileSystem] count 1 sum 2.5");
}

TEST(AnimationPolicyTests, DurationsAreScaledOrZero) {
    EXPECT_EQ(AnimationPolicy().duration(0.3), 0.3);
    EXPECT_EQ(AnimationPolicy(2.0).duration(0.25), 0.5);
    // A negative scale counts as 1: 0.25 stays 0.25.
    EXPECT_EQ(AnimationPolicy(-1.0).duration(0.25), 0.25);
    EXPECT_EQ(AnimationPolicy::instant().duration(1.0), 0.0);
    // A negative duration becomes 0 and does not pass through as -1.
    EXPECT_EQ(AnimationPolicy().duration(-1.0), 0.0);

    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    EXPECT_EQ(AnimationPolicy::fromDefaults(defaults).duration(1.0), 1.0);
    defaults.set(defaults_keys::skipAnimations, true);
    EXPECT_TRUE(AnimationPolicy::fromDefaults(defaults).skipsAnimations());
    // Skipping wins over the scale: 1.0 at scale 3.0 gives 0, not 3.
    EXPECT_EQ(AnimationPolicy::fromDefaults(defaults, 3.0).duration(1.0), 0.0);
}
