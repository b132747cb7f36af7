/*
 * Pins down the value types of change detection: the quick fingerprint with its counts, digests
 * and named counters, and the small types describing changes and capabilities. The fingerprint
 * tests follow one value through its JSON text and back, and compare variants that differ in a
 * single part. The date is written to JSON but takes no part in equality, so tests that care about
 * it compare it separately. Absent, empty and "none" are distinct inputs whose treatment depends
 * on the field, which is where most of the edge cases lie.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogChangeDetection.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogQuickFingerprint.h"

#include <gtest/gtest.h>

using namespace quor;

namespace {

// The counts differ from one another so that a swapped argument shows in the JSON: 10 masters, 12
// versions, 3 videos, 4 video versions, 5 albums, 6 projects and 7 folders.
std::shared_ptr<CatalogQuickFingerprint> fingerprint(Date date, std::optional<std::string> albumsHash = "A1",
                                                     std::optional<std::string> structureHash = "S1") {
    return std::make_shared<CatalogQuickFingerprint>(date, 10, 12, 3, 4, 5, 6, 7, std::move(albumsHash),
                                                     std::move(structureHash));
}

// A whole number of seconds, which JSON shows as 635000000 without a fraction.
const Date kDate = Date::sinceReferenceDate(635000000);

} // namespace

TEST(CatalogQuickFingerprint, CountersAreCreatedOnFirstStoreAndAnAbsentValueChangesNothing) {
    auto f = fingerprint(kDate);
    EXPECT_FALSE(f->counter("x"));
    // Storing an absent value must not even create the map, hence the check on counters() and not
    // just on "x".
    f->setCounter("x", std::nullopt);
    EXPECT_FALSE(f->counters());
    f->setCounter("x", 3);
    EXPECT_EQ(f->counters(), (CatalogQuickFingerprint::Counters{{"x", 3}}));
    f->setCounter("x", 5);
    // An absent value does not erase: the 5 stored just before has to survive.
    f->setCounter("x", std::nullopt);
    EXPECT_EQ(f->counter("x"), 5);
    EXPECT_FALSE(f->counter("y"));
}

TEST(CatalogQuickFingerprint, JSONIsCompactSortedAndRoundTrips) {
    auto f = fingerprint(kDate);
    // Stored in reverse alphabetical order, so the expected text proves the counters are sorted.
    f->setCounter("zeta", 2);
    f->setCounter("alpha", 1);
    EXPECT_EQ(
        *f->asJSON(false),
        R"({"albumCount":5,"albumsHash":"A1","counters":{"alpha":1,"zeta":2},"date":635000000,"folderCount":7,)"
        R"("masterCount":10,"projectCount":6,"structureHash":"S1","versionCount":12,"videoCount":3,)"
        R"("videoVersionCount":4})");
    EXPECT_EQ(f->description(), *f->asJSON(false));

    auto decoded = CatalogQuickFingerprint::fromJSON(*f->asJSON(false));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, *f);
    // Needed besides the equality above, which ignores the date.
    EXPECT_EQ(decoded->date(), f->date());
    EXPECT_EQ(decoded->counters(), f->counters());

    // A quarter second is exact in binary floating point, so the date can be compared for equality
    // after the trip through text. Absent digests leave out their keys and are not written as
    // null.
    auto fractional = fingerprint(Date::sinceReferenceDate(635000000.25), std::nullopt, std::nullopt);
    EXPECT_EQ(CatalogQuickFingerprint::fromJSON(*fractional->asJSON(false))->date(), fractional->date());
    EXPECT_EQ(fractional->asJSON(false)->find("albumsHash"), std::string::npos);
}

TEST(CatalogQuickFingerprint, IgnoringTheTimestampWritesTheUnixEpochAndDropsAnEmptyCounterMap) {
    auto early = fingerprint(kDate);
    auto late = fingerprint(kDate.addingTimeInterval(90));
    EXPECT_EQ(late->timeInterval(*early), 90.0);
    EXPECT_EQ(*early, *late);
    EXPECT_EQ(*early->asJSON(true), *late->asJSON(true));
    EXPECT_NE(early->asJSON(true)->find(R"("date":-978307200,)"), std::string::npos);

    // Keys are sorted, so "folderCount" comes right after "date", and cutting there removes the
    // date together with the keys before it.
    auto withoutDate = [](std::string text) { return text.substr(text.find("\"folderCount\"")); };
    EXPECT_EQ(withoutDate(*early->asJSON(false)), withoutDate(*late->asJSON(false)));
    EXPECT_NE(*early->asJSON(false), *late->asJSON(false));

    auto empty = fingerprint(kDate);
    empty->setCounters(CatalogQuickFingerprint::Counters{});
    // The empty map is dropped only when the timestamp is ignored; the full text below keeps it as
    // {}.
    EXPECT_EQ(empty->asJSON(true)->find("counters"), std::string::npos);
    EXPECT_NE(empty->asJSON(false)->find(R"("counters":{})"), std::string::npos);
    EXPECT_FALSE(*empty == *early); // an empty map is not an absent one
}

// Absent equals the literal text "none" but not an empty string. The same rows are run for the
// albums digest and then for the structure digest.
TEST(CatalogQuickFingerprint, EqualityReadsAnAbsentDigestAsNone) {
    struct Case {
        std::optional<std::string> a, b;
        bool equal;
    };
    for (const auto& c : {Case{std::nullopt, "none", true}, Case{std::nullopt, "", false},
                          Case{"x", "x", true}, Case{"x", "y", false}}) {
        EXPECT_EQ(*fingerprint(kDate, c.a) == *fingerprint(kDate, c.b), c.equal) << c.a.value_or("(absent)");
        EXPECT_EQ(*fingerprint(kDate, "A", c.a) == *fingerprint(kDate, "A", c.b), c.equal);
    }
    auto a = fingerprint(kDate);
    auto b = fingerprint(kDate);
    a->setCounter("n", 1);
    b->setCounter("n", 2);
    EXPECT_FALSE(*a == *b);
    // Built directly because the helper fixes the master count at 10.
    auto moreMasters = std::make_shared<CatalogQuickFingerprint>(kDate, 11, 12, 3, 4, 5, 6, 7, "A1", "S1");
    EXPECT_FALSE(*moreMasters == *fingerprint(kDate));
}

TEST(CatalogQuickFingerprint, FromJSONRejectsWhatIsNotAFingerprint) {
    auto f = fingerprint(kDate);
    auto text = *f->asJSON(false);
    // The last entry changes the count from a number to a string, leaving valid JSON with every
    // key present but one wrong type. The 16 characters replaced are exactly `"masterCount":10`.
    for (std::string bad : {std::string("not json"), std::string("[]"), std::string(R"({"date":1})"),
                            text.replace(text.find("\"masterCount\":10"), 16, "\"masterCount\":\"10\"")}) {
        EXPECT_EQ(CatalogQuickFingerprint::fromJSON(bad), nullptr) << bad;
    }
}

TEST(ChangeDetectionVocabulary, DescriptionsCountsAndCapabilities) {
    EXPECT_EQ(ChangedEntities::some({"b", "a"}).description(), "some in a,b");
    EXPECT_EQ(ChangedEntities::exact({}).description(), "exact in list[ ]");
    EXPECT_EQ(ChangedEntities::notIn({"x"}).description(), "not in list[ x]");
    EXPECT_EQ(ChangedEntities::someUnknown().description(), "unknown list of changes (full diff required)");
    EXPECT_EQ(ChangedEntities::notIn({"x", "y"}).count(), 2u);
    // An unknown list has no count, which is not the same as a count of zero.
    EXPECT_FALSE(ChangedEntities::someUnknown().count());

    CatalogChangeCounts counts{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(counts.total(), 21);
    EXPECT_EQ(counts.description(),
              "addedMasters: 1, deletedMasters: 2, addedVersions: 3, deletedVersions: 4, "
              "modifiedVersions: 5, structureChanges: 6");

    using C = CatalogChangeDetectionCapability;
    const C lightroom{C::addedMasters(), C::modifiedVersions(), C::addedAlbums()};
    // Capabilities combine as bits of one number, and these three together make 21. All of those
    // bits are also set in 191, hence the subset check below.
    EXPECT_EQ(lightroom.rawValue, 21u);
    C captureOne(191);
    EXPECT_TRUE(lightroom.isSubset(captureOne));
    EXPECT_FALSE(captureOne.contains(C::deletedAlbums()));
    // Taking one capability out of 191 leaves 189, so the other bits are untouched.
    EXPECT_EQ(captureOne.subtracting(C::deletedMasters()), C(189));
    C set;
    // insert reports whether the set changed, so adding the same capability again gives false.
    EXPECT_TRUE(set.insert(C::faces()));
    EXPECT_FALSE(set.insert(C::faces()));
    EXPECT_TRUE(set.remove(C::faces()));
    EXPECT_TRUE(set.isEmpty());

    CatalogHelperChangeError error(CatalogHelperChangeError::Code::failedToLoadTheCatalog);
    EXPECT_EQ(error.errorCode(), 2);
}
