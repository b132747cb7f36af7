#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"

// Persons (keywords of type 'person') and their face regions. Load reads the regions of every
// version once; the persons are read on the first request; the regions of one person and the
// persons of one version are read on every call. A link the user rejected is not a face of that
// person. A catalog without the face tables has no faces.

namespace quor {

void LightroomCatalogHelper::loadDetectedFaces(Database& db) {
    auto faces = lightroom_reader::readFacesForVersions(db);
    std::lock_guard lock(_stateMutex);
    _facesForVersions = std::move(faces);
}

namespace {

std::string facesFailureText(const std::string& catalogName, const char* what,
                             const std::exception& failure) {
    return std::string("Unable to retrieve the ") + what + " of the Lightroom catalog '" + catalogName +
           "' : " + failure.what();
}

} // namespace

HasFaces::Faces LightroomCatalogHelper::faces() {
    {
        std::lock_guard lock(_stateMutex);
        if (!_photoFaces) {
            // Set before the read, so that a failed read is not tried again.
            _photoFaces.emplace();
            // Fall through to the read below, outside the lock.
        } else {
            Faces list;
            for (const auto& [uuid, person] : *_photoFaces)
                list.push_back(person);
            return list;
        }
    }
    std::map<std::string, std::shared_ptr<LightroomFaceDefinition>> persons;
    if (const auto pool = dbQueue.load()) {
        try {
            pool->read([&](Database& db) { lightroom_reader::readPersons(db, persons); });
        } catch (const std::exception& failure) {
            const std::string text = facesFailureText(getCatalogName(), "faces", failure);
            QUOR_CATALOG_LOG(LogLevel::severe, "_buildFacesIfNeeded()", "{}", text);
            throw CatalogError::cannotAccessFaces(text);
        }
    }
    std::lock_guard lock(_stateMutex);
    _photoFaces = std::move(persons);
    Faces list;
    for (const auto& [uuid, person] : *_photoFaces)
        list.push_back(person);
    return list;
}

std::shared_ptr<FaceDefinition> LightroomCatalogHelper::face(const std::string& uuid) {
    for (const auto& person : faces())
        if (person->uuid() == uuid)
            return person;
    return nullptr;
}

DetectedFaces LightroomCatalogHelper::detectedFaces(const FaceDefinition& face) {
    const auto* person = dynamic_cast<const LightroomFaceDefinition*>(&face);
    if (!person)
        throw CatalogError::unexpectedFaceDefinition();
    const auto pool = dbQueue.load();
    if (!pool)
        return {};
    try {
        const auto regions =
            pool->read([&](Database& db) { return lightroom_reader::readDetectedFaces(db, *person); });
        return DetectedFaces(regions.begin(), regions.end());
    } catch (const std::exception& failure) {
        const std::string text = facesFailureText(getCatalogName(), "faces", failure);
        QUOR_CATALOG_LOG(LogLevel::severe, "detectedFaces(for:)", "{}", text);
        throw CatalogError::cannotAccessDetectedFaces(text);
    }
}

DetectedFaces LightroomCatalogHelper::detectedFacesInVersion(const VersionDefinition& version) {
    std::lock_guard lock(_stateMutex);
    const auto found = _facesForVersions.find(version.uuid());
    if (found == _facesForVersions.end())
        return {};
    return DetectedFaces(found->second.begin(), found->second.end());
}

std::vector<std::string>
LightroomCatalogHelper::detectedFaceUuidsInVersion(const VersionDefinition& version) {
    const auto* lightroomVersion = dynamic_cast<const LightroomVersionDefinition*>(&version);
    if (!lightroomVersion)
        throw CatalogError::CatalogAPIError();
    const auto pool = dbQueue.load();
    if (!pool)
        return {};
    try {
        return pool->read([&](Database& db) {
            return lightroom_reader::readDetectedFaceUuids(db, lightroomVersion->modelId);
        });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "detectedFaceUuids(inVersion:)", "{}",
                         facesFailureText(getCatalogName(), "face names", failure));
        throw CatalogError::cannotAccessDetectedFaces(facesFailureText(getCatalogName(), "faces", failure));
    }
}

} // namespace quor
