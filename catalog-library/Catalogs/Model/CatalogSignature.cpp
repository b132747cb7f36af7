/*
 * Builds, digests and codes the summary of a catalog's state. A signature starts either from the
 * public constructor, which derives default partial digests from counts and the import date, or
 * from decode(), which fills an empty object from JSON. Setters then replace partial digests and
 * drop the cached text, so the next hash() joins the fields into fixed lines and digests them
 * again. One mutex guards the cached text and the partial digests; the other fields are set during
 * construction or decoding and not changed later. encode() writes the cached digest only if it
 * already exists, so call hash() first when the coded form must carry it.
 */
#include "catalog-library/Catalogs/Model/CatalogSignature.h"

#include <nlohmann/json.hpp>

#include "core/Dates/DateFormatter.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <unicode/timezone.h>

#include <stdexcept>
#include <vector>

namespace quor {

namespace {

// These keys are shared by encode() and decode(), and propertyDictionary() passes them on.
// Renaming one breaks signatures already stored: a required key would make decode() throw, while
// "_hash" or a partial digest would silently read as absent.
constexpr std::string_view kTimestamp = "timestamp";
constexpr std::string_view kHash = "_hash";
constexpr std::string_view kType = "type";
constexpr std::string_view kSubtype = "subtype";
constexpr std::string_view kVersion = "version";
constexpr std::string_view kMasterCount = "masterCount";
constexpr std::string_view kVersionCount = "versionCount";
constexpr std::string_view kVideoCount = "videoCount";
constexpr std::string_view kVideoVersionCount = "videoVersionCount";
constexpr std::string_view kAlbumCount = "albumCount";
constexpr std::string_view kLastImport = "lastImportDateAsIso8601";
constexpr std::string_view kStartDate = "startDateAsIso8601";
constexpr std::string_view kEndDate = "endDateAsIso8601";
constexpr std::string_view kMasterHash = "masterHash";
constexpr std::string_view kVersionHash = "versionHash";
constexpr std::string_view kAlbumContentHash = "albumContentHash";
constexpr std::string_view kAlbumMetaHash = "albumMetaHash";
constexpr std::string_view kAdjustmentHash = "adjustmentHash";
constexpr std::string_view kImportHash = "importHash";
constexpr std::string_view kTrashHash = "trashHash";

// Built once, on first use. The POSIX locale keeps the text independent of the user's regional
// settings, and the UTC zone is what makes the "Z" appended by iso8601Text() true. Both matter
// because these texts go into the digest.
const DateFormatter& iso8601Formatter() {
    static const DateFormatter formatter(
        "yyyy-MM-dd'T'HH:mm:ss.SSS", "en_US_POSIX",
        std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC")));
    return formatter;
}

// An absent date becomes the text "Unknown" instead of an empty string, and that text is digested
// like a real date.
std::string dateText(const std::optional<Date>& date) {
    return date ? CatalogSignature::iso8601Text(*date) : std::string(CatalogSignature::unknown);
}

// A missing key and an explicit null both count as absent. A value of another type, such as a
// number, makes get() throw.
std::optional<std::string> optionalText(const nlohmann::json& coded, std::string_view key) {
    const auto found = coded.find(key);
    if (found == coded.end() || found->is_null())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

// The text is stored as the signature's type and is part of the digested lines, so changing it
// changes the digests.
std::string_view CatalogSignature::toString(SignatureType type) {
    return type == SignatureType::Catalog ? "Catalog" : "Database";
}

std::optional<CatalogSignature::SignatureType>
CatalogSignature::signatureTypeFromRawValue(std::string_view rawValue) {
    // The comparison is exact, so "catalog" in lower case gives nothing.
    if (rawValue == "Catalog")
        return SignatureType::Catalog;
    if (rawValue == "Database")
        return SignatureType::Database;
    return std::nullopt;
}

// The reference date itself gives "2001-01-01T00:00:00.000Z".
std::string CatalogSignature::iso8601Text(Date date) {
    return iso8601Formatter().string(date) + "Z";
}

std::string CatalogSignature::sha1Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success and sets the length, which is 20 bytes for SHA-1 and so
    // gives 40 characters.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 digest failed");
    std::string hex;
    hex.reserve(length * 2);
    // The width of two with zero fill keeps leading zeros: byte 10 becomes "0a", not "a". Without
    // it the text could be shorter than 40 characters.
    for (unsigned int i = 0; i < length; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// The date texts are made in the initializer list because the body digests one of them. An absent
// version is stored as "Unknown", so the version is always a text afterwards.
CatalogSignature::CatalogSignature(SignatureType type, std::string subtype,
                                   std::optional<std::string> version, std::int64_t masterCount,
                                   std::int64_t versionCount, std::int64_t videoCount,
                                   std::int64_t videoVersionCount, std::int64_t albumCount,
                                   std::optional<Date> lastImportDate, std::optional<Date> startDate,
                                   std::optional<Date> endDate)
    : _type(toString(type)), _subtype(std::move(subtype)),
      _version(version ? std::move(*version) : std::string(unknown)), _masterCount(masterCount),
      _versionCount(versionCount), _videoCount(videoCount), _videoVersionCount(videoVersionCount),
      _albumCount(albumCount), _lastImportDateAsIso8601(dateText(lastImportDate)),
      _startDateAsIso8601(dateText(startDate)), _endDateAsIso8601(dateText(endDate)) {
    // Until a reader assigns something better, these digests change only when a count does. With 3
    // masters the digest is that of "3", so replacing one master by another goes unnoticed.
    _masterHash = sha1Hex(fmt::format("{}", _masterCount));
    _versionHash = sha1Hex(fmt::format("{}", _versionCount));
    _albumContentHash = sha1Hex(fmt::format("{}", _albumCount));
    // Both album digests start out equal, as only the album count is known here. Their setters let
    // them diverge.
    _albumMetaHash = _albumContentHash;
    // Without an import date this digests "Unknown" with a capital, which differs from the digest
    // of the lower-case "unknown" used for adjustments below.
    _importHash = sha1Hex(_lastImportDateAsIso8601);
    _adjustmentHash = sha1Hex("unknown");
    _trashHash = sha1Hex("empty");
    _timestamp = Date::now();
}

// The lock is held through the whole computation, so concurrent callers wait and then get the
// cached text. The mutex is not recursive: nothing called from here may take it, which is why the
// fields are read directly and not through the getters.
std::string CatalogSignature::hash() const {
    std::lock_guard lock(_mutex);
    if (_hash)
        return *_hash;
    // An absent partial digest still contributes its line, with "-" as the value, so the absence
    // itself affects the result. The view points into the member, which the lock keeps unchanged.
    const auto partial = [](const std::optional<std::string>& value) -> std::string_view {
        return value ? std::string_view(*value) : std::string_view("-");
    };
    // Order, spelling and punctuation are all digested, including the missing colon after
    // "subtype" and "version". The video version count and the trash digest are not among the
    // lines, so a change in them alone leaves the result the same.
    const std::vector<std::string> lines{
        fmt::format("type: {}", _type),
        fmt::format("subtype {}", _subtype),
        fmt::format("version {}", _version),
        fmt::format("masterCount: {}", _masterCount),
        fmt::format("versionCount: {}", _versionCount),
        fmt::format("videoCount: {}", _videoCount),
        fmt::format("albumCount: {}", _albumCount),
        fmt::format("last import: {}", _lastImportDateAsIso8601),
        fmt::format("first photo: {}", _startDateAsIso8601),
        fmt::format("last photo: {}", _endDateAsIso8601),
        fmt::format("masterHash: {}", partial(_masterHash)),
        fmt::format("versionHash: {}", partial(_versionHash)),
        fmt::format("albumMetaHash: {}", partial(_albumMetaHash)),
        fmt::format("albumContentHash: {}", partial(_albumContentHash)),
        fmt::format("importHash: {}", partial(_importHash)),
        fmt::format("adjustmentHash: {}", partial(_adjustmentHash)),
    };
    // The joined text begins like "type: Catalog/subtype …/version Unknown/masterCount: 3", with
    // no slash at the end.
    _hash = sha1Hex(fmt::format("{}", fmt::join(lines, "/")));
    return *_hash;
}

std::optional<std::string> CatalogSignature::cachedHash() const {
    std::lock_guard lock(_mutex);
    return _hash;
}

// Defines one getter and setter pair. The getter returns a copy, which stays valid after the lock
// is released. The setter assigns the field and drops the cached text under the same lock, so
// hash() can't pair a new partial digest with an old result.
#define QUOR_SIGNATURE_PARTIAL_DIGEST(getter, setter, field)                                                 \
    std::optional<std::string> CatalogSignature::getter() const {                                            \
        std::lock_guard lock(_mutex);                                                                        \
        return field;                                                                                        \
    }                                                                                                        \
    void CatalogSignature::setter(std::optional<std::string> value) {                                        \
        std::lock_guard lock(_mutex);                                                                        \
        field = std::move(value);                                                                            \
        _hash.reset();                                                                                       \
    }

QUOR_SIGNATURE_PARTIAL_DIGEST(masterHash, setMasterHash, _masterHash)
QUOR_SIGNATURE_PARTIAL_DIGEST(versionHash, setVersionHash, _versionHash)
QUOR_SIGNATURE_PARTIAL_DIGEST(albumContentHash, setAlbumContentHash, _albumContentHash)
QUOR_SIGNATURE_PARTIAL_DIGEST(albumMetaHash, setAlbumMetaHash, _albumMetaHash)
QUOR_SIGNATURE_PARTIAL_DIGEST(adjustmentHash, setAdjustmentHash, _adjustmentHash)
QUOR_SIGNATURE_PARTIAL_DIGEST(importHash, setImportHash, _importHash)
QUOR_SIGNATURE_PARTIAL_DIGEST(trashHash, setTrashHash, _trashHash)

#undef QUOR_SIGNATURE_PARTIAL_DIGEST

nlohmann::json CatalogSignature::encode() const {
    std::lock_guard lock(_mutex);
    nlohmann::json coded = nlohmann::json::object();
    coded[kTimestamp] = _timestamp.timeIntervalSinceReferenceDate();
    // The digest is not computed here: calling hash() would lock the mutex a second time.
    if (_hash)
        coded[kHash] = *_hash;
    coded[kType] = _type;
    coded[kSubtype] = _subtype;
    coded[kVersion] = _version;
    coded[kMasterCount] = _masterCount;
    coded[kVersionCount] = _versionCount;
    coded[kVideoCount] = _videoCount;
    coded[kVideoVersionCount] = _videoVersionCount;
    coded[kAlbumCount] = _albumCount;
    coded[kLastImport] = _lastImportDateAsIso8601;
    coded[kStartDate] = _startDateAsIso8601;
    coded[kEndDate] = _endDateAsIso8601;
    // Absent values get no key at all, which decode() turns back into absent ones, so a round trip
    // keeps the difference between absent and present.
    const auto put = [&](std::string_view key, const std::optional<std::string>& value) {
        if (value)
            coded[key] = *value;
    };
    put(kMasterHash, _masterHash);
    put(kVersionHash, _versionHash);
    put(kAlbumContentHash, _albumContentHash);
    put(kAlbumMetaHash, _albumMetaHash);
    put(kAdjustmentHash, _adjustmentHash);
    put(kImportHash, _importHash);
    put(kTrashHash, _trashHash);
    return coded;
}

std::shared_ptr<CatalogSignature> CatalogSignature::decode(const nlohmann::json& coded) {
    // The default constructor is private, so std::make_shared can't reach it. The object is not
    // shared until it is returned, so its fields are filled without the lock. If a required key
    // throws, the shared pointer frees it.
    std::shared_ptr<CatalogSignature> signature(new CatalogSignature());
    const double timestamp = coded.at(kTimestamp).get<double>();
    signature->_timestamp = Date::sinceReferenceDate(timestamp);
    signature->_type = coded.at(kType).get<std::string>();
    signature->_subtype = coded.at(kSubtype).get<std::string>();
    signature->_version = coded.at(kVersion).get<std::string>();
    signature->_masterCount = coded.at(kMasterCount).get<std::int64_t>();
    signature->_versionCount = coded.at(kVersionCount).get<std::int64_t>();
    signature->_videoCount = coded.at(kVideoCount).get<std::int64_t>();
    signature->_videoVersionCount = coded.at(kVideoVersionCount).get<std::int64_t>();
    signature->_albumCount = coded.at(kAlbumCount).get<std::int64_t>();
    signature->_lastImportDateAsIso8601 = coded.at(kLastImport).get<std::string>();
    signature->_startDateAsIso8601 = coded.at(kStartDate).get<std::string>();
    signature->_endDateAsIso8601 = coded.at(kEndDate).get<std::string>();
    // Written straight to the fields, not through the setters, because a setter would discard the
    // "_hash" just read.
    signature->_hash = optionalText(coded, kHash);
    signature->_masterHash = optionalText(coded, kMasterHash);
    signature->_versionHash = optionalText(coded, kVersionHash);
    signature->_albumContentHash = optionalText(coded, kAlbumContentHash);
    signature->_albumMetaHash = optionalText(coded, kAlbumMetaHash);
    signature->_adjustmentHash = optionalText(coded, kAdjustmentHash);
    signature->_importHash = optionalText(coded, kImportHash);
    signature->_trashHash = optionalText(coded, kTrashHash);
    return signature;
}

PropertyValue::Dictionary CatalogSignature::propertyDictionary() const {
    // encode() takes and releases the lock itself, so it must not be held here.
    const nlohmann::json coded = encode();
    PropertyValue::Dictionary dictionary;
    dictionary.emplace(std::string(kTimestamp), PropertyValue(_timestamp));
    for (const auto& [key, value] : coded.items()) {
        // Already added above as a date. It is a floating-point number in the JSON, so the integer
        // branch below would cut off its fraction.
        if (key == kTimestamp)
            continue;
        if (value.is_string())
            dictionary.emplace(key, PropertyValue(value.get<std::string>()));
        else
            dictionary.emplace(key, PropertyValue(value.get<std::int64_t>()));
    }
    return dictionary;
}

} // namespace quor
