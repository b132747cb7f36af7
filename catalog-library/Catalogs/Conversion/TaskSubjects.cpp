/*
 * Builds the subject a task names from catalog entities or from a path. Entities are sorted by
 * runtime type in media(), or looked up by uuid in sourcePhoto(), and both end in photo(), video()
 * or videoVersion(), which pair a name with the entity's uuid. Collections and plain paths get a
 * kind and a name without an identity; fileCopy() adds one when it knows the photo. A missing name
 * becomes an empty string instead of an error.
 */
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"

#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <filesystem>

namespace quor::task_subjects {

TaskSubject photo(const VersionDefinition* version, const MasterDefinition* master) {
    // The file name recorded on the version comes last, so a master's preferred name wins over it.
    // With versionName absent, a master giving "IMG_1.CR2" and a version file "v1.jpg", the
    // subject is "IMG_1.CR2".
    std::optional<std::string> name = version ? version->versionName() : std::nullopt;
    if (!name && master)
        name = master->preferredFileName();
    if (!name && version)
        name = version->fileName();
    // The version's uuid wins even when the name came from the master. With both pointers null,
    // the subject has an empty name and no identity.
    std::optional<SourceIdentity> identity;
    if (version)
        identity = SourceIdentity{SourceIdentity::Of::version, version->uuid()};
    else if (master)
        identity = SourceIdentity{SourceIdentity::Of::master, master->uuid()};
    return {TaskSubject::Kind::photo, name.value_or(std::string()), std::move(identity)};
}

TaskSubject video(const VideoMasterDefinition& video) {
    auto name = video.preferredFileName();
    if (!name)
        name = video.name();
    return {TaskSubject::Kind::video, name.value_or(std::string()),
            SourceIdentity{SourceIdentity::Of::video, video.uuid()}};
}

TaskSubject videoVersion(const VideoVersionDefinition& version) {
    return {TaskSubject::Kind::video, version.versionName().value_or(std::string()),
            SourceIdentity{SourceIdentity::Of::videoVersion, version.uuid()}};
}

// A null object fails each cast and so ends as nullopt.
std::optional<TaskSubject> media(const CatalogObject* object) {
    const auto* version = dynamic_cast<const VersionDefinition*>(object);
    const auto* master = dynamic_cast<const MasterDefinition*>(object);
    if (version || master)
        return photo(version, master);
    // The local `video` hides the function of that name, hence the qualified call.
    if (const auto* video = dynamic_cast<const VideoMasterDefinition*>(object))
        return task_subjects::video(*video);
    if (const auto* version = dynamic_cast<const VideoVersionDefinition*>(object))
        return videoVersion(*version);
    return std::nullopt;
}

TaskSubject sourcePhoto(const SourceCatalog& source, const std::string& versionUuid,
                        const std::string& masterUuid) {
    const auto version = source.version(versionUuid);
    // A caller that knows only the version still gets the master's file name, through the
    // version's own master uuid. An explicit masterUuid is used as given.
    auto master = source.master(masterUuid.empty() && version ? version->masterUuid().value_or(std::string())
                                                              : masterUuid);
    if (version || master)
        return photo(version.get(), master.get());
    // No photo was found, so the same uuids are tried as a video's, the master uuid first when
    // there is one.
    if (const auto video = source.video(masterUuid.empty() ? versionUuid : masterUuid))
        return task_subjects::video(*video);
    if (const auto version = source.videoVersion(versionUuid))
        return videoVersion(*version);
    // Nothing matched: the caller still gets a photo subject, unnamed and without an identity.
    return {TaskSubject::Kind::photo, {}};
}

std::optional<TaskSubject> collection(const CatalogObject* object) {
    const auto* organizable = dynamic_cast<const Organizable*>(object);
    if (!organizable)
        return std::nullopt;
    TaskSubject::Kind kind = TaskSubject::Kind::album;
    // An organizable object that matches none of the casts keeps the kind album set above.
    if (dynamic_cast<const AlbumDefinition*>(object))
        kind = TaskSubject::Kind::album;
    else if (dynamic_cast<const ProjectDefinition*>(object))
        kind = TaskSubject::Kind::project;
    else if (dynamic_cast<const OrganizationFolder*>(object))
        kind = TaskSubject::Kind::folder;
    return TaskSubject{kind, organizable->name()};
}

TaskSubject file(TaskSubject::Kind kind, std::string_view path) {
    std::string name = std::filesystem::path(path).filename().string();
    // A path ending in a separator has an empty filename: "/a/Photos/" gives "Photos" through its
    // parent. The root "/" has no name either way, so the path itself is used.
    if (name.empty())
        name = std::filesystem::path(path).parent_path().filename().string();
    return {kind, name.empty() ? std::string(path) : name};
}

TaskSubject fileCopy(std::string_view path, const WrittenPhoto* photo) {
    TaskSubject subject = file(TaskSubject::Kind::fileCopy, path);
    if (photo)
        subject.identity = written_photos::identityOf(*photo);
    return subject;
}

} // namespace quor::task_subjects
