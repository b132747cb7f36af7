/*
 * Answers the queries about master photos with constants: empty collections, null pointers or
 * nothing, and no call opens the catalog. The overloads of masters() converge on the one taking a
 * row filter, so that is where their common result is decided. Only masterPaths hands its question
 * on, to the HasMasters base.
 */
#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

namespace quor {

std::set<std::string> LightroomCatalogHelper::masterIds() {
    return {};
}

HasMasters::Masters LightroomCatalogHelper::masters(const CancellationRef& cancellation) {
    return masters(cancellation, LightroomMasterRowFilter{});
}

HasMasters::Masters
LightroomCatalogHelper::masters(const CancellationRef& cancellation,
                                const std::optional<std::set<std::string>>& /*restrictedTo*/) {
    return masters(cancellation, LightroomMasterRowFilter{});
}

HasMasters::Masters LightroomCatalogHelper::masters(const CancellationRef& /*cancellation*/,
                                                    const LightroomMasterRowFilter& /*filter*/) {
    return {};
}

std::shared_ptr<MasterDefinition> LightroomCatalogHelper::master(const std::string& /*uuid*/) {
    return nullptr;
}

std::optional<std::vector<std::string>> LightroomCatalogHelper::masterRootFolderPaths() {
    return std::nullopt;
}

// The qualified call runs the base implementation directly; an unqualified one would call this
// method again without end.
std::vector<std::string> LightroomCatalogHelper::masterPaths(const std::string& folderPath) {
    return HasMasters::masterPaths(folderPath);
}

std::vector<std::string> LightroomCatalogHelper::masterFolders() {
    return {};
}

std::vector<std::string> LightroomCatalogHelper::masterFolders(const std::string& /*path*/) {
    return {};
}

std::vector<MasterRootFolder> LightroomCatalogHelper::masterRootFolders() {
    return {};
}

std::optional<std::string> LightroomCatalogHelper::masterRootFolder(const std::string& /*containing*/) {
    return std::nullopt;
}

// The size is present and zero, which a caller can tell apart from an absent size.
std::pair<std::optional<std::uint64_t>, bool> LightroomCatalogHelper::mastersSize() {
    return {0, true};
}

std::map<std::int64_t, std::string> LightroomCatalogHelper::masterLocalGlobalMap(Database& /*db*/) {
    return {};
}

} // namespace quor
