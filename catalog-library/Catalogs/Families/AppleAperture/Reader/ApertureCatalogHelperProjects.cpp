/*
 * Answers project questions from the loaded map and preview questions from the paths a version
 * carries. Looking up one project is the base for building its album and for testing whether it is
 * top level, and both go on only if the definition is an Aperture one. Preview answers check the
 * disk on each call, so they can change while the loaded data stays the same.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"

// Projects and previews, answered from what load and the versions read found: the projects load
// read, a project as an album of its visible versions (one statement), and a version's previews
// whose files exist.

namespace quor {

namespace {

// Trashed and hidden versions are left out, so a project holding nothing else gives an album with
// no versions, not a missing album.
constexpr std::string_view projectVersions =
    "SELECT ve.uuid\n"
    "FROM RKVersion ve\n"
    "WHERE projectUuid = ? AND ve.isInTrash=0 AND ve.showInLibrary=1";

// The error code overload reports a failed check as false instead of throwing, so a file that
// cannot be examined counts as absent. The converted path serves this test only; previews keep the
// path as stored.
bool fileExists(const std::optional<std::string>& path) {
    std::error_code error;
    return path && std::filesystem::exists(aperture_paths::openablePath(*path), error);
}

// Leaves width and height unset; only fullSizePreview fills them in.
VersionPreview previewOf(const AperturePhotoVersionDefinition& version, PreviewQuality quality,
                         const std::optional<std::string>& path) {
    VersionPreview preview;
    preview.versionUuid = version._uuid;
    preview.quality = quality;
    preview.path = path;
    return preview;
}

} // namespace

std::set<std::string> ApertureCatalogHelper::projectIds() const {
    std::set<std::string> ids;
    for (const auto& [uuid, project] : loadedProjects())
        ids.insert(uuid);
    return ids;
}

HasProjects::Projects ApertureCatalogHelper::projects() {
    Projects list;
    for (const auto& [uuid, project] : loadedProjects())
        list.push_back(project);
    return list;
}

// Gives null for an unknown uuid. The returned pointer shares ownership, so it stays valid after
// the local map is gone.
std::shared_ptr<ProjectDefinition> ApertureCatalogHelper::project(const std::string& uuid) const {
    const auto projects = loadedProjects();
    const auto found = projects.find(uuid);
    return found == projects.end() ? nullptr : found->second;
}

std::shared_ptr<AlbumDefinition> ApertureCatalogHelper::projectAlbum(const std::string& projectId) {
    // The cast also gives null for a null pointer, so one test covers an unknown id and a project
    // of another kind, before any statement runs.
    const auto found = std::dynamic_pointer_cast<ApertureProjectDefinition>(project(projectId));
    if (!found)
        return nullptr;
    const auto uuids = allStrings(projectVersions, "uuid", StatementArguments{projectId});
    return std::make_shared<ApertureAlbumDefinition>(
        projectId, std::vector<std::string>(uuids.begin(), uuids.end()), found->_name, std::nullopt, 1,
        OrganizableRootType::unset);
}

// Has three outcomes: empty for an unknown project, false for a nested one and true for one
// directly under the projects root. Test the optional itself before its value.
std::optional<bool> ApertureCatalogHelper::isTopLevelProject(const std::string& uuid) const {
    const auto found = std::dynamic_pointer_cast<ApertureProjectDefinition>(project(uuid));
    if (!found)
        return std::nullopt;
    return found->_parentUuid == std::string(aperture_records::projectsRootUuid);
}

std::optional<VersionPreview> ApertureCatalogHelper::fullSizePreview(const VersionDefinition& version) {
    const auto* aperture = dynamic_cast<const AperturePhotoVersionDefinition*>(&version);
    if (!aperture || !fileExists(aperture->_previewPath))
        return std::nullopt;
    VersionPreview preview = previewOf(*aperture, PreviewQuality::fullSize, aperture->_previewPath);
    // The dimensions are those recorded for the version, not measured from the preview file.
    preview.width = aperture->_pixelWidth;
    preview.height = aperture->_pixelHeight;
    return preview;
}

// Empty only for a version of another kind; an Aperture version without files gives an empty map.
std::optional<VersionPreviews> ApertureCatalogHelper::allPreviews(const VersionDefinition& version) {
    const auto* aperture = dynamic_cast<const AperturePhotoVersionDefinition*>(&version);
    if (!aperture)
        return std::nullopt;
    VersionPreviews previews;
    for (const auto& [quality, path] : {std::pair{PreviewQuality::smallSize, aperture->_thumbnailPath},
                                        std::pair{PreviewQuality::miniSize, aperture->_miniThumbnailPath},
                                        std::pair{PreviewQuality::largeSize, aperture->_previewPath}}) {
        if (fileExists(path))
            previews[quality] = previewOf(*aperture, quality, path);
    }
    // The same file serves two qualities: if only _previewPath exists, the map holds largeSize
    // without dimensions and fullSize with them.
    if (auto full = fullSizePreview(version))
        previews[PreviewQuality::fullSize] = std::move(*full);
    return previews;
}

bool ApertureCatalogHelper::hasPreviews(const VersionDefinition& version) {
    const auto* aperture = dynamic_cast<const AperturePhotoVersionDefinition*>(&version);
    if (!aperture)
        return false;
    // Stops at the first file found; a recorded path without its file does not count.
    return fullSizePreview(version) || fileExists(aperture->_previewPath) ||
           fileExists(aperture->_thumbnailPath) || fileExists(aperture->_miniThumbnailPath);
}

} // namespace quor
