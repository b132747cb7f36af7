// The Lightroom Classic descriptor, the hand-off opener and the plug-in installer. Lightroom is
// "installed" by a copied bundle in an installation root the test names, as a user could set up.

#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomApp.h"
#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomCatalogOpener.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "platform/PropertyList/PropertyList.h"

#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Reads in binary so that the comparisons below see the exact bytes, line ends included. A file
// that cannot be opened gives an empty string rather than an error, so a missing file shows up as
// a mismatch in the caller's expectation.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the missing parent folders first, since an output stream cannot. The file is truncated
// if it exists, and the temporary stream closes at the end of the statement, so the text is on
// disk before the caller's next step.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Installs a copy of a Lightroom Classic bundle in a root of its own for the test's life.
class InstalledLightroom {
public:
    // The bundle is nothing but an Info.plist with an identifier and a version, at the place
    // inside the root where the application would have it. The roots are set on the class, not on
    // an object, so every lookup in the process sees them until the destructor runs.
    explicit InstalledLightroom(const fs::path& root) {
        PropertyValue::Dictionary info;
        info["CFBundleIdentifier"] = PropertyValue(std::string(LightroomApp::bundleID));
        info["CFBundleVersion"] = PropertyValue(std::string("12.1.0"));
        const fs::path plist =
            root / "Adobe Lightroom Classic" / "Adobe Lightroom Classic.app" / "Contents" / "Info.plist";
        fs::create_directories(plist.parent_path());
        const Bytes bytes = PropertyList::write(PropertyValue(std::move(info)), PropertyList::Format::xml);
        // The stream is a temporary, closed at the end of this statement, so the property list is
        // complete before the root is announced.
        std::ofstream(plist, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        CatalogAppSettings::setInstallationRoots({root});
    }
    // Sets an empty list, not the one that was there before, so two of these must not overlap: the
    // first to go would take away the other's root. The tests declare it after their TestFolder,
    // so the roots are cleared before the folder object is destroyed.
    ~InstalledLightroom() { CatalogAppSettings::setInstallationRoots({}); }
};

} // namespace

TEST(LightroomApp, DescriptorValuesAndVersionChecks) {
    const auto& app = *LightroomApp::shared();
    EXPECT_EQ(app.description(), "Adobe Lightroom Classic");
    EXPECT_EQ(app.bundleIdentifier(), "com.adobe.LightroomClassicCC7");
    EXPECT_EQ(app.versionKeyInPList().key(), "CFBundleVersion");
    EXPECT_EQ(app.buildKeyInPList()->key(), "Adobe Product Build");
    EXPECT_FALSE(LightroomApp::currentCatalogPaths());
    // Compares pointers: the registry has to hand out the shared descriptor itself, not an equal
    // copy.
    EXPECT_EQ(catalog_type::appType(CatalogType::Lightroom), LightroomApp::shared());

    struct Case {
        std::optional<std::string> version;
        bool supported;
        bool reference;
    };
    // The rows around 5.0.6 mark the lower bound: 5.0.5 is below it, and 5.0.6-beta is too,
    // because a pre-release sorts before its release. "10" shows that missing parts are accepted
    // and that numbers are compared, not text. Only 9.3 is the reference version: 9.3.0+build.7
    // equals it, as the missing patch counts as 0 and build metadata is ignored, while 9.3.1 does
    // not.
    for (const Case& c : std::vector<Case>{{"5.0.6", true, false},
                                           {"5.0.5", false, false},
                                           {"10", true, false},
                                           {std::nullopt, false, false},
                                           {"5.0.6-beta", false, false},
                                           {"12.1", true, false},
                                           {"9.3", true, true},
                                           {"9.3.1", true, false},
                                           {"9.3.0+build.7", true, true}}) {
        const auto version = c.version ? SemanticVersion::parse(*c.version) : std::nullopt;
        // A text that failed to parse would look like the row without a version, and rows
        // expecting false would then pass for the wrong reason.
        ASSERT_EQ(version.has_value(), c.version.has_value());
        EXPECT_EQ(LightroomApp::isSupportedVersion(version), c.supported) << c.version.value_or("none");
        EXPECT_EQ(LightroomApp::isReferenceVersion(version), c.reference) << c.version.value_or("none");
    }
}

