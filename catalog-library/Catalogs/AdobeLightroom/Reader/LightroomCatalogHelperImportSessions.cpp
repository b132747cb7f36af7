/*
 * Answers every import-session query with a fixed empty result, a null pointer or nothing, without
 * reading the catalog. The exception is importSessionUuid, which consults the map of imports held
 * in the helper's shared state and therefore takes the state lock.
 */
#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

// Import sessions: not read yet; the catalog answers none, and masters carry no session.

namespace quor {

HasImportSessions::ImportSessions LightroomCatalogHelper::importSessions() {
    return {};
}

HasMasters::Masters
LightroomCatalogHelper::mastersInImportSession(const ImportSessionDefinition* /*session*/) {
    return {};
}

std::set<std::string> LightroomCatalogHelper::importSessionsIds() {
    return {};
}

std::shared_ptr<ImportSessionDefinition> LightroomCatalogHelper::importSession(const std::string& /*uuid*/) {
    return nullptr;
}

std::shared_ptr<ImportSessionDefinition>
LightroomCatalogHelper::importSessionForMaster(const std::string& /*masterUuid*/) {
    return nullptr;
}

HasImportSessions::ImportSessions LightroomCatalogHelper::importSessions(Date /*at*/, bool /*sameDay*/) {
    return {};
}

HasMasters::Masters LightroomCatalogHelper::mastersWithoutImportSession() {
    return {};
}

std::optional<std::string> LightroomCatalogHelper::importSessionUuid(const std::string& importId) {
    // The lock spans both the test that the map is set and the lookup in it. An unset map and an
    // unknown id give the same answer, nothing; a known id comes back unchanged.
    std::lock_guard lock(_stateMutex);
    if (_importMap && _importMap->count(importId))
        return importId;
    return std::nullopt;
}

std::optional<std::string> LightroomCatalogHelper::importHash() {
    return std::nullopt;
}

} // namespace quor
