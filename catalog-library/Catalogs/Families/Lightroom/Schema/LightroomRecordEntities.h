/*
 * Declares plain value types for catalog rows, with the column lists that drive their reading and
 * binding. In most records `fromRow` hands the `fields` list to `decodeFields`, and `bind` hands
 * the same list with `Columns::all` to `bindFields`, so a member takes part only through its entry
 * there. Whether a column may be missing follows from the member's type: a std::optional member
 * tolerates it, a plain one makes the whole row fail. The interned-value records share one base
 * instead and read and bind their two columns directly. The records hold no links to each other,
 * just the integer ids.
 */
#pragma once

// The records of the Lightroom Classic tables the library reads row by row: one plain value per
// table, named like the table, each field named like its column (the one exception is
// AgLibraryFile::fileExtension, column "extension"). Every record decodes by column name (see
// LightroomRecordDecoding.h for the rules), so a row of any catalog generation, or of a wider join,
// decodes as long as its required columns are there; a missing optional column is absent.
//
// `Columns::all` lists the columns a record reads, in the table's order; the column definitions are
// the catalog's own declarations (mostly untyped), used by test fixtures only. Only
// AgLibraryRootFolder is written by the library (the Lightroom writer declares its root folders
// with it); the others bind their values too, so that tests can build catalogs from them.
//
// Cross-references: `image` is an Adobe_images.id_local, `folder` an AgLibraryFolder.id_local,
// `rootFolder` an AgLibraryRootFolder.id_local, `tag` an AgLibraryKeyword.id_local, and each
// harvested column ending in "Ref" the id_local of a row of the interned table of its kind.

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"
#include "core/Base/Bytes.h"
#include "database/Record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace quor {

// MARK: Folder structure

struct AgLibraryRootFolder {
    // `selectStarSQL` builds the table's SELECT from this constant, so the SQL follows this text
    // and not the name of the struct.
    static constexpr std::string_view databaseTableName = "AgLibraryRootFolder";
    // Declared ahead of the members and `fields`, because the initializer of `fields` refers to
    // these constants and needs them to be known already.
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column id_global{"id_global", "UNIQUE NOT NULL"};
        static constexpr Column absolutePath{"absolutePath", "UNIQUE NOT NULL DEFAULT ''"};
        static constexpr Column name{"name", "NOT NULL DEFAULT ''"};
        static constexpr Column relativePathFromCatalog{"relativePathFromCatalog"};
        // `bindFields` walks this array and looks up the field of each column by name. A column
        // listed here without an entry in `fields` is passed over silently, and a field whose
        // column is not listed here is decoded but never bound.
        static constexpr std::array all{id_local, id_global, absolutePath, name, relativePathFromCatalog};
    };
    using CodingKeys = Columns;

    // The zero is just the starting value of a record built by hand. Decoding never leaves it in
    // place for a row without an id: a missing or NULL id_local throws.
    std::int64_t id_local = 0;
    std::string id_global;
    // The root's absolute path as the catalog stores it, usually with a trailing "/".
    std::string absolutePath;
    std::string name;
    // The one member here that may be absent: a row without this column, or with NULL in it, still
    // decodes, while the same gap in any of the other four refuses the row.
    std::optional<std::string> relativePathFromCatalog;

    // Has to stand below the members, since a static member's initializer can only take the
    // address of members already declared. The order matters for errors: a row lacking both
    // id_global and name is refused naming id_global.
    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryRootFolder::id_local),
        lightroom_decoding::field(Columns::id_global, &AgLibraryRootFolder::id_global),
        lightroom_decoding::field(Columns::absolutePath, &AgLibraryRootFolder::absolutePath),
        lightroom_decoding::field(Columns::name, &AgLibraryRootFolder::name),
        lightroom_decoding::field(Columns::relativePathFromCatalog,
                                  &AgLibraryRootFolder::relativePathFromCatalog)};

    // Either returns a fully decoded record or throws a DatabaseError; a half-filled record never
    // reaches the caller. With NULL in absolutePath the message begins "could not decode String
    // from NULL in column absolutePath".
    static AgLibraryRootFolder fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    // All five columns, an absent relative path as NULL. Inserted with a plain INSERT: a clash with
    // an existing row (the same id_local or absolutePath) fails with SQLite's constraint error.
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    // Compares all members, id_local and id_global included, so two records for the same path with
    // different ids are not equal.
    bool operator==(const AgLibraryRootFolder&) const = default;
};

