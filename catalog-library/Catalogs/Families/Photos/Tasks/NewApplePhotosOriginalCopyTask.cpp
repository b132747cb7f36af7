/*
 * Passes the source path, folder and file name to the inner copy task, then stores pointers to the
 * photo and version there, so both must outlive this task.
 */
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosOriginalCopyTask.h"

namespace quor {

NewApplePhotosOriginalCopyTask::NewApplePhotosOriginalCopyTask(std::string fromPath, DestinationFolder folder,
                                                               std::string name, const WrittenPhoto& photo,
                                                               const VersionDefinition* version)
    : copy(std::move(fromPath), std::move(folder), true, std::nullopt, std::move(name)) {
    copy.photo = &photo;
    copy.ofVersion = version;
}

} // namespace quor
