#include "core/Signposts/SignpostObjectIdWrapper.h"
#include "core/Signposts/Signposts.h"

#include <gtest/gtest.h>

#include <set>

namespace quor {
namespace {

// A value that counts how often it was formatted.
struct Counted {
    int* formats;
};

} // namespace
} // namespace quor

template <>
struct fmt::formatter<quor::Counted> : fmt::formatter<std::string_view> {
    auto format(const quor::Counted& value, fmt::format_context& context) const {
        ++*value.formats;
        return fmt::formatter<std::string_view>::format("counted", context);
    }
};

namespace quor {
namespace {

class SignpostsTests : public ::testing::Test {
protected:
    void SetUp() override {
        destination->outputLevel = LogLevel::verbose;
        logger->addDestination(destination);
    }

    std::vector<std::string> messages() const { return destination->messages(); }

    std::shared_ptr<Logger> logger = std::make_shared<Logger>("test");
    std::shared_ptr<MemoryLogDestination> destination = std::make_shared<MemoryLogDestination>();
    SignpostLog log{"io.quor.Tests", "Reading", logger};
};

// "signpost begin "Name" id 0x… [subsystem/category] at 12.000000s: message" → the parts that
// do not change between runs.
std::string withoutTime(const std::string& message) {
    const auto at = message.find(" at ");
    const auto end = message.find('s', at + 4);
    return message.substr(0, at) + message.substr(end + 1);
}

std::string idOf(const std::string& message) {
    const auto start = message.find(" id ") + 4;
    return message.substr(start, message.find(' ', start) - start);
}

TEST_F(SignpostsTests, BeginAndEndWithOneIdentifierBoundOneInterval) {
    const auto id = makeSignpostID(log);
    signpostBegin(log, "Registering all masters", id);
    signpostEvent(log, "Registering all masters", id);
    signpostEnd(log, "Registering all masters", id);

    const auto lines = messages();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(withoutTime(lines[0]),
              "signpost begin \"Registering all masters\" id " + idOf(lines[0]) + " [io.quor.Tests/Reading]");
    EXPECT_TRUE(lines[1].starts_with("signpost event \"Registering all masters\""));
    EXPECT_TRUE(lines[2].starts_with("signpost end \"Registering all masters\""));
    EXPECT_EQ(idOf(lines[0]), idOf(lines[2]));

    const auto records = destination->records();
    EXPECT_EQ(records[0].level, LogLevel::debug);
    EXPECT_EQ(records[0].function, "signpostBegin");
    EXPECT_EQ(records[2].function, "signpostEnd");
}

TEST_F(SignpostsTests, TheExclusiveFamilyNeedsNoIdentifier) {
    signpostBegin(log, "Prepare");
    signpostEvent(log, "Prepare");
    signpostEnd(log, "Prepare");
    const auto lines = messages();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(idOf(lines[0]), "0xffffffffffffffff");
    EXPECT_EQ(idOf(lines[2]), "0xffffffffffffffff");
}

TEST_F(SignpostsTests, IdentifiersFollowObjectIdentityNotText) {
    SignpostObjectIdWrapper first("master-1");
    SignpostObjectIdWrapper second("master-1");
    const auto a = std::any_cast<SignpostID>(makeSignpostID(log, &first));
    const auto b = std::any_cast<SignpostID>(makeSignpostID(log, &second));
    EXPECT_NE(a, b);
    EXPECT_EQ(a, std::any_cast<SignpostID>(makeSignpostID(log, &first)));

    std::set<std::uint64_t> generated;
    for (int i = 0; i < 100; ++i)
        generated.insert(std::any_cast<SignpostID>(makeSignpostID(log)).rawValue);
    EXPECT_EQ(generated.size(), 100u);
    EXPECT_EQ(generated.count(a.rawValue), 0u);
}

TEST_F(SignpostsTests, MessagesAreWrittenAsTheyAre) {
    const auto id = makeSignpostID(log);
    signpostBegin(log, "readIOProperties inside Master", id, "100% {} %s %@ done");
    signpostEnd(log, "readIOProperties inside Master", id, "type {} ext {}", "RAW", "nef");
    const auto lines = messages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(": 100% {} %s %@ done")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(": type RAW ext nef")) << lines[1];
}

TEST_F(SignpostsTests, AnOpaqueValueWithoutAnIdentifierRecordsNothing) {
    signpostBegin(log, "Nothing", OpaqueSignpostID());
    signpostEnd(log, "Nothing", OpaqueSignpostID(std::string("not an identifier")), "message");
    StoredSignpostID stored;
    signpostEvent(log, "Nothing", stored._signpostID, "{}", 1);
    signpostBegin(log, "Nothing", makeSignpostID(log, nullptr));
    EXPECT_TRUE(messages().empty());

    stored._signpostID = makeSignpostID(log);
    signpostEvent(log, "Something", stored._signpostID);
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(SignpostsTests, DisabledLogsRecordAndFormatNothing) {
    int formats = 0;
    const auto id = makeSignpostID(log);

    const SignpostLog disabled = SignpostLog::disabled();
    EXPECT_FALSE(disabled.isEnabled());
    signpostBegin(disabled, "Interval");
    signpostBegin(disabled, "Interval", id, "{}", Counted{&formats});

    // A log whose level no destination writes is disabled too.
    const SignpostLog quiet("io.quor.Tests", "Quiet", logger, LogLevel::verbose);
    destination->outputLevel = LogLevel::debug;
    EXPECT_FALSE(quiet.isEnabled());
    signpostEnd(quiet, "Interval", id, "{}", Counted{&formats});
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(formats, 0);

    signpostEnd(log, "Interval", id, "{}", Counted{&formats});
    EXPECT_EQ(formats, 1);
    EXPECT_EQ(messages().size(), 1u);
}

} // namespace
} // namespace quor
