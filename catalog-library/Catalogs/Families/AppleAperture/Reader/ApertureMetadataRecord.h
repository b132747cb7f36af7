#pragma once

// The metadata of an Aperture image or video as the library stores it (four property tables keyed by
// the library's property keys, two dates, a rating), and how its tables become the neutral EXIF and
// IPTC values. The builders are free functions beside the record so that they can be checked on
// records made from maps alone; the record answers the metadata container through them.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePhotoMetadata.h"
#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor {

// The property keys the library's tables use (the propertyKey column of RKIptcProperty,
// RKExifStringProperty, RKExifNumberProperty and RKOtherProperty). Most are the texts of the image
// properties of a file; Aperture spells a few its own way ("Byline", "ShutterSpeed",
// "ISOSpeedRating") and adds its own ("LensMinMM", "CaptureYear", "pictureTimeZoneName").
namespace aperture_keys {
// IPTC texts
inline constexpr std::string_view objectName = "ObjectName";
inline constexpr std::string_view captionAbstract = "Caption/Abstract";
inline constexpr std::string_view copyrightNotice = "CopyrightNotice";
inline constexpr std::string_view rightsUsageTerms = "RightsUsageTerms";
inline constexpr std::string_view byline = "Byline";
inline constexpr std::string_view bylineTitle = "BylineTitle";
inline constexpr std::string_view writerEditor = "Writer/Editor";
inline constexpr std::string_view headline = "Headline";
inline constexpr std::string_view category = "Category";
inline constexpr std::string_view supplementalCategory = "SupplementalCategory";
inline constexpr std::string_view subjectReference = "SubjectReference";
inline constexpr std::string_view keywords = "Keywords";
inline constexpr std::string_view dateCreated = "DateCreated";
inline constexpr std::string_view timeCreated = "TimeCreated";
inline constexpr std::string_view objectAttributeReference = "ObjectAttributeReference";
inline constexpr std::string_view scene = "Scene";
inline constexpr std::string_view subLocation = "SubLocation";
inline constexpr std::string_view city = "City";
inline constexpr std::string_view provinceState = "Province/State";
inline constexpr std::string_view countryName = "Country/PrimaryLocationName";
inline constexpr std::string_view countryCode = "Country/PrimaryLocationCode";
inline constexpr std::string_view originalTransmissionReference = "OriginalTransmissionReference";
inline constexpr std::string_view specialInstructions = "SpecialInstructions";
inline constexpr std::string_view credit = "Credit";
inline constexpr std::string_view source = "Source";
// EXIF texts
inline constexpr std::string_view userComment = "UserComment";
inline constexpr std::string_view model = "Model";
inline constexpr std::string_view make = "Make";
inline constexpr std::string_view software = "Software";
inline constexpr std::string_view lensModel = "LensModel";
inline constexpr std::string_view cameraSerialNumber = "CameraSerialNumber";
inline constexpr std::string_view colorModel = "ColorModel";
// EXIF numbers
inline constexpr std::string_view pixelWidth = "PixelWidth";
inline constexpr std::string_view pixelHeight = "PixelHeight";
inline constexpr std::string_view focalLength = "FocalLength";
inline constexpr std::string_view focalLenIn35mmFilm = "FocalLenIn35mmFilm";
inline constexpr std::string_view lensMaxMM = "LensMaxMM";
inline constexpr std::string_view lensMinMM = "LensMinMM";
inline constexpr std::string_view shutterSpeed = "ShutterSpeed";
// An f-number (11, 4, 2.2), not the APEX value the name suggests.
inline constexpr std::string_view apertureValue = "ApertureValue";
inline constexpr std::string_view maxApertureValue = "MaxApertureValue";
inline constexpr std::string_view isoSpeedRating = "ISOSpeedRating";
inline constexpr std::string_view brightnessValue = "BrightnessValue";
inline constexpr std::string_view contrast = "Contrast";
inline constexpr std::string_view saturation = "Saturation";
inline constexpr std::string_view sharpness = "Sharpness";
inline constexpr std::string_view exposureBiasValue = "ExposureBiasValue";
inline constexpr std::string_view lightSource = "LightSource";
inline constexpr std::string_view whiteBalance = "WhiteBalance";
inline constexpr std::string_view exposureMode = "ExposureMode";
inline constexpr std::string_view meteringMode = "MeteringMode";
inline constexpr std::string_view exposureProgram = "ExposureProgram";
inline constexpr std::string_view colorSpace = "ColorSpace";
inline constexpr std::string_view latitude = "Latitude";
inline constexpr std::string_view longitude = "Longitude";
inline constexpr std::string_view altitude = "Altitude";
inline constexpr std::string_view imgDirection = "ImgDirection";
inline constexpr std::string_view flash = "Flash";
inline constexpr std::string_view fps = "FPS";
inline constexpr std::string_view dataRate = "DataRate";
inline constexpr std::string_view captureYear = "CaptureYear";
inline constexpr std::string_view captureMonthOfYear = "CaptureMonthOfYear";
inline constexpr std::string_view captureDayOfMonth = "CaptureDayOfMonth";
inline constexpr std::string_view captureHourOfDay = "CaptureHourOfDay";
inline constexpr std::string_view captureMinuteOfHour = "CaptureMinuteOfHour";
inline constexpr std::string_view captureSecondOfMinute = "CaptureSecondOfMinute";
// Other texts
inline constexpr std::string_view pictureTimeZoneName = "pictureTimeZoneName";
} // namespace aperture_keys

