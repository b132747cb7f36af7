#pragma once

// What the reader's scans of assets share: the checks that keep a stored name from leading a path out
// of its place, the capture dates of an asset row, the per-asset fetches of its metadata rows, and the
// building of a master or video record from a row of the masters or videos statement.
//
// Safe form: a managed file is originals/<ZDIRECTORY>/<ZFILENAME> only when both are single path
// components (no "/", no "..", no NUL); a referenced file is an absolute ZDIRECTORY joined with a
// single-component ZFILENAME; the uuid naming the derivative images must be a UUID (or digest) text.
// A row that fails is refused with a sentence saying why, and no record is made of it.

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosSchema.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMasterDefinition.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Base/Date.h"
#include "database/DatabaseValue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class Database;
class Row;

namespace new_apple_photos_reader {

// Whether a read was asked to stop; never without a cancellation.
bool isCancelled(const CancellationRef& cancellation);
// The name a version of a photo or a video gets: the asset has no version name of its own.
const std::string& untitledVersionName();

// A stored number as a real; nothing for NULL, a text or a blob.
std::optional<double> numberOf(const std::optional<DatabaseValue>& value);

// Not empty, not "." or "..", and without "/" or NUL.
bool isSinglePathComponent(std::string_view name);
// The one rule telling a referenced file from a managed one: an absolute folder (without NUL).
bool isReferencedDirectory(std::string_view directory);

// The dates of an asset row: the capture date (the EXIF time stamp read as local wall-clock time,
// else the creation date moved to the zone it was taken in, else the date it was added) and the
// original date (the moved creation date alone). Dates outside the years 1 to 9999 are absent.
struct AssetDates {
    std::optional<Date> captureDate;
    std::optional<Date> originalDate;
};
AssetDates assetDates(const Row& row);

// The records of a read by uuid and in read order, of those `keep` takes: a uuid met twice keeps
// its last record, in the place of the first.
template <class Record>
struct KeptRecords {
    std::map<std::string, std::shared_ptr<Record>> byUuid;
    std::vector<std::shared_ptr<Record>> list;
};
template <class Record, class Keep>
KeptRecords<Record> lastOfEachUuid(const std::vector<std::shared_ptr<Record>>& read, Keep&& keep) {
    KeptRecords<Record> kept;
    kept.list.reserve(read.size());
    for (std::size_t index = 0; index < read.size(); ++index) {
        if (!keep(index))
            continue;
        const auto& record = read[index];
        if (auto [it, inserted] = kept.byUuid.emplace(record->_uuid, record); !inserted) {
            std::replace(kept.list.begin(), kept.list.end(), it->second, record);
            it->second = record;
        } else {
            kept.list.push_back(record);
        }
    }
    return kept;
}

// Adds to `ids` the keyword keys of the asset's rows of the keyword statement `sql`; a row without
// the column, or with NULL in it, adds none.
void appendKeywordIds(Database& db, const std::string& sql, std::int64_t asset,
                      std::vector<std::int64_t>& ids);

// The sum of the original file sizes of every asset whose folder is (or is not) absolute.
std::string fileSizeSQL(const NewApplePhotosSchema& schema, bool referenced);

// Reads records from rows inside one read access.
class AssetRowReader {
public:
    AssetRowReader(Database& db, const NewApplePhotosSchema& schema,
                   std::shared_ptr<const NewApplePhotosLibraryFolders> folders,
                   std::map<std::int64_t, std::string> sessions);

    template <class Record>
    struct Result {
        std::shared_ptr<Record> record;
        // Why the row was refused, when it was.
        std::string refusal;
    };
    // A row of the masters statement.
    Result<NewApplePhotosMasterDefinition> master(const Row& row, const std::string& libraryName);
    // A row of the videos statement.
    Result<NewApplePhotosVideoMasterDefinition> video(const Row& row, const std::string& libraryName);

    // The asset's first ZEXTENDEDATTRIBUTES row (by ZASSET), and the edited-IPTC row of its additional
    // attributes (ZASSETATTRIBUTES equal to the asset's ZADDITIONALATTRIBUTES); none when the library
    // has no such table or row.
    std::shared_ptr<const NewApplePhotosAssetMetadata::ExtendedAttributes>
    extendedAttributes(std::int64_t asset);
    std::shared_ptr<const NewApplePhotosAssetMetadata::EditedIPTC> editedIPTC(std::int64_t asset);
    // The same rows of an asset whose master or video record `known` was read with them: shared
    // rather than read again, and read only when there is no such record.
    std::shared_ptr<const NewApplePhotosAssetMetadata::ExtendedAttributes>
    extendedAttributes(std::int64_t asset, const NewApplePhotosAssetMetadata* known);
    std::shared_ptr<const NewApplePhotosAssetMetadata::EditedIPTC>
    editedIPTC(std::int64_t asset, const NewApplePhotosAssetMetadata* known);

    // The metadata of a version from its row of the version statement: the row's title, caption,
    // original date, favourite flag and location, the capture date and pixel size given, and the
    // asset's extended attributes and edited IPTC (shared with `known`, the asset's own record).
    std::shared_ptr<const NewApplePhotosAssetMetadata>
    versionMetadata(const Row& row, std::int64_t asset, const NewApplePhotosAssetMetadata* known,
                    std::optional<Date> captureDate, std::optional<double> pixelWidth,
                    std::optional<double> pixelHeight);

private:
    struct Location {
        bool isReference = false;
        std::string path;
        std::string directory;
        std::string fileName;
        std::string uuid;
        std::int64_t key = 0;
    };
    // The row's key, uuid and file, or why it is refused.
    std::optional<Location> locate(const Row& row, const std::string& libraryName, std::string_view kind,
                                   std::string& refusal) const;
    std::optional<std::string> session(const Row& row) const;

    Database& _db;
    std::shared_ptr<const NewApplePhotosLibraryFolders> _folders;
    std::map<std::int64_t, std::string> _sessions;
    bool _hasExtendedAttributes = false;
    bool _hasEditedIPTC = false;
    std::string _editedIPTCSQL;
    std::string _extendedAttributesSQL;
};

} // namespace new_apple_photos_reader

} // namespace quor