// The path of a folder takes two records: a root with absolutePath "/Photos/" and a folder with
// pathFromRoot "2021/May/" give "/Photos/2021/May/". The root's trailing slash is usual but not
// guaranteed, so code that joins the two can't rely on it.
struct AgLibraryFolder {
    static constexpr std::string_view databaseTableName = "AgLibraryFolder";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column id_global{"id_global", "UNIQUE NOT NULL"};
        static constexpr Column pathFromRoot{"pathFromRoot", "NOT NULL DEFAULT ''"};
        static constexpr Column rootFolder{"rootFolder", "INTEGER NOT NULL DEFAULT 0"};
        // The array's length is deduced from the list, and `bindFields` takes it as a template
        // argument, so adding a column needs no count to be changed.
        static constexpr std::array all{id_local, id_global, pathFromRoot, rootFolder};
    };

    std::int64_t id_local = 0;
    std::string id_global;
    // Relative to the root folder, with a trailing "/"; empty for the root itself.
    std::string pathFromRoot;
    // A plain integer, so a row with NULL here is refused rather than decoded with 0. Decoding
    // does not check that a root folder with this id exists.
    std::int64_t rootFolder = 0;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryFolder::id_local),
        lightroom_decoding::field(Columns::id_global, &AgLibraryFolder::id_global),
        lightroom_decoding::field(Columns::pathFromRoot, &AgLibraryFolder::pathFromRoot),
        lightroom_decoding::field(Columns::rootFolder, &AgLibraryFolder::rootFolder)};

    static AgLibraryFolder fromRow(const Row& row) { return lightroom_decoding::decodeFields(row, fields); }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryFolder&) const = default;
};

// One file on disk by its name parts, tied to its directory through `folder`. Reaching the
// absolute path takes two more lookups, from `folder` to the AgLibraryFolder and from its
// `rootFolder` to the AgLibraryRootFolder.
struct AgLibraryFile {
    static constexpr std::string_view databaseTableName = "AgLibraryFile";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column id_global{"id_global", "UNIQUE NOT NULL"};
        static constexpr Column baseName{"baseName", "NOT NULL DEFAULT ''"};
        static constexpr Column extension{"extension", "NOT NULL DEFAULT ''"};
        static constexpr Column folder{"folder", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column originalFilename{"originalFilename", "NOT NULL DEFAULT ''"};
        static constexpr Column sidecarExtensions{"sidecarExtensions"};
        // Here `folder` comes fifth and `originalFilename` sixth, the reverse of their order in
        // `fields`. Binding follows this array, so the values still arrive in the table's order.
        static constexpr std::array all{id_local, id_global,        baseName,         extension,
                                        folder,   originalFilename, sidecarExtensions};
    };

    std::int64_t id_local = 0;
    std::string id_global;
    std::string baseName;
    std::string fileExtension; // column "extension"
    std::string originalFilename;
    std::int64_t folder = 0;
    // The extensions of the files Lightroom keeps beside this one under its base name, separated by
    // commas: "xmp" for a raw file's XMP sidecar, "JPG" for the JPEG of a raw + JPEG pair imported as
    // one photo ("JPG,xmp" for both).
    std::optional<std::string> sidecarExtensions;

    // This list alone ties `fileExtension` to the column "extension"; lookups use the column's
    // name, never the member's. A row lacking both folder and originalFilename is refused naming
    // originalFilename, which is listed first.
    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryFile::id_local),
        lightroom_decoding::field(Columns::id_global, &AgLibraryFile::id_global),
        lightroom_decoding::field(Columns::baseName, &AgLibraryFile::baseName),
        lightroom_decoding::field(Columns::extension, &AgLibraryFile::fileExtension),
        lightroom_decoding::field(Columns::originalFilename, &AgLibraryFile::originalFilename),
        lightroom_decoding::field(Columns::folder, &AgLibraryFile::folder),
        lightroom_decoding::field(Columns::sidecarExtensions, &AgLibraryFile::sidecarExtensions)};

    static AgLibraryFile fromRow(const Row& row) { return lightroom_decoding::decodeFields(row, fields); }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryFile&) const = default;
};

// MARK: Per-image metadata

