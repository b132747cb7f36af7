/*
 * Reads a legacy Photos library's database into masters, versions and import sessions. Loading
 * checks that the two photo tables exist and notes what a conversion leaves behind; the lists are
 * built later, on first demand. A build scans one statement, attaches each entry's notes, gathers
 * everything locally and publishes it under the state lock only if it succeeded, so a failed or
 * cancelled scan can be tried again. Versions need the finished master list, because raw + JPEG
 * pairs are joined there and the versions follow the member kept. Lookups are binary searches, so
 * the sort orders set at the end of each build must hold.
 */
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/ApplePhotosCatalogConstants.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/ReaderBase/DatabaseReaderMaker.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "core/Cancellation/HasCancellation.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "platform/PathMapping/PathMapping.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <span>

namespace quor {

namespace fs = std::filesystem;
using Q = ApplePhotosCatalogHelperConstants;

// Chooses the zone of a master's capture date. The master's own offset wins when it is a possible
// one: -14400.0 becomes -14400 seconds, four hours behind GMT. With no offset stored, the zone
// named by the joined version decides.
capture_dates::ReadCaptureDate legacy_photos::masterTakenAt(capture_dates::CaptureZones& zones, Date instant,
                                                            const std::optional<double>& masterOffset,
                                                            const std::optional<std::string>& versionZone) {
    if (!masterOffset)
        return zones.read(instant, versionZone);
    // An offset that no zone has cannot move the date, so the date stays the bare instant.
    if (!capture_dates::isZoneOfTheWorld(*masterOffset)) {
        auto read = capture_dates::readInstant(instant);
        // The unused offset is named only beside a date that could be read; without a date there
        // is nothing it would have applied to.
        if (read.date)
            read.unusedZone = capture_dates::zoneOffsetText(*masterOffset);
        return read;
    }
    return zones.readAt(instant, static_cast<std::int32_t>(std::lround(*masterOffset)));
}

namespace {

// A null token means the caller cannot cancel, so the work runs to its end.
bool cancelled(const CancellationRef& cancellation) {
    return cancellation && cancellation->isCancelled();
}

// The catalog's name is the package's file name without its extension.
std::string packageName(const fs::path& url) {
    std::string text = url.string();
    // Trailing slashes go first, because the stem of a path that ends in a slash is empty:
    // "/Pictures/Old.migratedphotolibrary/" gives "Old". The size test leaves a lone "/" as it is.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text).stem().string();
}

// SQLite types each value, not each column, so one column can hold 12 in one row and 12.5 in the
// next; both are numbers here. NULL, text and data are not, and give nothing.
std::optional<double> realOf(const DatabaseValue& value) {
    if (const auto* real = std::get_if<double>(&value.storage()))
        return *real;
    if (const auto* integer = std::get_if<std::int64_t>(&value.storage()))
        return static_cast<double>(*integer);
    return std::nullopt;
}

// The counterpart of realOf for whole numbers: a stored real loses its fraction, so 2.7 gives 2.
std::optional<std::int64_t> integerOf(const DatabaseValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value.storage()))
        return *integer;
    if (const auto* real = std::get_if<double>(&value.storage()))
        return static_cast<std::int64_t>(*real);
    return std::nullopt;
}

// Seconds since 2001-01-01 of a stored date (integer or real).
std::optional<Date> storedDate(const DatabaseValue& value) {
    // Infinite and NaN values are no dates. Dates made here become keys of an ordered map, where a
    // NaN would break the ordering.
    const auto seconds = realOf(value);
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    return Date::sinceReferenceDate(*seconds);
}

// A stored capture date (seconds since 2001) read by the date rule, as the instant it stores, and
// moved to the zone the library names for it ("GMT-0400", "America/Los_Angeles"), so that the photo
// keeps the photographer's wall-clock time: a version's in the zone it names, a master's in its own
// (`masterOffset`, legacy_photos::masterTakenAt); NULL is no date, and any other value that is no
// number is named as it is stored.
capture_dates::ReadCaptureDate capturedAt(capture_dates::CaptureZones& zones, const DatabaseValue& value,
                                          const std::optional<std::string>& zone,
                                          const std::optional<DatabaseValue>& masterOffset = std::nullopt) {
    capture_dates::ReadCaptureDate read;
    // NULL returns the empty reading, which is neither a date nor damage.
    if (std::holds_alternative<std::nullptr_t>(value.storage()))
        return read;
    const auto seconds = realOf(value);
    if (!seconds) {
        // A text is quoted in the damage note as it stands; data has no readable form and is noted
        // with an empty text.
        if (const auto* text = std::get_if<std::string>(&value.storage()))
            read.damaged = capture_dates::storedText(*text);
        else
            read.damaged = capture_dates::storedText("");
        return read;
    }
    // The outer optional tells masters from versions. A master always passes its offset column,
    // and if that column is NULL, realOf gives nothing and masterTakenAt falls back to the zone
    // name. A version passes no column at all and goes straight to its zone name.
    if (masterOffset)
        return legacy_photos::masterTakenAt(zones, Date::sinceReferenceDate(*seconds), realOf(*masterOffset),
                                            zone);
    return zones.read(Date::sinceReferenceDate(*seconds), zone);
}

// A path below a folder: relative, not empty, no "." or ".." component.
bool isContainedRelativePath(const std::string& path) {
    // An absolute path would ignore the folder it is meant to lie in, and an empty one names no
    // file.
    if (path.empty() || path.front() == '/')
        return false;
    // The components as a path names them: the texts between slashes.
    for (std::size_t start = 0; start <= path.size();) {
        // The last component ends at the end of the text, which is why the loop also runs when
        // start equals the size. Whole components are compared: "a/../b" is refused, while
        // "a..b/c" passes. Empty components, as in "a//b", pass too.
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view component(path.data() + start, end - start);
        if (component == ".." || component == ".")
            return false;
        start = end + 1;
    }
    return true;
}

// The folder a relative path names its file in, as its parent path reads (a 50,000-master library asks
// it of every master, where parsing each path as a path costs more than its row): "a/b" of "a/b/c.jpg",
// "a" of "a//c.jpg" and of "a/", nothing of "c.jpg".
std::string parentFolderText(const std::string& path) {
    // For "a//c.jpg" the last slash is at 2; stepping back over the slash at 1 leaves end at 1 and
    // the folder "a".
    const auto last = path.rfind('/');
    if (last == std::string::npos)
        return {};
    auto end = last;
    while (end > 0 && path[end - 1] == '/')
        --end;
    return path.substr(0, end);
}

