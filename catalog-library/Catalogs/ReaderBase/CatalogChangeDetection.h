#pragma once

// The vocabulary every reader's change detection shares: its errors, a record of change counts, the
// set of change kinds a reader can detect, and how a reader describes a list of changed entities when
// it cannot name them exactly.

#include "core/Base/Error.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quor {

class CatalogHelperChangeError : public Error {
public:
    enum class Code { failedToAccessHistory = 0, failedToComputeFingerprint = 1, failedToLoadTheCatalog = 2 };

    explicit CatalogHelperChangeError(Code code);

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.CatalogHelperChangeError"; }
    // The case name.
    static std::string_view toString(Code code);
    bool operator==(const CatalogHelperChangeError& other) const { return _code == other._code; }

private:
    Code _code;
};

struct CatalogChangeCounts {
    std::int64_t addedMasters = 0;
    std::int64_t deletedMasters = 0;
    std::int64_t addedVersions = 0;
    std::int64_t deletedVersions = 0;
    std::int64_t modifiedVersions = 0;
    std::int64_t structureChanges = 0;

    std::int64_t total() const;
    // "addedMasters: 1, deletedMasters: 2, …, structureChanges: 6".
    std::string description() const;
    bool operator==(const CatalogChangeCounts&) const = default;
};

// The change kinds a reader can detect. Readers declare: Lightroom Classic 21 (bits 0, 2, 4); Capture
// One, Aperture, folders and current Photos 191 (bits 0-5, 7); Luminar 189 (bits 0, 2-5, 7).
struct CatalogChangeDetectionCapability {
    std::uint64_t rawValue = 0;

    constexpr CatalogChangeDetectionCapability() = default;
    constexpr explicit CatalogChangeDetectionCapability(std::uint64_t value) : rawValue(value) {}
    constexpr CatalogChangeDetectionCapability(
        std::initializer_list<CatalogChangeDetectionCapability> flags) {
        for (auto flag : flags)
            rawValue |= flag.rawValue;
    }

    static constexpr CatalogChangeDetectionCapability addedMasters() {
        return CatalogChangeDetectionCapability(1);
    }
    static constexpr CatalogChangeDetectionCapability deletedMasters() {
        return CatalogChangeDetectionCapability(2);
    }
    static constexpr CatalogChangeDetectionCapability modifiedVersions() {
        return CatalogChangeDetectionCapability(4);
    }
    static constexpr CatalogChangeDetectionCapability deletedVersions() {
        return CatalogChangeDetectionCapability(8);
    }
    static constexpr CatalogChangeDetectionCapability addedAlbums() {
        return CatalogChangeDetectionCapability(16);
    }
    static constexpr CatalogChangeDetectionCapability modifiedAlbums() {
        return CatalogChangeDetectionCapability(32);
    }
    static constexpr CatalogChangeDetectionCapability deletedAlbums() {
        return CatalogChangeDetectionCapability(64);
    }
    static constexpr CatalogChangeDetectionCapability structure() {
        return CatalogChangeDetectionCapability(128);
    }
    static constexpr CatalogChangeDetectionCapability faces() {
        return CatalogChangeDetectionCapability(256);
    }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(CatalogChangeDetectionCapability member) const {
        return (rawValue & member.rawValue) == member.rawValue;
    }
    constexpr CatalogChangeDetectionCapability unionWith(CatalogChangeDetectionCapability other) const {
        return CatalogChangeDetectionCapability(rawValue | other.rawValue);
    }
    constexpr CatalogChangeDetectionCapability intersection(CatalogChangeDetectionCapability other) const {
        return CatalogChangeDetectionCapability(rawValue & other.rawValue);
    }
    constexpr CatalogChangeDetectionCapability
    symmetricDifference(CatalogChangeDetectionCapability other) const {
        return CatalogChangeDetectionCapability(rawValue ^ other.rawValue);
    }
    constexpr CatalogChangeDetectionCapability subtracting(CatalogChangeDetectionCapability other) const {
        return CatalogChangeDetectionCapability(rawValue & ~other.rawValue);
    }
    constexpr bool isSubset(CatalogChangeDetectionCapability other) const {
        return (rawValue & ~other.rawValue) == 0;
    }
    constexpr bool isSuperset(CatalogChangeDetectionCapability other) const { return other.isSubset(*this); }
    constexpr bool isDisjoint(CatalogChangeDetectionCapability other) const {
        return (rawValue & other.rawValue) == 0;
    }
    // insert/remove answer whether the set changed.
    constexpr bool insert(CatalogChangeDetectionCapability member) {
        const bool had = contains(member);
        rawValue |= member.rawValue;
        return !had;
    }
    constexpr bool remove(CatalogChangeDetectionCapability member) {
        const bool had = (rawValue & member.rawValue) != 0;
        rawValue &= ~member.rawValue;
        return had;
    }
    constexpr void formUnion(CatalogChangeDetectionCapability other) { rawValue |= other.rawValue; }
    constexpr void formIntersection(CatalogChangeDetectionCapability other) { rawValue &= other.rawValue; }
    constexpr void formSymmetricDifference(CatalogChangeDetectionCapability other) {
        rawValue ^= other.rawValue;
    }
    constexpr void subtract(CatalogChangeDetectionCapability other) { rawValue &= ~other.rawValue; }

    constexpr bool operator==(const CatalogChangeDetectionCapability&) const = default;
};

// How a reader names changed masters or albums.
struct ChangedEntities {
    enum class Kind {
        // The changed entities are among these; the catalog's present content decides which.
        some,
        // Exactly these changed.
        exact,
        // The changed ones are those not in this set (the entities known on one side).
        notIn,
        // The reader cannot tell: a full comparison with an earlier list is needed.
        someUnknown,
    };

    Kind kind = Kind::someUnknown;
    std::set<std::string> identifiers;

    static ChangedEntities some(std::set<std::string> among) { return {Kind::some, std::move(among)}; }
    static ChangedEntities exact(std::set<std::string> list) { return {Kind::exact, std::move(list)}; }
    static ChangedEntities notIn(std::set<std::string> list) { return {Kind::notIn, std::move(list)}; }
    static ChangedEntities someUnknown() { return {Kind::someUnknown, {}}; }

    // The identifiers sorted and joined with "," after "some in ", "exact in list[ " … "]",
    // "not in list[ " … "]"; "unknown list of changes (full diff required)".
    std::string description() const;
    // The number of identifiers; nothing for someUnknown.
    std::optional<std::size_t> count() const;

    bool operator==(const ChangedEntities&) const = default;
};

} // namespace quor

template <>
struct std::hash<quor::CatalogHelperChangeError> {
    std::size_t operator()(const quor::CatalogHelperChangeError& error) const noexcept {
        return static_cast<std::size_t>(error.errorCode());
    }
};