struct AgLibraryIPTC {
    static constexpr std::string_view databaseTableName = "AgLibraryIPTC";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column caption{"caption"};
        static constexpr Column copyright{"copyright"};
        static constexpr Column image{"image", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr std::array all{id_local, caption, copyright, image};
    };

    std::int64_t id_local = 0;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    // The link to the photo is required although the texts are not: a caption whose image is NULL
    // can't be attached to anything, and the row fails to decode.
    std::int64_t image = 0;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryIPTC::id_local),
        lightroom_decoding::field(Columns::caption, &AgLibraryIPTC::caption),
        lightroom_decoding::field(Columns::copyright, &AgLibraryIPTC::copyright),
        lightroom_decoding::field(Columns::image, &AgLibraryIPTC::image)};

    static AgLibraryIPTC fromRow(const Row& row) { return lightroom_decoding::decodeFields(row, fields); }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryIPTC&) const = default;
};

// Holds references rather than texts: a `cityRef` of 12 means the AgInternedIptcCity row whose
// id_local is 12. Showing a place therefore needs the interned tables as well, and decoding
// doesn't check that the row referred to exists.
struct AgHarvestedIptcMetadata {
    static constexpr std::string_view databaseTableName = "AgHarvestedIptcMetadata";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        // The declaration allows NULL, but the member is a plain integer, so a NULL image is still
        // refused. The member's type sets the rule for reading, not the declaration beside the
        // name.
        static constexpr Column image{"image", "INTEGER"};
        static constexpr Column cityRef{"cityRef", "INTEGER"};
        static constexpr Column copyrightState{"copyrightState", "INTEGER"};
        static constexpr Column countryRef{"countryRef", "INTEGER"};
        static constexpr Column creatorRef{"creatorRef", "INTEGER"};
        static constexpr Column isoCountryCodeRef{"isoCountryCodeRef", "INTEGER"};
        static constexpr Column jobIdentifierRef{"jobIdentifierRef", "INTEGER"};
        static constexpr Column locationDataOrigination{"locationDataOrigination",
                                                        "NOT NULL DEFAULT 'unset'"};
        // Declared NOT NULL, yet read into an optional member, so a row that lacks this column
        // decodes all the same.
        static constexpr Column locationGPSSequence{"locationGPSSequence", "NOT NULL DEFAULT -1"};
        static constexpr Column locationRef{"locationRef", "INTEGER"};
        static constexpr Column stateRef{"stateRef", "INTEGER"};
        static constexpr std::array all{id_local,
                                        image,
                                        cityRef,
                                        copyrightState,
                                        countryRef,
                                        creatorRef,
                                        isoCountryCodeRef,
                                        jobIdentifierRef,
                                        locationDataOrigination,
                                        locationGPSSequence,
                                        locationRef,
                                        stateRef};
    };

    std::int64_t id_local = 0;
    std::int64_t image = 0;
    std::optional<std::int64_t> cityRef;
    // Unlike its neighbours this is a value in itself, not the id of an interned row, so it must
    // not be looked up in one of those tables.
    std::optional<std::int64_t> copyrightState;
    std::optional<std::int64_t> countryRef;
    std::optional<std::int64_t> creatorRef;
    std::optional<std::int64_t> isoCountryCodeRef;
    std::optional<std::int64_t> jobIdentifierRef;
    // Required, so a missing column or NULL refuses the row. A record built by hand starts with an
    // empty text, not with the declared default 'unset', and `bind` passes on whatever the member
    // holds; the database default does not step in for a value that is bound.
    std::string locationDataOrigination;
    // A stored -1, the column's declared default, decodes as a present -1 and not as absent, so
    // `has_value()` alone does not tell the default from another number.
    std::optional<std::int64_t> locationGPSSequence;
    std::optional<std::int64_t> locationRef;
    std::optional<std::int64_t> stateRef;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgHarvestedIptcMetadata::id_local),
        lightroom_decoding::field(Columns::image, &AgHarvestedIptcMetadata::image),
        lightroom_decoding::field(Columns::cityRef, &AgHarvestedIptcMetadata::cityRef),
        lightroom_decoding::field(Columns::copyrightState, &AgHarvestedIptcMetadata::copyrightState),
        lightroom_decoding::field(Columns::countryRef, &AgHarvestedIptcMetadata::countryRef),
        lightroom_decoding::field(Columns::creatorRef, &AgHarvestedIptcMetadata::creatorRef),
        lightroom_decoding::field(Columns::isoCountryCodeRef, &AgHarvestedIptcMetadata::isoCountryCodeRef),
        lightroom_decoding::field(Columns::jobIdentifierRef, &AgHarvestedIptcMetadata::jobIdentifierRef),
        lightroom_decoding::field(Columns::locationDataOrigination,
                                  &AgHarvestedIptcMetadata::locationDataOrigination),
        lightroom_decoding::field(Columns::locationGPSSequence,
                                  &AgHarvestedIptcMetadata::locationGPSSequence),
        lightroom_decoding::field(Columns::locationRef, &AgHarvestedIptcMetadata::locationRef),
        lightroom_decoding::field(Columns::stateRef, &AgHarvestedIptcMetadata::stateRef)};

    static AgHarvestedIptcMetadata fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        // Absent references are bound as NULL, so reading a row and binding it again keeps "no
        // city" apart from a reference of 0.
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgHarvestedIptcMetadata&) const = default;
    // Every field by name, for logs.
    std::string debugDescription() const;
};

