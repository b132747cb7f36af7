#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "database/Database.h"

// The user albums and folders of ZGENERICALBUM (kinds 2 and 4000, not in the trash). Every answer is
// read again from the database: nothing is kept.

namespace quor {

using Q = NewApplePhotosSQLQueries;

namespace {

// The five columns every album and folder statement gives.
struct OrganizerRow {
    std::int64_t modelId = 0;
    std::string uuid;
    std::string name;
    std::optional<std::int64_t> parent;
    std::optional<std::int64_t> orderNumber;
};

// Nothing for a row without key or uuid: such a row names nothing the rest of the system can find.
std::optional<OrganizerRow> organizerRow(const Row& row) {
    const auto modelId = row.get<std::optional<std::int64_t>>("modelId");
    const auto uuid = row.get<std::optional<std::string>>("uuid");
    if (!modelId || !uuid)
        return std::nullopt;
    return OrganizerRow{*modelId, *uuid, row.get<std::optional<std::string>>("name").value_or(""),
                        row.get<std::optional<std::int64_t>>("parent"),
                        row.get<std::optional<std::int64_t>>("orderNumber")};
}

} // namespace

std::optional<std::string> NewApplePhotosCatalogHelper::albumContentText(bool montereyForms) const {
    const auto currentSchema = schema();
    // A library without the album join has no contents to read: that was said when it was loaded.
    auto text = currentSchema->renderedText(new_apple_photos_sql::albumContentQuery(montereyForms));
    if (!text)
        return std::nullopt;
    // The statement gives the assets in no order; the join's ordering column keeps the album's.
    if (const auto& contents = currentSchema->names().albumContents; contents && contents->orderColumn)
        *text += "\nORDER BY zal." + *contents->orderColumn;
    return text;
}

template <class Item>
void NewApplePhotosCatalogHelper::readParent(Database& db, const OrganizerParent& row, Item& item) {
    const auto root = rootStructureNodePK();
    // Directly under the library's root (or with no parent in a library without root): top level.
    if (row.parent == root)
        return;
    item.parentModelId = row.parent;
    bool found = false;
    // Appended rather than listed in braces: copying the value out of the list trips a false "may be
    // used uninitialized" of g++ 12 at -O3.
    StatementArguments parent;
    parent.append(row.parent);
    db.forEachRow(schema()->text(Q::albumParent), parent, [&](const Row& parentRow) {
        found = true;
        item._parentUuid = parentRow.get<std::optional<std::string>>("uuid");
        return false;
    });
    if (!found)
        QUOR_CATALOG_LOG(LogLevel::error, "album(forId:)", "Failed to lookup the parent for album: {}",
                         item._name);
}

std::shared_ptr<NewApplePhotoAlbumDefinition>
NewApplePhotosCatalogHelper::readAlbum(Database& db, const Row& row,
                                       const std::optional<std::string>& contentText) {
    const auto read = organizerRow(row);
    if (!read)
        return nullptr;
    auto album = std::make_shared<NewApplePhotoAlbumDefinition>();
    album->modelId = read->modelId;
    album->_uuid = read->uuid;
    album->_name = read->name;
    album->_orderNumber = read->orderNumber;
    readParent(db, OrganizerParent{read->parent}, *album);
    if (contentText)
        db.forEachRow(*contentText, {album->modelId}, [&](const Row& content) {
            if (const auto uuid = content.get<std::optional<std::string>>("uuid"))
                album->_versionsUuids.push_back(*uuid + std::string(kNewApplePhotosVersionSuffix));
        });
    return album;
}

std::set<std::string> NewApplePhotosCatalogHelper::albumIds() {
    if (!isLoaded())
        return {};
    try {
        return allStrings(schema()->text(Q::allAlbumIds), "uuid", {entityPK(NewApplePhotosEntity::Album)});
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "albumIds()", "Unable to determine the album ids of '{}' : {}",
                         getCatalogName(), failure.what());
        return {};
    }
}

