// expect: refused FacesReader::faces hides HasFaces::faces\(\)
// A reader defined in a source file, in an anonymous namespace.
#include "catalog-library/Catalogs/Model/CatalogFaces.h"

#include <map>
#include <string>

namespace quor {
namespace {

class FacesReader : public virtual HasFaces {
public:
    Faces faces;
    std::map<std::string, DetectedFaces> detected;

    DetectedFaces detectedFaces(const FaceDefinition& face) override { return detected[face.uuid()]; }
};

} // namespace

std::size_t plantedFaceCount(FacesReader& reader) {
    return reader.faces.size();
}

} // namespace quor
