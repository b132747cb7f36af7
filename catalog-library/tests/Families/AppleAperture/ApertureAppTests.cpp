// The Aperture application descriptor: its version checks, and which library its preferences say
// Aperture has open.

#include "catalog-library/Catalogs/Families/AppleAperture/Services/ApertureApp.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Services/ApertureCatalogOpener.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// Gives nothing for text that does not parse, and a row with such text would then be treated like
// the row without a version.
std::optional<SemanticVersion> version(std::string_view text) {
    return SemanticVersion::parse(text);
}

TEST(ApertureApp, VersionChecksCompareWithTheLatestKnownAndTheOldestSupportedVersion) {
    // No text stands for an app whose version is not known; the three flags are the answers
    // expected for that row.
    struct Case {
        std::optional<std::string_view> text;
        bool latest;
        bool atLeastLatest;
        bool supported;
    };
    // The rows sit around the two bounds, 3.4.2 and 3.6.0. By semantic version precedence a
    // pre-release comes before its release, so 3.6.0-beta is supported but below the latest, while
    // build metadata does not count, so 3.6.0+build7 equals 3.6.0. The short form 3.6 reads as
    // 3.6.0.
    const Case cases[] = {
        {"3.6", true, true, true},          {"3.6.0", true, true, true},
        {"3.6.1", false, true, true},       {"4.0.0", false, true, true},
        {"3.5.9", false, false, true},      {"3.6.0-beta", false, false, true},
        {"3.6.0+build7", true, true, true}, {"3.4.1", false, false, false},
        {"3.4.2", false, false, true},      {std::nullopt, false, false, false},
    };
    const auto& app = *ApertureApp::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.value_or("none")));
        const auto parsed = c.text ? version(*c.text) : std::nullopt;
        EXPECT_EQ(ApertureApp::isLatestKnownVersion(parsed), c.latest);
        EXPECT_EQ(ApertureApp::isAtLeastLatestKnownVersion(parsed), c.atLeastLatest);
        // The instance checks need an actual version, so the row without one goes through the two
        // static checks alone.
        if (parsed) {
            EXPECT_EQ(app.isSupported(*parsed), c.supported);
            // The reference version of this app is the latest known one, 3.6.0, so the same two
            // columns serve the static and the instance checks.
            EXPECT_EQ(app.isEqualToReference(*parsed), c.latest);
            EXPECT_EQ(app.isAtLeastReference(*parsed), c.atLeastLatest);
        }
    }
    EXPECT_EQ(ApertureApp::minimumSupportedVersion().description(), "3.4.2");
    EXPECT_EQ(ApertureApp::latestKnownVersion().description(), "3.6.0");
}

TEST(ApertureApp, DescribesTheApplicationAndServesBothApertureKinds) {
    const auto& app = *ApertureApp::shared();
    EXPECT_EQ(app.name(), "Aperture");
    EXPECT_EQ(app.description(), "Aperture");
    EXPECT_EQ(app.bundleIdentifier(), "com.apple.Aperture3");
    EXPECT_EQ(app.versionKeyInPList(), VersionKeyInPList::CFBundleVersion());
    EXPECT_FALSE(app.buildKeyInPList());
    EXPECT_EQ(app.referenceVersion().description(), "3.6.0");
    EXPECT_FALSE(app.isRunning());
    // Both catalog kinds must lead to the one shared descriptor, not to an equal copy.
    EXPECT_EQ(catalog_type::appType(CatalogType::Aperture), ApertureApp::shared());
    EXPECT_EQ(catalog_type::appType(CatalogType::MigratedAperture), ApertureApp::shared());
}

TEST(AperturePreferencesPList, DecodesTheOneKeyAndWritesItOnlyWhenPresent) {
    // Key names match by exact case, so "libraryPath" is as unknown as "Other".
    EXPECT_EQ(AperturePreferencesPList::codingKey("LibraryPath"),
              AperturePreferencesPList::CodingKeys::LibraryPath);
    EXPECT_FALSE(AperturePreferencesPList::codingKey("libraryPath"));
    EXPECT_FALSE(AperturePreferencesPList::codingKey("Other"));

    // The unknown key must not disturb decoding, and it is dropped: encoding the result again
    // gives the path alone.
    PropertyValue::Dictionary withPath{{"LibraryPath", PropertyValue("/Pictures/A.aplibrary")},
                                       {"Other", PropertyValue(3)}};
    const auto decoded = AperturePreferencesPList::decode(PropertyValue(withPath));
    EXPECT_EQ(decoded.LibraryPath, "/Pictures/A.aplibrary");
    EXPECT_EQ(decoded.encode(),
              PropertyValue(PropertyValue::Dictionary{{"LibraryPath", "/Pictures/A.aplibrary"}}));
    // Without a path the key is left out altogether, not written with an empty value.
    EXPECT_EQ(AperturePreferencesPList{}.encode(), PropertyValue(PropertyValue::Dictionary{}));
    // A missing key is a normal state and leaves the path empty; a value of the wrong type, or a
    // root that is not a dictionary, is an error.
    EXPECT_FALSE(AperturePreferencesPList::decode(PropertyValue(PropertyValue::Dictionary{})).LibraryPath);
    EXPECT_THROW(
        AperturePreferencesPList::decode(PropertyValue(PropertyValue::Dictionary{{"LibraryPath", 7}})),
        Error);
    EXPECT_THROW(AperturePreferencesPList::decode(PropertyValue("text")), Error);
}