class ApertureMetadataRecord;

// The texts of one reader's records, each distinct text kept once under a 32-bit id. A library
// repeats its few property keys on every version and its values through RKUniqueString, so a
// hundred thousand records hold a few thousand texts. Texts are added under a lock and read without
// one: a text never moves once added. The key lists of the records are kept once each the same way,
// since the versions of a library mostly carry the same keys.
class ApertureTextPool {
public:
    ApertureTextPool() = default;
    ApertureTextPool(const ApertureTextPool&) = delete;
    ApertureTextPool& operator=(const ApertureTextPool&) = delete;
    ~ApertureTextPool();

    // The ids of the texts, each added the first time it is met, under one lock.
    void intern(const std::string_view* texts, std::size_t count, std::uint32_t* ids);
    std::string_view text(std::uint32_t id) const;
    // The one kept copy of a key list (the four table sizes, then the key ids table by table); it
    // never moves once kept.
    const std::uint32_t* keyList(const std::vector<std::uint32_t>& words);

private:
    // Chunk k holds kFirstChunk << k texts, so the chunk list never grows and readers need no lock.
    static constexpr std::size_t kFirstChunk = 256;
    static constexpr std::size_t kChunks = 24;
    static std::size_t chunkOf(std::uint32_t id, std::size_t& offset);

    std::array<std::atomic<std::string*>, kChunks> _chunks{};
    std::mutex _mutex;
    std::unordered_map<std::string_view, std::uint32_t> _ids;
    std::uint32_t _count = 0;
    std::set<std::vector<std::uint32_t>> _keyLists;
};

// The four property tables of one record: the tables' sizes and key ids (each table in the order of
// its key texts) in a key list the pool shares between records, and the record's own values in one
// block, the numbers first and then the value ids of the text tables.
class ApertureProperties {
public:
    enum class Table : std::uint8_t { iptc, exifStrings, otherStrings, exifNumbers };

    // A read-only view of one table, answering like a map keyed by text.
    template <class Value>
    class View {
    public:
        std::size_t size() const { return _count; }
        bool empty() const { return _count == 0; }
        std::size_t count(std::string_view key) const { return indexOf(key) ? 1 : 0; }
        std::optional<Value> find(std::string_view key) const;
        // The value under a key; throws std::out_of_range without one.
        Value at(std::string_view key) const;

    private:
        friend class ApertureProperties;
        std::optional<std::size_t> indexOf(std::string_view key) const;
        std::string_view keyAt(std::size_t index) const;
        Value valueAt(std::size_t index) const;
        const ApertureTextPool* _pool = nullptr;
        const std::uint32_t* _keys = nullptr;
        // Text ids, or numbers of two words each.
        const std::uint32_t* _values = nullptr;
        std::size_t _count = 0;
    };

    // Collects one record's properties: a key set again replaces its value, as in a map.
    class Builder {
    public:
        void set(Table table, std::string_view key, std::string_view value);
        void set(std::string_view key, double value);
        bool contains(Table table, std::string_view key) const;
        bool empty() const { return _entries.empty(); }
        // The tables, their texts added to `pool` (which may be null when every table is empty).
        ApertureProperties build(const std::shared_ptr<ApertureTextPool>& pool) const;

