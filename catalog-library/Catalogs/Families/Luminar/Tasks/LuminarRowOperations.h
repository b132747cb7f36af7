#pragma once

// The row operations the Luminar writer's database tasks share: the volume description, the volume
// and folder rows, and the rows of one image. None of them queries the catalog for what the
// conversion wrote: the conversion's GenericEntityGenerator remembers every row (category and
// reference) and hands out its number. A row SQLite refuses is logged with a fixed text and the
// error, and gives no entity; an error that ends the run (a full or failing catalog) is thrown on.
//
// An entity whose row insert failed is taken back from the generator at once, so no later task links
// a row to it. Every entity an operation keeps is filed with the running task (`filings`): the task
// frame takes them back when the task fails after some of its rows were written (and are rolled back
// with its savepoint).
//
// Folder keys: the folder's path relative to its volume's mount point (on this machine), without
// outer slashes; a folder row is found by its volume and its key together.

#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Date.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class ConversionCoordinator;
class Database;
class ImportSessionDefinition;
class TaskFilings;
class MasterDefinition;
class VersionDefinition;
class VolumeProvider;

namespace luminar_rows {

// The description of the volume holding `path` (a file or a folder): its mount point here, and,
// when the provider knows the volume, whether it is internal and ejectable, its file-system UUID
// (upper-case, only when it reads as 128 bits) and its block device's name. A volume that is not
// mounted (or a path that does not exist) gets its mount point from the path's form ("/Volumes/<name>"
// or "/") and the two first members only. Remembered per exact path text ("VolumeJSONEntity"), so a
// later call answers without asking the provider. Nothing for a path no volume can be made of (a
// relative one).
std::optional<nlohmann::ordered_json>
volumeInfoJSON(const std::string& path, GenericEntityGenerator& generator, const VolumeProvider& provider);
// The same description, shared: a remembered one is parsed once per text on each thread, since every
// master task asks for its folder's.
std::shared_ptr<const nlohmann::ordered_json>
volumeDescription(const std::string& path, GenericEntityGenerator& generator, const VolumeProvider& provider);
// The description's text as stored in volumes.info_wide_ch.
std::string volumeInfoText(const nlohmann::ordered_json& description);

// `path` without one leading and one trailing "/".
std::string trimmingOuterSlashes(std::string_view path);
// The folder's path inside the volume the description names, with a leading "/": relative to the
// mount point when the folder lies under it; a Mac path "/Volumes/<name>/…" of a volume mounted
// elsewhere without its first two components; otherwise the folder unchanged.
std::string pathInVolume(const std::string& fullFolderPath, const nlohmann::ordered_json& volumeInfoJSON);
// trimmingOuterSlashes(pathInVolume(…)): the text of paths.path_wide_ch.
std::string folderKey(const std::string& fullFolderPath, const nlohmann::ordered_json& volumeInfoJSON);

// The volumes row of the description's volume (by its mount point, "/?" without one).
std::optional<GenericEntity> getAndInsertVolume(Database& db, const nlohmann::ordered_json& volumeInfoJSON,
                                                GenericEntityGenerator& generator, TaskFilings& filings);
// The paths row of a folder on the given volume; `relativePath` becomes the entity's data.
std::optional<GenericEntity> getAndInsertPath(Database& db, const std::string& fullFolderPath,
                                              const GenericEntity& masterVolumeEntity,
                                              const nlohmann::ordered_json& volumeInfoJSON,
                                              GenericEntityGenerator& generator, TaskFilings& filings,
                                              const std::optional<std::string>& relativePath = std::nullopt);

// The volume and folder rows an image hangs under.
struct FolderRows {
    std::shared_ptr<const nlohmann::ordered_json> volumeDescription;
    GenericEntity volume;
    GenericEntity folder;
};
// The volume row of the volume holding `describedPath` (described by volumeDescription()) and the
// folder row of `folderPath` on it (getAndInsertPath, with `relativePath`). A row that cannot be
// had throws CatalogCreatorError::failedToRunTask(taskName, …) naming it.
FolderRows getAndInsertFolder(Database& db, const std::string& taskName, const std::string& describedPath,
                              const std::string& folderPath, GenericEntityGenerator& generator,
                              TaskFilings& filings, const VolumeProvider& provider,
                              const std::optional<std::string>& relativePath = std::nullopt);

// The image key of a master seen through a version: "<master uuid>|<version uuid>".
std::string imageKey(const MasterDefinition& master, const VersionDefinition& version);

// True when `name` can stand as one path component: not empty, not "." or "..", no "/" and no
// control character.
bool isOneComponent(std::string_view name);

// The folder and the last component of `path`, as deletingLastPathComponent and lastPathComponent
// give them, in one pass where the path holds no doubled or trailing slash (every master path does):
// such a path is its own slash-fixed form.
struct FolderAndName {
    std::string folder;
    std::string name;
};
FolderAndName folderAndName(const std::string& path);

// The rows of one image (images, paths_images, image_user_attributes, image_exiv_attributes), or
// the entity already registered under the image key, in which case nothing is written.
// `storedFileName` is the name the file has where the catalog finds it (images.path_wide_ch). The
// creation date (`creationDate`, the wall clock takenWallClock() gives) is written as the destination's
// application stores it: .NET ticks for Luminar AI, Unix seconds for Luminar 4, 0 without one. A lost master
// (its file missing at the conversion) is written with the pixel size the source records, file size 0, and
// marked lost in image_user_attributes. A master whose pixel size neither the source nor its file gives is
// written all the same, with the columns' default size 0 (Luminar measures the file when it opens it);
// `withoutSize`, when given, is set then. `measuredFileSize` is fileSizeOf(master path) when it was measured
// before the task ran.
std::optional<GenericEntity>
getAndInsertImage(Database& db, const MasterDefinition& master, const VersionDefinition& version,
                  const std::string& storedFileName, const GenericEntity& masterPathEntity,
                  GenericEntityGenerator& generator, TaskFilings& filings,
                  const ImportSessionDefinition* importSession, LuminarAppVersion destination,
                  const std::optional<Date>& creationDate, bool masterIsLost, bool* withoutSize = nullptr,
                  std::optional<std::int64_t> measuredFileSize = std::nullopt);

// When the photo of `master` was taken, as an image row stores it (images.creation_date_int_64 and
// image_exiv_attributes.date_time_int_64): the photographer's wall clock, its fields counted as the
// seconds since 1970 of UTC, with no zone (Luminar keeps none), as the Luminar reader reads it back.
// The time the run decided for the photo (ConversionCoordinator::written()); for a master the run did
// not decide (a preview made into a master, a task run on its own) the master's own date. Nothing when
// no date is written.
std::optional<Date> takenWallClock(const ConversionCoordinator& coordinator, const MasterDefinition& master);

// The size of the regular file at `path`; 0 without a path, for anything else, or when it cannot be
// read. Safe on any thread.
std::int64_t fileSizeOf(const std::optional<std::string>& path);

} // namespace luminar_rows

} // namespace quor
