/*
 * Turns a catalog summary and single rows into the values used for change detection. The signature
 * and the quick fingerprint both take their totals from countsOf, so they agree on what counts as
 * a master or a video. The row helpers return nothing for an absent value, which keeps it apart
 * from a real 0 or an empty text.
 */
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"

#include "database/Row.h"

namespace quor::summary_signature {

SummaryCounts countsOf(const CatalogInfo& summary) {
    SummaryCounts counts;
    // 10 raw, 5 JPEG and 1 other master give 16. Without a photo count both totals stay 0, the
    // same as for a catalog with no photos.
    if (const auto& photos = summary.photoCount) {
        counts.masters = photos->rawMasterCount + photos->jpegMasterCount + photos->otherMasterCount;
        counts.versions = photos->versionCount;
    }
    if (const auto& videos = summary.videoCount) {
        counts.videos = videos->supportedVideoCount + videos->unsupportedVideoCount + videos->otherVideoCount;
        counts.videoVersions = videos->versionCount;
    }
    return counts;
}

std::shared_ptr<CatalogSignature> signatureOf(std::string subtype, const CatalogInfo& summary) {
    const SummaryCounts counts = countsOf(summary);
    return std::make_shared<CatalogSignature>(CatalogSignature::SignatureType::Catalog, std::move(subtype),
                                              summary.databaseVersion, counts.masters, counts.versions,
                                              counts.videos, counts.videoVersions, summary.albumCount,
                                              summary.lastImportDate, summary.startDate, summary.endDate);
}

std::shared_ptr<CatalogQuickFingerprint> fingerprintOf(Date date, const CatalogInfo& summary,
                                                       std::int64_t projectCount, std::int64_t folderCount,
                                                       std::optional<std::string> albumsHash,
                                                       std::optional<std::string> structureHash) {
    const SummaryCounts counts = countsOf(summary);
    return std::make_shared<CatalogQuickFingerprint>(
        date, counts.masters, counts.versions, counts.videos, counts.videoVersions, summary.albumCount,
        projectCount, folderCount, std::move(albumsHash), std::move(structureHash));
}

std::optional<CatalogQuickFingerprint::Counters> countersOf(const Row& row,
                                                            std::span<const std::string_view> names) {
    std::optional<CatalogQuickFingerprint::Counters> counters;
    for (const std::string_view name : names) {
        if (const auto value = row.get<std::optional<std::int64_t>>(name)) {
            // The map is made at the first value found, so a row of NULLs gives nothing rather
            // than an empty map, while a stored 0 is kept.
            if (!counters)
                counters.emplace();
            (*counters)[std::string(name)] = *value;
        }
    }
    return counters;
}

void setDigestsUnset(CatalogSignature& signature) {
    const std::string unset = "Unset";
    signature.setImportHash(unset);
    signature.setAlbumMetaHash(unset);
    signature.setAlbumContentHash(unset);
    signature.setAdjustmentHash(unset);
    signature.setMasterHash(unset);
    signature.setVersionHash(unset);
}

std::string digestOfItems(const std::vector<std::string>& items) {
    std::string joined;
    // The separator goes only between items: "a" and "b" are hashed as "a/b", a single item as
    // itself. The order given counts.
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0)
            joined += '/';
        joined += items[index];
    }
    return CatalogSignature::sha1Hex(joined);
}

std::optional<std::string> storedText(const Row& row, std::string_view column) {
    // The storage class is tested before the read, so a number or a blob is never converted into a
    // text.
    if (!row.hasColumn(column) || row.storageClass(column) != DatabaseValue::StorageClass::text)
        return std::nullopt;
    return row.get<std::string>(column);
}

} // namespace quor::summary_signature
