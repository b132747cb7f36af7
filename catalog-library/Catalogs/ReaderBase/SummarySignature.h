#pragma once

// What the database readers make of their summary for change detection: the signature built from
// its counts and dates, the quick fingerprint of its counts, and the digest of a few rows that a
// partial digest of the signature holds.

#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogQuickFingerprint.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor {
class Row;
}

namespace quor::summary_signature {

// The counts of a summary as signatures and fingerprints give them: the masters are raw + JPEG +
// other (a raw + JPEG pair counted twice), the videos supported + unsupported + other; 0 where the
// summary has no photo or video count.
struct SummaryCounts {
    std::int64_t masters = 0;
    std::int64_t versions = 0;
    std::int64_t videos = 0;
    std::int64_t videoVersions = 0;
};
SummaryCounts countsOf(const CatalogInfo& summary);

// A catalog signature of the summary's database version, counts, album count and dates, its
// partial digests left at their defaults for the reader to set.
std::shared_ptr<CatalogSignature> signatureOf(std::string subtype, const CatalogInfo& summary);

// A quick fingerprint taken at `date` of the summary's counts and album count, with the reader's
// own project and folder counts and digests.
std::shared_ptr<CatalogQuickFingerprint> fingerprintOf(Date date, const CatalogInfo& summary,
                                                       std::int64_t projectCount, std::int64_t folderCount,
                                                       std::optional<std::string> albumsHash,
                                                       std::optional<std::string> structureHash);

// The counters of a fingerprint a row holds in the columns `names`: each column that is not NULL,
// under its name; nothing when none is.
std::optional<CatalogQuickFingerprint::Counters> countersOf(const Row& row,
                                                            std::span<const std::string_view> names);

// Sets the six partial digests of the reader's queries to "Unset": a kind whose digests say
// nothing shows a change in its counts and dates alone. The trash digest keeps its default.
void setDigestsUnset(CatalogSignature& signature);

// The SHA-1 of the items joined by "/", as a partial digest holds it.
std::string digestOfItems(const std::vector<std::string>& items);

// A digest item held as text: the column's text; nothing for NULL, a number, a blob or a missing
// column, so that a row holding the item as another kind of value adds nothing.
std::optional<std::string> storedText(const Row& row, std::string_view column);

} // namespace quor::summary_signature
