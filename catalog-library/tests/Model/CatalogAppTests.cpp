/*
 * Checks how a catalog application is found on disk, how its version texts and preferences are
 * read, and how version texts parse and order. The fixture writes a small tree of app bundles and
 * preference files and points the process-wide roots of CatalogAppSettings at it, so the answers
 * don't depend on what the machine has installed. A test then builds a TestApp with one of the
 * identifiers and asks the base class. Because the roots are shared state, a test may change them
 * freely: TearDown empties them and the next SetUp sets them again.
 */
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// Fills in what CatalogApp leaves to its subclasses, with the identifier and version key chosen by
// the test. Lookup, version reading and preferences stay in the base class, which is what the
// tests exercise.
class TestApp : public CatalogApp {
public:
    explicit TestApp(std::string identifier,
                     VersionKeyInPList key = VersionKeyInPList::CFBundleShortVersionString())
        : _identifier(std::move(identifier)), _key(std::move(key)) {}
    std::string name() const override { return "Test"; }
    std::string bundleIdentifier() const override { return _identifier; }
    VersionKeyInPList versionKeyInPList() const override { return _key; }
    SemanticVersion referenceVersion() const override { return {10, 0, 0}; }
    bool isSupported(const SemanticVersion& version) const override { return version >= referenceVersion(); }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return version == referenceVersion();
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return version >= referenceVersion();
    }

private:
    std::string _identifier;
    VersionKeyInPList _key;
};

// The parent folders come first, since an ofstream creates a file but no folders. The stream is a
// temporary, closed at the end of its statement, so the file is complete when the function
// returns.
void writePlist(const fs::path& file, PropertyValue::Dictionary dictionary) {
    fs::create_directories(file.parent_path());
    const Bytes bytes = PropertyList::write(PropertyValue(std::move(dictionary)), PropertyList::Format::xml);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class CatalogAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart; remove_all clears
        // what an aborted run with the same id may have left.
        folder = fs::temp_directory_path() / ("quor-catalog-app-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        PropertyValue::Dictionary photo;
        photo["CFBundleIdentifier"] = "com.example.photo";
        photo["CFBundleShortVersionString"] = "12.3.1";
        photo["CFBundleVersion"] = "1230001";
        photo["Product Build"] = "12.3-beta.2";
        // This bundle lies one folder deeper than the others, so finding it needs a search that
        // goes down into "Vendor".
        writePlist(folder / "Applications" / "Vendor" / "Photo Editor.app" / "Contents" / "Info.plist",
                   photo);
        PropertyValue::Dictionary numeric;
        numeric["CFBundleIdentifier"] = "com.example.numeric";
        // A number, not a text: the bundle must still be found, but its version must not be read
        // as "7".
        numeric["CFBundleShortVersionString"] = 7;
        writePlist(folder / "Applications" / "Numeric.app" / "Contents" / "Info.plist", numeric);
        PropertyValue::Dictionary odd;
        odd["CFBundleIdentifier"] = "com.example.odd";
        odd["CFBundleShortVersionString"] = "Version Four";
        writePlist(folder / "Applications" / "Odd.app" / "Contents" / "Info.plist", odd);
        PropertyValue::Dictionary preferences;
        preferences["lastCatalog"] = "/Users/ann/Pictures/Main.lrcat";
        writePlist(folder / "Preferences" / "com.example.photo.plist", preferences);
        // The stream can't create the Preferences folder; it exists because writePlist made it
        // just before.
        std::ofstream(folder / "Preferences" / "com.example.odd.plist") << "not a property list";

        CatalogAppSettings::setInstallationRoots({folder / "Applications"});
        CatalogAppSettings::setPreferencesRoots({folder / "Preferences"});
    }
    void TearDown() override {
        CatalogAppSettings::setInstallationRoots({});
        CatalogAppSettings::setPreferencesRoots({});
        fs::remove_all(folder);
    }
    fs::path folder;
};

} // namespace

