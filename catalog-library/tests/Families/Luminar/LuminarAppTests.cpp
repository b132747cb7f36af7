// The Luminar 4, AI and Neo descriptors and the Neo opener: values, version checks, the installed
// Luminar 4's bundle identifier and the catalog each application has open, under installation and
// preference roots of the test's own.

#include "catalog-library/Catalogs/Families/Luminar/LuminarApp.h"
#include "catalog-library/Catalogs/Families/Luminar/Services/LuminarCatalogOpeners.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// Exercises the Luminar 4, LuminarAI and Luminar Neo descriptors and their catalog openers against
// a made-up machine. The fixture points the process-wide installation and preference roots into a
// test folder, and the helpers put application bundles and preference files there as property
// lists. The tests then ask the descriptors and openers what they find and compare the answers and
// the logged lines. Several tests build their state up step by step, so the order of their cases
// matters. Luminar 4's bundle identifier is kept for the life of the process, and tests that touch
// it have to allow for a value settled earlier.
void writePropertyList(const fs::path& file, const PropertyValue& value) {
    fs::create_directories(file.parent_path());
    const Bytes bytes = PropertyList::write(value, PropertyList::Format::xml);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A copied application bundle with that identifier.
void installBundle(const fs::path& bundle, const std::string& identifier) {
    // An Info.plist with these two keys is all the bundle consists of. The version is 4.3.3 for
    // whichever application is installed, which VersionChecks shows to be supported by both
    // Luminar 4 and Luminar Neo.
    PropertyValue::Dictionary info;
    info["CFBundleIdentifier"] = PropertyValue(identifier);
    info["CFBundleShortVersionString"] = PropertyValue(std::string("4.3.3"));
    writePropertyList(bundle / "Contents" / "Info.plist", PropertyValue(std::move(info)));
}

// Passing nullopt gives a valid preferences dictionary that lacks the catalog key, which is a
// different case from a missing file. The path is a PropertyValue and not a string so that a test
// can also store the wrong type under the key.
PropertyValue preferences(std::optional<PropertyValue> path) {
    PropertyValue::Dictionary values;
    values["OtherKey"] = PropertyValue(std::int64_t(3));
    if (path)
        values["MPDAMCurrentCatalogContentsFilePathKey"] = *path;
    return PropertyValue(std::move(values));
}

// Installation and preference roots for one test, cleared afterwards.
class LuminarAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = quor::testing::catalogLogCapture();
        // The tests compare exact message counts, so each has to begin with an empty log.
        log->clear();
        // Neither folder is created here. A test that writes nothing therefore sees a machine
        // without installed applications and without preference files.
        CatalogAppSettings::setInstallationRoots({folder.file("Applications")});
        CatalogAppSettings::setPreferencesRoots({folder.file("Preferences")});
    }
    void TearDown() override {
        // The roots are static settings that outlive the fixture. Left in place, they would make
        // later tests in the same process search this test's folder.
        CatalogAppSettings::setInstallationRoots({});
        CatalogAppSettings::setPreferencesRoots({});
    }

    quor::testing::TestFolder folder;
    std::shared_ptr<MemoryLogDestination> log;
};

} // namespace

TEST_F(LuminarAppTest, DescriptorValues) {
    const auto& luminar = *LuminarApp::shared();
    EXPECT_EQ(luminar.name(), "Luminar 4");
    EXPECT_EQ(luminar.description(), "Zividi Luminar");
    EXPECT_EQ(luminar.versionKeyInPList().key(), "CFBundleShortVersionString");
    EXPECT_EQ(luminar.buildKeyInPList()->key(), "CFBundleVersion");
    EXPECT_EQ(luminar.referenceVersion(), SemanticVersion(4, 3, 3));
    EXPECT_EQ(LuminarApp::minimumVersion(), SemanticVersion(4, 0, 0));
    const auto& neo = *LuminarNeoApp::shared();
    EXPECT_EQ(neo.name(), "Luminar Neo");
    EXPECT_EQ(neo.description(), "Zividi Luminar Neo");
    // Neo's identifier is a plain constant, while Luminar 4's depends on the installed bundle and
    // is covered by tests of its own.
    EXPECT_EQ(neo.bundleIdentifier(), "com.zividi.luminarneo");
    EXPECT_EQ(neo.versionKeyInPList().key(), "CFBundleShortVersionString");
    EXPECT_EQ(neo.buildKeyInPList()->key(), "CFBundleVersion");
    EXPECT_EQ(neo.referenceVersion(), SemanticVersion(1, 0, 2));

    // The registry rows hand out these descriptors.
    EXPECT_EQ(catalog_type::appType(CatalogType::Luminar4), LuminarApp::shared());
    EXPECT_EQ(catalog_type::appType(CatalogType::LuminarNeo), LuminarNeoApp::shared());
}