// The numbers harvested from a photo's EXIF data, with camera and lens given as ids of interned
// rows. Just the id, the image and `gpsSequence` are required; a photo without any exposure, date
// or position data still gives a record.
struct AgHarvestedExifMetadata {
    static constexpr std::string_view databaseTableName = "AgHarvestedExifMetadata";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column image{"image", "INTEGER"};
        // The stored number is logarithmic, not the f-number: 6 stands for f/8, since 2^(6/2) = 8,
        // and 4 for f/4. Convert before showing it or comparing it with an f-number.
        static constexpr Column aperture{"aperture"};
        static constexpr Column cameraModelRef{"cameraModelRef", "INTEGER"};
        static constexpr Column cameraSNRef{"cameraSNRef", "INTEGER"};
        static constexpr Column dateDay{"dateDay"};
        static constexpr Column dateMonth{"dateMonth"};
        static constexpr Column dateYear{"dateYear"};
        static constexpr Column flashFired{"flashFired", "INTEGER"};
        static constexpr Column focalLength{"focalLength"};
        static constexpr Column gpsLatitude{"gpsLatitude"};
        static constexpr Column gpsLongitude{"gpsLongitude"};
        static constexpr Column gpsSequence{"gpsSequence", "NOT NULL DEFAULT 0"};
        static constexpr Column hasGPS{"hasGPS", "INTEGER"};
        static constexpr Column isoSpeedRating{"isoSpeedRating"};
        static constexpr Column lensRef{"lensRef", "INTEGER"};
        // Also logarithmic, and growing as the exposure gets shorter: 6 stands for 1/64 second,
        // since 2^-6 = 1/64, and -1 for 2 seconds.
        static constexpr Column shutterSpeed{"shutterSpeed"};
        // Listed in the same order as `fields`, though nothing depends on that: `bindFields`
        // matches the two by column name.
        static constexpr std::array all{
            id_local,    image,    aperture,       cameraModelRef, cameraSNRef, dateDay,
            dateMonth,   dateYear, flashFired,     focalLength,    gpsLatitude, gpsLongitude,
            gpsSequence, hasGPS,   isoSpeedRating, lensRef,        shutterSpeed};
    };

    std::int64_t id_local = 0;
    std::int64_t image = 0;
    // The APEX aperture value Av (f-number = 2^(Av/2)), as the catalog harvests it.
    std::optional<double> aperture;
    std::optional<std::int64_t> cameraModelRef;
    std::optional<std::int64_t> cameraSNRef;
    // Day, month and year are three separate optionals, so a record can hold a year without a day.
    // Nothing here checks their ranges or that together they make a real date; code that builds a
    // date has to do both.
    std::optional<std::int64_t> dateDay;
    std::optional<std::int64_t> dateMonth;
    std::optional<std::int64_t> dateYear;
    // Has three states: absent, false and true. Writing `if (flashFired)` asks whether the value
    // is known and also holds for a stored 0; use `value_or(false)` or dereference it to get the
    // flag.
    std::optional<bool> flashFired;
    std::optional<double> focalLength;
    // Latitude and longitude are decoded separately and without regard to `hasGPS`, so one may be
    // present without the other, and either may be present while the flag is false or absent.
    // Check both before using them as a position.
    std::optional<double> gpsLatitude;
    std::optional<double> gpsLongitude;
    // Required, unlike `locationGPSSequence` of the IPTC record: a row without this column, or
    // with NULL in it, is refused as a whole, its otherwise readable exposure data included.
    std::int64_t gpsSequence = 0;
    std::optional<bool> hasGPS;
    // Stays a whole number although the column is untyped, so a stored 400.0 reads as 400, and a
    // text such as "Auto" reads as absent instead of refusing the row.
    std::optional<std::int64_t> isoSpeedRating;
    std::optional<std::int64_t> lensRef;
    // The APEX time value Tv (exposure time = 2^-Tv seconds).
    std::optional<double> shutterSpeed;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgHarvestedExifMetadata::id_local),
        lightroom_decoding::field(Columns::image, &AgHarvestedExifMetadata::image),
        lightroom_decoding::field(Columns::aperture, &AgHarvestedExifMetadata::aperture),
        lightroom_decoding::field(Columns::cameraModelRef, &AgHarvestedExifMetadata::cameraModelRef),
        lightroom_decoding::field(Columns::cameraSNRef, &AgHarvestedExifMetadata::cameraSNRef),
        lightroom_decoding::field(Columns::dateDay, &AgHarvestedExifMetadata::dateDay),
        lightroom_decoding::field(Columns::dateMonth, &AgHarvestedExifMetadata::dateMonth),
        lightroom_decoding::field(Columns::dateYear, &AgHarvestedExifMetadata::dateYear),
        lightroom_decoding::field(Columns::flashFired, &AgHarvestedExifMetadata::flashFired),
        lightroom_decoding::field(Columns::focalLength, &AgHarvestedExifMetadata::focalLength),
        lightroom_decoding::field(Columns::gpsLatitude, &AgHarvestedExifMetadata::gpsLatitude),
        lightroom_decoding::field(Columns::gpsLongitude, &AgHarvestedExifMetadata::gpsLongitude),
        lightroom_decoding::field(Columns::gpsSequence, &AgHarvestedExifMetadata::gpsSequence),
        lightroom_decoding::field(Columns::hasGPS, &AgHarvestedExifMetadata::hasGPS),
        lightroom_decoding::field(Columns::isoSpeedRating, &AgHarvestedExifMetadata::isoSpeedRating),
        lightroom_decoding::field(Columns::lensRef, &AgHarvestedExifMetadata::lensRef),
        lightroom_decoding::field(Columns::shutterSpeed, &AgHarvestedExifMetadata::shutterSpeed)};

    static AgHarvestedExifMetadata fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        // For each of the 17 columns the 17 fields are compared by name, 289 short comparisons a
        // record, so that the two lists may differ in order.
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgHarvestedExifMetadata&) const = default;
    // Prints references as their ids, without looking up camera or lens, and absent fields as nil.
    std::string debugDescription() const;
};

