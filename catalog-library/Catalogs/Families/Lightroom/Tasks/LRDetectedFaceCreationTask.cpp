/*
 * Resolves the person keyword first, then finds the versions the detection applies to and hands
 * each to writeRows, which inserts three linked rows. Keyword and version row ids are read from
 * the coordinator, so they must be registered before this task runs. A failed lookup throws
 * instead of returning a failed result.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDetectedFaceCreationTask.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomFaces.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "database/Database.h"
#include "database/Record.h"

#include <fmt/format.h>

namespace quor {

std::string LRDetectedFaceCreationTask::debugDescription() const {
    const auto rect = detectedFace->rect();
    return fmt::format("LRDetectedFaceCreationTask for detection:rect=({}, {}, {}, {}) rotation={}", rect.x(),
                       rect.y(), rect.width(), rect.height(), detectedFace->rotation());
}

// Writes the rows of one version. The image id is checked before the first insert, so a version
// without one adds no rows of its own.
void LRDetectedFaceCreationTask::writeRows(Database& db, LRTaskContext& context,
                                           ConversionCoordinator& coordinator, const std::string& versionUuid,
                                           std::int64_t personKeyword) const {
    const auto image = coordinator.rowId(versionUuid);
    if (!image)
        throw CatalogCreatorError::cannotFindObject("Could not find the local id of version with uuid=" +
                                                    versionUuid);
    auto& generator = context.entityGenerator();
    // The face row's id is kept because the two inserts below refer to it; each of the three rows
    // draws its own id from the generator.
    const auto faceRow = AgLibraryFace::make(generator.nextId(), std::nullopt, *detectedFace, *image);
    db.insert(faceRow);
    db.execute("INSERT INTO AgLibraryFaceData (id_local,data,face) VALUES (?,NULL,?)",
               {generator.nextId(), faceRow.id_local});
    db.execute("INSERT INTO AgLibraryKeywordFace (id_local,face,keyFace,rankOrder,tag,userPick,userReject) "
               "VALUES (?,?,NULL,NULL,?,1,0)",
               {generator.nextId(), faceRow.id_local, personKeyword});
}

TaskResultPtr LRDetectedFaceCreationTask::runTask(Database& db, LRTaskContext& context, TaskFilings&,
                                                  ConversionCoordinator& coordinator) {
    const std::string name = face->name().value_or("");
    // The key must match the filed one exactly: a face named "Ann" is looked up under
    // "PersonId_Ann". This happens before any insert, so a missing keyword leaves nothing written.
    const auto personKeyword =
        coordinator.value(CoordinatorDataKey<std::int64_t>(std::string(personKeyPrefix) + name));
    if (!personKeyword)
        throw CatalogCreatorError::cannotFindObject("Could not find the keyword id of the face named `" +
                                                    name + "`");
    // The concrete type of the detection decides how many versions are written: one for a
    // version's own face, all of the master's for a master's.
    if (const auto* inVersion = dynamic_cast<const DetectedFaceInVersion*>(detectedFace.get())) {
        writeRows(db, context, coordinator, inVersion->versionId(), *personKeyword);
    } else if (const auto* inMaster = dynamic_cast<const DetectedFaceInMaster*>(detectedFace.get())) {
        const SourceCatalog& source = coordinator.source();
        const auto master = source.master(inMaster->masterId());
        // An unknown master and a master without a version list both end as nullopt and share the
        // error below.
        const auto versions = master ? source.versionsOf(*master) : std::nullopt;
        if (!versions)
            throw CatalogCreatorError::cannotFindObject("Could not find the master with uuid=" +
                                                        inMaster->masterId());
        // The same region and keyword are repeated with fresh row ids, so a master with three
        // versions gets nine rows.
        for (const auto& version : *versions)
            writeRows(db, context, coordinator, version->uuid(), *personKeyword);
    }
    return TaskResult::defaultSuccess();
}

} // namespace quor
