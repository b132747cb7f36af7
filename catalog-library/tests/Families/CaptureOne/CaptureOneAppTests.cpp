// The Capture One descriptors: the three generations' values and version checks, the choice of the
// installed generation under installation roots of the test's own, the documents Capture One lists
// in its preferences, and the decision whether it has a document open.

#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneApp.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// Runs the Capture One descriptors against small property lists written into a test folder, so
// that a real installation or its preferences cannot change the outcome. The fixture points the
// process-wide installation and preferences roots at that folder before a test and clears them
// afterwards; installBundle and writePropertyList then create what the descriptors are to find.
// The log capture shows which failures are reported and which stay silent. The last test needs
// neither root, as it hands the open-document decision its lock file, preferences and database
// directly.
void writePropertyList(const fs::path& file, const PropertyValue& value) {
    // The stream below does not create missing folders, so the parents have to exist first.
    fs::create_directories(file.parent_path());
    const Bytes bytes = PropertyList::write(value, PropertyList::Format::xml);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when the function returns.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A bundle here is no more than a folder with Contents/Info.plist, holding the identifier and the
// version; nothing in it can be run.
void installBundle(const fs::path& bundle, const std::string& identifier, const std::string& version) {
    PropertyValue::Dictionary info;
    info["CFBundleIdentifier"] = PropertyValue(identifier);
    info["CFBundleVersion"] = PropertyValue(version);
    writePropertyList(bundle / "Contents" / "Info.plist", PropertyValue(std::move(info)));
}

// An empty vector gives an empty array, which the tests keep apart from a missing key.
PropertyValue texts(const std::vector<std::string>& values) {
    PropertyValue::Array array;
    for (const auto& value : values)
        array.emplace_back(value);
    return PropertyValue(std::move(array));
}

std::optional<SemanticVersion> version(const char* text) {
    return SemanticVersion::parse(text);
}

// GoogleTest makes a new fixture object for each test, but the roots are static settings and the
// log capture is shared, so SetUp and TearDown have to reset them.
class CaptureOneAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = quor::testing::catalogLogCapture();
        // Lines left by an earlier test would upset CurrentCatalogPaths, which expects exactly one
        // record.
        log->clear();
        CatalogAppSettings::setInstallationRoots({folder.file("Applications")});
        CatalogAppSettings::setPreferencesRoots({folder.file("Preferences")});
    }
    void TearDown() override {
        CatalogAppSettings::setInstallationRoots({});
        CatalogAppSettings::setPreferencesRoots({});
    }

    quor::testing::TestFolder folder;
    std::shared_ptr<MemoryLogDestination> log;
};

} // namespace

// The values are read through a pointer to the base class, as callers of any generation would. The
// bundle identifiers begin with com.captureone and the preferences files with com.phaseone, so
// neither name can be derived from the other.
TEST_F(CaptureOneAppTest, GenerationValues) {
    const CaptureOne20App c20;
    const CaptureOne21App c21;
    const CaptureOne22App c22;
    struct Case {
        const CaptureOneCatalogApp* app;
        const char* description;
        const char* versionedName;
        const char* bundle;
        const char* preferences;
        SemanticVersion reference;
    };
    // The build number is kept as a prerelease identifier, so the reference version reads
    // 14.4.0-135 and not as a fourth number.
    SemanticVersion c21Reference(14, 4, 0);
    c21Reference.prereleaseIdentifiers = {"135"};
    SemanticVersion c22Reference(15, 3, 2);
    c22Reference.prereleaseIdentifiers = {"11"};
    const std::vector<Case> cases{
        {&c20, "Capture One v20", "Capture One 20", "com.captureone.captureone13",
         "com.phaseone.captureone13.plist", SemanticVersion(14, 0, 0)},
        {&c21, "Capture One ", "Capture One 21", "com.captureone.captureone14",
         "com.phaseone.captureone14.plist", c21Reference},
        {&c22, "Capture One ", "Capture One 22", "com.captureone.captureone15",
         "com.phaseone.captureone15.plist", c22Reference},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.versionedName);
        EXPECT_EQ(c.app->description(), c.description);
        EXPECT_EQ(c.app->versionedName(), c.versionedName);
        EXPECT_EQ(c.app->name(), "Capture One");
        EXPECT_EQ(c.app->bundleIdentifier(), c.bundle);
        EXPECT_EQ(c.app->preferencesFileName(), c.preferences);
        EXPECT_EQ(c.app->versionKeyInPList().key(), "CFBundleVersion");
        EXPECT_EQ(c.app->buildKeyInPList()->key(), "PhaseOneBuildNumber");
        EXPECT_EQ(c.app->minimumVersion(), SemanticVersion(12, 0, 0));
        EXPECT_EQ(c.app->referenceVersion(), c.reference);
    }
}