// The develop state of one image: its dimensions, two flags and the settings text. Everything but
// the two ids may be absent, so a row with nothing more than `id_local` and `image` decodes.
struct Adobe_imageDevelopSettings {
    static constexpr std::string_view databaseTableName = "Adobe_imageDevelopSettings";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column image{"image", "INTEGER"};
        // Untyped because the catalog puts either a number or a word here. The member is an
        // optional double, so a number such as 3000 comes through and a word becomes absent
        // without an error.
        static constexpr Column croppedHeight{"croppedHeight"};
        static constexpr Column croppedWidth{"croppedWidth"};
        static constexpr Column digest{"digest"};
        static constexpr Column fileHeight{"fileHeight"};
        static constexpr Column fileWidth{"fileWidth"};
        static constexpr Column grayscale{"grayscale", "INTEGER"};
        static constexpr Column hasDevelopAdjustments{"hasDevelopAdjustments", "INTEGER"};
        static constexpr Column text{"text"};
        static constexpr std::array all{id_local,   image,     croppedHeight, croppedWidth,          digest,
                                        fileHeight, fileWidth, grayscale,     hasDevelopAdjustments, text};
    };

    std::int64_t id_local = 0;
    std::int64_t image = 0;
    // Absent also when the catalog stores "uncropped" there.
    std::optional<double> croppedHeight;
    // Read on its own, apart from `croppedHeight`; an absent value means "no number stored" and
    // does not say whether the cause was NULL, a missing column or the word.
    std::optional<double> croppedWidth;
    std::optional<std::string> digest;
    // Kept as a double like the cropped sizes, so code that needs whole numbers has to round for
    // itself.
    std::optional<double> fileHeight;
    std::optional<double> fileWidth;
    // Absent is distinct from false here too, and `if (grayscale)` tests for presence, not for the
    // flag.
    std::optional<bool> grayscale;
    std::optional<bool> hasDevelopAdjustments;
    // The develop-settings text ("s = { … }").
    std::optional<std::string> text;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &Adobe_imageDevelopSettings::id_local),
        lightroom_decoding::field(Columns::image, &Adobe_imageDevelopSettings::image),
        lightroom_decoding::field(Columns::croppedHeight, &Adobe_imageDevelopSettings::croppedHeight),
        lightroom_decoding::field(Columns::croppedWidth, &Adobe_imageDevelopSettings::croppedWidth),
        lightroom_decoding::field(Columns::digest, &Adobe_imageDevelopSettings::digest),
        lightroom_decoding::field(Columns::fileHeight, &Adobe_imageDevelopSettings::fileHeight),
        lightroom_decoding::field(Columns::fileWidth, &Adobe_imageDevelopSettings::fileWidth),
        lightroom_decoding::field(Columns::grayscale, &Adobe_imageDevelopSettings::grayscale),
        lightroom_decoding::field(Columns::hasDevelopAdjustments,
                                  &Adobe_imageDevelopSettings::hasDevelopAdjustments),
        lightroom_decoding::field(Columns::text, &Adobe_imageDevelopSettings::text)};

    static Adobe_imageDevelopSettings fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        // Not an exact round trip for the cropped sizes: a stored "uncropped" was read as absent
        // and is bound as NULL.
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const Adobe_imageDevelopSettings&) const = default;
};

