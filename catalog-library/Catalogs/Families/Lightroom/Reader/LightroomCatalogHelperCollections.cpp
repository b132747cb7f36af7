#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"

// Collections (albums) and collection sets (organisation folders). The sets are read once by load;
// the albums are read afresh on every call, so they follow the catalog.

namespace quor {

void LightroomCatalogHelper::loadOrganizationFolders() {
    const auto pool = dbQueue.load();
    if (!pool)
        return;
    try {
        auto folders = pool->read([](Database& db) { return lightroom_reader::readCollectionSets(db); });
        std::lock_guard lock(_stateMutex);
        _organizationFolders = std::move(folders);
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "performLoad(withHint:)", "{}",
                         "Error while retrieving the Organizational Folders of the Lightroom catalog '" +
                             getCatalogName() + "' : " + failure.what());
    }
}

std::set<std::string> LightroomCatalogHelper::albumIds() {
    std::set<std::string> ids;
    if (const auto pool = dbQueue.load()) {
        try {
            pool->read([&](Database& db) { lightroom_reader::collectAlbumIds(db, ids); });
        } catch (const std::exception&) {
            // The identifiers read before the failure are the answer.
        }
    }
    return ids;
}

HasAlbums::Albums LightroomCatalogHelper::albums() {
    std::vector<std::shared_ptr<LightroomAlbumDefinition>> read;
    if (const auto pool = dbQueue.load()) {
        try {
            pool->read([&](Database& db) { lightroom_reader::collectAlbums(db, read); });
        } catch (const std::exception&) {
            // The albums completed before the failure are the answer.
        }
    }
    return Albums(read.begin(), read.end());
}

std::optional<bool> LightroomCatalogHelper::isRootAlbum(const std::string& albumId) {
    const auto found = album(albumId);
    if (!found)
        return std::nullopt;
    return !found->parentUuid().has_value();
}

std::shared_ptr<AlbumDefinition> LightroomCatalogHelper::album(const std::string& albumId) {
    const auto pool = dbQueue.load();
    if (!pool)
        return nullptr;
    try {
        return pool->read([&](Database& db) { return lightroom_reader::readAlbum(db, albumId); });
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::vector<std::string> LightroomCatalogHelper::folderIds() {
    std::lock_guard lock(_stateMutex);
    std::vector<std::string> ids;
    for (const auto& [id, folder] : _organizationFolders)
        ids.push_back(id);
    return ids;
}

std::shared_ptr<OrganizationFolder> LightroomCatalogHelper::folder(const std::string& folderId) {
    std::lock_guard lock(_stateMutex);
    const auto found = _organizationFolders.find(folderId);
    return found == _organizationFolders.end() ? nullptr : found->second;
}

std::optional<bool> LightroomCatalogHelper::isRootFolder(const std::string& folderId) {
    const auto found = folder(folderId);
    if (!found)
        return std::nullopt;
    return !found->parentUuid().has_value();
}

} // namespace quor
