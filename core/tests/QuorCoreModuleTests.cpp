#include "core/Module/QuorCoreModule.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace quor {
namespace {

class TemporaryFolder {
public:
    TemporaryFolder()
        : path(PrivateTemporaryDirectory::shared().makeUniqueDirectory("QuorCoreModuleTests.")) {}
    ~TemporaryFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

TEST(QuorCoreModule, VersionBanner) {
    PropertyValue::Dictionary info;
    info["CFBundleShortVersionString"] = PropertyValue("2.4.1");
    const std::string banner = QuorCoreModule::versionString(PropertyValue(info));
    EXPECT_EQ(banner.rfind("QuorCore Version: 2.4.1", 0), 0u) << banner;

    // A number where the text should be, no entry, or no dictionary at all: the fallback.
    PropertyValue::Dictionary numeric;
    numeric["CFBundleShortVersionString"] = PropertyValue(std::int64_t{2});
    for (const PropertyValue& value :
         {PropertyValue(numeric), PropertyValue(PropertyValue::Dictionary{}), PropertyValue()}) {
        const std::string fallback = QuorCoreModule::versionString(value);
        EXPECT_EQ(fallback.rfind("QuorCore v.?.?", 0), 0u) << fallback;
        // The maker's notice ends both forms.
        EXPECT_EQ(fallback.substr(std::string("QuorCore v.?.?").size()),
                  banner.substr(std::string("QuorCore Version: 2.4.1").size()));
    }
}

TEST(QuorCoreModule, BundleSearchOrder) {
    TemporaryFolder resources, code, main;
    EXPECT_FALSE(QuorCoreModule::findBundle({resources.path, code.path, main.path}));

    auto found = [&](const std::vector<fs::path>& folders) -> std::optional<fs::path> {
        if (auto bundle = QuorCoreModule::findBundle(folders))
            return bundle->bundleURL();
        return std::nullopt;
    };
    fs::create_directories(code.path / "Core_Core.bundle");
    EXPECT_EQ(found({resources.path, code.path, main.path}), code.path / "Core_Core.bundle");

    // The copy in the main bundle's resource folder wins over the one beside the code.
    fs::create_directories(resources.path / "Core_Core.bundle");
    EXPECT_EQ(found({resources.path, code.path, main.path}), resources.path / "Core_Core.bundle");

    // A file of that name is no bundle; missing folders are passed over.
    TemporaryFolder other;
    std::ofstream(other.path / "Core_Core.bundle") << "x";
    EXPECT_EQ(found({other.path / "missing", other.path, main.path}), std::nullopt);

    const auto folders = QuorCoreModule::bundleSearchFolders();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], Bundle::main().resourceURL());
}

TEST(QuorCoreModule, MissingBundleDoesNotStopTheProgram) {
    // The test program has no bundle next to it (unless someone put one there): either way the
    // call returns, and a second call gives the same answer without searching again.
    const auto& first = QuorCoreModule::module();
    EXPECT_EQ(&QuorCoreModule::module(), &first);
}

TEST(QuorCoreModule, SystemLogDestination) {
    const std::shared_ptr<Logger>& logger = QuorCoreModule::moduleLogger();
    EXPECT_EQ(logger->identifier(), "QuorCoreLogger");
    const std::string id(QuorCoreModule::systemDestinationIdentifier);

    // At level error the banner (info) is not written.
    std::ostringstream quiet;
    QuorCoreModule::_setupLogger(LogLevel::error, std::make_shared<spdlog::sinks::ostream_sink_mt>(quiet));
    const auto destination = logger->destination(id);
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->outputLevel, LogLevel::error);
    EXPECT_FALSE(destination->showLogIdentifier);
    EXPECT_TRUE(destination->showFunctionName);
    EXPECT_TRUE(destination->showThreadName);
    EXPECT_TRUE(destination->showLevel);
    EXPECT_TRUE(destination->showFileName);
    EXPECT_TRUE(destination->showLineNumber);
    EXPECT_TRUE(destination->showDate);
    EXPECT_EQ(quiet.str(), "");
    logger->removeDestination(id);

    // At level info it is, attributed to the set-up operation.
    std::ostringstream written;
    QuorCoreModule::_setupLogger(LogLevel::info, std::make_shared<spdlog::sinks::ostream_sink_mt>(written));
    EXPECT_NE(written.str().find(QuorCoreModule::versionString()), std::string::npos) << written.str();
    EXPECT_NE(written.str().find("_setupLogger(logLevel:)"), std::string::npos) << written.str();
    logger->removeDestination(id);
}

TEST(QuorCoreModule, SetupWithALoggerKeepsOnlyAWeakReference) {
    // setup() runs once per process; this is the only test that calls it.
    auto application = std::make_shared<Logger>("application");
    QuorCoreModule::setup(LogLevel::info, application);
    EXPECT_EQ(QuorCoreModule::logger(), application);
    EXPECT_FALSE(QuorCoreModule::moduleLogger()->destination(
        std::string(QuorCoreModule::systemDestinationIdentifier)));

    // A second set-up changes nothing.
    auto other = std::make_shared<Logger>("other");
    QuorCoreModule::setup(LogLevel::debug, other);
    EXPECT_EQ(QuorCoreModule::logger(), application);

    // Once the application's logger is gone, the module logger is used.
    application.reset();
    EXPECT_EQ(QuorCoreModule::logger(), QuorCoreModule::moduleLogger());
}

} // namespace
} // namespace quor