// The XMP packet of one image together with its raw-file flag. All four columns are required, so a
// single missing or NULL column refuses the row.
struct Adobe_AdditionalMetadata {
    static constexpr std::string_view databaseTableName = "Adobe_AdditionalMetadata";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column image{"image", "INTEGER"};
        static constexpr Column isRawFile{"isRawFile", "INTEGER NOT NULL DEFAULT 0"};
        // Read as bytes, which skips the number check that integer and flag columns go through;
        // just a missing column or NULL is refused. The error for NULL calls the type "Data":
        // "could not decode Data from NULL in column xmp".
        static constexpr Column xmp{"xmp", "NOT NULL DEFAULT ''"};
        static constexpr std::array all{id_local, image, isRawFile, xmp};
    };

    std::int64_t id_local = 0;
    std::int64_t image = 0;
    // A plain bool, so unknown can't be expressed: NULL refuses the row instead of counting as
    // false.
    bool isRawFile = false;
    // The stored bytes as they are: plain XMP text, or the packed blob (see meta_utilities::xmpData).
    Bytes xmp;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &Adobe_AdditionalMetadata::id_local),
        lightroom_decoding::field(Columns::image, &Adobe_AdditionalMetadata::image),
        lightroom_decoding::field(Columns::isRawFile, &Adobe_AdditionalMetadata::isRawFile),
        lightroom_decoding::field(Columns::xmp, &Adobe_AdditionalMetadata::xmp)};

    static Adobe_AdditionalMetadata fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const Adobe_AdditionalMetadata&) const = default;
};

// MARK: Links

struct AgLibraryKeywordImage {
    // Each row joins one image to one keyword, so a photo with three keywords has three rows that
    // share `image` and differ in `tag`.
    static constexpr std::string_view databaseTableName = "AgLibraryKeywordImage";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column image{"image", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column tag{"tag", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr std::array all{id_local, image, tag};
    };

    // Identifies the link itself, not the photo or the keyword; use `image` and `tag` to follow
    // it.
    std::int64_t id_local = 0;
    std::int64_t image = 0;
    std::int64_t tag = 0;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryKeywordImage::id_local),
        lightroom_decoding::field(Columns::image, &AgLibraryKeywordImage::image),
        lightroom_decoding::field(Columns::tag, &AgLibraryKeywordImage::tag)};

    static AgLibraryKeywordImage fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryKeywordImage&) const = default;
};

