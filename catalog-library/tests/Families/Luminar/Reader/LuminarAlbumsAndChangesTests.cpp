// The Luminar albums and the change detection: which `filters` rows are albums and what they hold;
// the fingerprint, its counters and the change queries.

#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LiveDatabases.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"

#include <gtest/gtest.h>

using namespace quor;
using namespace quor::luminar_reader_tests;

namespace {

// Gives null both for a null album and for one of another type, so a caller has to assert the
// result before it reads from it.
std::shared_ptr<LuminarAlbumDefinition> luminarAlbum(const std::shared_ptr<AlbumDefinition>& album) {
    return std::dynamic_pointer_cast<LuminarAlbumDefinition>(album);
}

} // namespace

// A row is listed as an album when its library_order is above zero and marked_to_delete_bool is
// not set; a missing name or an empty member list does not rule it out. Each album added below
// breaks or strains one of these conditions.
TEST(LuminarAlbums, WhichRowsAreAlbumsAndWhatTheyHold) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    const auto a = kit.add("A", "a.jpg");
    const auto b = kit.add("B", "b.jpg");
    // B is linked before A although A was added first, so the expectation on versionUuids() can
    // tell link order from image order.
    const auto trip = kit.catalog.addAlbum("Trip", {b, a});
    const auto unnamed = kit.catalog.addAlbum(std::nullopt, {});
    const auto deleted = kit.catalog.addAlbum("Deleted", {a});
    kit.catalog.db().execute("UPDATE filters SET marked_to_delete_bool = 1 WHERE _id_int_64 = ?", {deleted});
    // The third argument is the library order. Null, 0 and -1 cover the three kinds of value that
    // keep a row from being an album.
    const auto nullOrder = kit.catalog.addAlbum("Null order", {a}, std::nullopt);
    const auto zero = kit.catalog.addAlbum("Zero", {a}, 0.0);
    const auto negative = kit.catalog.addAlbum("Negative", {a}, -1.0);
    // A member whose image is gone, and one whose image is in the trash.
    const auto dangling = kit.catalog.addAlbum("Dangling", {a});
    // 999 matches no image row, so this album holds one good link to A and one that leads nowhere.
    kit.catalog.db().execute("INSERT INTO filters_images (_key_id_int_64, _val_id_int_64) VALUES (?, 999)",
                             {dangling});
    // Set after the albums were filled, so A is a trashed member of Trip and Dangling alike.
    kit.catalog.db().execute("UPDATE image_user_attributes SET trash_bool = 1 WHERE _out_id_int_64 = ?", {a});

    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    const std::set<std::string> live{std::to_string(trip), std::to_string(unnamed), std::to_string(dangling)};
    EXPECT_EQ(reader->albumIds(), live);
    // The list and albumIds() have to agree on the same rows. Every album is also parentless,
    // because the reader presents them as a flat list.
    std::set<std::string> listed;
    for (const auto& album : reader->albums()) {
        listed.insert(album->uuid());
        EXPECT_EQ(album->parentUuid(), std::nullopt);
    }
    EXPECT_EQ(listed, live);

    const auto tripAlbum = luminarAlbum(reader->album(std::to_string(trip)));
    ASSERT_TRUE(tripAlbum);
    EXPECT_EQ(tripAlbum->name(), "Trip");
    // Members come back as version ids, the image id with "-MV" added, in the order in which they
    // were linked.
    EXPECT_EQ(tripAlbum->versionUuids(), (std::vector<std::string>{"B-MV", "A-MV"}));
    EXPECT_EQ(tripAlbum->orderNumber(), std::nullopt);
    // A null name is replaced by a fixed title, so callers get a printable name.
    EXPECT_EQ(reader->album(std::to_string(unnamed))->name(), "Untitled Album");
    EXPECT_TRUE(reader->album(std::to_string(unnamed))->versionUuids().empty());
    // The trashed image is still a member; the dangling link gives none.
    EXPECT_EQ(reader->album(std::to_string(dangling))->versionUuids(), (std::vector<std::string>{"A-MV"}));
    // The deleted flag is not looked at by the lookup, the library order is.
    EXPECT_TRUE(reader->album(std::to_string(deleted)));
    // The answer is optional: true for a row accepted as an album, no value where the look-up
    // finds none. Comparing with true therefore also rules out the empty answer.
    EXPECT_EQ(reader->isRootAlbum(std::to_string(deleted)), true);
    for (const auto id : {nullOrder, zero, negative}) {
        EXPECT_EQ(reader->album(std::to_string(id)), nullptr);
        EXPECT_EQ(reader->isRootAlbum(std::to_string(id)), std::nullopt);
    }
    // Ids that are not whole 64-bit integers: empty, letters, digits with a tail, a number beyond
    // 9223372036854775807, and a sign alone. They must give no album instead of throwing, and
    // "12x" must not be read as 12.
    for (const std::string id : {"", "abc", "12x", "99999999999999999999", "-"}) {
        EXPECT_EQ(reader->album(id), nullptr) << id;
        EXPECT_EQ(reader->isRootAlbum(id), std::nullopt) << id;
    }
    // The id is parsed as a number and not compared as text, so a leading plus still reaches the
    // same row.
    EXPECT_TRUE(reader->album("+" + std::to_string(trip)));
}

