// The legacy Photos reader on libraries of our own making (the real library's schema, rows added by
// the tests): the rows the real library lacks (cloud resources, videos, synthesized sessions, masks,
// odd values), hostile rows, progress, comparison and change monitoring.

#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Services/ApplePhotosLegacyApp.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/ReaderBase/EntityDigests.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Packs the dictionary as a binary property list, the form in which the tests store a master's
// media properties. The dictionary is taken by value and moved, so a caller can pass a temporary
// without a copy.
Bytes mediaProperties(PropertyValue::Dictionary root) {
    return PropertyList::write(PropertyValue(std::move(root)), PropertyList::Format::binary);
}

// Does nothing when told of a change; the monitoring test needs only an object it can register and
// remove.
struct FakeChangeObserver : CatalogChangeObserver {
    void catalogDidChange() override {}
};

// Gives a null pointer when the entity is of another class or is null itself, so callers that
// dereference the result check it first.
template <class T>
std::shared_ptr<T> as(const auto& entity) {
    return std::dynamic_pointer_cast<T>(entity);
}

// A library with the rows the real one lacks. M1 and M2 name each other as a raw + JPEG pair unless
// told otherwise (a pair is listed as one master).
struct OddLibrary {
    // Declared before the builder, which is constructed from it; members are initialised in this
    // order.
    TestFolder folder;
    LegacyPhotosLibraryBuilder builder{folder};

    // Writes the rows straight into the tables, so values can be stored that a regular library
    // would not have. With paired set to false the link between M1 and M2 is taken out again, and
    // both are listed on their own.
    explicit OddLibrary(bool paired = true) {
        auto& db = builder.db();
        // The half second is there for the signature, whose text holds whole seconds only.
        builder.addImportGroup(1, "IG1", 600000000.5, "Jan 1, 2020 at 1:00:00 AM");
        builder.addImportGroup(2, "IGS", 600000100.0, "zzz synthesized", true);
        // A JPEG with an orientation of 0 and a version whose notes are odd.
        builder.addMaster(1, "M1", "2020/01/01/a.jpg");
        // An orientation runs from 1 to 8, so 0 here and 9 for M2 lie just outside on either side
        // and have to be read as absent.
        db.execute("UPDATE RKMaster SET orientation = 0, alternateMasterUuid = 'M2' WHERE modelId = 1");
        builder.addVersion(1, "V1", 1, "M1", "Title");
        builder.addVersionText(1, "iptcByline", Bytes{1, 2}); // bytes where a text belongs
        builder.addVersionText(1, "iptcCaptionAbstract", "Caption");
        // The light source 16 has no entry in the enumeration, while FNumber beside it is valid.
        // Together they show that one bad value does not cost the rest of the dictionary.
        builder.addMasterData(
            1,
            mediaProperties({{"PixelWidth", 4000},
                             {"{Exif}", PropertyValue::Dictionary{{"LightSource", 16}, {"FNumber", 2.0}}}}));
        // A raw with an unknown extension, orientation 9, named by M1 as its pair.
        builder.addMaster(2, "M2", "2020/01/01/a.xyz", "com.canon.cr2-raw-image");
        db.execute("UPDATE RKMaster SET orientation = 9, isTrulyRaw = 1, alternateMasterUuid = 'M1' WHERE "
                   "modelId = 2");
        builder.addVersion(2, "V2", 2, "M2");
        if (!paired)
            db.execute("UPDATE RKMaster SET alternateMasterUuid = NULL WHERE modelId IN (1, 2)");
        // Orientation 6 is a quarter turn, so the stored 4000 by 3000 has to come out as 3000
        // wide. The latitude is written as an integer on purpose, where the reader expects a real
        // number.
        db.execute(
            "UPDATE RKVersion SET orientation = 6, masterWidth = 4000, masterHeight = 3000, isFavorite = 1, "
            "latitude = 12 WHERE modelId = 2");
        // A QuickTime video and an MPEG-4 video, listed as masters.
        builder.addMaster(3, "M3", "2020/01/01/clip.mov", "com.apple.quicktime-movie");
        // The empty last argument leaves this master without an import group, which makes it the
        // one found by mastersWithoutImportSession.
        builder.addMaster(4, "M4", "2020/01/01/clip.mp4", "public.mpeg-4", "");
        db.execute("UPDATE RKMaster SET duration = 3.5 WHERE modelId IN (3, 4)");
        // A master in the trash with a visible version, and a PNG only in the cloud.
        builder.addMaster(5, "M5", "2020/01/01/gone.jpg");
        db.execute("UPDATE RKMaster SET isInTrash = 1 WHERE modelId = 5");
        builder.addVersion(5, "V5", 5, "M5");
        builder.addMaster(6, "M6", "2020/01/01/cloud.png", "public.png", "IGS");
        // Cloud rows are tied to a master by fingerprint and not by its id, so the texts must
        // match those the builder gives M6 and M1. M6 is marked as not on disk and has to be
        // downloaded; M1 is there.
        db.execute("INSERT INTO RKCloudResource (fingerprint, isOnDisk) VALUES ('fp-M6', 0), ('fp-M1', 1)");
        db.execute("INSERT INTO RKImageMask (modelId) VALUES (1), (2)");
        // The originator is NULL so that the signature has to fill in its substitute word.
        db.execute("INSERT INTO RKAdjustmentData (modelId, uuid, fingerprint, originator) VALUES (1, 'A1', "
                   "'F1', NULL)");
        builder.close();
    }
};

