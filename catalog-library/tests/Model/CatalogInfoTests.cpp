/*
 * Exercises the catalog summary: the values a fresh one starts with, the JSON text made from it,
 * the expected photo counts, and whether the application version is supported. Each test builds
 * its own CatalogInfo, sets a few fields and reads the results back, through the JSON helper where
 * the text matters. Two things reach beyond a single summary: the log capture, cleared before use,
 * and the registry of application descriptors, set to null after use.
 */
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Dates/DateFormats.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace quor;

namespace {

// A descriptor that supports versions from 4.0.0 on.
class FromVersionFour : public CatalogApp {
public:
    std::string name() const override { return "Viewer"; }
    std::string bundleIdentifier() const override { return "com.example.viewer"; }
    VersionKeyInPList versionKeyInPList() const override {
        return VersionKeyInPList::CFBundleShortVersionString();
    }
    // The three checks below compare with this value, so changing it moves them together. 3.1.0
    // falls below it and 4.0.0 just meets it.
    SemanticVersion referenceVersion() const override { return {4, 0, 0}; }
    bool isSupported(const SemanticVersion& version) const override { return version >= referenceVersion(); }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return version == referenceVersion();
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return version >= referenceVersion();
    }
};

// ASSERT needs a void function, so this helper records a missing text as a failure and returns a
// null JSON value. Without that branch an empty optional would be dereferenced.
nlohmann::json parsed(const CatalogInfo& info) {
    const auto text = info.toJSON();
    EXPECT_TRUE(text);
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

} // namespace

TEST(CatalogInfo, aNewSummaryWritesUnknownForEverythingItDoesNotKnow) {
    const CatalogInfo info(CatalogType::FileSystem, std::filesystem::path("/Users/ann/Pictures/Trips.lrcat"));
    EXPECT_EQ(info.sizeOnDisk, std::optional<std::uint64_t>(0));
    EXPECT_EQ(info.albumCount, 0);
    EXPECT_FALSE(info.hasActiveCloudSynchronization);
    EXPECT_FALSE(info.volume || info.appVersion || info.photoCount || info.backup || info.databaseVersion);
    EXPECT_EQ(info.name(), "Trips");
    EXPECT_EQ(info.path(), "/Users/ann/Pictures/Trips.lrcat");

    const auto json = parsed(info);
    // Ten is the three keys compared by value below plus the seven in the loop, so a key added or
    // dropped fails here.
    EXPECT_EQ(json.size(), 10u);
    EXPECT_EQ(json["type"], 200);
    EXPECT_EQ(json["albumCount"], 0);
    EXPECT_EQ(json["path"], "/Users/ann/Pictures/Trips.lrcat");
    for (const char* key : {"photoCount", "startDate", "endDate", "lastImportDate", "lastEditDate",
                            "databaseVersion", "appVersion"})
        EXPECT_EQ(json[key], "Unknown") << key;
    EXPECT_NE(info.toJSON()->find("\n  "), std::string::npos); // pretty-printed

    const CatalogInfo anonymous(CatalogType::Lightroom, std::nullopt);
    EXPECT_EQ(anonymous.name(), "Unknown");
    EXPECT_EQ(anonymous.path(), "Unknown");
    EXPECT_EQ(parsed(anonymous)["path"], "Unknown");
    // A package written as a directory keeps its name.
    EXPECT_EQ(
        CatalogInfo(CatalogType::NewApplePhotos, std::filesystem::path("/p/Family.photoslibrary/")).name(),
        "Family");
}

TEST(CatalogInfo, theJsonTextHoldsCountsDatesAndVersions) {
    CatalogInfo info(CatalogType::Lightroom, std::filesystem::path("/p/Main.lrcat"));
    info.photoCount = CatalogPhotoCount{10, 5, 2, 3, 40};
    info.databaseVersion = "1200000";
    // Two numbers, a pre-release part and a build part must come back as written: no third number
    // is filled in.
    info.appVersion = SemanticVersion::parse("13.2-beta.1+77");
    info.startDate = Date::since1970(1614834367);
    info.albumCount = 4;
    info.faceCount = 9; // not written
    const auto json = parsed(info);
    EXPECT_EQ(json["photoCount"]["masterCount"], 17); // dual-format masters are not subtracted here
    EXPECT_EQ(json["photoCount"]["dualFormatMasterCount"], 3);
    EXPECT_EQ(json["photoCount"]["versionCount"], 40);
    EXPECT_EQ(json["databaseVersion"], "1200000");
    EXPECT_EQ(json["appVersion"], "13.2-beta.1+77");
    EXPECT_EQ(json["albumCount"], 4);
    // The expected text comes from the same formatter, so this checks which format is used, not
    // its exact characters.
    EXPECT_EQ(json["startDate"], iso8601ZoneDateFormatter().string(*info.startDate));
    EXPECT_FALSE(json.contains("faceCount"));
}

