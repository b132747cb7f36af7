#pragma once

// What the reader's scans of assets share: the checks that keep a stored name from leading a path out
// of its place, the capture dates of an asset row, the per-asset fetches of its metadata rows, and the
// building of a master or video record from a row of the masters or videos statement.
//
// Safe form: a managed file is originals/<ZDIRECTORY>/<ZFILENAME> only when both are single path
// components (no "/", no "..", no NUL); a referenced file is an absolute ZDIRECTORY joined with a
// single-component ZFILENAME; the uuid naming the derivative images must be a UUID (or digest) text.
// A row that fails is refused with a sentence saying why, and no record is made of it.
//
// Cost: a scan reads a row per asset and fetches two or four more, so what it pays per row beyond the
// statements decides its speed. The columns of a statement are found by name once (AssetColumns), the
// per-asset statements are prepared once per scan, and the folders of managed files are opened once,
// each file being asked after by its name in its open folder.

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosSchema.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMasterDefinition.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Base/Date.h"
#include "core/Base/FileDescriptor.h"
#include "database/DatabaseValue.h"
#include "database/Row.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

class Database;
class NewApplePhotosFileVolume;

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

// The columns the asset statements (masters, videos, one version) are read by, found by name once
// for a statement's rows, as Row finds a name (the first column of exactly that name, else the first
// that differs only in ASCII case): a look-up by name for every value was a hash of the name for
// most columns of every row.
class AssetColumns {
public:
    enum Column : std::size_t {
        key,
        uuid,
        fileName,
        directory,
        savedAssetType,
        importSession,
        title,
        caption,
        originalFileName,
        originalFileSize,
        originalOrientation,
        originalWidth,
        originalHeight,
        originalColorSpace,
        favorite,
        latitude,
        longitude,
        duration,
        dateCreated,
        timeZoneOffset,
        timeZoneName,
        exifTimestamp,
        addedDate,
        width,
        height,
        orientation,
        hasAdjustments,
        adjustmentTimestamp,
        count
    };

    // The columns of the row's statement.
    explicit AssetColumns(const Row& row);

    // The value of a column some statements lack: none without the column (as Row::hasColumn
    // tells) or for NULL.
    template <class T>
    std::optional<T> optional(const Row& row, Column column) const {
        const int index = _index[column];
        if (index < 0)
            return std::nullopt;
        return row.get<std::optional<T>>(index);
    }
    // The value of a column the statement must have: without it the read fails as one by name does.
    template <class T>
    T required(const Row& row, Column column) const {
        const int index = _index[column];
        if (index < 0)
            return row.get<T>(name(column));
        return row.get<T>(index);
    }

    // The column's name in the statements.
    static std::string_view name(Column column);

private:
    std::array<int, count> _index{};
};

// The dates of an asset row, each judged by the date rule as the instant it stands for
// (Model/CaptureDates.h): the capture date is the date the library shows, its own creation date
// (ZDATECREATED, which holds any correction the photographer made) as the wall clock of its zone
// (ZTIMEZONEOFFSET, else ZTIMEZONENAME); where that is not there or cannot be a date, the camera's
// EXIF time stamp, a wall clock in that zone (source `timeStamp`); for an asset that stores neither,
// the date it was added (source `importDate`, a substitution the report names). A stored creation date
// that cannot be one is named beside whatever stands in for it. The original date is the creation
// date alone.
struct AssetDates {
    capture_dates::ReadCaptureDate capture;
    std::optional<Date> originalDate;
};
// `zones` keeps the zones the scan meets.
AssetDates assetDates(const Row& row, const AssetColumns& columns, capture_dates::CaptureZones& zones);
// Calls `taken` with the capture date of every visible asset that has one, by assetDates(): what the
// summary's range and the timeline count, so that they hold the dates the writers write.
void forEachCaptureDate(Database& db, const NewApplePhotosSchema& schema,
                        const std::function<void(Date)>& taken);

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

