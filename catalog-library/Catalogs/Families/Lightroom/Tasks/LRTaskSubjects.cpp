// What each Lightroom task writes, as the report of its failure names it: the tasks keep the source's
// identifiers, and the source's objects give the names the user knows.

#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRCollectionCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDetectedFaceCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRImportSessionTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRKeywordCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRMasterXmpFileCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRStackCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVersionXMPComputeTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVideoVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyKeywordsTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyPreviewCreationTask.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"

namespace quor {

namespace {

TaskSubject named(TaskSubject::Kind kind, TaskSubject photo) {
    photo.kind = kind;
    return photo;
}

} // namespace

std::optional<TaskSubject> LRCollectionCreationTask::subject(const SourceCatalog&) const {
    return TaskSubject{collectionType == LRCollectionType::CollectionSet ? TaskSubject::Kind::folder
                                                                         : TaskSubject::Kind::album,
                       collectionName};
}

std::optional<TaskSubject> LRDetectedFaceCreationTask::subject(const SourceCatalog& source) const {
    const auto* inVersion = dynamic_cast<const DetectedFaceInVersion*>(detectedFace.get());
    if (!inVersion)
        return TaskSubject{TaskSubject::Kind::faces, face && face->name() ? *face->name() : std::string()};
    return named(TaskSubject::Kind::faces, task_subjects::sourcePhoto(source, inVersion->versionId()));
}

std::optional<TaskSubject> LRDeclareRootFolderTask::subject(const SourceCatalog&) const {
    return task_subjects::file(TaskSubject::Kind::folder, path);
}

std::optional<TaskSubject> LRDeclareLibraryFolderTask::subject(const SourceCatalog&) const {
    return task_subjects::file(TaskSubject::Kind::folder, pathFromRoot.value_or(std::string()));
}

std::optional<TaskSubject> LRLibraryFileCreationTask::subject(const SourceCatalog&) const {
    return TaskSubject{TaskSubject::Kind::photo, imageName.value_or(std::string())};
}

std::optional<TaskSubject> LRImportSessionCreationTask::subject(const SourceCatalog&) const {
    return TaskSubject{TaskSubject::Kind::importSession, importDate.iso8601()};
}

std::optional<TaskSubject> LRImportSessionReferenceTask::subject(const SourceCatalog& source) const {
    return task_subjects::sourcePhoto(source, {}, masterUuid);
}

std::optional<TaskSubject> LRKeywordCreationTask::subject(const SourceCatalog&) const {
    const auto& keyword = keywordNode ? keywordNode->value() : std::nullopt;
    return TaskSubject{TaskSubject::Kind::keyword,
                       keyword && keyword->name() ? *keyword->name() : std::string()};
}

std::optional<TaskSubject> LRMasterXmpFileCreationTask::subject(const SourceCatalog& source) const {
    return named(TaskSubject::Kind::sidecar, task_subjects::sourcePhoto(source, {}, masterUuid));
}

std::optional<TaskSubject> LRStackCreationTask::subject(const SourceCatalog& source) const {
    const auto versions = stackDefinition ? stackDefinition->versionUuids() : std::vector<std::string>();
    if (versions.empty())
        return TaskSubject{TaskSubject::Kind::stack, {}};
    return named(TaskSubject::Kind::stack, task_subjects::sourcePhoto(source, versions.front()));
}

std::optional<TaskSubject> LRVersionXMPComputeTask::subject(const SourceCatalog& source) const {
    return task_subjects::sourcePhoto(source, versionUuid);
}

std::optional<TaskSubject> LRVideoVirtualCopyCreationTask::subject(const SourceCatalog& source) const {
    return named(TaskSubject::Kind::video, task_subjects::sourcePhoto(source, uuid, masterUuid));
}

std::optional<TaskSubject> LRVirtualCopyCreationTask::subject(const SourceCatalog& source) const {
    return task_subjects::sourcePhoto(source, uuid, masterUuid);
}

std::optional<TaskSubject> LRVirtualCopyKeywordsCreationTask::subject(const SourceCatalog& source) const {
    return named(TaskSubject::Kind::keywords, task_subjects::sourcePhoto(source, versionUuid));
}

std::optional<TaskSubject>
LRVirtualCopyKeywordsFromIDCreationTask::subject(const SourceCatalog& source) const {
    return named(TaskSubject::Kind::keywords, task_subjects::sourcePhoto(source, versionUuid));
}

std::optional<TaskSubject> LRVirtualCopyPreviewCreationTask::subject(const SourceCatalog&) const {
    return named(TaskSubject::Kind::preview,
                 task_subjects::photo(versionDefinition.get(), masterDefinition.get()));
}

} // namespace quor