// Goes through the odd rows one by one. The point is that a bad value costs only itself: the
// master, the version and their other values are still read.
TEST(LegacyGeneratedLibrary, ReadsTheRowsTheRealLibraryLacks) {
    // Both masters of the pair, each read on its own.
    OddLibrary odd(false);
    auto reader = loadLegacyReader(odd.builder.library());
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->usesiCloud());

    const auto m1 = as<ApplePhotosMasterDefinition>(reader->master("M1"));
    const auto m2 = as<ApplePhotosMasterDefinition>(reader->master("M2"));
    ASSERT_TRUE(m1 && m2);
    EXPECT_EQ(m1->_orientation, std::nullopt);
    EXPECT_EQ(m2->_orientation, std::nullopt);
    EXPECT_EQ(m1->fileFormat(), "JPEG");
    // The extension xyz says nothing, so the format must come from what the row stores about the
    // file.
    EXPECT_EQ(m2->fileFormat(), "RAW");
    EXPECT_EQ(m1->digest(), entity_digests::apertureMasterDigest("M1"));
    EXPECT_EQ(as<ApplePhotosMasterDefinition>(reader->master("M3"))->fileFormat(), "Unknown");
    EXPECT_EQ(reader->master("M5"), nullptr) << "in the trash";
    // Six masters are stored and M5 is in the trash, which leaves five; the two videos are among
    // them.
    EXPECT_EQ(reader->masters(nullptr).size(), 5u);

    const auto v1 = as<ApplePhotosVersionDefinition>(reader->version("V1"));
    const auto v2 = as<ApplePhotosVersionDefinition>(reader->version("V2"));
    ASSERT_TRUE(v1 && v2);
    EXPECT_EQ(v1->_metadata->title(), "Title");
    EXPECT_EQ(v1->_metadata->caption(), "Caption");
    EXPECT_EQ(v1->_metadata->creator(), std::nullopt) << "a note holding bytes is no text";
    // The out-of-range light source costs only itself.
    const auto media = v1->_metadata->mediaProperties();
    ASSERT_TRUE(media && media->exif);
    EXPECT_EQ(media->exif->lightSource, std::nullopt);
    // The aperture comes from the nested Exif dictionary and the pixel width from the level above
    // it, both out of the same media properties.
    EXPECT_EQ(v1->_metadata->exif(media).exposure.aperture, 2.0);
    EXPECT_EQ(v1->_metadata->exif(media).image.pixelWidth, 4000);

    EXPECT_EQ(v2->masterOrientation(), EXIFOrientation::RightTop);
    // The quarter turn swaps the sides: the width is the stored height of 3000, and the ratio is
    // 3000 / 4000 = 0.75.
    EXPECT_EQ(v2->masterPixelWidth(), 3000);
    EXPECT_EQ(v2->masterAspectRatio(), 0.75);
    EXPECT_EQ(v2->rotation(), 0);
    // The favourite mark of this library becomes the picked flag of the common model.
    EXPECT_EQ(v2->flagStatus(), PhotoStatusFlag::picked);
    EXPECT_FALSE(v2->_metadata->latitude) << "a latitude stored as an integer";
    EXPECT_TRUE(v2->hasRawMaster());
    EXPECT_EQ(v2->masterPath(), m2->masterPath());

    // The trashed master's version: in the master's list, not among the versions.
    EXPECT_EQ(reader->version("V5"), nullptr);
    // The map is wider than the list of versions: it still holds V5 under its trashed master. Code
    // that counts versions gets different numbers from the two.
    EXPECT_EQ(reader->versionsMap().at("M5").size(), 1u);
    EXPECT_EQ(reader->versions(nullptr).size(), 2u);

    // Sessions: the synthesized one is no session, yet its master still names it.
    EXPECT_EQ(reader->importSessionsIds(), std::set<std::string>{"IG1"});
    // M6 names the group IGS, but the lookup finds no session for it. It is still not among the
    // masters without a session, as only M4, with its empty group, is.
    EXPECT_EQ(reader->importSessionForMaster("M6"), nullptr);
    const auto without = reader->mastersWithoutImportSession();
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(without.front()->uuid(), "M4");
}

