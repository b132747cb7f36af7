#pragma once

// The signature of a catalog: a small summary of its state at one moment (kind, application name,
// version, counts, dates and partial digests of the reader's own queries), reduced to one SHA-1
// digest text. Two signatures with the same digest text describe the same catalog state as far as
// the signature can see. The application keeps the digest of each catalog it has read, and
// snapshots store whole signatures in their coded (JSON) form.
//
// The digest is computed on the first hash() and cached; assigning any partial digest discards the
// cached text. The texts of the digested lines are fixed: stored digests depend on them.
//
// A reader fills a signature (assigns its partial digests) before handing it out; afterwards it is
// only read, and may be read from several threads.

#include "core/Base/Date.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class CatalogSignature {
public:
    enum class SignatureType { Catalog, Database };
    // "Catalog", "Database".
    static std::string_view toString(SignatureType type);
    static std::optional<SignatureType> signatureTypeFromRawValue(std::string_view rawValue);

    // The placeholder of an absent version or date.
    static constexpr std::string_view unknown = "Unknown";

    // The default partial digests are SHA-1 digests of the counts' decimal texts, of the last-import
    // text, of "unknown" (adjustments) and of "empty" (trash). The timestamp is the current time.
    CatalogSignature(SignatureType type, std::string subtype, std::optional<std::string> version,
                     std::int64_t masterCount, std::int64_t versionCount, std::int64_t videoCount,
                     std::int64_t videoVersionCount, std::int64_t albumCount,
                     std::optional<Date> lastImportDate, std::optional<Date> startDate,
                     std::optional<Date> endDate);

    CatalogSignature(const CatalogSignature&) = delete;
    CatalogSignature& operator=(const CatalogSignature&) = delete;

    // The digest text: 40 lowercase hexadecimal characters.
    std::string hash() const;
    // The cached digest text, absent until hash() (or decoding) set it.
    std::optional<std::string> cachedHash() const;

    Date timestamp() const { return _timestamp; }
    const std::string& type() const { return _type; }
    const std::string& subtype() const { return _subtype; }
    const std::string& version() const { return _version; }
    std::int64_t masterCount() const { return _masterCount; }
    std::int64_t versionCount() const { return _versionCount; }
    std::int64_t videoCount() const { return _videoCount; }
    std::int64_t videoVersionCount() const { return _videoVersionCount; }
    std::int64_t albumCount() const { return _albumCount; }
    const std::string& lastImportDateAsIso8601() const { return _lastImportDateAsIso8601; }
    const std::string& startDateAsIso8601() const { return _startDateAsIso8601; }
    const std::string& endDateAsIso8601() const { return _endDateAsIso8601; }

    std::optional<std::string> masterHash() const;
    std::optional<std::string> versionHash() const;
    std::optional<std::string> albumContentHash() const;
    std::optional<std::string> albumMetaHash() const;
    std::optional<std::string> adjustmentHash() const;
    std::optional<std::string> importHash() const;
    std::optional<std::string> trashHash() const;

    // Each assignment, even of the value already held, discards the cached digest text.
    void setMasterHash(std::optional<std::string> value);
    void setVersionHash(std::optional<std::string> value);
    void setAlbumContentHash(std::optional<std::string> value);
    void setAlbumMetaHash(std::optional<std::string> value);
    void setAdjustmentHash(std::optional<std::string> value);
    void setImportHash(std::optional<std::string> value);
    void setTrashHash(std::optional<std::string> value);

    // The coded form: an object keyed by the field names ("timestamp", "_hash", "type", …,
    // "trashHash"); "_hash" and the partial digests only when present; "timestamp" as seconds since
    // 2001-01-01 00:00:00 UTC.
    nlohmann::json encode() const;
    // Reads the coded form. Throws nlohmann::json::exception when a required key is missing or has
    // the wrong type. A coded "_hash" is trusted as it stands until a partial digest is assigned.
    static std::shared_ptr<CatalogSignature> decode(const nlohmann::json& coded);

    // The same keys and values as encode(), as a dictionary (the timestamp as a date): how a
    // signature travels in a notification's user information.
    PropertyValue::Dictionary propertyDictionary() const;

    // The date in UTC as "yyyy-MM-dd'T'HH:mm:ss.SSS" followed by "Z" (milliseconds truncated).
    static std::string iso8601Text(Date date);
    // The SHA-1 digest of the UTF-8 bytes of `text`, as 40 lowercase hexadecimal characters.
    static std::string sha1Hex(std::string_view text);

