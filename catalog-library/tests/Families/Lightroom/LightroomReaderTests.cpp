// The Lightroom Classic reader on a copy of a real Lightroom 5 catalog: how it opens the catalog (in
// place or from a private copy) without ever changing it, and what load reads.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Utils/Extensions/DateOperations.h"
#include "database/Database.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;
using namespace lightroom_test;

// The stem itself contains a dot, so just the last extension may be cut off: "My.Photos.lrcat"
// gives "My.Photos". The -wal and .lock companions are added to the whole file name, while the
// previews folder is built on the stem. Nothing is loaded here, so the path alone must be enough
// for these answers.
TEST(LightroomReaderLoad, NamesItsFilesAfterTheCatalogFile) {
    TestFolder folder;
    const fs::path catalog = copyRealCatalog(folder.path(), "My.Photos.lrcat");
    const auto reader = makeReader(catalog);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->getCatalogName(), "My.Photos");
    EXPECT_EQ(reader->walDatabaseUrl(), folder.path() / "My.Photos.lrcat-wal");
    EXPECT_EQ(reader->lockFileUrl(), folder.path() / "My.Photos.lrcat.lock");
    EXPECT_EQ(reader->smartPreviewsFolder(), folder.path() / "My.Photos Smart Previews.lrdata");
    EXPECT_EQ(reader->getCatalogType(), CatalogType::Lightroom);
    EXPECT_FALSE(reader->catalogIsAPackage());
}

// In both cases makeReader gives back an empty result. The directory carries the right extension,
// which shows that the name alone does not qualify a path as a catalog.
TEST(LightroomReaderLoad, RefusesADirectoryOrAMissingFile) {
    TestFolder folder;
    fs::create_directory(folder.path() / "Folder.lrcat");
    EXPECT_FALSE(makeReader(folder.path() / "Folder.lrcat"));
    EXPECT_FALSE(makeReader(folder.path() / "Missing.lrcat"));
}

TEST(LightroomReaderLoad, TheFactoryMakesTheReaderForAnLrcatPath) {
    TestFolder folder;
    const fs::path catalog = copyRealCatalog(folder.path(), "Catalog.lrcat");
    const auto reader =
        CatalogHelperFactory::getCatalogHelper(catalog.string(), CatalogHelperConfiguration{});
    // The factory chooses the helper from the path at run time, so the cast is what proves that
    // the object behind the returned pointer is the Lightroom one.
    ASSERT_TRUE(std::dynamic_pointer_cast<LightroomCatalogHelper>(reader));
    EXPECT_EQ(CatalogHelperFactory::getCatalogType(catalog.string()), CatalogType::Lightroom);
}

