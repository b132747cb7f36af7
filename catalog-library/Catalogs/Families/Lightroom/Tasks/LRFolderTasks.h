#pragma once

// The rows that say where each file of a new Lightroom catalog lies: a root folder (an absolute path
// on disk), the library folders below it (paths relative to the root, each ending in "/"), and one
// library file per image or video file, filed in its library folder.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor {

class CopyRows;
class WrittenPhoto;
struct PhotoCopy;
enum class CopyFollowed : std::uint8_t;

// One AgLibraryRootFolder row. Roots are keyed by their path with one trailing "/", so "/P" and "/P/"
// are one root (absolutePath is UNIQUE in Lightroom's schema).
class LRDeclareRootFolderTask final : public LRDatabaseTask {
public:
    LRDeclareRootFolderTask(std::int64_t local_id, std::string masterUuid, std::string path,
                            bool isOnCatalogVolume)
        : local_id(local_id), masterUuid(std::move(masterUuid)), path(std::move(path)),
          isOnCatalogVolume(isOnCatalogVolume) {}

    static constexpr std::string_view insertSQL =
        "INSERT into AgLibraryRootFolder (id_local,id_global,absolutePath,name,relativePathFromCatalog)\n"
        "values (?,?,?,?,?)";

    const std::int64_t local_id;
    const std::string masterUuid;
    const std::string path;
    const bool isOnCatalogVolume;

    std::string description() const override { return "LRDeclareRootFolderTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;
    // Its one write is its last statement, which SQLite undoes whole when it fails: no savepoint.
    bool writesOneStatement() const override { return true; }
    // "LRDeclareRootFolderTask for path <path>".
    std::string debugDescription() const override;
    // The path from the catalog's folder to the root with one trailing "/" ("../Photos/"); nothing
    // off the catalog's volume.
    std::optional<std::string> relativePathFromCatalog(const std::string& catalogRootPath) const;

    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

// One AgLibraryFolder row under a root folder row.
class LRDeclareLibraryFolderTask final : public LRDatabaseTask {
public:
    LRDeclareLibraryFolderTask(std::int64_t local_id, std::string folderUuid,
                               std::optional<std::string> pathFromRoot, std::int64_t rootfolder)
        : local_id(local_id), folderUuid(std::move(folderUuid)), pathFromRoot(std::move(pathFromRoot)),
          rootfolder(rootfolder) {}

    static constexpr std::string_view insertSQL =
        "    INSERT into AgLibraryFolder (id_local,id_global,pathFromRoot,rootFolder)\n    values (?,?,?,?)";

    const std::int64_t local_id;
    const std::string folderUuid;
    const std::optional<std::string> pathFromRoot;
    const std::int64_t rootfolder;

    std::string description() const override { return "LRDeclareLibraryFolderTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;
    // Its one write is its last statement, which SQLite undoes whole when it fails: no savepoint.
    bool writesOneStatement() const override { return true; }
    // "LRDeclareLibraryFolderTask for path Optional(\"2021/\")" or "… nil".
    std::string debugDescription() const override;

    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

// One AgLibraryFile row: the name split into base name and extension with the platform's rules
// ("archive.tar.gz" → "archive.tar" + "gz"; ".hidden" and "a." have no extension).
class LRLibraryFileCreationTask final : public LRDatabaseTask {
public:
    // `originalName` is the name the photographer knows the file by (Lightroom's original file name),
    // `imageName` the file's own where it lies; the file's own stands for both without it.
    LRLibraryFileCreationTask(const AdobeLREntity& entity, std::optional<std::string> imageName,
                              std::int64_t folder, std::optional<std::string> sideCarExtension,
                              std::optional<std::string> lc_idx_filename,
                              std::optional<std::string> originalName = std::nullopt)
        : id_local(entity.id_local), id_global(entity.uuid), imageName(std::move(imageName)), folder(folder),
          sideCarExtension(std::move(sideCarExtension)), lc_idx_filename(std::move(lc_idx_filename)),
          originalName(std::move(originalName)) {}

    static constexpr std::string_view insertSQL =
        "    INSERT into AgLibraryFile "
        "(id_local,id_global,baseName,extension,folder,idx_filename,lc_idx_filename, "
        "lc_idx_filenameExtension, "
        "originalFilename,sidecarExtensions)\n    values (?,?,?,?,?,?,?,?,?,?)";

    // The row's identity; the task keeps no more of its entity, as it waits for the whole export.
    const std::int64_t id_local;
    const std::string id_global;
    const std::optional<std::string> imageName;
    const std::int64_t folder;
    const std::optional<std::string> sideCarExtension;
    const std::optional<std::string> lc_idx_filename;
    const std::optional<std::string> originalName;

    std::string description() const override { return "LRLibraryFileCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;
    // Its one write is its last statement, which SQLite undoes whole when it fails: no savepoint.
    bool writesOneStatement() const override { return true; }
    // "LRLibraryFileCreationTask in folder: 12 with name: Optional(\"a.jpg\")" (or "nil").
    std::string debugDescription() const override;

    // A task without a name writes nothing and fails: a file row without a name cannot be found.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

// A file row the export filed for a copy, under the name the copy was planned to take.
struct LRPlannedCopy {
    std::int64_t fileId = 0;
    // The row's list of sidecar extensions ("xmp", "JPG" for a kept pair's JPEG, "").
    std::string sidecarExtensions;
    bool isVideo = false;
    // A preview's copy: the image that stands for the version, and the version's uuid it was given.
    std::optional<std::int64_t> previewImage;
    std::string previewVersionUuid;
};
// By the photo whose copy it is (a preview made into a master has facts of its own).
using LRPlannedCopies = std::unordered_map<const WrittenPhoto*, LRPlannedCopy>;

// The body of the writer's hook after the copies (CatalogCreator::followCopy): the file row of a copy
// not made as planned names what the copy made. A copy that took another free name (its own, or its
// sidecar's or kept JPEG's under its stem, was taken on the disk when it was made) gets that name in its
// row. A photo whose copy could not be made leaves no row at its planned name, where a user's file may
// lie: it is kept as a reference to its source's file, in the library folder of that file's folder
// (declared now when the export declared none). A preview whose copy could not be made goes, its image
// and file rows with it.
CopyFollowed followCopiedFileRow(Database& db, LRTaskContext& context, TaskFilings& filings,
                                 ConversionCoordinator& coordinator, const LRPlannedCopy& planned,
                                 const WrittenPhoto& photo, const PhotoCopy& copy, CopyRows& rows);

} // namespace quor
