/*
 * Tests the tables that describe each kind of catalog, the rules that recognise a kind from a
 * stored number, a file extension or a location on disk, and the detector for Google Photos
 * takeout folders. The table lookups need no setup, while the location and takeout tests build
 * real folders in a temporary TestFolder and pass their paths in. Application names can also come
 * from a descriptor registered at run time, which is state shared beyond a single test and is
 * therefore taken back at the end of the test that sets it.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quor {
namespace {

using namespace catalog_type;

// Stored numbers have gaps: 15 and 199 lie just inside the gap between 14 and 200, and 205 is one
// past 204. fromRawValue answers such a number with no kind, but decoding it from JSON throws, so
// callers reading stored data must expect an exception.
TEST(CatalogType, rawValuesAreStoredAndOthersGiveNoKind) {
    EXPECT_EQ(fromRawValue(200), CatalogType::FileSystem);
    EXPECT_EQ(fromRawValue(204), CatalogType::MediaPro);
    EXPECT_EQ(fromRawValue(14), CatalogType::MigratedAperture);
    for (int raw : {15, 199, 205, -1})
        EXPECT_EQ(fromRawValue(raw), std::nullopt) << raw;
    EXPECT_EQ(nlohmann::json(CatalogType::MediaPro).dump(), "204");
    EXPECT_EQ(nlohmann::json(204).get<CatalogType>(), CatalogType::MediaPro);
    EXPECT_THROW(nlohmann::json(15).get<CatalogType>(), nlohmann::json::exception);
    EXPECT_EQ(allCases().size(), 20u);
    // One case fewer than allCases(), so code that must reach every kind has to loop over
    // allCases().
    EXPECT_EQ(knownCases().size(), 19u);
    EXPECT_EQ(knownCases().front(), CatalogType::Aperture);
}

TEST(CatalogType, extensionsAreComparedExactly) {
    EXPECT_EQ(fromFileExtension("lrcat"), CatalogType::Lightroom);
    EXPECT_EQ(fromFileExtension("LRCAT"), std::nullopt);
    // Several extensions can lead to one kind, and this one gives Aperture, not MigratedAperture.
    EXPECT_EQ(fromFileExtension("migratedaplibrary"), CatalogType::Aperture);
    EXPECT_EQ(fromFileExtension("luminar"), CatalogType::Luminar4);
    // Without the "s" of "photos" the extension is unknown; the next line has the spelling that
    // counts.
    EXPECT_EQ(fromFileExtension("migratedphotolibrary"), std::nullopt);
    EXPECT_EQ(fromFileExtension("migratedphotoslibrary"), CatalogType::ApplePhotos);
    EXPECT_EQ(fromFileExtension("photoslibrary"), CatalogType::NewApplePhotos);
}

TEST(CatalogType, tablesTellTheKindsApart) {
    // Both Capture One kinds read the same to a person here, so the description cannot serve to
    // tell them apart; the short names below do.
    EXPECT_EQ(description(CatalogType::CaptureOne), "Capture One");
    EXPECT_EQ(description(CatalogType::CaptureOneSession), "Capture One");
    // What stored keys and folder names hold stays the fixed name whatever a person reads.
    EXPECT_EQ(untranslatedDescription(CatalogType::CaptureOne), "CaptureOne");
    EXPECT_EQ(description(CatalogType::LuminarAI), "Luminar AI");
    EXPECT_EQ(untranslatedDescription(CatalogType::LuminarAI), "LuminarAI");
    EXPECT_EQ(shortName(CatalogType::CaptureOne), "C1");
    EXPECT_EQ(shortName(CatalogType::CaptureOneSession), "C1 Session");
    EXPECT_EQ(description(CatalogType::FileSystem), "File System");
    EXPECT_EQ(shortName(CatalogType::GooglePhotos), "Google Photos");
    // An empty extension and no extension are different answers: FileSystem has an entry that is
    // empty, DXO has none. Testing only for an empty string would miss the second.
    EXPECT_EQ(fileExtension(CatalogType::FileSystem), "");
    EXPECT_EQ(fileExtension(CatalogType::DXO), std::nullopt);
    EXPECT_EQ(applicationName(CatalogType::CaptureOneSession), "Capture One");
    EXPECT_EQ(searchTypeName(CatalogType::FileSystem), "Files");
    EXPECT_EQ(monochromeIconName(CatalogType::MigratedAperture), "Aperture-BW");
    EXPECT_TRUE(hasProjects(CatalogType::Aperture));
    EXPECT_FALSE(hasProjects(CatalogType::Lightroom));
    EXPECT_TRUE(isFileSystemBased(CatalogType::GooglePhotos));
    EXPECT_FALSE(isFileSystemBased(CatalogType::Instagram));
    // The pair is compared by the characters of the string_view and by the flag. A kind without
    // such a collection answers with an empty name and false, not with an optional.
    EXPECT_EQ(versionsCollectionName(CatalogType::Luminar4),
              std::make_pair(std::string_view("Versions #"), true));
    EXPECT_EQ(versionsCollectionName(CatalogType::LuminarAI), std::make_pair(std::string_view(""), false));
}

// A kind's name takes "an" where it begins with a vowel sound, in the middle of a sentence and at its
// start; the table reaches every kind, so that a name added later is read by the same rule.
TEST(CatalogType, aKindsNameTakesTheArticleOfItsFirstSound) {
    const struct {
        CatalogType kind;
        const char* within;
        const char* atStart;
    } kinds[] = {
        {CatalogType::NewApplePhotos, "an Apple Photos", "An Apple Photos"},
        {CatalogType::ApplePhotos, "an Apple Photos (legacy)", "An Apple Photos (legacy)"},
        {CatalogType::Aperture, "an Apple Aperture", "An Apple Aperture"},
        {CatalogType::iViewMedia, "an iView MediaPro", "An iView MediaPro"},
        {CatalogType::Instagram, "an Instagram", "An Instagram"},
        {CatalogType::Lightroom, "a Lightroom", "A Lightroom"},
        {CatalogType::CaptureOne, "a Capture One", "A Capture One"},
        {CatalogType::LuminarAI, "a Luminar AI", "A Luminar AI"},
        {CatalogType::MediaPro, "a Phase One Media Pro", "A Phase One Media Pro"},
        {CatalogType::MigratedAperture, "a Migrated Apple Aperture", "A Migrated Apple Aperture"},
        {CatalogType::GooglePhotos, "a Google Photos", "A Google Photos"},
    };
    for (const auto& row : kinds) {
        // Names the failing row in the output, since both expectations are shared by all rows.
        SCOPED_TRACE(row.within);
        EXPECT_EQ(withIndefiniteArticle(row.kind), row.within);
        EXPECT_EQ(withIndefiniteArticle(row.kind, true), row.atStart);
    }
    // For kinds outside the table this fixes only the form: "a" or "an", one space, then the full
    // description unchanged.
    for (const CatalogType kind : allCases()) {
        const std::string name = description(kind);
        const std::string within = withIndefiniteArticle(kind);
        EXPECT_TRUE(within == "a " + name || within == "an " + name) << within;
    }
}

// The descriptor the Capture One family registers names the generation that is installed.
class InstalledCaptureOne : public CatalogApp {
public:
    // This is the name the test expects back; it differs from the table's "Capture One", so the
    // result shows which source was used.
    std::string name() const override { return "Capture One 22"; }
    std::string bundleIdentifier() const override { return "com.captureone.captureone15"; }
    VersionKeyInPList versionKeyInPList() const override {
        return VersionKeyInPList::CFBundleShortVersionString();
    }
    SemanticVersion referenceVersion() const override { return SemanticVersion(12, 0, 0); }
    bool isSupported(const SemanticVersion&) const override { return true; }
    bool isEqualToReference(const SemanticVersion&) const override { return false; }
    bool isAtLeastReference(const SemanticVersion&) const override { return true; }
};

TEST(CatalogType, captureOneApplicationNameComesFromItsDescriptor) {
    // A registered descriptor takes precedence over the table's name, and only for the exact kind
    // it was registered for: CaptureOneSession keeps its own name.
    registerAppType(CatalogType::CaptureOne, std::make_shared<InstalledCaptureOne>());
    EXPECT_EQ(applicationName(CatalogType::CaptureOne), "Capture One 22");
    EXPECT_EQ(applicationName(CatalogType::CaptureOneSession), "Capture One"); // no descriptor registered
    // Registering null removes the descriptor and brings the table's name back. Without it the
    // registration would outlive this test and change the name seen by tests run later in the same
    // process.
    registerAppType(CatalogType::CaptureOne, nullptr);
    EXPECT_EQ(applicationName(CatalogType::CaptureOne), "Capture One");
    EXPECT_EQ(applicationName(CatalogType::DXO), std::nullopt);
}

TEST(CatalogType, kindOfALocation) {
    testing::TestFolder folder;
    // A directory that merely ends in ".lrcat" is still a plain folder, although a file with that
    // extension is a Lightroom catalog.
    auto plain = folder.makeDirectory("Trips.lrcat");
    auto session = folder.makeDirectory("Shoot");
    // The session file inside is what marks the folder, as "Shoot" has no extension to go by.
    folder.makeFile("Shoot/Shoot.cosessiondb");
    auto package = folder.makeDirectory("Odd.aplibrary");
    auto unknownPackage = folder.makeDirectory("Odd.bundle");

    EXPECT_EQ(fromURL(plain, true), CatalogType::FileSystem);
    EXPECT_EQ(fromURL(session, true), CatalogType::CaptureOneSession);
    EXPECT_EQ(fromURL(session, false), std::nullopt); // a file URL is judged by its extension only
    EXPECT_EQ(fromURL(package, true), CatalogType::Aperture);
    // "Odd.bundle" gives no kind at all and does not fall back to FileSystem as "Trips.lrcat"
    // does.
    EXPECT_EQ(fromURL(unknownPackage, true), std::nullopt);
    // The file is never created; with the directory flag false the extension decides alone.
    EXPECT_EQ(fromURL(folder.path() / "a.lrcat", false), CatalogType::Lightroom);
    // Without the second argument fromURL has to find out for itself that this is a directory, and
    // the trailing slash must not hide the session file.
    EXPECT_EQ(fromURL(std::filesystem::path(session.string() + "/")), CatalogType::CaptureOneSession);

    auto [kind, root] = fileSystemType(plain, true);
    EXPECT_EQ(kind, FSType::Finder);
    EXPECT_EQ(root, std::nullopt);
    // A folder that belongs to another kind, here a Capture One session, has no file system type.
    EXPECT_EQ(fileSystemType(session, true).first, std::nullopt);
}

TEST(FSCatalogHelperDetector, takeoutCasesInTheirOrder) {
    testing::TestFolder folder;
    auto both = folder.makeDirectory("both");
    folder.makeFile("both/print-subscriptions.json");
    folder.makeFile("both/shared_album_comments.json");
    folder.makeDirectory("both/Google Photos");
    folder.makeFile("both/archive_browser.html");
    auto one = folder.makeDirectory("one");
    folder.makeFile("one/print-subscriptions.json");
    auto named = folder.makeDirectory("x/Google Photos");
    folder.makeFile("x/Google Photos/.hidden");
    auto emptyNamed = folder.makeDirectory("y/Google Photos");
    auto archive = folder.makeDirectory("archive");
    // A sidecar with a title and a photoTakenTime is the content that makes this folder count, in
    // contrast to "emptyArchive", which has the same layout but no file in its album.
    folder.makeFile("archive/Google Photos/Trip/IMG_1.jpg.json",
                    R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1"}})");
    folder.makeFile("archive/archive_browser.html");
    auto emptyArchive = folder.makeDirectory("emptyArchive");
    folder.makeDirectory("emptyArchive/Google Photos/Trip");
    folder.makeFile("emptyArchive/archive_browser.html");
    auto fileNotFolder = folder.makeDirectory("fileNotFolder");
    folder.makeFile("fileNotFolder/Google Photos");
    folder.makeFile("fileNotFolder/archive_browser.html");
    auto lower = folder.makeDirectory("z/google photos");

    // The two JSON files together make the folder its own root, even though it also holds "Google
    // Photos" and archive_browser.html, which in "archive" move the root into the subfolder. One
    // of the two files is not enough.
    EXPECT_EQ(FSCatalogHelperDetector::detect(both.string()).root, both.string());
    EXPECT_FALSE(FSCatalogHelperDetector::detect(one.string()).isTakeout);
    // A takeout's names without a takeout's content are a plain folder's.
    EXPECT_FALSE(FSCatalogHelperDetector::detect(named.string() + "/").isTakeout);
    EXPECT_FALSE(FSCatalogHelperDetector::detect(emptyNamed.string()).isTakeout);
    EXPECT_EQ(FSCatalogHelperDetector::detect(archive.string()).root, (archive / "Google Photos").string());
    // Given the photos folder itself, the detector returns it as the root with the trailing slash
    // removed, so both ways in lead to the same string.
    EXPECT_EQ(FSCatalogHelperDetector::detect((archive / "Google Photos").string() + "/").root,
              (archive / "Google Photos").string());
    EXPECT_FALSE(FSCatalogHelperDetector::detect(emptyArchive.string()).isTakeout);
    EXPECT_FALSE(FSCatalogHelperDetector::detect(fileNotFolder.string()).isTakeout);
    EXPECT_FALSE(FSCatalogHelperDetector::detect(lower.string()).isTakeout);
    // A path that does not exist answers "not a takeout" and does not throw.
    EXPECT_FALSE(FSCatalogHelperDetector::detect((folder.path() / "missing").string()).isTakeout);
}

} // namespace
} // namespace quor
