// The derived queries of the capability interfaces: each calls one or two requirements of its
// capability and filters or folds the answer, keeping the reader's order.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "platform/PathMapping/FileLookup.h"
#include "platform/PathMapping/PathMapping.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <system_error>

namespace quor {
namespace {

// Cuts from the last dot of the final path component, so "IMG_1.CR2" becomes "IMG_1" and "a.b/c"
// stays whole. A name whose only dot is the leading one, such as ".hidden", has no extension and
// is kept.
std::string deletingPathExtension(const std::string& text) {
    std::filesystem::path path(text);
    path.replace_extension();
    return path.string();
}

// With ignoringExtension both sides are cut before the comparison, so "IMG_1.CR2" matches
// "IMG_1.JPG" as well as plain "IMG_1". The comparison is case-sensitive either way.
bool namesMatch(const std::string& candidate, const std::string& name, bool ignoringExtension) {
    if (!ignoringExtension)
        return candidate == name;
    return deletingPathExtension(candidate) == deletingPathExtension(name);
}

// The items the predicate keeps, in their order.
template <class Items, class Predicate>
Items keepIf(const Items& items, Predicate keep) {
    Items kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), keep);
    return kept;
}

} // namespace

// Purely textual test: the disk is not asked and neither "..", letter case nor Unicode form is
// evened out. The folder itself counts as inside, so callers that want only its contents exclude
// the equal path themselves.
bool isPathInsideFolder(const std::string& path, const std::string& folder) {
    // The empty test has to come first, because back() below needs at least one character.
    if (folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // A common prefix is not enough; it must end at a separator. For the folder "/A/B", "/A/B/c"
    // has '/' at index 4 and passes, while "/A/Bc" has 'c' there and fails. A folder that already
    // ends in '/', such as the root, needs no further separator. The size test comes first, so the
    // index is within the path.
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// HasMasters

std::vector<std::string> HasMasters::masterPaths(const std::string& folderPath) {
    // Masters without a path are skipped and a path shared by two masters appears twice. The null
    // cancellation means the pass cannot be cancelled from here.
    std::vector<std::string> paths;
    for (const auto& master : masters(nullptr)) {
        const auto path = master ? master->masterPath() : std::nullopt;
        if (path && *path != folderPath && isPathInsideFolder(*path, folderPath))
            paths.push_back(*path);
    }
    return paths;
}

// The restriction is ignored here: the full list comes back, so a caller that relies on it has to
// filter the answer itself.
HasMasters::Masters HasMasters::masters(const CancellationRef& cancellation,
                                        const std::optional<std::set<std::string>>& /*restrictedTo*/) {
    return masters(cancellation);
}

namespace {

// Returns the paths as the catalog spells them, not their resolved form. An absent list gives an
// empty answer, the same as a list whose folders are all present.
std::vector<std::string> offlineRootFolders(const std::optional<std::vector<std::string>>& paths,
                                            bool checkingVolumes, const VolumeOnlineQuery& volumeIsOnline,
                                            const VolumeProvider& provider) {
    std::vector<std::string> offline;
    if (!paths)
        return offline;
    const PathMapping mapping(provider);
    const FileLookup& files = FileLookup::current();
    for (const auto& path : *paths) {
        // A Mac volume path is looked for at the mount point of that volume here. A Mac stores names
        // in one Unicode normal form; a copy of the folder here may carry the other one.
        const std::string resolved = mapping.resolve(path).string();
        std::optional<std::string> found;
        // The mapped spelling is tried first, then the composed and the decomposed one; the first
        // form present on disk wins.
        for (const auto& form : {resolved, canonicallyComposed(resolved), canonicallyDecomposed(resolved)}) {
            if (files.isPresent(form)) {
                found = form;
                break;
            }
        }
        // Something that exists but is not a folder, such as a file of the same name, cannot serve
        // as a root and is reported. The volume check below is for missing paths only.
        if (found) {
            if (!files.isFolder(*found))
                offline.push_back(path);
            continue;
        }
        // Without the volume check every missing folder is reported, including those under
        // "/Users".
        if (!checkingVolumes) {
            offline.push_back(path);
            continue;
        }
        // A missing folder of a Mac's start-up disk lies on a volume that is offline here.
        if (path == "/Users" || path.rfind("/Users/", 0) == 0)
            continue;
        // Three states: true for a mounted volume, false for an offline one, empty when nobody can
        // tell. Only false keeps the missing folder out of the result.
        std::optional<bool> online;
        // A query supplied by the caller takes precedence; the volume is looked up through the
        // provider only when there is none.
        if (volumeIsOnline) {
            online = volumeIsOnline(path);
        } else if (auto volume = CatalogVolume::make(path, true, provider)) {
            online = volume->isOnline();
        }
        // Unknown volume, or a mounted one on which the folder is missing: report it.
        if (!online || *online)
            offline.push_back(path);
    }
    return offline;
}

} // namespace

// The system's volume provider is used for the path mapping even when the caller supplies its own
// online query.
std::vector<std::string> HasMasters::offlineMasterRootFolders(bool checkingVolumes,
                                                              const VolumeOnlineQuery& volumeIsOnline) {
    return offlineRootFolders(masterRootFolderPaths(), checkingVolumes, volumeIsOnline,
                              VolumeProvider::system());
}

// The empty query makes the shared function ask the given provider for each volume, so mapping and
// online state come from the same source.
std::vector<std::string> HasMasters::offlineMasterRootFolders(bool checkingVolumes,
                                                              const VolumeProvider& provider) {
    return offlineRootFolders(masterRootFolderPaths(), checkingVolumes, {}, provider);
}

// Masters without a file name never match, not even an empty name.
HasMasters::Masters HasMasters::mastersNamed(const std::string& name, bool ignoringExtension) {
    return keepIf(masters(CancellationRef()), [&](const auto& master) {
        const auto fileName = master->fileName();
        return fileName && namesMatch(*fileName, name, ignoringExtension);
    });
}

// HasVersions

std::optional<HasVersions::Versions> HasVersions::versionsNamed(const MasterDefinition& master,
                                                                const std::string& name) {
    // An absent version list is passed on as nothing, which callers can tell from an empty list,
    // meaning that versions were read but none bears the name.
    auto all = versions(master);
    if (!all)
        return std::nullopt;
    return keepIf(*all, [&](const auto& version) {
        const auto versionName = version->versionName();
        return versionName && *versionName == name;
    });
}

// Nothing means that no master matched. Once one does, the answer is a list, possibly empty:
// masters without a version list are skipped. Versions are grouped by master, in the order the
// masters were read.
std::optional<HasVersions::Versions> HasVersions::versionsOfMastersNamed(const std::string& masterName,
                                                                         bool ignoringExtension,
                                                                         const std::string& versionName) {
    auto matching = mastersNamed(masterName, ignoringExtension);
    if (matching.empty())
        return std::nullopt;
    Versions result;
    for (auto& master : matching) {
        if (auto found = versionsNamed(*master, versionName))
            result.insert(result.end(), found->begin(), found->end());
    }
    return result;
}

// The first version flagged as master wins. Null stands both for an absent version list and for a
// list without such a version.
std::shared_ptr<VersionDefinition> HasVersions::masterVersion(const MasterDefinition& master) {
    auto all = versions(master);
    if (!all)
        return nullptr;
    for (auto& version : *all) {
        if (version->isMasterVersion())
            return version;
    }
    return nullptr;
}

// Asks for the version list of each master in turn, so the cost grows with the catalog. Masters
// without a master version add nothing.
std::set<std::string> HasVersions::masterVersionUuids() {
    std::set<std::string> uuids;
    for (auto& master : masters(CancellationRef())) {
        if (auto version = masterVersion(*master))
            uuids.insert(version->uuid());
    }
    return uuids;
}

std::optional<std::vector<std::string>> HasVersions::versionUuids(const MasterDefinition& master) {
    auto all = versions(master);
    if (!all)
        return std::nullopt;
    std::vector<std::string> uuids;
    for (auto& version : *all)
        uuids.push_back(version->uuid());
    return uuids;
}

// A version without an adjustment stack counts as unedited. An absent version list becomes an
// empty result, so the two cannot be told apart here.
HasVersions::Versions HasVersions::uneditedVersions(const MasterDefinition& master) {
    return keepIf(versions(master).value_or(Versions{}), [](const auto& version) {
        const auto stack = version->adjustments();
        return !stack || !stack->hasAnyAdjustment();
    });
}

// Looser than uneditedVersions: a version whose stack holds no active geometry adjustment stays
// in, whatever else was edited.
HasVersions::Versions HasVersions::versionsWithoutGeometryAdjustments(const MasterDefinition& master) {
    return keepIf(versions(master).value_or(Versions{}), [](const auto& version) {
        const auto stack = version->adjustments();
        return !stack || !stack->hasActiveGeometryAdjustments();
    });
}

HasVersions::Versions HasVersions::versionsWithPreview(const MasterDefinition& master) {
    return keepIf(versions(master).value_or(Versions{}),
                  [](const auto& version) { return version->hasPreviewPath(); });
}

// Follows the order of the stack's identifiers, not that of the catalog. Identifiers that resolve
// to no version are dropped, so the result can be shorter than the stack.
HasVersions::Versions HasVersions::versionsInStack(const StackDefinition& stack) {
    Versions result;
    for (const auto& uuid : stack.versionUuids()) {
        if (auto found = version(uuid))
            result.push_back(found);
    }
    return result;
}

// HasVideos

std::vector<std::string> HasVideos::videoPaths(const std::string& folderPath) {
    // Follows the same rules as masterPaths: contents at any depth, without the folder path
    // itself.
    std::vector<std::string> paths;
    for (const auto& video : videos(nullptr)) {
        const auto path = video ? video->videoPath() : std::nullopt;
        if (path && *path != folderPath && isPathInsideFolder(*path, folderPath))
            paths.push_back(*path);
    }
    return paths;
}

// Sizes are read from the disk at the time of the call. Masters without a path or with an
// unreadable file are left out, so the sum can be lower than what the catalog lists.
FilesSize HasMasters::masterFilesSize() {
    FilesSize size;
    for (auto& master : masters(CancellationRef())) {
        const auto path = master->masterPath();
        if (!path)
            continue;
        // The error-code overload keeps a missing file from throwing and ending the whole sum.
        std::error_code error;
        const auto bytes = std::filesystem::file_size(*path, error);
        if (error)
            continue;
        auto& total = master->fileIsReference() ? size.referencedBytes : size.managedBytes;
        // Saturates rather than wraps: the sizes come from the disk, the sum only feeds an estimate.
        constexpr auto largest = std::numeric_limits<std::int64_t>::max();
        // Clamped before the cast, since an unsigned size above the signed maximum would not fit.
        const auto add = static_cast<std::int64_t>(std::min<std::uintmax_t>(bytes, largest));
        // Tests by subtraction so that the check itself cannot overflow. With total at largest -
        // 10 and add at 25, total exceeds largest - 25 and the sum stays at largest.
        total = total > largest - add ? largest : total + add;
    }
    return size;
}

// Uses the size each video reports, with an absent one counted as 0, instead of measuring the file
// here as masterFilesSize does.
FilesSize HasVideos::videoFilesSize() {
    FilesSize size;
    for (auto& video : videos(CancellationRef())) {
        auto bytes = video->fileSize().value_or(0);
        if (video->fileIsReference())
            size.referencedBytes += bytes;
        else
            size.managedBytes += bytes;
    }
    return size;
}

HasVideos::Videos HasVideos::videosNamed(const std::string& name) {
    return keepIf(videos(CancellationRef()), [&](const auto& video) {
        const auto videoName = video->name();
        return videoName && *videoName == name;
    });
}

// Compares the name of the file on disk, whereas videosNamed compares the video's own name; videos
// without a path are skipped.
HasVideos::Videos HasVideos::videosWithFileNamed(const std::string& fileName, bool ignoringExtension) {
    Videos result;
    for (auto& video : videos(CancellationRef())) {
        auto path = video->videoPath();
        if (!path)
            continue;
        // Only the last component is compared: "/clips/a.mov" is matched as "a.mov".
        auto name = std::filesystem::path(*path).filename().string();
        if (namesMatch(name, fileName, ignoringExtension))
            result.push_back(video);
    }
    return result;
}

// HasVideoVersions

std::shared_ptr<VideoVersionDefinition>
HasVideoVersions::masterVideoVersion(const VideoMasterDefinition& video) {
    // Same rule as masterVersion: the first flagged version, or null when the list is absent or
    // has none.
    auto all = videoVersions(video);
    if (!all)
        return nullptr;
    for (auto& version : *all) {
        if (version->isMasterVersion())
            return version;
    }
    return nullptr;
}

// HasAlbums, HasProjects, HasOrganizationFolders

std::set<std::string> HasAlbums::rootAlbumIds() {
    // An album whose root state is unknown is not counted as a root.
    std::set<std::string> roots;
    for (const auto& albumId : albumIds()) {
        if (isRootAlbum(albumId).value_or(false))
            roots.insert(albumId);
    }
    return roots;
}

HasAlbums::Albums HasAlbums::albumsNamed(const std::string& name) {
    return keepIf(albums(), [&](const auto& album) { return album->name() == name; });
}

HasProjects::Projects HasProjects::projectsNamed(const std::string& name) {
    return keepIf(projects(), [&](const auto& project) { return project->name() == name; });
}

HasOrganizationFolders::Folders HasOrganizationFolders::organizationFoldersNamed(const std::string& name) {
    return keepIf(allOrganizationFolders(), [&](const auto& found) { return found->name() == name; });
}

// Resolves each identifier through folder() and drops those without a folder;
// organizationFoldersNamed filters this list.
HasOrganizationFolders::Folders HasOrganizationFolders::allOrganizationFolders() {
    Folders result;
    for (const auto& folderId : folderIds()) {
        if (auto found = folder(folderId))
            result.push_back(found);
    }
    return result;
}

} // namespace quor