// The family row answers for the application: with no descriptor registered, as in a process that
// has not yet used the application object or made a Lightroom reader, the version checks of a
// Lightroom catalog's summary still know Lightroom.
TEST(LightroomApp, TheFamilyRowCarriesTheDescriptor) {
    catalog_type::registerAppType(CatalogType::Lightroom, nullptr);
    // The registration is shared by the whole process. Restoring it in a destructor also covers
    // the early return of a failed ASSERT, so later tests find the descriptor again.
    struct Restore {
        ~Restore() { LightroomApp::registerAsAppType(); }
    } restore;
    const auto& row = catalog_families::of(CatalogType::Lightroom);
    ASSERT_TRUE(row.descriptor);
    const auto app = catalog_type::appType(CatalogType::Lightroom);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier(), "com.adobe.LightroomClassicCC7");
    // The expected answer has three states: a catalog without a version gives no answer at all,
    // whereas isSupportedVersion above gives false for the same input.
    for (const auto& [version, supported] :
         std::vector<std::pair<std::optional<std::string>, std::optional<bool>>>{
             {"5.0.6", true}, {"12.1", true}, {"5.0.5", false}, {std::nullopt, std::nullopt}}) {
        CatalogInfo info(CatalogType::Lightroom, fs::path("/catalogs/C.lrcat"));
        info.appVersion = version ? SemanticVersion::parse(*version) : std::nullopt;
        EXPECT_EQ(info.isAppVersionSupported(), supported) << version.value_or("none");
    }
}

TEST(LightroomCatalogOpener, HandOffNeedsTheApplication) {
    TestFolder folder;
    EXPECT_FALSE(LightroomCatalogOpener::make((folder.path() / "missing.lrcat").string()));
    const std::string catalog = folder.makeFile("C.lrcat").string();
    // The hand-off files have one fixed place for the plug-in, in the user's folder, which another
    // test program running beside this one would share: this one hands over in its own folder.
    const fs::path handOff = folder.makeDirectory("hand-off");
    auto opener = LightroomCatalogOpener::make(catalog, handOff);
    ASSERT_TRUE(opener);
    EXPECT_EQ(opener->path(), catalog);
    EXPECT_EQ(opener->catalogType(), CatalogType::Lightroom);
    EXPECT_FALSE(opener->isCatalogOpen());

    const fs::path files = handOff / LightroomCatalogOpener::filesFileName;
    const fs::path trigger = handOff / LightroomCatalogOpener::triggerFileName;

    // By default Lightroom Classic is not installed on this platform: nothing is written.
    int calls = 0;
    // An ASSERT inside the callback returns from the callback only, and a callback that never ran
    // would check nothing. The counter covers this: checked straight after the call, it shows that
    // the result arrived once and before openVersion returned.
    opener->openVersion("abc", [&](const CatalogOpener::Result& result) {
        ++calls;
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code(), CatalogOpenError::Code::targetAppIsNotInstalled);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fs::exists(files));

    // The same opener now succeeds, so the application is looked up at each hand-off and not once
    // when the opener is made.
    InstalledLightroom installed(folder.path() / "Applications");
    writeText(files, "an earlier hand-off that is replaced");
    opener->openVersion("abc", [&](const CatalogOpener::Result& result) {
        ++calls;
        ASSERT_TRUE(result);
        EXPECT_EQ(result.value(), catalog);
    });
    EXPECT_EQ(calls, 2);
    // Comparing the whole content shows that the earlier text was replaced, not appended to: one
    // identifier and a line end remain.
    EXPECT_EQ(readText(files), "abc\n");
    EXPECT_TRUE(fs::exists(trigger));
    EXPECT_EQ(fs::file_size(trigger), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(files.c_str(), &info), 0);
    // The mask drops the file type bits. The earlier file was written with default permissions, so
    // this also shows that the hand-off does not simply keep the mode of the file it replaces.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The file has to go first: a folder cannot be created where a file of that name stands.
    fs::remove(files);
    fs::remove(trigger);

    // A hand-off file that cannot be written is not reported as success (a folder in its way).
    fs::create_directory(files);
    // Starts as false, so a callback that is never called fails the test as well as a wrong error
    // code.
    bool failed = false;
    opener->openVersion("abc", [&](const CatalogOpener::Result& result) {
        failed = !result && result.error().code() == CatalogOpenError::Code::failedToPrepareForOpening;
    });
    EXPECT_TRUE(failed);
    // Removes the empty folder here, and a trigger file if there is one; removing a missing path
    // is not an error.
    fs::remove(files);
    fs::remove(trigger);
}