// The extension of the path's file name without its dot, as the path reads it: "jpg" of "a/b.c.jpg",
// nothing of a name that has no dot after its first character (".jpg", "..", "a"), nor of "a/".
std::string extensionText(const std::string& path) {
    // Only the text after the last slash counts, so a dot in a folder name, as in "2016.05/photo",
    // makes no extension.
    const auto slash = path.rfind('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    if (name == "." || name == "..")
        return {};
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return std::string(name.substr(dot + 1));
}

// True for a text that can stand as exactly one path component; used for volume names before they
// are joined into a path.
bool isSingleName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The position of a column of the scans' own statements, found once per statement rather than once
// per row and value (the scans read a hundred thousand rows of twenty columns). Matched as a lookup
// by name matches: the first column of exactly that name, else the first whose name differs only in
// letter case (the library's own spelling of a column, "subType", names the result); a column the
// statement lacks fails as that lookup does.
int positionOf(const Row& row, std::string_view name) {
    // The exact spelling is looked for over all columns first, so a column that differs only in
    // case cannot hide a later exact match.
    for (int i = 0; i < row.count(); ++i)
        if (row.columnName(i) == name)
            return i;
    // Folds only the letters A to Z. The four-iterator std::equal also compares lengths, so a
    // column that merely begins with the name does not match.
    const auto sameLetters = [&](const std::string& column) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return std::equal(column.begin(), column.end(), name.begin(), name.end(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    };
    for (int i = 0; i < row.count(); ++i)
        if (sameLetters(row.columnName(i)))
            return i;
    (void)row.get<DatabaseValue>(name);
    // Reached only if the lookup above does not throw; that lookup is there to raise the same
    // error a read by name raises for an unknown column.
    return -1;
}

// The columns the masters scan reads, by position in its statement.
struct MasterColumns {
    // Must be built from a row of the masters statement, as the positions hold for that statement
    // alone. A column the statement lacks therefore fails at the first row. Where the statement
    // gives a name twice, as it does importGroupUuid, the first position is taken.
    explicit MasterColumns(const Row& row)
        : uuid(positionOf(row, "uuid")), modelId(positionOf(row, "modelId")),
          imagePath(positionOf(row, "imagePath")), fileIsReference(positionOf(row, "fileIsReference")),
          alternateMasterUuid(positionOf(row, "alternateMasterUuid")), name(positionOf(row, "name")),
          isTrulyRaw(positionOf(row, "isTrulyRaw")), UTI(positionOf(row, "UTI")),
          type(positionOf(row, "type")), subtype(positionOf(row, "subtype")),
          importGroupUuid(positionOf(row, "importGroupUuid")), imageDate(positionOf(row, "imageDate")),
          width(positionOf(row, "width")), height(positionOf(row, "height")),
          orientation(positionOf(row, "orientation")), fileSize(positionOf(row, "fileSize")),
          latitude(positionOf(row, "latitude")), longitude(positionOf(row, "longitude")),
          imageTimeZoneName(positionOf(row, "imageTimeZoneName")),
          imageTimeZoneOffsetSeconds(positionOf(row, "imageTimeZoneOffsetSeconds")) {}
    int uuid;
    int modelId;
    int imagePath;
    int fileIsReference;
    int alternateMasterUuid;
    int name;
    int isTrulyRaw;
    int UTI;
    int type;
    int subtype;
    int importGroupUuid;
    int imageDate;
    int width;
    int height;
    int orientation;
    int fileSize;
    int latitude;
    int longitude;
    int imageTimeZoneName;
    int imageTimeZoneOffsetSeconds;
};

// The columns the versions scan reads, by position in its statement.
struct VersionColumns {
    // As with MasterColumns, built from the first row of its own statement and used for all later
    // ones.
    explicit VersionColumns(const Row& row)
        : uuid(positionOf(row, "uuid")), masterUuid(positionOf(row, "masterUuid")),
          modelId(positionOf(row, "modelId")), masterId(positionOf(row, "masterId")),
          name(positionOf(row, "name")), versionNumber(positionOf(row, "versionNumber")),
          hasAdjustments(positionOf(row, "hasAdjustments")), masterWidth(positionOf(row, "masterWidth")),
          masterHeight(positionOf(row, "masterHeight")), orientation(positionOf(row, "orientation")),
          processedWidth(positionOf(row, "processedWidth")),
          processedHeight(positionOf(row, "processedHeight")), imageDate(positionOf(row, "imageDate")),
          exifLatitude(positionOf(row, "exifLatitude")), exifLongitude(positionOf(row, "exifLongitude")),
          isFavorite(positionOf(row, "isFavorite")), latitude(positionOf(row, "latitude")),
          longitude(positionOf(row, "longitude")), imageTimeZoneName(positionOf(row, "imageTimeZoneName")) {}
    int uuid;
    int masterUuid;
    int modelId;
    int masterId;
    int name;
    int versionNumber;
    int hasAdjustments;
    int masterWidth;
    int masterHeight;
    int orientation;
    int processedWidth;
    int processedHeight;
    int imageDate;
    int exifLatitude;
    int exifLongitude;
    int isFavorite;
    int latitude;
    int longitude;
    int imageTimeZoneName;
};

// A note's value read straight from its column, as a DatabaseValue of the row converts: a text only
// from a stored text; a real from a stored real or integer; an integer only from a stored integer; a
// date from a real or integer that is finite (seconds since 2001, like every date of the library).
std::optional<std::string_view> noteText(sqlite3_stmt* row, int column) {
    // The type is asked before the value is fetched, because SQLite's typed getters may convert
    // the value, after which its reported type is no longer defined.
    if (sqlite3_column_type(row, column) != SQLITE_TEXT)
        return std::nullopt;
    // The view points into SQLite's own buffer and lasts only until the statement steps or resets,
    // so the caller has to copy it before the next row.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(row, column)))
                : std::string_view();
}

// An integer note counts as a real, so a decimal written as 5 is read as 5.0. Text is not parsed:
// "5.0" stored as text gives nothing.
std::optional<double> noteReal(sqlite3_stmt* row, int column) {
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(row, column);
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_column_int64(row, column));
    default:
        return std::nullopt;
    }
}

// Stricter than integerOf: a stored real is not cut down to an integer but counts as a value of
// another kind.
std::optional<std::int64_t> noteInteger(sqlite3_stmt* row, int column) {
    if (sqlite3_column_type(row, column) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(row, column);
}

// Built on noteReal, so whole and fractional seconds both work, while infinite or NaN values give
// no date.
std::optional<Date> noteDate(sqlite3_stmt* row, int column) {
    const auto seconds = noteReal(row, column);
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    return Date::sinceReferenceDate(*seconds);
}

// The notes of one entry after another from a note statement: key = the atom's text, value by
// `read`; a later row of one key wins; a value of another kind removes the key. The statement is
// prepared once, when the first entry is read: a library that lacks the note table then fails at the
// same step as before the master or version row is read. The notes of the last entry read are kept
// until the next is read, in slots whose texts keep their room; keys and values are read in place
// from the row, not copied out of it first.
template <class T>
class NoteRows {
public:
    // Keeps a view of the SQL and a reference to the database. The SQL text must outlive the
    // object, which the static constants do, and the object must not leave the pool read that lent
    // the database.
    NoteRows(Database& db, std::string_view sql) : _db(db), _sql(sql) {}

    // Replaces the notes of the previous entry with those attached to modelId. The `read` argument
    // is one of the note functions above and decides which stored types count for T.
    template <class Read>
    void read(std::int64_t modelId, Read read) {
        // Only the count returns to zero; the slots and their strings stay allocated. After an
        // entry with three notes, one with a single note overwrites slot 0 and leaves slots 1 and
        // 2 unused.
        _count = 0;
        if (!_statement)
            _statement = _db.makeStatement(_sql);
        _statement->setArguments({modelId});
        // SQLite accepts new arguments only on a reset statement, so this run has to end with a
        // reset before the next entry binds its own number.
        StatementResetGuard reset(*_statement);
        const Row row(*_statement);
        sqlite3_stmt* handle = _statement->handle();
        while (_statement->step()) {
            // The positions are the same for every entry, so they are looked up on the first row
            // that is ever returned. An entry without notes never gets here and leaves them unset.
            if (_keyAt < 0) {
                _keyAt = positionOf(row, "string");
                _valueAt = positionOf(row, "value");
            }
            if (sqlite3_column_type(handle, _keyAt) == SQLITE_NULL)
                continue;
            // Any other value is the key's text, as SQLite converts it.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, _keyAt));
            // The byte count is asked after the text, since fetching the text may convert the
            // value and the count must be that of the converted form. The view stays valid while
            // the value column is read, as the statement does not step in between.
            const auto key =
                text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(handle, _keyAt)))
                     : std::string_view();
            if (const auto value = read(handle, _valueAt))
                set(key, *value);
            else
                erase(key);
        }
    }
    // Replaces the value of a known key or adds a slot. The versions scan also uses it to lay
    // column values over the notes. The linear search relies on an entry having few notes.
    template <class Value>
    void set(std::string_view key, const Value& value) {
        for (std::size_t i = 0; i < _count; ++i)
            if (_slots[i].first == key) {
                _slots[i].second = value;
                return;
            }
        // Grows only when every slot is in use, so after the richest entry has been read no
        // further slot is made.
        if (_count == _slots.size())
            _slots.emplace_back();
        // assign reuses the room of the string already in the slot, where building a new string
        // could allocate for each note.
        _slots[_count].first.assign(key);
        _slots[_count].second = value;
        ++_count;
    }
    // Does nothing for an unknown key.
    void erase(std::string_view key) {
        for (std::size_t i = 0; i < _count; ++i)
            if (_slots[i].first == key) {
                // Swapping with the last used slot closes the gap without shifting the others and
                // keeps both strings' memory for reuse. This is why the notes have no lasting
                // order.
                std::swap(_slots[i], _slots[_count - 1]);
                --_count;
                return;
            }
    }
    // The notes read, of distinct keys, in no particular order.
    std::span<const std::pair<std::string, T>> notes() const { return {_slots.data(), _count}; }

private:
    Database& _db;
    std::string_view _sql;
    // Stays null until the first read.
    std::unique_ptr<Statement> _statement;
    // -1 until a first row has told the column positions.
    int _keyAt = -1;
    int _valueAt = -1;
    std::vector<std::pair<std::string, T>> _slots;
    // The number of slots in use. Slots from this index on hold leftovers of earlier entries and
    // must not be read.
    std::size_t _count = 0;
};

