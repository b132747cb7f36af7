#include "core/Utils/PrettyLog.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quor;

namespace {

struct MemoryLogger {
    MemoryLogger(LogLevel level) {
        memory->outputLevel = level;
        logger.addDestination(memory);
    }
    Logger logger{"test"};
    std::shared_ptr<MemoryLogDestination> memory = std::make_shared<MemoryLogDestination>();
};

constexpr const char* equalsRule = "=========================================";
constexpr const char* dashRule = "-----------------------------------------";

} // namespace

TEST(PrettyLog, FramesTheContentBetweenRulesOnLinesOfItsOwn) {
    MemoryLogger log(LogLevel::debug);
    prettyLog(log.logger, LogLevel::warning, "Offline root folders", {"/Volumes/A/Photos", "/Volumes/B"});
    const auto records = log.memory->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::warning);
    EXPECT_EQ(records[0].function, "prettyLog(level:title:content:)");
    EXPECT_EQ(records[0].message, std::string("\n") + equalsRule + "\nOffline root folders\n" + dashRule +
                                      "\n/Volumes/A/Photos\n/Volumes/B\n" + equalsRule);
}

TEST(PrettyLog, EmptyContentAndLinesWithLineFeedsAreWrittenAsGiven) {
    MemoryLogger log(LogLevel::debug);
    prettyLog(log.logger, LogLevel::info, "Title", {});
    prettyLog(log.logger, LogLevel::info, "Two\nlines", {"a\nb"});
    const auto messages = log.memory->records();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message,
              std::string("\n") + equalsRule + "\nTitle\n" + dashRule + "\n" + equalsRule);
    EXPECT_EQ(messages[1].message,
              std::string("\n") + equalsRule + "\nTwo\nlines\n" + dashRule + "\na\nb\n" + equalsRule);
}

TEST(PrettyLog, BelowTheThresholdNothingIsWritten) {
    MemoryLogger log(LogLevel::error);
    prettyLog(log.logger, LogLevel::warning, "Title", {"line"});
    EXPECT_TRUE(log.memory->records().empty());
    prettyLog(log.logger, LogLevel::none, "Title", {"line"});
    EXPECT_TRUE(log.memory->records().empty());
}
