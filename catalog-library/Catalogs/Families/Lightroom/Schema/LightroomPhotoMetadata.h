#pragma once

// The interned values of a Lightroom Classic catalog and the photo metadata of one of its images.
//
// A catalog keeps folder paths split into a root (AgLibraryRootFolder.absolutePath) and a path below
// it (AgLibraryFolder.pathFromRoot), and stores texts that many images share (city, country, state,
// ISO country code, location, creator, job identifier, camera model, serial number, lens) once, in
// ten AgInterned… tables that the harvested rows refer to by id_local. The values store reads the two
// folder tables and the ten interned tables once per load, so that every per-image value is one map
// look-up with no SQL.
//
// The store is reloaded while other threads read it, so it publishes immutable snapshots: a load
// builds new maps and swaps the snapshot in whole; a reader of the old snapshot keeps it as long as
// it holds it. Each LightroomPhotoMetadata keeps the snapshot it was built from.

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordEntities.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"
#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "core/Base/Bytes.h"
#include "database/Database.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pugi {
class xml_document;
}

namespace quor {

class DatabasePool;
class DatabaseQueue;

// The texts of one interned table by id_local: the `value` of every row, kept in one buffer with a
// sorted list of ids (a catalog holds up to millions of them; this keeps a load close to the cost of
// reading the rows). Built once with add() and finish(), then only read.
class LightroomInternedIndex {
public:
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    // The text under that id; nothing when there is none. The view lives as long as the index.
    std::optional<std::string_view> value(std::int64_t id) const;
    // Calls body(id, value) for every entry, by ascending id.
    template <class F>
    void forEach(F&& body) const {
        for (const auto& entry : _entries)
            body(entry.id, std::string_view(_text).substr(entry.offset, entry.length));
    }

    // Adds an entry; a later entry with the same id replaces the earlier one.
    void add(std::int64_t id, std::string_view value);
    // Orders the entries after adds that came out of order. Needed before the first look-up.
    void finish();

private:
    struct Entry {
        std::int64_t id;
        std::size_t offset;
        std::size_t length;
    };
    std::vector<Entry> _entries;
    std::string _text;
    bool _ordered = true;
};

// One published state of the store: twelve maps keyed by id_local. The maps are shared between
// snapshots that did not reload them, and never change once published.
struct LightroomMetadataValues {
    using RootFolders = std::unordered_map<std::int64_t, AgLibraryRootFolder>;
    using Folders = std::unordered_map<std::int64_t, AgLibraryFolder>;
    using Interned = LightroomInternedIndex;

    std::shared_ptr<const RootFolders> _lrRootFolder;
    std::shared_ptr<const Folders> _lrFolders;
    std::shared_ptr<const Interned> _lrExifCameraSN;
    std::shared_ptr<const Interned> _lrExifCameraModel;
    std::shared_ptr<const Interned> _lrExifLens;
    std::shared_ptr<const Interned> _lrIPTCCity;
    std::shared_ptr<const Interned> _lrIPTCCountry;
    std::shared_ptr<const Interned> _lrIPTCIsoCountryCode;
    std::shared_ptr<const Interned> _lrIPTCState;
    std::shared_ptr<const Interned> _lrIPTCCreator;
    std::shared_ptr<const Interned> _lrIPTCJobIndentifier;
    std::shared_ptr<const Interned> _lrIPTCLocation;

    // Twelve empty maps.
    LightroomMetadataValues();

    // The text under `reference` in `map`; nothing without a reference or an entry.
    static std::optional<std::string> lookup(const Interned& map,
                                             const std::optional<std::int64_t>& reference);

    // The absolute path of every folder whose root folder is known, in no particular order: the
    // root's absolutePath and the folder's pathFromRoot joined with one "/", "." and ".." resolved,
    // without a trailing "/".
    std::vector<std::string> folderPaths() const;
};

// What the last load of the values store could not read: one sentence per row left out, and the
// tables none of whose rows could be read.
struct LightroomLoadIssues {
    std::vector<std::string> rows;
    std::vector<std::string> unreadableTables;
};

// The values store of one Lightroom reader.
class LightroomCatalogMetadataValuesHelper {
public:
    LightroomCatalogMetadataValuesHelper();

