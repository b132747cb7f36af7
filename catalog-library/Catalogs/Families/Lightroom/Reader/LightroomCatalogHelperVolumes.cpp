#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"

// The volumes the root folders lie on, derived once by load, and the number of catalog files on
// each, counted on every call.

namespace quor {

void LightroomCatalogHelper::loadFileVolumes() {
    const auto values = _metadataHelper->values();
    std::map<std::string, std::shared_ptr<LightroomFileVolume>> volumes;
    {
        std::lock_guard lock(_stateMutex);
        volumes = _fileVolumes;
    }
    lightroom_reader::deriveVolumes(*values->_lrRootFolder, volumes, VolumeProvider::system());
    std::lock_guard lock(_stateMutex);
    _fileVolumes = std::move(volumes);
}

std::vector<std::shared_ptr<FileVolume>> LightroomCatalogHelper::volumes() {
    std::lock_guard lock(_stateMutex);
    // The map is keyed by UUID, so its order is the ascending order of the UUIDs.
    std::vector<std::shared_ptr<FileVolume>> list;
    for (const auto& [uuid, volume] : _fileVolumes)
        list.push_back(volume);
    return list;
}

std::int64_t LightroomCatalogHelper::masterCount(const FileVolume& volume) {
    const auto pool = dbQueue.load();
    const auto path = volume.fileUrl();
    if (!pool || !path)
        return 0;
    std::int64_t total = 0;
    try {
        pool->read([&](Database& db) {
            lightroom_reader::countFilesOnVolume(db, *path, CatalogVolume::rootVolume().name(), total);
        });
    } catch (const std::exception&) {
        // The files counted before the failure are the answer.
    }
    return total;
}

} // namespace quor
