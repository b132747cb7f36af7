// What the database readers make of their summary: its counts, its signature, the digest of a few
// rows and the counters of a fingerprint.

#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/DatabasePool.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace quor;

// A summary that was given no counts reads as zero masters and video versions, so callers of
// countsOf need no check for missing counts.
TEST(SummarySignature, CountsOfASummaryAndTheSignatureMadeOfThem) {
    CatalogInfo summary(CatalogType::Lightroom, std::nullopt);
    EXPECT_EQ(summary_signature::countsOf(summary).masters, 0);
    EXPECT_EQ(summary_signature::countsOf(summary).videoVersions, 0);

    // The masters add up from the first three fields, 2 + 3 + 4 = 9. The two dual-format pairs are
    // neither subtracted nor added again, because both files of a pair are already in the raw and
    // JPEG counts.
    summary.photoCount = CatalogPhotoCount{.rawMasterCount = 2,
                                           .jpegMasterCount = 3,
                                           .otherMasterCount = 4,
                                           .dualFormatMasterCount = 2,
                                           .versionCount = 11};
    // The three kinds of video, unsupported ones included, are summed: 1 + 2 + 3 = 6. The version
    // count is carried over as it is.
    summary.videoCount = CatalogVideoCount{
        .supportedVideoCount = 1, .unsupportedVideoCount = 2, .otherVideoCount = 3, .versionCount = 7};
    summary.albumCount = 5;
    summary.databaseVersion = "1300025";
    const auto counts = summary_signature::countsOf(summary);
    EXPECT_EQ(counts.masters, 9) << "a raw + JPEG pair counts twice";
    EXPECT_EQ(counts.versions, 11);
    EXPECT_EQ(counts.videos, 6);
    EXPECT_EQ(counts.videoVersions, 7);

    const auto signature = summary_signature::signatureOf("Kind", summary);
    EXPECT_EQ(signature->subtype(), "Kind");
    EXPECT_EQ(signature->version(), "1300025");
    EXPECT_EQ(signature->masterCount(), 9);
    EXPECT_EQ(signature->videoCount(), 6);
    EXPECT_EQ(signature->albumCount(), 5);
    // The trash hash is read before setDigestsUnset because that call changes the signature in
    // place. It overwrites the six digests listed below and must leave this one as it was.
    const auto trash = signature->trashHash();
    summary_signature::setDigestsUnset(*signature);
    for (const auto& digest :
         {signature->importHash(), signature->albumMetaHash(), signature->albumContentHash(),
          signature->adjustmentHash(), signature->masterHash(), signature->versionHash()})
        EXPECT_EQ(digest, "Unset");
    EXPECT_EQ(signature->trashHash(), trash);

    // The items are joined with a slash between them, with none at the end, before hashing, so
    // their order is part of the digest.
    EXPECT_EQ(summary_signature::digestOfItems({"a", "b", "c"}), CatalogSignature::sha1Hex("a/b/c"));
    EXPECT_EQ(summary_signature::digestOfItems({}), CatalogSignature::sha1Hex(""));
}

TEST(SummarySignature, CountersOfARowAreItsColumnsThatHoldAValue) {
    quor::testing::TemporaryFolder folder;
    DatabasePool pool(folder.file("rows.db"));
    // The rows cover the three situations: one column filled, none filled, both filled.
    pool.write([](Database& db) {
        db.execute("CREATE TABLE t (n INTEGER, a INTEGER, b INTEGER)");
        db.execute("INSERT INTO t VALUES (1, 10, NULL), (2, NULL, NULL), (3, 30, 31)");
    });
    // The names stand in the same order as the columns of the SELECT below.
    constexpr std::string_view names[] = {"a", "b"};
    std::vector<std::optional<CatalogQuickFingerprint::Counters>> read;
    pool.read([&](Database& db) {
        // ORDER BY n fixes the order, so read[0] to read[2] are the rows inserted with n = 1, 2
        // and 3.
        db.forEachRow("SELECT a, b FROM t ORDER BY n", {},
                      [&](const Row& row) { read.push_back(summary_signature::countersOf(row, names)); });
    });
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], (CatalogQuickFingerprint::Counters{{"a", 10}}));
    EXPECT_FALSE(read[1]) << "a row holding none gives no counters at all";
    EXPECT_EQ(read[2], (CatalogQuickFingerprint::Counters{{"a", 30}, {"b", 31}}));
}