// Adds to `ids` the keyword keys of the asset's rows of the keyword statement; a row without the
// column, or with NULL in it, adds none.
void appendKeywordIds(Statement& statement, std::int64_t asset, std::vector<std::int64_t>& ids);

// The sum of the original file sizes of every asset whose folder is (or is not) absolute.
std::string fileSizeSQL(const NewApplePhotosSchema& schema, bool referenced);

// The raw half of an asset's RAW+JPEG pair as the library keeps it: beside the JPEG that is the
// asset's file, a resource of type 4 (an alternate original), data-store subtype 17 and version 0.
// A managed one lies beside the JPEG in the originals folder, named by the same stem with the raw
// file's extension; a referenced one is found by its bookmark: its path relative to its volume.
struct PairedRawResource {
    // ZCOMPACTUTI (the libraries of macOS 12 and later) or the identifier of its ZUNIFORMTYPEIDENTIFIER
    // row (earlier ones): the raw file's type.
    std::optional<std::string> compactType;
    std::optional<std::string> typeIdentifier;
    std::optional<std::int64_t> dataLength;
    std::optional<double> width;
    std::optional<double> height;
    // Its bookmark's ZPATHRELATIVETOVOLUME and its ZFILESYSTEMVOLUME, and the same of the asset's
    // JPEG, whose place the asset's folder gives: the two tell where the volume's root lies.
    std::optional<std::string> bookmarkPath;
    std::optional<std::int64_t> volume;
    // The name of the bookmark's volume row, as stored.
    std::optional<std::string> volumeName;
    std::optional<std::string> primaryBookmarkPath;
    std::optional<std::int64_t> primaryVolume;
    // ZORIGINALRESOURCECHOICE 1: the photo shows the raw file.
    bool showsRaw = false;
};

// The pairs of the library by asset key (an asset's first such resource); nothing when its resource
// table lacks the columns that tell them. Throws the statement's error.
std::optional<std::map<std::int64_t, PairedRawResource>>
pairedRawResources(Database& db, const NewApplePhotosSchema& schema);
// The statement counting the visible photos that have a raw half; nothing when the resource table
// lacks the columns that tell it.
std::optional<std::string> pairCountSQL(Database& db, const NewApplePhotosSchema& schema);

// The extensions (lower case) a raw file of the type may have: the one of the compact type codes a
// real library shows (9 DNG, 11 Canon CR2), else those the type identifier names; none for a type
// the reader does not know.
std::vector<std::string> rawExtensionsOf(const PairedRawResource& raw);

// The standardized path of a referenced raw file from its bookmark, as the library stores paths (a
// Mac volume's "/Volumes/<name>/…", the start-up volume's from the root): where the JPEG's path puts
// the volume's root, when both lie on one volume and the JPEG's path ends in its own bookmark's; else
// a bookmark's absolute path as it stands; else below the volume's mount point here when it is
// mounted, below the root for a volume row named "/" (the start-up disk of a machine that gave it no
// name), or "/Volumes/<name>". Nothing when the bookmark's path has a component that is no plain
// name (empty, "." or "..") or no place is known.
std::optional<std::string> bookmarkedRawPath(const PairedRawResource& raw, const std::string& primaryPath,
                                             const NewApplePhotosFileVolume* volume);

// A statement a scan runs once per asset with the asset's key, prepared when it first runs and kept
// until the scan ends: the connection's cache finds a statement by a hash of its whole text, which
// cost more per asset than the statement's own step. Lives inside the read access it was made in.
class ScanStatement {
public:
    ScanStatement(Database& db, std::string sql);
    ScanStatement(const ScanStatement&) = delete;
    ScanStatement& operator=(const ScanStatement&) = delete;

    Statement& statement();
    // Calls `body(const Row&)` for each row of the asset, as Database::forEachRow.
    template <class F>
    void forEachRow(std::int64_t asset, F&& body) {
        statement().forEachRow({asset}, std::forward<F>(body));
    }

private:
    Database& _db;
    std::string _sql;
    std::unique_ptr<Statement> _statement;
};

