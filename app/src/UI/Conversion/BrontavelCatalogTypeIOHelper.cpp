/*
 * Keeps the sets of catalog kinds allowed for import and for export, and makes the writer for a
 * chosen destination. Each helper guards its own set with a mutex, and the two shared helpers are
 * separate objects, so allowing a kind in one leaves the other as it was.
 * registerAllowedCatalogTypes fills both from the registry; isAllowed answers false for a kind
 * until it has been allowed.
 */
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"

#include "app/src/UI/Conversion/CatalogCreatorTable.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"

namespace quor {

std::vector<FileFormat> BrontavelCatalogTypeIOHelper::allowedFileFormats() const {
    std::vector<FileFormat> formats;
    // Walks a copy, since allowedFileFormat() takes the lock itself; holding _mutex here as well
    // would lock a non-recursive mutex twice.
    for (CatalogType type : allowedFileFormat())
        formats.push_back(FileFormat{catalog_type::description(type), type, nullptr});
    return formats;
}

void BrontavelCatalogTypeIOHelper::allow(CatalogType type) {
    std::lock_guard lock(_mutex);
    _allowedFileFormat.insert(type);
}

bool BrontavelCatalogTypeIOHelper::isAllowed(CatalogType type) const {
    std::lock_guard lock(_mutex);
    return _allowedFileFormat.contains(type);
}

std::set<CatalogType> BrontavelCatalogTypeIOHelper::allowedFileFormat() const {
    std::lock_guard lock(_mutex);
    return _allowedFileFormat;
}

BrontavelCatalogTypeImportHelper& BrontavelCatalogTypeImportHelper::shared() {
    static BrontavelCatalogTypeImportHelper helper;
    return helper;
}

BrontavelCatalogTypeExportHelper& BrontavelCatalogTypeExportHelper::shared() {
    static BrontavelCatalogTypeExportHelper helper;
    return helper;
}

std::shared_ptr<CatalogCreator>
BrontavelCatalogTypeExportHelper::catalogCreator(CatalogType destination,
                                                 const ConversionOptionsProtocol& options) const {
    const auto creatorOptions = options.makeCatalogCreatorOptions();
    // This test must come before the dereference below.
    if (!creatorOptions)
        return nullptr;
    return makeCatalogCreator(destination, *creatorOptions);
}

void registerAllowedCatalogTypes(BrontavelCatalogTypeIOHelper& importHelper,
                                 BrontavelCatalogTypeIOHelper& exportHelper) {
    // A row may enter both sets, one or neither. Kinds are only added, so a second run over the
    // same rows changes nothing.
    for (const auto& row : catalog_families::all()) {
        if (row.offeredAsSource)
            importHelper.allow(row.type);
        if (row.offeredAsDestination)
            exportHelper.allow(row.type);
    }
}

void registerAllowedCatalogTypes() {
    registerAllowedCatalogTypes(BrontavelCatalogTypeImportHelper::shared(),
                                BrontavelCatalogTypeExportHelper::shared());
}

} // namespace quor