HasAlbums::Albums NewApplePhotosCatalogHelper::albums() {
    Albums answer;
    const auto pool = dbQueue.load();
    if (!pool)
        return answer;
    const std::string name = getCatalogName();
    try {
        pool->read([&](Database& db) {
            const auto contentText = albumContentText(isMontereyLibrary());
            // The rows first, then each album on its own: an album that cannot be read is skipped,
            // and the listing goes on with the others.
            std::vector<std::pair<std::int64_t, std::string>> rows;
            db.forEachRow(schema()->text(Q::allAlbums), {entityPK(NewApplePhotosEntity::Album)},
                          [&](const Row& row) {
                              if (const auto read = organizerRow(row))
                                  rows.emplace_back(read->modelId, read->uuid);
                          });
            for (const auto& [key, uuid] : rows) {
                try {
                    std::shared_ptr<NewApplePhotoAlbumDefinition> album;
                    db.forEachRow(schema()->text(Q::albumQuery), {uuid}, [&](const Row& row) {
                        album = readAlbum(db, row, contentText);
                        return false;
                    });
                    if (album)
                        answer.push_back(album);
                } catch (const std::exception&) {
                    const std::string text =
                        fmt::format("The album '{}' of the Apple Photos library '{}' cannot be read: {}",
                                    uuid, name, failureText(std::current_exception()));
                    QUOR_CATALOG_LOG(LogLevel::severe, "albums()", "{}", text);
                    addReadIssue(text);
                }
            }
        });
    } catch (const std::exception&) {
        const std::string text =
            fmt::format("Unable to determine the albums for the Apple Photos catalog '{}' : {}", name,
                        failureText(std::current_exception()));
        QUOR_CATALOG_LOG(LogLevel::severe, "albums()", "{}", text);
        addReadIssue(text);
    }
    return answer;
}

std::shared_ptr<AlbumDefinition> NewApplePhotosCatalogHelper::album(const std::string& albumId) {
    const auto pool = dbQueue.load();
    if (!pool)
        return nullptr;
    try {
        return pool->read([&](Database& db) {
            std::shared_ptr<NewApplePhotoAlbumDefinition> found;
            const auto contentText = albumContentText(isMontereyLibrary());
            db.forEachRow(schema()->text(Q::albumQuery), {albumId}, [&](const Row& row) {
                found = readAlbum(db, row, contentText);
                return false;
            });
            return found;
        });
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::optional<bool> NewApplePhotosCatalogHelper::isRootAlbum(const std::string& albumId) {
    const auto found = std::dynamic_pointer_cast<NewApplePhotoAlbumDefinition>(album(albumId));
    if (!found)
        return std::nullopt;
    return !found->parentModelId;
}

std::vector<std::string> NewApplePhotosCatalogHelper::folderIds() {
    if (!isLoaded())
        return {};
    try {
        const auto ids =
            allStrings(schema()->text(Q::allFolderIds), "uuid", {entityPK(NewApplePhotosEntity::Folder)});
        return std::vector<std::string>(ids.begin(), ids.end());
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "folderIds()", "Unable to determine the folder ids of '{}' : {}",
                         getCatalogName(), failure.what());
        return {};
    }
}

std::shared_ptr<OrganizationFolder> NewApplePhotosCatalogHelper::folder(const std::string& folderId) {
    const auto pool = dbQueue.load();
    if (!pool)
        return nullptr;
    try {
        return pool->read([&](Database& db) {
            std::shared_ptr<NewApplePhotosOrganizationFolder> found;
            std::optional<OrganizerRow> read;
            db.forEachRow(schema()->text(Q::folderQuery), {folderId}, [&](const Row& row) {
                read = organizerRow(row);
                return false;
            });
            if (!read)
                return found;
            found = std::make_shared<NewApplePhotosOrganizationFolder>();
            found->modelId = read->modelId;
            found->_uuid = read->uuid;
            found->_name = read->name;
            found->_orderNumber = read->orderNumber;
            readParent(db, OrganizerParent{read->parent}, *found);
            return found;
        });
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::optional<bool> NewApplePhotosCatalogHelper::isTopLevelFolder(const std::string& folderId) {
    const auto found = std::dynamic_pointer_cast<NewApplePhotosOrganizationFolder>(folder(folderId));
    if (!found)
        return std::nullopt;
    return !found->parentModelId;
}

} // namespace quor
