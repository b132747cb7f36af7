/*
 * Answers the queries about photo versions with constants, touching neither the catalog nor any
 * state of the helper. Lookups by uuid agree with each other: version() gives null and
 * hasVersion() false for whatever id is passed.
 */
#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

namespace quor {

std::set<std::string> LightroomCatalogHelper::versionIds() {
    return {};
}

HasVersions::Versions LightroomCatalogHelper::versions(const CancellationRef& /*cancellation*/) {
    return {};
}

// Nothing, rather than an empty collection as from the catalog-wide overload; callers must test
// the optional before using it.
std::optional<HasVersions::Versions> LightroomCatalogHelper::versions(const MasterDefinition& /*master*/) {
    return std::nullopt;
}

std::shared_ptr<VersionDefinition> LightroomCatalogHelper::version(const std::string& /*uuid*/) {
    return nullptr;
}

bool LightroomCatalogHelper::hasVersion(const std::string& /*uuid*/) {
    return false;
}

std::optional<HasVersions::Versions>
LightroomCatalogHelper::incrementalVersions(const MasterDefinition& /*master*/) {
    return std::nullopt;
}

std::int64_t LightroomCatalogHelper::loadedMasterCount() {
    return 0;
}

LightroomCatalogHelper::VersionsForMasterMap
LightroomCatalogHelper::versionsToMasterMap(const CancellationRef& /*cancellation*/,
                                            const LightroomMasterDefinition* /*restrictTo*/) {
    return {};
}

} // namespace quor
