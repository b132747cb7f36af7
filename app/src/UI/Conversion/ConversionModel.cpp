/*
 * Holds option sets in memory under the selected catalog and then the destination kind, with one
 * mutex around each access. Stores and lookups both use the current selection, so selectCatalog
 * has to come before them.
 */
#include "app/src/UI/Conversion/ConversionModel.h"

namespace quor {

ConversionModel& ConversionModel::shared() {
    static ConversionModel model;
    return model;
}

void ConversionModel::selectCatalog(std::string catalog) {
    std::lock_guard lock(_mutex);
    _catalog = std::move(catalog);
}

std::string ConversionModel::selectedCatalog() const {
    std::lock_guard lock(_mutex);
    return _catalog;
}

void ConversionModel::setConversionOptions(CatalogType kind, std::shared_ptr<ConversionOptions> options) {
    std::lock_guard lock(_mutex);
    // The first store for a catalog creates its inner map.
    _conversionOptions[_catalog][kind] = std::move(options);
}

std::shared_ptr<ConversionOptions> ConversionModel::conversionOptions(CatalogType kind) const {
    std::lock_guard lock(_mutex);
    const auto catalog = _conversionOptions.find(_catalog);
    if (catalog == _conversionOptions.end())
        return nullptr;
    const auto found = catalog->second.find(kind);
    // The caller shares the stored set: the mutex guards the maps, not the set's later changes.
    return found == catalog->second.end() ? nullptr : found->second;
}

void ConversionModel::removeAll() {
    std::lock_guard lock(_mutex);
    _conversionOptions.clear();
    _catalog.clear();
}

} // namespace quor
