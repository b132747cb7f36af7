/*
 * Stores each picture's properties in compact shared tables and turns them into the EXIF and IPTC
 * models. A Builder gathers key and value pairs, build() sorts them per table and interns their
 * texts in an ApertureTextPool, and the result holds little more than ids into that pool. Views
 * over the tables find a key by binary search, which relies on the order build() gave them. The
 * record wraps these tables with its dates and rating, and makeEXIF and makeIPTC read through its
 * views field by field, leaving a field empty when its property is missing or unusable. Views hold
 * raw pointers, so the properties they came from must outlive them.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureMetadataRecord.h"

#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Metadata/ImagePropertiesMetadata.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace quor::aperture_metadata {

namespace {

namespace keys = aperture_keys;

// Copies the text out, because the table only yields a view into the text pool.
std::optional<std::string> lookUp(const ApertureMetadataRecord::Texts& table, std::string_view key) {
    if (const auto found = table.find(key))
        return std::string(*found);
    return std::nullopt;
}

std::optional<double> lookUp(const ApertureMetadataRecord::Numbers& table, std::string_view key) {
    return table.find(key);
}

// The whole part of a number that fits a 64-bit integer; nothing for anything else.
std::optional<std::int64_t> truncated(std::optional<double> value) {
    // NaN and infinities have no integer value, so they count as missing.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    const double whole = std::trunc(*value);
    // The bounds lie just inside the 64-bit range (about 9.223e18), since casting a double outside
    // that range is undefined behaviour. For example, -3.7 gives -3, while 1e19 gives nothing.
    if (whole < -9.2e18 || whole > 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

// The nearest integer, halves away from zero.
std::optional<std::int64_t> rounded(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Going through truncated() applies the same range check after rounding: 2.5 becomes 3 and
    // -2.5 becomes -3.
    return truncated(std::round(*value));
}

// Matches the raw number against the listed cases instead of casting it, so a value that is not in
// the list gives nothing and no unnamed enumerator gets into the model.
template <class E>
std::optional<E> enumCase(std::optional<std::int64_t> raw) {
    if (!raw)
        return std::nullopt;
    for (const auto& [value, name] : ExifEnumCases<E>::entries())
        if (static_cast<std::int64_t>(value) == *raw)
            return value;
    return std::nullopt;
}

// The zone of an identifier; nothing when no zone has that name.
std::unique_ptr<icu::TimeZone> knownZone(const std::string& identifier) {
    try {
        std::unique_ptr<icu::TimeZone> zone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
        // ICU answers an unrecognised identifier with its "unknown" zone and not with null, so
        // both have to be tested.
        if (!zone || *zone == icu::TimeZone::getUnknown())
            return nullptr;
        return zone;
    } catch (...) {
        return nullptr;
    }
}

// The capture date of the six capture numbers: their wall clock (read in UTC, Model/CaptureDates.h),
// whatever zone the picture names; nothing when they make no date.
std::optional<Date> composedDate(const std::array<std::int64_t, 6>& parts) {
    // Starts at 1 because the year is passed on in 64 bits. The other five are narrowed to int
    // below and must fit first, or a huge number could wrap into a plausible month or hour.
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i] < INT32_MIN || parts[i] > INT32_MAX)
            return std::nullopt;
    return capture_dates::dateOfWallClock(parts[0], static_cast<int>(parts[1]), static_cast<int>(parts[2]),
                                          static_cast<int>(parts[3]), static_cast<int>(parts[4]),
                                          static_cast<int>(parts[5]));
}

// Empty text is refused explicitly, as all_of is true for an empty range.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects a short run of digits that allDigits() has already accepted; callers pass two or four,
// so the value cannot overflow. The result of from_chars is not examined, and text without leading
// digits would read as 0.
int number(std::string_view digits) {
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// Days from 1970-01-01 of a proleptic Gregorian day; nothing for a day that does not exist.
std::optional<std::int64_t> daysFromCivil(int year, int month, int day) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table of lengths below.
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    // Century years are leap years only when divisible by 400: February 29 exists in 2000 but not
    // in 1900.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > lengths[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    return propertylist::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

// Seconds of "HHmmss" followed by an optional "±hhmm" zone, and the zone's offset; nothing when the
// text is not of that form.
std::optional<std::pair<int, int>> timeAndOffset(std::string_view text) {
    // Six characters are the bare clock, eleven add a sign and four zone digits. "143015+0230"
    // gives 14 * 3600 + 30 * 60 + 15 = 52215 seconds and an offset of 150 * 60 = 9000 seconds.
    if (text.size() != 6 && text.size() != 11)
        return std::nullopt;
    const auto clock = text.substr(0, 6);
    if (!allDigits(clock))
        return std::nullopt;
    const int hour = number(clock.substr(0, 2));
    const int minute = number(clock.substr(2, 2));
    const int second = number(clock.substr(4, 2));
    // Second 60 is let through for leap seconds; it lands on the first second of the following
    // minute.
    if (hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    int offset = 0;
    if (text.size() == 11) {
        const char sign = text[6];
        const auto zone = text.substr(7);
        if ((sign != '+' && sign != '-') || !allDigits(zone))
            return std::nullopt;
        offset = (number(zone.substr(0, 2)) * 60 + number(zone.substr(2, 2))) * 60 * (sign == '-' ? -1 : 1);
    }
    return std::pair{hour * 3600 + minute * 60 + second, offset};
}

} // namespace

// Takes either a plain "yyyyMMdd" date with a separate time, or a compact text holding both.
// "20240229T120000+0100" is day 19782, so it gives 19782 * 86400 + 43200 = 1709208000 seconds:
// noon, with the offset left out of the sum.
std::optional<Date> iptcDateCreated(std::string_view date, const std::optional<std::string_view>& time) {
    std::string_view day = date;
    std::optional<std::string_view> clock = time;
    // The compact form carries its time after a "T".
    if (date.size() > 9 && date[8] == 'T') {
        // A time inside the date text replaces the separate one. It must be well formed or the
        // whole date is dropped, whereas a malformed separate time is merely ignored further down
        // and leaves midnight.
        day = date.substr(0, 8);
        clock = date.substr(9);
        if (!timeAndOffset(*clock))
            return std::nullopt;
    } else if (date.size() != 8) {
        return std::nullopt;
    }
    if (!allDigits(day))
        return std::nullopt;
    const auto days =
        daysFromCivil(number(day.substr(0, 4)), number(day.substr(4, 2)), number(day.substr(6, 2)));
    if (!days)
        return std::nullopt;
    // The wall clock of the day and time; the zone after the time says where it was read.
    double seconds = static_cast<double>(*days) * 86400.0;
    if (clock)
        if (const auto parts = timeAndOffset(*clock))
            seconds += parts->first;
    return Date::since1970(seconds);
}

// Builds the EXIF model from the number and text tables. Dates come first because they depend on
// each other; the later groups are independent lookups.
EXIF makeEXIF(const ApertureMetadataRecord& record) {
    EXIF exif;
    const auto numbers = record.exifNumbers();
    const auto strings = record.exifStrings();
    const auto zoneName = lookUp(record.otherStrings(), keys::pictureTimeZoneName);
    // The zone object serves only as proof that the name is known. What the model keeps is the
    // name itself, and it does not shift any date here.
    const auto zone = zoneName ? knownZone(*zoneName) : nullptr;

    // 1. Dates: the record's own, else the capture numbers in the picture's zone.
    const std::optional<Date> reference = record._originalDate ? record._originalDate : record._captureDate;
    // The capture numbers are consulted only when the record has neither an original nor a capture
    // date.
    if (!reference) {
        const std::string_view parts[] = {keys::captureYear,         keys::captureMonthOfYear,
                                          keys::captureDayOfMonth,   keys::captureHourOfDay,
                                          keys::captureMinuteOfHour, keys::captureSecondOfMinute};
        std::array<std::int64_t, 6> values{};
        bool complete = true;
        // Stops at the first missing or unusable number, because a date needs all six.
        for (std::size_t i = 0; i < 6 && complete; ++i) {
            const auto value = truncated(lookUp(numbers, parts[i]));
            complete = value.has_value();
            if (value)
                values[i] = *value;
        }
        if (complete) {
            if (zone)
                exif.timezone = *zoneName;
            if (const auto composed = composedDate(values)) {
                exif._originalDate = composed;
                exif._captureDate = composed;
            }
        }
    }
    // Reached with an empty original date in two cases: the record had a reference date, which is
    // now taken over, or the numbers made no date, and then the reference is empty as well.
    if (!exif._originalDate) {
        exif._originalDate = reference;
        if (zone)
            exif.timezone = *zoneName;
    }
    // Cannot overwrite a composed date, since composing requires that the record has no capture
    // date. When the record has only an original date, that date is not copied into the capture
    // date.
    if (record._captureDate)
        exif._captureDate = record._captureDate;

    // 2. Image size.
    if (const auto height = truncated(lookUp(numbers, keys::pixelHeight)))
        exif.image.pixelHeight = height;
    if (const auto width = truncated(lookUp(numbers, keys::pixelWidth)))
        exif.image.pixelWidth = width;

    // 3. Photo texts.
    exif.photo.userComment = lookUp(strings, keys::userComment);
    exif.photo.model = lookUp(strings, keys::model);
    exif.photo.make = lookUp(strings, keys::make);
    exif.photo.software = lookUp(strings, keys::software);
    exif.photo.lens = lookUp(strings, keys::lensModel);
    exif.photo.serialNumber = lookUp(strings, keys::cameraSerialNumber);

    // 4. Numbers.
    const auto real = [&](std::string_view key) { return lookUp(numbers, key); };
    exif.photo.focalLength = real(keys::focalLength);
    // Cut to a whole number, so 27.9 becomes 27, unlike the ISO value and the enumerations below,
    // which are rounded.
    exif.photo.focalLengthIn35mmFilm = truncated(real(keys::focalLenIn35mmFilm));
    exif.photo.maxFocalLength = real(keys::lensMaxMM);
    exif.photo.minFocalLength = real(keys::lensMinMM);
    exif.exposure.exposureTime = real(keys::shutterSpeed);
    // Aperture stores the f-number itself.
    exif.exposure.aperture = real(keys::apertureValue);
    exif.exposure.maxApertureValue = real(keys::maxApertureValue);
    exif.exposure.ISO = rounded(real(keys::isoSpeedRating));
    exif.exposure.brightness = real(keys::brightnessValue);
    exif.exposure.contrast = real(keys::contrast);
    exif.exposure.saturation = real(keys::saturation);
    exif.exposure.sharpness = real(keys::sharpness);
    exif.exposure.exposureBiasValue = real(keys::exposureBiasValue);
    // This and the following enumerations stay empty when the rounded number is not one of the
    // listed cases.
    exif.exposure.lightSource = enumCase<EXIFLightSource>(rounded(real(keys::lightSource)));
    exif.exposure.whiteBalance = enumCase<EXIFWhiteBalance>(rounded(real(keys::whiteBalance)));
    exif.exposure.exposureMode = enumCase<EXIFExposureMode>(rounded(real(keys::exposureMode)));
    exif.exposure.meteringMode = enumCase<EXIFMeteringMode>(rounded(real(keys::meteringMode)));
    exif.exposure.exposureProgram = enumCase<EXIFExposureProgram>(rounded(real(keys::exposureProgram)));
    exif.photo.colorSpace = enumCase<EXIFColorSpace>(rounded(real(keys::colorSpace)));
    // The sign moves into the hemisphere letter and the model keeps the magnitude: -33.9 becomes
    // 33.9 with S. Zero counts as N, and for longitude as E.
    if (const auto latitude = real(keys::latitude)) {
        exif.gps._latitude = std::fabs(*latitude);
        exif.gps._latitudeRef = *latitude < 0 ? ExifLatitudeRef::S : ExifLatitudeRef::N;
    }
    if (const auto longitude = real(keys::longitude)) {
        exif.gps._longitude = std::fabs(*longitude);
        exif.gps._longitudeRef = *longitude < 0 ? ExifLongitudeRef::W : ExifLongitudeRef::E;
    }
    exif.gps.altitude = real(keys::altitude);
    // Infinite or NaN directions are skipped before normalising, as they have no place on the
    // compass.
    if (const auto direction = real(keys::imgDirection); direction && std::isfinite(*direction))
        exif.gps._imgDirection = normalizedDegrees(*direction);
    // Unpacks the EXIF flash bit field: bit 0 fired, bits 1-2 return, bits 3-4 mode, bit 5
    // function, bit 6 red-eye. Bit 5 is inverted, because when set it means the camera has no
    // flash. The value 25 (binary 0011001) reads as fired, return 0, mode 3, flash present, no
    // red-eye reduction.
    if (const auto bits = truncated(real(keys::flash))) {
        exif.flash.exifFired = (*bits & 0x1) != 0;
        exif.flash.exifReturn = (*bits >> 1) & 0x3;
        exif.flash.exifMode = (*bits >> 3) & 0x3;
        exif.flash.exifFunction = (*bits & 0x20) == 0;
        exif.flash.exifRedEyeMode = (*bits & 0x40) != 0;
    }
    exif.video.fps = real(keys::fps);
    exif.video.dataRate = real(keys::dataRate);

    // 5. Colour model.
    exif.exposure.colorModel = lookUp(strings, keys::colorModel);
    return exif;
}

// Builds the IPTC model from the record's IPTC table, with keywords and faces supplied by the
// caller. The table is looked up through two helpers, one for single texts and one for
// comma-separated lists.
IPTC makeIPTC(const ApertureMetadataRecord& record, const std::optional<Keywords>& keywords,
              const std::optional<FaceNames>& faces) {
    IPTC iptc;
    const auto texts = record.iptcStrings();
    const auto text = [&](std::string_view key) { return lookUp(texts, key); };
    const auto list = [&](std::string_view key) -> OptionalTexts {
        const auto value = text(key);
        // A missing property stays missing and does not turn into an empty list.
        if (!value)
            return std::nullopt;
        return meta_utilities::stringArray(std::optional<std::string_view>(*value), ',', true);
    };
    iptc.copyright.copyright = text(keys::copyrightNotice);
    iptc.copyright.usageTerms = text(keys::rightsUsageTerms);
    iptc.content.description = text(keys::captionAbstract);
    iptc.content.descriptionWriter = list(keys::writerEditor);
    iptc.content.headline = text(keys::headline);
    iptc.content.category = text(keys::category);
    iptc.content.otherCategories = list(keys::supplementalCategory);
    iptc.content.subjectCode = list(keys::subjectReference);
    putSortedKeywordsAndFaces(iptc, keywords, faces);
    // The IPTC keywords text stands for a category where the record has none.
    if (const auto words = text(keys::keywords)) {
        // The text fills at most one place: whole as the category, or split at commas as the other
        // categories when a category already exists. This must run after both fields have been
        // read from their own properties.
        if (!iptc.content.category)
            iptc.content.category = words;
        else if (!iptc.content.otherCategories)
            iptc.content.otherCategories = list(keys::keywords);
    }
    // The presence of the property decides, not whether it can be read. A creation date that does
    // not parse leaves the field empty and does not fall back to the capture date.
    if (texts.count(keys::dateCreated) != 0) {
        const auto time = text(keys::timeCreated);
        iptc.image.dateCreated =
            iptcDateCreated(*text(keys::dateCreated), time ? std::optional<std::string_view>(*time)
                                                           : std::optional<std::string_view>());
    } else {
        iptc.image.dateCreated = record._captureDate;
    }
    iptc.image.intellectualGenre = list(keys::objectAttributeReference);
    iptc.image.iptcScene = list(keys::scene);
    iptc.image.location = text(keys::subLocation);
    iptc.image.city = text(keys::city);
    iptc.image.stateProvince = text(keys::provinceState);
    iptc.image.country = text(keys::countryName);
    iptc.image.countryIsoCode = text(keys::countryCode);
    iptc.contact.creator = list(keys::byline);
    iptc.contact.jobTitle = text(keys::bylineTitle);
    fillContactInfo(iptc.contact, text);
    iptc.status.title = text(keys::objectName);
    iptc.status.jobIdentifier = text(keys::originalTransmissionReference);
    iptc.status.instructions = text(keys::specialInstructions);
    iptc.status.creditLine = list(keys::credit);
    iptc.status.source = text(keys::source);
    return iptc;
}

} // namespace quor::aperture_metadata

namespace quor {

namespace {

// "2001-01-01T00:00:00.000Z": the instant in UTC with milliseconds.
std::string utcStampWithMilliseconds(Date date) {
    const double seconds =
        date.timeIntervalSinceReferenceDate() + Date::timeIntervalBetween1970AndReferenceDate;
    // Rounding down, not toward zero, keeps the fraction positive for instants before 1970: -0.25
    // seconds becomes second -1 plus 750 milliseconds.
    double whole = std::floor(seconds);
    auto milliseconds = static_cast<int>(std::lround((seconds - whole) * 1000.0));
    // Rounding can reach a full second: 1.9996 yields 1000 milliseconds, which carries over to
    // second 2 and 000.
    if (milliseconds >= 1000) {
        whole += 1;
        milliseconds -= 1000;
    }
    const auto time = static_cast<std::time_t>(whole);
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, milliseconds);
}

} // namespace

// MARK: - Texts

ApertureTextPool::~ApertureTextPool() {
    // Chunks that were never filled are null, and delete[] accepts that. No other thread may still
    // use the pool here, so relaxed loads are enough.
    for (auto& chunk : _chunks)
        delete[] chunk.load(std::memory_order_relaxed);
}

// Maps an id to its chunk and its place there, each chunk being twice as large as the one before.
// With F for kFirstChunk, id 3F - 1 scales to 3, whose bit width of 2 gives chunk 1, and the
// offset is 3F - 1 - F = 2F - 1, the last slot of that chunk.
std::size_t ApertureTextPool::chunkOf(std::uint32_t id, std::size_t& offset) {
    // Chunk k starts at kFirstChunk * (2^k - 1).
    const std::uint64_t scaled = static_cast<std::uint64_t>(id) / kFirstChunk + 1;
    const auto chunk = static_cast<std::size_t>(std::bit_width(scaled) - 1);
    offset = static_cast<std::size_t>(id - kFirstChunk * ((std::uint64_t{1} << chunk) - 1));
    return chunk;
}

// Writes one id per text, in the order given, under a single lock for the whole batch. Equal texts
// get the same id, also within one batch.
void ApertureTextPool::intern(const std::string_view* texts, std::size_t count, std::uint32_t* ids) {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto found = _ids.find(texts[i]); found != _ids.end()) {
            ids[i] = found->second;
            continue;
        }
        if (_count == std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("too many distinct property texts");
        // Ids are dense and start a new chunk when the last one is full. Existing chunks are never
        // moved or resized, which keeps the string views handed out by text() valid for the life
        // of the pool.
        std::size_t offset = 0;
        const std::size_t chunk = chunkOf(_count, offset);
        std::string* storage = _chunks[chunk].load(std::memory_order_relaxed);
        if (!storage) {
            storage = new std::string[kFirstChunk << chunk];
            // The release store pairs with the acquire load in text(), which takes no lock: a
            // reader that sees the pointer also sees the constructed strings behind it.
            _chunks[chunk].store(storage, std::memory_order_release);
        }
        storage[offset] = std::string(texts[i]);
        // The map key views the stored copy and not the caller's text, which may vanish after the
        // call. The count grows last, so if an earlier step throws, the slot is simply written
        // again.
        _ids.emplace(std::string_view(storage[offset]), _count);
        ids[i] = _count++;
    }
}

// Expects an id that intern() of this same pool returned; nothing is checked here.
std::string_view ApertureTextPool::text(std::uint32_t id) const {
    std::size_t offset = 0;
    const std::size_t chunk = chunkOf(id, offset);
    return _chunks[chunk].load(std::memory_order_acquire)[offset];
}

// Equal lists yield the same pointer, so records with the same set of properties share one key
// list. The pointer leads into the pool and is valid only as long as the pool is.
const std::uint32_t* ApertureTextPool::keyList(const std::vector<std::uint32_t>& words) {
    std::lock_guard lock(_mutex);
    return _keyLists.insert(words).first->data();
}

// MARK: - Property tables

template <class Value>
std::string_view ApertureProperties::View<Value>::keyAt(std::size_t index) const {
    return _pool->text(_keys[index]);
}

template <>
std::string_view ApertureProperties::View<std::string_view>::valueAt(std::size_t index) const {
    return _pool->text(_values[index]);
}

template <>
double ApertureProperties::View<double>::valueAt(std::size_t index) const {
    double value = 0;
    // Each number takes two 32-bit words, so index 3 sits in words 6 and 7. Copying the bytes
    // avoids reading a double through a pointer to integers, whose alignment may not suit it.
    std::memcpy(&value, _values + 2 * index, sizeof value);
    return value;
}

template <class Value>
std::optional<std::size_t> ApertureProperties::View<Value>::indexOf(std::string_view key) const {
    // Binary search over the half-open range from low to high. It compares texts exactly as the
    // sort in build() does; a different order in either place would make existing keys unfindable.
    std::size_t low = 0;
    std::size_t high = _count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int order = keyAt(middle).compare(key);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return std::nullopt;
}

template <class Value>
std::optional<Value> ApertureProperties::View<Value>::find(std::string_view key) const {
    if (const auto index = indexOf(key))
        return valueAt(*index);
    return std::nullopt;
}

template <class Value>
Value ApertureProperties::View<Value>::at(std::string_view key) const {
    if (const auto index = indexOf(key))
        return valueAt(*index);
    // Unlike find(), treats a missing key as an error of the caller.
    throw std::out_of_range("no property " + std::string(key));
}

// The template members are defined in this source file, so other sources can link only against the
// two instantiations named here. The valueAt specialisations have to stand above them.
template class ApertureProperties::View<std::string_view>;
template class ApertureProperties::View<double>;

// Notes positions, not pointers, because the byte buffer may move as it grows. With 10 bytes
// already stored, key "ab" and value "xyz" are recorded as key at 10 and value at 12. A key set
// twice is kept twice until build().
void ApertureProperties::Builder::set(Table table, std::string_view key, std::string_view value) {
    const std::size_t at = _bytes.size();
    _bytes.append(key).append(value);
    _entries.push_back(Entry{table, at, key.size(), at + key.size(), value.size(), 0.0});
}

void ApertureProperties::Builder::set(std::string_view key, double value) {
    const std::size_t at = _bytes.size();
    _bytes.append(key);
    _entries.push_back(Entry{Table::exifNumbers, at, key.size(), 0, 0, value});
}

// Scans every entry, since the entries are unsorted until build().
bool ApertureProperties::Builder::contains(Table table, std::string_view key) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& entry) {
        return entry.table == table && textAt(entry.key, entry.keySize) == key;
    });
}

// Produces the packed tables without changing the builder. The key list goes to the pool to be
// shared, while the values belong to the result alone.
ApertureProperties ApertureProperties::Builder::build(const std::shared_ptr<ApertureTextPool>& pool) const {
    ApertureProperties properties;
    // Without entries the pool is not needed and may be null; the result has no key list, which
    // the views read as empty tables.
    if (_entries.empty())
        return properties;
    if (!pool)
        throw std::invalid_argument("properties without a text pool");
    // Per table in key order, the last value set for a key winning.
    std::vector<std::size_t> order(_entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stability matters: entries with the same table and key stay in the order they were set, so
    // the latest is the last of its run, and the loop below keeps just that one.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Entry& left = _entries[a];
        const Entry& right = _entries[b];
        if (left.table != right.table)
            return left.table < right.table;
        return textAt(left.key, left.keySize) < textAt(right.key, right.keySize);
    });
    std::vector<std::size_t> kept;
    kept.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Entry& entry = _entries[order[i]];
        if (i + 1 < order.size()) {
            const Entry& following = _entries[order[i + 1]];
            if (following.table == entry.table &&
                textAt(following.key, following.keySize) == textAt(entry.key, entry.keySize))
                continue;
        }
        kept.push_back(order[i]);
    }
    std::array<std::uint32_t, 4> counts{};
    std::vector<std::string_view> texts;
    texts.reserve(2 * kept.size());
    // Collects the texts in exactly the order in which the packing loop takes their ids: the key,
    // then the value for text tables, and only the key for numbers.
    for (const std::size_t index : kept) {
        const Entry& entry = _entries[index];
        ++counts[static_cast<std::size_t>(entry.table)];
        texts.push_back(textAt(entry.key, entry.keySize));
        if (entry.table != Table::exifNumbers)
            texts.push_back(textAt(entry.value, entry.valueSize));
    }
    std::vector<std::uint32_t> ids(texts.size());
    pool->intern(texts.data(), texts.size(), ids.data());
    // The key list: the table sizes, then the keys in table order (as they come).
    std::vector<std::uint32_t> keys(counts.begin(), counts.end());
    keys.reserve(counts.size() + kept.size());
    // Number entries are counted in the fourth slot. Values hold two words per number at the
    // front, then one text id per remaining entry: one number and two texts take 2 + 2 = 4 words,
    // with the ids in words 2 and 3.
    const std::size_t textCount = kept.size() - counts[3];
    properties._values = std::make_unique<std::uint32_t[]>(2 * counts[3] + textCount);
    std::uint32_t* numbers = properties._values.get();
    std::uint32_t* values = numbers + 2 * counts[3];
    std::size_t next = 0;
    for (const std::size_t index : kept) {
        const Entry& entry = _entries[index];
        // The cursor must advance as the texts were collected above, by one for a number and by
        // two for a text, or keys and values would be paired wrongly.
        keys.push_back(ids[next++]);
        if (entry.table == Table::exifNumbers) {
            std::memcpy(numbers, &entry.number, sizeof entry.number);
            numbers += 2;
        } else {
            *values++ = ids[next++];
        }
    }
    // The raw key pointer belongs to the pool, and the shared pointer stored next keeps that pool
    // alive as long as these properties.
    properties._keys = pool->keyList(keys);
    properties._pool = pool;
    return properties;
}

ApertureProperties::View<std::string_view> ApertureProperties::texts(Table table) const {
    View<std::string_view> view;
    const auto index = static_cast<std::size_t>(table);
    // Only the first three tables hold texts; asking for the number table here gives an empty
    // view.
    if (index >= 3 || !_keys)
        return view;
    // The sizes of the preceding tables give the start, which serves keys and values alike because
    // both run in table order. Keys first skip the four sizes, values first skip two words per
    // number.
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start += _keys[i];
    view._pool = _pool.get();
    view._keys = _keys + 4 + start;
    view._values = _values.get() + 2 * _keys[3] + start;
    view._count = _keys[index];
    return view;
}

ApertureProperties::View<double> ApertureProperties::numbers() const {
    View<double> view;
    if (!_keys)
        return view;
    view._pool = _pool.get();
    // Number keys come after the keys of all three text tables, while number values come first in
    // their array.
    view._keys = _keys + 4 + _keys[0] + _keys[1] + _keys[2];
    view._values = _values.get();
    view._count = _keys[3];
    return view;
}

// MARK: - Record

namespace {

// Packs separate maps into one set of tables. A map that is absent and one that is empty both end
// up as an empty table.
ApertureProperties fromMaps(const std::optional<ApertureMetadataRecord::StringData>& exifStrings,
                            const std::optional<ApertureMetadataRecord::NumberData>& exifNumbers,
                            const std::optional<IPTCStringData>& iptcStrings,
                            const std::optional<ApertureMetadataRecord::StringData>& otherStrings) {
    using Table = ApertureProperties::Table;
    ApertureProperties::Builder builder;
    const auto add = [&](Table table, const auto& map) {
        if (map)
            for (const auto& [key, value] : *map)
                builder.set(table, key, value);
    };
    add(Table::iptc, iptcStrings);
    add(Table::exifStrings, exifStrings);
    add(Table::otherStrings, otherStrings);
    if (exifNumbers)
        for (const auto& [key, value] : *exifNumbers)
            builder.set(key, value);
    // Each record built this way gets a pool of its own, so it shares no texts or key lists with
    // others.
    return builder.build(builder.empty() ? nullptr : std::make_shared<ApertureTextPool>());
}

} // namespace

ApertureMetadataRecord::ApertureMetadataRecord(
    std::optional<StringData> exifStrings, std::optional<NumberData> exifNumbers,
    std::optional<IPTCStringData> iptcStrings, std::optional<StringData> otherStrings,
    std::optional<Date> captureDate, std::optional<Date> originalDate, std::optional<std::int64_t> rating)
    : ApertureMetadataRecord(fromMaps(exifStrings, exifNumbers, iptcStrings, otherStrings), captureDate,
                             originalDate, rating) {}

// The other constructor ends here too. It copies a few commonly shown IPTC texts into the map
// form, while the full table stays in the properties.
ApertureMetadataRecord::ApertureMetadataRecord(ApertureProperties properties, std::optional<Date> captureDate,
                                               std::optional<Date> originalDate,
                                               std::optional<std::int64_t> rating)
    : _captureDate(captureDate), _originalDate(originalDate), _properties(std::move(properties)) {
    starRating = rating;
    IPTCStringData read;
    const auto texts = iptcStrings();
    // Only keys that are present get an entry. Should two of the listed keys be the same text,
    // emplace keeps the first.
    for (const std::string_view key :
         {kCGImagePropertyIPTCObjectName, kCGImagePropertyIPTCCaptionAbstract,
          kCGImagePropertyIPTCCopyrightNotice, kCGImagePropertyIPTCRightsUsageTerms,
          kCGImagePropertyIPTCByline, aperture_keys::byline})
        if (const auto text = texts.find(key))
            read.emplace(std::string(key), std::string(*text));
    iptcStringData = std::move(read);
}

// Searches the full IPTC table, so it also finds keys that the constructor did not copy into the
// map.
std::optional<std::string> ApertureMetadataRecord::iptcText(std::string_view key) const {
    if (const auto found = iptcStrings().find(key))
        return std::string(*found);
    return std::nullopt;
}

// One line for logs: missing texts and dates get placeholders, a missing rating shows as 0, and
// the tables appear only by their sizes. The original date falls back to the capture date, as in
// makeEXIF.
std::string ApertureMetadataRecord::description() const {
    const auto date = [](const std::optional<Date>& value) {
        return value ? utcStampWithMilliseconds(*value) : std::string("-");
    };
    return fmt::format(
        "📸 Aperture Metadata -> Title: {}, Caption: {}, Creator: {}, Copyright: {}, Rights: {}, "
        "Rating: {}, CaptureDate: {}, OriginalDate: {}, ExifNumber: {}, ExifStrings: {}, "
        "IptcStrings: {}, OtherString: {}",
        title().value_or("Untitled"), caption().value_or("Untitled"), creator().value_or("Unspecified"),
        rights().value_or("Unspecified"), usageTerms().value_or("Unspecified"), starRating.value_or(0),
        date(_captureDate), date(_originalDate ? _originalDate : _captureDate), exifNumbers().size(),
        exifStrings().size(), iptcStrings().size(), otherStrings().size());
}

} // namespace quor