TEST_F(LuminarAppTest, VersionChecks) {
    struct Case {
        std::optional<std::string> version;
        bool luminarSupported, luminarReference, neoSupported, neoReference;
    };
    // The rows mark the edges of each range. Luminar 4 starts at 4.0.0 and 5.0.0 still passes, so
    // being newer than the reference is no obstacle. 4.0.0-beta sorts before 4.0.0 and is refused
    // by Luminar 4, yet it lies above Neo's 1.0.0. Build metadata does not count in the
    // comparison, so 4.3.3+build.7 is still the reference version.
    for (const Case& c : std::vector<Case>{{"3.9.9", false, false, true, false},
                                           {std::nullopt, false, false, false, false},
                                           {"4.0.0", true, false, true, false},
                                           {"4.3.3", true, true, true, false},
                                           {"4.3.3+build.7", true, true, true, false},
                                           {"5.0.0", true, false, true, false},
                                           {"0.9.9", false, false, false, false},
                                           {"1.0.0", false, false, true, false},
                                           {"1.0.2", false, false, true, true},
                                           {"1.0.3", false, false, true, false},
                                           {"4.0.0-beta", false, false, true, false}}) {
        SCOPED_TRACE(c.version.value_or("absent"));
        const auto version = c.version ? SemanticVersion::parse(*c.version) : std::nullopt;
        // A string that fails to parse would become nullopt, for which every check returns false.
        // Without this assertion, a row such as 0.9.9 would pass without its version ever being
        // compared.
        if (c.version) {
            ASSERT_TRUE(version);
        }
        EXPECT_EQ(LuminarApp::isSupportedVersion(version), c.luminarSupported);
        EXPECT_EQ(LuminarApp::isReferenceVersion(version), c.luminarReference);
        EXPECT_EQ(LuminarNeoApp::isSupportedVersion(version), c.neoSupported);
        EXPECT_EQ(LuminarNeoApp::isReferenceVersion(version), c.neoReference);
    }
}