TEST_F(CatalogAppTest, anInstalledApplicationReportsItsVersions) {
    TestApp app("com.example.photo");
    EXPECT_TRUE(app.isInstalled());
    // The answer is the .app folder, two levels above the Info.plist that holds the identifier.
    EXPECT_EQ(app.applicationURL(), folder / "Applications" / "Vendor" / "Photo Editor.app");
    EXPECT_EQ(app.appVersion(), SemanticVersion(12, 3, 1));
    EXPECT_EQ(app.versionString(VersionKeyInPList::CFBundleVersion()), "1230001");
    EXPECT_EQ(app.versionString(VersionKeyInPList::Custom("Product Build")), "12.3-beta.2");
    EXPECT_FALSE(app.versionString(VersionKeyInPList::Custom("Missing Key")));
    EXPECT_FALSE(app.isRunning());
    EXPECT_FALSE(app.runningApplication());
    EXPECT_EQ(app.readAppPreferences("lastCatalog"), PropertyValue("/Users/ann/Pictures/Main.lrcat"));
    // A key absent from a readable file gives nothing; a file that is absent or no property list
    // throws, as the next two tests show.
    EXPECT_FALSE(app.readAppPreferences("missing"));
}

TEST_F(CatalogAppTest, versionsThatAreNotTextOrNotSemanticGiveNothing) {
    TestApp numeric("com.example.numeric");
    EXPECT_TRUE(numeric.isInstalled());
    EXPECT_FALSE(numeric.versionString(VersionKeyInPList::CFBundleShortVersionString()));
    EXPECT_FALSE(numeric.appVersion());

    TestApp odd("com.example.odd");
    // The text is handed out as it stands; only the parsed form below is refused.
    EXPECT_EQ(odd.versionString(VersionKeyInPList::CFBundleShortVersionString()), "Version Four");
    EXPECT_FALSE(odd.appVersion());
    EXPECT_THROW(odd.readAppPreferences("anything"), CatalogAppError);
}

TEST_F(CatalogAppTest, anApplicationThatIsNotInstalled) {
    TestApp absent("com.example.absent");
    EXPECT_FALSE(absent.isInstalled());
    EXPECT_FALSE(absent.applicationURL());
    EXPECT_FALSE(absent.appVersion());
    EXPECT_FALSE(absent.versionString(VersionKeyInPList::CFBundleVersion()));
    EXPECT_THROW(absent.readAppPreferences("lastCatalog"), CatalogAppError);

    // Without installation roots, nothing is installed.
    CatalogAppSettings::setInstallationRoots({});
    // The same identifier is found by the first test, so the answer depends on the roots alone.
    EXPECT_FALSE(TestApp("com.example.photo").isInstalled());
}

TEST(SemanticVersion, parsingTextAndOrder) {
    struct Case {
        const char* text;
        const char* description; // nullptr: not a version
    };
    // One to three numbers are accepted, and the description keeps as many as were written: "13"
    // stays "13", while "07.1.0" loses its leading zero. Empty parts, a fourth number, a prefix or
    // a leading space make the whole text no version.
    const Case cases[] = {
        {"1.2.3", "1.2.3"},
        {"13", "13"},
        {"13.2", "13.2"},
        {"07.1.0", "7.1.0"},
        {"1.0.0-beta.2+exp.sha", "1.0.0-beta.2+exp.sha"},
        {"", nullptr},
        {"1.2.3.4", nullptr},
        {"v1.2", nullptr},
        {"1..2", nullptr},
        {"1.2.3-", nullptr},
        {"1.2.3+a..b", nullptr},
        {"Version Four", nullptr},
        {" 1.2", nullptr},
    };
    for (const auto& c : cases) {
        auto version = SemanticVersion::parse(c.text);
        if (c.description == nullptr) {
            EXPECT_FALSE(version) << c.text;
        } else {
            ASSERT_TRUE(version) << c.text;
            EXPECT_EQ(version->description(), c.description);
        }
    }
    // Dereferences without a check, so it may be given only texts that parse.
    auto v = [](const char* text) { return *SemanticVersion::parse(text); };
    EXPECT_LT(v("1.0.0-alpha"), v("1.0.0-alpha.1"));
    EXPECT_LT(v("1.0.0-alpha.1"), v("1.0.0-alpha.beta"));
    // Numeric parts compare as numbers: as texts, "11" would come before "2".
    EXPECT_LT(v("1.0.0-beta.2"), v("1.0.0-beta.11"));
    EXPECT_LT(v("1.0.0-rc.1"), v("1.0.0"));
    EXPECT_LT(v("1.9.0"), v("1.10.0"));
    // Missing numbers compare as 0, although the descriptions of the two differ.
    EXPECT_EQ(v("13"), v("13.0.0"));
    // The build part takes no part in equality.
    EXPECT_EQ(v("1.0.0+build1"), v("1.0.0+build2"));
}
