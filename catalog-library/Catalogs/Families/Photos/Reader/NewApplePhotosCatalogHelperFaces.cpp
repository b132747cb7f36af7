#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "database/Database.h"

// The named persons (verified rows of ZPERSON), the faces of one person and the faces on one master.
// The persons are read once and kept once a read of the loaded library succeeded; the faces on each
// master come from the load.

namespace quor {

using Q = NewApplePhotosSQLQueries;

std::optional<std::map<std::string, std::shared_ptr<NewApplePhotosFaceDefinition>>>
NewApplePhotosCatalogHelper::buildFacesIfNeeded() {
    {
        std::lock_guard lock(_cacheMutex);
        if (_photoFaces)
            return _photoFaces;
    }
    // Before the load nothing is read, and nothing kept: asked again after it, the persons are read.
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    std::map<std::string, std::shared_ptr<NewApplePhotosFaceDefinition>> persons;
    const bool read = pool_reads::forEachRow(
        pool, schema()->text(Q::allPersonsQuery), {entityPK(NewApplePhotosEntity::Person)},
        [&](const Row& row) {
            const auto uuid = row.get<std::optional<std::string>>("uuid");
            const auto modelId = row.get<std::optional<std::int64_t>>("modelId");
            if (!uuid || !modelId)
                return;
            auto person = std::make_shared<NewApplePhotosFaceDefinition>();
            person->modelId = *modelId;
            person->_uuid = *uuid;
            person->_name = row.get<std::optional<std::string>>("displayName").value_or("");
            person->fullName = row.get<std::optional<std::string>>("fullName");
            persons.insert_or_assign(*uuid, std::move(person));
        },
        [&] {
            const std::string text = fmt::format("Unable to lookup faces '{}' : {}", getCatalogName(),
                                                 failureText(std::current_exception()));
            QUOR_CATALOG_LOG(LogLevel::severe, "_buildFacesIfNeeded()", "{}", text);
            addReadIssue(text);
        });
    // The persons read before a failure are answered, not kept: the next call reads again.
    return kept_reads::keepOnce(_cacheMutex, _photoFaces, std::move(persons), read);
}

HasFaces::Faces NewApplePhotosCatalogHelper::faces() {
    const auto persons = buildFacesIfNeeded();
    return persons ? kept_reads::valuesOf<Faces>(*persons) : Faces{};
}

std::shared_ptr<FaceDefinition> NewApplePhotosCatalogHelper::face(const std::string& uuid) {
    return kept_reads::valueIn(buildFacesIfNeeded(), uuid);
}

DetectedFaces NewApplePhotosCatalogHelper::detectedFaces(const FaceDefinition& face) {
    const auto* person = dynamic_cast<const NewApplePhotosFaceDefinition*>(&face);
    if (person == nullptr)
        throw CatalogError::unexpectedFaceDefinition();
    DetectedFaces answer;
    const auto pool = dbQueue.load();
    // Without the face links there are no faces to read: said when the library was loaded.
    const auto currentSchema = schema();
    const auto& text = currentSchema->renderedText(Q::allDetectedFacesForFace);
    if (!pool || !text)
        return answer;
    // A face on an asset in the trash or hidden from the library is on nothing the reader delivers.
    const auto images = imageAssetsUUIDToPK();
    const auto videos = videoAssetsUUIDToPK();
    const StatementArguments arguments{DatabaseValue(person->modelId)};
    pool_reads::forEachRow(
        pool, *text, arguments,
        [&](const Row& row) {
            auto master = row.get<std::optional<std::string>>("masterId");
            if (master && !images.count(*master) && !videos.count(*master))
                return;
            const auto modelId = row.get<std::optional<std::int64_t>>("modelId");
            const auto x = row.get<std::optional<double>>("ZCENTERX");
            const auto y = row.get<std::optional<double>>("ZCENTERY");
            const auto size = row.get<std::optional<double>>("ZSIZE");
            if (!master || !modelId || !x || !y || !size)
                return;
            answer.push_back(std::make_shared<NewApplePhotosDetectedFace>(
                *modelId, std::move(*master), person->_uuid,
                Rect(*x - *size / 2.0, *y - *size / 2.0, *size, *size),
                NewApplePhotosDetectedFace::rotation(row.get<std::optional<std::int64_t>>("ZORIENTATION")),
                1.0));
        },
        [&] {
            QUOR_CATALOG_LOG(LogLevel::severe, "detectedFaces(for:)",
                             "Unable to lookup face detections for '{}' in '{}' : {}", person->_name,
                             getCatalogName(), failureText(std::current_exception()));
        });
    return answer;
}

DetectedFaces NewApplePhotosCatalogHelper::detectedFacesInMaster(const MasterDefinition& master) {
    std::lock_guard lock(_cacheMutex);
    const auto found = _detectedFaces.find(master.uuid());
    if (found == _detectedFaces.end())
        return {};
    return DetectedFaces(found->second.begin(), found->second.end());
}

std::vector<std::string>
NewApplePhotosCatalogHelper::detectedFaceUuidsInMaster(const MasterDefinition& master) {
    std::vector<std::string> answer;
    const auto pool = dbQueue.load();
    const auto currentSchema = schema();
    const auto& text = currentSchema->renderedText(Q::allFacesInMaster);
    if (!pool || !text)
        return answer;
    pool_reads::forEachRow(
        pool, *text, {master.uuid()},
        [&](const Row& row) {
            if (auto uuid = row.get<std::optional<std::string>>("faceUuid"))
                answer.push_back(std::move(*uuid));
        },
        [&] {
            QUOR_CATALOG_LOG(LogLevel::severe, "detectedFaceUuids(inMaster:)",
                             "Unable to lookup face detections in master '{}' in '{}' : {}", master.uuid(),
                             getCatalogName(), failureText(std::current_exception()));
        });
    return answer;
}

} // namespace quor