TEST_F(LuminarAppTest, BundleIdentifierOfTheInstalledLuminar4) {
    const fs::path applications = folder.file("Applications");
    struct Case {
        std::string name;
        std::function<void()> install;
        std::string identifier;
    };
    // The cases build on each other, since nothing is removed between them. In the third,
    // Luminar.app is still installed directly under the root, and Luminar 4.app wins although it
    // lies one folder deeper, so the name decides and not the depth. With nothing installed, a
    // fixed identifier is the answer.
    const std::vector<Case> cases{
        {"none installed", [] {}, "com.zividi.luminar4"},
        {"Luminar only", [&] { installBundle(applications / "Luminar.app", "com.example.plain"); },
         "com.example.plain"},
        {"Luminar 4 wins",
         [&] { installBundle(applications / "Vendor" / "Luminar 4.app", "com.example.four"); },
         "com.example.four"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.install();
        EXPECT_EQ(LuminarApp::findBundleIdentifier(), c.identifier);
    }
    // A bundle without identifier is passed over.
    fs::remove_all(applications);
    // The preferred bundle is present but has no Info.plist. The search has to go on to
    // Luminar.app and not stop at the first matching name.
    fs::create_directories(applications / "Luminar 4.app" / "Contents");
    installBundle(applications / "Luminar.app", "com.example.plain");
    EXPECT_EQ(LuminarApp::findBundleIdentifier(), "com.example.plain");
}

TEST_F(LuminarAppTest, BundleIdentifierIsResolvedOncePerProcess) {
    // The value is compared with itself and not with a literal, because an earlier test in the
    // same process may already have settled it. findBundleIdentifier(), by contrast, searches
    // afresh on each call, as the previous test relies on.
    const std::string first = LuminarApp::bundleID();
    // Installed after the first call, this bundle would be found by a new search, so an unchanged
    // bundleID() shows that the kept value is used.
    installBundle(folder.file("Applications") / "Luminar 4.app", "com.example.later");
    EXPECT_EQ(LuminarApp::bundleID(), first);
    EXPECT_EQ(LuminarApp::shared()->bundleIdentifier(), first);
}

TEST_F(LuminarAppTest, CurrentCatalogPathsFromThePreferencesFile) {
    const fs::path preferencesFolder = folder.file("Preferences");
    struct Case {
        std::string name;
        std::function<void()> write;
        std::optional<std::set<std::string>> luminar;
        std::size_t debugLines;
    };
    // The cases separate an absent setting from an error. A readable file without the key gives
    // nullopt and logs nothing; a missing file, a value of the wrong type, broken content or a
    // folder gives nullopt and one debug line. A path that is found is not normalised, so
    // \"/Users/a/../a/\" keeps its dots.
    const std::vector<Case> cases{
        {"no file", [] {}, std::nullopt, 1},
        {"a file without the key",
         [&] {
             writePropertyList(preferencesFolder / "com.zividi.luminar4.plist", preferences(std::nullopt));
         },
         std::nullopt, 0},
        {"the key, taken as it is",
         [&] {
             // Each case overwrites the file left by the one before, and the later cases rely on
             // the Preferences folder that the earlier ones created.
             writePropertyList(
                 preferencesFolder / "com.zividi.luminar4.plist",
                 preferences(PropertyValue(std::string("/Users/a/../a/Luminar Catalog.luminar"))));
         },
         std::set<std::string>{"/Users/a/../a/Luminar Catalog.luminar"}, 0},
        {"the key holding a number",
         [&] {
             writePropertyList(preferencesFolder / "com.zividi.luminar4.plist",
                               preferences(PropertyValue(5.0)));
         },
         std::nullopt, 1},
        {"not a property list",
         [&] { std::ofstream(preferencesFolder / "com.zividi.luminar4.plist") << "not a plist"; },
         std::nullopt, 1},
        {"a folder in its place",
         [&] {
             // The previous case left a regular file under this name, and a directory cannot be
             // created until that is gone.
             fs::remove_all(preferencesFolder / "com.zividi.luminar4.plist");
             fs::create_directories(preferencesFolder / "com.zividi.luminar4.plist");
         },
         std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clear comes in every round, so the expected count covers this case alone.
        log->clear();
        c.write();
        EXPECT_EQ(LuminarApp::currentCatalogPaths(), c.luminar);
        EXPECT_EQ(log->messages().size(), c.debugLines);
        for (const auto& record : log->records()) {
            EXPECT_EQ(record.level, LogLevel::debug);
            EXPECT_EQ(record.function, "currentCatalogPaths()");
            // rfind with position 0 can match at the start only, so this tests that the message
            // begins with the given text. The rest of the message depends on the error.
            EXPECT_EQ(record.message.rfind(
                          "Cannot determine the current Luminar4 library because of an error: ", 0),
                      0u);
        }
    }
    // Luminar Neo reads a preferences file under its own identifier. What the cases above left for
    // Luminar 4 does not count for it, and it reports its file as missing.
    log->clear();
    EXPECT_FALSE(LuminarNeoApp::currentCatalogPaths());
    ASSERT_EQ(log->messages().size(), 1u);
    EXPECT_NE(log->messages()[0].find("The Luminar Neo preferences object could not be accessed."),
              std::string::npos);
    writePropertyList(preferencesFolder / "com.zividi.luminarneo.plist",
                      preferences(PropertyValue(std::string("/Neo/Catalog.luminarneo"))));
    EXPECT_EQ(LuminarNeoApp::currentCatalogPaths(), (std::set<std::string>{"/Neo/Catalog.luminarneo"}));
}

TEST_F(LuminarAppTest, MissingFileNamesTheReason) {
    // Nothing has been written under the preference root, so the one logged line has to say that
    // the preferences could not be accessed.
    EXPECT_FALSE(LuminarApp::currentCatalogPaths());
    ASSERT_EQ(log->messages().size(), 1u);
    EXPECT_NE(log->messages()[0].find("The Luminar4 preferences object could not be accessed."),
              std::string::npos);
}

// Works on property values in memory, without files or roots, and so needs no fixture. A missing
// key is a valid state here: it decodes to an empty optional, and the exception is kept for a root
// that is not a dictionary.
TEST(LuminarPreferencesPList, DecodesAndEncodesItsOneKey) {
    EXPECT_FALSE(
        LuminarPreferencesPList::decode(preferences(std::nullopt)).MPDAMCurrentCatalogContentsFilePathKey);
    const auto decoded =
        LuminarAIPreferencesPList::decode(preferences(PropertyValue(std::string("/c.luminarai"))));
    EXPECT_EQ(decoded.MPDAMCurrentCatalogContentsFilePathKey, "/c.luminarai");
    // The value came through the LuminarAI name and is compared with one decoded through the
    // Luminar name, so the two types have to stay comparable. The unrelated OtherKey in the source
    // does not disturb the round trip.
    EXPECT_EQ(LuminarPreferencesPList::decode(decoded.encode()), decoded);
    // An unset path is left out of the dictionary and not written as an empty string, so decoding
    // it again gives an unset path.
    EXPECT_TRUE(LuminarPreferencesPList{}.encode().dictionaryValue().empty());
    EXPECT_THROW(LuminarPreferencesPList::decode(PropertyValue(std::string("text"))), PropertyListError);
}

TEST_F(LuminarAppTest, TheLuminarAIDescriptor) {
    const auto& ai = *LuminarAIApp::shared();
    EXPECT_EQ(ai.name(), "LuminarAI");
    EXPECT_EQ(ai.description(), "Zividi LuminarAI");
    EXPECT_EQ(ai.bundleIdentifier(), "com.zividi.luminarAI");
    EXPECT_EQ(ai.buildKeyInPList()->key(), "CFBundleVersion");
    EXPECT_EQ(catalog_type::appType(CatalogType::LuminarAI), LuminarAIApp::shared());
    struct Case {
        std::optional<std::string> version;
        bool supported, reference;
    };
    // A pre-release sorts before its release: 1.5.2-beta is not the reference version 1.5.2, but
    // it is still above 1.0.0 and therefore supported.
    for (const Case& c : std::vector<Case>{{"1.5.2", true, true},
                                           {"1.5.2-beta", true, false},
                                           {"1.0.0", true, false},
                                           {"0.9", false, false},
                                           {std::nullopt, false, false}}) {
        SCOPED_TRACE(c.version.value_or("absent"));
        const auto version = c.version ? SemanticVersion::parse(*c.version) : std::nullopt;
        EXPECT_EQ(LuminarAIApp::isSupportedVersion(version), c.supported);
        EXPECT_EQ(LuminarAIApp::isReferenceVersion(version), c.reference);
    }
    // Without the key: nothing, not an empty set.
    const fs::path file = folder.file("Preferences") / "com.zividi.luminarAI.plist";
    // The file exists and is readable, so the missing result comes from the absent key and not
    // from a failed read.
    writePropertyList(file, preferences(std::nullopt));
    EXPECT_FALSE(LuminarAIApp::currentCatalogPaths());
    // The path keeps its trailing slash in the result, so code that compares it with another path
    // has to handle the slash itself.
    writePropertyList(file, preferences(PropertyValue(std::string("/AI/Catalog.luminarai/"))));
    EXPECT_EQ(LuminarAIApp::currentCatalogPaths(), (std::set<std::string>{"/AI/Catalog.luminarai/"}));
}

TEST_F(LuminarAppTest, TheNeoOpenerPreparesNothingHere) {
    const fs::path catalog = folder.file("Catalog.luminarneo");
    std::ofstream(catalog) << "catalog";
    // make() gives nothing for a path that does not exist, which is why the catalog file is
    // written first. Its content is just a placeholder word.
    EXPECT_FALSE(LuminarNeoCatalogOpener::make(folder.file("Missing.luminarneo").string()));
    auto opener = LuminarNeoCatalogOpener::make(catalog.string());
    ASSERT_TRUE(opener);
    EXPECT_EQ(opener->catalogType(), CatalogType::LuminarNeo);
    // Turns the callback into a return value: the error code on failure, nullopt on success. The
    // result is read right after the call, so openVersion has to call back before it returns.
    const auto open = [&](const std::string& version) {
        std::optional<CatalogOpener::Result> result;
        opener->openVersion(version, [&](const CatalogOpener::Result& value) { result = value; });
        EXPECT_TRUE(result);
        return result->has_value() ? std::optional<CatalogOpenError::Code>() : result->error().code();
    };
    // The version identifier is well formed here, so the missing application is the one reason for
    // the refusal.
    EXPECT_EQ(open("IMG-1-MV"), CatalogOpenError::Code::targetAppIsNotInstalled);

    installBundle(folder.file("Applications") / "Luminar Neo.app", "com.zividi.luminarneo");
    // With the application installed, the next check is the version identifier. It has to end in
    // \"-MV\": \"IMG-1\" has no suffix and \"MV\" lacks the hyphen. \"IMG-1-MV\" gets past this
    // check and fails at the preparation that follows.
    EXPECT_EQ(open("IMG-1"), CatalogOpenError::Code::failedToFindVersionForOpening);
    EXPECT_EQ(open("MV"), CatalogOpenError::Code::failedToFindVersionForOpening);
    EXPECT_EQ(open("IMG-1-MV"), CatalogOpenError::Code::failedToPrepareForOpening);
    // Its preferences name the catalog, but Luminar Neo never runs here.
    writePropertyList(folder.file("Preferences") / "com.zividi.luminarneo.plist",
                      preferences(PropertyValue(catalog.string())));
    // A matching path in the preferences is not enough for a catalog to count as open; the
    // application has to be running too.
    EXPECT_FALSE(opener->isCatalogOpen());
}

TEST_F(LuminarAppTest, TheLuminar4AndAIOpenersPrepareNothingHere) {
    struct Kind {
        std::string extension;
        std::string bundle;
        std::string identifier;
        CatalogOpenerMaker make;
    };
    // Both kinds go through the same steps, with the maker hiding the concrete opener class.
    for (const Kind& kind : std::vector<Kind>{
             // Luminar 4's identifier is resolved once per process: the bundle carries the one it falls back
             // to.
             {"luminar", "Luminar 4.app", "com.zividi.luminar4", catalogOpenerMaker<Luminar4CatalogOpener>()},
             {"luminarai", "Luminar AI.app", "com.zividi.luminarAI",
              catalogOpenerMaker<LuminarAICatalogOpener>()}}) {
        SCOPED_TRACE(kind.extension);
        const fs::path catalog = folder.file("Catalog." + kind.extension);
        std::ofstream(catalog) << "catalog";
        const auto opener = kind.make(catalog.string());
        ASSERT_TRUE(opener);
        // The maker keeps the rule of the class behind it: no opener for a catalog file that is
        // not there.
        EXPECT_FALSE(kind.make(folder.file("Missing." + kind.extension).string()));
        const auto open = [&](const std::string& version) {
            std::optional<CatalogOpener::Result> result;
            opener->openVersion(version, [&](const CatalogOpener::Result& value) { result = value; });
            EXPECT_TRUE(result);
            return result->has_value() ? std::optional<CatalogOpenError::Code>() : result->error().code();
        };
        // This has to come before installBundle, since the error for a missing application can be
        // seen only while none is installed.
        EXPECT_EQ(open("IMG-1-MV"), CatalogOpenError::Code::targetAppIsNotInstalled);
        installBundle(folder.file("Applications") / kind.bundle, kind.identifier);
        // The suffix is compared exactly; "-MV" alone is a version of the empty image identifier.
        EXPECT_EQ(open("IMG-1-mv"), CatalogOpenError::Code::failedToFindVersionForOpening);
        EXPECT_EQ(open("IMG-1"), CatalogOpenError::Code::failedToFindVersionForOpening);
        EXPECT_EQ(open("-MV"), CatalogOpenError::Code::failedToPrepareForOpening);
        EXPECT_EQ(open("IMG-1-MV"), CatalogOpenError::Code::failedToPrepareForOpening);
        // Nothing runs here, whatever the preferences say.
        EXPECT_FALSE(opener->isCatalogOpen());
        // Clears the bundle of this round, so the next kind also starts with no application
        // installed.
        fs::remove_all(folder.file("Applications"));
    }
}
