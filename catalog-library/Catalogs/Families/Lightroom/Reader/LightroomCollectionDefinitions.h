#pragma once

// Collections and collection sets of a Lightroom Classic catalog. Both live in AgLibraryCollection,
// told apart by `creationId`; an ordinary user collection becomes an album that lists the id_global
// of its images, a user collection set an organisation folder. Albums and folders are identified by
// the decimal text of their id_local and name their parent set the same way, so a consumer rebuilds
// the set tree with the albums as leaves. Smart and system-only collections are not read.
//
// LightroomAlbumSetDefinition is the collection set the Lightroom writer creates; the reader never
// makes one. The writer's row identity (AdobeLREntity) is absent on what the reader reads.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/StoredLibraryObjects.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// The three creationId texts.
enum class LRCollectionType { Collection, CollectionSet, SmartCollection };

namespace lr_collection_type {
// "com.adobe.ag.library.collection", "com.adobe.ag.library.group",
// "com.adobe.ag.library.smart_collection".
std::string_view rawValue(LRCollectionType type);
// Exactly one of those texts (case-sensitive); nothing for any other.
std::optional<LRCollectionType> fromRawValue(std::string_view text);
} // namespace lr_collection_type

// One collection. Shared by reference; equal by uuid.
class LightroomAlbumDefinition : public AlbumDefinition, public StoredOrganizable {
public:
    LightroomAlbumDefinition(std::shared_ptr<AdobeLREntity> entity, std::string uuid, std::string name,
                             std::optional<PhotoColorTag> colorTag)
        : StoredOrganizable(std::move(uuid), std::move(name)), entity(std::move(entity)), colorTag(colorTag) {
    }

    std::shared_ptr<AdobeLREntity> entity;
    std::optional<PhotoColorTag> colorTag;
    // The id_global of each member image, in the order the membership query gives them.
    std::vector<std::string> _versionsUuids;

    void appendVersionUuid(std::string uuid) { _versionsUuids.push_back(std::move(uuid)); }

    std::vector<std::string> versionUuids() const override { return _versionsUuids; }

    // "Lightroom Collection '<name>' : uuid=<uuid>, parentUuid=<parent or unspecified>"
    std::string description() const;
    std::string debugDescription() const { return description(); }
};

// A collection set the Lightroom writer creates.
class LightroomAlbumSetDefinition : public virtual CatalogObject {
public:
    LightroomAlbumSetDefinition(std::shared_ptr<AdobeLREntity> entity, std::string uuid, std::string name,
                                std::optional<PhotoColorTag> colorTag)
        : entity(std::move(entity)), _uuid(std::move(uuid)), _name(std::move(name)), colorTag(colorTag) {}

    std::shared_ptr<AdobeLREntity> entity;
    std::string _uuid;
    std::string _name;
    std::optional<PhotoColorTag> colorTag;

    std::string uuid() const override { return _uuid; }
    const std::string& name() const { return _name; }
    std::string description() const { return "LRAlbumSetDefinition"; }
    std::string debugDescription() const { return description(); }
};

// One user collection set, as an organisation folder.
class LightroomOrganizationFolder : public OrganizationFolder, public StoredOrganizable {
public:
    LightroomOrganizationFolder(std::string uuid, std::string name, std::optional<std::string> parentUuid)
        : StoredOrganizable(std::move(uuid), std::move(name), std::move(parentUuid)) {}

    // "Lightroom CollectionSet '<name>' : uuid=<uuid>" (the parent is not printed).
    std::string description() const;
    std::string debugDescription() const { return description(); }
};

} // namespace quor
