#pragma once

// Reads a plain folder tree as a catalog: every image file is a master with one version, every video
// file a video master with one video version, every sub-folder an organisation folder listing the
// versions directly in it (the root is none). Everything is keyed by the decimal file number.
//
// While it reads, the reader records the tree (FinderCatalogIntegrity) and reads back the record
// last stored in the root's ".quor-integrity.json", against which change detection compares. The
// reader writes that file only when saveIntegrityFile() is called, and only after a standard load.
//
// A standard load builds the records on one serial queue of its own beside the walk, in the walk's
// order, and returns once they are all built; the reader is still used from one thread at a time.
//
// Change questions that the stored record's dates cannot answer (the date asked about lies outside
// the window between the stored record and the current load) answer "cannot tell": none for the
// sets, true for needsSync and hasModifiedStructure, so the caller reads the catalog again.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogIntegrity.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderEntities.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogHelperChangeComparable.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSCatalogHelper.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace quor {

class FinderCatalogHelper : public FSCatalogHelper,
                            public virtual CatalogHelperChangeComparable,
                            public virtual HasTimeline {
public:
    // Nothing when the path is no existing directory, its attributes cannot be read or its volume
    // cannot be told.
    static std::shared_ptr<FinderCatalogHelper> make(const std::string& path,
                                                     const CatalogHelperConfiguration& configuration);

    bool Load(CatalogLoadingHint hint = CatalogLoadingHint::standard) override;
    CatalogInfo getInfo() override;
    std::shared_ptr<const CatalogSignature> signature() override;

    // The earliest or latest capture date of the versions whose metadata was read.
    std::optional<Date> versionsCaptureDate(bool latest) const;
    // HasTimeline: the versions per capture instant, of the versions whose dates the summary's range
    // is made of; a version without a capture date counts on none.
    std::vector<CountOnDate> getPhotoDates() const override;

    // MARK: Integrity file
    bool integrityFileExists() const { return FinderCatalogIntegrity::fileExists(_url); }
    bool removeIntegrityFile() { return FinderCatalogIntegrity::removeFile(_url); }
    // Stamps the current record with the date and stores it. Throws FinderIntegrityError, also when
    // the last load was not a standard one (its record would be incomplete).
    void saveIntegrityFile(Date snapshotDate);
    // Reads the stored record again. Throws FinderIntegrityError.
    void reloadIntegritySnapshot();
    void restoreIntegrityFromSnapshot(
        const std::function<FinderCatalogIntegrity(FinderCatalogIntegrity)>& transform = {});
    const FinderCatalogIntegrity& integrity() const { return _integrity; }
    const std::optional<FinderCatalogIntegrity>& integritySnapshot() const { return _integritySnapshot; }

    // MARK: Change detection
    CatalogChangeDetectionCapability changeDetectionCapabilities() override {
        return CatalogChangeDetectionCapability(191);
    }
    FingerprintRef fingerPrint() override { return nullptr; }
    // Scans the hierarchy and reads the stored record. Throws failedToLoadTheCatalog, or the
    // record's FinderIntegrityError.
    void loadForChangeDetection() override;
    bool needsSync(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> addedMasters(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> mastersWithModifiedVersions(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> deletedVersions(Date /*since*/) override { return std::nullopt; }
    std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintRef& with) override;
    bool hasModifiedStructure(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> mastersForVersions(const IdentifierSet& versionIds) override {
        return versionIds;
    }

    // A file or folder added, removed, renamed or moved since the stored record.
    bool hasModifiedHierarchy();
    // A media file changed in place, or renamed, since the stored record.
    bool hasModifiedFiles();

protected:
    FinderCatalogHelper(Root root, CatalogHelperConfiguration configuration,
                        FinderCatalogIntegrity integrity);

private:
    class RecordBuilder;

    void resetContent();
    // Both run in the walk's order on the records' queue during a standard load.
    void processFile(const std::string& url, const meta_utilities::FileAttributes& attributes,
                     const FileKind& kind);
    void processDirectory(const std::string& url, const meta_utilities::FileAttributes& attributes);
    std::string parentIdentity(const std::string& url) const;
    const FinderCatalogIntegrity::File*
    addIntegrityFolder(const std::string& url,
                       const std::optional<meta_utilities::FileAttributes>& attributes);
    // `parent` is the file's folder identity when the caller knows it already.
    const FinderCatalogIntegrity::File*
    addIntegrityFile(const std::string& url, const std::optional<meta_utilities::FileAttributes>& attributes,
                     std::optional<std::string> parent = std::nullopt);

    // The window test: false when a stored record exists and the date lies outside its dates.
    bool windowAllows(Date since) const;
    void registerParentFolder(const std::string& url);
    const FinderCatalogIntegrity::File* currentFileNode(const std::string& path);
    const FinderCatalogIntegrity::File* currentFolderNode(const std::string& path);
    const FinderCatalogIntegrity::File* storedFolderNode(const FinderCatalogIntegrity::File& node) const;
    std::set<std::string> currentFileIds();
    std::set<std::string> currentFolderIds();

    std::unordered_map<std::string, std::string> _organizationFoldersUuidsByPaths;
    // The folder path and identity parentIdentity found last.
    mutable std::optional<std::pair<std::string, std::string>> _lastParent;
    FinderCatalogIntegrity _integrity;
    std::optional<FinderCatalogIntegrity> _integritySnapshot;
    std::optional<CatalogLoadingHint> _lastLoadHint;
};

} // namespace quor
