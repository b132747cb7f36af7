#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "core/Dates/DateFormats.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"
#include "platform/PathMapping/PathMapping.h"

#include <fmt/format.h>

namespace quor::new_apple_photos_reader {

namespace fs = std::filesystem;
using Helper = NewApplePhotosCatalogHelper;

bool isCancelled(const CancellationRef& cancellation) {
    return cancellation && cancellation->isCancelled();
}

const std::string& untitledVersionName() {
    static const std::string name =
        localized("Base.Untitled.versionName", "The name of the 'Untitled' version.", "Untitled");
    return name;
}

std::optional<double> numberOf(const std::optional<DatabaseValue>& value) {
    if (!value)
        return std::nullopt;
    if (const auto* integer = std::get_if<std::int64_t>(&value->storage()))
        return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value->storage()))
        return *real;
    return std::nullopt;
}

namespace {

std::optional<DatabaseValue> valueOf(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    return row.get<std::optional<DatabaseValue>>(column);
}

template <class T>
std::optional<T> optionalOf(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    return row.get<std::optional<T>>(column);
}

bool tableExists(Database& db, std::string_view table) {
    return db.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                                       {std::string(table)})
               .value_or(0) > 0;
}

const std::string& assetTableOf(const NewApplePhotosSchema& schema) {
    const auto& table = schema.names().assetTable;
    if (!table)
        throw CatalogError::cannotLoad("The Apple Photos library has no asset table.");
    return *table;
}

// The extension of a single-component file name (without its dot), as a path would answer it: none
// for a name whose only dot leads it.
std::string extensionOf(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return std::string(fileName.substr(dot + 1));
}

// A path below `folder` as the folder's own path joins a relative component.
std::string joined(const std::string& folder, std::string_view component) {
    std::string path;
    path.reserve(folder.size() + component.size() + 1);
    path = folder;
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    path.append(component);
    return path;
}