// How the catalog is opened, and that neither way changes a byte of it or adds a file beside it.
TEST(LightroomReaderLoad, ReadsInPlaceOrFromACopyAndNeverChangesTheCatalog) {
    struct Case {
        const char* name;
        const char* companion; // a file put beside the catalog
        CatalogLoadingHint hint;
        // What isReadingInPlace has to answer once the catalog is loaded.
        bool inPlace;
    };
    // Just the plain catalog under the standard hint is read where it lies. A forced copy, a lock
    // file or a rollback journal each lead to a private copy. SQLite may roll a hot journal back
    // when it opens the database beside it, which would write to the user's file.
    const Case cases[] = {
        {"plain", nullptr, CatalogLoadingHint::standard, true},
        {"forced copy", nullptr, CatalogLoadingHint::forceCopy, false},
        {"open in Lightroom", ".lrcat.lock", CatalogLoadingHint::standard, false},
        {"hot journal", ".lrcat-journal", CatalogLoadingHint::standard, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const fs::path catalog = copyRealCatalog(folder.path(), "Catalog.lrcat");
        // The suffix continues the stem, so ".lrcat-journal" becomes "Catalog.lrcat-journal". The
        // stream is a temporary that closes at the end of the statement, so the one byte is on
        // disk before the folder is recorded. That byte is enough to switch the reader to a copy.
        if (c.companion)
            std::ofstream(folder.path() / (std::string("Catalog") + c.companion)) << "x";
        // Recorded after the companion is written, so that file belongs to the expected state.
        // Times are compared as well, because rewriting a file with the same content would show
        // nowhere else.
        const auto before = snapshotFolder(folder.path());
        const auto timesBefore = modificationTimes(folder.path());
        {
            // The inner block destroys the reader before the folder is compared, so whatever
            // closing the database does to the folder is checked too.
            const auto reader = makeReader(catalog);
            ASSERT_TRUE(reader);
            ASSERT_TRUE(reader->Load(c.hint));
            EXPECT_EQ(reader->isReadingInPlace(), c.inPlace);
            // A journal makes the reader copy the catalog but does not mean that Lightroom has it
            // open; the lock file does. The null test comes first because a std::string must not
            // be built from a null pointer.
            EXPECT_EQ(reader->isCurrentlyOpenInApp(),
                      c.companion && std::string(c.companion) == ".lrcat.lock");
            EXPECT_EQ(reader->getInfo().databaseVersion, "0500006");
            // The counts are the same in all four cases, so a private copy has to deliver the same
            // content as the original.
            EXPECT_EQ(reader->masters(nullptr).size(), 4u);
            EXPECT_EQ(reader->versions(nullptr).size(), 4u);
        }
        EXPECT_EQ(snapshotFolder(folder.path()), before);
        EXPECT_EQ(modificationTimes(folder.path()), timesBefore);
    }
}

TEST(LightroomReaderLoad, VariablesAreReadByNameAndAbsentWithoutRowOrDatabase) {
    TestFolder folder;
    const auto reader = makeReader(copyRealCatalog(folder.path(), "Catalog.lrcat"));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->variableValue("Adobe_DBVersion")); // not loaded yet
    ASSERT_TRUE(reader->Load());
    const auto version = reader->variableValue("Adobe_DBVersion");
    ASSERT_TRUE(version);
    // The value keeps its stored type. As text it retains the leading zero of "0500006", which an
    // integer would lose.
    EXPECT_EQ(*version, DatabaseValue(std::string("0500006")));
    EXPECT_FALSE(reader->variableValue("NoSuchVariable"));
}

// The summary of the real catalog: its variables and counts.
TEST(LightroomRealCatalog, SummaryAndSignature) {
    TestFolder folder;
    const auto reader = makeReader(copyRealCatalog(folder.path(), "Catalog.lrcat"));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->signature()); // before load: nothing, and nothing kept
    ASSERT_TRUE(reader->Load());
    const CatalogInfo info = reader->getInfo();
    EXPECT_EQ(info.type, CatalogType::Lightroom);
    EXPECT_EQ(info.databaseVersion, "0500006");
    ASSERT_TRUE(info.appVersion);
    // The same version appears in two forms: databaseVersion stays the raw text "0500006", while
    // the app version is parsed and prints without the padding zeros.
    EXPECT_EQ(info.appVersion->description(), "5.0.6");
    EXPECT_EQ(info.catalogUUID, "15484F94-CB1B-4B9A-B150-D8652ECCA148");
    ASSERT_TRUE(info.photoCount && info.videoCount);
    // The three master counts add up to 2 + 2 + 0 = 4, the total that the signature reports
    // further down.
    EXPECT_EQ(info.photoCount->rawMasterCount, 2);
    EXPECT_EQ(info.photoCount->jpegMasterCount, 2);
    EXPECT_EQ(info.photoCount->otherMasterCount, 0);
    EXPECT_EQ(info.photoCount->versionCount, 4);
    EXPECT_EQ(info.videoCount->supportedVideoCount, 0);
    EXPECT_EQ(info.videoCount->versionCount, 0);
    EXPECT_FALSE(info.hasActiveCloudSynchronization);
    EXPECT_FALSE(info.cloudUsage);
    // The import dates carry their zone (+02:00): 15:04:12 there is 13:04:12 UTC, whatever the zone
    // of this machine.
    ASSERT_TRUE(info.lastImportDate);
    EXPECT_EQ(info.lastImportDate->iso8601(), "2013-12-12T13:04:12.000Z");
    ASSERT_TRUE(info.startDate && info.endDate);
    EXPECT_LT(*info.startDate, *info.endDate);
    ASSERT_TRUE(info.lastEditDate);
    // Compared as an exact double, so the fraction of a second has to come through the read
    // unrounded.
    EXPECT_EQ(info.lastEditDate->timeIntervalSinceReferenceDate(), 408546252.168669);

    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->subtype(), "Adobe Lightroom CC Classic");
    EXPECT_EQ(signature->version(), "0500006");
    EXPECT_EQ(signature->masterCount(), 4);
    EXPECT_EQ(signature->versionCount(), 4);
    EXPECT_EQ(reader->signature(), signature); // built once

    // The size is flagged as an estimate and is a non-zero whole multiple of 1048576, so callers
    // must not take it for an exact byte count.
    const auto [size, estimated] = reader->mastersSize();
    EXPECT_TRUE(estimated);
    ASSERT_TRUE(size);
    EXPECT_GT(*size, 0u);
    EXPECT_EQ(*size % 1048576, 0u);
}