// Joins a photo to the import session it came in with. The struct's name differs from its table's
// name, and SQL has to use `databaseTableName`: `selectStarSQL` reads from AgLibraryImportImage.
struct AdobeLibraryImportImage {
    static constexpr std::string_view databaseTableName = "AgLibraryImportImage";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column image{"image", "INTEGER NOT NULL DEFAULT 0"};
        // C++20 gives `import` a special meaning in module declarations but does not reserve it,
        // so it can still name a constant and a member.
        static constexpr Column import{"import", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr std::array all{id_local, image, import};
    };

    std::int64_t id_local = 0;
    std::int64_t image = 0;
    // The AgLibraryImport.id_local of the session.
    std::int64_t import = 0;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AdobeLibraryImportImage::id_local),
        lightroom_decoding::field(Columns::image, &AdobeLibraryImportImage::image),
        lightroom_decoding::field(Columns::import, &AdobeLibraryImportImage::import)};

    static AdobeLibraryImportImage fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AdobeLibraryImportImage&) const = default;
};

// The place of one image in a stack within a folder: which stack, at what position, and whether it
// is collapsed. All five columns are required.
struct AgLibraryFolderStackImage {
    static constexpr std::string_view databaseTableName = "AgLibraryFolderStackImage";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column collapsed{"collapsed", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column image{"image", "INTEGER NOT NULL DEFAULT 0"};
        // Declared without a type but read as an integer: the text "2" decodes as 2, while a text
        // such as "2a" is refused with the whole row, because a required number has no absent
        // state to fall back on.
        static constexpr Column position{"position", "NOT NULL DEFAULT ''"};
        static constexpr Column stack{"stack", "INTEGER NOT NULL DEFAULT 0"};
        // The flag comes second here and fourth in `fields`. An INSERT text that follows the
        // table's order gets its values in that order because binding goes by this array.
        static constexpr std::array all{id_local, collapsed, image, position, stack};
    };

    std::int64_t id_local = 0;
    std::int64_t image = 0;
    std::int64_t position = 0;
    bool collapsed = false;
    std::int64_t stack = 0;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryFolderStackImage::id_local),
        lightroom_decoding::field(Columns::image, &AgLibraryFolderStackImage::image),
        lightroom_decoding::field(Columns::position, &AgLibraryFolderStackImage::position),
        lightroom_decoding::field(Columns::collapsed, &AgLibraryFolderStackImage::collapsed),
        lightroom_decoding::field(Columns::stack, &AgLibraryFolderStackImage::stack)};

    static AgLibraryFolderStackImage fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryFolderStackImage&) const = default;
};

// Like the folder stack record, with the collection added, because here a stack belongs to a
// collection. The two are separate types without a common base, so a change to the shared columns
// has to be made in both.
struct AgLibraryCollectionStackImage {
    static constexpr std::string_view databaseTableName = "AgLibraryCollectionStackImage";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column collapsed{"collapsed", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column collection{"collection", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column image{"image", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column position{"position", "NOT NULL DEFAULT ''"};
        static constexpr Column stack{"stack", "INTEGER NOT NULL DEFAULT 0"};
        // `collection` stands third here and last in `fields`. A row lacking both collection and
        // stack is therefore refused naming stack, while binding still places collection ahead of
        // image.
        static constexpr std::array all{id_local, collapsed, collection, image, position, stack};
    };

    std::int64_t id_local = 0;
    std::int64_t image = 0;
    std::int64_t position = 0;
    bool collapsed = false;
    std::int64_t stack = 0;
    std::int64_t collection = 0;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryCollectionStackImage::id_local),
        lightroom_decoding::field(Columns::image, &AgLibraryCollectionStackImage::image),
        lightroom_decoding::field(Columns::position, &AgLibraryCollectionStackImage::position),
        lightroom_decoding::field(Columns::collapsed, &AgLibraryCollectionStackImage::collapsed),
        lightroom_decoding::field(Columns::stack, &AgLibraryCollectionStackImage::stack),
        lightroom_decoding::field(Columns::collection, &AgLibraryCollectionStackImage::collection)};

    static AgLibraryCollectionStackImage fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        // The values go out as id_local, collapsed, collection, image, position, stack, following
        // `Columns::all` and not the order of the members.
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryCollectionStackImage&) const = default;
};

// MARK: Interned values

