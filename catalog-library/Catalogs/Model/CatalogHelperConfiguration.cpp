/*
 * Keeps a reader's options in a plain vector searched from the front, and converts journal modes
 * between raw number, name and enumerator. The text parser compares against the names toString()
 * gives, so both directions share one spelling.
 */
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"

#include <algorithm>
#include <string>

namespace quor {

std::string_view description(CatalogHelperConfigurationOption option) {
    using O = CatalogHelperConfigurationOption;
    switch (option) {
    case O::skipReadMetadataFromDisk:
        return "skipReadMetadataFromDisk";
    case O::restrictMetadataFromDiskToGeometry:
        return "restrictMetadataFromDiskToGeometry";
    case O::skipReadRawDataFromDisk:
        return "skipReadRawDataFromDisk";
    case O::skipProgressMonitoring:
        return "skipProgressMonitoring";
    case O::skipReadAdjustments:
        return "skipReadAdjustments";
    case O::populateIPTCLocationFromGPS:
        return "populateIPTCLocationFromGPS";
    case O::processPhotoStreams:
        return "processPhotoStreams";
    case O::processAllPhotosInPairs:
        return "processAllPhotosInPairs";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "";
}

void CatalogHelperConfiguration::add(Option option, bool replacing) {
    auto it = std::find(backingArray.begin(), backingArray.end(), option);
    if (it == backingArray.end()) {
        backingArray.push_back(option);
    } else if (replacing) {
        *it = option;
    }
}

void CatalogHelperConfiguration::remove(Option option) {
    auto it = std::find(backingArray.begin(), backingArray.end(), option);
    // erase() must not be given end(). A list built as {a, a} still contains a after one call.
    if (it != backingArray.end())
        backingArray.erase(it);
}

bool CatalogHelperConfiguration::contains(Option option) const {
    return std::find(backingArray.begin(), backingArray.end(), option) != backingArray.end();
}

std::string_view toString(SQLJournalMode mode) {
    switch (mode) {
    case SQLJournalMode::WAL:
        return "WAL";
    case SQLJournalMode::DELETE:
        return "DELETE";
    case SQLJournalMode::OFF:
        return "OFF";
    case SQLJournalMode::TRUNCATE:
        return "TRUNCATE";
    case SQLJournalMode::PERSIST:
        return "PERSIST";
    }
    return "";
}

std::optional<SQLJournalMode> sqlJournalModeFromRawValue(std::int64_t rawValue) {
    // Checked at 64 bits before the cast: 4294967296 is refused here instead of being narrowed to
    // 0, which is WAL. The bounds must follow the enumerators.
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return static_cast<SQLJournalMode>(rawValue);
}

std::optional<SQLJournalMode> sqlJournalModeFromText(std::string_view journalModeText) {
    std::string upper(journalModeText);
    // Plain ASCII arithmetic, independent of the locale: 'w' is 119 - 97 + 65 = 87, 'W'.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    // A new mode must be listed here too, or its name yields nullopt.
    for (auto mode : {SQLJournalMode::DELETE, SQLJournalMode::WAL, SQLJournalMode::OFF,
                      SQLJournalMode::TRUNCATE, SQLJournalMode::PERSIST}) {
        // The whole text must match, so "wal" is found but "wal " with a trailing space is not.
        if (upper == toString(mode))
            return mode;
    }
    return std::nullopt;
}

} // namespace quor