    // The current snapshot (never null).
    std::shared_ptr<const LightroomMetadataValues> values() const;
    // Publishes a snapshot (the reader's loads, and tests).
    void publish(LightroomMetadataValues values);

    // Reads the catalog, in three read accesses: AgLibraryFolder ("    SELECT * FROM AgLibraryFolder"),
    // AgLibraryRootFolder ("    SELECT * FROM AgLibraryRootFolder"), then the ten interned tables.
    // Each step replaces its maps whole, so folders deleted since the last load are gone. When a
    // step fails, "Cannot create the database helper for Lightroom" is logged (error) and the later
    // steps are skipped; the maps read before the failure are published, the others keep their
    // earlier contents. Never throws. Loads of one store run one at a time.
    void load(DatabasePool& database);
    void load(DatabaseQueue& database);
    // The two folder tables are read row by row: a row that does not decode is left out and noted
    // here (the rest of its table stays), for the reader's read issues.
    LightroomLoadIssues loadIssues() const;

    // The map of one interned table, T being one of the ten AgInterned… records. A row whose value is
    // NULL is left out, and so is one whose id does not decode (noted in `issues`). When the table cannot be
    // read, "Failed to built the index of <type> because of error: <description>" is logged (error) and the
    // map is empty; "built the index of <type> of size: <n>" follows at debug level either way. Never throws.
    template <class T>
    static LightroomMetadataValues::Interned createIndex(Database& database,
                                                         LightroomLoadIssues* issues = nullptr);

    // The absolute folder paths of the current snapshot (see LightroomMetadataValues::folderPaths).
    std::vector<std::string> folderPaths() const { return values()->folderPaths(); }

    static constexpr std::string_view folderQuery = "    SELECT * FROM AgLibraryFolder";
    static constexpr std::string_view rootFolderQuery = "    SELECT * FROM AgLibraryRootFolder";

private:
    template <class Queue>
    void loadFrom(Queue& queue);

    mutable std::mutex _mutex;
    std::mutex _loadMutex;
    std::shared_ptr<const LightroomMetadataValues> _values;
    LightroomLoadIssues _loadIssues;
};

// The metadata of one Lightroom image (master, video or version), as the catalog holds it. Made once
// by the reader and never changed; the metadata container reads its fields.
//
// A catalog of a million images holds a million of these, and most of a harvested row is NULL: the
// texts, the rating and both harvested rows are kept packed in one buffer (only what is present, the
// integers as variable-length numbers) and decoded when asked for. The XMP packet and the snapshot
// stay as they are, since the packet is handed out by reference.
class LightroomPhotoMetadata {
public:
    // The creator is resolved at once; a packed XMP blob is unpacked (meta_utilities::xmpData).
    LightroomPhotoMetadata(std::optional<std::string> caption, std::optional<std::string> copyright,
                           std::optional<AgHarvestedExifMetadata> exifData,
                           std::optional<AgHarvestedIptcMetadata> iptcData, const std::optional<Bytes>& xmp,
                           std::shared_ptr<const LightroomCatalogMetadataValuesHelper> helper,
                           std::optional<std::int64_t> rating);
    LightroomPhotoMetadata(const LightroomPhotoMetadata& other);
    LightroomPhotoMetadata& operator=(const LightroomPhotoMetadata&) = delete;
    ~LightroomPhotoMetadata();

private:
    // Every look-up of one photo metadata, the creator's included, sees the same snapshot.
    LightroomPhotoMetadata(std::optional<std::string> caption, std::optional<std::string> copyright,
                           std::optional<AgHarvestedExifMetadata> exifData,
                           std::optional<AgHarvestedIptcMetadata> iptcData, const std::optional<Bytes>& xmp,
                           std::optional<std::int64_t> rating,
                           std::shared_ptr<const LightroomMetadataValues> values);

public:
    // The harvested rows as they were read; nothing without one.
    std::optional<AgHarvestedExifMetadata> exifData() const;
    std::optional<AgHarvestedIptcMetadata> iptcData() const;
    // The store's snapshot at construction; null without a store.
    const std::shared_ptr<const LightroomMetadataValues>& values() const { return _values; }