// Sorts the list by uuid and keeps the last of each uuid, as a map keyed by uuid that each entry in
// turn replaces would.
template <class Entry>
void keepLastOfEachUuid(std::vector<Entry>& list, const auto& uuidOf) {
    // The sort has to be stable: among entries of one uuid it keeps row order, which is what makes
    // "the last" mean the last row.
    const auto before = [&](const Entry& a, const Entry& b) { return uuidOf(a) < uuidOf(b); };
    // The scans mostly give their rows in this order already.
    if (!std::is_sorted(list.begin(), list.end(), before))
        std::stable_sort(list.begin(), list.end(), before);
    // Compacts in place. `kept` is where the next survivor goes and never overtakes `run`. For A1,
    // B1, B2, C1 the survivors are A1, B2, C1, and the fourth place is cut off at the end.
    auto kept = list.begin();
    for (auto run = list.begin(); run != list.end();) {
        auto next = run + 1;
        while (next != list.end() && uuidOf(*next) == uuidOf(*run))
            ++next;
        // Skips moving an entry onto itself, which happens as long as no duplicate has been met.
        if (kept != next - 1)
            *kept = std::move(*(next - 1));
        ++kept;
        run = next;
    }
    list.erase(kept, list.end());
}

// In each master's run of versions (sorted by master), when none is a first version (number below 2),
// the lowest-numbered one stands for the master: the first of that number in row order.
void markStandInVersions(const std::vector<std::shared_ptr<ApplePhotosVersionDefinition>>& byMaster) {
    for (auto run = byMaster.begin(); run != byMaster.end();) {
        auto next = run;
        auto lowest = run;
        bool hasFirst = false;
        for (; next != byMaster.end() && (*next)->_masterUuid == (*run)->_masterUuid; ++next) {
            // A version stored without a number carries -1, which is below 2 and so counts as a
            // first version.
            hasFirst = hasFirst || (*next)->_versionNumber < 2;
            // The strict comparison keeps the earlier of two equal numbers.
            if ((*next)->_versionNumber < (*lowest)->_versionNumber)
                lowest = next;
        }
        if (!hasFirst)
            (*lowest)->_standsForMaster = true;
        run = next;
    }
}

// The media properties of a master, read from the library through `pool` when they are first
// decoded; nothing then once the reader's databases are closed.
std::shared_ptr<const ApplePhotosMediaPropertiesBlob>
mediaBlob(const std::shared_ptr<DatabasePool>& pool, std::int64_t masterModelId, std::int64_t atom) {
    // The closure holds the pool weakly, so a metadata record that outlives the reader does not
    // keep the database open. Only the two numbers are captured; no data is read while the lists
    // are built.
    return std::make_shared<const ApplePhotosMediaPropertiesBlob>(
        [weak = std::weak_ptr<DatabasePool>(pool), masterModelId, atom]() -> std::optional<Bytes> {
            const auto database = weak.lock();
            if (!database)
                return std::nullopt;
            std::optional<Bytes> bytes;
            try {
                database->read([&](Database& db) {
                    db.forEachRow(Q::_masters_mediaPropertyDataQuery, {masterModelId, atom},
                                  [&](const Row& row) {
                                      // The first row that holds data wins. This return leaves the
                                      // row callback only, so further rows are passed over, not an
                                      // error.
                                      if (bytes)
                                          return;
                                      auto value = row.get<DatabaseValue>(0);
                                      if (auto* data = std::get_if<Bytes>(&value.storage()))
                                          bytes = std::move(*data);
                                  });
                });
            } catch (const std::exception& failure) {
                // A failure costs this master its media properties and nothing else. It surfaces
                // long after the scan, when the record is first decoded, so it is logged instead
                // of thrown.
                QUOR_CATALOG_LOG(LogLevel::error, "mediaProperties",
                                 "The media properties of a master could not be read: {}", failure.what());
                return std::nullopt;
            }
            return bytes;
        });
}

// The row's location, each coordinate only where it is stored as a real number.
void takeLocation(ApplePhotosPhotoMetadata& metadata, const DatabaseValue& latitude,
                  const DatabaseValue& longitude) {
    // A coordinate stored as NULL, an integer or text leaves the field as it was. Latitude and
    // longitude are judged apart, so one can be set without the other.
    if (std::holds_alternative<double>(latitude.storage()))
        metadata.latitude = std::get<double>(latitude.storage());
    if (std::holds_alternative<double>(longitude.storage()))
        metadata.longitude = std::get<double>(longitude.storage());
}

std::string failureText(const std::exception& failure) {
    return failure.what();
}

} // namespace

// MARK: Creation and files

CatalogReaderMaker ApplePhotosCatalogHelper::maker() {
    return databaseReaderMaker<ApplePhotosCatalogHelper>("legacy Photos library");
}

ApplePhotosCatalogHelper::ApplePhotosCatalogHelper() = default;

// The base class goes first, and its refusal ends the set-up before a queue is made.
bool ApplePhotosCatalogHelper::init(const std::optional<fs::path>& url,
                                    const CatalogHelperConfiguration& configuration) {
    if (!GRDBDatabaseCatalogHelper::init(url, configuration))
        return false;
    // Without the queue progress is still reported, but on the thread that scans; see
    // reportBuildProgress.
    if (!configuration.contains(CatalogHelperConfigurationOption::skipProgressMonitoring))
        progressQueue = Q::makeProgressQueue();
    return true;
}

std::optional<fs::path> ApplePhotosCatalogHelper::mainDatabaseUrl() const {
    return catalogUrl / "database" / "photos.db";
}

// The write-ahead log SQLite keeps beside the database under the same name; changes not yet
// checkpointed are found only there.
std::optional<fs::path> ApplePhotosCatalogHelper::walDatabaseUrl() const {
    return catalogUrl / "database" / "photos.db-wal";
}

std::string ApplePhotosCatalogHelper::getCatalogName() const {
    return packageName(catalogUrl);
}

// Takes the state lock itself, so the code here calls it before taking that lock, as the end of
// ensureMasters does.
void ApplePhotosCatalogHelper::addReadIssue(std::string description) {
    std::lock_guard lock(_stateMutex);
    _readIssues.push_back(CatalogReadIssue{std::move(description)});
}

// Returns a copy, so a caller can go through the issues while others are still being added.
std::vector<CatalogReadIssue> ApplePhotosCatalogHelper::readIssues() const {
    return kept_reads::copyOf(_stateMutex, _readIssues);
}

// MARK: Load

bool ApplePhotosCatalogHelper::performLoad(CatalogLoadingHint hint) {
    // The base class opens the databases first. If it failed or left no pool there is nothing to
    // check, and its answer is passed on unchanged.
    const bool loaded = GRDBDatabaseCatalogHelper::performLoad(hint);
    const auto pool = dbQueue.load();
    if (!loaded || !pool)
        return loaded;
    // Without its masters or versions table the library has no photo to convert: a conversion that
    // went on would end "completed" with none of them.
    std::vector<std::string> missing;
    // RKMaster is asked before RKVersion, so it is the one named when both are missing.
    try {
        pool->read([&](Database& db) {
            for (const char* table : {"RKMaster", "RKVersion"})
                if (!db.fetchValue<std::int64_t>(
                        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                        {std::string(table)}))
                    missing.emplace_back(table);
        });
    } catch (const std::exception& failure) {
        // A database that cannot even list its tables stops the load with the cause, whereas
        // failures in the later, optional reads are logged and the load goes on.
        throw CatalogError::cannotLoad(formatLocalized(
            localized("ApplePhotos.Legacy.Error.UnreadableDatabase",
                      "The legacy Photos database cannot be read; the argument is the cause."),
            failureText(failure)));
    }
    // Thrown outside the try block; inside it, the handler above would catch this error and report
    // it as an unreadable database.
    if (!missing.empty())
        throw CatalogError::cannotLoad(formatLocalized(
            localized("ApplePhotos.Legacy.Error.MissingTable",
                      "The legacy Photos database lacks a table the photos are read from; the argument "
                      "names it."),
            missing.front()));
    noteWhatIsNotCarried(*pool);
    // The number under which the text 'mediaProperties' is stored; master data notes refer to it
    // as their key path. It differs between libraries, so it is looked up once here, before the
    // scans copy it into each master's lazy record. On failure the member keeps its earlier value.
    try {
        pool->read([&](Database& db) {
            if (auto atom = fetchIntValue(
                    db, "    SELECT modelId\n    FROM liStringAtom\n    WHERE string = 'mediaProperties'"))
                _mediaPropertiesAtomID = *atom;
        });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::error, "performLoad(withHint:)",
                         "The media-properties atom of {} cannot be read: {}", getCatalogName(),
                         failureText(failure));
    }
    // One cloud resource row is enough to mark the library as using iCloud. A library without the
    // table ends in the handler and leaves the flag unchanged.
    try {
        pool->read([&](Database& db) {
            if (auto count = fetchIntValue(db, "SELECT COUNT(*) from RKCloudResource"))
                _usesiCloud = *count > 0;
        });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::error, "performLoad(withHint:)",
                         "The cloud resources of {} cannot be read: {}", getCatalogName(),
                         failureText(failure));
    }
    return loaded;
}