// An album row that does not decode is neither answered nor dropped without a word: the look-up and
// the list log it and name it once among the read issues, by row and column; a look-up the catalog
// cannot answer is logged, and answers again once the catalog reads.
TEST(LuminarAlbums, AnAlbumThatCannotBeReadIsLoggedAndNamed) {
    const auto log = quor::testing::catalogLogCapture();
    // Messages captured before this point would otherwise satisfy the searches below.
    log->clear();
    const auto logged = [&](const std::string& text) {
        for (const auto& message : log->messages())
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    };
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    const auto a = kit.add("A", "a.jpg");
    const auto good = kit.catalog.addAlbum("Good", {a});
    const auto bad = kit.catalog.addAlbum("Bad", {a});
    // The update itself succeeds with text in the order column; the failure comes when the reader
    // decodes the row.
    kit.catalog.db().execute("UPDATE filters SET library_order = 'first' WHERE _id_int_64 = ?", {bad});
    const auto reader = loadedReader(kit.catalog);
    // One unreadable album must not make the whole load fail.
    ASSERT_TRUE(reader);

    EXPECT_EQ(reader->album(std::to_string(bad)), nullptr);
    // Repeated on purpose: with the listing below, the bad row is met three times, yet
    // readIssues() must name it once.
    EXPECT_EQ(reader->album(std::to_string(bad)), nullptr);
    ASSERT_EQ(reader->albums().size(), 1u);
    EXPECT_TRUE(reader->album(std::to_string(good)));
    EXPECT_TRUE(logged("Cannot decode filters.library_order"));
    // Narrowed to issues that mention an album, so that read issues about other parts of the
    // catalog do not affect the comparison.
    std::vector<std::string> named;
    for (const auto& issue : reader->readIssues())
        if (issue.description.find("album") != std::string::npos)
            named.push_back(issue.description);
    EXPECT_EQ(named, (std::vector<std::string>{"The album of row " + std::to_string(bad) +
                                               " of the Luminar catalog was left out: Cannot decode "
                                               "filters.library_order: a TEXT value that does not convert "
                                               "to the column's type."}));

    // The file is damaged under a reader that is already loaded, so the look-up that follows has
    // to cope with a failing query.
    quor::testing::DatabaseHeaderDamage damage(kit.catalog.catalogPath());
    damage.damage();
    log->clear();
    // Null is also the answer for an unknown id; the log entry is what tells a failed query from a
    // missing album.
    EXPECT_EQ(reader->album(std::to_string(good)), nullptr);
    EXPECT_TRUE(logged("Unexpected DB error while executing Album query (filters)"));
    damage.repair();
    // The same reader is used without a new load, so a failed query must not leave it stuck or
    // remember the album as absent.
    EXPECT_TRUE(reader->album(std::to_string(good)));
}

TEST(LuminarChangeDetection, AnEmptyCatalogsFingerprint) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarAI);
    // The template's root album is no album (order 0); drop it to keep the counts plain.
    kit.catalog.db().execute("DELETE FROM filters");
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    const auto fingerprint = reader->fingerPrint();
    ASSERT_TRUE(fingerprint);
    EXPECT_EQ(fingerprint->albumsHash(), md5Hex(""));
    EXPECT_EQ(fingerprint->structureHash(), "");
    // The whole counter set is compared, so maxima such as maxImageId and maxModificationDate must
    // have no entry when there are no images, rather than a zero.
    const CatalogQuickFingerprint::Counters expected{
        {"imageCount", 0}, {"deletedImageCount", 0}, {"filterCount", 0}, {"deletedFilterCount", 0}};
    EXPECT_EQ(fingerprint->counters(), expected);
    // Pins the exact raw value: a capability added or removed has to be matched here.
    EXPECT_EQ(reader->changeDetectionCapabilities().rawValue, 189u);
    EXPECT_FALSE(reader->needsSync(Date::since1970(0), fingerprint));
}