// Follows semantic version order: 12.0.0-1 comes before 12.0.0 and falls below the minimum, while
// 12.0.1-1 lies above it. Text after a plus sign does not count in comparisons, so 15.3.2-11+77 is
// still the reference version, but 15.3.2 without the 11 is not.
TEST_F(CaptureOneAppTest, VersionChecks) {
    const CaptureOne20App c20;
    const CaptureOne22App c22;
    struct Case {
        const char* text;
        bool supported;
        bool reference22;
    };
    const std::vector<Case> cases{
        {"12.0.0", true, false},      {"11.9.9", false, false}, {"12.0.0-1", false, false},
        {"12.0.1-1", true, false},    {"15", true, false},      {"15.3.2-11", true, true},
        {"15.3.2-11+77", true, true}, {"15.3.2", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = version(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(c22.isSupportedVersion(parsed), c.supported);
        EXPECT_EQ(c22.isReferenceVersion(parsed), c.reference22);
    }
    EXPECT_FALSE(c22.isSupportedVersion(std::nullopt));
    EXPECT_FALSE(c22.isReferenceVersion(std::nullopt));
    // A missing minor and patch count as 0.
    EXPECT_TRUE(c20.isReferenceVersion(version("14")));
}

TEST_F(CaptureOneAppTest, ChoosesTheNewestInstalledGeneration) {
    // None installed: 22 stands in.
    EXPECT_EQ(CaptureOneApp::chooseInstalledApp()->versionedName(), "Capture One 22");

    // The choice is made afresh on each call of chooseInstalledApp, so bundles added between the
    // calls change the answer.
    installBundle(folder.file("Applications/Capture One 20.app"), "com.captureone.captureone13", "13.1.0");
    EXPECT_EQ(CaptureOneApp::chooseInstalledApp()->versionedName(), "Capture One 20");

    installBundle(folder.file("Applications/Capture One 21.app"), "com.captureone.captureone14", "14.4.0");
    // This bundle lies one folder deeper than the others, so the search has to look below the root
    // itself.
    installBundle(folder.file("Applications/Vendor/Capture One 22.app"), "com.captureone.captureone15",
                  "15.3.2.11");
    const auto chosen = CaptureOneApp::chooseInstalledApp();
    EXPECT_EQ(chosen->versionedName(), "Capture One 22");
    // The installed 22's four-part CFBundleVersion reads as 15.3.2-11, its reference version.
    const auto text = chosen->versionString(chosen->versionKeyInPList());
    EXPECT_EQ(CaptureOneApp::descriptionFor(text), "CaptureOne 15.3.2-11");
}

TEST_F(CaptureOneAppTest, ForwardingDescriptorWithoutInstallation) {
    // The process's choice is made once; this test program installs no Capture One before it.
    const auto& app = *CaptureOneApp::shared();
    EXPECT_EQ(app.bundleIdentifier(), "com.captureone.captureone15");
    EXPECT_EQ(CaptureOneApp::versionedName(), "Capture One 22");
    // A dash stands where the version would be, both when there is none and when the text cannot
    // be parsed, as the checks below show.
    EXPECT_EQ(app.description(), "CaptureOne -");
    EXPECT_EQ(CaptureOneApp::descriptionFor(std::nullopt), "CaptureOne -");
    EXPECT_EQ(CaptureOneApp::descriptionFor("not a version"), "CaptureOne -");
    EXPECT_TRUE(CaptureOneApp::isSupportedVersion(version("12.0.0")));
    EXPECT_TRUE(CaptureOneApp::isReferenceVersion(version("15.3.2-11")));
}

// A missing key is a normal state and decodes to no value. A key of the wrong type throws, and so
// does an array with a single entry that is not text: the strings beside it are not kept.
TEST_F(CaptureOneAppTest, PreferencesDecoding) {
    PropertyValue::Dictionary other;
    other["SomethingElse"] = PropertyValue(std::int64_t(4));
    EXPECT_FALSE(CaptureOnePreferencesPList::decode(PropertyValue(other)).openedSessionURLs);

    PropertyValue::Dictionary single;
    single["openedSessionURLs"] = PropertyValue(std::string("file:///a.cocatalogdb"));
    EXPECT_THROW(CaptureOnePreferencesPList::decode(PropertyValue(single)), PropertyListError);

    PropertyValue::Dictionary mixed;
    PropertyValue::Array array;
    array.emplace_back(std::string("x"));
    array.emplace_back(std::int64_t(1));
    mixed["openedSessionURLs"] = PropertyValue(std::move(array));
    EXPECT_THROW(CaptureOnePreferencesPList::decode(PropertyValue(mixed)), PropertyListError);

    const CaptureOnePreferencesPList value{std::vector<std::string>{"a", "b"}};
    EXPECT_EQ(CaptureOnePreferencesPList::decode(value.encode()), value);
    // An absent list writes no key at all, not an empty array, so absence survives encoding.
    EXPECT_FALSE(CaptureOnePreferencesPList{}.encode().contains("openedSessionURLs"));
}

TEST_F(CaptureOneAppTest, CurrentCatalogPaths) {
    const CaptureOne22App app;
    // No preferences file exists yet, which is the one case here that leaves a line in the log,
    // and at debug level.
    EXPECT_FALSE(app.currentCatalogPaths());
    ASSERT_EQ(log->records().size(), 1u);
    EXPECT_EQ(log->records()[0].level, LogLevel::debug);
    EXPECT_EQ(
        log->messages()[0].rfind("Cannot determine the current CaptureOne library because of an error: ", 0),
        0u);
    EXPECT_NE(log->messages()[0].find("The CaptureOne preferences object could not be accessed."),
              std::string::npos);
    log->clear();

    const fs::path file = folder.file("Preferences/com.phaseone.captureone15.plist");
    PropertyValue::Dictionary without;
    without["Other"] = PropertyValue(std::string("x"));
    writePropertyList(file, PropertyValue(without));
    // A readable file without the key gives nothing and logs nothing, unlike the missing file
    // above.
    EXPECT_FALSE(app.currentCatalogPaths());
    EXPECT_TRUE(log->messages().empty());

    PropertyValue::Dictionary with;
    with["openedSessionURLs"] = texts({"file:///b", "file:///a", "file:///b"});
    writePropertyList(file, PropertyValue(with));
    EXPECT_EQ(app.currentCatalogPaths(), (std::set<std::string>{"file:///a", "file:///b"}));
    // Another generation's file is not read.
    EXPECT_FALSE(CaptureOne21App().currentCatalogPaths());

    // Contents that do not decode give nothing, without a line.
    log->clear();
    std::ofstream(file, std::ios::trunc) << "not a property list";
    EXPECT_FALSE(app.currentCatalogPaths());
    EXPECT_TRUE(log->messages().empty());
}

// Slashes stay as they are, a space becomes %20, and é becomes its two UTF-8 bytes, %C3%A9. The #
// and ? have to be escaped because in a URL they would begin a fragment or a query and cut the
// path short.
TEST_F(CaptureOneAppTest, FileURLText) {
    EXPECT_EQ(capture_one_app::fileURLText("/Users/me/Trip.cocatalog/Trip.cocatalogdb"),
              "file:///Users/me/Trip.cocatalog/Trip.cocatalogdb");
    EXPECT_EQ(capture_one_app::fileURLText("/Shoots/My Trip/é#?.cosessiondb"),
              "file:///Shoots/My%20Trip/%C3%A9%23%3F.cosessiondb");
}

TEST_F(CaptureOneAppTest, OpenDocumentDecision) {
    const fs::path package = folder.file("Trip.cocatalog");
    fs::create_directories(package);
    const fs::path database = package / "Trip.cocatalogdb";
    const fs::path lock = package / "writelock";
    const std::string url = capture_one_app::fileURLText(database);

    // Counts how often the preferences are read. Both kinds of reader capture it by reference, so
    // it has to outlive them.
    int reads = 0;
    auto reading = [&](std::optional<PropertyValue> value) -> capture_one_app::OpenedURLsRead {
        return [&reads, value] {
            ++reads;
            return value;
        };
    };
    const capture_one_app::OpenedURLsRead failing = [&reads]() -> std::optional<PropertyValue> {
        ++reads;
        throw std::runtime_error("the preferences could not be read");
    };
    using capture_one_app::isCurrentlyOpen;

    // Not running: neither the lock file nor the preferences count.
    std::ofstream(lock) << "";
    EXPECT_FALSE(isCurrentlyOpen(false, lock, reading(texts({url})), database));
    // Running with the lock file: open, without reading the preferences.
    EXPECT_TRUE(isCurrentlyOpen(true, lock, reading(texts({})), database));
    // Covers both calls above: a stopped application and a present lock file each settle the
    // answer before the reader is called.
    EXPECT_EQ(reads, 0);
    // With the lock file still in place, the cases below would all be answered as open without
    // looking at their preferences.
    fs::remove(lock);

    struct Case {
        const char* name;
        std::optional<PropertyValue> value;
        bool open;
    };
    // Just a file URL inside an array counts as a match. The database's plain path does not, nor
    // does the right URL stored as a single string.
    const std::vector<Case> cases{
        {"this database", texts({"file:///other.cocatalogdb", url}), true},
        {"other documents only", texts({"file:///other.cocatalogdb"}), false},
        {"plain path", texts({database.string()}), false},
        {"not a URL", texts({"::not a url::"}), false},
        {"empty array", texts({}), false},
        {"absent key", std::nullopt, false},
        {"not an array", PropertyValue(url), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isCurrentlyOpen(true, lock, reading(c.value), database), c.open);
    }
    // An exception from the reader is absorbed and counts as not open; it does not reach the
    // caller.
    EXPECT_FALSE(isCurrentlyOpen(true, lock, failing, database));
    // The list names the database, but without a database path there is nothing to compare it
    // with, so the answer is not open.
    EXPECT_FALSE(isCurrentlyOpen(true, lock, reading(texts({url})), std::nullopt));
}
