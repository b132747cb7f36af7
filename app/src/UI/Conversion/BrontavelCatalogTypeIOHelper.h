#pragma once

// The catalog kinds the application accepts as sources (the browser, the open panel and drops take
// only these) and offers as destinations (one tab each on the conversion screen), and the creation
// of the writer for the chosen destination. Both sets are filled once at start-up and only read
// afterwards.

#include "app/src/UI/Conversion/ConversionOptions.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quor {

struct FileFormat {
    // The kind's display name.
    std::string applicationName;
    CatalogType catalogType = CatalogType::Unknown;
    // Always null in the lists built here.
    std::shared_ptr<CatalogCreator> catalogCreator;

    // Equal kinds are equal formats, whatever their names; ordered by the kind's raw value.
    bool operator==(const FileFormat& other) const { return catalogType == other.catalogType; }
    bool operator<(const FileFormat& other) const {
        return catalog_type::rawValue(catalogType) < catalog_type::rawValue(other.catalogType);
    }
};

class CatalogTypeIOAllowing {
public:
    virtual ~CatalogTypeIOAllowing() = default;
    // One format per allowed kind, in no particular order (sort before showing).
    virtual std::vector<FileFormat> allowedFileFormats() const = 0;
    virtual void allow(CatalogType type) = 0;
    virtual bool isAllowed(CatalogType type) const = 0;
};

class BrontavelCatalogTypeIOHelper : public CatalogTypeIOAllowing {
public:
    std::vector<FileFormat> allowedFileFormats() const override;
    void allow(CatalogType type) override;
    bool isAllowed(CatalogType type) const override;

    std::set<CatalogType> allowedFileFormat() const;

private:
    mutable std::mutex _mutex;
    std::set<CatalogType> _allowedFileFormat;
};

class BrontavelCatalogTypeImportHelper final : public BrontavelCatalogTypeIOHelper {
public:
    static BrontavelCatalogTypeImportHelper& shared();
};

class BrontavelCatalogTypeExportHelper final : public BrontavelCatalogTypeIOHelper {
public:
    static BrontavelCatalogTypeExportHelper& shared();

    // The writer for the destination, made from the option set's creator options; null when the set
    // gives none, the kind has no writer, or the writer refuses the options. Runs on the conversion's
    // queue.
    std::shared_ptr<CatalogCreator> catalogCreator(CatalogType destination,
                                                   const ConversionOptionsProtocol& options) const;
};

// Start-up: the kinds whose registry rows say the application takes them as sources
// (offeredAsSource) and offers them as destinations (offeredAsDestination).
void registerAllowedCatalogTypes(BrontavelCatalogTypeIOHelper& importHelper,
                                 BrontavelCatalogTypeIOHelper& exportHelper);
void registerAllowedCatalogTypes();

} // namespace quor

// By kind only, so that equal formats hash alike.
template <>
struct std::hash<quor::FileFormat> {
    std::size_t operator()(const quor::FileFormat& format) const noexcept {
        return std::hash<int>()(quor::catalog_type::rawValue(format.catalogType));
    }
};
