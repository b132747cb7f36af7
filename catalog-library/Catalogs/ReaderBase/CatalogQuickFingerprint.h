#pragma once

// The cheap fingerprint by which a reader first suspects that its catalog changed: counts, two
// digest texts and named counters of the reader's own, stamped with the time it was taken. A reader
// keeps one and later compares it with a fresh one; the time is never part of the comparison.
//
// Shared by reference (std::shared_ptr): the reader, the incremental change model and whoever keeps
// the fingerprint of the last read hold the same object.

#include "core/Base/Date.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class CatalogQuickFingerprint {
public:
    using Counters = std::map<std::string, std::int64_t>;

    CatalogQuickFingerprint(Date date, std::int64_t masterCount, std::int64_t versionCount,
                            std::int64_t videoCount, std::int64_t videoVersionCount, std::int64_t albumCount,
                            std::int64_t projectCount, std::int64_t folderCount,
                            std::optional<std::string> albumsHash, std::optional<std::string> structureHash);
    virtual ~CatalogQuickFingerprint() = default;

    Date date() const { return _date; }
    std::int64_t masterCount() const { return _masterCount; }
    std::int64_t versionCount() const { return _versionCount; }
    std::int64_t videoCount() const { return _videoCount; }
    std::int64_t videoVersionCount() const { return _videoVersionCount; }
    std::int64_t albumCount() const { return _albumCount; }
    std::int64_t projectCount() const { return _projectCount; }
    std::int64_t folderCount() const { return _folderCount; }
    const std::optional<std::string>& albumsHash() const { return _albumsHash; }
    const std::optional<std::string>& structureHash() const { return _structureHash; }

    // Absent until the first counter is stored.
    virtual const std::optional<Counters>& counters() const { return _counters; }
    virtual void setCounters(std::optional<Counters> counters) { _counters = std::move(counters); }

    // Stores a present value under the name (creating the map when needed, replacing an earlier
    // value); an absent value changes nothing, and removes nothing.
    virtual void setCounter(const std::string& name, std::optional<std::int64_t> value);
    virtual std::optional<std::int64_t> counter(const std::string& name) const;
    // This fingerprint's date minus the other's, in seconds.
    virtual double timeInterval(const CatalogQuickFingerprint& since) const;

    // One compact JSON object with sorted keys; dates are seconds since 2001-01-01 UTC. With
    // `ignoreTimestamp` the date is written as 1970-01-01 (-978307200) and an empty counter map is
    // left out, so two fingerprints of an unchanged catalog give the same text. Nothing (and an
    // error line in the library's log) when the fingerprint cannot be encoded.
    virtual std::optional<std::string> asJSON(bool ignoreTimestamp) const;
    // The fingerprint of a JSON text of that form; nothing for any other text.
    static std::shared_ptr<CatalogQuickFingerprint> fromJSON(std::string_view text);

    // The keyed form: "date", the seven counts (always), "albumsHash", "structureHash", "counters"
    // (only when present). decode() throws nlohmann::json::exception for a missing required key or
    // a value of the wrong type.
    virtual nlohmann::json encode() const;
    static std::shared_ptr<CatalogQuickFingerprint> decode(const nlohmann::json& json);

    // asJSON(false), or "None".
    std::string description() const;

    // Counts, digests (an absent digest reads as "none") and counter maps agree; the date is not
    // compared. An absent counter map never equals a present one, even an empty one.
    bool operator==(const CatalogQuickFingerprint& other) const;

private:
    Date _date;
    std::int64_t _masterCount;
    std::int64_t _versionCount;
    std::int64_t _videoCount;
    std::int64_t _videoVersionCount;
    std::int64_t _albumCount;
    std::int64_t _projectCount;
    std::int64_t _folderCount;
    std::optional<std::string> _albumsHash;
    std::optional<std::string> _structureHash;
    std::optional<Counters> _counters;
};

} // namespace quor