// The notes of one entry are its own: read one entry after another, no note of an earlier entry
// stays with a later one, and the version's row has the last word on its name and position.
TEST(LegacyGeneratedLibrary, EachEntryHoldsExactlyItsOwnNotes) {
    TestFolder folder;
    LegacyPhotosLibraryBuilder builder(folder);
    auto& db = builder.db();
    db.execute("INSERT INTO liStringAtom (modelId, string) VALUES (9001, 'ObjectName')");
    // The table name is joined into the statement because SQL placeholders can stand only for
    // values. The key is stored as the number of its atom, which is why ObjectName was added to
    // the atom table first.
    const auto note = [&](const char* table, std::int64_t id, const char* key, const DatabaseValue& value) {
        db.execute(std::string("INSERT INTO ") + table + " (keyPath, value, attachedToId) VALUES (?, ?, ?)",
                   {builder.atom(key), value, id});
    };
    builder.addMaster(1, "M1", "2020/a.jpg");
    builder.addMaster(2, "M2", "2020/b.jpg");
    // Notes of masters and of versions sit in separate tables but use the same row numbers. Master
    // 1 and version 1 both have notes attached to id 1, and these must not mix.
    note("RKMaster_stringNote", 1, "exifArtist", "Master artist");
    note("RKMaster_integerNote", 1, "basicFileSize", 1234);
    builder.addVersion(1, "V1", 1, "M1", "Named");
    builder.addVersion(2, "V2", 1, "M1", "");
    builder.addVersion(3, "V3", 2, "M2");
    // The row says 2.5 and the note added below says 1.5; the row has to win.
    db.execute("UPDATE RKVersion SET exifLatitude = 2.5 WHERE modelId = 1");
    db.execute("UPDATE RKVersion SET versionNumber = 2 WHERE modelId = 2");
    note("RKVersion_stringNote", 1, "iptcCaptionAbstract", "one");
    // Competes with the name in the version's row, Named, which has to be the title in the end.
    note("RKVersion_stringNote", 1, "ObjectName", "note title");
    note("RKVersion_decimalNote", 1, "exifLatitude", 1.5);
    note("RKVersion_decimalNote", 1, "exifAltitude", 100.25);
    note("RKVersion_integerNote", 1, "basicFileSize", 7);
    note("RKVersion_integerNote", 1, "assetSubtype", 2.5); // a real where an integer belongs
    note("RKVersion_dateNote", 1, "exifImageDate", 500000000.5);
    note("RKVersion_stringNote", 2, "iptcByline", "two");
    note("RKVersion_stringNote", 2, "ObjectName", "dropped with the empty name");
    note("RKVersion_decimalNote", 2, "exifLatitude", 3.0); // the row's NULL latitude removes it
    note("RKVersion_stringNote", 3, "ObjectName", "dropped with the absent name");
    builder.close();
    auto reader = loadLegacyReader(builder.library());

    const auto m1 = as<ApplePhotosMasterDefinition>(reader->master("M1"));
    const auto m2 = as<ApplePhotosMasterDefinition>(reader->master("M2"));
    ASSERT_TRUE(m1 && m2);
    EXPECT_EQ(m1->_metadata->creator(), "Master artist");
    EXPECT_EQ(m1->_metadata->integerData->find("basicFileSize"), 1234);
    // M2 is read after M1 and has no notes, so a value here would be one left over from M1.
    EXPECT_EQ(m2->_metadata->creator(), std::nullopt);
    EXPECT_TRUE(m2->_metadata->integerData->empty());

    const auto v1 = as<ApplePhotosVersionDefinition>(reader->version("V1"));
    const auto v2 = as<ApplePhotosVersionDefinition>(reader->version("V2"));
    const auto v3 = as<ApplePhotosVersionDefinition>(reader->version("V3"));
    ASSERT_TRUE(v1 && v2 && v3);
    struct Case {
        std::shared_ptr<ApplePhotosVersionDefinition> version;
        std::optional<std::string> title;
        std::optional<std::string> caption;
        std::optional<std::string> creator;
        std::optional<double> latitude;
        std::optional<double> altitude;
        std::optional<std::int64_t> fileSize;
        std::optional<Date> imageDate;
        // The number of notes left in each store. A stray note under a key that the test does not
        // ask for would show up only here.
        std::size_t texts, decimals, integers, dates;
    };
    // V1 keeps two texts, the caption and the name, two decimals, one date and one integer, as the
    // real number under assetSubtype is dropped. V2 loses its name note and its latitude note to
    // the row and keeps one text. V3 loses its only note.
    const Case cases[] = {
        {v1, "Named", "one", std::nullopt, 2.5, 100.25, 7, Date::sinceReferenceDate(500000000.5), 2, 2, 1, 1},
        {v2, std::nullopt, std::nullopt, "two", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, 0,
         0, 0},
        {v3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version->uuid());
        const auto& record = *c.version->_metadata;
        EXPECT_EQ(record.title(), c.title);
        EXPECT_EQ(record.caption(), c.caption);
        EXPECT_EQ(record.creator(), c.creator);
        EXPECT_EQ(record.decimalData->find("exifLatitude"), c.latitude);
        EXPECT_EQ(record.decimalData->find("exifAltitude"), c.altitude);
        EXPECT_EQ(record.integerData->find("basicFileSize"), c.fileSize);
        EXPECT_EQ(record.integerData->find("assetSubtype"), std::nullopt);
        EXPECT_EQ(record.dateData->find("exifImageDate"), c.imageDate);
        EXPECT_EQ(record.stringData->size(), c.texts);
        EXPECT_EQ(record.decimalData->size(), c.decimals);
        EXPECT_EQ(record.integerData->size(), c.integers);
        EXPECT_EQ(record.dateData->size(), c.dates);
    }
    // Both of M1's versions in row order, the one of M2 apart.
    const auto ofM1 = reader->versions(*m1);
    ASSERT_TRUE(ofM1);
    ASSERT_EQ(ofM1->size(), 2u);
    // The order of the list is fixed too: it follows the rows, V1 before V2.
    EXPECT_EQ((*ofM1)[0]->uuid(), "V1");
    EXPECT_EQ((*ofM1)[1]->uuid(), "V2");
    EXPECT_EQ(reader->versions(*m2)->size(), 1u);
}

