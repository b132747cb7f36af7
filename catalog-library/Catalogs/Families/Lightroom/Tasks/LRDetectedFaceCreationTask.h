#pragma once

// One detected face of the source in a new Lightroom catalog: for each version it lies on, the face
// region, an empty face-data row and the link to the person keyword (kept in the coordinator's data
// store under "PersonId_" and the person's name). A face recorded on a master is written on every
// version of that master, as Lightroom keeps regions per version.

#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"

#include <memory>
#include <string>
#include <string_view>

namespace quor {

class LRDetectedFaceCreationTask final : public LRDatabaseTask {
public:
    LRDetectedFaceCreationTask(std::shared_ptr<const DetectedFace> detectedFace,
                               std::shared_ptr<const FaceDefinition> face)
        : detectedFace(std::move(detectedFace)), face(std::move(face)) {}

    static constexpr std::string_view personKeyPrefix = "PersonId_";

    const std::shared_ptr<const DetectedFace> detectedFace;
    const std::shared_ptr<const FaceDefinition> face;

    std::string description() const override { return "LRDetectedFaceCreationTask"; }
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // Throws CatalogCreatorError::cannotFindObject when the person keyword, a version's row or the
    // master's versions cannot be found; the rows written for the face's earlier versions are then
    // rolled back with the task.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

private:
    void writeRows(Database& db, LRTaskContext& context, ConversionCoordinator& coordinator,
                   const std::string& versionUuid, std::int64_t personKeyword) const;
};

} // namespace quor
