// The plain-folder reader's change questions: the stored integrity record against the tree as it is
// now. Nodes of the current tree are made on demand (after a hierarchy-only load the record starts
// empty) and kept, so a later question finds them by key.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/QuorCatalogKit.h"

#include <algorithm>

namespace quor {

namespace fs = std::filesystem;

namespace {

// Works on the text alone: "/photos/a/../b.jpg" becomes "/photos/b.jpg" without touching the disk,
// and links are not resolved. It lets walked paths and rebuilt ones compare equal despite
// different spelling.
std::string normalized(const std::string& path) {
    return fs::path(path).lexically_normal().string();
}

std::set<std::string> normalizedAll(const std::set<std::string>& paths) {
    std::set<std::string> result;
    for (const auto& path : paths)
        result.insert(normalized(path));
    return result;
}

template <class Map>
std::set<std::string> keysOf(const Map& map) {
    std::set<std::string> result;
    for (const auto& entry : map)
        result.insert(entry.first);
    return result;
}

// set_difference needs both inputs in the same order, which std::set guarantees. {"1", "2", "3"}
// minus {"2"} gives {"1", "3"}.
std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> result;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
    return result;
}

std::optional<meta_utilities::FileAttributes> attributesOf(const std::string& path) {
    return meta_utilities::getFileAttributes(path);
}

} // namespace

// The stored record is read only after the scan succeeded. Without a stored file
// _integritySnapshot becomes empty, and each question below has its own answer for that case.
void FinderCatalogHelper::loadForChangeDetection() {
    if (!Load(CatalogLoadingHint::failable))
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToLoadTheCatalog);
    _integritySnapshot = FinderCatalogIntegrity::load(_url);
}

// Both ends of the window belong to it, and the two dates may come in either order. With records
// of 10:00:00 and 12:00:00, a date of 12:00:00.4 is cut to 12:00:00 and passes, while 09:59:59
// does not. Without a stored record it returns true, so callers must test for the record
// themselves.
bool FinderCatalogHelper::windowAllows(Date since) const {
    if (!_integritySnapshot)
        return true;
    const Date day = truncatedToSeconds(since);
    const Date a = _integritySnapshot->snapshotDate;
    const Date b = _integrity.snapshotDate;
    return std::min(a, b) <= day && day <= std::max(a, b);
}

void FinderCatalogHelper::registerParentFolder(const std::string& url) {
    const auto parent = fs::path(url).parent_path().string();
    if (_organizationFoldersUuidsByPaths.count(parent))
        return;
    if (const auto attributes = attributesOf(parent))
        _organizationFoldersUuidsByPaths[parent] = std::to_string(attributes->fileNumber);
    // The remembered folder and identity may predate the entry just made, so they are dropped and
    // looked up anew.
    _lastParent.reset();
}

// Finds the node by file number, or makes it. A node already in the record is returned as it is,
// with the date it had when made; the fresh attributes serve only to find it. The result can be
// null, which callers must check.
const FinderCatalogIntegrity::File* FinderCatalogHelper::currentFileNode(const std::string& path) {
    const auto attributes = attributesOf(path);
    if (attributes) {
        const auto found = _integrity.files.find(std::to_string(attributes->fileNumber));
        if (found != _integrity.files.end())
            return &found->second;
    }
    // Comes before the node is made, because the node's parent identity is looked up by folder
    // path.
    registerParentFolder(path);
    return addIntegrityFile(path, attributes);
}

const FinderCatalogIntegrity::File* FinderCatalogHelper::currentFolderNode(const std::string& path) {
    const auto attributes = attributesOf(path);
    if (attributes) {
        const auto key = std::to_string(attributes->fileNumber);
        // The root is kept outside the folders map, so without this test it would be added there
        // as an ordinary folder.
        if (key == _integrity.rootFolder.nodeUuid)
            return &_integrity.rootFolder;
        const auto found = _integrity.folders.find(key);
        if (found != _integrity.folders.end())
            return &found->second;
    }
    registerParentFolder(path);
    return addIntegrityFolder(path, attributes);
}

