/*
 * Turns a catalog's EXIF row, rating, favourite and migrated IPTC text into metadata records and
 * fills containers from them. buildPhotoMetadata chooses the source: a filled row is kept packed
 * and filed into dictionaries on first demand, while for an unfilled one the master file is read
 * at once. The getters, exif() and iptc() answer from those dictionaries, with migrated IPTC going
 * first where there is some. makeContainer ties a record to a master or version, and loadInto
 * later copies the record's answers into that container.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarPhotoMetadata.h"

#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Model/CompactFields.h"

#include "catalog-library/Metadata/DictionaryValues.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "platform/PathMapping/PathMapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <mutex>
#include <system_error>
#include <utility>

namespace quor {

namespace K = luminar_metadata_keys;

namespace {

// The EXIF row's date: ticks or seconds; 0, the column's default, is an image without an EXIF date.
std::optional<Date> storedDate(std::int64_t value) {
    const auto seconds = luminar_dates::unixSecondsOfStored(value);
    return seconds ? std::optional<Date>(Date::since1970(static_cast<double>(*seconds))) : std::nullopt;
}

// Every empty dictionary is one shared instance: the IPTC one is empty for each image.
template <class Map>
std::shared_ptr<const Map> shared(std::optional<Map> map) {
    // An absent map stays null while an empty one becomes a non-null pointer; exif() relies on the
    // difference when it stops early for a record without numbers.
    if (!map)
        return nullptr;
    if (map->empty()) {
        // One instance for each map type, built on first use; the language makes that
        // initialization thread-safe, and the map is const, so sharing it changes nothing for a
        // reader.
        static const auto empty = std::make_shared<const Map>();
        return empty;
    }
    return std::make_shared<const Map>(std::move(*map));
}

using metadata_dictionaries::valueAt;

// Reads a number as an integer code. A missing key, a non-finite value and one beyond 64 bits all
// give nothing, so callers have one optional to test.
std::optional<std::int64_t> roundedAt(const std::shared_ptr<const LuminarExifNumberData>& numbers,
                                      std::string_view key) {
    const auto value = valueAt(numbers, key);
    return value ? luminar_metadata::roundedInteger(*value) : std::nullopt;
}

// Turns an enum into the double the number dictionary holds; exif() goes the other way with
// roundedAt and a range check.
template <class E>
std::optional<double> codeOf(const std::optional<E>& value) {
    if (!value)
        return std::nullopt;
    return static_cast<double>(static_cast<std::int64_t>(*value));
}

// Whether a path from the catalog names a regular file here (a pipe or device is never opened).
std::optional<std::string> regularFile(const std::string& path) {
    // The mapped path, not the stored one, is checked here and returned for opening.
    const std::filesystem::path local = PathMapping().resolve(path);
    std::error_code error;
    // This overload answers false for a missing or unreachable path instead of throwing, so such a
    // master merely goes without file metadata.
    if (!std::filesystem::is_regular_file(local, error))
        return std::nullopt;
    return local.string();
}

// A master's EXIF values, gathered first and filed into their dictionary once, in key order: each
// master sets a few dozen, and filing them one by one searched and rebalanced the tree each time. A
// key set twice keeps its last value, as filing in turn did.
template <class V>
class GatheredExif {
public:
    // Keeps only a view of the key, whose characters must stay alive until filed() copies them.
    void set(std::string_view key, V value) { _entries.emplace_back(key, std::move(value)); }

    // Moves the values into the map and leaves moved-from ones behind, so a gathering can be filed
    // only once.
    std::map<std::string, V, std::less<>> filed() {
        // A stable insertion sort: the entries are few, and a key's later values stay after its earlier.
        for (std::size_t i = 1; i < _entries.size(); ++i) {
            // The strict comparison stops at an equal key, which is what keeps two values of one
            // key in the order they were set.
            for (std::size_t j = i; j > 0 && _entries[j].first < _entries[j - 1].first; --j)
                std::swap(_entries[j], _entries[j - 1]);
        }
        std::map<std::string, V, std::less<>> map;
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            // After sorting, equal keys are neighbours and only the last of a run is filed: of
            // (Make, a), (Make, b) the first is skipped and b stays.
            if (i + 1 < _entries.size() && _entries[i + 1].first == _entries[i].first)
                continue;
            // Keys arrive in ascending order, so the end is always the right hint and an insertion
            // needs no search.
            map.emplace_hint(map.end(), std::string(_entries[i].first), std::move(_entries[i].second));
        }
        return map;
    }

private:
    std::vector<std::pair<std::string_view, V>> _entries;
};

// The dictionaries of a row Luminar filled.
std::pair<LuminarExifStringData, LuminarExifNumberData> fileFilledRow(const LuminarExifMetadata& exif) {
    GatheredExif<std::string> texts;
    GatheredExif<double> numbers;
    // The row's number columns are plain doubles, so each converts to a filled optional: a zero is
    // filed as 0.0, not skipped.
    const auto number = [&](std::optional<double> value, std::string_view key) {
        if (value)
            numbers.set(key, *value);
    };
    const auto text = [&](const std::optional<std::string>& value, std::string_view key) {
        if (value)
            texts.set(key, *value);
    };
    text(exif.camera_model_wide_ch, kCGImagePropertyTIFFModel);
    // Set before the camera name, which replaces it under the same key when present; in the other
    // order the maker would win.
    text(exif.camera_maker_wide_ch, kCGImagePropertyTIFFMake);
    // The camera's name, when Luminar has one, says more than its maker.
    text(exif.camera_name_wide_ch, kCGImagePropertyTIFFMake);
    text(exif.lens_maker_wide_ch, kCGImagePropertyExifLensMake);
    text(exif.lens_pretty_name_wide_ch, K::lensModel);
    // This column is a plain string, so its default text is filed too.
    text(exif.analog_balance, K::kCGImagePropertyDNGAnalogBalance);
    number(exif.number, kCGImagePropertyExifFNumber);
    number(exif.focal_len, kCGImagePropertyExifFocalLength);
    number(exif.focal_len35mm, kCGImagePropertyExifFocalLenIn35mmFilm);
    number(exif.focal_len_max, K::focalLengthMax);
    number(exif.focal_len_min, K::focalLengthMin);
    number(exif.focus_distance, K::kCGImagePropertyMakerNikonFocusDistance);
    // The tone exposure is an adjustment, not the camera's exposure program: it is not filed
    // there, or every catalog written from it would claim that program.
    number(exif.ad_tone_contrast, K::toneContrast);
    number(static_cast<double>(exif.white_balance), kCGImagePropertyExifWhiteBalance);
    number(static_cast<double>(exif.white_balance_index), K::kCGImagePropertyCIFFWhiteBalanceIndex);
    number(static_cast<double>(exif.metering_mode), kCGImagePropertyExifMeteringMode);
    // exif() takes its aperture from this key, so the f-number is filed here unchanged as well.
    number(exif.number, kCGImagePropertyExifApertureValue);
    // Filed as a time, zero included, so for a filled row exif() never reaches its shutter speed
    // conversion.
    number(exif.shutter_speed, kCGImagePropertyExifExposureTime);
    number(exif.shutter_max, K::shutterMax);
    number(exif.shutter_min, K::shutterMin);
    number(exif.ev, kCGImagePropertyExifExposureBiasValue);
    number(exif.iso_speed, K::kCGImagePropertyExifISOSpeed);
    number(exif.ev, K::kCGImagePropertyCIFFMeasuredEV);
    number(static_cast<double>(exif.bits_per_sample), kCGImagePropertyExifCompressedBitsPerPixel);
    number(static_cast<double>(exif.light_source), kCGImagePropertyExifLightSource);
    // 0 is the column's default: the image has no EXIF date.
    if (exif.date_time_int_64 != 0)
        number(static_cast<double>(exif.date_time_int_64), kCGImagePropertyExifDateTimeOriginal);
    return {texts.filed(), numbers.filed()};
}

// A filled row as the dictionaries need it, packed: a mask of the five camera and lens texts that
// are present (and a bit for an analog balance other than its default text), those texts, a mask of
// the twelve numbers that are not +0.0 (a row leaves several at zero), those numbers, then the six
// integer columns. Filing decodes it back into a row holding those fields and nothing else, which
// are all fileFilledRow reads, so it files as the row itself would.
template <class Row, class F>
void forEachPackedText(Row& row, F&& field) {
    // The visiting order fixes each text's mask bit, from the camera model at bit 0 to the lens
    // name at bit 4, and the order of the packed bytes. A sixth text here would collide with the
    // analog balance at bit 5.
    field(row.camera_model_wide_ch);
    field(row.camera_maker_wide_ch);
    field(row.camera_name_wide_ch);
    field(row.lens_maker_wide_ch);
    field(row.lens_pretty_name_wide_ch);
}

// Row is deduced const when packing and mutable when unpacking, so one list serves both directions
// and they cannot drift apart. The order assigns bits 0 to 11 of the number mask.
template <class Row, class F>
void forEachPackedNumber(Row& row, F&& field) {
    field(row.number);
    field(row.focal_len);
    field(row.focal_len35mm);
    field(row.focal_len_max);
    field(row.focal_len_min);
    field(row.focus_distance);
    field(row.ad_tone_contrast);
    field(row.shutter_speed);
    field(row.shutter_max);
    field(row.shutter_min);
    field(row.ev);
    field(row.iso_speed);
}

// These have no mask: all six are written even when zero, and the reader takes them
// unconditionally. A field added to one of these lists needs a matching line in fileFilledRow to
// reach the dictionaries.
template <class Row, class F>
void forEachPackedInteger(Row& row, F&& field) {
    field(row.white_balance);
    field(row.white_balance_index);
    field(row.metering_mode);
    field(row.bits_per_sample);
    field(row.light_source);
    field(row.date_time_int_64);
}

// The first bit after the five texts; its text likewise follows theirs in the bytes.
constexpr std::uint64_t kOtherAnalogBalance = 1 << 5;

// Returns bare bytes without their length. The masks tell the reader what follows, so
// unpackFilledRow must take the fields in precisely this order.
std::unique_ptr<std::uint8_t[]> packFilledRow(const LuminarExifMetadata& row) {
    // Gathered apart, because the mask has to precede the texts and is complete only once all of
    // them have been visited.
    compact::CompactWriter texts;
    std::uint64_t textMask = 0;
    std::uint64_t bit = 1;
    // A row with just a camera model and a lens maker gets mask 1 + 8 = 9, followed by those two
    // texts.
    forEachPackedText(row, [&](const std::optional<std::string>& text) {
        if (text) {
            textMask |= bit;
            texts.text(*text);
        }
        // Moves on for an absent text too, so that a bit's position keeps naming the same field.
        bit <<= 1;
    });
    // The default text is not stored; unpacking then leaves the field as a fresh row has it.
    if (row.analog_balance != LuminarExifMetadata::defaultOf_analog_balance) {
        textMask |= kOtherAnalogBalance;
        texts.text(row.analog_balance);
    }
    compact::CompactWriter numbers;
    std::uint64_t numberMask = 0;
    bit = 1;
    // A row with number 2.8, iso_speed 400 and +0.0 elsewhere gets mask 1 + 2048 = 2049 and two
    // stored values instead of twelve.
    forEachPackedNumber(row, [&](double value) {
        // By bit pattern, so that a negative zero is kept.
        std::uint64_t pattern;
        // Copying the bytes is the defined way to see a double's bits; comparing with 0.0 would
        // take a negative zero for zero and lose its sign.
        std::memcpy(&pattern, &value, sizeof pattern);
        if (pattern != 0) {
            numberMask |= bit;
            numbers.real(value);
        }
        bit <<= 1;
    });
    compact::CompactWriter out;
    out.number(textMask);
    // Each mask goes directly ahead of its own values, so the reader knows what to take before it
    // takes it.
    out.bytes += texts.bytes;
    out.number(numberMask);
    out.bytes += numbers.bytes;
    forEachPackedInteger(row, [&](std::int64_t value) { out.integer(value); });
    // Exactly sized and left uninitialized, since the copy below writes every byte.
    auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(out.bytes.size());
    std::memcpy(packed.get(), out.bytes.data(), out.bytes.size());
    return packed;
}

// Has no length to check against, so it may be given only bytes made by packFilledRow. Columns
// outside the packed set keep a fresh row's values.
LuminarExifMetadata unpackFilledRow(const std::uint8_t* packed) {
    LuminarExifMetadata row;
    compact::CompactReader in(packed);
    const std::uint64_t textMask = in.number();
    std::uint64_t bit = 1;
    forEachPackedText(row, [&](std::optional<std::string>& text) {
        if (textMask & bit)
            text = std::string(in.text());
        bit <<= 1;
    });
    if (textMask & kOtherAnalogBalance)
        row.analog_balance = std::string(in.text());
    const std::uint64_t numberMask = in.number();
    bit = 1;
    forEachPackedNumber(row, [&](double& value) {
        // An unset bit writes 0.0 explicitly, so a column whose default in a fresh row is
        // something else still comes back as it was packed.
        value = (numberMask & bit) ? in.real() : 0.0;
        bit <<= 1;
    });
    forEachPackedInteger(row, [&](std::int64_t& value) { value = in.integer(); });
    return row;
}

} // namespace

// The lazily filed state of a record. It sits behind a pointer, which lets const accessors fill
// it; a record has either a packed row to file or dictionaries set by its constructor.
struct LuminarCatalogPhotoMetadata::Dictionaries {
    // The packed row the dictionaries are filed from, until they are (see packFilledRow).
    std::unique_ptr<std::uint8_t[]> packedRow;
    std::once_flag once;
    std::shared_ptr<const LuminarExifStringData> texts;
    std::shared_ptr<const LuminarExifNumberData> numbers;
};

// Takes ready dictionaries. No packed row is set, so filed() later leaves them as given, and a
// dictionary passed as absent stays null.
LuminarCatalogPhotoMetadata::LuminarCatalogPhotoMetadata(
    std::optional<LuminarExifStringData> exifStringData, std::optional<LuminarExifNumberData> exifNumberData,
    std::optional<IPTCStringData> iptcStringData, const std::optional<std::string>& migratedJSON,
    std::optional<Date> captureDate, std::optional<std::int64_t> starRating, std::optional<bool> favorite,
    std::optional<EXIFOrientation> orientation)
    : iptcStringData(shared(std::move(iptcStringData))), orientation(orientation), captureDate(captureDate),
      _dictionaries(std::make_shared<Dictionaries>()) {
    // Written directly instead of through filed(), which works because no other thread can see the
    // object during construction.
    _dictionaries->texts = shared(std::move(exifStringData));
    _dictionaries->numbers = shared(std::move(exifNumberData));
    this->starRating = starRating;
    this->favorite = favorite;
    decodeMigratedIPTC(migratedJSON);
}

// Takes a filled row. The capture date is converted here, so reading it later needs no filing, and
// the IPTC dictionary is empty rather than null.
LuminarCatalogPhotoMetadata::LuminarCatalogPhotoMetadata(LuminarExifMetadata filledRow,
                                                         std::int64_t starRating,
                                                         std::optional<bool> favorite,
                                                         const std::optional<std::string>& migratedJSON)
    : iptcStringData(shared(std::optional<IPTCStringData>(IPTCStringData{}))),
      captureDate(storedDate(filledRow.date_time_int_64)), filledByCatalog(true),
      _dictionaries(std::make_shared<Dictionaries>()) {
    // Only the packed bytes outlive the constructor; a record whose EXIF is never asked for holds
    // one small array instead of two maps.
    _dictionaries->packedRow = packFilledRow(filledRow);
    this->starRating = starRating;
    this->favorite = favorite;
    decodeMigratedIPTC(migratedJSON);
}

// The way the accessors reach the dictionaries. Threads arriving together wait for a single
// filing, and since the result does not change afterwards, later reads need no lock.
const LuminarCatalogPhotoMetadata::Dictionaries& LuminarCatalogPhotoMetadata::filed() const {
    Dictionaries& dictionaries = *_dictionaries;
    std::call_once(dictionaries.once, [&dictionaries] {
        // A record built from ready dictionaries also passes here once and keeps them.
        if (!dictionaries.packedRow)
            return;
        auto [texts, numbers] = fileFilledRow(unpackFilledRow(dictionaries.packedRow.get()));
        dictionaries.texts = shared(std::optional(std::move(texts)));
        dictionaries.numbers = shared(std::optional(std::move(numbers)));
        // Released last: if filing throws, call_once leaves its flag unset, and the next caller
        // can file again from the row still held.
        dictionaries.packedRow.reset();
    });
    return dictionaries;
}

// The first call on a packed record files the numbers along with the texts. The reference points
// into the shared state and lasts only as long as that does.
const std::shared_ptr<const LuminarExifStringData>& LuminarCatalogPhotoMetadata::exifStringData() const {
    return filed().texts;
}

const std::shared_ptr<const LuminarExifNumberData>& LuminarCatalogPhotoMetadata::exifNumberData() const {
    return filed().numbers;
}

// Whether migratedIPTC is null afterwards decides where the getters and iptc() look. A bad text
// costs the photo its migrated IPTC, not the whole record.
void LuminarCatalogPhotoMetadata::decodeMigratedIPTC(const std::optional<std::string>& json) {
    migratedIPTC.reset();
    if (!json)
        return;
    try {
        migratedIPTC = std::make_shared<const IPTC>(IPTC::fromJSON(*json));
    } catch (const std::exception&) {
        // A text that is no IPTC leaves the dictionaries to answer.
    }
}

// Once there is migrated IPTC it answers alone, even when it has no title. This getter and the
// next ones do not fall back field by field, whereas iptc() fills some gaps.
std::optional<std::string> LuminarCatalogPhotoMetadata::title() const {
    if (migratedIPTC)
        return migratedIPTC->status.title;
    return valueAt(iptcStringData, kCGImagePropertyIPTCObjectName);
}

std::optional<std::string> LuminarCatalogPhotoMetadata::caption() const {
    if (migratedIPTC)
        return migratedIPTC->content.description;
    return valueAt(iptcStringData, kCGImagePropertyIPTCCaptionAbstract);
}

std::optional<std::string> LuminarCatalogPhotoMetadata::rights() const {
    if (migratedIPTC)
        return migratedIPTC->copyright.copyright;
    return valueAt(iptcStringData, kCGImagePropertyIPTCCopyrightNotice);
}

// Unlike the other getters here, this one reads the EXIF texts, so without migrated IPTC it can
// trigger the filing of a packed row.
std::optional<std::string> LuminarCatalogPhotoMetadata::creator() const {
    if (migratedIPTC)
        return migratedIPTC->contact.creatorText();
    return valueAt(exifStringData(), kCGImagePropertyTIFFMake);
}

std::optional<std::string> LuminarCatalogPhotoMetadata::usageTerms() const {
    if (migratedIPTC)
        return migratedIPTC->copyright.usageTerms;
    return valueAt(iptcStringData, kCGImagePropertyIPTCRightsUsageTerms);
}

// Goes through creator(), so merely printing a record may file its dictionaries.
std::string LuminarCatalogPhotoMetadata::description() const {
    // A favourite that is not known prints as a dash, apart from an explicit no; a missing rating,
    // by contrast, prints as 0.
    const char* favoriteText = !favorite ? "-" : (*favorite ? "yes" : "no");
    return fmt::format(
        "📸 Luminar Metadata (Caption: {}), Creator: {}, Copyright: {}, Rights: {}, Rating: {}, "
        "Favorite: {}",
        caption().value_or("Untitled"), creator().value_or("Unspecified"), rights().value_or("Unspecified"),
        usageTerms().value_or("Unspecified"), starRating.value_or(0), favoriteText);
}

// Starts from a copy of the migrated IPTC and then fills only the fields still absent, so migrated
// values win over the dictionary, the capture date and the given keywords and faces.
IPTC LuminarCatalogPhotoMetadata::iptc(const std::optional<Keywords>& keywords,
                                       const std::optional<FaceNames>& faces) const {
    IPTC value;
    if (migratedIPTC) {
        value.contact = migratedIPTC->contact;
        value.content = migratedIPTC->content;
        value.copyright = migratedIPTC->copyright;
        value.image = migratedIPTC->image;
        value.status = migratedIPTC->status;
    }
    if (!value.copyright.copyright)
        value.copyright.copyright = valueAt(iptcStringData, kCGImagePropertyIPTCCopyrightNotice);
    if (!value.content.description)
        value.content.description = valueAt(iptcStringData, kCGImagePropertyIPTCCaptionAbstract);
    if (!value.image.dateCreated)
        value.image.dateCreated = captureDate;
    // A migrated list that is present but empty counts as set and is not filled. Given keywords
    // that are empty yield an empty list, not an absent one.
    if (!value.content.keywords && keywords) {
        std::vector<std::string> names;
        for (const auto& keyword : *keywords) {
            // A keyword without a name has nothing to write and is left out.
            if (keyword.name())
                names.push_back(*keyword.name());
        }
        // Makes the result independent of the order the keywords come in; equal names are kept.
        std::sort(names.begin(), names.end());
        value.content.keywords = std::move(names);
    }
    if (!value.content.faces && faces) {
        auto sorted = *faces;
        std::sort(sorted.begin(), sorted.end());
        value.content.faces = std::move(sorted);
    }
    return value;
}

// Rebuilds the typed EXIF on each call. A value that is missing or outside the accepted codes
// leaves its field unset instead of failing the whole.
EXIF LuminarCatalogPhotoMetadata::exif() const {
    EXIF value;
    // The date already converted goes first; the number in the dictionary is consulted only
    // without one.
    if (captureDate)
        value._captureDate = captureDate;
    else if (const auto seconds = valueAt(exifNumberData(), kCGImagePropertyExifDateTimeOriginal);
             seconds && std::isfinite(*seconds))
        value._captureDate = Date::since1970(*seconds);

    value.photo.model = valueAt(exifStringData(), kCGImagePropertyTIFFModel);
    value.photo.make = valueAt(exifStringData(), kCGImagePropertyTIFFMake);
    value.photo.lens = valueAt(exifStringData(), K::lensModel);

    value.exposure.aperture = valueAt(exifNumberData(), kCGImagePropertyExifApertureValue);
    // Only a null dictionary ends here; an empty one goes on and finds nothing. The orientation
    // does not come from the numbers, so it has to be set before this early return too.
    if (!exifNumberData()) {
        value.image.orientation = orientation;
        return value;
    }
    value.photo.focalLength = valueAt(exifNumberData(), kCGImagePropertyExifFocalLength);
    // Casting NaN, an infinity or a double beyond 64 bits to an integer is undefined, hence the
    // tests. The cast truncates, so 52.5 becomes 52, unlike the codes below, which are rounded.
    if (const auto focal35 = valueAt(exifNumberData(), kCGImagePropertyExifFocalLenIn35mmFilm);
        focal35 && std::isfinite(*focal35) && std::fabs(*focal35) < 9.2e18)
        value.photo.focalLengthIn35mmFilm = static_cast<std::int64_t>(*focal35);
    value.photo.maxFocalLength = valueAt(exifNumberData(), K::focalLengthMax);
    value.photo.minFocalLength = valueAt(exifNumberData(), K::focalLengthMin);

    value.exposure.exposureTime = valueAt(exifNumberData(), kCGImagePropertyExifExposureTime);
    // Neither path of buildPhotoMetadata sets the shutter speed key, so this serves records
    // constructed with ready dictionaries.
    if (!value.exposure.exposureTime) {
        if (const auto tv = valueAt(exifNumberData(), kCGImagePropertyExifShutterSpeedValue))
            value.exposure.exposureTime = luminar_metadata::exposureTimeOfShutterSpeed(*tv);
    }
    value.exposure.exposureBiasValue = valueAt(exifNumberData(), kCGImagePropertyExifExposureBiasValue);
    value.exposure.ISO = roundedAt(exifNumberData(), K::kCGImagePropertyExifISOSpeed);
    if (const auto code = roundedAt(exifNumberData(), kCGImagePropertyExifLightSource)) {
        if (const auto source = exif_light_source::fromRawValue(*code))
            value.exposure.lightSource = source;
    }
    // Comparing an empty optional with a number is false, so the dereference below is reached only
    // with a code of 0 or 1.
    if (const auto code = roundedAt(exifNumberData(), kCGImagePropertyExifWhiteBalance);
        code == 0 || code == 1)
        value.exposure.whiteBalance = static_cast<EXIFWhiteBalance>(*code);
    // In the EXIF standard 255 (other) stands apart from the run 0 to 6; a code such as 7 is
    // dropped rather than cast.
    if (const auto code = roundedAt(exifNumberData(), kCGImagePropertyExifMeteringMode);
        code && ((*code >= 0 && *code <= 6) || *code == 255))
        value.exposure.meteringMode = static_cast<EXIFMeteringMode>(*code);
    // A filled row files no program, so the field stays unset for it; the value comes from a
    // master file or from ready dictionaries.
    if (const auto code = roundedAt(exifNumberData(), kCGImagePropertyExifExposureProgram);
        code && *code >= 0 && *code <= 8)
        value.exposure.exposureProgram = static_cast<EXIFExposureProgram>(*code);
    value.image.orientation = orientation;
    return value;
}

namespace luminar_metadata {

// Returns whether something was written. An absent value leaves an entry already under the key
// alone, and a present one replaces it.
bool setExifValue(const std::optional<std::string>& value, std::string_view key,
                  LuminarExifStringData& into) {
    if (!value)
        return false;
    into.insert_or_assign(std::string(key), *value);
    return true;
}

bool setExifValue(const std::optional<double>& value, std::string_view key, LuminarExifNumberData& into) {
    if (!value)
        return false;
    into.insert_or_assign(std::string(key), *value);
    return true;
}

// Goes through the double overload because the dictionary holds doubles; beyond 2^53 in magnitude
// an integer may lose its low digits.
bool setExifValue(const std::optional<std::int64_t>& value, std::string_view key,
                  LuminarExifNumberData& into) {
    if (!value)
        return false;
    return setExifValue(std::optional<double>(static_cast<double>(*value)), key, into);
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
std::optional<std::int64_t> roundedInteger(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // The range is tested on the rounded value, the one that is cast. -2^63 itself fits, so the
    // lower test is strict and the upper one is not.
    const double rounded = std::round(value);
    // 2^63 is the first double beyond the signed 64-bit range.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

// The time is 2 to the power -tv, snapped to whole seconds or to one over a whole number. For tv
// 6.64 that is about 1/99.7, which becomes 1/100; for tv -1.3 it is about 2.46, which becomes 2.
std::optional<double> exposureTimeOfShutterSpeed(double tv) {
    double t = std::exp(-tv * std::log(2.0));
    // A very negative tv overflows to infinity and a very large one underflows to zero; neither is
    // a usable time.
    if (!std::isfinite(t) || t <= 0)
        return std::nullopt;
    // Below one second 1/t exceeds 1 and rounds to at least 1, so the division is never by zero. A
    // time of 0.7 gives round(1.43) = 1 and so becomes a full second.
    if (t >= 1)
        t = std::round(t);
    else
        t = 1.0 / std::round(1.0 / t);
    // For an extremely small t, 1/t overflows to infinity and its inverse comes back as 0, which
    // is rejected here.
    if (!std::isfinite(t) || t <= 0)
        return std::nullopt;
    return t;
}

// A filled row is used as it stands and the master file is not opened. Otherwise the camera values
// and the orientation come from the file, and the catalog gives the date, rating, favourite and
// migrated IPTC.
std::shared_ptr<LuminarCatalogPhotoMetadata>
buildPhotoMetadata(LuminarExifMetadata exif, const std::optional<std::string>& masterPath,
                   std::int64_t starRating, std::optional<bool> favorite,
                   const std::optional<std::string>& migratedJSON) {
    if (exif.is_full_filled_bool)
        return std::make_shared<LuminarCatalogPhotoMetadata>(std::move(exif), starRating, favorite,
                                                             migratedJSON);
    const auto captureDate = storedDate(exif.date_time_int_64);
    GatheredExif<std::string> texts;
    GatheredExif<double> numbers;
    std::optional<EXIFOrientation> orientation;
    const auto number = [&](std::optional<double> value, std::string_view key) {
        if (value)
            numbers.set(key, *value);
    };
    const auto text = [&](const std::optional<std::string>& value, std::string_view key) {
        if (value)
            texts.set(key, *value);
    };

    // Without a master path both dictionaries end up empty, not null, and the date lives only in
    // captureDate.
    if (masterPath) {
        std::optional<EXIF> fileExif;
        // When the file cannot be found, its EXIF and the orientation stay absent, but the row's
        // date is still filed below.
        if (const auto file = regularFile(*masterPath)) {
            MetaContainer container(*file);
            container._load();
            // Copied out, because the container ends with this block.
            fileExif = container.exif;
            orientation = container.orientation();
        }
        if (fileExif) {
            const auto& photo = fileExif->photo;
            const auto& exposure = fileExif->exposure;
            text(photo.model, kCGImagePropertyTIFFModel);
            text(photo.make, kCGImagePropertyTIFFMake);
            text(photo.lens, kCGImagePropertyExifLensMake);
            text(photo.lens, K::lensModel);
            number(exposure.aperture, kCGImagePropertyExifFNumber);
            number(photo.focalLength, kCGImagePropertyExifFocalLength);
            // Tested here because the cast dereferences the optional before number() could skip an
            // absent one.
            if (photo.focalLengthIn35mmFilm)
                number(static_cast<double>(*photo.focalLengthIn35mmFilm),
                       kCGImagePropertyExifFocalLenIn35mmFilm);
            number(photo.maxFocalLength, K::focalLengthMax);
            number(photo.minFocalLength, K::focalLengthMin);
            number(photo.focusDistance, K::kCGImagePropertyMakerNikonFocusDistance);
            // Here the program is the camera's own, read from the file, so it is filed, unlike
            // anything from a filled row.
            number(codeOf(exposure.exposureProgram), kCGImagePropertyExifExposureProgram);
            number(exposure.contrast, K::toneContrast);
            number(codeOf(exposure.whiteBalance), kCGImagePropertyExifWhiteBalance);
            number(codeOf(exposure.meteringMode), kCGImagePropertyExifMeteringMode);
            // The same key as for a filled row, so exif() finds the aperture in one place for both
            // kinds of record.
            number(exposure.aperture, kCGImagePropertyExifApertureValue);
            number(exposure.exposureTime, kCGImagePropertyExifExposureTime);
            number(exposure.exposureBiasValue, kCGImagePropertyExifExposureBiasValue);
            if (exposure.ISO)
                number(static_cast<double>(*exposure.ISO), K::kCGImagePropertyExifISOSpeed);
            // This is log2(N²/t) with the square taken out as a factor: f/8 at 1/125 s gives 6 +
            // 6.97 = 12.97. Without an aperture above zero the logarithm would be infinite or NaN.
            if (exposure.aperture && *exposure.aperture > 0 && exposure.exposureTime)
                number(2.0 * std::log2(*exposure.aperture) - std::log2(*exposure.exposureTime),
                       K::kCGImagePropertyCIFFMeasuredEV);
            number(codeOf(exposure.lightSource), kCGImagePropertyExifLightSource);
        }
        if (exif.date_time_int_64 != 0)
            number(static_cast<double>(exif.date_time_int_64), kCGImagePropertyExifDateTimeOriginal);
    }
    // The IPTC is passed as empty instead of absent, as for a filled row, so both kinds share the
    // one empty dictionary.
    return std::make_shared<LuminarCatalogPhotoMetadata>(texts.filed(), numbers.filed(), IPTCStringData{},
                                                         migratedJSON, captureDate, starRating, favorite,
                                                         orientation);
}

} // namespace luminar_metadata

// MARK: - The container

namespace {

// An absent list gives nothing, while an empty one gives an empty text. The separator goes only
// between entries: A and B with a comma become "A,B".
std::optional<std::string> joinedTexts(const std::optional<std::vector<std::string>>& texts,
                                       std::string_view separator) {
    if (!texts)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < texts->size(); ++i) {
        if (i > 0)
            out.append(separator);
        out += (*texts)[i];
    }
    return out;
}

} // namespace

// Entities other than masters and versions get null, which the caller has to expect.
// shared_from_this needs a record already owned by a shared_ptr, as those from buildPhotoMetadata
// are, and throws otherwise.
std::shared_ptr<MetaContainer>
LuminarPhotoMetadata::makeContainer(const MetaContainerRequest& request) const {
    if (request.entityKind == MetadataEntityKind::master)
        return std::make_shared<MetaContainer>(
            shared_from_this(),
            MetaContainer::RecordParts{.source = MetaContainerSource::Luminar,
                                       .imagePath = request.masterPath,
                                       .imageProperties = request.entity.metadataMasterIOProperties()});
    if (request.entityKind != MetadataEntityKind::version)
        return nullptr;
    // A version is turned on its own: its orientation stands for the file's properties.
    std::optional<ImageProperties> properties;
    // A version without an orientation passes no properties at all, not a default orientation.
    if (const auto turned = request.entity.metadataOrientation())
        properties = ImageProperties::withOrientation(static_cast<std::int64_t>(*turned));
    return std::make_shared<MetaContainer>(shared_from_this(),
                                           MetaContainer::RecordParts{.source = MetaContainerSource::Luminar,
                                                                      .imagePath = request.masterPath,
                                                                      .imageProperties = properties});
}

// The order matters: the merged IPTC is stored first, because the separate text fields below are
// read back from it.
void LuminarPhotoMetadata::loadInto(MetaContainer& container) const {
    container.source = MetaContainerSource::Luminar;
    // The container's keywords and faces must be in place before this call, as they are merged
    // here and not looked at again.
    container.iptc = iptc(container._keywords, container._faces);
    container.exif = exif();
    container.title = container.iptc->status.title;
    container.description = container.iptc->content.description;
    container.rights = container.iptc->copyright.copyright;
    container.usageTerms = container.iptc->copyright.usageTerms;
    // Several creators become one text, joined by a comma without a space.
    container.creator = joinedTexts(container.iptc->contact.creator, ",");
    container.rating = starRating;
    container.favorite = favorite;
    // Called last, when the record's own values are already in the container.
    container._loadFromImageFile();
}

} // namespace quor