// Adds one read issue for each kind of content that a conversion drops and the library really
// holds.
void ApplePhotosCatalogHelper::noteWhatIsNotCarried(DatabasePool& pool) {
    struct Kind {
        const char* key;
        const char* comment;
        std::string_view sql;
    };
    static const Kind kinds[] = {
        {"ApplePhotos.Legacy.NotCarried.Albums",
         "A conversion report row: the legacy Photos library's albums are not carried over; the argument "
         "is their number.",
         Q::_albums_countQuery},
        {"ApplePhotos.Legacy.NotCarried.People",
         "A conversion report row: the people named in the legacy Photos library are not carried over; "
         "the argument is their number.",
         Q::_people_countQuery},
        {"ApplePhotos.Legacy.NotCarried.Faces",
         "A conversion report row: the faces of the legacy Photos library are not carried over; the "
         "argument is their number.",
         Q::_faces_countQuery},
    };
    // Each kind has its own read and its own handler, so an older library that lacks one table
    // still has the other kinds counted.
    for (const auto& kind : kinds) {
        std::optional<std::int64_t> count;
        try {
            pool.read([&](Database& db) { count = fetchIntValue(db, kind.sql); });
        } catch (const std::exception& failure) {
            // A library without the table holds none of that kind.
            QUOR_CATALOG_LOG(LogLevel::info, "performLoad(withHint:)", "{} of {} cannot be counted: {}",
                             kind.key, getCatalogName(), failureText(failure));
        }
        // Zero and a failed count both stay silent. The number goes in twice: it chooses the
        // singular or plural wording and then fills the argument.
        if (count && *count > 0)
            addReadIssue(
                formatLocalized(localizedPlural(kind.key, *count, kind.comment), std::to_string(*count)));
    }
}

// MARK: Masters

std::optional<std::string> ApplePhotosCatalogHelper::masterFilePath(Database& db, std::int64_t modelId,
                                                                    const std::string& imagePath,
                                                                    bool isReference,
                                                                    const std::string& mastersFolder,
                                                                    std::string& refusal) const {
    // Checked before either kind of path is built, because the stored text is joined to a folder
    // or volume unchanged. `refusal` is filled exactly when nothing is returned, and the caller
    // puts it into its read issue.
    if (!isContainedRelativePath(imagePath)) {
        refusal = "its stored path \"" + imagePath + "\" leaves its folder";
        return std::nullopt;
    }
    // A relative path after the folder, as the path's "/" joins them.
    if (!isReference)
        return mastersFolder + "/" + imagePath;
    std::optional<std::string> volume;
    // Runs only for referenced masters, inside the open masters scan and on the same connection.
    // No matching row and a NULL name both leave `volume` empty.
    db.forEachRow(
        "SELECT vo.name FROM RKVolume vo WHERE vo.modelId = (SELECT ma.volumeId FROM RKMaster ma WHERE "
        "ma.modelId = ?)",
        {modelId}, [&](const Row& row) { volume = row.get<std::optional<std::string>>(0); });
    if (!volume) {
        // A reference without a volume names a file on the start-up disk.
        return "/" + imagePath;
    }
    // A name holding a slash, or "..", would make the joined path point somewhere other than below
    // one volume.
    if (!isSingleName(*volume)) {
        refusal = "its volume name \"" + *volume + "\" is no single name";
        return std::nullopt;
    }
    // For volume "Photos" and path "2016/a.jpg" the library means "/Volumes/Photos/2016/a.jpg", a
    // macOS path that the mapping turns into one for this machine.
    return PathMapping(*_volumeProvider).resolve("/Volumes/" + *volume + "/" + imagePath).string();
}

// Holds all results of one masters scan until it has succeeded. Nothing reaches the reader's
// members before that, so a cancelled scan leaves no half-filled list behind.
struct ApplePhotosCatalogHelper::MasterBuild {
    // In row order until the build ends.
    std::vector<std::shared_ptr<ApplePhotosMasterDefinition>> masters;
    // Import group uuid to the uuids of its masters, in row order.
    std::map<std::string, std::vector<std::string>> importMasters;
    // The uuids of masters left out because their path was refused.
    std::set<std::string> refused;
    // Kept back until the scan is complete; otherwise a cancelled scan and its repetition would
    // report the same master twice.
    std::vector<std::string> issues;
    // The lowest visible version number of each master that has a visible version, by modelId.
    std::map<std::int64_t, std::int64_t> firstVisibleVersion;
    // The pair members that are not listed, each with its listed partner's uuid.
    std::map<std::string, std::string, std::less<>> paired;
};

namespace {

// Joins each raw + JPEG pair of the listed masters (sorted by uuid) into one master; answers the
// members left out, each with its listed partner. Only two listed masters that name each other are a
// pair. The member kept is the one whose visible versions the photo shows: the one with the
// lower-numbered visible version, else (both or neither having one) the raw file.
std::map<std::string, std::string, std::less<>>
joinPairs(std::vector<std::shared_ptr<ApplePhotosMasterDefinition>>& masters,
          const std::map<std::int64_t, std::int64_t>& firstVisibleVersion) {
    // Binary search by uuid, which is why the list must be sorted, and why members are removed
    // only after the loop.
    const auto find = [&](std::string_view uuid) -> ApplePhotosMasterDefinition* {
        const auto found =
            std::lower_bound(masters.begin(), masters.end(), uuid,
                             [](const auto& master, std::string_view key) { return master->_uuid < key; });
        return found != masters.end() && (*found)->_uuid == uuid ? found->get() : nullptr;
    };
    // A master without a visible version ranks behind every master that has one.
    const auto rank = [&](const ApplePhotosMasterDefinition& master) {
        const auto found = firstVisibleVersion.find(master._modelId);
        return found == firstVisibleVersion.end() ? std::numeric_limits<std::int64_t>::max() : found->second;
    };
    std::map<std::string, std::string, std::less<>> paired;
    for (const auto& master : masters) {
        const auto& alternate = master->_alternateMasterUuid;
        // Passes over masters without a partner, masters that name themselves, and pairs already
        // joined when their other member came up.
        if (!alternate || *alternate == master->_uuid || paired.count(master->_uuid) > 0 ||
            paired.count(*alternate) > 0)
            continue;
        ApplePhotosMasterDefinition* other = find(*alternate);
        if (!other || other->_alternateMasterUuid != master->_uuid)
            continue;
        ApplePhotosMasterDefinition* kept = master.get();
        const auto mine = rank(*kept);
        const auto theirs = rank(*other);
        // Visible versions 1 for the JPEG and 2 for the raw file keep the JPEG; 1 and 1 keep the
        // raw file. If the ranks are equal and the raw flags do not decide, the member that sorts
        // first by uuid stays.
        if (theirs < mine || (theirs == mine && other->_isTrulyRaw && !kept->_isTrulyRaw))
            std::swap(kept, other);
        // The kept master carries the other file's path and size, so the second file is not lost
        // when its own entry is removed.
        kept->_alternateMasterPath = other->_masterPath;
        kept->_alternateMasterFileSize = other->_fileSize;
        paired.emplace(other->_uuid, kept->_uuid);
    }
    // Removed in one pass at the end, as erasing inside the loop would invalidate its iteration.
    if (!paired.empty())
        std::erase_if(masters, [&](const auto& master) { return paired.count(master->_uuid) > 0; });
    return paired;
}

} // namespace

// Ends a failed build with the same text in the log and in the read issues, so the user learns why
// a list is missing.
void ApplePhotosCatalogHelper::noteBuildFailure(std::string_view list, std::string_view operation,
                                                const std::exception& failure) {
    const auto message = "The following error was thrown when building the list of " + std::string(list) +
                         " in catalog " + getCatalogName() + ": " + failureText(failure);
    QUOR_CATALOG_LOG(LogLevel::error, operation, "{}", message);
    addReadIssue(message);
}

// With `start` set, a new Progress of `total` units is installed and `count` is ignored; otherwise
// `count` is reported and `total` ignored.
void ApplePhotosCatalogHelper::reportBuildProgress(ProgressScope scope, std::int64_t total,
                                                   std::int64_t count, bool start) {
    const auto work = [&] {
        if (start) {
            setProgress(scope, std::make_shared<Progress>(total));
            reportProgress(scope);
        } else {
            updateProgress(scope, count);
        }
    };
    // sync waits for the work, so the references the lambda captured stay valid, and the reports
    // of one scan arrive in order.
    if (progressQueue)
        progressQueue->sync(work);
    else
        work();
}