TEST(LightroomRealCatalog, MastersLieUnderTheirRootFolders) {
    // Declared first and therefore destroyed last, after the reader and the folder, so it stays in
    // force for the whole test.
    const quor::testing::MacMastersAbsent macMastersAbsent;
    TestFolder folder;
    const auto reader = makeReader(copyRealCatalog(folder.path(), "Catalog.lrcat"));
    ASSERT_TRUE(reader && reader->Load());
    // Keyed by the name without extension. Two masters of the same name would overwrite each other
    // here, which the size check after the loop would reveal.
    std::map<std::string, std::shared_ptr<LightroomMasterDefinition>> byName;
    for (const auto& master : reader->masters(nullptr)) {
        auto lightroom = std::dynamic_pointer_cast<LightroomMasterDefinition>(master);
        ASSERT_TRUE(lightroom);
        byName[*lightroom->name] = lightroom;
    }
    ASSERT_EQ(byName.size(), 4u);
    const auto& raw = byName.at("_MAX7667");
    // The master path is absolute. The enclosing folder and the image path instead climb four
    // levels with ".." and then share the tail from "Pictures" on.
    EXPECT_EQ(raw->masterPath(), "/Users/maxmouchet/Pictures/2013/12-01 (MO) Pre-party Phoelix/_MAX7667.NEF");
    EXPECT_EQ(raw->imageEnclosingFolderPath, "../../../../Pictures/2013/12-01 (MO) Pre-party Phoelix");
    EXPECT_EQ(raw->imagePath, "../../../../Pictures/2013/12-01 (MO) Pre-party Phoelix/_MAX7667.NEF");
    EXPECT_TRUE(raw->isTrulyRaw());
    EXPECT_EQ(raw->imageType(), ImageType::RAW);
    EXPECT_EQ(raw->fileName(), "_MAX7667.NEF");
    EXPECT_EQ(raw->fileWidth(), 4256.0);
    EXPECT_EQ(raw->pixelHeight(), 2832.0);
    EXPECT_EQ(raw->rotation(), 0);
    EXPECT_FALSE(raw->fileSize); // the file is not on this machine
    EXPECT_EQ(raw->fileUuid, "975890E4-104C-42F0-8EB8-ED82E163EF31");
    // The location is computed from the file's uuid: first character "9", first four characters
    // "9758", then the full uuid with ".dng". It uses fileUuid, not the uuid under which the
    // master itself is looked up.
    EXPECT_EQ(raw->previewPath(), (folder.path() / "Catalog Smart Previews.lrdata" / "9" / "9758" /
                                   "975890E4-104C-42F0-8EB8-ED82E163EF31.dng")
                                      .string());
    const auto& jpeg = byName.at("_MAX3047");
    EXPECT_EQ(jpeg->masterPath(), "/Users/maxmouchet/Dropbox/Photos/Exports Random/fb_vaasa/_MAX3047.jpg");
    EXPECT_FALSE(jpeg->isTrulyRaw());
    EXPECT_EQ(jpeg->imageType(), ImageType::JPG);
    for (const auto& [name, master] : byName) {
        SCOPED_TRACE(name);
        // The root is found from the absolute path alone and has to be a literal prefix of it.
        const auto root = reader->masterRootFolder(*master->masterPath());
        ASSERT_TRUE(root);
        EXPECT_TRUE(master->masterPath()->starts_with(*root));
        // Shared pointers compare by address, so the lookup by uuid must return the very object
        // that masters listed, not an equal second one.
        EXPECT_EQ(reader->master(master->uuid()), master);
        ASSERT_TRUE(master->metadata);
        EXPECT_EQ(master->metadata->rating(), 0);
        // The digest depends on the uuid and a fixed prefix, not on the image's content, so it
        // exists even when the file cannot be read.
        EXPECT_EQ(master->digest(), lightroom_reader::md5Hex("LRMasterDigest" + master->uuid()));
    }
    EXPECT_EQ(reader->masterIds().size(), 4u);
    // Four masters lie in three folders under two roots. Restricting the folders to one root,
    // given here without a trailing slash, leaves two of the three.
    EXPECT_EQ(reader->masterRootFolders().size(), 2u);
    EXPECT_EQ(reader->masterFolders().size(), 3u);
    EXPECT_EQ(reader->masterFolders("/Users/maxmouchet/Pictures").size(), 2u);
}

