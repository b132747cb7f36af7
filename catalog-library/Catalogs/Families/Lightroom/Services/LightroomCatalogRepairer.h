#pragma once

// Repairs of a Lightroom Classic catalog in place: the repairer of ".lrcat" files and its one fix,
// VersionDateFix, which rewrites the capture dates of one version in Adobe_images and in the
// version's stored XMP.
//
// The repairer never opens the user's catalog while Lightroom holds it or has a transaction under
// way: with "<catalog>.lock", "<catalog>-wal" or "<catalog>-journal" beside it, it is not made
// (opening a catalog with a hot journal would roll that journal back into it), and run() refuses
// while the lock exists.

#include "catalog-library/Catalogs/ReaderBase/Repair/GRDBCatalogRepairer.h"
#include "core/Base/Bytes.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class LightroomRepairContext : public RepairContext {};

class LightroomCatalogRepairer : public GRDBCatalogRepairer {
public:
    std::shared_ptr<const RepairContext> repairContext() override;
    CatalogType getCatalogType() const override { return CatalogType::Lightroom; }
    // The ".lrcat" file itself.
    std::optional<std::filesystem::path> mainDatabaseUrl() const override { return catalogUrl; }
    bool catalogIsAPackage() const override { return false; }
    // "<catalog>.lock", the file Lightroom keeps beside a catalog it has open.
    std::optional<std::filesystem::path> lockFileUrl() const override;

protected:
    // Refuses a catalog with a lock, a "-wal" or a "-journal" beside it; then the base's checks.
    bool init(const std::optional<std::filesystem::path>& catalogUrl) override;
};

// Rewrites the capture dates of one version: captureTime (the master's date, else the version's)
// and originalCaptureTime (the version's date when both are known and differ) in Adobe_images,
// and five date properties of the version's XMP in Adobe_AdditionalMetadata.
struct VersionDateFix : public CatalogFix {
    // For information only.
    std::optional<std::string> versionName;
    // Adobe_images.id_local of the version; the "image" of its Adobe_AdditionalMetadata row.
    std::int64_t versionId = 0;
    // Adobe_images.id_global.
    std::string versionUuid;
    std::optional<Date> versionCaptureDate;
    std::optional<Date> masterCaptureDate;
    // The version's XMP as the catalog stores it (plain text or Lightroom's packed blob); written
    // back in the same form. Absent: only Adobe_images changes.
    std::optional<Bytes> versionXMP;

    VersionDateFix(std::optional<std::string> versionName, std::int64_t versionId, std::string versionUuid,
                   std::optional<Date> versionCaptureDate, std::optional<Date> masterCaptureDate,
                   std::optional<Bytes> versionXMP);

    // "VersionDateFix for <uuid> : version Capture Date = <UTC date with milliseconds>Z" or "… = -".
    std::string description() const override;
    // Throws CatalogRepairError: invalidFixArguments without any date (nothing written), fixDidFail
    // when a statement fails. An XMP that cannot be parsed, or lacks rdf:RDF/rdf:Description, is
    // left as it is.
    void apply(Database& db, const RepairContext& context) override;
};

} // namespace quor