// Builds the master list once. True means a list is kept, possibly an empty one; false means the
// scan failed or was cancelled, nothing is kept and the next call scans again.
bool ApplePhotosCatalogHelper::ensureMasters(const CancellationRef& cancellation) {
    // Held for the whole build, so a second caller waits and then finds the finished list. The
    // state lock is taken only for short moments, which keeps other readers of the state from
    // waiting for the scan.
    std::lock_guard build(_buildMutex);
    if (kept_reads::isKept(_stateMutex, _masters))
        return true;
    const auto pool = dbQueue.load();
    // With no open database the empty list is kept like a real result, so later calls return at
    // once.
    if (!pool) {
        std::lock_guard lock(_stateMutex);
        _masters.emplace();
        _importMasterMap.emplace();
        return true;
    }
    MasterBuild result;
    bool wasCancelled = false;
    // Read once, so all masters of a scan use the same key number.
    const auto atom = _mediaPropertiesAtomID.load();
    try {
        pool->read([&](Database& db) {
            const auto total = fetchIntValue(db, Q::_masters_simpleCountQuery).value_or(0);
            // The total serves the progress display only; if the count is missing it is 0 and the
            // scan runs all the same.
            reportBuildProgress(ProgressScope::masterScanning, total, 0, true);
            std::int64_t built = 0;
            // Filled from the first row, since the column positions are known only once the
            // statement has one.
            std::optional<MasterColumns> at;
            // One statement per kind of note, reused for every master, instead of preparing two
            // new ones per row.
            NoteRows<std::string> texts(db, Q::_masters_propertyStringQuery);
            NoteRows<std::int64_t> integers(db, Q::_masters_propertyIntegerQuery);
            capture_dates::CaptureZones zones;
            const std::string mastersFolder = mastersFolderUrl().string();
            db.forEachRow(Q::_masters_photoQuery, {}, [&](const Row& row) -> bool {
                // Returning false ends the scan; the flag tells a cancelled scan from one that ran
                // out of rows.
                if (cancelled(cancellation)) {
                    wasCancelled = true;
                    return false;
                }
                if (!at)
                    at.emplace(row);
                auto uuid = row.get<std::optional<std::string>>(at->uuid);
                const auto modelId = row.get<std::optional<std::int64_t>>(at->modelId);
                const auto imagePath = row.get<std::optional<std::string>>(at->imagePath);
                // Any of the three missing leaves an entry that could not be looked up, joined to
                // its notes or copied. The scan goes on with the next row.
                if (!uuid || !modelId || !imagePath) {
                    result.issues.push_back("A master of " + getCatalogName() +
                                            " lacks its uuid, number or path and is left out.");
                    return true;
                }
                auto master = std::make_shared<ApplePhotosMasterDefinition>();
                master->_modelId = *modelId;
                master->_fileIsReference = row.get<bool>(at->fileIsReference);
                std::string refusal;
                auto path = masterFilePath(db, *modelId, *imagePath, master->_fileIsReference, mastersFolder,
                                           refusal);
                if (!path) {
                    // The uuid is still needed here, so it is moved into the master only after
                    // this branch.
                    result.refused.insert(*uuid);
                    result.issues.push_back("The master " + *uuid + " of " + getCatalogName() +
                                            " is left out: " + refusal + ".");
                    return true;
                }
                master->_uuid = std::move(*uuid);
                // Held by shared pointer, so the versions can share the text instead of each
                // storing the path again.
                master->_masterPath = std::make_shared<const std::string>(std::move(*path));
                master->_alternateMasterUuid = row.get<std::optional<std::string>>(at->alternateMasterUuid);
                master->_originalVersionUuid = std::nullopt;
                master->_name = row.get<std::optional<std::string>>(at->name);
                master->_imagePath = imagePath;
                master->_imageEnclosingFolderPath = parentFolderText(*imagePath);
                master->_isTrulyRaw = row.get<bool>(at->isTrulyRaw);
                // The file extension decides the format. The library's raw flag helps only when
                // the extension is unknown, so a flagged "a.jpg" keeps the format of its
                // extension.
                master->_fileFormat = image_type::fromFileExtension(extensionText(*imagePath));
                if (master->_fileFormat == ImageType::Unknown && master->_isTrulyRaw)
                    master->_fileFormat = ImageType::RAW;
                master->_UTI = row.get<std::optional<std::string>>(at->UTI);
                // Type and subtype come from the outer-joined version, so they are absent for a
                // master without one.
                master->_type = integerOf(row.get<DatabaseValue>(at->type));
                master->_subtype = integerOf(row.get<DatabaseValue>(at->subtype));
                master->_importUuid = row.get<std::optional<std::string>>(at->importGroupUuid);
                // The zone name is the joined version's and the offset the master's own; the
                // offset is preferred.
                master->takeCaptureDate(capturedAt(zones, row.get<DatabaseValue>(at->imageDate),
                                                   row.get<std::optional<std::string>>(at->imageTimeZoneName),
                                                   row.get<DatabaseValue>(at->imageTimeZoneOffsetSeconds)));
                // NULL leaves the width absent instead of 0, so an unknown size can be told from a
                // stored one.
                if (const auto width = row.get<std::optional<std::int64_t>>(at->width))
                    master->_fileWidth = static_cast<double>(*width);
                if (const auto height = row.get<std::optional<std::int64_t>>(at->height))
                    master->_fileHeight = static_cast<double>(*height);
                master->_orientation =
                    applePhotosOrientation(row.get<std::optional<std::int64_t>>(at->orientation));
                // A negative size is treated as unknown; converted to unsigned, -1 would become an
                // enormous file size.
                if (const auto size = row.get<std::optional<std::int64_t>>(at->fileSize); size && *size >= 0)
                    master->_fileSize = static_cast<std::uint64_t>(*size);

                auto metadata = std::make_shared<ApplePhotosPhotoMetadata>();
                // Each record is built from the notes right after they are read, because the next
                // master's read overwrites the same slots.
                texts.read(*modelId, noteText);
                metadata->stringData = ApplePhotosTextNotes(texts.notes());
                integers.read(*modelId, noteInteger);
                metadata->integerData = ApplePhotosNumberNotes<std::int64_t>(integers.notes());
                // Only the recipe for reading the blob is stored. The blob is fetched when the
                // record is first decoded, which keeps the scan from loading one for every master.
                metadata->_mediaPropertiesAsBinary = mediaBlob(pool, *modelId, atom);
                takeLocation(*metadata, row.get<DatabaseValue>(at->latitude),
                             row.get<DatabaseValue>(at->longitude));
                master->_metadata = std::move(metadata);

                // Filed under its session before the master is moved into the list; after that
                // move the pointer is empty.
                if (master->_importUuid)
                    result.importMasters[*master->_importUuid].push_back(master->_uuid);
                result.masters.push_back(std::move(master));
                ++built;
                reportBuildProgress(ProgressScope::masterScanning, total, built, false);
                return true;
            });
            // The partner figures would be thrown away with everything else.
            if (wasCancelled)
                return;
            // Which member of a pair holds the visible versions. Without the figures (a failed read)
            // a pair keeps its raw file.
            try {
                db.forEachRow(Q::_versions_firstVisibleQuery, {}, [&](const Row& row) {
                    const auto masterId = row.get<std::optional<std::int64_t>>("masterId");
                    const auto first = row.get<std::optional<std::int64_t>>("firstVersion");
                    if (masterId && first)
                        result.firstVisibleVersion[*masterId] = *first;
                });
            } catch (const std::exception& failure) {
                // Dropped as a whole: with figures for only some masters, a pair could be decided
                // by which member happened to be read before the failure.
                result.firstVisibleVersion.clear();
                QUOR_CATALOG_LOG(LogLevel::error, "masters(with:filter:)",
                                 "The versions of the raw + JPEG pairs of {} cannot be read: {}",
                                 getCatalogName(), failureText(failure));
            }
        });
    } catch (const std::exception& failure) {
        noteBuildFailure("masters", "masters(with:filter:)", failure);
        return false;
    }
    if (wasCancelled)
        return false;
    // Reported before the state lock is taken below, since addReadIssue takes it as well.
    for (auto& issue : result.issues)
        addReadIssue(std::move(issue));
    // Also puts the list in uuid order, which joinPairs and listedMaster search by; it has to come
    // before both.
    keepLastOfEachUuid(result.masters,
                       [](const auto& master) -> const std::string& { return master->_uuid; });
    result.paired = joinPairs(result.masters, result.firstVisibleVersion);
    // The member left out also leaves its session's list, so a pair counts as one photo there too.
    if (!result.paired.empty())
        for (auto& [session, uuids] : result.importMasters)
            std::erase_if(uuids, [&](const std::string& uuid) { return result.paired.count(uuid) > 0; });
    result.masters.shrink_to_fit();
    // All four results change under one lock, so no reader sees the new list beside an old pairing
    // or session map.
    std::lock_guard lock(_stateMutex);
    _masters = std::move(result.masters);
    _importMasterMap = std::move(result.importMasters);
    _refusedMasters = std::move(result.refused);
    _pairedMasters = std::move(result.paired);
    return true;
}

