/*
 * Answers questions about albums, stacks, version keywords and folders for an Aperture catalog
 * reader. Albums are read afresh on each call, combining database rows with the album files in the
 * package, while stacks are kept in `_stacks` after a read and served from there. Keywords take
 * two steps: the ids of a version are first recorded in `_kwvMap`, and a later lookup turns them
 * into keywords through the keyword manager. `_stateMutex` guards the kept stacks and
 * `_keywordsMutex` the keyword map, and neither is held here while the database is being queried.
 * Folder questions walk the parent uuids of the folders already loaded.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureRowValues.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "core/Base/Error.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

// Albums (their members from the album's ".apalbum" file, else from RKAlbumVersion), stacks (read
// once per reader, and only from an open database), the keywords of a version and the folder
// questions answered from what load read.

namespace quor {

namespace {

namespace fs = std::filesystem;
using Queries = ApertureReadQueries;

// Stands in for a null name; an empty name in the database is kept as it is.
constexpr std::string_view kUntitledAlbum = "Untitled Album";
// An album file lists uuids; one far larger than any album is not read.
constexpr std::size_t kAlbumFileLimit = 64 * 1024 * 1024;

// The album's file, read as a dictionary: nothing when it is missing, not a regular file, or not a
// property list whose root is a dictionary. The album uuid must be one component before it names a
// file. `versionUuids` is the list of texts under "versionUuids", absent when it is no such list.
struct AlbumFile {
    // Absent and empty differ: an empty array in the file gives an empty list, meaning a known
    // album with no members.
    std::optional<std::vector<std::string>> versionUuids;
};

// Callers tell two outcomes apart: no result at all sends them to the database for the members,
// while a result without a list leaves the album's members absent and makes no query.
std::optional<AlbumFile> readAlbumFile(const fs::path& package, const std::string& uuid) {
    if (!aperture_paths::isSingleComponent(uuid))
        return std::nullopt;
    // The suffix is appended to the text, not set as an extension, so a uuid with a dot in it
    // stays whole: "a.b" gives "a.b.apalbum".
    const fs::path file = package / "Database" / "Albums" / (uuid + ".apalbum");
    std::error_code error;
    // The overload taking an error code reports a failed lookup without throwing. `status` follows
    // symbolic links, so a link to a regular file is accepted.
    if (!fs::is_regular_file(fs::status(file, error)) || error)
        return std::nullopt;
    // A file that can't be read or parsed counts as no file, so one damaged album doesn't end the
    // listing of the others.
    try {
        PropertyListLimits limits;
        limits.maxSize = kAlbumFileLimit;
        const PropertyValue root = PropertyList::readFile(file, limits);
        if (!root.isDictionary())
            return std::nullopt;
        AlbumFile album;
        if (const PropertyValue* list = root.find("versionUuids"); list && list->isArray()) {
            std::vector<std::string> uuids;
            // One item that isn't text discards the whole list: ["a", 5, "b"] leaves
            // `versionUuids` absent rather than cut down to "a".
            bool texts = true;
            for (const auto& item : list->arrayValue()) {
                if (!item.isString()) {
                    texts = false;
                    break;
                }
                uuids.push_back(item.stringValue());
            }
            if (texts)
                album.versionUuids = std::move(uuids);
        }
        return album;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Fallback for an album without a usable file. Rows with a null uuid are skipped, the rest keep
// the query's order, and an album with no rows gets an empty list, never an absent one.
std::vector<std::string> albumMembers(Database& db, const std::string& uuid) {
    std::vector<std::string> members;
    db.forEachRow(Queries::albumMembers, StatementArguments{uuid}, [&](const Row& row) {
        if (auto member = row.get<std::optional<std::string>>("uuid"))
            members.push_back(std::move(*member));
    });
    return members;
}

} // namespace

// Needs no album file, so it costs less than collecting the ids from albums().
std::set<std::string> ApertureCatalogHelper::albumIds() {
    return allStrings(Queries::albumUuids, "uuid");
}

HasAlbums::Albums ApertureCatalogHelper::albums() {
    Albums result;
    // Loaded once into a local, so the test for null and the read below use the same pool.
    const auto pool = dbQueue.load();
    if (!pool)
        return result;
    const fs::path package = catalogURL();
    try {
        pool->read([&](Database& db) {
            struct Entry {
                std::string uuid, name;
                std::optional<std::string> parent;
                std::int64_t order;
            };
            // The rows are gathered before any members are looked up, so the member queries and
            // file reads don't run inside the walk over the albums query.
            std::vector<Entry> entries;
            db.forEachRow(Queries::albums, {}, [&](const Row& row) {
                auto uuid = row.get<std::optional<std::string>>("uuid");
                // An album without a uuid has no file name and no key for its members, so it is
                // left out.
                if (!uuid)
                    return;
                entries.push_back(
                    {std::move(*uuid),
                     row.get<std::optional<std::string>>("name").value_or(std::string(kUntitledAlbum)),
                     row.get<std::optional<std::string>>("folderUuid"),
                     row.get<std::optional<std::int64_t>>("orderNumber").value_or(1)});
            });
            for (auto& entry : entries) {
                std::optional<std::vector<std::string>> members;
                // The database is asked when the file gives no result, not when the file merely
                // lacks a usable list.
                if (const auto file = readAlbumFile(package, entry.uuid))
                    members = file->versionUuids;
                else
                    members = albumMembers(db, entry.uuid);
                result.push_back(std::make_shared<ApertureAlbumDefinition>(
                    entry.uuid, std::move(members), entry.name, entry.parent, entry.order,
                    aperture_records::rootType(entry.parent)));
            }
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "albums()",
                         "Error while retrieving the Aperture Albums for the Aperture catalog '{}': {}",
                         getCatalogName(), describe(std::current_exception()));
    }
    return result;
}

// Null stands for an unknown album, a database that isn't open and a failed read alike; only the
// last is logged.
std::shared_ptr<AlbumDefinition> ApertureCatalogHelper::album(const std::string& albumId) {
    const auto pool = dbQueue.load();
    if (!pool)
        return nullptr;
    std::shared_ptr<AlbumDefinition> answer;
    try {
        pool->read([&](Database& db) {
            std::optional<std::string> name;
            std::optional<std::string> parent;
            std::optional<std::int64_t> order;
            bool found = false;
            db.forEachRow(Queries::album, StatementArguments{albumId}, [&](const Row& row) {
                found = true;
                name = row.get<std::optional<std::string>>("name");
                parent = row.get<std::optional<std::string>>("folderUuid");
                order = row.get<std::optional<std::int64_t>>("orderNumber");
                return false;
            });
            // The second query runs when the first finds no row; its albums take order 1, the same
            // default albums() gives to a null order.
            if (!found) {
                db.forEachRow(Queries::albumWithoutOrder, StatementArguments{albumId}, [&](const Row& row) {
                    found = true;
                    name = row.get<std::optional<std::string>>("name");
                    parent = row.get<std::optional<std::string>>("folderUuid");
                    order = 1;
                    return false;
                });
            }
            if (!found)
                return;
            std::optional<std::vector<std::string>> members;
            if (const auto file = readAlbumFile(catalogURL(), albumId))
                members = file->versionUuids;
            else
                members = albumMembers(db, albumId);
            answer = std::make_shared<ApertureAlbumDefinition>(
                albumId, std::move(members), name.value_or(std::string(kUntitledAlbum)), parent, order,
                aperture_records::rootType(parent));
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "album(forId:)",
                         "Error while retrieving the Aperture Album '{}' for the Aperture catalog '{}' : {}",
                         albumId, getCatalogName(), describe(std::current_exception()));
        return nullptr;
    }
    return answer;
}

// Reads the album anew through album(), so no value covers a failed read as well as an unknown id.
// The cast is needed to reach the parent uuid held by the Aperture type.
std::optional<bool> ApertureCatalogHelper::isTopLevelAlbum(const std::string& albumId) {
    const auto found = std::dynamic_pointer_cast<ApertureAlbumDefinition>(album(albumId));
    if (!found)
        return std::nullopt;
    return found->_parentUuid == std::string(aperture_records::albumsRootUuid);
}

std::optional<bool> ApertureCatalogHelper::isRootAlbum(const std::string& albumId) {
    // A root album in the catalog model's sense has no parent at all; Aperture's top-level albums
    // name the albums root as theirs (isTopLevelAlbum).
    const auto found = album(albumId);
    if (!found)
        return std::nullopt;
    return !found->parentUuid().has_value();
}

HasStacks::Stacks ApertureCatalogHelper::stacks() {
    const auto pool = dbQueue.load();
    {
        std::lock_guard lock(_stateMutex);
        // A cache is kept only from a read of an open database.
        if (_stacks || !pool)
            return _stacks ? kept_reads::valuesOf<Stacks>(*_stacks) : Stacks{};
    }
    // Collected in a local map without the lock, so other threads can use the reader's state
    // during the database read.
    std::map<std::string, std::shared_ptr<ApertureStackDefinition>> read;
    try {
        pool->read([&](Database& db) {
            db.forEachRow(Queries::stackContents, {}, [&](const Row& row) {
                const auto uuid = row.get<std::optional<std::string>>("stackUuid");
                if (!uuid)
                    return;
                // Indexing creates a null entry the first time a uuid is seen, which marks the
                // moment to build the stack and query its state. Rows (S1, V1), (S1, V2), (S2, V3)
                // give S1 with V1 and V2, S2 with V3, and two state queries.
                auto& stack = read[*uuid];
                if (!stack) {
                    stack = std::make_shared<ApertureStackDefinition>(*uuid);
                    db.forEachRow(Queries::stackState, StatementArguments{*uuid}, [&](const Row& state) {
                        // A null state reads as collapsed; any number other than zero reads as
                        // expanded.
                        stack->isExpanded =
                            state.get<std::optional<std::int64_t>>("isExpanded").value_or(0) != 0;
                        return false;
                    });
                }
                // A row with a null version adds no member, but its stack still exists.
                if (auto version = row.get<std::optional<std::string>>("versionUuid"))
                    stack->_versionUuids.push_back(std::move(*version));
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, "stacks()",
                         "Error while retrieving the Aperture Stacks for the Aperture catalog '{}': {}",
                         getCatalogName(), describe(std::current_exception()));
    }
    std::lock_guard lock(_stateMutex);
    // Two threads may both have read, since the lock was released in between. The first to store
    // wins, and the other's map is dropped, so callers share the same stack objects.
    if (!_stacks)
        _stacks = std::move(read);
    return kept_reads::valuesOf<Stacks>(*_stacks);
}

std::set<std::string> ApertureCatalogHelper::stackIds() {
    std::set<std::string> ids;
    for (const auto& stack : stacks())
        ids.insert(stack->uuid());
    return ids;
}

std::shared_ptr<StackDefinition> ApertureCatalogHelper::stack(const std::string& uuid) {
    // Called for its effect of filling `_stacks`, and before the lock below, because it takes
    // `_stateMutex` itself.
    stacks();
    std::lock_guard lock(_stateMutex);
    return kept_reads::valueIn(_stacks, uuid);
}

// The query goes by the numeric model id, but the result is filed under the version's uuid, which
// is what lookups use. A version without keywords is still recorded, with an empty list.
void ApertureCatalogHelper::readVersionKeywords(Database& db, const std::string& versionUuid,
                                                std::int64_t modelId) {
    std::vector<std::int64_t> keywordIds;
    db.forEachRow(ApertureCatalogHelperConstants::_versions_keywordsQuery, StatementArguments{modelId},
                  [&](const Row& keyword) {
                      if (const auto id = aperture_rows::integerColumn(keyword, "keywordId"))
                          keywordIds.push_back(*id);
                  });
    setVersionKeywords(versionUuid, std::move(keywordIds));
}

void ApertureCatalogHelper::setVersionKeywords(const std::string& versionUuid,
                                               std::vector<std::int64_t> keywordIds) {
    std::unique_lock lock(_keywordsMutex);
    // Replaces any earlier list for this version instead of adding to it.
    _kwvMap[versionUuid] = std::move(keywordIds);
}

std::shared_ptr<KeywordManager> ApertureCatalogHelper::keywordManager() {
    // The cast selects the const overload; without it this function would call itself without end.
    auto manager = static_cast<const ApertureCatalogHelper&>(*this).keywordManager();
    // The interface promises a manager; a reader that never loaded has an empty one.
    return manager ? manager : std::make_shared<KeywordManager>();
}

std::optional<std::vector<CatalogKeyword>> ApertureCatalogHelper::keywords(const PhotoDefinition& photo) {
    return keywordsOfVersion(photo.uuid());
}

std::optional<std::vector<CatalogKeyword>>
ApertureCatalogHelper::videoKeywords(const VideoVersionDefinition& video) {
    return keywordsOfVersion(video.uuid());
}

// No value means the version was never recorded; an empty list means it was recorded but has no
// keywords to show. Ids the manager doesn't know are dropped: with ids 3 and 7 and only 7 known,
// the list holds one keyword.
std::optional<std::vector<CatalogKeyword>> ApertureCatalogHelper::keywordsOfVersion(const std::string& uuid) {
    std::vector<std::int64_t> ids;
    {
        std::shared_lock lock(_keywordsMutex);
        const auto found = _kwvMap.find(uuid);
        if (found == _kwvMap.end())
            return std::nullopt;
        // Copied so the shared lock can be released before the manager is consulted.
        ids = found->second;
    }
    const auto manager = keywordManager();
    std::vector<CatalogKeyword> list;
    for (const auto id : ids)
        if (const auto keyword = manager->keyword(id))
            list.push_back(*keyword);
    return list;
}

// A folder counts as root when its parent is the projects root or the albums root. One with no
// parent answers false, and one that wasn't loaded gives no value.
std::optional<bool> ApertureCatalogHelper::isRootFolder(const std::string& folderId) {
    const auto folders = loadedOrganizationFolders();
    const auto found = folders.find(folderId);
    if (found == folders.end())
        return std::nullopt;
    const auto parent = found->second->parentUuid();
    return parent == std::string(aperture_records::projectsRootUuid) ||
           parent == std::string(aperture_records::albumsRootUuid);
}

// Gives the path from the outermost folder down to the one asked for, or an empty chain for an
// unknown folder. If C lies in B and B lies in the projects root, the result is B, C; the projects
// root itself is not added as a parent.
std::vector<std::shared_ptr<ApertureOrganizationFolder>>
ApertureCatalogHelper::folderChain(const std::string& folderId) {
    const auto folders = loadedOrganizationFolders();
    std::vector<std::shared_ptr<ApertureOrganizationFolder>> chain;
    auto current = folders.find(folderId);
    std::set<std::string> seen;
    // `seen` ends the walk if parents form a loop: with A in B and B in A, starting at A gives B,
    // A and stops. A parent that isn't loaded also ends it, keeping what was found so far.
    while (current != folders.end() && seen.insert(current->first).second) {
        chain.insert(chain.begin(), current->second);
        const auto parent = current->second->parentUuid();
        if (!parent || *parent == aperture_records::projectsRootUuid)
            break;
        current = folders.find(*parent);
    }
    return chain;
}

} // namespace quor
