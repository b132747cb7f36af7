#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosOriginalCopyTask.h"

namespace quor {

NewApplePhotosOriginalCopyTask::NewApplePhotosOriginalCopyTask(std::string fromPath, std::string toPath,
                                                               const WrittenPhoto& photo,
                                                               const VersionDefinition* version)
    : copy(std::move(fromPath), std::move(toPath)) {
    copy.photo = &photo;
    copy.ofVersion = version;
}

} // namespace quor
