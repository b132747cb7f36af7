// A copy of the real 10.13.6 library, its masters replaced by placeholder files, converted through the
// coordinator as the conversion screen runs it: into a folder tree, and into a Lightroom Classic
// catalog that our Lightroom reader reads back with the same masters, versions, texts, capture dates
// and position. The library's database files keep their bytes and modification times.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quor;
using namespace quor::testing;
using namespace quor::lightroom_test;
namespace fs = std::filesystem;

namespace {

// What is compared between the source library and the converted catalog. The members are optional
// so that an absent value in the source has to be absent after the conversion too.
struct Facts {
    std::optional<std::string> title, caption, creator;
    std::optional<Date> captureDate;
    std::optional<double> latitude;
    bool operator==(const Facts&) const = default;
};

// File name → facts of every version of a reader, as its metadata containers answer them.
std::map<std::string, Facts> factsOf(HasVersions& reader) {
    // Keyed by file name, because the converted catalog need not keep the identifiers of the
    // source. Two versions with the same name would overwrite each other, as would those without a
    // name, which share the empty key; the test below therefore checks the size.
    std::map<std::string, Facts> facts;
    for (const auto& version : reader.versions(nullptr)) {
        auto container = makeMetaContainer(*version, false);
        Facts f;
        // A version without a container keeps empty texts and no latitude but still gets its
        // entry.
        if (container) {
            f.title = container->title;
            f.caption = container->description;
            f.creator = container->creator;
            if (container->exif)
                f.latitude = container->exif->gps.signedLatitude();
        }
        // Taken from the version itself and not from the container, so it is filled even when
        // there is no container.
        f.captureDate = version->captureDate();
        facts[version->fileName().value_or("")] = f;
    }
    return facts;
}

// Gives each test a fresh copy of the library with a loaded reader, and a record of the database
// folder to compare with at the end.
class LegacyEndToEnd : public ::testing::Test {
protected:
    // The order matters: the volume must be known before the reader loads, the master paths are
    // known only from the loaded reader, and the record of the database folder is taken last,
    // directly before a test starts its conversion.
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        library = copyLegacyLibrary(folder, realLegacyLibrary);
        // The referenced master's volume, mounted here.
        volume = folder.path() / "MacBook High Sierra";
        // The mount point lies inside the test folder, so the placeholder for the referenced
        // master is written there and not to a real volume.
        provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID"),
                            FakeVolumeProvider::volume(volume.string(), "MacBook High Sierra", "V")};
        reader = loadLegacyReader(library, &provider);
        ASSERT_TRUE(reader);
        for (const auto& master : reader->masters(nullptr)) {
            // The folder may not exist yet, above all on the made-up volume, and opening an
            // ofstream does not create folders. The identifier in the text gives the files
            // different contents.
            const fs::path file = *master->masterPath();
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "placeholder of " << master->uuid();
        }
        databaseBefore = snapshotFolder(library / "database");
        timesBefore = modificationTimes(library / "database");
    }

    // Contents and times are compared separately, since a file rewritten with the same bytes shows
    // only in its time. The list of changed files is compared with an empty one so that a failure
    // prints their names.
    void expectSourceUnchanged() {
        EXPECT_EQ(snapshotFolder(library / "database"), databaseBefore);
        EXPECT_EQ(changedTimes(timesBefore, modificationTimes(library / "database")),
                  std::vector<std::string>{});
    }

    // Members are destroyed in reverse order, so the folder outlives the reader, and so does the
    // provider, whose address the reader was given. Keep both declared before it.
    TestFolder folder;
    fs::path library;
    fs::path volume;
    FakeVolumeProvider provider;
    std::shared_ptr<ApplePhotosCatalogHelper> reader;
    std::map<std::string, std::string> databaseBefore;
    std::map<std::string, std::int64_t> timesBefore;
};

TEST_F(LegacyEndToEnd, ConvertsIntoAFolderTree) {
    ScopedMainQueue mainQueue;
    const auto out = folder.path() / "tree";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth);
    // One master lies on the separate volume and not in the library; with this option its file is
    // copied too, and the tree holds all seven.
    options.copyReferencedMasterFiles = true;
    auto creator = FoldersCatalogCreator::make(options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared);
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->masterCount().expected, 7);
    // Gathers bare names from whatever subfolders the year and month layout makes, so the test
    // fixes which files arrive and not where they are put.
    std::set<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file() && entry.path().extension() == ".jpg")
            written.insert(entry.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"wedding.jpg", "Pumpkins3.jpg", "Pumkins2.jpg", "Pumkins1.jpg",
                                              "Tulips.jpg", "Pumpkin4.jpg", "St James Park.jpg"}));
    expectSourceUnchanged();
}

TEST_F(LegacyEndToEnd, ConvertsIntoALightroomCatalogThatReadsBack) {
    ScopedMainQueue mainQueue;
    // Read before the conversion starts, so the comparison uses the library's state from before
    // the export.
    const auto source = factsOf(*reader);
    const auto out = folder.path() / "lightroom";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared);
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->masterCount().expected, 7);
    EXPECT_EQ(run.result->versionCount().expected, 7);
    // Copied out now because the creator is released two lines below. Coordinator and creator both
    // go before the catalog is opened again for reading.
    const fs::path converted = *creator->databaseURL();
    coordinator.reset();
    creator.reset();

    auto back = makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(nullptr).size(), 7u);
    EXPECT_EQ(back->versions(nullptr).size(), 7u);
    const auto written = factsOf(*back);
    // Seven entries under seven names show that no version replaced another in the map.
    ASSERT_EQ(written.size(), 7u);
    for (const auto& [name, facts] : source) {
        SCOPED_TRACE(name);
        // Stops here for a missing name, as at() below would otherwise throw.
        ASSERT_TRUE(written.count(name));
        const auto& read = written.at(name);
        EXPECT_EQ(read.title, facts.title);
        EXPECT_EQ(read.caption, facts.caption);
        EXPECT_EQ(read.creator, facts.creator);
        // The catalog keeps whole seconds.
        ASSERT_TRUE(read.captureDate && facts.captureDate);
        EXPECT_NEAR(read.captureDate->timeIntervalSinceReferenceDate(),
                    facts.captureDate->timeIntervalSinceReferenceDate(), 1.0);
        // Compares only whether there is a position, not its number.
        EXPECT_EQ(read.latitude.has_value(), facts.latitude.has_value());
    }
    // A fixed text from the library, so the comparisons above cannot pass merely because both
    // sides are empty.
    EXPECT_EQ(source.at("St James Park.jpg").creator, "Jeff Hitchcock");
    back.reset();
    expectSourceUnchanged();
}

} // namespace