TEST(LightroomRealCatalog, VersionsCarryTheirFlagsDatesAndDevelopSettings) {
    TestFolder folder;
    const auto reader = makeReader(copyRealCatalog(folder.path(), "Catalog.lrcat"));
    ASSERT_TRUE(reader && reader->Load());
    const auto versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 4u);
    for (const auto& version : versions) {
        auto lightroom = std::dynamic_pointer_cast<LightroomVersionDefinition>(version);
        ASSERT_TRUE(lightroom);
        SCOPED_TRACE(lightroom->uuid());
        EXPECT_TRUE(lightroom->isMasterVersion());
        // In this catalog each version carries the uuid of its own master, so one string finds
        // both the version and the master through the reader.
        EXPECT_EQ(lightroom->masterUuid(), lightroom->uuid());
        const auto master = reader->master(*lightroom->masterUuid());
        ASSERT_TRUE(master);
        EXPECT_EQ(lightroom->masterPath(), master->masterPath());
        EXPECT_EQ(lightroom->rating(), 0);
        EXPECT_EQ(lightroom->flagStatus(), PhotoStatusFlag::none);
        EXPECT_EQ(lightroom->colorTag(), PhotoColorTag::unset);
        EXPECT_EQ(lightroom->hasRawMaster(), master->isTrulyRaw());
        ASSERT_TRUE(lightroom->captureDate());
        EXPECT_EQ(lightroom->captureDate(),
                  std::dynamic_pointer_cast<LightroomMasterDefinition>(master)->captureDate());
        EXPECT_EQ(lightroom->rotation(), 0);
        // The pyramid preview of the master's file under this develop state, inside the previews folder.
        ASSERT_TRUE(lightroom->pyramidLevelUuid);
        // The folders come from the first character and the first four characters of the pyramid
        // uuid. The file name joins that uuid with the version's digest, so a change of either
        // part leads to another preview file.
        const std::string& pyramid = *lightroom->pyramidLevelUuid;
        EXPECT_EQ(lightroom->pyramidPreviewPath(),
                  (folder.path() / "Catalog Previews.lrdata" / pyramid.substr(0, 1) / pyramid.substr(0, 4) /
                   (pyramid + "-" + lightroom->digest() + ".lrprev"))
                      .string());
        const auto stack =
            std::dynamic_pointer_cast<const LightroomImageAdjustmentStack>(lightroom->adjustments());
        ASSERT_TRUE(stack);
        EXPECT_EQ(stack->origin(), DataOrigin::originalOK);
        ASSERT_TRUE(stack->_developAdjustment);
        const auto& develop = *stack->_developAdjustment;
        EXPECT_EQ(develop.color.wb.whiteBalance, WhiteBalance::asShot);
        EXPECT_TRUE(develop.curves.isEnabled);
        ASSERT_TRUE(develop.curves.rgbCurve);
        EXPECT_EQ(develop.curves.rgbCurve->size(), 2u);
        // A photo without a crop has no crop adjustment at all, rather than one that spans the
        // full frame.
        EXPECT_FALSE(stack->_cropAdjustment);
        EXPECT_EQ(reader->keywords(*lightroom), std::vector<CatalogKeyword>{});
    }
    // The capture time is a wall-clock time without zone: read as local time.
    const auto first = std::dynamic_pointer_cast<LightroomVersionDefinition>(
        reader->version("50025F26-FBAA-4EE4-9C13-1A6D6AA65C83"));
    ASSERT_TRUE(first);
    // The expected value goes through the same local-zone shift as the reader's, so the test holds
    // in any time zone. On a machine one hour ahead of UTC, 22:39:09.42 becomes 21:39:09.42 UTC.
    const auto parsed = lightroom_reader::parseDateText("2013-12-01T22:39:09.42");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(first->captureDate(), removingLocalTimeZoneOffset(parsed->date));
    EXPECT_TRUE(reader->hasVersion(first->uuid()));
    EXPECT_FALSE(reader->hasVersion("nothing"));
    // No previews bundle beside the catalog: no previews, and no file is made.
    EXPECT_FALSE(reader->allPreviews(*first));
    EXPECT_FALSE(reader->fullSizePreview(*first));
    EXPECT_FALSE(fs::exists(folder.path() / "Catalog Previews.lrdata"));
    // The keyword tree holds the root only, which has no name.
    EXPECT_EQ(reader->keywordManager()->count(), 0u);
}

