#pragma once

// Small rules the Lightroom reader applies to what it reads: dates as the catalog stores them, the
// joining of stored path parts, the file kind of a `fileFormat` text, and the record through which
// the metadata container reads a Lightroom image's metadata.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomMetadataRecord.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Base/Date.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class Row;

namespace lightroom_reader {

// A date text in SQLite's form: YYYY-MM-DD, optionally a blank or "T" and HH:MM, HH:MM:SS or
// HH:MM:SS.fff… (the first three fraction digits count), optionally "Z", "+HH:MM" or "-HH:MM".
// Without a zone the text is taken as UTC (`hasZone` false). `date` is the instant the text names,
// `zoneSeconds` the offset of its zone (0 without one) and `dayOnly` whether it holds no time at all.
// Nothing for any other text.
struct ParsedDate {
    Date date;
    bool hasZone = false;
    std::int32_t zoneSeconds = 0;
    bool dayOnly = false;

    // The wall clock the text shows, as a capture date (Model/CaptureDates.h).
    Date wallClock() const { return date.addingTimeInterval(zoneSeconds); }
};
std::optional<ParsedDate> parseDateText(std::string_view text);

// An import date of a column (the summary's last import; capture dates are captureTime()'s): a text (or
// UTF-8 blob) by parseDateText, a number as seconds since 1970. A wall-clock text without zone is read
// as local time (moved back by the local zone's offset); a text that names its zone, and a number, are
// taken as they are. Nothing for NULL, a missing column or anything else.
std::optional<Date> catalogDate(const Row& row, std::string_view column);

// A capture time of a column read by the date rule (Model/CaptureDates.h), as the photographer's wall
// clock whatever this machine's zone: a text's wall clock, with the offset of a zone it names
// ("2019-08-10T14:32:10+02:00" is 14:32:10 at +02:00; a designator beyond the zones of the world, as
// "+23:00", is named as unused and the wall clock stands without it) and precision `day` for a day alone
// ("2020-06-01"); a number as the wall clock's seconds since 1970. A value that is there but is no
// date (a text that does not parse, as "NaN" or "3914190-06-01T12:00:00", or a date whose instant
// is outside the rule) is named as it is stored. NULL, an empty text and a missing column give
// nothing.
capture_dates::ReadCaptureDate captureTime(const Row& row, std::string_view column);
// The capture time of an image row: its "originalCaptureTime", else its "captureTime", naming the
// first that is there but no date.
capture_dates::ReadCaptureDate imageCaptureTime(const Row& row);

// A touch or synchronisation time: a REAL column above 0, counting seconds since 2001-01-01 UTC.
// An integer value, 0, a negative value, NULL or a missing column give nothing.
std::optional<Date> referenceDate(const Row& row, std::string_view column);

// Joins stored path parts with exactly one "/" between two parts, whatever slashes the parts end or
// begin with; an empty part adds nothing. The first part keeps its leading "/"; the result has no
// trailing "/" (but "/" itself).
std::string joinPath(std::string_view first, std::string_view second);
// `path` + "." + `extension`; `path` alone for an empty extension.
std::string withExtension(std::string path, std::string_view extension);

// Where this machine opens a file the catalog names: a Mac volume path is mapped to the volume's
// mount point here (PathMapping), any other absolute path is taken as it is. A path that is not
// absolute (a Windows root such as "C:/Photos/") is offline: nothing, never resolved against the
// working folder.
std::optional<std::filesystem::path> localPath(std::string_view storedPath);
// localPath() of a regular file that exists (a link is followed to one); nothing otherwise.
std::optional<std::filesystem::path> localRegularFile(std::string_view storedPath);

// localPath() and localRegularFile() for many files: the mount point of each Mac volume is looked up
// once (a look-up reads the system's mount table). A file whose name the disk holds only in another
// case or normal form is found as the Mac that wrote the catalog finds it (Model/FoundFiles.h), and
// counted for the report.
class LightroomFileLocator {
public:
    std::optional<std::filesystem::path> localPath(std::string_view storedPath);
    std::optional<std::filesystem::path> localRegularFile(std::string_view storedPath);

    // The report's row of the files found under another form of their names; none when none was.
    std::optional<std::string> foundUnderAnotherFormRow() const;

private:
    std::map<std::string, std::optional<std::filesystem::path>, std::less<>> _mountPoints;
    std::size_t _foundUnderAnotherForm = 0;
    std::string _firstAsked;
    std::string _firstFound;
};

// Whether `path` is `folder` or lies below it, by whole components (trailing "/" ignored).
bool pathIsInside(std::string_view path, std::string_view folder);

// The extension of the second image file of a raw + JPEG pair that a file row's sidecarExtensions
// lists ("JPG" of "JPG,xmp"): the first listed extension, blanks trimmed, that names an image file, as
// it is written. Nothing for an XMP sidecar alone ("xmp"), an empty or absent list.
std::optional<std::string> pairedImageExtension(const std::optional<std::string>& sidecarExtensions);

// The kind of a fileFormat text: the first of DNG, RAW, JPG, HEIC, TIFF, PNG, BMP, GIF, PSD that
// occurs in it (case-sensitive); Unknown for none and for an absent text.
ImageType imageTypeOfFileFormat(const std::optional<std::string>& fileFormat);

using meta_utilities::md5Hex;

} // namespace lightroom_reader

// The record of one Lightroom image's metadata as the metadata container reads it.
class LightroomPhotoMetadataRecord final : public LightroomMetadataRecord {
public:
    explicit LightroomPhotoMetadataRecord(std::shared_ptr<const LightroomPhotoMetadata> metadata)
        : _metadata(std::move(metadata)) {}

    const LightroomPhotoMetadata& metadata() const { return *_metadata; }

    std::optional<std::string> lightroomCaption() const override { return _metadata->caption(); }
    std::optional<std::string> lightroomCreator() const override { return _metadata->creator(); }
    std::optional<std::string> lightroomCopyright() const override { return _metadata->rights(); }
    std::optional<std::int64_t> lightroomRating() const override { return _metadata->rating(); }
    std::optional<Bytes> lightroomXMP() const override { return _metadata->xmpData(); }
    void completeIPTC(IPTC& iptc, const std::optional<Keywords>& keywords,
                      const std::optional<FaceNames>& faces) const override {
        mergeLightroom(iptc, *_metadata, keywords, faces);
    }
    void completeEXIF(EXIF& exif) const override { mergeLightroom(exif, *_metadata); }

private:
    std::shared_ptr<const LightroomPhotoMetadata> _metadata;
};

} // namespace quor