// Uses the paired library, so M1 and M2 are counted by format as two files but listed as one
// master.
TEST(LegacyGeneratedLibrary, SummarisesCloudVideosAndPairs) {
    OddLibrary odd;
    auto reader = loadLegacyReader(odd.builder.library());
    const auto info = reader->summary();
    ASSERT_TRUE(info && info->photoCount && info->videoCount && info->cloudUsage);
    EXPECT_EQ(info->photoCount->jpegMasterCount, 1);
    EXPECT_EQ(info->photoCount->rawMasterCount, 1);
    EXPECT_EQ(info->photoCount->otherMasterCount, 1) << "the PNG; the videos count as videos only";
    // The pair is counted here in addition to its JPEG and its raw file, so the total has to take
    // it off once: 1 + 1 + 1 - 1 = 2.
    EXPECT_EQ(info->photoCount->dualFormatMasterCount, 1);
    EXPECT_EQ(info->photoCount->versionCount, 3) << "the trashed master's visible version too";
    EXPECT_EQ(info->videoCount->supportedVideoCount, 2);
    EXPECT_TRUE(info->cloudUsage->isActive);
    EXPECT_EQ(info->cloudUsage->mastersToDownload, 1);
    EXPECT_EQ(info->cloudUsage->mastersOnDisk, 1);
    // Only M6 is still to be downloaded, so this is the size of that one master.
    EXPECT_EQ(info->cloudUsage->sizeOfMastersToDownload, 1000);
    EXPECT_EQ(info->lastImportDate, Date::sinceReferenceDate(600000100.0))
        << "the synthesized session's date";
    EXPECT_EQ(reader->getInfo().photoCount, info->photoCount) << "kept";
    // The pair is one listed master: the raw file, both versions being first versions.
    EXPECT_EQ(static_cast<std::int64_t>(reader->masters(nullptr).size()),
              info->photoCount->totalMasterCount() + 2)
        << "the two videos are listed as masters too";
    // The JPEG of the pair can no longer be looked up on its own, and its version now names the
    // raw file as its master.
    EXPECT_EQ(reader->master("M1"), nullptr);
    EXPECT_EQ(reader->version("V1")->masterUuid(), "M2");

    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    // The synthesized group is left out of the hashed text, and the date 600000000.5 enters it
    // without its fraction.
    EXPECT_EQ(signature->importHash(), CatalogSignature::sha1Hex("IG1/600000000"));
    // One adjustment, two masks, then the id, the fingerprint and the word unknown for the missing
    // originator. The text is hashed letter by letter, so it must stay exactly as spelled here; a
    // changed letter gives another hash for the same library.
    EXPECT_EQ(signature->adjustmentHash(),
              CatalogSignature::sha1Hex("Adjustments Count/1/Masks Coint/2/A1/F1/unknown"));
}

