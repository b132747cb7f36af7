/*
 * Carries the fixed settings of one export to its tasks and answers two lookups for them: the
 * number of an entity and the column names of a destination table. The settings and the number map
 * are const from construction on, so they are read without a lock. The column sets are a cache
 * that fills on demand and is guarded by _columnsLock.
 */
#include "catalog-library/Catalogs/Families/NewApplePhotos/Creator/NewApplePhotosTaskContext.h"

#include "database/Database.h"

namespace quor {

NewApplePhotosTaskContext::NewApplePhotosTaskContext(CatalogType sourceCatalogType,
                                                     std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                                     std::string catalogRootPath,
                                                     bool adjustDevelopSettingsUsingML,
                                                     bool embedMediaInLibrary,
                                                     std::map<std::string, std::int64_t> pk)
    : sourceCatalogType(sourceCatalogType), catalogRootPath(std::move(catalogRootPath)),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML), embedMediaInLibrary(embedMediaInLibrary),
      _pk(std::move(pk)), _entityGenerator(std::move(entityGenerator)) {}

std::string NewApplePhotosTaskContext::description() const {
    return "NewApplePhotosCreatorTaskContext with catalogRootPath " + catalogRootPath;
}

std::optional<std::int64_t> NewApplePhotosTaskContext::entityNumber(std::string_view name) const {
    const auto found = _pk.find(std::string(name));
    if (found == _pk.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<const std::set<std::string>>
NewApplePhotosTaskContext::tableColumns(Database& db, std::string_view table) const {
    // Held across the database read as well, so two threads asking for the same new table cannot
    // both read it.
    std::lock_guard lock(_columnsLock);
    const auto found = _tableColumns.find(table);
    if (found != _tableColumns.end())
        return found->second;
    std::shared_ptr<const std::set<std::string>> columns;
    if (db.tableExists(table)) {
        std::set<std::string> names;
        for (auto name : db.columnNames(table)) {
            // Folds ASCII letters alone, so callers must fold a name the same way before
            // searching: zWidth is stored as ZWIDTH.
            for (auto& c : name)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            names.insert(std::move(name));
        }
        columns = std::make_shared<const std::set<std::string>>(std::move(names));
    }
    // A missing table is stored too, as null, so it is not probed again; a table created after its
    // first lookup stays null here.
    _tableColumns.emplace(std::string(table), columns);
    return columns;
}

} // namespace quor
