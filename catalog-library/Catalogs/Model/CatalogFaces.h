#pragma once

// The face capabilities of a reader: the faces detected in its images, delivered per version
// (HasFacesInVersions) or per master (HasFacesInMasters). Like the other capabilities they derive
// virtually from the reader interface; a caller asks for one with std::dynamic_pointer_cast.
//
// The non-virtual members are derived queries written once on top of the requirements: yes/no
// questions that never fail, and the lookups by master identifier that a writer uses when it only
// knows a version's master.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Geometry/Rect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// A face detected in an image.
class DetectedFace {
public:
    virtual ~DetectedFace() = default;
    // The face rectangle in normalised image coordinates (0 to 1 on both axes).
    virtual Rect rect() const = 0;
    // The face's rotation in whole degrees.
    virtual std::int64_t rotation() const = 0;
    // The identifier of the person (FaceDefinition) the face shows; none when nobody was named.
    virtual std::optional<std::string> faceUuid() const { return std::nullopt; }

    // The rectangle turned upright: for 90, 180 and 270 degrees it is carried through that quarter
    // turn inside the unit square; any other rotation leaves it unchanged.
    Rect orientedRect() const;
};

// A face a catalog records on one version, or on a master (and so on every version of it).
class DetectedFaceInVersion : public virtual DetectedFace {
public:
    virtual std::string versionId() const = 0;
};
class DetectedFaceInMaster : public virtual DetectedFace {
public:
    virtual std::string masterId() const = 0;
};

using DetectedFaces = std::vector<std::shared_ptr<DetectedFace>>;

// A person whose face a catalog knows.
class FaceDefinition : public virtual CatalogObject {
public:
    virtual std::optional<std::string> name() const = 0;
};

// A reader whose catalog holds faces.
class HasFaces : public virtual CatalogHelper {
public:
    using Faces = std::vector<std::shared_ptr<FaceDefinition>>;

    // Every person. Throws CatalogError when they cannot be read.
    virtual Faces faces() { return {}; }
    // The person with that identifier; null when there is none.
    virtual std::shared_ptr<FaceDefinition> face(const std::string& /*uuid*/) { return nullptr; }
    // The faces detected of one person.
    virtual DetectedFaces detectedFaces(const FaceDefinition& /*face*/) { return {}; }
};

class HasFacesInMasters : public virtual HasFaces, public virtual HasMasters {
public:
    // The faces detected in a master, and their identifiers. Throw CatalogError when they cannot be
    // read.
    virtual DetectedFaces detectedFacesInMaster(const MasterDefinition& master) = 0;
    virtual std::vector<std::string> detectedFaceUuidsInMaster(const MasterDefinition& master) = 0;

    // The same for the master with that identifier. Throw CatalogError::cannotAccessMaster ("The
    // master with ID <id> was not found in the known list of masters") when the reader has no such
    // master, and whatever the lookup by master throws.
    DetectedFaces detectedFacesInMasterWithId(const std::string& masterId);
    std::vector<std::string> detectedFaceUuidsInMasterWithId(const std::string& masterId);
    // At least one face came back; false on any failure, an unknown master included.
    bool hasDetectedFacesInMasterWithId(const std::string& masterId);
};

class HasFacesInVersions : public virtual HasFaces, public virtual HasVersions {
public:
    // The faces detected in a version, and their identifiers. Throw CatalogError when they cannot be
    // read.
    virtual DetectedFaces detectedFacesInVersion(const VersionDefinition& version) = 0;
    virtual std::vector<std::string> detectedFaceUuidsInVersion(const VersionDefinition& version) = 0;

    // At least one face came back; false when the lookup fails.
    bool hasDetectedFacesInVersion(const VersionDefinition& version);
};

} // namespace quor
