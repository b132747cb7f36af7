#pragma once

// Writes one video version into the new Lightroom Classic catalog: an image row of format "VIDEO",
// its AgVideoInfo row, fixed develop settings (with the fixed before row for the generations that keep
// one) and the satellite and harvested rows every version has. The master's own video version takes
// the identifier reserved for it; a further version a new one pointing at it. The image id is
// registered under the version's uuid once every row is written.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class LRVideoVirtualCopyCreationTask final : public LRDatabaseTask {
public:
    static constexpr std::string_view query_agVideoInfo =
        "INSERT INTO AgVideoInfo (id_local,duration,frame_rate,has_audio,has_video,image,poster_frame,"
        "poster_frame_set_by_user,trim_end,trim_start)\nVALUES (?,?,?,?,?,?,?,?,?,?)";
    static constexpr std::string_view zeroTime = "0000000000000000/0000000000000001";

    LRVideoVirtualCopyCreationTask(std::int64_t master_id_local, std::string masterUuid, std::string uuid,
                                   bool isMasterVersion,
                                   const std::optional<AdobeLREntity>& rootVideoFileEntity)
        : master_id_local(master_id_local), masterUuid(std::move(masterUuid)), uuid(std::move(uuid)),
          isMasterVersion(isMasterVersion),
          rootVideoFile(rootVideoFileEntity ? std::optional<std::int64_t>(rootVideoFileEntity->id_local)
                                            : std::nullopt) {}

    const std::int64_t master_id_local;
    const std::string masterUuid;
    const std::string uuid;
    const bool isMasterVersion;
    // The id_local of the video's library file row.
    const std::optional<std::int64_t> rootVideoFile;

    // Every row the task writes is filed as written and no trigger follows them: a failed task's
    // take-back deletes them, so the frame opens no savepoint around it.
    bool takesBackItsRows() const override { return true; }
    // "LRVideoVirtualCopyCreationTask".
    std::string description() const override;
    // "LRVideoVirtualCopyCreationTask - uuid:<uuid>".
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // Throws CatalogCreatorError::cannotCreateVideo for a video or video version that is not registered
    // (nothing written, no identifier used), or the error of a failed insert.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

} // namespace quor