TEST(LuminarChangeDetection, DigestOrderAndMasterMapping) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    kit.catalog.db().execute("DELETE FROM filters");
    kit.catalog.db().execute(
        "INSERT INTO filters (_id_int_64, marked_to_delete_bool, name_wide_ch, library_order) "
        "VALUES (3, 0, 'Zeta', 1), (12, 0, 'Alpha', 1)");
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    // Ids are ordered as text, which puts "12" before "3"; numeric order would give another hash
    // and make unchanged albums look changed. The id list comes first, then the names, each closed
    // by a colon.
    EXPECT_EQ(reader->albumsDigest(), md5Hex("12|3Alpha:|Zeta:"));
    // One "-MV" is cut from the end: "A-MV" gives "A" and "C-MV-MV" gives "C-MV". "B" has no
    // suffix, so it is no version id and is dropped.
    EXPECT_EQ(reader->mastersForVersions({"A-MV", "B", "C-MV-MV"}), (IdentifierSet{"A", "C-MV"}));
    // No value means the question cannot be answered, which differs from an empty set of
    // deletions.
    EXPECT_EQ(reader->deletedVersions(Date::now()), std::nullopt);
}

TEST(LuminarChangeDetection, DatesAreStrictlyAfterAndKeepFractions) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    auto early = lf::image("EARLY", "e.jpg", kit.pathId);
    early.image.import_date_int_64 = 100;
    // Both edit dates lie well before 100, so in the checks from 100 upwards only the import dates
    // can count.
    early.user.edit_date_int_64 = 50;
    kit.catalog.addImage(early);
    auto late = lf::image("LATE", "l.jpg", kit.pathId);
    late.image.import_date_int_64 = 101;
    late.user.edit_date_int_64 = 50;
    kit.catalog.addImage(late);
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    // Rounding 100.5 up to 101 would lose LATE, imported at 101. The null reference shows that
    // added masters are found from dates alone.
    EXPECT_EQ(reader->addedMasters(Date::since1970(100.5), nullptr), (IdentifierSet{"LATE"}));
    // EARLY was imported at exactly 100 and is left out: equal is not after.
    EXPECT_EQ(reader->addedMasters(Date::since1970(100), nullptr), (IdentifierSet{"LATE"}));
    EXPECT_EQ(reader->addedMasters(Date::since1970(101), nullptr), IdentifierSet{});
    EXPECT_TRUE(reader->needsSync(Date::since1970(100.5), nullptr));
    EXPECT_FALSE(reader->needsSync(Date::since1970(101), nullptr));
    EXPECT_TRUE(reader->needsSync(Date::since1970(49), nullptr)); // an edit after the date
}

TEST(LuminarChangeDetection, ChangesAgainstAnEarlierFingerprint) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    auto old = lf::image("OLD", "o.jpg", kit.pathId);
    old.image.import_date_int_64 = 100;
    old.image.modification_date_int_64 = 100;
    // All dates stay below the 200 used in the queries, so whatever is reported later must come
    // from comparing fingerprints.
    old.user.edit_date_int_64 = 100;
    const auto oldId = kit.catalog.addImage(old);
    kit.catalog.addHistoryState(oldId, lf::state("S1", "Edit", true));
    kit.catalog.addAlbum("Trip", {oldId});
    kit.catalog.close();

    // Declared outside the block so that the fingerprint outlives its reader, which is gone before
    // the catalog is written again.
    FingerprintRef before;
    {
        const auto reader = makeReader(kit.catalog.catalogPath());
        ASSERT_TRUE(reader && reader->Load());
        before = reader->fingerPrint();
        ASSERT_TRUE(before && before->counters());
        EXPECT_EQ(before->counter("maxModificationDate"), 100);
        EXPECT_FALSE(reader->needsSync(Date::since1970(200), before));
        // Against its own fingerprint the reader reports no change in two forms: no value for
        // added or modified entities, and an exact empty set for deletions.
        EXPECT_EQ(reader->mastersWithModifiedVersions(Date::since1970(200), before), std::nullopt);
        EXPECT_EQ(reader->addedAlbums(Date::since1970(200), before), std::nullopt);
        EXPECT_FALSE(reader->hasModifiedStructure(Date::since1970(200), before));
        EXPECT_EQ(reader->modifiedAlbums(Date::since1970(200), before), std::nullopt);
        EXPECT_EQ(reader->deletedAlbums(Date::since1970(200), before), ChangedEntities::exact({}));
        EXPECT_EQ(reader->deletedMasters(Date::since1970(200), before), ChangedEntities::exact({}));
    }

    // A new state on the old image (no date moves), an edit date on one side only, a new album.
    kit.catalog.addHistoryState(oldId, lf::state("S2", "Edit 2", true));
    kit.catalog.db().execute("UPDATE images SET modification_date_int_64 = NULL");
    kit.catalog.db().execute("UPDATE image_user_attributes SET edit_date_int_64 = 150");
    const auto added = kit.catalog.addAlbum("New", {});
    kit.catalog.close();
    const auto reader = makeReader(kit.catalog.catalogPath());
    ASSERT_TRUE(reader && reader->Load());
    const auto after = reader->fingerPrint();
    // The maximum spans the image's modification date and the user's edit date. With the first now
    // null, the 150 of the second must still count and not be swallowed by the null.
    EXPECT_EQ(after->counter("maxModificationDate"), 150);
    EXPECT_TRUE(reader->needsSync(Date::since1970(200), before));
    // 150 is still before 200, so dates alone would miss OLD; the difference from the earlier
    // fingerprint brings it in.
    EXPECT_EQ(reader->mastersWithModifiedVersions(Date::since1970(200), before), (IdentifierSet{"OLD"}));
    EXPECT_EQ(reader->addedAlbums(Date::since1970(200), before),
              ChangedEntities::some({std::to_string(added)}));
    EXPECT_TRUE(reader->hasModifiedStructure(Date::since1970(200), before));
    // Once the structure differs, all current albums are named as candidates, the untouched Trip
    // included, since a digest shows that something changed but not what.
    EXPECT_EQ(reader->modifiedAlbums(Date::since1970(200), before),
              ChangedEntities::some(reader->albumIds()));
    // Albums that are gone can no longer be listed, so the answer is given in reverse: whatever
    // the caller knows that is not among the current ids.
    EXPECT_EQ(reader->deletedAlbums(Date::since1970(200), before),
              ChangedEntities::notIn(reader->albumIds()));

    // A reference without an albums digest differs; without counters there is no album baseline.
    const auto bare = std::make_shared<CatalogQuickFingerprint>(Date::now(), 0, 0, 0, 0, 0, 0, 0,
                                                                std::nullopt, std::string());
    EXPECT_TRUE(reader->hasModifiedStructure(Date::now(), bare));
    // Throwing keeps "cannot compare" apart from the empty answer, which a caller would take as
    // "no new albums".
    EXPECT_THROW(reader->addedAlbums(Date::now(), bare), CatalogHelperChangeError);
    EXPECT_THROW(reader->deletedMasters(Date::now(), nullptr), CatalogHelperChangeError);
    EXPECT_THROW(reader->mastersWithModifiedVersions(Date::now(), nullptr), CatalogHelperChangeError);
}

