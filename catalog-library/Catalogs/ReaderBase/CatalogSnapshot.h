#pragma once

// A catalog snapshot records, for one catalog location, the catalog's signature at one time. Saved
// as pretty-printed JSON in the "Snapshots" folder of the application-group container
// ($XDG_DATA_HOME/quor/Snapshots, private: folder 0700, files 0600), named after the location's
// identity text: "<identity>.csnap", or "<identity>.milestone.csnap" for a milestone, the one that is
// read back. A save writes a temporary file beside the target, flushes it and renames it into
// place, so a failed save never destroys the snapshot already there.
//
// A change set lists the identifiers of masters and versions added, deleted or modified between two
// states of a catalog.

#include "catalog-library/Catalogs/Model/CatalogLocation.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quor {

enum class SnapshotStatus : int {
    Unset = 0, // initial, or last saved as an ordinary snapshot
    Valid = 1, // last saved as a milestone
};

class CatalogSnapshot {
public:
    virtual ~CatalogSnapshot() = default;
    virtual const CatalogLocation& catalogLocation() const = 0;
    virtual double timestamp() const = 0;
    virtual const std::shared_ptr<CatalogSignature>& signature() const = 0;
    virtual SnapshotStatus status() const = 0;
    // Writes the snapshot and sets its status; returns the file written. Throws SnapshotError (or
    // the encoder's error); a failure leaves the status as it was.
    virtual std::filesystem::path save(bool asMilestone) = 0;
};

class DefaultCatalogSnapshot : public CatalogSnapshot {
public:
    DefaultCatalogSnapshot(CatalogLocation catalogLocation, double timestamp,
                           std::shared_ptr<CatalogSignature> signature);

    const CatalogLocation& catalogLocation() const override { return _catalogLocation; }
    double timestamp() const override { return _timestamp; }
    const std::shared_ptr<CatalogSignature>& signature() const override { return _signature; }
    SnapshotStatus status() const override { return _status; }
    void setStatus(SnapshotStatus status) { _status = status; }

    std::filesystem::path save(bool asMilestone) override;

    // The snapshot file of a location (creating the private "Snapshots" folder when missing; the
    // file is neither created nor tested). Throws SnapshotError.
    static std::filesystem::path snapshotURL(const CatalogLocation& location, bool milestone);
    // The milestone stored for the location; nothing when there is none. Throws SnapshotError.
    static std::optional<DefaultCatalogSnapshot> loadMilestone(const CatalogLocation& location);

    // The application group whose container holds the snapshots (a setting of the library).
    static std::string applicationGroupIdentifier();
    static void setApplicationGroupIdentifier(std::string identifier);

    // Keys "catalogLocation", "timestamp", "signature", "status", all required when decoding
    // (nlohmann::json::exception otherwise; a status other than 0 or 1 fails too).
    nlohmann::json encode() const;
    static DefaultCatalogSnapshot decode(const nlohmann::json& json);

    // Equal locations and equal timestamps; signatures and statuses are not compared.
    bool operator==(const DefaultCatalogSnapshot& other) const;

private:
    CatalogLocation _catalogLocation;
    double _timestamp;
    std::shared_ptr<CatalogSignature> _signature;
    SnapshotStatus _status = SnapshotStatus::Unset;
};

struct CatalogChangeSet {
    std::set<std::string> addedMasters;
    std::set<std::string> deletedMasters;
    std::set<std::string> addedVersions;
    std::set<std::string> deletedVersions;
    std::set<std::string> modifiedVersions;

    bool operator==(const CatalogChangeSet&) const = default;
};

} // namespace quor
