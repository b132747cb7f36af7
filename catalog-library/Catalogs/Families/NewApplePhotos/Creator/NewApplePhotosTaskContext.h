#pragma once

// The one context of a Photos export that the coordinator hands to every task of the writer: the
// source's kind, the export's entity generator, the folder that holds the destination database, two
// option copies and the destination's entity numbers. Tasks receive it as a CoordinatorTaskContext
// and cast it.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quor {

class Database;

class NewApplePhotosTaskContext final : public CoordinatorTaskContext {
public:
    NewApplePhotosTaskContext(CatalogType sourceCatalogType,
                              std::shared_ptr<GenericEntityGenerator> entityGenerator,
                              std::string catalogRootPath, bool adjustDevelopSettingsUsingML,
                              bool embedMediaInLibrary, std::map<std::string, std::int64_t> pk);

    // "NewApplePhotosCreatorTaskContext with catalogRootPath <path>".
    std::string description() const override;

    const CatalogType sourceCatalogType;
    const std::string catalogRootPath;
    const bool adjustDevelopSettingsUsingML;
    const bool embedMediaInLibrary;
    // Z_PRIMARYKEY.Z_NAME → Z_ENT of the destination.
    const std::map<std::string, std::int64_t> _pk;

    GenericEntityGenerator& entityGenerator() const { return *_entityGenerator; }
    const std::shared_ptr<GenericEntityGenerator>& sharedEntityGenerator() const { return _entityGenerator; }
    // The destination's number of the entity; nothing when it lists none (the preparation checked
    // that the writer's entities are all there).
    std::optional<std::int64_t> entityNumber(std::string_view name) const;
    // The column names (upper case) of the destination's table, read once per table; null when the
    // library has no such table. Any thread may ask.
    std::shared_ptr<const std::set<std::string>> tableColumns(Database& db, std::string_view table) const;

private:
    mutable std::mutex _columnsLock;
    mutable std::map<std::string, std::shared_ptr<const std::set<std::string>>, std::less<>> _tableColumns;
    std::shared_ptr<GenericEntityGenerator> _entityGenerator;
};

} // namespace quor
