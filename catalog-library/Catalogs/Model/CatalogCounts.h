#pragma once

// Small records describing a catalog before conversion (counts, cloud use), the progress of a long
// read, and the two per-photo markings every photo application knows: a colour label and a
// pick/reject flag.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

// A progress report: a message to show and a fraction of the work done (0 to 1).
struct CatalogReadingProgress {
    std::optional<std::string> message;
    std::optional<double> progress;

    bool operator==(const CatalogReadingProgress&) const = default;
};

struct CatalogCloudUsage {
    bool isActive = false; // the library keeps masters in cloud storage
    std::int64_t mastersToDownload = 0;
    std::int64_t mastersOnDisk = 0;
    std::int64_t sizeOfMastersToDownload = 0; // bytes

    bool operator==(const CatalogCloudUsage&) const = default;
};

// An ordered text → integer map, the JSON form of a count record.
using CountDictionary = std::vector<std::pair<std::string, std::int64_t>>;

struct CatalogPhotoCount {
    std::int64_t rawMasterCount = 0;
    std::int64_t jpegMasterCount = 0;
    std::int64_t otherMasterCount = 0;
    std::int64_t dualFormatMasterCount = 0; // raw + JPEG pairs, counted in both of the first two
    std::int64_t versionCount = 0;

    // raw + JPEG + other − dual-format: each raw + JPEG pair is one master. The one count of a
    // catalog's photos, wherever it is shown, logged or expected; never below 0 (a damaged summary
    // with more pairs than masters).
    std::int64_t totalMasterCount() const;
    // "masterCount" (raw + JPEG + other, pairs not subtracted), "versionCount", "rawMasterCount",
    // "jpegMasterCount", "otherMasterCount", "dualFormatMasterCount", in this order.
    CountDictionary jsonDictionary() const;

    bool operator==(const CatalogPhotoCount&) const = default;
};

struct CatalogVideoCount {
    std::int64_t supportedVideoCount = 0;
    std::int64_t unsupportedVideoCount = 0;
    std::int64_t otherVideoCount = 0;
    std::int64_t versionCount = 0;

    std::int64_t totalVideoCount() const;
    // "masterVideoCount" (the three video counts), "versionCount", "supportedVideoCount",
    // "unsupportedVideoCount", "otherVideoCount".
    CountDictionary jsonDictionary() const;

    bool operator==(const CatalogVideoCount&) const = default;
};

enum class PhotoColorTag : int {
    unset = -1,
    clear = 0,
    red = 1,
    orange = 2,
    yellow = 3,
    green = 4,
    blue = 5,
    purple = 6,
    grey = 7,
    pink = 8,
    cyan = 9,
    brown = 10,
};

namespace photo_color_tag {
const std::vector<PhotoColorTag>& allCases();
std::optional<PhotoColorTag> fromRawValue(std::int64_t rawValue);
// An absent name gives unset; otherwise the lower-cased name of a colour ("Red" → red); anything
// else, "gray" included, gives unset.
PhotoColorTag fromName(const std::optional<std::string>& name);
} // namespace photo_color_tag

// Red, green, blue in 0…1.
struct TagColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const TagColor&) const = default;
};

// The colour shown for a tag; none for unset and clear.
std::optional<TagColor> color(PhotoColorTag tag);

enum class PhotoStatusFlag : int { rejected = -1, none = 0, picked = 1 };

namespace photo_status_flag {
const std::vector<PhotoStatusFlag>& allCases();
std::optional<PhotoStatusFlag> fromRawValue(std::int64_t rawValue);
} // namespace photo_status_flag

namespace photo_metadata {
// An absent rating: the localized "Unrated"; below 1: ""; n of 1 to 5: "✪" n times. A rating above
// the rating scale shows as 5 stars.
std::string ratingText(std::optional<std::int64_t> rating);
} // namespace photo_metadata

} // namespace quor