TEST(LuminarChangeDetection, DeletedMastersFromTrashAndCounters) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarNeo);
    const auto a = kit.add("A", "a.jpg");
    kit.add("B", "b.jpg");
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    const auto fresh = reader->fingerPrint();
    // Two images were added, so the counter has a value and may be dereferenced.
    const std::int64_t maxId = *fresh->counter("maxImageId");
    // Builds a reference in which just the highest image id and the version count vary, the two
    // figures that the cases below play against each other.
    const auto reference = [&](std::optional<std::int64_t> maxImageId, std::int64_t versions) {
        auto made = std::make_shared<CatalogQuickFingerprint>(Date::now(), 0, versions, 0, 0, 0, 0, 0,
                                                              std::string(), std::string());
        made->setCounter("maxImageId", maxImageId);
        return made;
    };
    const auto versions = fresh->versionCount();
    struct Case {
        std::optional<std::int64_t> referenceMax;
        std::int64_t referenceVersions;
        ChangedEntities expected;
    };
    // Nothing was deleted if the version count grew by as much as the highest image id. Say the
    // catalog has maximum 2 and 2 versions: a reference of 1 and 1 fits, while 1 and 2 should have
    // led to 3, so something is gone but cannot be named. Without a reference maximum no such
    // proof is possible, and deletions are assumed.
    for (const Case& c : std::vector<Case>{
             {maxId - 1, versions, ChangedEntities::someUnknown()},
             {maxId, versions, ChangedEntities::exact({})},
             {std::nullopt, versions, ChangedEntities::someUnknown()},
             {maxId, versions + 1, ChangedEntities::someUnknown()},
             {maxId - 1, versions - 1, ChangedEntities::exact({})},
         })
        EXPECT_EQ(reader->deletedMasters(Date::since1970(0), reference(c.referenceMax, c.referenceVersions)),
                  c.expected);

    // A trashed master after the date is named exactly.
    kit.catalog.db().execute("UPDATE image_user_attributes SET trash_bool = 1, _trashed_date_int_64 = 500 "
                             "WHERE _out_id_int_64 = ?",
                             {a});
    kit.catalog.close();
    const auto again = loadedReader(kit.catalog);
    // The trash date 500 is after 400, so A can be named, and the result is exact instead of an
    // unknown deletion.
    EXPECT_EQ(again->deletedMasters(Date::since1970(400), fresh), ChangedEntities::exact({"A"}));
}