    private:
        struct Entry {
            Table table;
            std::size_t key, keySize, value, valueSize;
            double number;
        };
        std::string_view textAt(std::size_t at, std::size_t size) const { return {_bytes.data() + at, size}; }
        std::string _bytes;
        std::vector<Entry> _entries;
    };

    ApertureProperties() = default;

    View<std::string_view> texts(Table table) const;
    View<double> numbers() const;

private:
    std::shared_ptr<const ApertureTextPool> _pool;
    // Null when every table is empty.
    const std::uint32_t* _keys = nullptr;
    std::unique_ptr<std::uint32_t[]> _values;
};

namespace aperture_metadata {

// The EXIF value of the record's maps and dates. Numbers that are not finite or leave the 64-bit range
// where an integer is wanted leave their field as it starts (a capture-date number then composes no
// date).
EXIF makeEXIF(const ApertureMetadataRecord& record);
// The IPTC value of the record's IPTC texts, the version's keywords and the names of its faces.
IPTC makeIPTC(const ApertureMetadataRecord& record, const std::optional<Keywords>& keywords,
              const std::optional<FaceNames>& faces);
// The wall clock of an IPTC date-created text (a date read in UTC, Model/CaptureDates.h): the compact
// form "yyyyMMddTHHmmss±hhmm", or eight digits with the time-created text ("153549+0000", "153549"),
// the zone after a time naming where the clock was read; the day alone at 00:00 when the time is
// missing or unreadable; nothing for any other text.
std::optional<Date> iptcDateCreated(std::string_view date, const std::optional<std::string_view>& time);

} // namespace aperture_metadata

// The record the reader hands out: the four property tables keyed by the library's property keys,
// the two dates and the rating. The tables and dates are fixed once made; only the rating may
// change. A reader holds a hundred thousand of them, so the tables are kept as ids of shared texts.
// The inherited IPTC dictionary holds only the texts the metadata container looks up in it (title,
// caption, rights, usage terms and creator, under "By-line" and "Byline"); iptcStrings() has all.
class ApertureMetadataRecord final : public AperturePhotoMetadata {
public:
    using StringData = std::map<std::string, std::string, std::less<>>;
    using NumberData = std::map<std::string, double, std::less<>>;
    using Texts = ApertureProperties::View<std::string_view>;
    using Numbers = ApertureProperties::View<double>;

    // From maps, with texts of its own.
    ApertureMetadataRecord(std::optional<StringData> exifStringData, std::optional<NumberData> exifNumberData,
                           std::optional<IPTCStringData> iptcStringData,
                           std::optional<StringData> otherStringData, std::optional<Date> captureDate,
                           std::optional<Date> originalDate, std::optional<std::int64_t> starRating);
    ApertureMetadataRecord(ApertureProperties properties, std::optional<Date> captureDate,
                           std::optional<Date> originalDate, std::optional<std::int64_t> starRating);

    Texts exifStrings() const { return _properties.texts(ApertureProperties::Table::exifStrings); }
    Numbers exifNumbers() const { return _properties.numbers(); }
    Texts iptcStrings() const { return _properties.texts(ApertureProperties::Table::iptc); }
    Texts otherStrings() const { return _properties.texts(ApertureProperties::Table::otherStrings); }
    std::optional<Date> _captureDate;
    std::optional<Date> _originalDate;

    // The neutral texts, each under the library's own key (the creator under "Byline").
    std::optional<std::string> title() const { return iptcText(aperture_keys::objectName); }
    std::optional<std::string> caption() const { return iptcText(aperture_keys::captionAbstract); }
    std::optional<std::string> rights() const { return iptcText(aperture_keys::copyrightNotice); }
    std::optional<std::string> creator() const { return iptcText(aperture_keys::byline); }
    std::optional<std::string> usageTerms() const { return iptcText(aperture_keys::rightsUsageTerms); }
    // Aperture keeps no favourite mark.
    std::optional<bool> favorite() const { return std::nullopt; }
    std::optional<std::int64_t> rating() const { return starRating; }
    // "📸 Aperture Metadata -> Title: …, Caption: …, …, OtherString: <count>".
    std::string description() const;

    // The IPTC text under a key.
    std::optional<std::string> iptcText(std::string_view key) const;
    IPTC iptc(const std::optional<Keywords>& keywords, const std::optional<FaceNames>& faces) const override {
        return aperture_metadata::makeIPTC(*this, keywords, faces);
    }
    EXIF exif() const override { return aperture_metadata::makeEXIF(*this); }

private:
    ApertureProperties _properties;
};

} // namespace quor
