#pragma once

// What every task of one Capture One export receives: the shared identifier generator, the
// generation written, and the counters the collection and import-session tasks read and advance
// one after another (tasks never overlap, so they need no lock).

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class GenericEntityGenerator;

class CaptureOneTaskContext final : public CoordinatorTaskContext {
public:
    CaptureOneTaskContext(std::shared_ptr<GenericEntityGenerator> generator, CaptureOneLibraryVersion version)
        : entityGenerator(std::move(generator)), targetLibraryVersion(version) {}
    std::string description() const override { return "CaptureOneTaskContext"; }

    std::shared_ptr<GenericEntityGenerator> entityGenerator;
    CaptureOneLibraryVersion targetLibraryVersion;
    std::int64_t startingIndexOfCatalogUserCollections = 0;
    std::int64_t nextIndexOfUserCollection = 0;
    // Both found by the first import session written (none until then).
    std::optional<std::int64_t> nextIndexOfImportSession;
    std::optional<std::int64_t> pkOfRecentImportCollection;
};

} // namespace quor
