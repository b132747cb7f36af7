#pragma once

// The maker a database reader gives its registry row: the reader made and initialised at the
// location (SQLiteCatalogHelperBase::make), or why not.

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogHelperBase.h"

#include <filesystem>
#include <string>
#include <utility>

namespace quor {

// A reader that cannot be made at the location (nothing there, or not in the form the reader
// expects) is CatalogError::cannotLoad "No <what> at <location>".
template <class Reader>
CatalogReaderMaker databaseReaderMaker(std::string what) {
    return [what = std::move(what)](
               const std::filesystem::path& location,
               const CatalogHelperConfiguration& configuration) -> CatalogReaderMakerResult {
        auto reader = SQLiteCatalogHelperBase::make<Reader>(location, configuration);
        if (!reader)
            return Unexpected(CatalogError::cannotLoad("No " + what + " at " + location.string()));
        return reader;
    };
}

} // namespace quor