std::string lowercased(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

bool isSinglePathComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// ZSAVEDASSETTYPE of an asset whose media were copied into the library.
constexpr std::int64_t kSavedIntoLibrary = 3;

bool isReferencedDirectory(std::string_view directory) {
    return !directory.empty() && directory.front() == '/' && directory.find('\0') == std::string_view::npos;
}

AssetDates assetDates(const Row& row) {
    AssetDates dates;
    const auto created = valueOf(row, "ZDATECREATED");
    // A creation date outside the years the reader turns into dates gives no date at all, moved or not.
    if (Helper::storedDate(numberOf(created)))
        dates.originalDate = Helper::localCaptureDate(created, valueOf(row, "ZTIMEZONEOFFSET"));
    if (dates.originalDate && !Helper::storedDate(dates.originalDate->timeIntervalSinceReferenceDate()))
        dates.originalDate.reset();
    if (const auto stamp = optionalOf<std::string>(row, "ZEXIFTIMESTAMPSTRING"))
        dates.captureDate = exifDateFormatAccessor().date(*stamp);
    if (!dates.captureDate)
        dates.captureDate = dates.originalDate;
    if (!dates.captureDate)
        dates.captureDate = Helper::storedDate(optionalOf<double>(row, "ZADDEDDATE"));
    return dates;
}

std::string fileSizeSQL(const NewApplePhotosSchema& schema, bool referenced) {
    return fmt::format("SELECT SUM(zaa.ZORIGINALFILESIZE) FROM {} za\n"
                       "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa ON zaa.ZASSET = za.Z_PK\n"
                       "WHERE substr(za.ZDIRECTORY, 1, 1) {} '/'",
                       assetTableOf(schema), referenced ? "=" : "<>");
}

AssetRowReader::AssetRowReader(Database& db, const NewApplePhotosSchema& schema,
                               std::shared_ptr<const NewApplePhotosLibraryFolders> folders,
                               std::map<std::int64_t, std::string> sessions)
    : _db(db), _folders(std::move(folders)), _sessions(std::move(sessions)) {
    _hasExtendedAttributes = tableExists(db, "ZEXTENDEDATTRIBUTES");
    _hasEditedIPTC = tableExists(db, "ZEDITEDIPTCATTRIBUTES");
    using Extended = NewApplePhotosAssetMetadata::ExtendedAttributes;
    _extendedAttributesSQL =
        new_apple_photos::record::filteredSelectSQL(Extended::databaseTableName, Extended::selectionSQL(),
                                                    Extended::columnName(Extended::ColumnKey::ZASSET));
    // The edited-IPTC row belongs to the asset's additional attributes, whose key differs from the
    // asset's own in most libraries: looked up by the asset's ZADDITIONALATTRIBUTES.
    _editedIPTCSQL =
        fmt::format("SELECT {} FROM ZEDITEDIPTCATTRIBUTES WHERE ZASSETATTRIBUTES = "
                    "(SELECT ZADDITIONALATTRIBUTES FROM {} WHERE Z_PK = ?) LIMIT 1",
                    NewApplePhotosAssetMetadata::EditedIPTC::selectionSQL(), assetTableOf(schema));
}

std::shared_ptr<const NewApplePhotosAssetMetadata::ExtendedAttributes>
AssetRowReader::extendedAttributes(std::int64_t asset) {
    if (!_hasExtendedAttributes)
        return nullptr;
    using Record = NewApplePhotosAssetMetadata::ExtendedAttributes;
    auto row = _db.fetchOne<Record>(_extendedAttributesSQL, {asset});
    return row ? std::make_shared<const Record>(std::move(*row)) : nullptr;
}

std::shared_ptr<const NewApplePhotosAssetMetadata::EditedIPTC>
AssetRowReader::editedIPTC(std::int64_t asset) {
    if (!_hasEditedIPTC)
        return nullptr;
    using Record = NewApplePhotosAssetMetadata::EditedIPTC;
    auto row = _db.fetchOne<Record>(_editedIPTCSQL, {asset});
    return row ? std::make_shared<const Record>(std::move(*row)) : nullptr;
}

std::shared_ptr<const NewApplePhotosAssetMetadata::ExtendedAttributes>
AssetRowReader::extendedAttributes(std::int64_t asset, const NewApplePhotosAssetMetadata* known) {
    return known ? known->extendedAttributes() : extendedAttributes(asset);
}

std::shared_ptr<const NewApplePhotosAssetMetadata::EditedIPTC>
AssetRowReader::editedIPTC(std::int64_t asset, const NewApplePhotosAssetMetadata* known) {
    return known ? known->editedIPTCAttributes() : editedIPTC(asset);
}

std::shared_ptr<const NewApplePhotosAssetMetadata>
AssetRowReader::versionMetadata(const Row& row, std::int64_t asset, const NewApplePhotosAssetMetadata* known,
                                std::optional<Date> captureDate, std::optional<double> pixelWidth,
                                std::optional<double> pixelHeight) {
    const auto dates = assetDates(row);
    return std::make_shared<const NewApplePhotosAssetMetadata>(
        row.get<std::optional<std::string>>("title"), row.get<std::optional<std::string>>("caption"),
        captureDate, dates.originalDate, extendedAttributes(asset, known), editedIPTC(asset, known),
        row.get<std::optional<std::int64_t>>("ZFAVORITE") == 1, pixelWidth, pixelHeight,
        row.get<std::optional<double>>("ZLATITUDE"), row.get<std::optional<double>>("ZLONGITUDE"));
}

void appendKeywordIds(Database& db, const std::string& sql, std::int64_t asset,
                      std::vector<std::int64_t>& ids) {
    db.forEachRow(sql, {asset}, [&](const Row& row) {
        if (row.hasColumn("keywordId"))
            if (const auto id = row.get<std::optional<std::int64_t>>("keywordId"))
                ids.push_back(*id);
    });
}

std::optional<AssetRowReader::Location> AssetRowReader::locate(const Row& row, const std::string& libraryName,
                                                               std::string_view kind,
                                                               std::string& refusal) const {
    const auto key = optionalOf<std::int64_t>(row, "Z_PK");
    const auto uuid = optionalOf<std::string>(row, "ZUUID");
    const auto fileName = optionalOf<std::string>(row, "ZFILENAME");
    const auto directory = optionalOf<std::string>(row, "ZDIRECTORY");
    const std::string shown = uuid ? *uuid : key ? std::to_string(*key) : std::string("?");
    const auto refuse = [&](std::string_view why) {
        refusal = fmt::format("The {} '{}' of the Apple Photos library '{}' is not read: {}.", kind, shown,
                              libraryName, why);
        return std::nullopt;
    };
    if (!key || !uuid || !fileName || !directory)
        return refuse("its key, uuid, file name or folder is missing");
    if (!isPreviewIdentifier(*uuid))
        return refuse("its uuid is no UUID");
    if (!isSinglePathComponent(*fileName))
        return refuse("its file name is not one path component");
    Location location;
    location.key = *key;
    location.uuid = *uuid;
    location.directory = *directory;
    location.fileName = *fileName;
    // An asset the library keeps inside itself (saved as copied) is never read from a folder outside
    // it, whatever its folder column says: that would be any file of this machine.
    location.isReference = isReferencedDirectory(*directory) &&
                           optionalOf<std::int64_t>(row, "ZSAVEDASSETTYPE") != kSavedIntoLibrary;
    if (location.isReference) {
        location.path = standardizedPath(*directory + "/" + *fileName);
    } else {
        if (!isSinglePathComponent(*directory))
            return refuse("its folder in the library is not one path component");
        location.path = standardizedPath(joined(joined(_folders->originals.string(), *directory), *fileName));
    }
    // A file that is a link could name any file of this machine; Photos never makes one.
    std::error_code error;
    const auto status = fs::symlink_status(PathMapping(*_folders->volumes).resolve(location.path), error);
    if (!error && status.type() == fs::file_type::symlink)
        return refuse("its file is a symbolic link");
    return location;
}

std::optional<std::string> AssetRowReader::session(const Row& row) const {
    const auto key = optionalOf<std::int64_t>(row, "ZIMPORTSESSION");
    if (!key)
        return std::nullopt;
    const auto found = _sessions.find(*key);
    if (found == _sessions.end())
        return std::nullopt;
    return found->second;
}

AssetRowReader::Result<NewApplePhotosMasterDefinition>
AssetRowReader::master(const Row& row, const std::string& libraryName) {
    Result<NewApplePhotosMasterDefinition> result;
    const auto location = locate(row, libraryName, "photo", result.refusal);
    if (!location)
        return result;
    auto master = std::make_shared<NewApplePhotosMasterDefinition>();
    master->folders = _folders;
    master->_uuid = location->uuid;
    master->modelId = location->key;
    master->name = optionalOf<std::string>(row, "title");
    master->caption = optionalOf<std::string>(row, "caption");
    // The stored path ends in the file name, so both answers come from its one extension.
    const std::string extension = extensionOf(location->fileName);
    master->_fileFormat = image_type::fromFileExtension(extension);
    master->_originalFileName = optionalOf<std::string>(row, "ZORIGINALFILENAME");
    master->imageEnclosingFolderPath = location->directory;
    master->_fileIsReference = location->isReference;
    const auto dates = assetDates(row);
    master->_captureDate = dates.captureDate;
    master->importUuid = session(row);
    if (const auto size = optionalOf<std::int64_t>(row, "ZORIGINALFILESIZE"); size && *size >= 0)
        master->fileSize = static_cast<std::uint64_t>(*size);
    master->_masterPath = location->path;
    master->orientation = newApplePhotosOrientation(optionalOf<std::int64_t>(row, "ZORIGINALORIENTATION"));
    master->_fileWidth = optionalOf<double>(row, "ZORIGINALWIDTH");
    master->_fileHeight = optionalOf<double>(row, "ZORIGINALHEIGHT");
    master->metadata = std::make_shared<const NewApplePhotosAssetMetadata>(
        master->name, master->caption, dates.captureDate, dates.originalDate,
        extendedAttributes(location->key), editedIPTC(location->key),
        optionalOf<std::int64_t>(row, "ZFAVORITE") == 1, master->pixelWidth(), master->pixelHeight(),
        optionalOf<double>(row, "ZLATITUDE"), optionalOf<double>(row, "ZLONGITUDE"));
    master->colorSpaceName = optionalOf<std::string>(row, "ZORIGINALCOLORSPACE");
    master->_isTrulyRaw = image_type::rawExtensions().count(lowercased(extension)) > 0;
    result.record = std::move(master);
    return result;
}

AssetRowReader::Result<NewApplePhotosVideoMasterDefinition>
AssetRowReader::video(const Row& row, const std::string& libraryName) {
    Result<NewApplePhotosVideoMasterDefinition> result;
    const auto location = locate(row, libraryName, "video", result.refusal);
    if (!location)
        return result;
    auto video = std::make_shared<NewApplePhotosVideoMasterDefinition>();
    video->folders = _folders;
    video->_uuid = location->uuid;
    video->modelId = location->key;
    video->_name = optionalOf<std::string>(row, "title");
    video->caption = optionalOf<std::string>(row, "caption");
    video->videoFormat = video_type::fromFileExtension(extensionOf(location->fileName));
    video->_originalFileName = optionalOf<std::string>(row, "ZORIGINALFILENAME");
    video->imageEnclosingFolderPath = location->directory;
    video->_fileIsReference = location->isReference;
    const auto dates = assetDates(row);
    video->_captureDate = dates.captureDate;
    video->importUuid = session(row);
    if (const auto size = optionalOf<std::int64_t>(row, "ZORIGINALFILESIZE"); size && *size >= 0)
        video->_fileSize = static_cast<std::uint64_t>(*size);
    video->_videoPath = location->path;
    video->_duration = optionalOf<double>(row, "ZDURATION");
    video->orientation = newApplePhotosOrientation(optionalOf<std::int64_t>(row, "ZORIGINALORIENTATION"));
    // A video without additional attributes has no stored frame size: it is read without one.
    video->_fileWidth = optionalOf<double>(row, "ZORIGINALWIDTH");
    video->_fileHeight = optionalOf<double>(row, "ZORIGINALHEIGHT");
    video->metadata = std::make_shared<const NewApplePhotosAssetMetadata>(
        video->_name, video->caption, dates.captureDate, dates.originalDate,
        extendedAttributes(location->key), editedIPTC(location->key),
        optionalOf<std::int64_t>(row, "ZFAVORITE") == 1, video->pixelWidth(), video->pixelHeight(),
        optionalOf<double>(row, "ZLATITUDE"), optionalOf<double>(row, "ZLONGITUDE"));
    result.record = std::move(video);
    return result;
}

} // namespace quor::new_apple_photos_reader
