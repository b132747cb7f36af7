/*
 * Derives the single version of an image master: the constructor fixes its identity, and update,
 * which can be repeated, refreshes everything else through takeFromIVMaster.
 */
#include "catalog-library/Catalogs/Families/IView/Reader/IVVersionDefinition.h"

#include "catalog-library/Catalogs/Families/IView/Reader/IVVersionFromMaster.h"
#include "core/Utils/Extensions/TextOperations.h"

namespace quor {

std::optional<Date> ivMasterCaptureDate(const FSMasterDefinition& master) {
    const EXIF* exif = fs_rules::exifOf(master.fsMetadata());
    // Absent both when the master has no EXIF values and when they hold no capture date.
    return exif ? exif->_captureDate : std::nullopt;
}

IVVersionDefinition::IVVersionDefinition(const IVMasterDefinition& master)
    : FSStoredVersion(master._url), _uuid(md5Hex(master.uuid())), _masterUuid(master.uuid()) {
    update(master);
}

void IVVersionDefinition::update(const FSMasterDefinition& master) {
    const auto* iview = dynamic_cast<const IVMasterDefinition*>(&master);
    if (!iview)
        return;
    takeFromIVMaster(*this, *iview, ivMasterCaptureDate(*iview));
}

// The copy shares the metadata block with the original.
std::shared_ptr<FSVersionDefinition> IVVersionDefinition::clone() const {
    return std::make_shared<IVVersionDefinition>(*this);
}

} // namespace quor
