#pragma once

// The change questions a reader that detects changes answers. "since" is the date of the last read,
// "with" the fingerprint taken then (may be null). The answers identify entities by their texts.
// Failures are thrown: CatalogHelperChangeError, or the reader's own errors.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogChangeDetection.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogQuickFingerprint.h"
#include "core/Base/Date.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quor {

using FingerprintRef = std::shared_ptr<CatalogQuickFingerprint>;
using IdentifierSet = std::set<std::string>;

class CatalogHelperChangeComparable : public virtual CatalogHelper {
public:
    virtual CatalogChangeDetectionCapability changeDetectionCapabilities() = 0;
    // A fresh fingerprint; null when the reader cannot build one.
    virtual FingerprintRef fingerPrint() = 0;
    // Loads the catalog when needed and gathers its organisable items; throws failedToLoadTheCatalog.
    virtual void loadForChangeDetection() = 0;
    // Whether the catalog must be read again.
    virtual bool needsSync(Date since, const FingerprintRef& with) = 0;
    virtual std::optional<IdentifierSet> addedMasters(Date since, const FingerprintRef& with) = 0;
    virtual std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintRef& with) = 0;
    virtual std::optional<IdentifierSet> mastersWithModifiedVersions(Date since,
                                                                     const FingerprintRef& with) = 0;
    virtual std::optional<IdentifierSet> deletedVersions(Date since) = 0;
    virtual std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintRef& with) = 0;
    virtual std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintRef& with) = 0;
    virtual std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintRef& with) = 0;
    virtual bool hasModifiedStructure(Date since, const FingerprintRef& with) = 0;
    // The masters the versions belong to (masters(for:); named apart from HasMasters::masters).
    virtual std::optional<IdentifierSet> mastersForVersions(const IdentifierSet& versionIds) = 0;
};

// The same questions with an answer handed to a completion block. No reader adopts it yet.
class AsyncCatalogHelperChangeComparable : public virtual CatalogHelperChangeComparable {
public:
    // Calls `completion` with whether the catalog must be read again, or with the failure.
    virtual void needsSync(Date since, const FingerprintRef& with,
                           std::function<void(bool needsSync, std::exception_ptr error)> completion) = 0;
    using CatalogHelperChangeComparable::needsSync;
};

// An earlier list of a catalog's entities, against which rough answers are settled.
class CatalogEntitiesSnapshot {
public:
    virtual ~CatalogEntitiesSnapshot() = default;
    virtual std::optional<IdentifierSet> albumIds() const = 0;
    virtual std::optional<IdentifierSet> masterIds() const = 0;
    // The versions known then; the change model does not use them.
    virtual std::optional<IdentifierSet> versionIds() const = 0;
};

} // namespace quor
