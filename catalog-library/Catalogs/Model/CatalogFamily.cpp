// The lookups over the family registry's rows. The rows themselves are gathered by the registry
// (Catalogs/Families/CatalogFamilies.cpp), which sees every family; the model only reads them.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <algorithm>
#include <atomic>

namespace quor::catalog_families {
namespace {

// The function-local static is set on first use, so a lookup made during another file's static
// initialisation still finds the built-in rows.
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
    // An unmatched type gets the first row, so Unknown has to stay first and the active rows must
    // not be empty.
    return rows.front();
}

const std::vector<CatalogType>& destinationTypes() {
    // Computed once and kept for the life of the program, from the built-in rows even while a
    // ScopedFamilies is alive.
    static const std::vector<CatalogType> types = [] {
        std::vector<const CatalogFamily*> offered;
        for (const auto& row : builtIn())
            if (row.destinationOrder)
                offered.push_back(&row);
        // Rows with equal orders keep their row order: A=2, B=1, C=1 gives B, C, A.
        std::stable_sort(offered.begin(), offered.end(), [](const CatalogFamily* a, const CatalogFamily* b) {
            return *a->destinationOrder < *b->destinationOrder;
        });
        std::vector<CatalogType> result;
        for (const auto* row : offered)
            result.push_back(row->type);
        return result;
    }();
    return types;
}

const std::vector<std::string_view>& packageExtensions() {
    static const std::vector<std::string_view> extensions = [] {
        std::vector<std::string_view> result;
        // The first occurrence fixes an extension's position; later duplicates are dropped. Only
        // views are stored, so the text behind the rows must live as long as the program.
        const auto add = [&result](std::string_view extension) {
            if (std::find(result.begin(), result.end(), extension) == result.end())
                result.push_back(extension);
        };
        const auto isPackage = [](const CatalogFamily& row) { return row.form == CatalogForm::package; };
        for (const auto& row : builtIn()) {
            if (!isPackage(row))
                continue;
            for (const auto& list : {row.extensions, row.factoryExtensions})
                for (auto extension : list)
                    add(extension);
        }
        // Two passes over the rows: package kinds first, then the others.
        for (bool packages : {true, false})
            for (const auto& row : builtIn())
                if (isPackage(row) == packages)
                    for (auto extension : row.applicationPackageExtensions)
                        add(extension);
        // Any application is a bundle, whichever kind it owns.
        for (std::string_view bundle : {"app", "bundle"})
            add(bundle);
        return result;
    }();
    return extensions;
}

ScopedFamilies::ScopedFamilies(std::vector<CatalogFamily> rows) : _rows(std::move(rows)) {
    // Publishes the address of this object's own member, which is why the class cannot be copied.
    // The replaced pointer is kept, so scopes can nest.
    _previous = activeRows().exchange(&_rows, std::memory_order_acq_rel);
}

ScopedFamilies::~ScopedFamilies() {
    // Nested scopes must end in reverse order; otherwise this could reinstate a pointer to rows
    // already destroyed.
    activeRows().store(_previous, std::memory_order_release);
}

} // namespace quor::catalog_families
