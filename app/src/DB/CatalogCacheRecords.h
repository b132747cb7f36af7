#pragma once

// The catalog cache's file: one SQLite table per record type, named as the stored types are named
// (`CountGoupedByDate`, spelt so, and the default owner "unknow" are part of the stored form), the
// properties as columns in their stored order. Links are the linked record's `uuid` text; the
// per-date list of a catalog is the link table `Catalog_CountGoupedByDate` ordered by `position`.
// Dates are Unix seconds (REAL, sub-second precision kept); `masterFileSize` is the unsigned byte
// count's 64 bits stored as a signed integer.
//
// The schema version is `PRAGMA user_version` 5. A file without a `Catalog` table is new and gets
// the whole schema; a file of an older version is migrated in one transaction.

#include "core/Base/Date.h"
#include "core/Base/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class Database;

namespace catalog_cache {

inline constexpr int schemaVersion = 5;

struct Metadata {
    std::string uuid;
    float width = 0;
    float height = 0;
    float aspectRatio = 0;
};

struct Master {
    std::string uuid;
    std::optional<std::string> volume;
    std::optional<std::string> metadata;
};

struct Photo {
    std::string uuid;
    std::optional<std::string> version;
    std::string owner = "unknow";
    Date timestamp = Date::now();
};

// The application kind of cached catalogs.
struct Software {
    std::string uuid;
    std::string name;
};

struct Version {
    std::string uuid;
    std::optional<std::string> catalog;
    std::optional<std::string> master;
    std::string urlPath;
    std::string internalId;
    std::optional<std::string> metadata;
    Date timestamp = Date::now();
};

// The volume a cached catalog lies on.
struct Volume {
    std::string uuid;
    std::string name;
    std::string volumeUUID;
};

// One entry of a catalog's per-date counts.
struct CountGoupedByDate {
    std::string uuid;
    Date date = Date::since1970(0);
    std::int64_t count = 0;
};

// One cached catalog summary.
struct Catalog {
    std::string uuid;
    std::optional<std::string> volume;
    std::optional<std::string> software;
    std::string name;
    std::string url;
    std::string fileUUID;
    std::int64_t catalogType = 0;
    std::int64_t rawMasterCount = 0;
    std::int64_t jpegMasterCount = 0;
    std::int64_t otherMasterCount = 0;
    // The raw + JPEG pairs, counted in both of the first two.
    std::int64_t dualFormatMasterCount = 0;
    std::int64_t sizeOnDisk = 0;
    std::int64_t versionCount = 0;
    std::int64_t supportedVideoCount = 0;
    std::int64_t unsupportedVideoCount = 0;
    std::int64_t otherVideoCount = 0;
    std::int64_t videoVersionCount = 0;
    std::int64_t albumCount = 0;
    std::int64_t faceCount = 0;
    Date startDate = Date::since1970(0);
    Date endDate = Date::since1970(0);
    Date lastEditDate = Date::since1970(0);
    std::string signature;
    bool hasActiveCloudSynchronization = false;
    // The list `CountGoupedByDate`, in list order.
    std::vector<catalog_cache::CountGoupedByDate> CountGoupedByDate;
    std::optional<std::int64_t> masterFileSize;
};

// The eight record types in their declaration order.
const std::vector<std::string_view>& recordTypeNames();

// A migration that could not be carried out: the file is not usable by this version.
class CatalogCacheMigrationError : public Error {
public:
    using Error::Error;
};
// A file written by a newer version of the application: left as it is.
class CatalogCacheNewerSchemaError : public Error {
public:
    using Error::Error;
};

// Brings the file to the current schema: creates it in a file without `Catalog` table, migrates an
// older one, leaves a current one alone. Runs in one immediate transaction and checks again inside
// it, so two processes opening a new file at once do the work once. Throws DatabaseError (the
// database could not be read or locked), CatalogCacheMigrationError or CatalogCacheNewerSchemaError.
void prepareSchema(Database& db);

// The `PRAGMA user_version` of the file.
int storedSchemaVersion(Database& db);

// The catalog whose `fileUUID` is `fileUUID` (the first in rowid order), with its per-date list.
std::optional<Catalog> fetchCatalog(Database& db, std::string_view fileUUID);
// The first volume / software with that volume UUID / name.
std::optional<Volume> fetchVolume(Database& db, std::string_view volumeUUID);
std::optional<Software> fetchSoftware(Database& db, std::string_view name);

void save(Database& db, const Volume& volume);
void save(Database& db, const Software& software);
// Inserts or updates the catalog row, deletes the entries of its old list and stores the new list.
void save(Database& db, const Catalog& catalog);

std::int64_t count(Database& db, std::string_view recordType);

} // namespace catalog_cache
} // namespace quor