const FinderCatalogIntegrity::File*
FinderCatalogHelper::storedFolderNode(const FinderCatalogIntegrity::File& node) const {
    if (!_integritySnapshot)
        return nullptr;
    // As in the current record, the root has to be matched apart from the folders. Null means the
    // folder was not in the stored tree.
    if (node.nodeUuid == _integritySnapshot->rootFolder.nodeUuid)
        return &_integritySnapshot->rootFolder;
    const auto found = _integritySnapshot->folders.find(node.nodeUuid);
    return found == _integritySnapshot->folders.end() ? nullptr : &found->second;
}

// Also fills the current record as it goes. Paths without a node are left out, and hard links to
// one file share a file number and so give one identity.
std::set<std::string> FinderCatalogHelper::currentFileIds() {
    std::set<std::string> result;
    for (const auto& path : _filesUrls) {
        if (const auto* node = currentFileNode(path))
            result.insert(node->nodeUuid);
    }
    return result;
}

std::set<std::string> FinderCatalogHelper::currentFolderIds() {
    std::set<std::string> result;
    for (const auto& path : _foldersUrls) {
        if (const auto* node = currentFolderNode(path))
            result.insert(node->nodeUuid);
    }
    return result;
}

// Compares paths only, so a rename or a move shows as one path gone and another new. The stored
// paths are rebuilt under the live root, so moving the whole tree is no change in itself.
bool FinderCatalogHelper::hasModifiedHierarchy() {
    if (!_integritySnapshot)
        return true;
    if (normalizedAll(_filesUrls) != normalizedAll(_integritySnapshot->filesUrls()))
        return true;
    return normalizedAll(_foldersUrls) != normalizedAll(_integritySnapshot->foldersUrls());
}

bool FinderCatalogHelper::hasModifiedFiles() {
    for (const auto& path : _filesUrls) {
        const auto* current = currentFileNode(path);
        if (!current)
            continue;
        bool changed = false;
        // Without a stored record the first file with a node counts as changed; a tree without
        // such files still gives false.
        if (!_integritySnapshot) {
            changed = true;
        } else if (const auto* stored = _integritySnapshot->node(current->nodeUuid); !stored) {
            changed = true;
        } else {
            // The inequality also catches a date that went back: stored 10:00:00 and now 09:00:00
            // fails the first test, but the nodes differ.
            changed = current->fileModificationDate.timeIntervalSince(stored->fileModificationDate) >= 1.0 ||
                      !(*current == *stored);
        }
        if (changed) {
            QUOR_CATALOG_LOG(LogLevel::debug, "hasModifiedFiles()",
                             "[NeedsSync] integrity file at {} has changed", path);
            return true;
        }
    }
    return false;
}

bool FinderCatalogHelper::needsSync(Date since, const FingerprintRef& /*with*/) {
    // Outside the stored record's window the reader cannot tell: the caller reads again.
    if (!_integritySnapshot || !windowAllows(since))
        return true;
    // Asked first because it compares path sets without reading attributes, whereas
    // hasModifiedFiles() reads them file by file until it meets a change.
    if (hasModifiedHierarchy())
        return true;
    return hasModifiedFiles();
}

bool FinderCatalogHelper::hasModifiedStructure(Date since, const FingerprintRef& /*with*/) {
    if (!_integritySnapshot || !windowAllows(since))
        return true;
    if (_integritySnapshot->folders.size() != _integrity.folders.size())
        return true;
    // A folder's date moves when an entry directly in it is added, removed or renamed, not when
    // that happens deeper down, so the folders are tested one by one.
    for (const auto& path : _foldersUrls) {
        const auto* node = currentFolderNode(path);
        if (node && node->hasChanged(since, storedFolderNode(*node)))
            return true;
    }
    return false;
}

std::optional<IdentifierSet> FinderCatalogHelper::addedMasters(Date since, const FingerprintRef& /*with*/) {
    if (!windowAllows(since))
        return std::nullopt;
    auto current = currentFileIds();
    if (!_integritySnapshot)
        return current;
    // Compares file numbers, not paths: a file renamed or moved within the volume keeps its number
    // and is neither added nor deleted.
    return minus(current, keysOf(_integritySnapshot->files));
}

