#pragma once

// Change detection of an open Lightroom Classic catalog, for the Lightroom reader (which delegates
// its CatalogHelperChangeComparable answers here): the cheap fingerprint (counts, two digests of the
// collection structure, Lightroom's own change counters), whether the catalog needs reading again
// since a date, and which masters and albums changed.
//
// Everything reads the catalog with plain SQL on the reader's database; nothing is written.
//
// Lightroom 5 catalogs have no change-counter tables, and Lightroom may hold its database busy.
// The counter tables are looked for in sqlite_master: without them the capability set is empty and
// every question that needs them throws CatalogHelperChangeError::failedToAccessHistory, as does a
// change query that fails, so that the caller reads the catalog in full instead of taking a failure
// for "nothing changed".
//
// `changedAtTime` (the image change counter's time, compared through SQLite's datetime) is read as
// UTC; until a Lightroom Classic catalog confirms its time zone the masters it names are a hint
// that the develop-history and touch queries complete.

#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogHelperChangeComparable.h"
#include "database/DatabasePool.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// The change queries: each member's SQL text is its raw value. A ? is a bound parameter.
enum class LightroomChangeQuery {
    mastersChangedAndImportedSince,
    virtualCopiesChangedSince,
    developStepsSince,
    imagesChangedAfterCounter,
    imagesTouchedSince,
    developStepCountSince,
    touchedImageCountSince,
    changeCounterMaxima,
    rootFileOfImage,
    masterOfRootFile,
    collectionsChangedAfterCounter,
    collectionImagesChangedAfterCounter,
    collectionEventCounts,
};

namespace lightroom_change_query {
std::string_view sql(LightroomChangeQuery query);
} // namespace lightroom_change_query

// One collection set (organisation folder) as the reader holds it.
struct LightroomFolderText {
    std::string name;
    std::optional<std::string> parentUuid;
};

// What the detector needs of its reader.
class LightroomChangeDetectionSource {
public:
    virtual ~LightroomChangeDetectionSource() = default;
    // The reader's catalog summary; nothing when it has none.
    virtual std::optional<CatalogInfo> changeDetectionSummary() = 0;
    // The open catalog database; nullptr when the catalog is not loaded.
    virtual std::shared_ptr<DatabasePool> changeDetectionDatabase() = 0;
    // The organisation folders the reader holds, keyed by their identifier text; a key may map to
    // no folder.
    virtual std::map<std::string, std::optional<LightroomFolderText>> organizationFolders() = 0;
    // Loads the catalog (hint failable) and registers its folders, then its albums, in the reader's
    // organisable index, also when the load reports failure; answers whether the load succeeded.
    // Throws what the load throws.
    virtual bool loadAndIndexForChangeDetection() = 0;
};

class LightroomChangeDetector {
public:
    // The capability set with the counter tables: added masters, modified versions, added albums.
    static constexpr CatalogChangeDetectionCapability fullCapabilities{21};
    // The counter keys of a fingerprint.
    static constexpr std::string_view collectionChangeCounterKey = "collectionChangeCounter";
    static constexpr std::string_view collectionImageChangeCounterKey = "collectionImageChangeCounter";
    static constexpr std::string_view imageChangeCounterKey = "imageChangeCounter";
    static std::string collectionEventCountKey(std::string_view collection); // "collectionEventCount_<id>"
    static std::string collectionMaxEventKey(std::string_view collection);   // "collectionMaxEvent<id>"

    // The source is the reader that owns the detector; it must outlive it.
    explicit LightroomChangeDetector(LightroomChangeDetectionSource& source);

    // 21 when the catalog has the three change-counter tables, otherwise empty.
    CatalogChangeDetectionCapability changeDetectionCapabilities();
    FingerprintRef fingerPrint();
    // Loads the catalog when it is not loaded; throws failedToLoadTheCatalog when the load fails.
    void prepareForChangeDetection();
    // Throws failedToComputeFingerprint without a fingerprint, and a database error of the count
    // queries.
    bool needsSync(Date since, const FingerprintRef& with);
    std::optional<IdentifierSet> addedMasters(Date since, const FingerprintRef& with);
    std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintRef& with);
    std::optional<IdentifierSet> mastersWithModifiedVersions(Date since, const FingerprintRef& with);
    std::optional<IdentifierSet> deletedVersions(Date since);
    std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintRef& with);
    std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintRef& with);
    std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintRef& with);
    bool hasModifiedStructure(Date since, const FingerprintRef& with);
    // The master of each version (by root file); nothing without input or database, or when the
    // read fails.
    std::optional<IdentifierSet> masters(const std::optional<IdentifierSet>& versionIds);

    // The 65-character albums digest and the 131-character structure digest.
    std::string albumsDigest();
    std::string structureDigest();

    // The texts of `column` over the query's rows, the reference seconds bound `count` times.
    // Throws failedToAccessHistory without a database, without the counter tables (for a query that
    // reads them) or when the query fails.
    IdentifierSet collectIds(std::string_view column, LightroomChangeQuery query, double referenceSeconds,
                             int count);
    IdentifierSet collectIds(std::string_view column, LightroomChangeQuery query,
                             const StatementArguments& arguments);

    // Whether the catalog has AgLibraryImageChangeCounter, AgLibraryCollectionChangeCounter and
    // AgLibraryCollectionImageChangeCounter. False without a database.
    bool hasChangeCounterTables();

private:
    void readChangeCounters(CatalogQuickFingerprint& fingerprint, DatabasePool& database);
    std::vector<std::string> albumIdTexts(DatabasePool* database);
    std::vector<std::string> albumTexts(DatabasePool* database);
    void requireCounterTables();

    LightroomChangeDetectionSource& _source;
};

// The lowercase hexadecimal MD5 of the texts sorted by code point and joined with "|".
std::string lightroomListDigest(std::vector<std::string> texts);

} // namespace quor