// Puts the preference roots of the settings for one scope.
class PreferencesRoot {
public:
    // The old roots are read in the initializer, before the body replaces them; the other way
    // round the destructor would restore the test's own root.
    explicit PreferencesRoot(const fs::path& root) : _old(CatalogAppSettings::preferencesRoots()) {
        CatalogAppSettings::setPreferencesRoots({root});
    }
    // Runs on every way out of the scope, an exception included, so later tests find the roots
    // they had before.
    ~PreferencesRoot() { CatalogAppSettings::setPreferencesRoots(_old); }

private:
    std::vector<fs::path> _old;
};

TEST(ApertureApp, CurrentLibraryComesFromThePreferencesLibraryPathAsStored) {
    // An empty expected value means that no current library is known; logged tells whether finding
    // that out counts as a failure.
    struct Case {
        const char* name;
        std::optional<PropertyValue> preferences; // no file without
        std::optional<std::set<std::string>> expected;
        bool logged;
    };
    using D = PropertyValue::Dictionary;
    // A readable file without the key gives nothing and stays silent, while a missing file, a
    // number or an array gives nothing and logs one line. Paths come back untouched: the tilde is
    // not expanded, and ".." and the trailing slash stay.
    const Case cases[] = {
        {"no preferences file", std::nullopt, std::nullopt, true},
        {"no LibraryPath", PropertyValue(D{{"Other", "x"}}), std::nullopt, false},
        {"a number", PropertyValue(D{{"LibraryPath", 42}}), std::nullopt, true},
        {"not a dictionary", PropertyValue(PropertyValue::Array{PropertyValue("x")}), std::nullopt, true},
        {"a tilde path", PropertyValue(D{{"LibraryPath", "~/Pictures/Aperture Library.aplibrary"}}),
         std::set<std::string>{"~/Pictures/Aperture Library.aplibrary"}, false},
        {"a plain path", PropertyValue(D{{"LibraryPath", "/Volumes/Photos/../Lib.aplibrary/"}}),
         std::set<std::string>{"/Volumes/Photos/../Lib.aplibrary/"}, false},
    };
    const auto capture = testing::catalogLogCapture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is declared before the root override, so it is destroyed after it: the
        // settings no longer point at the folder by the time it goes.
        TestFolder folder;
        PreferencesRoot root(folder.path());
        if (c.preferences) {
            const Bytes data = PropertyList::write(*c.preferences, PropertyList::Format::binary);
            // The file must lie directly in the root and carry the bundle identifier as its name.
            // The stream is a temporary that closes at the end of this statement, so the data is
            // written out before the preferences are read.
            std::ofstream(folder.path() / "com.apple.Aperture3.plist", std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        }
        // One capture serves all rows, so lines of the previous row must go before the call that
        // is counted.
        capture->clear();
        EXPECT_EQ(ApertureApp::currentCatalogPaths(), c.expected);
        std::size_t lines = 0;
        // Counts debug records that start with this text; rfind with position 0 is a prefix test.
        // Other records do not affect the result.
        for (const auto& record : capture->records())
            if (record.level == LogLevel::debug &&
                record.message.rfind("Cannot determine the current Aperture library because of an error: ",
                                     0) == 0)
                ++lines;
        EXPECT_EQ(lines, c.logged ? 1u : 0u);
    }
}

// The opener reports a library only where something exists, and Aperture as not installed.
TEST(ApertureCatalogOpener, IsMadeForWhatExistsAndNeverOpensAnything) {
    TestFolder folder;
    // An empty directory is enough, since make asks for existence and not for a valid library.
    fs::create_directory(folder.path() / "Family.aplibrary");
    EXPECT_FALSE(ApertureCatalogOpener::make((folder.path() / "Missing.aplibrary").string()));
    // The trailing slash checks that path() returns the text as given, without normalizing it.
    const std::string path = (folder.path() / "Family.aplibrary").string() + "/";
    auto opener = ApertureCatalogOpener::make(path);
    ASSERT_TRUE(opener);
    EXPECT_EQ(opener->path(), path);
    EXPECT_EQ(opener->catalogType(), CatalogType::Aperture);
    EXPECT_FALSE(opener->isCatalogOpen());
    for (const char* version : {"uuid", ""}) {
        // The callback holds this local by reference and the count is checked right after the
        // call, so the callback must run exactly once and before openVersion returns.
        int calls = 0;
        opener->openVersion(version, [&](const CatalogOpener::Result& result) {
            ++calls;
            // Leaves only the lambda on failure, which keeps error() from being called on a result
            // that holds a value.
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().code(), CatalogOpenError::Code::targetAppIsNotInstalled);
        });
        EXPECT_EQ(calls, 1);
    }
}

} // namespace
} // namespace quor