TEST(LightroomPluginInstaller, VersionsDecideWhetherToCopy) {
    TestFolder folder;
    const fs::path shipped = folder.path() / "Resources" / "pradix-opener.lrplugin";
    const fs::path support = folder.path() / "Support";
    LightroomPluginInstaller installer(shipped, support);
    const fs::path installedPlugin = *installer.destination();
    EXPECT_EQ(installedPlugin, support / "Adobe/Lightroom/Modules/pradix-opener.lrplugin");

    // Not installed: nothing happens, even without a shipped plug-in.
    EXPECT_NO_THROW(installer.installPluginIfNeeded());
    EXPECT_FALSE(fs::exists(installedPlugin));

    InstalledLightroom lightroom(folder.path() / "Applications");
    try {
        installer.installPluginIfNeeded();
        // Leaves the test at once, since the cases below build on this state.
        FAIL() << "expected pluginNotPresent";
    } catch (const LightroomPluginInstaller::PlugInInstallError& error) {
        EXPECT_EQ(error.code(), LightroomPluginInstaller::PlugInInstallError::Code::pluginNotPresent);
    }

    writeText(shipped / "Info.Lua", "return { VERSION = { display=\"1.3.0\" } }");
    writeText(shipped / "Opener.lua", "shipped");
    struct Case {
        std::optional<std::string> installedInfo; // nothing: no Info.Lua
        bool replaced;
    };
    for (const Case& c : std::vector<Case>{{"display=\"1.2.0\"", true},
                                           {"display=\"1.3.0\"", false},
                                           {"display=\"1.4.0\"", false},
                                           {std::nullopt, true},
                                           {"display=\"1.10.0\"", true},
                                           {"display=\"1x2y3\"", true},
                                           {"no version here", true}}) {
        // Each row starts without a plug-in folder. Otherwise the row with no Info.Lua would find
        // the 1.4.0 left by the row before it, and the plug-in would be kept.
        fs::remove_all(installedPlugin);
        // The marker text tells afterwards whose copy is in place, whatever the version file says.
        writeText(installedPlugin / "Opener.lua", "installed");
        if (c.installedInfo)
            writeText(installedPlugin / "Info.Lua", *c.installedInfo);
        installer.installPluginIfNeeded();
        EXPECT_EQ(readText(installedPlugin / "Opener.lua"), c.replaced ? "shipped" : "installed")
            << c.installedInfo.value_or("no Info.Lua");
    }
    // Nothing is left beside the plug-in.
    std::size_t entries = 0;
    // Counts what lies next to the plug-in after all the rows: a temporary or backup folder left
    // by a replacement would make it more than one.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(installedPlugin.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u);

    EXPECT_EQ(applicationVersion(shipped / "Info.Lua"), SemanticVersion::parse("1.3.0"));
    EXPECT_THROW(applicationVersion(folder.path() / "none.lua"), Error);
}

TEST(LightroomPluginInstaller, AFailedCopyKeepsTheInstalledPlugin) {
    TestFolder folder;
    const fs::path shipped = folder.path() / "Resources" / "pradix-opener.lrplugin";
    writeText(shipped / "Info.Lua", "display=\"1.3.0\"");
    const fs::path support = folder.path() / "Support";
    LightroomPluginInstaller installer(shipped, support);
    const fs::path installedPlugin = *installer.destination();
    // Older than the shipped 1.3.0, so that the installer does attempt the copy.
    writeText(installedPlugin / "Info.Lua", "display=\"1.2.0\"");
    InstalledLightroom lightroom(folder.path() / "Applications");

    // Something in the shipped plug-in that cannot be copied (a named pipe) makes the copy fail
    // half-way, whatever the privileges.
    ASSERT_EQ(::mkfifo((shipped / "pipe").c_str(), 0600), 0);
    try {
        installer.installPluginIfNeeded();
        // Records the failure without returning, so the state of the installed plug-in is still
        // checked below.
        ADD_FAILURE() << "expected installFailed";
    } catch (const LightroomPluginInstaller::PlugInInstallError& error) {
        EXPECT_EQ(error.code(), LightroomPluginInstaller::PlugInInstallError::Code::installFailed);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(installedPlugin.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
    // The old version must still be readable: a half-made replacement would show 1.3.0 or no file,
    // which reads as empty text.
    EXPECT_EQ(readText(installedPlugin / "Info.Lua"), "display=\"1.2.0\"");
}
