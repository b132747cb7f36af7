// The lookups over the family registry's rows. The rows themselves are gathered by the registry
// (Catalogs/Families/CatalogFamilies.cpp), which sees every family; the model only reads them.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <algorithm>
#include <atomic>

namespace quor::catalog_families {
namespace {

using T = CatalogType;

std::atomic<const std::vector<CatalogFamily>*>& activeRows() {
    static std::atomic<const std::vector<CatalogFamily>*> rows{&builtIn()};
    return rows;
}

} // namespace

const std::vector<CatalogFamily>& all() {
    return *activeRows().load(std::memory_order_acquire);
}

const CatalogFamily& of(CatalogType type) {
    const auto& rows = all();
    for (const auto& row : rows) {
        if (row.type == type)
            return row;
    }
    return rows.front();
}

const std::vector<CatalogType>& destinationTypes() {
    static const std::vector<CatalogType> types{T::Lightroom, T::FileSystem, T::CaptureOne, T::Luminar4,
                                                T::LuminarAI};
    return types;
}

const std::vector<std::string_view>& packageExtensions() {
    static const std::vector<std::string_view> extensions = [] {
        std::vector<std::string_view> result;
        for (const auto& row : builtIn()) {
            if (row.form != CatalogForm::package)
                continue;
            for (const auto& list : {row.extensions, row.factoryExtensions})
                for (auto extension : list)
                    if (std::find(result.begin(), result.end(), extension) == result.end())
                        result.push_back(extension);
        }
        // "migratedphotolibrary" is the legacy Photos library's own package extension (the row's
        // fileExtension); the opener factory must see such a folder as a package.
        for (std::string_view bundle :
             {"migratedphotolibrary", "lrdata", "lrlibrary", "lrplugin", "app", "bundle"})
            result.push_back(bundle);
        return result;
    }();
    return extensions;
}

ScopedFamilies::ScopedFamilies(std::vector<CatalogFamily> rows) : _rows(std::move(rows)) {
    _previous = activeRows().exchange(&_rows, std::memory_order_acq_rel);
}

ScopedFamilies::~ScopedFamilies() {
    activeRows().store(_previous, std::memory_order_release);
}

} // namespace quor::catalog_families