private:
    CatalogSignature() = default;
    void invalidate();

    mutable std::mutex _mutex;
    Date _timestamp;
    mutable std::optional<std::string> _hash;
    std::string _type;
    std::string _subtype;
    std::string _version;
    std::int64_t _masterCount = 0;
    std::int64_t _versionCount = 0;
    std::int64_t _videoCount = 0;
    std::int64_t _videoVersionCount = 0;
    std::int64_t _albumCount = 0;
    std::string _lastImportDateAsIso8601;
    std::string _startDateAsIso8601;
    std::string _endDateAsIso8601;
    std::optional<std::string> _masterHash;
    std::optional<std::string> _versionHash;
    std::optional<std::string> _albumContentHash;
    std::optional<std::string> _albumMetaHash;
    std::optional<std::string> _adjustmentHash;
    std::optional<std::string> _importHash;
    std::optional<std::string> _trashHash;
};

// A set of difference flags between two catalog states. Nothing produces one yet and the meaning of
// each bit is not fixed; it offers the set operations and six predicates, each true when none of the
// bits of its mask is set.
struct CatalogComparisonResult {
    std::uint16_t rawValue = 0;

    constexpr CatalogComparisonResult() = default;
    constexpr explicit CatalogComparisonResult(std::uint16_t value) : rawValue(value) {}

    enum class Predicate { all, mask001C, mask00E0, mask00C0, mask0328, mask0E00 };
    static constexpr std::array<std::uint16_t, 6> predicateMasks{0xFFFF, 0x001C, 0x00E0,
                                                                 0x00C0, 0x0328, 0x0E00};

    // True when no bit of the predicate's mask is set (Predicate::all: the empty set).
    constexpr bool holds(Predicate predicate) const {
        return (rawValue & predicateMasks[static_cast<std::size_t>(predicate)]) == 0;
    }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(CatalogComparisonResult member) const {
        return (rawValue & member.rawValue) == member.rawValue;
    }
    constexpr CatalogComparisonResult unionWith(CatalogComparisonResult other) const {
        return CatalogComparisonResult(static_cast<std::uint16_t>(rawValue | other.rawValue));
    }
    constexpr CatalogComparisonResult intersection(CatalogComparisonResult other) const {
        return CatalogComparisonResult(static_cast<std::uint16_t>(rawValue & other.rawValue));
    }
    constexpr CatalogComparisonResult symmetricDifference(CatalogComparisonResult other) const {
        return CatalogComparisonResult(static_cast<std::uint16_t>(rawValue ^ other.rawValue));
    }
    constexpr CatalogComparisonResult subtracting(CatalogComparisonResult other) const {
        return CatalogComparisonResult(static_cast<std::uint16_t>(rawValue & ~other.rawValue));
    }
    constexpr bool isSubset(CatalogComparisonResult other) const { return (rawValue & ~other.rawValue) == 0; }
    constexpr bool isSuperset(CatalogComparisonResult other) const { return other.isSubset(*this); }
    constexpr bool isDisjoint(CatalogComparisonResult other) const {
        return (rawValue & other.rawValue) == 0;
    }
    constexpr void insert(CatalogComparisonResult member) {
        rawValue = static_cast<std::uint16_t>(rawValue | member.rawValue);
    }
    constexpr void remove(CatalogComparisonResult member) {
        rawValue = static_cast<std::uint16_t>(rawValue & ~member.rawValue);
    }

    constexpr bool operator==(const CatalogComparisonResult&) const = default;
};

} // namespace quor
