/*
 * Reads the lookup tables of a Lightroom catalog into a shared snapshot, keeps the metadata of one
 * image in a packed buffer, and merges it into the neutral IPTC and EXIF values. A load builds a
 * new snapshot and publishes it under a mutex. An image's metadata keeps the snapshot that was
 * current when it was made, so the load has to come first for its references to resolve. Accessors
 * unpack the buffer on each call and look ids up in that snapshot. The merges fill what is still
 * absent, except that a harvested flash state replaces the present one.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"
#include "catalog-library/Catalogs/Model/CompactFields.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Localization/Localized.h"
#include "database/DatabasePool.h"
#include "database/DatabaseQueue.h"

#include <fmt/format.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <type_traits>

namespace quor {

// MARK: LightroomInternedIndex

std::optional<std::string_view> LightroomInternedIndex::value(std::int64_t id) const {
    // The binary search relies on ascending ids, so finish() has to run before the first lookup
    // when ids were added out of order. lower_bound gives the first entry not below the id, which
    // may be a larger one, hence the second test: among ids 3 and 7, a search for 5 lands on 7 and
    // yields nothing. The returned view points into _text and must not outlive the index.
    const auto found = std::lower_bound(_entries.begin(), _entries.end(), id,
                                        [](const Entry& entry, std::int64_t key) { return entry.id < key; });
    if (found == _entries.end() || found->id != id)
        return std::nullopt;
    return std::string_view(_text).substr(found->offset, found->length);
}

// Appends the text to one shared string and records where it lies. Offsets are stored rather than
// pointers because _text may move as it grows. An id equal to the last one also clears _ordered:
// after 3 and 5, another 5 makes finish() do its work.
void LightroomInternedIndex::add(std::int64_t id, std::string_view value) {
    if (!_entries.empty() && id <= _entries.back().id)
        _ordered = false;
    _entries.push_back(Entry{id, _text.size(), value.size()});
    _text.append(value);
}

// Restores the order and uniqueness that value() needs, and costs nothing when the ids arrived
// strictly ascending. Adding (5, a), (3, b), (5, c) sorts to 3 b, 5 a, 5 c and ends as 3 b, 5 c.
// The text of a replaced entry stays in _text with no entry referring to it.
void LightroomInternedIndex::finish() {
    if (_ordered)
        return;
    // Stable, so that of two entries with one id the later stays last and wins.
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const Entry& a, const Entry& b) { return a.id < b.id; });
    std::vector<Entry> unique;
    unique.reserve(_entries.size());
    for (const auto& entry : _entries) {
        if (!unique.empty() && unique.back().id == entry.id)
            unique.back() = entry;
        else
            unique.push_back(entry);
    }
    _entries = std::move(unique);
    _ordered = true;
}

// MARK: LightroomMetadataValues

LightroomMetadataValues::LightroomMetadataValues() {
    // Every map pointer starts at a shared empty map instead of null, because folderPaths() and
    // the lookups dereference them without a test. The function-local statics are made once and
    // shared by all default-constructed values.
    static const auto emptyRoots = std::make_shared<const RootFolders>();
    static const auto emptyFolders = std::make_shared<const Folders>();
    static const auto emptyInterned = std::make_shared<const Interned>();
    _lrRootFolder = emptyRoots;
    _lrFolders = emptyFolders;
    _lrExifCameraSN = _lrExifCameraModel = _lrExifLens = emptyInterned;
    _lrIPTCCity = _lrIPTCCountry = _lrIPTCIsoCountryCode = _lrIPTCState = emptyInterned;
    _lrIPTCCreator = _lrIPTCJobIndentifier = _lrIPTCLocation = emptyInterned;
}

// Gives nothing both for an absent reference and for an id the table does not hold. The text is
// copied, so the result does not depend on the map staying alive.
std::optional<std::string> LightroomMetadataValues::lookup(const Interned& map,
                                                           const std::optional<std::int64_t>& reference) {
    if (!reference)
        return std::nullopt;
    if (auto text = map.value(*reference))
        return std::string(*text);
    return std::nullopt;
}

// Joins each folder to its root and normalizes the result without touching the disk. A root
// "/Volumes/Pics/" with the folder "2020/May/" gives "/Volumes/Pics/2020/May". A folder whose root
// is unknown is left out, so the result can be shorter than the folder map and cannot be matched
// to it by position.
std::vector<std::string> LightroomMetadataValues::folderPaths() const {
    std::vector<std::string> paths;
    paths.reserve(_lrFolders->size());
    for (const auto& [id, folder] : *_lrFolders) {
        const auto root = _lrRootFolder->find(folder.rootFolder);
        if (root == _lrRootFolder->end())
            continue;
        std::string joined = root->second.absolutePath;
        // Trailing slashes go first so that exactly one separates root and folder. A root of "/"
        // becomes empty here and gets its slash back on the joining line.
        while (!joined.empty() && joined.back() == '/')
            joined.pop_back();
        joined += '/';
        joined += folder.pathFromRoot;
        std::string standard = std::filesystem::path(joined).lexically_normal().string();
        // Normalizing keeps a trailing slash, which is removed here. The size test leaves the path
        // "/" itself intact.
        while (standard.size() > 1 && standard.back() == '/')
            standard.pop_back();
        paths.push_back(std::move(standard));
    }
    return paths;
}

// MARK: LightroomCatalogMetadataValuesHelper

LightroomCatalogMetadataValuesHelper::LightroomCatalogMetadataValuesHelper()
    : _values(std::make_shared<const LightroomMetadataValues>()) {}

// A caller keeps the snapshot it received: a later publish() replaces the pointer in the helper
// and does not alter the older values, which live as long as someone holds them.
std::shared_ptr<const LightroomMetadataValues> LightroomCatalogMetadataValuesHelper::values() const {
    return kept_reads::copyOf(_mutex, _values);
}

// The snapshot is built before the lock is taken, so threads calling values() wait for a pointer
// assignment and not for the move of the maps.
void LightroomCatalogMetadataValuesHelper::publish(LightroomMetadataValues values) {
    auto snapshot = std::make_shared<const LightroomMetadataValues>(std::move(values));
    std::lock_guard lock(_mutex);
    _values = std::move(snapshot);
}

// Builds the id-to-text index of one interned table, chosen by T. A std::exception does not leave
// this method: it is logged and the caller gets an empty index, so one unreadable table does not
// stop the others. `issues` may be null, in which case damaged rows are skipped without being
// noted.
template <class T>
LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex(Database& database, LightroomLoadIssues* issues) {
    const std::string typeName = "QuorCatalogKit." + std::string(T::databaseTableName);
    LightroomMetadataValues::Interned index;
    try {
        // The hot path of a load: the statement is read directly, by column indexes resolved once,
        // so that a value goes from SQLite's buffer into the index without a string of its own.
        const auto statement = database.makeStatement(selectAllSQL<T>());
        const int idColumn = statement->columnIndex(BaseIPTC::Columns::id_local).value();
        const int valueColumn = statement->columnIndex(BaseIPTC::Columns::value).value();
        sqlite3_stmt* handle = statement->handle();
        std::size_t position = 0;
        std::size_t failed = 0;
        statement->forEachRow({}, [&](const Row& row) {
            ++position;
            // A value that was never set does not make the whole table unreadable.
            if (sqlite3_column_type(handle, valueColumn) == SQLITE_NULL)
                return;
            std::int64_t id = 0;
            // SQLite types each stored value separately, so an id column can hold something other
            // than an integer. Integers take the direct path; the rest go through the general
            // decoder, which may still accept them or throw.
            if (sqlite3_column_type(handle, idColumn) == SQLITE_INTEGER) {
                id = sqlite3_column_int64(handle, idColumn);
            } else {
                // Nor does one row whose id does not decode: that row is left out.
                try {
                    id = lightroom_decoding::required<std::int64_t>(row, BaseIPTC::Columns::id_local);
                } catch (const std::exception&) {
                    ++failed;
                    if (issues)
                        issues->rows.push_back(lightroom_decoding::undecodableRowText(
                            row, T::databaseTableName, position, std::current_exception()));
                    return;
                }
            }
            // The text is fetched before its byte count, because fetching may convert the value
            // and the count must be that of the converted text. SQLite's pointer is good only
            // until the statement moves on, which is enough here since add() copies the bytes.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, valueColumn));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle, valueColumn));
            index.add(id, std::string_view(text ? text : "", size));
        });
        // Rows with a null value count in position but not in failed. With three rows, one null
        // and two undecodable, 2 differs from 3 and the table is not listed as unreadable. An
        // empty table is not listed either.
        if (issues && position > 0 && failed == position)
            issues->unreadableTables.emplace_back(T::databaseTableName);
        // Must follow the last add(), since lookups on this index search by order.
        index.finish();
    } catch (const std::exception& error) {
        // Drops the rows gathered before the error, so the caller gets either a finished index or
        // an empty one, not an unsorted part.
        index = LightroomMetadataValues::Interned();
        QUOR_CATALOG_LOG(LogLevel::error, "createIndex(_:)",
                         "Failed to built the index of {} because of error: {}", typeName, error.what());
    }
    QUOR_CATALOG_LOG(LogLevel::debug, "createIndex(_:)", "built the index of {} of size: {}", typeName,
                     index.size());
    return index;
}

// The body of createIndex is in this source file, so other source files can link only against the
// table types instantiated here. A new interned table needs its own entry if it is to be indexed
// from elsewhere.
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedIptcCity>(Database&, LightroomLoadIssues*);
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedIptcCountry>(Database&, LightroomLoadIssues*);
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedIptcCreator>(Database&, LightroomLoadIssues*);
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedIptcIsoCountryCode>(Database&,
                                                                                LightroomLoadIssues*);
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedIptcJobIdentifier>(Database&,
                                                                               LightroomLoadIssues*);
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedIptcLocation>(Database&, LightroomLoadIssues*);
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedIptcState>(Database&, LightroomLoadIssues*);
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedExifCameraModel>(Database&, LightroomLoadIssues*);
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedExifCameraSN>(Database&, LightroomLoadIssues*);
template LightroomMetadataValues::Interned
LightroomCatalogMetadataValuesHelper::createIndex<AgInternedExifLens>(Database&, LightroomLoadIssues*);

namespace {

// The records of a table by id_local, decoded row by row: a row that does not decode is left out and
// noted, so one damaged row never costs the whole table; a table whose every row fails is noted as
// unreadable.
template <class R, class Map>
std::shared_ptr<Map> readRecords(Database& database, std::string_view sql, LightroomLoadIssues& issues) {
    auto records = std::make_shared<Map>();
    std::size_t position = 0;
    std::size_t failed = 0;
    database.forEachRow(sql, {}, [&](const Row& row) {
        ++position;
        try {
            auto record = R::fromRow(row);
            // The key is copied out before the record is moved into the map. If two rows share an
            // id_local, the later one replaces the earlier.
            const std::int64_t key = record.id_local;
            records->insert_or_assign(key, std::move(record));
        } catch (const std::exception&) {
            ++failed;
            // The position counts from 1 in the order the rows arrive, as it is raised before
            // decoding starts.
            issues.rows.push_back(lightroom_decoding::undecodableRowText(row, R::databaseTableName, position,
                                                                         std::current_exception()));
        }
    });
    // An empty table is readable, so it is told apart from one whose rows all failed by requiring
    // at least one row.
    if (position > 0 && failed == position)
        issues.unreadableTables.emplace_back(R::databaseTableName);
    return records;
}

} // namespace

// Tells what the latest finished load had to leave out. It is a copy, so a load running at the
// same time cannot change it under the caller.
LightroomLoadIssues LightroomCatalogMetadataValuesHelper::loadIssues() const {
    return kept_reads::copyOf(_mutex, _loadIssues);
}

// Shared by the two load() overloads, for a pool and for a queue. _loadMutex lets one load run at
// a time, while _mutex is held just for the short exchanges, so other threads go on using the old
// snapshot during the reading. Nothing becomes visible until publish() at the end.
template <class Queue>
void LightroomCatalogMetadataValuesHelper::loadFrom(Queue& queue) {
    std::lock_guard loading(_loadMutex);
    // Starts from the current values, not from empty ones. If a read throws, the maps not yet
    // replaced keep the content of the previous load, or stay empty on the first one, and the
    // mixture is still published.
    LightroomMetadataValues next = *values();
    LightroomLoadIssues issues;
    try {
        next._lrFolders = queue.read([&](Database& database) {
            return std::shared_ptr<const LightroomMetadataValues::Folders>(
                readRecords<AgLibraryFolder, LightroomMetadataValues::Folders>(database, folderQuery,
                                                                               issues));
        });
        next._lrRootFolder = queue.read([&](Database& database) {
            return std::shared_ptr<const LightroomMetadataValues::RootFolders>(
                readRecords<AgLibraryRootFolder, LightroomMetadataValues::RootFolders>(
                    database, rootFolderQuery, issues));
        });
        // The ten indexes are built inside a single read. createIndex catches its own errors, so a
        // table that fails here puts an empty index in place of the earlier one, unlike a failing
        // folder read, which leaves the remaining maps as they were.
        queue.read([&next, &issues](Database& database) {
            // The lambda's type parameter does not appear among its arguments and cannot be
            // deduced, hence the explicit operator() calls below.
            auto index = [&database, &issues]<class T>() {
                return std::make_shared<const LightroomMetadataValues::Interned>(
                    createIndex<T>(database, &issues));
            };
            next._lrExifLens = index.template operator()<AgInternedExifLens>();
            next._lrExifCameraSN = index.template operator()<AgInternedExifCameraSN>();
            next._lrExifCameraModel = index.template operator()<AgInternedExifCameraModel>();
            next._lrIPTCCity = index.template operator()<AgInternedIptcCity>();
            next._lrIPTCCountry = index.template operator()<AgInternedIptcCountry>();
            next._lrIPTCIsoCountryCode = index.template operator()<AgInternedIptcIsoCountryCode>();
            next._lrIPTCCreator = index.template operator()<AgInternedIptcCreator>();
            next._lrIPTCState = index.template operator()<AgInternedIptcState>();
            next._lrIPTCJobIndentifier = index.template operator()<AgInternedIptcJobIdentifier>();
            next._lrIPTCLocation = index.template operator()<AgInternedIptcLocation>();
        });
    } catch (const std::exception&) {
        // The error itself may quote catalog SQL; the reader only needs to know the values are partial.
        QUOR_CATALOG_LOG(LogLevel::error, "load(database:)",
                         "Cannot create the database helper for Lightroom");
    }
    // Logged even after an aborted load, because issues noted before the error are still in the
    // list.
    for (const auto& row : issues.rows)
        QUOR_CATALOG_LOG(LogLevel::error, "load(database:)", "{}", row);
    // The values become visible before the issues, under two separate locks. A caller that needs
    // both to match should ask for them after load() has returned.
    publish(std::move(next));
    std::lock_guard lock(_mutex);
    _loadIssues = std::move(issues);
}

// A std::exception thrown while reading is logged in loadFrom and does not reach the caller, so a
// normal return does not prove that everything was read. Damaged rows and unreadable tables are
// found through loadIssues().
void LightroomCatalogMetadataValuesHelper::load(DatabasePool& database) {
    loadFrom(database);
}
void LightroomCatalogMetadataValuesHelper::load(DatabaseQueue& database) {
    loadFrom(database);
}

// MARK: LightroomPhotoMetadata

// The packed buffer: its size (4 bytes), one byte saying which parts are present, then those parts
// in this order: caption, copyright, creator (each a length and the bytes), the rating, the harvested
// EXIF row (preceded by its length, so that the IPTC row is reached without decoding it), the
// harvested IPTC row. A row is a mask of its optional fields that are present, then its fields in
// declaration order, absent optionals left out. Integers are zigzag variable-length numbers, doubles
// their 8 bytes, truth values one byte: every value reads back exactly as it was.

namespace {

// Bits of the presence byte, written by pack() and tested by unpacked(). A caption, a rating and
// an IPTC row without the rest give 1 + 8 + 32 = 41.
enum PackedPart : std::uint8_t {
    packedCaption = 1,
    packedCopyright = 2,
    packedCreator = 4,
    packedRating = 8,
    packedExif = 16,
    packedIptc = 32,
};

// The field lists below name every field of the two rows: a row that gains one must be listed here.
static_assert(sizeof(AgHarvestedExifMetadata) == 232, "list the new field in forEachField(exif)");
static_assert(sizeof(AgHarvestedIptcMetadata) == 192, "list the new field in forEachField(iptc)");

// Visits the fields in a fixed order, which is the order of the packed bytes. Writing and reading
// both go through this one list, so they cannot disagree on it. Removing const in the constraint
// lets it serve a const row being written and a mutable row being filled.
template <class Row, class F>
requires std::is_same_v<std::remove_const_t<Row>, AgHarvestedExifMetadata>
void forEachField(Row& row, F&& field) {
    field(row.id_local);
    field(row.image);
    field(row.aperture);
    field(row.cameraModelRef);
    field(row.cameraSNRef);
    field(row.dateDay);
    field(row.dateMonth);
    field(row.dateYear);
    field(row.flashFired);
    field(row.focalLength);
    field(row.gpsLatitude);
    field(row.gpsLongitude);
    field(row.gpsSequence);
    field(row.hasGPS);
    field(row.isoSpeedRating);
    field(row.lensRef);
    field(row.shutterSpeed);
}

// The constraint tells this overload from the EXIF one, so PackWriter::row and PackReader::row can
// call the same name for either row type.
template <class Row, class F>
requires std::is_same_v<std::remove_const_t<Row>, AgHarvestedIptcMetadata>
void forEachField(Row& row, F&& field) {
    field(row.id_local);
    field(row.image);
    field(row.cityRef);
    field(row.copyrightState);
    field(row.countryRef);
    field(row.creatorRef);
    field(row.isoCountryCodeRef);
    field(row.jobIdentifierRef);
    field(row.locationDataOrigination);
    field(row.locationGPSSequence);
    field(row.locationRef);
    field(row.stateRef);
}

// Lets the row walk decide at compile time whether a field takes a bit in the mask or is stored
// unconditionally.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The shared packing, with the overloads the row walk below calls by a field's type.
class PackWriter : public compact::CompactWriter {
public:
    void value(std::int64_t value) { integer(value); }
    void value(double value) { real(value); }
    void value(bool value) { byte(value ? 1 : 0); }
    void value(std::string_view value) { text(value); }

    // The mask has to stand before the fields but is complete only after the walk, so the fields
    // go into a writer of their own and are appended afterwards. With three optional fields of
    // which the first and third are present, bits 0 and 2 are set and the mask is 5.
    template <class Row>
    void row(const Row& row) {
        std::uint64_t mask = 0;
        int bit = 0;
        PackWriter fields;
        forEachField(row, [&](const auto& field) {
            using Field = std::decay_t<decltype(field)>;
            if constexpr (IsOptional<Field>::value) {
                if (field) {
                    mask |= std::uint64_t(1) << bit;
                    fields.value(*field);
                }
                // The bit moves on for an absent field too, so a bit stands for a place in the
                // field list and not for a count of present fields. Fields that are not optional
                // take no bit.
                ++bit;
            } else {
                fields.value(field);
            }
        });
        number(mask);
        bytes += fields.bytes;
    }
};

class PackReader : public compact::CompactReader {
public:
    using CompactReader::CompactReader;

    // The result comes back through the parameter so that the type of the field picks the
    // overload; a return type could not do that.
    void read(std::int64_t& value) { value = integer(); }
    void read(double& value) { value = real(); }
    void read(bool& value) { value = byte() != 0; }
    void read(std::string& value) { value = std::string(text()); }

    // The mirror of PackWriter::row: the reader must stand at the mask, and the bits are counted
    // by the same rule. A field whose bit is clear takes no bytes and stays empty, as the new row
    // left it.
    template <class Row>
    Row row() {
        Row row;
        const std::uint64_t mask = number();
        int bit = 0;
        forEachField(row, [&](auto& field) {
            using Field = std::decay_t<decltype(field)>;
            if constexpr (IsOptional<Field>::value) {
                if (mask & (std::uint64_t(1) << bit))
                    read(field.emplace());
                ++bit;
            } else {
                read(field);
            }
        });
        return row;
    }
};

// Packs the parts into one allocation of exactly the size needed. With nothing present the buffer
// is five bytes long: the size, 5, and a presence byte of 0. The order of the blocks below must
// match unpacked(), since the buffer holds no offsets.
std::unique_ptr<std::uint8_t[]>
pack(const std::optional<std::string>& caption, const std::optional<std::string>& copyright,
     const std::optional<std::string>& creator, const std::optional<std::int64_t>& rating,
     const std::optional<AgHarvestedExifMetadata>& exif, const std::optional<AgHarvestedIptcMetadata>& iptc) {
    PackWriter out;
    // Leaves room for the size and the presence byte, which are filled in at the end when both are
    // known.
    out.bytes.resize(sizeof(std::uint32_t) + 1);
    std::uint8_t parts = 0;
    if (caption) {
        parts |= packedCaption;
        out.value(std::string_view(*caption));
    }
    if (copyright) {
        parts |= packedCopyright;
        out.value(std::string_view(*copyright));
    }
    if (creator) {
        parts |= packedCreator;
        out.value(std::string_view(*creator));
    }
    if (rating) {
        parts |= packedRating;
        out.value(*rating);
    }
    if (exif) {
        parts |= packedExif;
        PackWriter row;
        row.row(*exif);
        // This length lets unpacked() step over the EXIF row. The IPTC row goes without one
        // because nothing follows it.
        out.number(row.bytes.size());
        out.bytes += row.bytes;
    }
    if (iptc) {
        parts |= packedIptc;
        out.row(*iptc);
    }
    // The size counts its own four bytes and the presence byte. It is stored in the machine's byte
    // order, and the copy constructor reads it back the same way.
    const auto size = static_cast<std::uint32_t>(out.bytes.size());
    std::memcpy(out.bytes.data(), &size, sizeof size);
    out.bytes[sizeof size] = static_cast<char>(parts);
    // The memory is left unset because the copy on the next line fills every byte of it.
    auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::memcpy(packed.get(), out.bytes.data(), size);
    return packed;
}

// Resolves the creator while the metadata is being made, so that its text goes into the packed
// buffer. Without an IPTC row, a snapshot, a reference or a matching id there is no creator.
std::optional<std::string> creatorOf(const std::optional<AgHarvestedIptcMetadata>& iptc,
                                     const std::shared_ptr<const LightroomMetadataValues>& values) {
    if (!iptc || !values)
        return std::nullopt;
    return LightroomMetadataValues::lookup(*values->_lrIPTCCreator, iptc->creatorRef);
}

// An absent rating and a rating of 0 read differently: the first gives the localized word, the
// second an empty text. A rating of 3 gives three stars, and a negative one none.
std::string ratingText(const std::optional<std::int64_t>& rating) {
    if (!rating)
        return localized("Unrated", "Unrated status for the starRating property");
    std::string stars;
    for (std::int64_t i = 0; i < *rating; ++i)
        stars += "\u272A";
    return stars;
}

// Copies the text out of the packed buffer, so that what an accessor returns can outlive the
// metadata object.
std::optional<std::string> text(const std::optional<std::string_view>& view) {
    return view ? std::optional<std::string>(std::string(*view)) : std::nullopt;
}

} // namespace

// Where each part of the packed buffer is; the texts view the buffer.
struct LightroomPhotoMetadata::Unpacked {
    std::optional<std::string_view> caption;
    std::optional<std::string_view> copyright;
    std::optional<std::string_view> creator;
    std::optional<std::int64_t> rating;
    // Each pointer is null when its row is absent and otherwise stands at the row's mask, which
    // for the EXIF row is just past its length.
    const std::uint8_t* exif = nullptr;
    const std::uint8_t* iptc = nullptr;
};

// Walks the buffer in the order pack() wrote it. The parts vary in length, so one can be reached
// only by passing those before it, even when a single value is wanted. The rows are located but
// not decoded. The result points into _packed and must not outlive this object.
LightroomPhotoMetadata::Unpacked LightroomPhotoMetadata::unpacked() const {
    Unpacked parts;
    PackReader in(_packed.get() + sizeof(std::uint32_t));
    const std::uint8_t present = _packed[sizeof(std::uint32_t)];
    in.skip(1);
    if (present & packedCaption)
        parts.caption = in.text();
    if (present & packedCopyright)
        parts.copyright = in.text();
    if (present & packedCreator)
        parts.creator = in.text();
    if (present & packedRating)
        in.read(parts.rating.emplace());
    if (present & packedExif) {
        const auto size = static_cast<std::size_t>(in.number());
        // Taken after the length has been read and before the skip, so it marks the first byte of
        // the row.
        parts.exif = in.position();
        in.skip(size);
    }
    if (present & packedIptc)
        parts.iptc = in.position();
    return parts;
}

// Takes the helper's snapshot at this moment; a load that finishes later does not change what this
// object resolves. Without a helper there is no snapshot: the raw rows are still kept, but
// references resolve to nothing and the creator stays absent.
LightroomPhotoMetadata::LightroomPhotoMetadata(
    std::optional<std::string> caption, std::optional<std::string> copyright,
    std::optional<AgHarvestedExifMetadata> exifData, std::optional<AgHarvestedIptcMetadata> iptcData,
    const std::optional<Bytes>& xmp, std::shared_ptr<const LightroomCatalogMetadataValuesHelper> helper,
    std::optional<std::int64_t> rating)
    : LightroomPhotoMetadata(std::move(caption), std::move(copyright), std::move(exifData),
                             std::move(iptcData), xmp, rating, helper ? helper->values() : nullptr) {}

// The initializer of _packed looks up the creator through the member _values, because the
// parameter has been moved from by then. This needs _values to stay declared before _packed in the
// class, as members are initialized in order of declaration.
LightroomPhotoMetadata::LightroomPhotoMetadata(std::optional<std::string> caption,
                                               std::optional<std::string> copyright,
                                               std::optional<AgHarvestedExifMetadata> exifData,
                                               std::optional<AgHarvestedIptcMetadata> iptcData,
                                               const std::optional<Bytes>& xmp,
                                               std::optional<std::int64_t> rating,
                                               std::shared_ptr<const LightroomMetadataValues> values)
    : _values(std::move(values)),
      _xmp(xmp ? std::optional<Bytes>(meta_utilities::xmpData(*xmp)) : std::nullopt),
      _packed(pack(caption, copyright, creatorOf(iptcData, _values), rating, exifData, iptcData)) {}

// The array pointer does not know its length, so the size is read from the first four bytes of the
// buffer. The copy owns its own buffer and XMP, and shares the snapshot.
LightroomPhotoMetadata::LightroomPhotoMetadata(const LightroomPhotoMetadata& other)
    : _values(other._values), _xmp(other._xmp) {
    std::uint32_t size = 0;
    std::memcpy(&size, other._packed.get(), sizeof size);
    _packed = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::memcpy(_packed.get(), other._packed.get(), size);
}

LightroomPhotoMetadata::~LightroomPhotoMetadata() = default;

// Decodes the row anew on each call, so code that needs several of its fields does better to hold
// on to the result, as the EXIF merge does.
std::optional<AgHarvestedExifMetadata> LightroomPhotoMetadata::exifData() const {
    const auto parts = unpacked();
    if (!parts.exif)
        return std::nullopt;
    return PackReader(parts.exif).row<AgHarvestedExifMetadata>();
}

std::optional<AgHarvestedIptcMetadata> LightroomPhotoMetadata::iptcData() const {
    const auto parts = unpacked();
    if (!parts.iptc)
        return std::nullopt;
    return PackReader(parts.iptc).row<AgHarvestedIptcMetadata>();
}

std::optional<std::string> LightroomPhotoMetadata::caption() const {
    return text(unpacked().caption);
}

std::optional<std::string> LightroomPhotoMetadata::rights() const {
    return text(unpacked().copyright);
}

std::optional<std::string> LightroomPhotoMetadata::creator() const {
    return text(unpacked().creator);
}

std::optional<std::int64_t> LightroomPhotoMetadata::rating() const {
    return unpacked().rating;
}

// Missing texts are replaced by fixed English words, while the word for a missing rating is
// localized. The views in `parts` stay good during formatting because they point into this
// object's buffer.
std::string LightroomPhotoMetadata::description() const {
    const auto parts = unpacked();
    return fmt::format("📸 Adobe Lightroom Metadata (Caption: {}), Creator: {}, Copyright: {}, Rating: {}",
                       parts.caption.value_or("Untitled"), parts.creator.value_or("Unspecified"),
                       parts.copyright.value_or("Unspecified"), ratingText(parts.rating));
}

std::string LightroomPhotoMetadata::detailedDescription() const {
    const auto exif = exifData();
    const auto iptc = iptcData();
    return fmt::format("{} \nRAW EXIFData:{} \nRAW IPTCData:{}", description(),
                       exif ? exif->debugDescription() : "nil", iptc ? iptc->debugDescription() : "nil");
}

// Parses the XMP on each call. Null means either that there is none or that it does not parse, and
// the caller cannot tell which. pugixml works on its own copy of the bytes, so the document may
// outlive this object. The default parse options drop comments and processing instructions, so a
// packet wrapper around the XMP is not in the tree.
std::shared_ptr<const pugi::xml_document> LightroomPhotoMetadata::xmpDocument() const {
    if (!_xmp)
        return nullptr;
    auto document = std::make_shared<pugi::xml_document>();
    const auto result =
        document->load_buffer(_xmp->data(), _xmp->size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        return nullptr;
    return document;
}

std::optional<std::string> LightroomPhotoMetadata::xmpString() const {
    const auto document = xmpDocument();
    if (!document)
        return std::nullopt;
    std::ostringstream stream;
    document->save(stream, "", pugi::format_raw, pugi::encoding_utf8);
    std::string text = stream.str();
    // The raw format adds no indentation, but line breaks and tabs from the source can remain in
    // text nodes. They are removed wherever they stand, so the result is one line.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\t'; }),
               text.end());
    return text;
}

namespace {

// The pointer to member names which map of the snapshot to search, so one function serves all the
// interned tables. A missing snapshot is treated like a missing reference.
std::optional<std::string>
resolve(const std::shared_ptr<const LightroomMetadataValues>& values,
        std::shared_ptr<const LightroomMetadataValues::Interned> LightroomMetadataValues::*map,
        const std::optional<std::int64_t>& reference) {
    if (!values)
        return std::nullopt;
    return LightroomMetadataValues::lookup(*((*values).*map), reference);
}

} // namespace

// Defines one accessor that decodes its row and resolves one reference of it. Each call decodes
// the whole row again, which is why the merges below decode once and call resolve() themselves.
#define QUOR_LIGHTROOM_LOOKUP(NAME, ROW, COLUMN, MAP)                                                        \
    std::optional<std::string> LightroomPhotoMetadata::NAME() const {                                        \
        const auto row = ROW();                                                                              \
        if (!row)                                                                                            \
            return std::nullopt;                                                                             \
        return resolve(_values, &LightroomMetadataValues::MAP, row->COLUMN);                                 \
    }

// iptcCreator() looks the reference up in the snapshot when it is called, whereas creator()
// returns the text stored at construction.
QUOR_LIGHTROOM_LOOKUP(iptcCreator, iptcData, creatorRef, _lrIPTCCreator)
QUOR_LIGHTROOM_LOOKUP(iptcCity, iptcData, cityRef, _lrIPTCCity)
QUOR_LIGHTROOM_LOOKUP(iptcCountry, iptcData, countryRef, _lrIPTCCountry)
QUOR_LIGHTROOM_LOOKUP(iptcState, iptcData, stateRef, _lrIPTCState)
QUOR_LIGHTROOM_LOOKUP(iptcIsoCountryCode, iptcData, isoCountryCodeRef, _lrIPTCIsoCountryCode)
QUOR_LIGHTROOM_LOOKUP(iptcLocation, iptcData, locationRef, _lrIPTCLocation)
QUOR_LIGHTROOM_LOOKUP(iptcJobIdentifier, iptcData, jobIdentifierRef, _lrIPTCJobIndentifier)
QUOR_LIGHTROOM_LOOKUP(exifLens, exifData, lensRef, _lrExifLens)
QUOR_LIGHTROOM_LOOKUP(exifCameraModel, exifData, cameraModelRef, _lrExifCameraModel)
QUOR_LIGHTROOM_LOOKUP(exifCameraSN, exifData, cameraSNRef, _lrExifCameraSN)

#undef QUOR_LIGHTROOM_LOOKUP

// MARK: Merging into the neutral values

namespace {

// What the target already holds wins, and an empty text counts as held. An absent value leaves the
// target alone.
template <class T>
void fillIfAbsent(std::optional<T>& target, std::optional<T> value) {
    if (!target && value)
        target = std::move(value);
}

} // namespace

// Adds the catalog's IPTC values to those already present, which keep precedence. The harvested
// row supplies references that are resolved through the image's own snapshot; one that finds no
// text leaves its field absent.
void mergeLightroom(IPTC& iptc, const LightroomPhotoMetadata& lightroom,
                    const std::optional<std::vector<CatalogKeyword>>& keywords,
                    const std::optional<std::vector<std::string>>& faces) {
    if (const auto row = lightroom.iptcData()) {
        const auto& values = lightroom.values();
        using V = LightroomMetadataValues;
        fillIfAbsent(iptc.image.location, resolve(values, &V::_lrIPTCLocation, row->locationRef));
        fillIfAbsent(iptc.image.city, resolve(values, &V::_lrIPTCCity, row->cityRef));
        fillIfAbsent(iptc.image.stateProvince, resolve(values, &V::_lrIPTCState, row->stateRef));
        fillIfAbsent(iptc.image.country, resolve(values, &V::_lrIPTCCountry, row->countryRef));
        fillIfAbsent(iptc.image.countryIsoCode,
                     resolve(values, &V::_lrIPTCIsoCountryCode, row->isoCountryCodeRef));
        fillIfAbsent(iptc.status.jobIdentifier,
                     resolve(values, &V::_lrIPTCJobIndentifier, row->jobIdentifierRef));
        // The neutral model keeps a list of creators and the catalog row refers to one, so the
        // name becomes a list of a single entry.
        if (auto creator = resolve(values, &V::_lrIPTCCreator, row->creatorRef))
            fillIfAbsent(iptc.contact.creator,
                         std::optional<std::vector<std::string>>(std::vector{std::move(*creator)}));
    }
    // Keywords and faces come from the catalog's own tables, not from the harvested row: an image
    // without one keeps them all the same.
    if (!iptc.content.keywords && keywords) {
        // Keywords without a name are dropped. If a list was given but none of its keywords has a
        // name, the result is an empty list and not an absent one.
        std::vector<std::string> names;
        for (const auto& keyword : *keywords) {
            if (keyword.name())
                names.push_back(*keyword.name());
        }
        iptc.content.keywords = std::move(names);
    }
    fillIfAbsent(iptc.content.faces, faces);
}

// Turns an APEX time value into seconds, 2 to the power of minus the value, and rounds it to the
// way shutter speeds are written. A value of 5.9 gives about 1/59.7 and becomes 1/60; a value of
// -1.5 gives about 2.83 and becomes 3 seconds. Below one second 1/t exceeds 1, so the rounded
// divisor is at least 1 and the division cannot be by zero.
double lightroomExposureTime(double apexTimeValue) {
    const double t = std::exp(-apexTimeValue * 0.6931471805599453);
    if (t >= 1)
        return std::round(t);
    return 1.0 / std::round(1.0 / t);
}

Date lightroomCaptureDate(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Months beyond December or before January carry into the year, days beyond the month into the
    // next; the days are counted from the civil epoch in the proleptic Gregorian calendar.
    const std::int64_t monthIndex = month - 1;
    // Integer division in C++ cuts toward zero, so negative month indexes are shifted by 11 to
    // round down. Month 0 of 2021 has the index -1, which takes one year off and, on the next
    // line, becomes month 12: December 2020. Month 14 gives February 2022.
    std::int64_t y = year + (monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12);
    const std::int64_t m = ((monthIndex % 12) + 12) % 12 + 1;
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day falls at the end of its year.
    y -= m <= 2 ? 1 : 0;
    // The calendar repeats every 400 years. Subtracting 399 rounds negative years down, which
    // keeps yearOfEra between 0 and 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // Days from 1 March to the first of the month: 0 for March, 31 for April, 306 for January. The
    // day of the month is added separately below.
    const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1 January 1970 the shifted year is 1969, so era is 4, yearOfEra 369 and dayOfEra 135080;
    // 584388 + 135080 - 719468 + 0 gives day 0. Adding the day last is what lets 31 April run on
    // into 1 May.
    const std::int64_t daysSince1970 = era * 146097 + dayOfEra - 719468 + (day - 1);
    return Date::since1970(static_cast<double>(daysSince1970) * 86400.0);
}

// Adds the harvested EXIF values to those already present. Without a harvested row nothing
// changes. The aperture is converted as 2 to the power of half the APEX value, so 4 becomes f/4
// and 6 becomes f/8.
void mergeLightroom(EXIF& exif, const LightroomPhotoMetadata& lightroom) {
    const auto harvested = lightroom.exifData();
    if (!harvested)
        return;
    const AgHarvestedExifMetadata& row = *harvested;
    const auto& values = lightroom.values();

    // The catalog harvests the APEX aperture value; the neutral model holds the f-number.
    if (!exif.exposure.aperture && row.aperture)
        exif.exposure.aperture = std::pow(2.0, *row.aperture / 2.0);
    if (!exif.exposure.exposureTime && row.shutterSpeed)
        exif.exposure.exposureTime = lightroomExposureTime(*row.shutterSpeed);
    fillIfAbsent(exif.photo.focalLength, row.focalLength);
    // The catalog's signed degrees are split into a magnitude and a hemisphere, written together
    // so that they cannot disagree: -33.9 becomes 33.9 S, and 0 counts as N. The presence of the
    // coordinate decides, not the row's hasGPS, and latitude and longitude are tested separately.
    if (!exif.gps._latitude && row.gpsLatitude) {
        exif.gps._latitude = std::fabs(*row.gpsLatitude);
        exif.gps._latitudeRef = *row.gpsLatitude < 0 ? ExifLatitudeRef::S : ExifLatitudeRef::N;
    }
    if (!exif.gps._longitude && row.gpsLongitude) {
        exif.gps._longitude = std::fabs(*row.gpsLongitude);
        exif.gps._longitudeRef = *row.gpsLongitude < 0 ? ExifLongitudeRef::W : ExifLongitudeRef::E;
    }
    // Unlike the other fields, a harvested flash state replaces one already in exif; an absent one
    // leaves it as it is.
    if (row.flashFired)
        exif.flash.exifFired = *row.flashFired;
    fillIfAbsent(exif.exposure.ISO, row.isoSpeedRating);
    // The harvested day is the day alone.
    if (!exif._captureDate && row.dateYear && row.dateMonth && row.dateDay) {
        // Year, month and day must all be present, as a partial date is not completed by guessing.
        // The result is the start of that day.
        exif._captureDate = lightroomCaptureDate(*row.dateYear, *row.dateMonth, *row.dateDay);
        // Set together with the date, so that users of it can tell that its midnight is not a
        // recorded time.
        exif.datePrecision = capture_dates::DatePrecision::day;
    }
    // Camera model, serial number and lens are stored as references, so they stay absent when the
    // image has no snapshot or the id is not in its table.
    fillIfAbsent(exif.photo.model,
                 resolve(values, &LightroomMetadataValues::_lrExifCameraModel, row.cameraModelRef));
    fillIfAbsent(exif.photo.serialNumber,
                 resolve(values, &LightroomMetadataValues::_lrExifCameraSN, row.cameraSNRef));
    fillIfAbsent(exif.photo.lens, resolve(values, &LightroomMetadataValues::_lrExifLens, row.lensRef));
}

} // namespace quor
