#pragma once

// The subjects the writers' tasks name (CoordinatorTask::subject), each by the name the user knows
// the object by: a photo by its version's name or its file's (the original name, never one a library
// gave the file for itself), a video by its file's, an album, project or folder by its own, a copy by
// the name the copy was to take, else the file copied. A photo's, a video's and a photo's copy carry
// the source object's identity, by which the report puts a failure on that photo's row.

#include "catalog-library/Catalogs/Model/CatalogObjectType.h"

#include <optional>
#include <string>
#include <string_view>

namespace quor {

class CatalogObject;
class MasterDefinition;
class SourceCatalog;
class VersionDefinition;
class VideoMasterDefinition;
class VideoVersionDefinition;
class WrittenPhoto;

namespace task_subjects {

// The version's name, else the master's original or own file name, else the version's file name;
// either may be absent.
TaskSubject photo(const VersionDefinition* version, const MasterDefinition* master);
// The video's original or own file name, else its name.
TaskSubject video(const VideoMasterDefinition& video);
// A video's version, by its name.
TaskSubject videoVersion(const VideoVersionDefinition& version);
// A version, master or video (its version's name, else its file's) as photo() or video() name it;
// nothing for anything else.
std::optional<TaskSubject> media(const CatalogObject* object);
// The photo of the source's version `versionUuid` (and master `masterUuid`), as photo() names it; the
// video of that uuid (a video or its version) when the source has no such version.
TaskSubject sourcePhoto(const SourceCatalog& source, const std::string& versionUuid,
                        const std::string& masterUuid = {});
// An album (a smart album too), a project or an organisation folder of a source or of the writer, by
// its name, in that order of kinds (an object that is several at once is the first); nothing for
// anything else.
std::optional<TaskSubject> collection(const CatalogObject* object);
// The last component of the path of a file or folder.
TaskSubject file(TaskSubject::Kind kind, std::string_view path);
// The copy of a file, as file() names it, of the photo or video `photo` when it is one's (with its
// identity).
TaskSubject fileCopy(std::string_view path, const WrittenPhoto* photo);

} // namespace task_subjects
} // namespace quor