// Reads records from rows inside one read access. The rows given to master() are of the masters
// statement, those given to video() of the videos statement, and those given to versionMetadata()
// and versionColumns() of the version statement: the columns of each are found at its first row.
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
    // A row of the masters statement. A photo with a raw half (PairedRawResource) is one master of
    // the pair's two files: the file the photo shows (the raw file when ZORIGINALRESOURCECHOICE is 1,
    // else the JPEG) with the other as its pairedFilePath(). A raw half whose file cannot be placed
    // leaves the photo its JPEG alone, with a notice.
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

    // The columns of the version statement.
    const AssetColumns& versionColumns(const Row& row) { return columnsOf(_versionColumns, row); }

    // The library's volumes by key, where the bookmarks of raw halves are placed.
    void setVolumes(std::map<std::int64_t, std::shared_ptr<const NewApplePhotosFileVolume>> volumes) {
        _volumes = std::move(volumes);
    }
    // What the rows read so far could not give (a raw half that is not read), one sentence each, for
    // the reader's read issues; taken once.
    std::vector<std::string> takeNotices() { return std::exchange(_notices, {}); }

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
    std::optional<Location> locate(const Row& row, const AssetColumns& columns,
                                   const std::string& libraryName, std::string_view kind,
                                   std::string& refusal);
    std::optional<std::string> session(const Row& row, const AssetColumns& columns) const;
    // Whether the file at `path` (as the library stores it) is a symbolic link; `folder` and
    // `fileName` are its managed folder's name and its name there, for a managed file.
    bool isLink(const std::string& path, const std::string* folder, const std::string& fileName);
    // The columns kept for one statement, found at its first row.
    static const AssetColumns& columnsOf(std::optional<AssetColumns>& columns, const Row& row);
    // The format of a photo's or a video's file by its extension (a library has few of them: each is
    // worked out once).
    struct ImageFormat {
        ImageType type = ImageType::Unknown;
        bool isRaw = false;
    };
    ImageFormat imageFormat(const std::string& extension);
    VideoType videoFormat(const std::string& extension);
    capture_dates::CaptureZones _zones;
    // The raw half of the asset, the library's pairs read at the first photo that asks.
    const PairedRawResource* pairedRaw(std::int64_t asset, const std::string& libraryName);
    // Makes the master the pair of its JPEG and the raw half, when the raw file can be placed.
    void pairWithRaw(NewApplePhotosMasterDefinition& master, const Location& location,
                     const PairedRawResource& raw, const std::string& libraryName);
    // The raw half's file in the managed folder: the JPEG's stem with the raw type's extension, else
    // with the first raw extension a regular file there has.
    std::optional<std::string> managedRawFile(const Location& location, const std::string& folder,
                                              const PairedRawResource& raw);

    Database& _db;
    const NewApplePhotosSchema& _schema;

    std::shared_ptr<const NewApplePhotosLibraryFolders> _folders;
    std::map<std::int64_t, std::string> _sessions;
    bool _hasExtendedAttributes = false;
    bool _hasEditedIPTC = false;
    ScanStatement _extendedAttributes;
    ScanStatement _editedIPTC;
    std::optional<AssetColumns> _masterColumns;
    std::optional<AssetColumns> _videoColumns;
    std::optional<AssetColumns> _versionColumns;
    // The originals folder as the paths of managed files begin (standardized), when it is absolute.
    std::optional<std::string> _originals;
    // The managed folders opened so far (a folder that could not be opened holds no descriptor).
    std::map<std::string, FileDescriptor, std::less<>> _managedFolders;
    std::map<std::string, ImageFormat, std::less<>> _imageFormats;
    std::map<std::string, VideoType, std::less<>> _videoFormats;
    std::optional<std::map<std::int64_t, PairedRawResource>> _pairs;
    std::map<std::int64_t, std::shared_ptr<const NewApplePhotosFileVolume>> _volumes;
    std::vector<std::string> _notices;
};

} // namespace new_apple_photos_reader

} // namespace quor
