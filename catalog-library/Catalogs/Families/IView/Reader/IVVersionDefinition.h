#pragma once

// The one version of an iView image master: an iView catalog knows no edits. Everything it knows comes
// from its master (file, dimensions, rotation, dates, signature, metadata) and from the item's label,
// which becomes its colour tag; it carries no adjustments and no flag.

#include "catalog-library/Catalogs/Families/IView/Reader/IVMasterDefinition.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSStoredEntities.h"

#include <memory>
#include <optional>
#include <string>

namespace quor {

// The capture date of a master: its metadata's EXIF capture date (the catalog's creation date is not
// one).
std::optional<Date> ivMasterCaptureDate(const FSMasterDefinition& master);

class IVVersionDefinition : public FSStoredVersion, public HasFlags {
public:
    std::string _uuid;
    std::optional<std::string> _signature;
    PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
    PhotoColorTag _colorTag = PhotoColorTag::unset;
    std::optional<double> _masterFileWidth;
    std::optional<double> _masterFileHeight;
    std::optional<std::int64_t> _masterRotation;
    std::string _masterUuid;
    std::optional<Date> _captureDate;

    // Identified by the lower-case hexadecimal MD5 of the master's uuid; then filled from the master.
    explicit IVVersionDefinition(const IVMasterDefinition& master);

    // Takes the master's signature, capture date, last edit, dimensions, rotation and metadata, and the
    // colour of its label; a master of another reader changes nothing.
    void update(const FSMasterDefinition& master) override;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> signature() const override { return _signature; }
    void setSignature(std::optional<std::string> signature) override { _signature = std::move(signature); }
    std::shared_ptr<FSVersionDefinition> clone() const override;

    std::optional<std::string> masterUuid() const override { return _masterUuid; }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<double> masterFileWidth() const override { return _masterFileWidth; }
    std::optional<double> masterFileHeight() const override { return _masterFileHeight; }
    std::optional<std::int64_t> masterRotation() const override { return _masterRotation; }

    PhotoStatusFlag flagStatus() const override { return _flagStatus; }
    PhotoColorTag colorTag() const override { return _colorTag; }
};

} // namespace quor