std::optional<ChangedEntities> FinderCatalogHelper::deletedMasters(Date since,
                                                                   const FingerprintRef& /*with*/) {
    // Without a stored record nothing tells which files once existed, so the answer is "cannot
    // tell" rather than an empty set. addedMasters() can still answer then, by naming every
    // current file.
    if (!windowAllows(since) || !_integritySnapshot)
        return std::nullopt;
    return ChangedEntities::exact(minus(keysOf(_integritySnapshot->files), currentFileIds()));
}

std::optional<IdentifierSet>
FinderCatalogHelper::mastersWithModifiedVersions(Date since, const FingerprintRef& /*with*/) {
    if (!windowAllows(since))
        return std::nullopt;
    // The pointers are kept while further nodes are added, which is sound because an unordered_map
    // does not move its elements when it grows.
    std::vector<std::pair<std::string, const FinderCatalogIntegrity::File*>> current;
    for (const auto& path : _filesUrls) {
        if (const auto* node = currentFileNode(path))
            current.emplace_back(path, node);
    }
    IdentifierSet result;
    if (!_integritySnapshot) {
        for (const auto& entry : current)
            result.insert(entry.second->nodeUuid);
        return result;
    }
    // Node dates hold whole seconds, so the date asked about is cut as well. A file modified at
    // 10:00:05.7 is recorded as 10:00:05 and would be missed for a `since` of 10:00:05.3.
    const Date day = truncatedToSeconds(since);
    for (const auto& [path, node] : current) {
        if (node->fileModificationDate >= day) {
            result.insert(node->nodeUuid);
            continue;
        }
        const auto* folder = currentFolderNode(fs::path(path).parent_path().string());
        // When the folder cannot be examined, the file is reported rather than passed over.
        if (!folder) {
            result.insert(node->nodeUuid);
            continue;
        }
        const auto stored = _integritySnapshot->files.find(node->nodeUuid);
        // A file unknown to the stored record is reported here too, so this set can overlap with
        // addedMasters().
        if (stored == _integritySnapshot->files.end()) {
            result.insert(node->nodeUuid);
            continue;
        }
        // Catches files whose own date is old but which were renamed or moved in. With `since` at
        // 10:00, a file dated 09:00 and renamed at 10:30 leaves its folder dated 10:30 and its
        // name different from the stored one. A newer folder date alone is not enough, as any
        // neighbour could have caused it.
        if (folder->fileModificationDate >= day && !(*node == stored->second))
            result.insert(node->nodeUuid);
    }
    return result;
}

std::optional<ChangedEntities> FinderCatalogHelper::addedAlbums(Date since, const FingerprintRef& /*with*/) {
    if (!windowAllows(since))
        return std::nullopt;
    auto current = currentFolderIds();
    if (!_integritySnapshot)
        return ChangedEntities::exact(std::move(current));
    return ChangedEntities::exact(minus(current, keysOf(_integritySnapshot->folders)));
}

// Goes by each folder's own date, so it needs no stored record and also includes new folders.
// Rewriting a file in place does not touch its folder's date and does not show here.
std::optional<ChangedEntities> FinderCatalogHelper::modifiedAlbums(Date since,
                                                                   const FingerprintRef& /*with*/) {
    if (!windowAllows(since))
        return std::nullopt;
    std::set<std::string> result;
    for (const auto& path : _foldersUrls) {
        const auto* node = currentFolderNode(path);
        if (node && node->fileModificationDate >= since)
            result.insert(node->nodeUuid);
    }
    return ChangedEntities::exact(std::move(result));
}

std::optional<ChangedEntities> FinderCatalogHelper::deletedAlbums(Date since,
                                                                  const FingerprintRef& /*with*/) {
    if (!windowAllows(since) || !_integritySnapshot)
        return std::nullopt;
    // The stored folders do not include the root, so the root is never reported as deleted.
    return ChangedEntities::exact(minus(keysOf(_integritySnapshot->folders), currentFolderIds()));
}

} // namespace quor