// The develop settings are read and turned into a stack only for the version asked, once, even when
// several threads ask at the same time; after the reader is unloaded a version still finds its record
// in the catalog file it read.
TEST(LightroomRealCatalog, BuildsOnlyTheStackOfTheVersionAsked) {
    TestFolder folder;
    const auto reader = makeReader(copyRealCatalog(folder.path(), "Catalog.lrcat"));
    ASSERT_TRUE(reader && reader->Load());
    // The counter is static and shared by the whole process, so tests that ran earlier may have
    // raised it. The checks below therefore compare against this starting value.
    const std::size_t before = LightroomVersionDefinition::builtStackCount();
    const auto versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 4u);
    reader->masters(nullptr);
    EXPECT_EQ(LightroomVersionDefinition::builtStackCount(), before) << "the read built stacks";

    // Sized up front so that each thread writes to its own element; no lock is needed and the
    // vector never reallocates under the threads.
    std::vector<std::shared_ptr<const ImageAdjustmentStack>> seen(8);
    {
        // A jthread joins when it is destroyed, so leaving this block waits for all eight threads
        // before their results are read. The index is captured by value because the loop goes on
        // changing it.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = versions[0]->adjustments(); });
    }
    EXPECT_EQ(LightroomVersionDefinition::builtStackCount(), before + 1);
    ASSERT_TRUE(seen[0]);
    for (const auto& stack : seen)
        EXPECT_EQ(stack, seen[0]);
    EXPECT_EQ(versions[0]->adjustments(), seen[0]);
    EXPECT_EQ(LightroomVersionDefinition::builtStackCount(), before + 1);

    // Asked from inside one of the reader's own reads, which its pool refuses to nest.
    std::shared_ptr<const ImageAdjustmentStack> inside;
    // Asks for a version that has no stack yet. Asking versions[0] again would be answered from
    // its kept stack and would not exercise the nested read.
    reader->dbQueue->read([&](Database&) { inside = versions[2]->adjustments(); });
    EXPECT_TRUE(inside);
    EXPECT_EQ(LightroomVersionDefinition::builtStackCount(), before + 2);

    // The versions outlive the unload because the local vector holds them. versions[1] is the one
    // not asked before, so its stack has to be built now and raises the count to three above the
    // start.
    reader->unLoad();
    const auto later =
        std::dynamic_pointer_cast<const LightroomImageAdjustmentStack>(versions[1]->adjustments());
    EXPECT_EQ(LightroomVersionDefinition::builtStackCount(), before + 3);
    ASSERT_TRUE(later && later->_developAdjustment);
    EXPECT_EQ(later->origin(), DataOrigin::originalOK);
}

// The develop table's column names are the file's: one with a quote in it reads like any other.
TEST(LightroomRealCatalog, AnOddDevelopColumnNameDoesNotBreakTheRead) {
    TestFolder folder;
    const auto path = copyRealCatalog(folder.path(), "Catalog.lrcat");
    // Inside a quoted SQL name a doubled quote stands for one, so the column is called odd" FROM x
    // --. Put between quotes without doubling, that quote would end the name early and turn the
    // rest into SQL. The temporary Database closes before the reader opens the file.
    Database(path).execute("ALTER TABLE Adobe_imageDevelopSettings ADD COLUMN \"odd\"\" FROM x --\"");
    const auto reader = makeReader(path);
    ASSERT_TRUE(reader && reader->Load());
    const auto versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 4u);
    for (const auto& version : versions) {
        const auto lightroom = std::dynamic_pointer_cast<LightroomVersionDefinition>(version);
        // A digest shows that the develop row was found, and a stack shows that its settings could
        // be fetched by column name as well.
        EXPECT_TRUE(lightroom->_digest);
        EXPECT_TRUE(lightroom->adjustments());
    }
}

} // namespace
} // namespace quor