// Finds a master in the kept list, or null. The list must exist already, as the optional is not
// checked, so callers go through ensureMasters first or test it. The pointer refers into the list
// and does not own the master.
const std::shared_ptr<ApplePhotosMasterDefinition>*
ApplePhotosCatalogHelper::listedMaster(std::string_view uuid) const {
    const auto found =
        std::lower_bound(_masters->begin(), _masters->end(), uuid,
                         [](const auto& master, std::string_view key) { return master->_uuid < key; });
    return found != _masters->end() && (*found)->_uuid == uuid ? &*found : nullptr;
}

// An empty set stands both for a library without masters and for a failed scan.
std::set<std::string> ApplePhotosCatalogHelper::masterIds() {
    std::set<std::string> ids;
    if (!ensureMasters(nullptr))
        return ids;
    std::lock_guard lock(_stateMutex);
    // The list is in uuid order, so the hint at the end makes each insertion constant time.
    for (const auto& master : *_masters)
        ids.insert(ids.end(), master->_uuid);
    return ids;
}

HasMasters::Masters ApplePhotosCatalogHelper::masters(const CancellationRef& cancellation) {
    return masters(cancellation, std::nullopt);
}

// An empty set restricts nothing, just like no set: a caller that wants no masters must not ask
// with an empty set.
HasMasters::Masters
ApplePhotosCatalogHelper::masters(const CancellationRef& cancellation,
                                  const std::optional<std::set<std::string>>& restrictedTo) {
    Masters result;
    if (!ensureMasters(cancellation) || cancelled(cancellation))
        return result;
    std::lock_guard lock(_stateMutex);
    // Room for the whole list is reserved only if the whole list is returned.
    if (!restrictedTo || restrictedTo->empty())
        result.reserve(_masters->size());
    for (const auto& master : *_masters) {
        if (!restrictedTo || restrictedTo->empty() || restrictedTo->count(master->_uuid) > 0)
            result.push_back(master);
    }
    return result;
}

// Null for an unknown uuid, a refused master or a pair member that was joined into its partner,
// and also after a failed scan.
std::shared_ptr<MasterDefinition> ApplePhotosCatalogHelper::master(const std::string& uuid) {
    if (!ensureMasters(nullptr))
        return nullptr;
    std::lock_guard lock(_stateMutex);
    const auto* found = listedMaster(uuid);
    return found ? *found : nullptr;
}

// Sums the bytes to copy, split by whether the library holds the file or only refers to it. A pair
// goes wholly by its kept member's flag: 25,000,000 raw and 5,000,000 JPEG add 30,000,000 to one
// side. Unknown sizes add 0.
FilesSize ApplePhotosCatalogHelper::masterFilesSize() {
    FilesSize sizes;
    if (!ensureMasters(nullptr))
        return sizes;
    std::lock_guard lock(_stateMutex);
    for (const auto& master : *_masters) {
        // Both files of a pair are copied.
        const auto size = static_cast<std::int64_t>(master->_fileSize.value_or(0) +
                                                    master->_alternateMasterFileSize.value_or(0));
        (master->_fileIsReference ? sizes.referencedBytes : sizes.managedBytes) += size;
    }
    return sizes;
}

// Finds the smallest set of folders that together hold the listed masters. A failed scan gives an
// empty list, not an absent one.
std::optional<std::vector<std::string>> ApplePhotosCatalogHelper::masterRootFolderPaths() {
    std::vector<std::string> roots;
    if (!ensureMasters(nullptr))
        return roots;
    std::set<std::string> folders;
    bool managed = false;
    {
        std::lock_guard lock(_stateMutex);
        for (const auto& master : *_masters) {
            // Managed masters all lie below the library's masters folder, so one flag replaces
            // collecting each of their subfolders.
            if (!master->_fileIsReference) {
                managed = true;
                continue;
            }
            if (!master->_masterPath)
                continue;
            const auto folder = fs::path(*master->_masterPath).parent_path().string();
            if (!folder.empty())
                folders.insert(folder);
        }
    }
    // Goes into the same set, so it is sorted and merged like the others.
    if (managed)
        folders.insert(mastersFolderUrl().string());
    // Sorted, a folder inside another follows it (with "/" after the shared part): it joins that root.
    for (const auto& folder : folders) {
        // All roots are tested, not just the last: "/a b" sorts between "/a" and "/a/b", since a
        // space comes before a slash. The slash after the shared part keeps "/ab" from counting as
        // inside "/a".
        const bool inside = std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
            return root == "/" || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                                   folder[root.size()] == '/');
        });
        if (!inside)
            roots.push_back(folder);
    }
    return roots;
}

// MARK: Versions

