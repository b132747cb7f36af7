#pragma once

// One reader's answers to the change questions for one reference date. Each answer is asked for
// once, when first read, and kept (an absent answer stays absent and is not asked again); assigning
// a member stores the value and marks it as asked. Rough answers (ChangedEntities) are settled into
// sets against the catalog's present identifiers and, where needed, the earlier entities snapshot.
// A failing question is logged at level error and gives an absent answer (true for the structure).
//
// No lock: the members are computed on the reading thread; a user sharing one object between
// threads serialises its reads.

#include "catalog-library/Catalogs/ReaderBase/CatalogHelperChangeComparable.h"

#include <memory>
#include <optional>
#include <string>

namespace quor {

class CatalogIncrementalChange {
public:
    CatalogIncrementalChange(std::shared_ptr<CatalogHelperChangeComparable> catalog, Date since,
                             FingerprintRef fingerprint = nullptr,
                             std::shared_ptr<const CatalogEntitiesSnapshot> entitiesSnapshot = nullptr);
    virtual ~CatalogIncrementalChange() = default;

    Date date() const { return _date; }
    void setDate(Date date) { _date = date; }
    Date referenceDate() const { return _referenceDate; }
    void setReferenceDate(Date date) { _referenceDate = date; }
    const std::shared_ptr<CatalogHelperChangeComparable>& catalog() const { return _catalog; }
    void setCatalog(std::shared_ptr<CatalogHelperChangeComparable> catalog) { _catalog = std::move(catalog); }
    const FingerprintRef& fingerprint() const { return _fingerprint; }
    const std::shared_ptr<const CatalogEntitiesSnapshot>& entitiesSnapshot() const {
        return _entitiesSnapshot;
    }
    void setEntitiesSnapshot(std::shared_ptr<const CatalogEntitiesSnapshot> snapshot) {
        _entitiesSnapshot = std::move(snapshot);
    }

    virtual const std::optional<IdentifierSet>& addedMasters();
    virtual const std::optional<IdentifierSet>& deletedMasters();
    virtual const std::optional<IdentifierSet>& deletedVersions();
    virtual const std::optional<IdentifierSet>& mastersWithModifiedVersions();
    virtual const std::optional<IdentifierSet>& addedAlbums();
    virtual const std::optional<IdentifierSet>& modifiedAlbums();
    virtual const std::optional<IdentifierSet>& deletedAlbums();
    // The masters of the versions in the added (modified) albums.
    virtual const std::optional<IdentifierSet>& mastersInAddedAlbums();
    virtual const std::optional<IdentifierSet>& mastersInModifiedAlbums();
    virtual bool hasModifiedStructure();

    void setAddedMasters(std::optional<IdentifierSet> value) { _addedMasters.set(std::move(value)); }
    void setDeletedMasters(std::optional<IdentifierSet> value) { _deletedMasters.set(std::move(value)); }
    void setDeletedVersions(std::optional<IdentifierSet> value) { _deletedVersions.set(std::move(value)); }
    void setMastersWithModifiedVersions(std::optional<IdentifierSet> value) {
        _mastersWithModifiedVersions.set(std::move(value));
    }
    void setAddedAlbums(std::optional<IdentifierSet> value) { _addedAlbums.set(std::move(value)); }
    void setModifiedAlbums(std::optional<IdentifierSet> value) { _modifiedAlbums.set(std::move(value)); }
    void setDeletedAlbums(std::optional<IdentifierSet> value) { _deletedAlbums.set(std::move(value)); }
    void setMastersInAddedAlbums(std::optional<IdentifierSet> value) {
        _mastersInAddedAlbums.set(std::move(value));
    }
    void setMastersInModifiedAlbums(std::optional<IdentifierSet> value) {
        _mastersInModifiedAlbums.set(std::move(value));
    }
    void setHasModifiedStructure(bool value) { _hasModifiedStructure.set(value); }

    // Several lines: a title, the two dates, then each member (reading it computes it).
    std::string description();

private:
    template <class T>
    struct Computed {
        bool computed = false;
        T value{};
        void set(T v) {
            value = std::move(v);
            computed = true;
        }
    };

    enum class Question { deletedMasters, addedAlbums, modifiedAlbums, deletedAlbums };
    std::optional<IdentifierSet> settle(Question question, const std::optional<ChangedEntities>& answer);
    std::optional<IdentifierSet> mastersInAlbums(const std::optional<IdentifierSet>& albums);
    void logFailure(const char* what, const std::exception& error) const;

    Date _date;
    Date _referenceDate;
    std::shared_ptr<CatalogHelperChangeComparable> _catalog;
    FingerprintRef _fingerprint;
    std::shared_ptr<const CatalogEntitiesSnapshot> _entitiesSnapshot;

    Computed<std::optional<IdentifierSet>> _addedMasters;
    Computed<std::optional<IdentifierSet>> _deletedMasters;
    Computed<std::optional<IdentifierSet>> _deletedVersions;
    Computed<std::optional<IdentifierSet>> _mastersWithModifiedVersions;
    Computed<std::optional<IdentifierSet>> _addedAlbums;
    Computed<std::optional<IdentifierSet>> _modifiedAlbums;
    Computed<std::optional<IdentifierSet>> _deletedAlbums;
    Computed<std::optional<IdentifierSet>> _mastersInAddedAlbums;
    Computed<std::optional<IdentifierSet>> _mastersInModifiedAlbums;
    Computed<bool> _hasModifiedStructure;
};

} // namespace quor
