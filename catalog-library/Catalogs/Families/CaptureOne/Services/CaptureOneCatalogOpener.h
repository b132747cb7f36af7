#pragma once

// Showing a converted version in Capture One. The opener reads the catalog's database, read-only,
// to find the variant of a version's uuid; Capture One itself is driven through its scripting
// interface, which does not exist on Linux: without an installed generation (20, 21 or 22) the
// answer is targetAppIsNotInstalled, with one an unknown version is failedToFindVersionForOpening
// and a known one failedToPrepareForOpening, since nothing can be handed over. The catalog is open
// in Capture One while its package holds a "writelock" file.

#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class DatabasePool;

class CaptureOneCatalogOpener final : public CatalogOpener {
public:
    // `path`: a package ("<name>.cocatalog", its database "<name>.cocatalogdb" inside) or the
    // database file itself. Nothing for any other path, when the database file does not exist or
    // when it cannot be opened (logged).
    static std::optional<CaptureOneCatalogOpener> make(const std::string& path);

    CatalogType catalogType() const override { return CatalogType::CaptureOne; }
    void openVersion(const std::string& versionUuid, const Completion& completion) override;
    bool isCatalogOpen() const override;

    // The database file.
    const std::string& path() const { return _path; }
    // The Z_PK of the first variant whose ZVARIANTUUID is `versionUuid`; nothing when there is none
    // or the read fails (logged).
    std::optional<std::int64_t> lookupVariantId(const std::string& versionUuid) const;

private:
    CaptureOneCatalogOpener(std::string path, std::shared_ptr<DatabasePool> pool);

    std::string _path;
    // Copies share it; closed with the last one.
    std::shared_ptr<DatabasePool> dbQueue;
};

} // namespace quor