bool ApplePhotosCatalogHelper::ensureVersions(const CancellationRef& cancellation) {
    // ensureMasters takes this mutex again further down on the same thread, so it has to stay one
    // that can be locked recursively.
    std::lock_guard build(_buildMutex);
    if (kept_reads::isKept(_stateMutex, _versionsByMaster))
        return true;
    const auto pool = dbQueue.load();
    // As for masters, a closed database leaves a kept, empty result; the index is cleared with it
    // because its entries are positions in that list.
    if (!pool) {
        std::lock_guard lock(_stateMutex);
        _versionsByMaster.emplace();
        _versionsByUuid.clear();
        return true;
    }
    // The versions share their master's record of the media properties and its path; the master list
    // is never replaced once built.
    if (!ensureMasters(cancellation))
        return false;
    // In row order until the build ends.
    std::vector<std::shared_ptr<ApplePhotosVersionDefinition>> result;
    bool wasCancelled = false;
    const auto atom = _mediaPropertiesAtomID.load();
    try {
        pool->read([&](Database& db) {
            const auto total = fetchIntValue(db, Q::_versions_countQuery).value_or(0);
            reportBuildProgress(ProgressScope::versionScanning, total, 0, true);
            // Whether each master is raw: the version's subType is a number in real libraries, so the
            // master's own flag tells.
            std::vector<std::pair<std::int64_t, bool>> rawMasters;
            // Reads all masters, including those in the trash, since versions of unlisted masters
            // are built too.
            db.forEachRow("SELECT ma.modelId, ma.isTrulyRaw FROM RKMaster ma", {}, [&](const Row& row) {
                rawMasters.emplace_back(row.get<std::int64_t>(0), row.get<bool>(1));
            });
            // Sorted for the binary search below; stable, so that rows of one number keep their
            // order and the last of them stays last.
            std::stable_sort(rawMasters.begin(), rawMasters.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // A master's flag; the last row's of a number that several rows give.
            const auto isRawMaster = [&](std::int64_t masterId) {
                // With numbers 3, 5, 5, asking for 5 lands one past the second 5, and the entry
                // before it is the last of that number. Asking for 4 finds 3 before it, which does
                // not match, so the answer is false.
                const auto after =
                    std::upper_bound(rawMasters.begin(), rawMasters.end(), masterId,
                                     [](std::int64_t id, const auto& entry) { return id < entry.first; });
                return after != rawMasters.begin() && std::prev(after)->first == masterId &&
                       std::prev(after)->second;
            };
            std::int64_t read = 0;
            std::optional<VersionColumns> at;
            NoteRows<std::string> texts(db, Q::_versions_propertyStringQuery);
            NoteRows<double> decimals(db, Q::_versions_propertyDecimalQuery);
            NoteRows<std::int64_t> integers(db, Q::_versions_propertyIntegerQuery);
            NoteRows<Date> dates(db, Q::_versions_propertyDateQuery);
            capture_dates::CaptureZones zones;
            // Versions come master by master: the last master found is asked first.
            const std::shared_ptr<ApplePhotosMasterDefinition>* lastMaster = nullptr;
            db.forEachRow(Q::_versions_photoQuery, {}, [&](const Row& row) -> bool {
                if (cancelled(cancellation)) {
                    wasCancelled = true;
                    return false;
                }
                if (!at)
                    at.emplace(row);
                auto uuid = row.get<std::optional<std::string>>(at->uuid);
                auto masterUuid = row.get<std::optional<std::string>>(at->masterUuid);
                const auto modelId = row.get<std::optional<std::int64_t>>(at->modelId);
                const auto masterId = row.get<std::optional<std::int64_t>>(at->masterId);
                // Without these four values a version cannot be tied to its master or its notes;
                // it is passed over and the scan goes on.
                if (!uuid || !masterUuid || !modelId || !masterId)
                    return true;
                // A version of a pair's unlisted member is a version of the listed one.
                bool ofPartner = false;
                if (const auto partner = _pairedMasters.find(*masterUuid); partner != _pairedMasters.end()) {
                    *masterUuid = partner->second;
                    ofPartner = true;
                }
                // Both texts are moved into the version, so later steps read them from there.
                auto version =
                    std::make_shared<ApplePhotosVersionDefinition>(std::move(*uuid), std::move(*masterUuid));
                // The flag of the master row this version was made from; for a version of a joined
                // pair it is replaced below by the listed member's flag.
                version->_hasRawMaster = isRawMaster(*masterId);
                version->_versionName = row.get<std::optional<std::string>>(at->name);
                // -1 marks a missing number. markStandInVersions takes it for a first version, as
                // it is below 2.
                version->_versionNumber =
                    row.get<std::optional<std::int64_t>>(at->versionNumber).value_or(-1);
                // The library stores one flag, so having adjustments and having them enabled are
                // the same here.
                version->_hasAdjustments = row.get<bool>(at->hasAdjustments);
                version->_hasEnabledAdjustments = version->_hasAdjustments;
                const auto masterWidth = row.get<std::optional<std::int64_t>>(at->masterWidth);
                const auto masterHeight = row.get<std::optional<std::int64_t>>(at->masterHeight);
                if (masterWidth)
                    version->_masterFileWidth = static_cast<double>(*masterWidth);
                if (masterHeight)
                    version->_masterFileHeight = static_cast<double>(*masterHeight);
                // The stored orientation is recorded as the master's, while the version itself is
                // given TopLeft, the EXIF value for an image that needs no turning.
                version->_masterOrientationCode = applePhotosOrientationCode(
                    applePhotosOrientation(row.get<std::optional<std::int64_t>>(at->orientation)));
                version->_pixelWidth = realOf(row.get<DatabaseValue>(at->processedWidth));
                version->_pixelHeight = realOf(row.get<DatabaseValue>(at->processedHeight));
                version->_orientationCode = applePhotosOrientationCode(EXIFOrientation::TopLeft);
                // No offset is passed, so the date is read in the zone the version itself names.
                version->takeCaptureDate(
                    capturedAt(zones, row.get<DatabaseValue>(at->imageDate),
                               row.get<std::optional<std::string>>(at->imageTimeZoneName)));

                auto metadata = std::make_shared<ApplePhotosPhotoMetadata>();
                // All four kinds are read before any column value is laid over them below; in the
                // other order the reads would discard those values.
                texts.read(*modelId, noteText);
                decimals.read(*modelId, noteReal);
                integers.read(*modelId, noteInteger);
                // Date notes hold seconds since 2001, like every date of the library.
                dates.read(*modelId, noteDate);
                // Only a change of master costs a search. The uuid compared is the one after a
                // pair was redirected, so both members' versions find the listed master.
                if (!lastMaster || (*lastMaster)->_uuid != version->_masterUuid)
                    lastMaster = listedMaster(version->_masterUuid);
                if (lastMaster) {
                    // Master and versions share one record of the media properties instead of each
                    // keeping its own.
                    metadata->_mediaPropertiesAsBinary = (*lastMaster)->_metadata->_mediaPropertiesAsBinary;
                    version->_masterPath = (*lastMaster)->_masterPath;
                    if (ofPartner)
                        version->_hasRawMaster = (*lastMaster)->_isTrulyRaw;
                } else {
                    // A master in the trash (or refused): its versions are kept for versionsMap() only.
                    metadata->_mediaPropertiesAsBinary = mediaBlob(pool, *masterId, atom);
                }
                // An empty name is no title.
                if (version->_versionName && !version->_versionName->empty())
                    texts.set(kCGImagePropertyIPTCObjectName, *version->_versionName);
                else
                    texts.erase(kCGImagePropertyIPTCObjectName);
                // The column is the only source for these two keys: a real value replaces a note
                // of that name, and any other value removes it.
                const auto setDecimal = [&](const char* key, const DatabaseValue& value) {
                    if (std::holds_alternative<double>(value.storage()))
                        decimals.set(key, std::get<double>(value.storage()));
                    else
                        decimals.erase(key);
                };
                setDecimal("exifLatitude", row.get<DatabaseValue>(at->exifLatitude));
                setDecimal("exifLongitude", row.get<DatabaseValue>(at->exifLongitude));
                const bool favorite = row.get<bool>(at->isFavorite);
                // The favourite mark is the one thing that sets the flag here; it is also kept as
                // such in the metadata.
                version->_flagStatus = favorite ? PhotoStatusFlag::picked : PhotoStatusFlag::none;
                takeLocation(*metadata, row.get<DatabaseValue>(at->latitude),
                             row.get<DatabaseValue>(at->longitude));
                // Taken only now, so the title and the EXIF coordinates set above are part of the
                // records.
                metadata->stringData = ApplePhotosTextNotes(texts.notes());
                metadata->decimalData = ApplePhotosNumberNotes<double>(decimals.notes());
                metadata->integerData = ApplePhotosNumberNotes<std::int64_t>(integers.notes());
                metadata->dateData = ApplePhotosNumberNotes<Date>(dates.notes());
                metadata->favorite = favorite;
                version->_metadata = std::move(metadata);
                result.push_back(std::move(version));
                ++read;
                reportBuildProgress(ProgressScope::versionScanning, total, read, false);
                return true;
            });
        });
    } catch (const std::exception& failure) {
        // Leaves the versions unkept, so a later call scans again; the master list built before
        // stays.
        noteBuildFailure("versions", "versionsMap()", failure);
        return false;
    }
    if (wasCancelled)
        return false;
    const auto byMaster = [](const auto& a, const auto& b) { return a->_masterUuid < b->_masterUuid; };
    if (!std::is_sorted(result.begin(), result.end(), byMaster))
        std::stable_sort(result.begin(), result.end(), byMaster);
    result.shrink_to_fit();
    // Positions in `result` in uuid order: a second way to search the same list without a second
    // list of pointers. `result` must not be reordered from here on.
    std::vector<std::uint32_t> byUuid;
    {
        // The lock covers the searches in the master list and ends with this block, so that it can
        // be taken again for publishing.
        std::lock_guard lock(_stateMutex);
        bool listed = false;
        for (std::size_t i = 0; i < result.size(); ++i) {
            // Versions of one master are neighbours, so the master is looked up once per run. For
            // masters A, A, B with B in the trash, positions 0 and 1 enter the index and 2 does
            // not.
            if (i == 0 || result[i]->_masterUuid != result[i - 1]->_masterUuid)
                listed = listedMaster(result[i]->_masterUuid) != nullptr;
            if (listed)
                byUuid.push_back(static_cast<std::uint32_t>(i));
        }
    }
    // Done before publishing, so no reader sees a version whose mark is still about to change.
    markStandInVersions(result);
    // Reorders the positions only. If a uuid occurs twice, the one later in master order stays in
    // the index, while versionsMap() still gives both.
    keepLastOfEachUuid(byUuid, [&](std::uint32_t i) -> const std::string& { return result[i]->_uuid; });
    byUuid.shrink_to_fit();
    std::lock_guard lock(_stateMutex);
    _versionsByMaster = std::move(result);
    _versionsByUuid = std::move(byUuid);
    return true;
}

// Finds a version through the uuid index, or null; versions of unlisted masters are not in it. The
// versions must have been built, as the optional is not checked.
const std::shared_ptr<ApplePhotosVersionDefinition>*
ApplePhotosCatalogHelper::listedVersion(std::string_view uuid) const {
    const auto& versions = *_versionsByMaster;
    const auto found =
        std::lower_bound(_versionsByUuid.begin(), _versionsByUuid.end(), uuid,
                         [&](std::uint32_t i, std::string_view key) { return versions[i]->_uuid < key; });
    return found != _versionsByUuid.end() && versions[*found]->_uuid == uuid ? &versions[*found] : nullptr;
}

// Groups every version read by master uuid, including versions whose master is not listed, which
// versions() and versionIds() leave out.
ApplePhotosCatalogHelper::VersionsForMasterMap ApplePhotosCatalogHelper::versionsMap() {
    if (!ensureVersions(nullptr))
        return {};
    std::lock_guard lock(_stateMutex);
    VersionsForMasterMap map;
    for (const auto& version : *_versionsByMaster)
        map[version->_masterUuid].push_back(version);
    return map;
}

// Goes through the index, so the ids come sorted and the end hint keeps each insertion cheap.
std::set<std::string> ApplePhotosCatalogHelper::versionIds() {
    std::set<std::string> ids;
    if (!ensureVersions(nullptr))
        return ids;
    std::lock_guard lock(_stateMutex);
    for (const auto i : _versionsByUuid)
        ids.insert(ids.end(), (*_versionsByMaster)[i]->_uuid);
    return ids;
}

// The versions of listed masters in uuid order. An empty result can also mean a cancelled or
// failed scan.
HasVersions::Versions ApplePhotosCatalogHelper::versions(const CancellationRef& cancellation) {
    Versions result;
    if (!ensureVersions(cancellation) || cancelled(cancellation))
        return result;
    std::lock_guard lock(_stateMutex);
    result.reserve(_versionsByUuid.size());
    for (const auto i : _versionsByUuid)
        result.push_back((*_versionsByMaster)[i]);
    return result;
}

// A master without versions and a failed scan both give nothing, so a result that is present holds
// at least one version.
std::optional<HasVersions::Versions> ApplePhotosCatalogHelper::versions(const MasterDefinition& master) {
    if (!ensureVersions(nullptr))
        return std::nullopt;
    std::lock_guard lock(_stateMutex);
    const auto uuid = master.uuid();
    // The list is sorted by master, so the versions wanted are one unbroken run: the search finds
    // its start and the loop below its end.
    const auto first = std::lower_bound(
        _versionsByMaster->begin(), _versionsByMaster->end(), uuid,
        [](const auto& version, const std::string& key) { return version->_masterUuid < key; });
    auto last = first;
    while (last != _versionsByMaster->end() && (*last)->_masterUuid == uuid)
        ++last;
    if (first == last)
        return std::nullopt;
    return Versions(first, last);
}

std::shared_ptr<VersionDefinition> ApplePhotosCatalogHelper::version(const std::string& uuid) {
    if (!ensureVersions(nullptr))
        return nullptr;
    std::lock_guard lock(_stateMutex);
    const auto* found = listedVersion(uuid);
    return found ? *found : nullptr;
}

// Never starts a scan: until the versions have been read the answer is false for any uuid.
bool ApplePhotosCatalogHelper::hasVersion(const std::string& uuid) {
    return kept_reads::isKept(_stateMutex, _versionsByMaster) && version(uuid) != nullptr;
}

// MARK: Import sessions

std::set<std::string> ApplePhotosCatalogHelper::importSessionsIds() {
    // Asks the database on every call and touches neither the kept sessions nor their maps. It
    // also names groups without a usable date, which importSessions() leaves out.
    std::set<std::string> ids;
    // A failed read keeps what was gathered.
    pool_reads::forEachRow(dbQueue.load(), Q::_import_allSessionsIdsQuery, {}, [&](const Row& row) {
        if (auto uuid = row.get<std::optional<std::string>>("uuid"))
            ids.insert(*uuid);
    });
    return ids;
}

void ApplePhotosCatalogHelper::ensureImportSessions() {
    {
        // The lock is released before importSessions() runs, because that takes it as well.
        std::lock_guard lock(_stateMutex);
        if (_importDateMap)
            return;
    }
    importSessions();
}

// Reads the sessions anew on each call and replaces what was kept; the lookups below go through
// ensureImportSessions, which calls it only if nothing is kept.
HasImportSessions::ImportSessions ApplePhotosCatalogHelper::importSessions() {
    std::vector<std::shared_ptr<ApplePhotosImportDefinition>> sessions;
    std::map<Date, std::shared_ptr<ApplePhotosImportDefinition>> byDate;
    std::map<std::string, std::shared_ptr<ApplePhotosImportDefinition>> byUuid;
    const auto pool = dbQueue.load();
    if (pool) {
        try {
            pool->read([&](Database& db) {
                db.forEachRow(Q::_import_importQuery, {}, [&](const Row& row) {
                    const auto uuid = row.get<std::optional<std::string>>("uuid");
                    const auto date = storedDate(row.get<DatabaseValue>("importDate"));
                    // A session needs both values, as it is filed by uuid and by date.
                    if (!uuid || !date)
                        return;
                    auto session = std::make_shared<ApplePhotosImportDefinition>(
                        *uuid, date, row.get<std::optional<std::string>>("name").value_or(""));
                    // The date map holds one session per instant, the last one read, while the
                    // list keeps every session.
                    byDate[*date] = session;
                    byUuid[*uuid] = session;
                    sessions.push_back(std::move(session));
                });
            });
        } catch (const std::exception& failure) {
            // The sessions read before the failure are still stored below, so the lookups work
            // with those and do not read again.
            addReadIssue("The import sessions of " + getCatalogName() +
                         " could not all be read: " + failureText(failure));
        }
    }
    std::lock_guard lock(_stateMutex);
    _importDateMap = std::move(byDate);
    _importMap = std::move(byUuid);
    _importSessions = sessions;
    return ImportSessions(sessions.begin(), sessions.end());
}

// With sameDay unset, only a session of exactly this instant matches; otherwise all sessions of
// the same calendar day do, in order of time.
HasImportSessions::ImportSessions ApplePhotosCatalogHelper::importSessions(Date date, bool sameDay) {
    ensureImportSessions();
    ImportSessions result;
    std::lock_guard lock(_stateMutex);
    if (!sameDay) {
        const auto found = _importDateMap->find(date);
        if (found != _importDateMap->end())
            result.push_back(found->second);
        return result;
    }
    // A day is the year and the day of the year in this machine's time zone. Sessions at 00:10 and
    // 23:50 local time on 1 March 2015 both give (115, 59), as years count from 1900 and days from
    // 0.
    const auto day = [](Date d) {
        // Rounding down keeps instants before 1970 on their own side of midnight: -0.5 becomes -1,
        // where a plain cast would give 0.
        const auto seconds = static_cast<std::time_t>(std::floor(d.timeIntervalSince1970()));
        std::tm local{};
        localtime_r(&seconds, &local);
        return std::tuple(local.tm_year, local.tm_yday);
    };
    const auto wanted = day(date);
    for (const auto& [when, session] : *_importDateMap) {
        if (day(when) == wanted)
            result.push_back(session);
    }
    return result;
}

// Null for an unknown uuid and for a group that was not kept, such as a synthesized one.
std::shared_ptr<ImportSessionDefinition> ApplePhotosCatalogHelper::importSession(const std::string& uuid) {
    ensureImportSessions();
    std::lock_guard lock(_stateMutex);
    const auto found = _importMap->find(uuid);
    return found == _importMap->end() ? nullptr : found->second;
}

std::shared_ptr<ImportSessionDefinition>
ApplePhotosCatalogHelper::importSessionForMaster(const std::string& masterUuid) {
    ensureImportSessions();
    std::lock_guard lock(_stateMutex);
    // Does not start the masters scan; until the masters have been read the answer is null.
    if (!_masters)
        return nullptr;
    const auto* master = listedMaster(masterUuid);
    if (!master || !(*master)->_importUuid)
        return nullptr;
    // A master can name a group that the session query leaves out, so a stored uuid does not
    // guarantee a session.
    const auto found = _importMap->find(*(*master)->_importUuid);
    return found == _importMap->end() ? nullptr : found->second;
}

// A null session asks for the masters that belong to none.
HasMasters::Masters ApplePhotosCatalogHelper::mastersInImportSession(const ImportSessionDefinition* session) {
    if (!session)
        return mastersWithoutImportSession();
    Masters result;
    if (!ensureMasters(nullptr))
        return result;
    std::lock_guard lock(_stateMutex);
    const auto found = _importMasterMap->find(session->uuid());
    if (found == _importMasterMap->end())
        return result;
    // In the order the scan met them. Each uuid is checked against the list, so only listed
    // masters are returned.
    for (const auto& uuid : found->second) {
        if (const auto* master = listedMaster(uuid))
            result.push_back(*master);
    }
    return result;
}

HasMasters::Masters ApplePhotosCatalogHelper::mastersWithoutImportSession() {
    return kept_reads::withoutImportSession(masters(nullptr));
}

// MARK: Comparison

CatalogChangeSet ApplePhotosCatalogHelper::changeSet(CatalogChangeDetectionCapability detecting,
                                                     CatalogHelper& other) {
    // Only two catalogs of this reader can be compared. This one counts as the newer: with A and B
    // here and B and C in the other, A is added and C deleted.
    auto* older = dynamic_cast<ApplePhotosCatalogHelper*>(&other);
    if (!older)
        throw CatalogError::cannotCompareDistinctCatalogTypes();
    // set_difference needs sorted input, which the sets provide.
    const auto difference = [](const std::set<std::string>& a, const std::set<std::string>& b) {
        std::set<std::string> result;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
        return result;
    };
    CatalogChangeSet changes;
    // Masters are compared if any of these bits is set, and versions likewise below, so a list
    // nobody asked for is not scanned. Only uuids are compared; a master changed under the same
    // uuid does not show here.
    if ((detecting.rawValue & 0x1C) != 0) {
        const auto mine = masterIds();
        const auto theirs = older->masterIds();
        changes.addedMasters = difference(mine, theirs);
        changes.deletedMasters = difference(theirs, mine);
    }
    if ((detecting.rawValue & 0xE0) != 0) {
        const auto mine = versionIds();
        const auto theirs = older->versionIds();
        changes.addedVersions = difference(mine, theirs);
        changes.deletedVersions = difference(theirs, mine);
    }
    return changes;
}

} // namespace quor
