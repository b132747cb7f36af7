#pragma once

// How a reader may read (its configuration, made by the application before the reader and kept by
// the reader for its whole life), and the small enumerations declared beside it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace quor {

// One request to a reader. Two options are equal when they are the same case.
enum class CatalogHelperConfigurationOption {
    skipReadMetadataFromDisk,           // do not open image files for their metadata
    restrictMetadataFromDiskToGeometry, // when image files are read for metadata, read only their geometry
    skipReadRawDataFromDisk,            // do not open raw files for their raw data
    skipProgressMonitoring,             // do not monitor reading progress
    skipReadAdjustments,                // do not read the adjustments of versions
    populateIPTCLocationFromGPS,        // fill the IPTC location from the GPS position
    processPhotoStreams,
    processAllPhotosInPairs,
};

// The option's description: its case name ("skipReadMetadataFromDisk", …), as log lines show it.
std::string_view description(CatalogHelperConfigurationOption option);

// An ordered list of options. Duplicates are kept out by add(), not by the type.
class CatalogHelperConfiguration {
public:
    using Option = CatalogHelperConfigurationOption;
    using const_iterator = std::vector<Option>::const_iterator;

    CatalogHelperConfiguration() = default;
    CatalogHelperConfiguration(std::initializer_list<Option> options) : backingArray(options) {}

    // An equal option already present: overwritten in place when `replacing` (the list does not
    // change), left alone otherwise. Absent: appended.
    void add(Option option, bool replacing = true);
    // Removes the first equal option; nothing when absent.
    void remove(Option option);
    bool contains(Option option) const;

    std::size_t size() const { return backingArray.size(); }
    bool empty() const { return backingArray.empty(); }
    // Positions 0 … size() - 1; anything else is a programming error.
    const Option& operator[](std::size_t index) const { return backingArray[index]; }
    Option& operator[](std::size_t index) { return backingArray[index]; }
    const_iterator begin() const { return backingArray.begin(); }
    const_iterator end() const { return backingArray.end(); }

    bool operator==(const CatalogHelperConfiguration&) const = default;

    std::vector<Option> backingArray;
};

// How a reader is asked to load its catalog; `forceCopy` asks it to work on a temporary copy.
enum class CatalogLoadingHint { standard, failable, forceCopy };

// SQLite journal modes, with the raw values the system stores.
enum class SQLJournalMode : int { WAL = 0, DELETE = 1, OFF = 2, TRUNCATE = 3, PERSIST = 4 };

// "WAL", "DELETE", "OFF", "TRUNCATE", "PERSIST": what follows "PRAGMA journal_mode=".
std::string_view toString(SQLJournalMode mode);
std::optional<SQLJournalMode> sqlJournalModeFromRawValue(std::int64_t rawValue);
// The answer of the journal-mode pragma, compared without regard to ASCII case.
std::optional<SQLJournalMode> sqlJournalModeFromText(std::string_view journalModeText);

// Which reading a progress report is about.
enum class ProgressScope { masterScanning, versionScanning, videoScanning };

enum class ProgressMode { reportIndefinitely, forCurrentlyOutstandingWork };

} // namespace quor