TEST(CatalogInfo, textThatIsNotUtf8MakesNoJsonAndLogsAnError) {
    auto capture = quor::testing::catalogLogCapture();
    capture->clear();
    // In UTF-8 the byte E9 opens a three-byte sequence, and the full stop after it cannot continue
    // one, so the path is invalid text. The JSON library throws when writing such a string; the
    // caller gets an empty optional instead.
    CatalogInfo info(CatalogType::Lightroom, std::filesystem::path("/p/Caf\xe9.lrcat"));
    EXPECT_EQ(info.toJSON(), std::nullopt);
    const auto records = capture->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::error);
    EXPECT_EQ(records[0].message.rfind("error converting to json: ", 0), 0u);
}

// The masters are 10 + 5 + 2 - 3 = 14. For the two Aperture kinds with the option set, the 7 from
// the cloud usage joins both counts: 14 + 7 = 21 masters and 20 + 7 = 27 versions. Lightroom stays
// at 14 and 20 either way.
TEST(CatalogInfo, expectedCountsSubtractPairsAndAddPhotoStreamsOnlyForAperture) {
    struct Case {
        CatalogType type;
        bool processPhotoStreams;
        std::int64_t masters;
        std::int64_t versions;
    };
    const Case cases[] = {
        {CatalogType::Lightroom, false, 14, 20},       {CatalogType::Lightroom, true, 14, 20},
        {CatalogType::Aperture, false, 14, 20},        {CatalogType::Aperture, true, 21, 27},
        {CatalogType::MigratedAperture, true, 21, 27},
    };
    for (const auto& c : cases) {
        CatalogInfo info(c.type, std::nullopt);
        EXPECT_EQ(info.masterCount({CatalogHelperConfigurationOption::processPhotoStreams}), 0);
        info.photoCount = CatalogPhotoCount{10, 5, 2, 3, 20};
        info.cloudUsage = CatalogCloudUsage{true, 7, 0, 0};
        CatalogHelperConfiguration configuration;
        if (c.processPhotoStreams)
            configuration.add(CatalogHelperConfigurationOption::processPhotoStreams);
        EXPECT_EQ(info.masterCount(configuration), c.masters) << catalog_type::rawValue(c.type);
        EXPECT_EQ(info.versionCount(configuration), c.versions) << catalog_type::rawValue(c.type);
    }
    // Without cloud use nothing is added.
    CatalogInfo aperture(CatalogType::Aperture, std::nullopt);
    aperture.photoCount = CatalogPhotoCount{1, 0, 0, 0, 1};
    EXPECT_EQ(aperture.masterCount({CatalogHelperConfigurationOption::processPhotoStreams}), 1);
}

TEST(CatalogInfo, appVersionSupportAndCopies) {
    const FromVersionFour descriptor;
    // A kind no family describes: the iView kinds have their descriptors.
    CatalogInfo info(CatalogType::DXO, std::filesystem::path("/p/Old.ivc"));
    EXPECT_EQ(info.isAppVersionSupported(&descriptor), std::nullopt);
    // A yes or no needs both a version and a descriptor: above, the version was missing, and with
    // the null descriptor below the answer is empty again although the version is known.
    info.appVersion = SemanticVersion(3, 1, 0);
    EXPECT_EQ(info.isAppVersionSupported(&descriptor), false);
    EXPECT_EQ(info.isAppVersionSupported(nullptr), std::nullopt);
    info.appVersion = SemanticVersion(4, 0, 0);
    EXPECT_EQ(info.isAppVersionSupported(&descriptor), true);
    // The kind's own descriptor answers once its family registered one.
    EXPECT_EQ(info.isAppVersionSupported(), std::nullopt);
    // The registry lies outside the summary and outlives this test, so the entry is replaced with
    // null below; left in place, it would answer for this kind in later tests.
    catalog_type::registerAppType(CatalogType::DXO, std::make_shared<FromVersionFour>());
    EXPECT_EQ(info.isAppVersionSupported(), true);
    catalog_type::registerAppType(CatalogType::DXO, nullptr);

    info.volume = CatalogVolume("6A1D-1F2E", std::string("Photos"), std::string("sdb1"));
    CatalogInfo copy = info;
    copy.volume.reset();
    copy.albumCount = 3;
    EXPECT_TRUE(info.volume);
    EXPECT_EQ(info.volume->name(), "Photos");
    EXPECT_EQ(info.albumCount, 0);
}
