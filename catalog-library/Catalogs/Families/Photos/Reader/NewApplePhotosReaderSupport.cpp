#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/UniformTypeIdentifiers.h"
#include "database/Database.h"
#include "platform/PathMapping/PathMapping.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace quor::new_apple_photos_reader {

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

using C = AssetColumns;

// The most managed folders a scan keeps open; the files of any other are asked after by their path.
constexpr std::size_t kMostOpenFolders = 64;
// The most file extensions a scan keeps the formats of; any other's is worked out for each file.
constexpr std::size_t kMostKeptExtensions = 64;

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

// The name the photographer knows a file by: the name it was imported under, else the photo's title
// with the stored file's extension; nothing when neither is known. The library names its managed
// files by their asset's uuid, which no person knows them by. Writers name files by it, so it is one
// safe path component, whatever the library stores ("/" in a title becomes "_").
std::optional<std::string> photographersName(const std::optional<std::string>& original,
                                             const std::optional<std::string>& title,
                                             std::string_view storedFileName) {
    if (original && !original->empty())
        return safeComponent(*original);
    if (!title || title->empty())
        return std::nullopt;
    const std::string extension = extensionOf(storedFileName);
    return safeComponent(extension.empty() ? *title : *title + "." + extension);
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

std::string upper(std::string text) {
    for (auto& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string lowercased(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A folder below `base` (a standardized absolute path) and a single path component.
std::string below(const std::string& base, std::string_view component) {
    std::string path;
    path.reserve(base.size() + component.size() + 1);
    path = base;
    if (path != "/")
        path.push_back('/');
    path.append(component);
    return path;
}

std::string extendedAttributesSQL() {
    using Extended = NewApplePhotosAssetMetadata::ExtendedAttributes;
    return new_apple_photos::record::filteredSelectSQL(Extended::databaseTableName, Extended::selectionSQL(),
                                                       Extended::columnName(Extended::ColumnKey::ZASSET));
}

// The edited-IPTC row belongs to the asset's additional attributes, whose key differs from the
// asset's own in most libraries: looked up by the asset's ZADDITIONALATTRIBUTES.
std::string editedIPTCSQL(const NewApplePhotosSchema& schema) {
    return fmt::format("SELECT {} FROM ZEDITEDIPTCATTRIBUTES WHERE ZASSETATTRIBUTES = "
                       "(SELECT ZADDITIONALATTRIBUTES FROM {} WHERE Z_PK = ?) LIMIT 1",
                       NewApplePhotosAssetMetadata::EditedIPTC::selectionSQL(), assetTableOf(schema));
}

// What the library's tables hold of the raw halves of its pairs.
struct PairColumns {
    bool compactType = false;
    bool typeIdentifiers = false;
    bool bookmarks = false;
    bool volumeNames = false;
    bool choice = false;
};

// Nothing when the resource table cannot tell a raw half (its type, subtype, version or asset
// missing).
std::optional<PairColumns> pairColumnsOf(Database& db) {
    const auto resources = NewApplePhotosSchema::upperColumnsOf(db, "ZINTERNALRESOURCE");
    for (const char* needed : {"Z_PK", "ZASSET", "ZRESOURCETYPE", "ZDATASTORESUBTYPE", "ZVERSION"})
        if (!resources.count(needed))
            return std::nullopt;
    PairColumns columns;
    columns.compactType = resources.count("ZCOMPACTUTI") > 0;
    columns.typeIdentifiers =
        resources.count("ZUNIFORMTYPEIDENTIFIER") > 0 &&
        NewApplePhotosSchema::upperColumnsOf(db, "ZUNIFORMTYPEIDENTIFIER").count("ZIDENTIFIER") > 0;
    const auto bookmarks = NewApplePhotosSchema::upperColumnsOf(db, "ZFILESYSTEMBOOKMARK");
    columns.bookmarks = resources.count("ZFILESYSTEMVOLUME") > 0 && bookmarks.count("ZRESOURCE") > 0 &&
                        bookmarks.count("ZPATHRELATIVETOVOLUME") > 0;
    const auto volumes = NewApplePhotosSchema::upperColumnsOf(db, "ZFILESYSTEMVOLUME");
    columns.volumeNames = columns.bookmarks && volumes.count("Z_PK") > 0 && volumes.count("ZNAME") > 0;
    const auto attributes = NewApplePhotosSchema::upperColumnsOf(db, "ZADDITIONALASSETATTRIBUTES");
    columns.choice = attributes.count("Z_PK") > 0 && attributes.count("ZORIGINALRESOURCECHOICE") > 0;
    return columns;
}

// A raw half: the alternate original's resource of the original version.
constexpr std::string_view kRawHalf = "r.ZRESOURCETYPE = 4 AND r.ZDATASTORESUBTYPE = 17 AND r.ZVERSION = 0";

// The compact type codes of raw files a real library shows, and their type identifiers.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kRawCompactTypes{{
    {"9", "com.adobe.raw-image"},
    {"11", "com.canon.cr2-raw-image"},
}};

// Whether each component of a relative path is a plain name (a leading "/" left aside).
bool isPlainRelativePath(std::string_view path) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        if (!isSinglePathComponent(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string_view AssetColumns::name(Column column) {
    static constexpr std::array<std::string_view, count> names{"Z_PK",
                                                               "ZUUID",
                                                               "ZFILENAME",
                                                               "ZDIRECTORY",
                                                               "ZSAVEDASSETTYPE",
                                                               "ZIMPORTSESSION",
                                                               "title",
                                                               "caption",
                                                               "ZORIGINALFILENAME",
                                                               "ZORIGINALFILESIZE",
                                                               "ZORIGINALORIENTATION",
                                                               "ZORIGINALWIDTH",
                                                               "ZORIGINALHEIGHT",
                                                               "ZORIGINALCOLORSPACE",
                                                               "ZFAVORITE",
                                                               "ZLATITUDE",
                                                               "ZLONGITUDE",
                                                               "ZDURATION",
                                                               "ZDATECREATED",
                                                               "ZTIMEZONEOFFSET",
                                                               "ZTIMEZONENAME",
                                                               "ZEXIFTIMESTAMPSTRING",
                                                               "ZADDEDDATE",
                                                               "ZWIDTH",
                                                               "ZHEIGHT",
                                                               "ZORIENTATION",
                                                               "ZHASADJUSTMENTS",
                                                               "ZADJUSTMENTTIMESTAMP"};
    return names[column];
}

AssetColumns::AssetColumns(const Row& row) {
    const int columns = row.count();
    for (std::size_t column = 0; column < count; ++column) {
        const auto wanted = name(static_cast<Column>(column));
        int found = -1;
        for (int i = 0; i < columns && found < 0; ++i)
            if (row.columnName(i) == wanted)
                found = i;
        for (int i = 0; i < columns && found < 0; ++i)
            if (equalsIgnoringASCIICase(row.columnName(i), wanted))
                found = i;
        _index[column] = found;
    }
}

ScanStatement::ScanStatement(Database& db, std::string sql) : _db(db), _sql(std::move(sql)) {}

Statement& ScanStatement::statement() {
    if (!_statement)
        _statement = _db.makeStatement(_sql);
    return *_statement;
}

bool isSinglePathComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// ZSAVEDASSETTYPE of an asset whose media were copied into the library.
constexpr std::int64_t kSavedIntoLibrary = 3;

bool isReferencedDirectory(std::string_view directory) {
    return !directory.empty() && directory.front() == '/' && directory.find('\0') == std::string_view::npos;
}

namespace {

// The stored offset of the zone an asset was taken in, in whole seconds, where it is a zone of the
// world; nothing for a value that is no number or lies beyond them (`unused` then names a number).
std::optional<std::int32_t> zoneOffsetOf(const std::optional<DatabaseValue>& value,
                                         std::optional<std::string>& unused) {
    const auto seconds = numberOf(value);
    if (!seconds)
        return std::nullopt;
    if (!capture_dates::isZoneOfTheWorld(*seconds)) {
        unused = capture_dates::zoneOffsetText(*seconds);
        return std::nullopt;
    }
    return static_cast<std::int32_t>(std::trunc(*seconds));
}

// A stored value that is there but no number, as the report shows it.
std::string storedValueText(const DatabaseValue& value) {
    if (const auto* text = std::get_if<std::string>(&value.storage()))
        return capture_dates::storedText(*text);
    if (const auto* bytes = std::get_if<Bytes>(&value.storage()))
        return capture_dates::storedText(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return capture_dates::storedText("");
}

} // namespace

AssetDates assetDates(const Row& row, const AssetColumns& columns, capture_dates::CaptureZones& zones) {
    AssetDates dates;
    std::optional<std::string> unusedOffset;
    const auto storedOffset =
        zoneOffsetOf(columns.optional<DatabaseValue>(row, C::timeZoneOffset), unusedOffset);
    const auto zoneName = columns.optional<std::string>(row, C::timeZoneName);
    // The zone's offset at an instant: the one stored, else the named zone's there, each only where it
    // is a zone of the world.
    const auto offsetAt = [&](Date instant) -> std::optional<std::int32_t> {
        if (storedOffset || !zoneName)
            return storedOffset;
        return zones.offset(*zoneName, instant);
    };
    // A date read with `offset`, naming the zone value the asset stores that was not used: an offset
    // that is no zone of the world (whatever the name gave), else a name that gave no zone.
    const auto naming = [&](capture_dates::ReadCaptureDate read, const std::optional<std::int32_t>& offset) {
        if (read.date) {
            if (unusedOffset)
                read.unusedZone = unusedOffset;
            else if (!offset && zoneName)
                read.unusedZone = capture_dates::zoneNameText(*zoneName);
        }
        return read;
    };
    // The creation date, judged as the instant it stores, read as the wall clock of its zone.
    capture_dates::ReadCaptureDate created;
    if (const auto stored = columns.optional<DatabaseValue>(row, C::dateCreated)) {
        if (const auto seconds = numberOf(stored)) {
            const Date instant = Date::sinceReferenceDate(*seconds);
            const auto offset = capture_dates::isPlausible(instant) ? offsetAt(instant) : std::nullopt;
            created = naming(zones.readAt(instant, offset), offset);
        } else {
            created.damaged = storedValueText(*stored);
        }
    }
    dates.originalDate = created.date;
    if (created.date) {
        dates.capture = std::move(created);
        return dates;
    }
    // The EXIF time stamp is the camera's wall clock where the photo was taken; its instant lies the
    // zone's offset from it (the named zone's offset found at the instant it gives).
    if (const auto stamp = columns.optional<std::string>(row, C::exifTimestamp))
        if (const auto wallClock = capture_dates::exifWallClock(*stamp)) {
            auto offset = offsetAt(*wallClock);
            if (offset && !storedOffset)
                offset = offsetAt(wallClock->addingTimeInterval(-*offset));
            auto read = naming(capture_dates::readWallClock(*wallClock, offset), offset);
            if (read.date) {
                read.source = capture_dates::DateSource::timeStamp;
                read.damaged = created.damaged;
                dates.capture = std::move(read);
                return dates;
            }
        }
    dates.capture.damaged = created.damaged;
    // Only an asset that stores no creation date at all takes the date it was added: a creation date
    // that cannot be one is named, never replaced.
    if (!dates.capture.damaged)
        if (const auto added = Helper::storedDate(columns.optional<double>(row, C::addedDate));
            added && capture_dates::isPlausible(*added)) {
            const auto offset = offsetAt(*added);
            dates.capture = naming(capture_dates::readInstant(*added, offset), offset);
            dates.capture.source = capture_dates::DateSource::importDate;
        }
    return dates;
}

void forEachCaptureDate(Database& db, const NewApplePhotosSchema& schema,
                        const std::function<void(Date)>& taken) {
    capture_dates::CaptureZones zones;
    std::optional<AssetColumns> columns;
    db.forEachRow(schema.captureDatesText(), {}, [&](const Row& row) {
        if (!columns)
            columns.emplace(row);
        if (const auto date = assetDates(row, *columns, zones).capture.date)
            taken(*date);
    });
}

std::string fileSizeSQL(const NewApplePhotosSchema& schema, bool referenced) {
    return fmt::format("SELECT SUM(zaa.ZORIGINALFILESIZE) FROM {} za\n"
                       "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa ON zaa.ZASSET = za.Z_PK\n"
                       "WHERE substr(za.ZDIRECTORY, 1, 1) {} '/'",
                       assetTableOf(schema), referenced ? "=" : "<>");
}

std::optional<std::map<std::int64_t, PairedRawResource>>
pairedRawResources(Database& db, const NewApplePhotosSchema& schema) {
    const auto columns = pairColumnsOf(db);
    if (!columns)
        return std::nullopt;
    std::string sql = "SELECT r.ZASSET AS asset, r.ZDATALENGTH AS length, r.ZUNORIENTEDWIDTH AS width, "
                      "r.ZUNORIENTEDHEIGHT AS height";
    sql += columns->compactType ? ", r.ZCOMPACTUTI AS compactType" : ", NULL AS compactType";
    sql += columns->typeIdentifiers ? ", u.ZIDENTIFIER AS typeIdentifier" : ", NULL AS typeIdentifier";
    sql += columns->bookmarks ? ", b.ZPATHRELATIVETOVOLUME AS bookmark, r.ZFILESYSTEMVOLUME AS volume, "
                                "pb.ZPATHRELATIVETOVOLUME AS primaryBookmark, p.ZFILESYSTEMVOLUME AS "
                                "primaryVolume"
                              : ", NULL AS bookmark, NULL AS volume, NULL AS primaryBookmark, NULL AS "
                                "primaryVolume";
    sql += columns->volumeNames ? ", v.ZNAME AS volumeName" : ", NULL AS volumeName";
    sql += columns->choice ? ", zaaa.ZORIGINALRESOURCECHOICE AS choice" : ", NULL AS choice";
    sql += " FROM ZINTERNALRESOURCE r";
    if (columns->typeIdentifiers)
        sql += " LEFT JOIN ZUNIFORMTYPEIDENTIFIER u ON u.Z_PK = r.ZUNIFORMTYPEIDENTIFIER";
    if (columns->bookmarks)
        sql += " LEFT JOIN ZFILESYSTEMBOOKMARK b ON b.ZRESOURCE = r.Z_PK"
               " LEFT JOIN ZINTERNALRESOURCE p ON p.ZASSET = r.ZASSET AND p.ZRESOURCETYPE = 0 AND "
               "p.ZDATASTORESUBTYPE = 1 AND p.ZVERSION = 0"
               " LEFT JOIN ZFILESYSTEMBOOKMARK pb ON pb.ZRESOURCE = p.Z_PK";
    if (columns->volumeNames)
        sql += " LEFT JOIN ZFILESYSTEMVOLUME v ON v.Z_PK = r.ZFILESYSTEMVOLUME";
    if (columns->choice)
        sql += fmt::format(" LEFT JOIN {} za ON za.Z_PK = r.ZASSET LEFT JOIN ZADDITIONALASSETATTRIBUTES zaaa "
                           "ON zaaa.Z_PK = za.ZADDITIONALATTRIBUTES",
                           assetTableOf(schema));
    sql += fmt::format(" WHERE {} ORDER BY r.Z_PK", kRawHalf);

    std::map<std::int64_t, PairedRawResource> pairs;
    db.forEachRow(sql, {}, [&](const Row& row) {
        const auto asset = row.get<std::optional<std::int64_t>>("asset");
        // A second raw half of one asset (none in a real library) is left aside: the first stands.
        if (!asset || pairs.count(*asset))
            return;
        PairedRawResource raw;
        raw.dataLength = row.get<std::optional<std::int64_t>>("length");
        raw.width = numberOf(row.get<std::optional<DatabaseValue>>("width"));
        raw.height = numberOf(row.get<std::optional<DatabaseValue>>("height"));
        // The code is a text in real rows; an integer one reads as its decimal text.
        if (const auto code = row.get<std::optional<DatabaseValue>>("compactType")) {
            if (const auto* text = std::get_if<std::string>(&code->storage()))
                raw.compactType = *text;
            else if (const auto* number = std::get_if<std::int64_t>(&code->storage()))
                raw.compactType = std::to_string(*number);
        }
        raw.typeIdentifier = row.get<std::optional<std::string>>("typeIdentifier");
        raw.bookmarkPath = row.get<std::optional<std::string>>("bookmark");
        raw.volume = row.get<std::optional<std::int64_t>>("volume");
        raw.volumeName = row.get<std::optional<std::string>>("volumeName");
        raw.primaryBookmarkPath = row.get<std::optional<std::string>>("primaryBookmark");
        raw.primaryVolume = row.get<std::optional<std::int64_t>>("primaryVolume");
        raw.showsRaw = row.get<std::optional<std::int64_t>>("choice") == 1;
        pairs.emplace(*asset, std::move(raw));
    });
    return pairs;
}

std::optional<std::string> pairCountSQL(Database& db, const NewApplePhotosSchema& schema) {
    if (!pairColumnsOf(db))
        return std::nullopt;
    return fmt::format(
        "SELECT count(DISTINCT r.ZASSET) FROM ZINTERNALRESOURCE r JOIN {} za ON za.Z_PK = "
        "r.ZASSET WHERE {} AND za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0 AND za.ZKIND = 0",
        assetTableOf(schema), kRawHalf);
}

std::vector<std::string> rawExtensionsOf(const PairedRawResource& raw) {
    std::optional<std::string_view> identifier;
    if (raw.compactType)
        for (const auto& [code, type] : kRawCompactTypes)
            if (*raw.compactType == code)
                identifier = type;
    if (!identifier && raw.typeIdentifier)
        identifier = *raw.typeIdentifier;
    std::vector<std::string> extensions;
    if (!identifier)
        return extensions;
    for (const auto& [extension, maker] : image_type::rawExtensions())
        if (typeIdentifierForPathExtension(extension) == *identifier)
            extensions.push_back(extension);
    return extensions;
}

std::optional<std::string> bookmarkedRawPath(const PairedRawResource& raw, const std::string& primaryPath,
                                             const NewApplePhotosFileVolume* volume) {
    if (!raw.bookmarkPath || !isPlainRelativePath(*raw.bookmarkPath))
        return std::nullopt;
    const std::string_view stored = *raw.bookmarkPath;
    std::string_view relative = stored;
    while (relative.front() == '/')
        relative.remove_prefix(1);
    // Where the JPEG's path holds its own bookmark's, the rest is where the volume's root lies.
    if (raw.primaryBookmarkPath && raw.primaryVolume == raw.volume) {
        std::string_view own = *raw.primaryBookmarkPath;
        while (!own.empty() && own.front() == '/')
            own.remove_prefix(1);
        if (!own.empty() && primaryPath.size() > own.size() &&
            std::string_view(primaryPath).substr(primaryPath.size() - own.size()) == own &&
            primaryPath[primaryPath.size() - own.size() - 1] == '/')
            return standardizedPath(primaryPath.substr(0, primaryPath.size() - own.size()) +
                                    std::string(relative));
    }
    // A path that is whole already (a writer that found the file on no volume of a Mac keeps it so).
    if (stored.front() == '/')
        return standardizedPath(stored);
    if (volume != nullptr && volume->isOnline() && volume->url())
        return standardizedPath(volume->url()->string() + "/" + std::string(relative));
    // The start-up disk of a machine that gave it neither a name nor an identity, as this system's
    // writer records it: the library lists no such volume.
    if (raw.volumeName == "/")
        return standardizedPath("/" + std::string(relative));
    if (volume == nullptr)
        return std::nullopt;
    if (volume->hasUsableName())
        return standardizedPath("/Volumes/" + volume->name() + "/" + std::string(relative));
    return std::nullopt;
}

AssetRowReader::AssetRowReader(Database& db, const NewApplePhotosSchema& schema,
                               std::shared_ptr<const NewApplePhotosLibraryFolders> folders,
                               std::map<std::int64_t, std::string> sessions)
    : _db(db), _schema(schema), _folders(std::move(folders)), _sessions(std::move(sessions)),
      _extendedAttributes(db, extendedAttributesSQL()), _editedIPTC(db, editedIPTCSQL(schema)) {
    _hasExtendedAttributes = tableExists(db, "ZEXTENDEDATTRIBUTES");
    _hasEditedIPTC = tableExists(db, "ZEDITEDIPTCATTRIBUTES");
    // A managed file's path is the originals folder's, standardized, and two single components:
    // standardized once here rather than for every file.
    if (const std::string originals = _folders->originals.string(); !originals.empty() && originals[0] == '/')
        _originals = standardizedPath(originals);
}

const AssetColumns& AssetRowReader::columnsOf(std::optional<AssetColumns>& columns, const Row& row) {
    if (!columns)
        columns.emplace(row);
    return *columns;
}

std::shared_ptr<const NewApplePhotosAssetMetadata::ExtendedAttributes>
AssetRowReader::extendedAttributes(std::int64_t asset) {
    if (!_hasExtendedAttributes)
        return nullptr;
    using Record = NewApplePhotosAssetMetadata::ExtendedAttributes;
    std::shared_ptr<const Record> record;
    _extendedAttributes.forEachRow(asset, [&](const Row& row) {
        record = std::make_shared<const Record>(Record::fromRow(row));
        return false;
    });
    return record;
}

std::shared_ptr<const NewApplePhotosAssetMetadata::EditedIPTC>
AssetRowReader::editedIPTC(std::int64_t asset) {
    if (!_hasEditedIPTC)
        return nullptr;
    using Record = NewApplePhotosAssetMetadata::EditedIPTC;
    std::shared_ptr<const Record> record;
    _editedIPTC.forEachRow(asset, [&](const Row& row) {
        record = std::make_shared<const Record>(Record::fromRow(row));
        return false;
    });
    return record;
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
    const auto& columns = versionColumns(row);
    const auto dates = assetDates(row, columns, _zones);
    return std::make_shared<const NewApplePhotosAssetMetadata>(
        columns.required<std::optional<std::string>>(row, C::title),
        columns.required<std::optional<std::string>>(row, C::caption), captureDate, dates.originalDate,
        extendedAttributes(asset, known), editedIPTC(asset, known),
        columns.required<std::optional<std::int64_t>>(row, C::favorite) == 1, pixelWidth, pixelHeight,
        columns.required<std::optional<double>>(row, C::latitude),
        columns.required<std::optional<double>>(row, C::longitude));
}

void appendKeywordIds(Statement& statement, std::int64_t asset, std::vector<std::int64_t>& ids) {
    statement.forEachRow({asset}, [&](const Row& row) {
        if (row.hasColumn("keywordId"))
            if (const auto id = row.get<std::optional<std::int64_t>>("keywordId"))
                ids.push_back(*id);
    });
}

bool AssetRowReader::isLink(const std::string& path, const std::string* folder, const std::string& fileName) {
    struct stat status {};
    // A Mac volume path is asked after where this machine mounts that volume.
    if (PathMapping::volumeName(path)) {
        const auto local = PathMapping(*_folders->volumes).resolve(path);
        return ::lstat(local.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }
    if (folder != nullptr && _originals) {
        auto found = _managedFolders.find(*folder);
        if (found == _managedFolders.end() && _managedFolders.size() < kMostOpenFolders)
            found = _managedFolders
                        .emplace(*folder, FileDescriptor(::open(below(*_originals, *folder).c_str(),
                                                                O_PATH | O_DIRECTORY | O_CLOEXEC)))
                        .first;
        if (found != _managedFolders.end()) {
            // The folder is walked to once, as the path would be (following links on the way): a
            // folder that cannot be opened leaves its files unreadable through the path too.
            return found->second.isOpen() &&
                   ::fstatat(found->second.get(), fileName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISLNK(status.st_mode);
        }
    }
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::optional<AssetRowReader::Location> AssetRowReader::locate(const Row& row, const AssetColumns& columns,
                                                               const std::string& libraryName,
                                                               std::string_view kind, std::string& refusal) {
    const auto key = columns.optional<std::int64_t>(row, C::key);
    auto uuid = columns.optional<std::string>(row, C::uuid);
    auto fileName = columns.optional<std::string>(row, C::fileName);
    auto directory = columns.optional<std::string>(row, C::directory);
    const auto refuse = [&](std::string_view why) {
        const std::string shown = uuid ? *uuid : key ? std::to_string(*key) : std::string("?");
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
    // An asset the library keeps inside itself (saved as copied) is never read from a folder outside
    // it, whatever its folder column says: that would be any file of this machine.
    const bool isReference = isReferencedDirectory(*directory) &&
                             columns.optional<std::int64_t>(row, C::savedAssetType) != kSavedIntoLibrary;
    if (!isReference && !isSinglePathComponent(*directory))
        return refuse("its folder in the library is not one path component");
    Location location;
    location.key = *key;
    location.isReference = isReference;
    if (isReference) {
        location.path = standardizedPath(*directory + "/" + *fileName);
    } else {
        // Two single components below the standardized folder are what standardizing the whole
        // path gives.
        location.path =
            _originals
                ? below(below(*_originals, *directory), *fileName)
                : standardizedPath(joined(joined(_folders->originals.string(), *directory), *fileName));
    }
    // A file that is a link could name any file of this machine; Photos never makes one.
    if (isLink(location.path, isReference ? nullptr : &*directory, *fileName))
        return refuse("its file is a symbolic link");
    location.uuid = std::move(*uuid);
    location.directory = std::move(*directory);
    location.fileName = std::move(*fileName);
    return location;
}

std::optional<std::string> AssetRowReader::session(const Row& row, const AssetColumns& columns) const {
    const auto key = columns.optional<std::int64_t>(row, C::importSession);
    if (!key)
        return std::nullopt;
    const auto found = _sessions.find(*key);
    if (found == _sessions.end())
        return std::nullopt;
    return found->second;
}

AssetRowReader::ImageFormat AssetRowReader::imageFormat(const std::string& extension) {
    if (const auto found = _imageFormats.find(extension); found != _imageFormats.end())
        return found->second;
    const ImageFormat format{image_type::fromFileExtension(extension),
                             image_type::rawExtensions().count(lowercased(extension)) > 0};
    if (_imageFormats.size() < kMostKeptExtensions)
        _imageFormats.emplace(extension, format);
    return format;
}

VideoType AssetRowReader::videoFormat(const std::string& extension) {
    if (const auto found = _videoFormats.find(extension); found != _videoFormats.end())
        return found->second;
    const auto format = video_type::fromFileExtension(extension);
    if (_videoFormats.size() < kMostKeptExtensions)
        _videoFormats.emplace(extension, format);
    return format;
}

AssetRowReader::Result<NewApplePhotosMasterDefinition>
AssetRowReader::master(const Row& row, const std::string& libraryName) {
    Result<NewApplePhotosMasterDefinition> result;
    const auto& columns = columnsOf(_masterColumns, row);
    auto location = locate(row, columns, libraryName, "photo", result.refusal);
    if (!location)
        return result;
    auto master = std::make_shared<NewApplePhotosMasterDefinition>();
    master->folders = _folders;
    master->_uuid = std::move(location->uuid);
    master->modelId = location->key;
    master->name = columns.optional<std::string>(row, C::title);
    master->caption = columns.optional<std::string>(row, C::caption);
    // The stored path ends in the file name, so both answers come from its one extension.
    const auto format = imageFormat(extensionOf(location->fileName));
    master->_fileFormat = format.type;
    master->_originalFileName = photographersName(columns.optional<std::string>(row, C::originalFileName),
                                                  master->name, location->fileName);
    master->imageEnclosingFolderPath = std::move(location->directory);
    master->_fileIsReference = location->isReference;
    const auto dates = assetDates(row, columns, _zones);
    master->takeCaptureDate(dates.capture);
    master->importUuid = session(row, columns);
    if (const auto size = columns.optional<std::int64_t>(row, C::originalFileSize); size && *size >= 0)
        master->fileSize = static_cast<std::uint64_t>(*size);
    master->_masterPath = location->path;
    master->orientation =
        newApplePhotosOrientation(columns.optional<std::int64_t>(row, C::originalOrientation));
    master->_fileWidth = columns.optional<double>(row, C::originalWidth);
    master->_fileHeight = columns.optional<double>(row, C::originalHeight);
    master->metadata = std::make_shared<const NewApplePhotosAssetMetadata>(
        master->name, master->caption, dates.capture.date, dates.originalDate,
        extendedAttributes(location->key), editedIPTC(location->key),
        columns.optional<std::int64_t>(row, C::favorite) == 1, master->pixelWidth(), master->pixelHeight(),
        columns.optional<double>(row, C::latitude), columns.optional<double>(row, C::longitude));
    master->colorSpaceName = columns.optional<std::string>(row, C::originalColorSpace);
    master->_isTrulyRaw = format.isRaw;
    if (const auto* raw = pairedRaw(location->key, libraryName))
        pairWithRaw(*master, *location, *raw, libraryName);
    result.record = std::move(master);
    return result;
}

const PairedRawResource* AssetRowReader::pairedRaw(std::int64_t asset, const std::string& libraryName) {
    if (!_pairs) {
        try {
            _pairs = pairedRawResources(_db, _schema).value_or(std::map<std::int64_t, PairedRawResource>{});
        } catch (const std::exception& failure) {
            _pairs.emplace();
            _notices.push_back(fmt::format("The RAW files of the RAW+JPEG pairs of the Apple Photos library "
                                           "'{}' cannot be read ({}): each such photo is read as its JPEG "
                                           "alone.",
                                           libraryName, failure.what()));
        }
    }
    const auto found = _pairs->find(asset);
    return found == _pairs->end() ? nullptr : &found->second;
}

std::optional<std::string> AssetRowReader::managedRawFile(const Location& location, const std::string& folder,
                                                          const PairedRawResource& raw) {
    const auto dot = location.fileName.rfind('.');
    const std::string stem =
        dot == std::string::npos || dot == 0 ? location.fileName : location.fileName.substr(0, dot);
    const std::string base = _originals ? below(*_originals, folder)
                                        : standardizedPath(joined(_folders->originals.string(), folder));
    const auto lying = [&](const std::string& extension) -> std::optional<std::string> {
        for (const auto& written : {extension, upper(extension)}) {
            const std::string path = below(base, stem + "." + written);
            struct stat status {};
            if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
                return path;
        }
        return std::nullopt;
    };
    auto candidates = rawExtensionsOf(raw);
    // A type of one extension names the file, whether or not it is here (Photos writes extensions
    // in lower case).
    if (candidates.size() == 1)
        return lying(candidates.front()).value_or(below(base, stem + "." + candidates.front()));
    // Otherwise the file on disk tells: among the type's extensions, or any raw one.
    if (candidates.empty())
        for (const auto& [extension, maker] : image_type::rawExtensions())
            candidates.push_back(extension);
    for (const auto& extension : candidates)
        if (auto path = lying(extension))
            return path;
    return std::nullopt;
}

void AssetRowReader::pairWithRaw(NewApplePhotosMasterDefinition& master, const Location& location,
                                 const PairedRawResource& raw, const std::string& libraryName) {
    const auto notice = [&](std::string_view why) {
        _notices.push_back(fmt::format("The RAW file of the RAW+JPEG pair '{}' of the Apple Photos library "
                                       "'{}' is not read: {}. The photo is read as its JPEG alone.",
                                       master._originalFileName.value_or(master._uuid), libraryName, why));
    };
    std::optional<std::string> rawPath;
    if (raw.bookmarkPath) {
        const auto volume = raw.volume ? _volumes.find(*raw.volume) : _volumes.end();
        rawPath =
            bookmarkedRawPath(raw, location.path, volume == _volumes.end() ? nullptr : volume->second.get());
        if (!rawPath)
            return notice("its bookmark names no place this reader can find");
    } else if (!location.isReference && master.imageEnclosingFolderPath) {
        rawPath = managedRawFile(location, *master.imageEnclosingFolderPath, raw);
        if (!rawPath)
            return notice("its file is not in the library, and its type does not name it");
    } else {
        return notice("it has no bookmark");
    }
    // A link could name any file of this machine; Photos never makes one.
    if (isLink(*rawPath, nullptr, ""))
        return notice("its file is a symbolic link");

    const auto rawExtension = extensionOf(quor::fileName(rawPath).value_or(""));
    // Its name as the photographer knows it: the stem of the name the JPEG was imported under with the
    // raw file's extension, so that both files of the pair share one stem wherever they are written.
    // A referenced file keeps its own extension; a managed one (named by the asset's uuid in the
    // library) is written in capitals where the JPEG's name's extension is. Without such a name, the
    // raw file's own.
    std::string rawName = quor::fileName(rawPath).value_or("");
    if (master._originalFileName && !rawExtension.empty()) {
        const auto& original = *master._originalFileName;
        const auto dot = original.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 ? original : original.substr(0, dot);
        const std::string originalExtension = dot == std::string::npos ? "" : original.substr(dot + 1);
        const bool capitals = !originalExtension.empty() && originalExtension == upper(originalExtension);
        rawName = stem + "." +
                  (raw.bookmarkPath ? rawExtension
                   : capitals       ? upper(rawExtension)
                                    : lowercased(rawExtension));
    }
    if (!raw.showsRaw) {
        master._pairedFilePath = std::move(rawPath);
        master._pairedOriginalFileName = std::move(rawName);
        return;
    }
    // The photo shows the raw file: it is the master, the JPEG its pair.
    master._pairedFilePath = master._masterPath;
    master._pairedOriginalFileName = master._originalFileName;
    master._masterPath = std::move(rawPath);
    master._originalFileName = std::move(rawName);
    const auto format = imageFormat(rawExtension);
    master._fileFormat = format.type;
    master._isTrulyRaw = true;
    if (raw.dataLength && *raw.dataLength >= 0)
        master.fileSize = static_cast<std::uint64_t>(*raw.dataLength);
    else
        master.fileSize.reset();
    if (raw.width && raw.height && *raw.width > 0 && *raw.height > 0) {
        master._fileWidth = raw.width;
        master._fileHeight = raw.height;
    }
}

AssetRowReader::Result<NewApplePhotosVideoMasterDefinition>
AssetRowReader::video(const Row& row, const std::string& libraryName) {
    Result<NewApplePhotosVideoMasterDefinition> result;
    const auto& columns = columnsOf(_videoColumns, row);
    auto location = locate(row, columns, libraryName, "video", result.refusal);
    if (!location)
        return result;
    auto video = std::make_shared<NewApplePhotosVideoMasterDefinition>();
    video->folders = _folders;
    video->_uuid = std::move(location->uuid);
    video->modelId = location->key;
    video->_name = columns.optional<std::string>(row, C::title);
    video->caption = columns.optional<std::string>(row, C::caption);
    video->videoFormat = videoFormat(extensionOf(location->fileName));
    video->_originalFileName = photographersName(columns.optional<std::string>(row, C::originalFileName),
                                                 video->_name, location->fileName);
    video->imageEnclosingFolderPath = std::move(location->directory);
    video->_fileIsReference = location->isReference;
    const auto dates = assetDates(row, columns, _zones);
    video->takeCaptureDate(dates.capture);
    video->importUuid = session(row, columns);
    if (const auto size = columns.optional<std::int64_t>(row, C::originalFileSize); size && *size >= 0)
        video->_fileSize = static_cast<std::uint64_t>(*size);
    video->_videoPath = location->path;
    video->_duration = columns.optional<double>(row, C::duration);
    video->orientation =
        newApplePhotosOrientation(columns.optional<std::int64_t>(row, C::originalOrientation));
    // A video without additional attributes has no stored frame size: it is read without one.
    video->_fileWidth = columns.optional<double>(row, C::originalWidth);
    video->_fileHeight = columns.optional<double>(row, C::originalHeight);
    video->metadata = std::make_shared<const NewApplePhotosAssetMetadata>(
        video->_name, video->caption, dates.capture.date, dates.originalDate,
        extendedAttributes(location->key), editedIPTC(location->key),
        columns.optional<std::int64_t>(row, C::favorite) == 1, video->pixelWidth(), video->pixelHeight(),
        columns.optional<double>(row, C::latitude), columns.optional<double>(row, C::longitude));
    result.record = std::move(video);
    return result;
}

} // namespace quor::new_apple_photos_reader