// The shape of the ten interned-value tables: a text stored once and referred to by id_local from
// the harvested rows. The values store keeps them as this common part.
struct BaseIPTC {
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column searchIndex{"searchIndex"};
        static constexpr Column value{"value"};
        // searchIndex is not read; it is declared so that fixtures have the catalog's shape.
        static constexpr std::array all{id_local, value};
    };

    std::int64_t id_local = 0;
    // Required, so an interned row with a NULL value is refused rather than read as an empty text.
    std::string value;

    // Returns a reference into the record, valid only as long as the record lives and its value is
    // not replaced; copy the text to keep it longer.
    const std::string& getValue() const { return value; }
    // Sets its two columns directly, in the order of `Columns::all`; there is no `fields` list
    // here, so a new column has to be added both here and in `LightroomInternedRecord::fromRow`.
    void bind(RecordValues& values) const {
        values.set(Columns::id_local, id_local);
        values.set(Columns::value, value);
    }
    // Compares id and text but not the table: a city and a state record that both hold 7 and
    // "Berlin" are equal, since each converts to this base.
    bool operator==(const BaseIPTC&) const = default;
};

// Gives each interned table a `fromRow` that returns its own type. `Self` is still incomplete when
// this base is instantiated, which works because the body of `fromRow` is compiled only when used.
// A derived struct has to pass itself, or `fromRow` returns the wrong type.
template <class Self>
struct LightroomInternedRecord : BaseIPTC {
    static Self fromRow(const Row& row) {
        // Built as `Self` by hand, because `decodeFields` returns the type its field list names,
        // which for these inherited members would be BaseIPTC.
        Self record;
        // The id is read first, so a row lacking both columns is refused naming id_local.
        record.id_local = lightroom_decoding::required<std::int64_t>(row, Columns::id_local);
        record.value = lightroom_decoding::required<std::string>(row, Columns::value);
        return record;
    }
};

// Adds just the table name to the base and no data, so copying one into a BaseIPTC keeps id and
// text but loses which table they came from.
struct AgInternedIptcCity : LightroomInternedRecord<AgInternedIptcCity> {
    static constexpr std::string_view databaseTableName = "AgInternedIptcCity";
};
// Ids count within one table only: country 5 and city 5 are unrelated rows, so a lookup has to go
// to the table that fits the reference.
struct AgInternedIptcCountry : LightroomInternedRecord<AgInternedIptcCountry> {
    static constexpr std::string_view databaseTableName = "AgInternedIptcCountry";
};
struct AgInternedIptcCreator : LightroomInternedRecord<AgInternedIptcCreator> {
    static constexpr std::string_view databaseTableName = "AgInternedIptcCreator";
};
// Reached through `isoCountryCodeRef`, which is separate from `countryRef`; an image may have
// either one without the other.
struct AgInternedIptcIsoCountryCode : LightroomInternedRecord<AgInternedIptcIsoCountryCode> {
    static constexpr std::string_view databaseTableName = "AgInternedIptcIsoCountryCode";
};
struct AgInternedIptcJobIdentifier : LightroomInternedRecord<AgInternedIptcJobIdentifier> {
    static constexpr std::string_view databaseTableName = "AgInternedIptcJobIdentifier";
};
struct AgInternedIptcLocation : LightroomInternedRecord<AgInternedIptcLocation> {
    static constexpr std::string_view databaseTableName = "AgInternedIptcLocation";
};
struct AgInternedIptcState : LightroomInternedRecord<AgInternedIptcState> {
    static constexpr std::string_view databaseTableName = "AgInternedIptcState";
};
// The camera and lens tables serve the EXIF record, whereas the IPTC tables above serve
// AgHarvestedIptcMetadata.
struct AgInternedExifCameraModel : LightroomInternedRecord<AgInternedExifCameraModel> {
    static constexpr std::string_view databaseTableName = "AgInternedExifCameraModel";
};
// Reached through `cameraSNRef`. The value is kept as text like that of the other interned tables,
// with no attempt to read it as a number.
struct AgInternedExifCameraSN : LightroomInternedRecord<AgInternedExifCameraSN> {
    static constexpr std::string_view databaseTableName = "AgInternedExifCameraSN";
};
struct AgInternedExifLens : LightroomInternedRecord<AgInternedExifLens> {
    static constexpr std::string_view databaseTableName = "AgInternedExifLens";
};

} // namespace quor
