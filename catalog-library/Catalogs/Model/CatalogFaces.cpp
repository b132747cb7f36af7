/*
 * Answers the derived face queries on top of what a reader supplies. Lookups by identifier first
 * resolve the master, then pass it to the reader's own lookup, while the yes/no queries turn
 * exceptions into false.
 */
#include "catalog-library/Catalogs/Model/CatalogFaces.h"

#include <exception>

namespace quor {

Rect DetectedFace::orientedRect() const {
    const Rect given = rect();
    const Rect r = given.standardized();
    switch (rotation()) {
    case 90:
        // With x 0.1, y 0.2, width 0.3 and height 0.4, the result is x 0.2, y 0.6 (1 - 0.4), width
        // 0.4 and height 0.3.
        return Rect(r.minY(), 1 - r.maxX(), r.height(), r.width());
    case 180:
        return Rect(1 - r.maxX(), 1 - r.maxY(), r.width(), r.height());
    case 270:
        return Rect(1 - r.maxY(), r.minX(), r.height(), r.width());
    default:
        // Angles are matched exactly, so -90 or 450 also ends here, and the rectangle is returned
        // as given, not standardized.
        return given;
    }
}

namespace {
// Never returns null, which lets the callers dereference the result directly.
std::shared_ptr<MasterDefinition> knownMaster(HasMasters& reader, const std::string& masterId) {
    auto master = reader.master(masterId);
    if (!master) {
        throw CatalogError::cannotAccessMaster("The master with ID " + masterId +
                                               " was not found in the known list of masters");
    }
    return master;
}
} // namespace

DetectedFaces HasFacesInMasters::detectedFacesInMasterWithId(const std::string& masterId) {
    return detectedFacesInMaster(*knownMaster(*this, masterId));
}

std::vector<std::string> HasFacesInMasters::detectedFaceUuidsInMasterWithId(const std::string& masterId) {
    return detectedFaceUuidsInMaster(*knownMaster(*this, masterId));
}

bool HasFacesInMasters::hasDetectedFacesInMasterWithId(const std::string& masterId) {
    try {
        return !detectedFacesInMasterWithId(masterId).empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool HasFacesInVersions::hasDetectedFacesInVersion(const VersionDefinition& version) {
    try {
        return !detectedFacesInVersion(version).empty();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace quor
