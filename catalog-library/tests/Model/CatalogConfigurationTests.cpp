/*
 * Checks the ordered list of options that configures a catalog helper, which holds an option at
 * most once, and the reading of SQLite journal modes from texts and numbers.
 */
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using O = CatalogHelperConfigurationOption;

TEST(CatalogHelperConfiguration, addingTwiceKeepsOneEntryInTheOrderOfFirstAddition) {
    CatalogHelperConfiguration configuration;
    EXPECT_TRUE(configuration.empty());
    EXPECT_FALSE(configuration.contains(O::skipReadAdjustments));
    configuration.add(O::populateIPTCLocationFromGPS);
    configuration.add(O::skipReadRawDataFromDisk);
    configuration.add(O::populateIPTCLocationFromGPS);
    // Adding with false an option that is already there neither removes it nor adds it again, so
    // the size stays 2.
    configuration.add(O::skipReadRawDataFromDisk, false);
    ASSERT_EQ(configuration.size(), 2u);
    EXPECT_EQ(configuration[0], O::populateIPTCLocationFromGPS);
    EXPECT_EQ(configuration[1], O::skipReadRawDataFromDisk);
}

TEST(CatalogHelperConfiguration, removingKeepsTheOrderOfTheOthersAndIgnoresAbsentOptions) {
    CatalogHelperConfiguration configuration{O::skipReadMetadataFromDisk, O::populateIPTCLocationFromGPS,
                                             O::skipReadRawDataFromDisk};
    // This option was never added: removing it leaves all three entries. Taking out the middle one
    // afterwards must leave the first and last in their order.
    configuration.remove(O::processPhotoStreams);
    EXPECT_EQ(configuration.size(), 3u);
    configuration.remove(O::populateIPTCLocationFromGPS);
    EXPECT_EQ(configuration,
              (CatalogHelperConfiguration{O::skipReadMetadataFromDisk, O::skipReadRawDataFromDisk}));
}

TEST(CatalogHelperConfiguration, optionsDescribeThemselvesByTheirCaseName) {
    EXPECT_EQ(description(O::skipReadMetadataFromDisk), "skipReadMetadataFromDisk");
    EXPECT_EQ(description(O::restrictMetadataFromDiskToGeometry), "restrictMetadataFromDiskToGeometry");
    EXPECT_EQ(description(O::processAllPhotosInPairs), "processAllPhotosInPairs");
}

// Letter case doesn't matter in the texts. "exclusive" is a word SQLite uses for locking, not for
// journals, so it gives nothing, as the empty text does. Numbers are checked before they become a
// mode: 4 is PERSIST, while 5 and -1 give nothing rather than an enum value without a name.
TEST(SQLJournalMode, textsAndRawValues) {
    EXPECT_EQ(sqlJournalModeFromText("wal"), SQLJournalMode::WAL);
    EXPECT_EQ(sqlJournalModeFromText("Wal"), SQLJournalMode::WAL);
    EXPECT_EQ(sqlJournalModeFromText("WAL"), SQLJournalMode::WAL);
    EXPECT_EQ(sqlJournalModeFromText("truncate"), SQLJournalMode::TRUNCATE);
    EXPECT_EQ(sqlJournalModeFromText("exclusive"), std::nullopt);
    EXPECT_EQ(sqlJournalModeFromText(""), std::nullopt);
    EXPECT_EQ(sqlJournalModeFromRawValue(4), SQLJournalMode::PERSIST);
    EXPECT_EQ(sqlJournalModeFromRawValue(5), std::nullopt);
    EXPECT_EQ(sqlJournalModeFromRawValue(-1), std::nullopt);
    EXPECT_EQ(toString(SQLJournalMode::DELETE), "DELETE");
}

} // namespace
} // namespace quor