    // The neutral photo-metadata getters.
    std::optional<std::string> title() const { return std::nullopt; }
    std::optional<std::string> caption() const;
    std::optional<std::string> rights() const;
    std::optional<std::string> creator() const;
    std::optional<std::string> usageTerms() const { return std::nullopt; }
    std::optional<std::int64_t> rating() const;
    std::optional<bool> favorite() const { return std::nullopt; }

    // "📸 Adobe Lightroom Metadata (Caption: …), Creator: …, Copyright: …, Rating: ✪✪✪"
    std::string description() const;
    // The same, then the harvested EXIF and IPTC rows ("nil" when absent) on lines of their own.
    std::string detailedDescription() const;

    // The packet; the packet parsed as XML (null when absent or not well-formed); that document
    // written back compactly (declaration, then the document without line feeds or tabs).
    const std::optional<Bytes>& xmpData() const { return _xmp; }
    std::shared_ptr<const pugi::xml_document> xmpDocument() const;
    std::optional<std::string> xmpString() const;

    // The interned texts the harvested rows refer to; nothing without the row, the reference, the
    // store or the entry.
    std::optional<std::string> iptcCreator() const;
    std::optional<std::string> iptcCity() const;
    std::optional<std::string> iptcCountry() const;
    std::optional<std::string> iptcState() const;
    std::optional<std::string> iptcIsoCountryCode() const;
    std::optional<std::string> iptcLocation() const;
    std::optional<std::string> iptcJobIdentifier() const;
    std::optional<std::string> exifLens() const;
    std::optional<std::string> exifCameraModel() const;
    std::optional<std::string> exifCameraSN() const;

private:
    struct Unpacked;
    Unpacked unpacked() const;

    std::shared_ptr<const LightroomMetadataValues> _values;
    // The XMP packet, unpacked.
    std::optional<Bytes> _xmp;
    // Its size first; see the .cpp for the layout.
    std::unique_ptr<std::uint8_t[]> _packed;
};

// Completes an image's neutral IPTC value with what the catalog knows, filling only fields that are
// still absent (so values read from the XMP packet first win): location, city, state, country, ISO
// country code, job identifier and creator from the harvested IPTC row (when there is one); the
// keywords' names (nameless ones left out) and the face names whether or not there is a row.
void mergeLightroom(IPTC& iptc, const LightroomPhotoMetadata& lightroom,
                    const std::optional<std::vector<CatalogKeyword>>& keywords,
                    const std::optional<std::vector<std::string>>& faces);

// Completes an image's neutral EXIF value from the harvested EXIF row, filling absent fields only
// (except the flash, which the catalog's value always sets): the f-number 2^(Av/2) from the APEX
// aperture, the exposure time from the APEX shutter speed, focal length, GPS with hemispheres, ISO,
// the capture date (midnight UTC of dateYear-dateMonth-dateDay in the Gregorian calendar), camera
// model, serial number and lens. Nothing changes without a harvested row.
void mergeLightroom(EXIF& exif, const LightroomPhotoMetadata& lightroom);

// The exposure time of an APEX time value: 2^-Tv, rounded to a whole number of seconds from 1 s on,
// else to 1/n s.
double lightroomExposureTime(double apexTimeValue);
// Midnight UTC of that day in the proleptic Gregorian calendar; a month or day outside its range
// carries over as a calendar's lenient date arithmetic does.
Date lightroomCaptureDate(std::int64_t year, std::int64_t month, std::int64_t day);

} // namespace quor
