#pragma once

// The smaller objects the Lightroom Classic reader hands out: the disk volumes its root folders lie
// on, its folder and collection stacks, and its import sessions.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/StoredLibraryObjects.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// A volume holding root folders of the catalog. Equal and hashed by uuid; ordered by name.
class LightroomFileVolume : public FileVolume {
public:
    LightroomFileVolume(std::string uuid, std::string name, bool isOnline)
        : _uuid(std::move(uuid)), _name(std::move(name)), _isOnline(isOnline) {}

    // The volume's UUID text as the system reports it.
    std::string uuid() const override { return _uuid; }
    const std::string& name() const { return _name; }
    // Whether the volume was mounted when the catalog was loaded.
    bool isOnline() const override { return _isOnline; }
    void setOnline(bool online) { _isOnline = online; }
    // "/Volumes/<name>", the form the catalog's paths use (also for the start-up volume).
    std::string volumePath() const;
    std::optional<std::string> fileUrl() const override { return volumePath(); }
    std::optional<std::string> volumeName() const override { return _name; }

    // "Lightroom File Volume '<name>'"
    std::string description() const;
    // "Lightroom File Volume '<name>' with url:/Volumes/<name>"
    std::string debugDescription() const;

    bool operator==(const LightroomFileVolume& other) const { return _uuid == other._uuid; }
    bool operator<(const LightroomFileVolume& other) const { return _name < other._name; }

private:
    std::string _uuid;
    std::string _name;
    bool _isOnline;
};

// A folder or collection stack: its members in stack order (ascending position).
class LightroomStackDefinition : public StackDefinition {
public:
    enum class LightroomStackType : std::int64_t { FolderStack = 0, CollectionStack = 1 };
    // "Folder", "Collection".
    static std::string_view typeDescription(LightroomStackType type);
    // 0 and 1; nothing for any other integer.
    static std::optional<LightroomStackType> typeFromRawValue(std::int64_t rawValue);

    LightroomStackDefinition(std::string uuid, LightroomStackType type)
        : _uuid(std::move(uuid)), type(type) {}

    std::string _uuid;
    std::vector<std::string> _versionUuids;
    bool isExpanded = false;
    std::string text;
    const LightroomStackType type;
    // The id_local of the collection of a collection stack; absent for a folder stack.
    std::optional<std::int64_t> scope;

    std::string uuid() const override { return _uuid; }
    std::vector<std::string> versionUuids() const override { return _versionUuids; }

    // "<Folder|Collection>-LightroomStack (uuid = <uuid>) of size <n>"
    std::string description() const;
    std::string debugDescription() const { return description(); }
};

// One import session: the decimal text of its id_local is its uuid.
class LightroomImportDefinition : public StoredImportSession {
public:
    LightroomImportDefinition(std::int64_t id_local, std::optional<Date> importDate,
                              std::optional<std::string> name)
        : StoredImportSession(std::to_string(id_local), importDate), id_local(id_local),
          name(std::move(name)) {}

    std::int64_t id_local;
    std::optional<std::string> name;

    // "Adobe LR Import Session <id>: uuid=<uuid> date=<Optional("<UTC stamp>") or nil>
    // name=<Optional("<name>") or nil>"
    std::string description() const;
};

} // namespace quor