// A stored path is joined to a folder, so one that climbs out of it or starts at the root would
// name a file elsewhere. Such a master is left out and reported, and the remaining ones are read
// as usual.
TEST(LegacyGeneratedLibrary, RefusesPathsThatLeaveTheirFolder) {
    TestFolder folder;
    LegacyPhotosLibraryBuilder builder(folder);
    builder.addImportGroup(1, "IG1", 600000000, "x");
    builder.addMaster(1, "ok", "2020/a.jpg");
    builder.addMaster(2, "escape", "../../home/u/.ssh/id_rsa");
    builder.addMaster(3, "absolute", "/etc/passwd");
    // The path itself is fine; this master is refused because of its volume name, set to two dots
    // further down.
    builder.addMaster(4, "volume", "Users/Shared/b.jpg");
    // A component of one or two dots names the folder or its parent; three dots, an empty component
    // or a trailing slash name none.
    builder.addMaster(5, "dot", "2020/./c.jpg");
    builder.addMaster(6, "up", "2020/..");
    builder.addMaster(7, "three", "2020/.../d.jpg");
    builder.addMaster(8, "doubled", "2020//e.jpg");
    builder.addMaster(9, "dotted", ".hidden/.f.jpg/");
    // The version's own row is in order, but it belongs to a refused master and so must not be
    // found either.
    builder.addVersion(1, "v-escape", 2, "escape");
    builder.addVersion(2, "v-ok", 1, "ok");
    builder.db().execute("INSERT INTO RKVolume (modelId, name) VALUES (1, '..')");
    builder.db().execute("UPDATE RKMaster SET fileIsReference = 1, volumeId = 1 WHERE modelId = 4");
    builder.close();

    auto reader = loadLegacyReader(builder.library());
    // Four of nine masters remain. A leading dot in a name, three dots, a doubled slash and a
    // slash at the end are all accepted.
    EXPECT_EQ(reader->masterIds(), (std::set<std::string>{"doubled", "dotted", "ok", "three"}));
    EXPECT_EQ(reader->version("v-escape"), nullptr);
    ASSERT_TRUE(reader->version("v-ok"));
    const auto issues = reader->readIssues();
    // One issue for each refused master: escape, absolute, volume, dot and up. The version that
    // goes with escape adds none of its own.
    ASSERT_EQ(issues.size(), 5u);
    // Searches for a part of the message, so the checks below do not depend on the order of the
    // issues or on their full wording.
    const auto hasIssue = [&](const std::string& text) {
        return std::any_of(issues.begin(), issues.end(), [&](const CatalogReadIssue& issue) {
            return issue.description.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(
        hasIssue("The master escape of Generated is left out: its stored path \"../../home/u/.ssh/id_rsa\""));
    EXPECT_TRUE(hasIssue("The master absolute"));
    EXPECT_TRUE(hasIssue("its volume name \"..\" is no single name"));
    EXPECT_TRUE(hasIssue("The master dot of Generated is left out"));
    EXPECT_TRUE(hasIssue("The master up of Generated is left out"));
}

TEST(LegacyGeneratedLibrary, ReportsProgressInStepsOfOnePercent) {
    TestFolder folder;
    LegacyPhotosLibraryBuilder builder(folder);
    // Puts the 200 inserts into one transaction; otherwise SQLite would commit after each row.
    builder.db().execute("BEGIN");
    for (int i = 1; i <= 200; ++i)
        builder.addMaster(i, "M" + std::to_string(i), "2020/" + std::to_string(i) + ".jpg");
    builder.db().execute("COMMIT");
    builder.close();

    auto reader = loadLegacyReader(builder.library());
    std::vector<std::int64_t> heard;
    // Registered after loading and before the call of masters, which does the scan, so the count
    // is heard from 0 on.
    const auto token = reader->addProgressObserver(ProgressScope::masterScanning,
                                                   [&](const std::shared_ptr<Progress>& progress) {
                                                       heard.push_back(progress->completedUnitCount());
                                                       EXPECT_EQ(progress->totalUnitCount(), 200);
                                                   });
    ASSERT_EQ(reader->masters(nullptr).size(), 200u);
    // One percent of 200 is 2, and the next report comes when the count is more than that beyond
    // the last one, so at 3, 6 and so on up to 198. The last two counts, 199 and 200, are heard
    // although they are closer together.
    std::vector<std::int64_t> expected{0};
    for (int i = 3; i <= 198; i += 3)
        expected.push_back(i);
    expected.push_back(199);
    expected.push_back(200);
    EXPECT_EQ(heard, expected);
}

// The two libraries share one master and one version, and each has one of either kind that the
// other lacks. Entries are matched by their identifiers, which is why the kept ones are in neither
// list.
TEST(LegacyGeneratedLibrary, ComparesWithAnOlderReaderOfTheSameKind) {
    TestFolder folder;
    LegacyPhotosLibraryBuilder older(folder, "Older");
    older.addMaster(1, "kept", "a.jpg");
    older.addMaster(2, "removed", "b.jpg");
    older.addVersion(1, "v-kept", 1, "kept");
    older.addVersion(2, "v-removed", 2, "removed");
    older.close();
    LegacyPhotosLibraryBuilder newer(folder, "Newer");
    newer.addMaster(1, "kept", "a.jpg");
    newer.addMaster(3, "added", "c.jpg");
    newer.addVersion(1, "v-kept", 1, "kept");
    newer.addVersion(3, "v-added", 3, "added");
    newer.close();
    auto before = loadLegacyReader(older.library());
    auto after = loadLegacyReader(newer.library());

    struct Case {
        // A set of bits that chooses what is compared. Here 4 yields the masters, 32 the versions,
        // 4 and 128 together both, and 1 or 2 alone nothing.
        std::uint64_t capability;
        CatalogChangeSet expected;
    };
    const Case cases[] = {
        {4, {{"added"}, {"removed"}, {}, {}, {}}},
        {32, {{}, {}, {"v-added"}, {"v-removed"}, {}}},
        {4 | 128, {{"added"}, {"removed"}, {"v-added"}, {"v-removed"}, {}}},
        {1, {}},
        {2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capability);
        // The reader asked is the newer one and the argument the older; swapping them would turn
        // added into removed.
        EXPECT_EQ(after->changeSet(CatalogChangeDetectionCapability(c.capability), *before), c.expected);
    }
    FakeFullReader other;
    // A reader of another kind cannot be compared, and the call throws instead of returning an
    // empty set that would look like no change.
    EXPECT_THROW(after->changeSet(CatalogChangeDetectionCapability(4), other), CatalogError);
}

TEST(LegacyGeneratedLibrary, LogsTheChangesCommittedThroughItsConnection) {
    auto capture = catalogLogCapture();
    auto executor = std::make_shared<ManualExecutor>();
    // Work meant for the main thread is now held until drain is called, so the test decides when
    // the log is written.
    setMainExecutor(executor);
    TestFolder folder;
    LegacyPhotosLibraryBuilder builder(folder, "Watched");
    builder.addMaster(1, "M1", "a.jpg");
    builder.addVersion(1, "V1", 1, "M1");
    builder.close();
    auto reader = loadLegacyReader(builder.library());

    // Setting no observer must not start the monitoring.
    reader->setChangeObserver(nullptr);
    EXPECT_FALSE(reader->isMonitoring());
    auto observer = std::make_shared<FakeChangeObserver>();
    reader->setChangeObserver(observer);
    reader->setChangeObserver(observer); // a second activation replaces the first
    EXPECT_TRUE(reader->isMonitoring());
    // From here on no observer is registered, so the message expected below does not depend on
    // one.
    reader->removeChangeObserver();
    EXPECT_EQ(reader->changeObserver(), nullptr);
    capture->clear();

    // The writes go through the reader's own pool, as it is the changes on its connection that are
    // noticed.
    const auto pool = reader->dbQueue.load();
    pool->write([](Database& db) { db.execute("UPDATE RKMaster SET name = 'renamed' WHERE modelId = 1"); });
    pool->write([](Database& db) { db.execute("UPDATE RKVersion SET name = 'renamed' WHERE modelId = 1"); });
    // Must run before the messages are read, since the logging waits in the executor. Two rows are
    // changed in two writes, yet the message with the count 1 has to appear exactly once.
    executor->drain();
    const auto messages = capture->messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Number of records have changed in Watched: 1"),
              1);
    // The main executor is global, so it is taken out again before the next test; otherwise work
    // queued there would wait for a drain that nobody calls.
    setMainExecutor(nullptr);
}

TEST(LegacyGeneratedLibrary, ConformsOnACleanLibrary) {
    TestFolder folder;
    LegacyPhotosLibraryBuilder builder(folder);
    builder.addImportGroup(1, "IG1", 600000000, "x");
    for (int i = 1; i <= 5; ++i) {
        builder.addMaster(i, "M" + std::to_string(i), "2020/" + std::to_string(i) + ".jpg");
        builder.addVersion(i, "V" + std::to_string(i), i, "M" + std::to_string(i));
    }
    builder.close();
    ReaderConformance kit;
    // A function and not a reader, so the kit can load a fresh one when it needs it. It refers to
    // the local builder, which lives until the test ends.
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> { return loadLegacyReader(builder.library()); };
    // The kit returns its findings as texts; comparing with an empty list prints them when there
    // are some.
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
}

TEST(LegacyPhotosApp, VersionsAndFingerprints) {
    // A separate scale from the versions tested below, where support already begins at 3.6.0.
    EXPECT_EQ(ApplePhotosLegacyApp::minimumVersion(), SemanticVersion(4, 0, 0));
    struct Case {
        std::optional<SemanticVersion> version;
        bool supported;
        bool reference;
    };
    // 3.6.0 is the lowest supported version and also the only reference one. Build data after a
    // plus sign does not count, so 3.6.0+7 is equal to it, while a beta ranks before its release
    // and falls below the limit. No version at all is neither.
    const Case cases[] = {
        {SemanticVersion(3, 6, 0), true, true},          {SemanticVersion(3, 6, 1), true, false},
        {SemanticVersion(3, 5, 9), false, false},        {std::nullopt, false, false},
        {SemanticVersion::parse("3.6.0+7"), true, true}, {SemanticVersion::parse("3.6.0-beta"), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplePhotosLegacyApp::isSupportedVersion(c.version), c.supported);
        EXPECT_EQ(ApplePhotosLegacyApp::isReferenceVersion(c.version), c.reference);
    }
    // The fingerprint tells which version it is and the date when it last changed. The same
    // fingerprint with another date is a changed version; another fingerprint is another version,
    // even with the same date. The two answers exclude each other here.
    const ApplePhotosFingerPrintedVersion a{"A", Date::sinceReferenceDate(1)};
    const ApplePhotosFingerPrintedVersion later{"A", Date::sinceReferenceDate(2)};
    const ApplePhotosFingerPrintedVersion b{"B", Date::sinceReferenceDate(1)};
    EXPECT_NE(a, later);
    EXPECT_FALSE(a.isOtherVersion(later));
    EXPECT_TRUE(a.isChangedVersion(later));
    EXPECT_TRUE(a.isOtherVersion(b));
    EXPECT_FALSE(a.isChangedVersion(b));
}

} // namespace
