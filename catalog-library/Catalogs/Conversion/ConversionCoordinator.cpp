#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/PhaseRunnerSupport.h"
#include "catalog-library/Catalogs/Conversion/ReaderPreparation.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Catalogs/ReaderBase/ThumbnailHelper.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"

#include <algorithm>

namespace quor {

std::string_view conversion_coordinator_category::rawValue(ConversionCoordinatorCategory category) {
    switch (category) {
    case ConversionCoordinatorCategory::Meta:
        return "Meta";
    case ConversionCoordinatorCategory::Genealogy:
        return "Genealogy";
    case ConversionCoordinatorCategory::XMP:
        break;
    }
    return "XMP";
}

std::optional<ConversionCoordinatorCategory>
conversion_coordinator_category::fromRawValue(std::string_view rawValue) {
    for (auto category : {ConversionCoordinatorCategory::Meta, ConversionCoordinatorCategory::Genealogy,
                          ConversionCoordinatorCategory::XMP}) {
        if (conversion_coordinator_category::rawValue(category) == rawValue)
            return category;
    }
    return std::nullopt;
}

namespace {

std::string preparingMessage() {
    return localized(
        "Converter.PreparingDB",
        "Progress message in generic conversion indicating that the database is being prepared.");
}
std::string writingMessage() {
    return localized(
        "Converter.WritingDB",
        "Progress message in generic conversion indicating that the database is being written to disk.");
}
std::string wrappingUpMessage() {
    return localized(
        "Converter.WrappingUpDB",
        "Progress message in generic conversion indicating that the database is being wrapped up.");
}
std::string copyingFilesMessage() {
    return localized(
        "Converter.CopyingFiles",
        "Progress message in generic conversion indicating the writing of files with 2 parameters %d/%d.",
        "Copying files %d/%d");
}

} // namespace

ConversionCoordinator::ConversionCoordinator()
    : PREPARING_DB_MESSAGE(preparingMessage()), WRITING_DB_MESSAGE(writingMessage()),
      POST_TASKS_MESSAGE(wrappingUpMessage()), COPYING_FILES_MESSAGE(copyingFilesMessage()) {}

ConversionCoordinator::ConversionCoordinator(std::shared_ptr<CatalogHelper> reader,
                                             std::shared_ptr<CatalogCreator> creator)
    : PREPARING_DB_MESSAGE(preparingMessage()), WRITING_DB_MESSAGE(writingMessage()),
      POST_TASKS_MESSAGE(wrappingUpMessage()), COPYING_FILES_MESSAGE(copyingFilesMessage()),
      _reader(std::move(reader)), _creator(std::move(creator)) {}

std::shared_ptr<ConversionCoordinator> ConversionCoordinator::make(std::shared_ptr<CatalogHelper> reader,
                                                                   std::shared_ptr<CatalogCreator> creator) {
    return std::make_shared<ConversionCoordinator>(std::move(reader), std::move(creator));
}

ConversionCoordinator::~ConversionCoordinator() {
    if (!_creator)
        return;
    try {
        _creator->close();
    } catch (...) {
        QUOR_CATALOG_LOG(LogLevel::severe, "deinit",
                         "An unexpected error was returned when closing the conversion: {}",
                         phase_runner::localizedDescription(std::current_exception()));
    }
}

// ---------------------------------------------------------------- state

double ConversionCoordinator::prepareDuration() const {
    std::lock_guard lock(_stateMutex);
    if (!_startPrepareDate || !_finishPrepareDate)
        return 0.0;
    return _finishPrepareDate->timeIntervalSince(*_startPrepareDate);
}

Date ConversionCoordinator::startPrepareDate() const {
    std::lock_guard lock(_stateMutex);
    return _startPrepareDate.value_or(Date::now());
}

CatalogType ConversionCoordinator::sourceCatalogType() const {
    return _reader ? _reader->getCatalogType() : CatalogType::Unknown;
}

std::optional<CatalogInfo> ConversionCoordinator::sourceCatalogInfo() const {
    if (!_reader)
        return std::nullopt;
    return _reader->getInfo();
}

CatalogHelperConfiguration ConversionCoordinator::readerConfiguration() const {
    return _reader ? _reader->configuration() : CatalogHelperConfiguration{};
}

std::string ConversionCoordinator::sourceCatalogTypeName() const {
    if (auto info = sourceCatalogInfo())
        return catalog_type::description(info->type);
    return localized("CatalogType.Unknown", "Name of the .Unknown CatalogType", "Unknown.Catalog");
}

std::string ConversionCoordinator::readableCountSummary() const {
    return "readable master count: " + std::to_string(_masterPhotoUuids.size()) +
           "\nreadable version count: " + std::to_string(_versionPhotoUuids.size()) +
           "\nreadable video count: " + std::to_string(_masterVideoUuids.size()) +
           "\nreadable video version count: " + std::to_string(_versionVideoUuids.size()) +
           "\nreadable album count: " + std::to_string(_albumUuids.size()) + "\n------" +
           "\ncorrupted master count: " + std::to_string(_corruptedMasterUuids.size());
}

// ---------------------------------------------------------------- lifecycle

void ConversionCoordinator::failPreparation(const Observer<CatalogReadingProgress>& observer,
                                            std::exception_ptr error) {
    _isPrepared = false;
    std::exception_ptr failure;
    if (const auto e = errorAs<CatalogCreatorError>(error)) {
        if (e->code() == CatalogCreatorError::Code::cannotInitialize ||
            e->code() == CatalogCreatorError::Code::cannotCreateDestination) {
            QUOR_CATALOG_LOG(LogLevel::error, "prepare()", "Failed to prepare export for reason: {}",
                             e->reason());
            failure = std::make_exception_ptr(CatalogError::cannotPrepare(e->reason()));
        }
    } else if (const auto e = errorAs<CatalogError>(error)) {
        if (e->code() == CatalogError::Code::cannotLoad) {
            const std::string reason = e->payload().value_or(std::string());
            QUOR_CATALOG_LOG(LogLevel::error, "prepare()", "Failed to prepare export for reason: {}", reason);
            failure = std::make_exception_ptr(CatalogError::cannotLoad(reason));
        }
    }
    if (!failure) {
        const std::string text =
            "Failed to prepare export because of error " + phase_runner::localizedDescription(error);
        QUOR_CATALOG_LOG(LogLevel::error, "prepare()", "{}", text);
        failure = std::make_exception_ptr(CatalogError::cannotPrepare(text));
    }
    observer.onError(failure);
}

Observable<CatalogReadingProgress> ConversionCoordinator::prepare() {
    _isCancelled = false;
    _isPrepared = false;
    {
        std::lock_guard lock(_stateMutex);
        _startPrepareDate = Date::now();
    }
    std::weak_ptr<ConversionCoordinator> weakSelf = weak_from_this();
    return Observable<CatalogReadingProgress>::create(
        [weakSelf](const Observer<CatalogReadingProgress>& observer) {
            auto self = weakSelf.lock();
            if (self) {
                self->_isPrepared = false;
                try {
                    if (self->_creator)
                        self->_creator->prepare();
                    if (self->_reader)
                        self->_reader->Load(CatalogLoadingHint::standard);
                } catch (...) {
                    self->failPreparation(observer, std::current_exception());
                    return Disposable::empty();
                }
            }
            if (!self || !self->_reader) {
                observer.onError(std::make_exception_ptr(CatalogError::cannotPrepare(
                    "Failed to prepare export because of an unexpected error: not prepared")));
                return Disposable::empty();
            }
            self->_cancellationHonoured = false;
            const bool prepared = rxPrepare(self->_reader, self, observer);
            if (!prepared) {
                // A read that stopped on the flag leaves the request pending: it ends here.
                if (self->isCancelled())
                    self->clearCancellation();
                // The reader's preparation logs its own failure and answers false; a cancellation it honoured
                // is told apart so the screen learns why.
                std::exception_ptr error =
                    self->_cancellationHonoured.load()
                        ? std::make_exception_ptr(
                              CoreError::operationCancelledByUser("Preparation was cancelled"))
                        : std::make_exception_ptr(
                              CatalogError::cannotPrepare("the source catalog could not be read"));
                const std::string text =
                    "Failed to prepare export because of error " + phase_runner::localizedDescription(error);
                QUOR_CATALOG_LOG(LogLevel::error, "prepare()", "{}", text);
                self->_isPrepared = false;
                observer.onError(std::make_exception_ptr(CatalogError::cannotPrepare(text)));
                return Disposable::empty();
            }
            self->_isPrepared = true;
            {
                std::lock_guard lock(self->_stateMutex);
                self->_finishPrepareDate = Date::now();
            }
            observer.onCompleted();
            return Disposable::empty();
        });
}

Observable<CatalogCreationState>
ConversionCoordinator::exportCatalog(CatalogCreatorCompletionHandler completionHandler) {
    return _creator->exportWithCoordinator(shared_from_this(), std::move(completionHandler));
}

void ConversionCoordinator::cancel(std::function<void()> completion) {
    QUOR_CATALOG_LOG(LogLevel::debug, "cancel(completion:)", "cancel was called");
    requestCancellation(std::move(completion));
}

void ConversionCoordinator::requestCancellation(std::function<void()> completion) {
    {
        std::lock_guard lock(_cancelMutex);
        _cancelCompletionHandler = completion ? std::move(completion) : [] {};
    }
    _isCancelled = true;
}

void ConversionCoordinator::clearCancellation() {
    std::function<void()> handler;
    {
        std::lock_guard lock(_cancelMutex);
        handler = std::move(_cancelCompletionHandler);
        _cancelCompletionHandler = [] {};
        _isCancelled = false;
    }
    _cancellationHonoured = true;
    // Outside the lock: the handler may ask the coordinator again.
    if (handler)
        handler();
}

bool ConversionCoordinator::consumeCancellationRequest() {
    if (!_isCancelled.load())
        return false;
    clearCancellation();
    return true;
}

// ---------------------------------------------------------------- task filing

void ConversionCoordinator::add(CoordinatorTaskPtr task, CoordinatorTaskType type) {
    if (!task)
        return;
    switch (type) {
    case CoordinatorTaskType::preTask:
        if (auto concurrent = std::dynamic_pointer_cast<ConcurrentCoordinatorTask>(task))
            _concurrentPreTasks.push_back(std::move(concurrent));
        else if (auto file = std::dynamic_pointer_cast<FileBasedCoordinatorTask>(task))
            _fileTasks.insert(_fileTasks.begin(), std::move(file));
        else
            _coreTasks.insert(_coreTasks.begin(), std::move(task));
        break;
    case CoordinatorTaskType::coreTask:
        if (auto file = std::dynamic_pointer_cast<FileBasedCoordinatorTask>(task))
            _fileTasks.push_back(std::move(file));
        else
            _coreTasks.push_back(std::move(task));
        break;
    case CoordinatorTaskType::postTask:
        _postTasks.push_back(std::move(task));
        break;
    case CoordinatorTaskType::postFileTask:
        _postFileTasks.push_back(std::move(task));
        break;
    }
}

// ---------------------------------------------------------------- registries

namespace {

template <class Map>
typename Map::mapped_type lookUp(const Map& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

} // namespace

void ConversionCoordinator::registerUuid(std::any value, const std::optional<std::string>& key) {
    if (key)
        _uuids[*key] = std::move(value);
}

std::optional<std::any> ConversionCoordinator::registeredValue(const std::optional<std::string>& uuid) const {
    if (!uuid)
        return std::nullopt;
    auto it = _uuids.find(*uuid);
    if (it == _uuids.end())
        return std::nullopt;
    return it->second;
}

void ConversionCoordinator::registerMaster(std::shared_ptr<MasterDefinition> master,
                                           const std::optional<std::string>& key) {
    if (master)
        _masterPhotoUuids[key.value_or(master->uuid())] = std::move(master);
}
std::shared_ptr<MasterDefinition> ConversionCoordinator::registeredMaster(const std::string& uuid) const {
    return lookUp(_masterPhotoUuids, uuid);
}
void ConversionCoordinator::registerVersion(std::shared_ptr<VersionDefinition> version,
                                            const std::optional<std::string>& key) {
    if (version)
        _versionPhotoUuids[key.value_or(version->uuid())] = std::move(version);
}
std::shared_ptr<VersionDefinition> ConversionCoordinator::registeredVersion(const std::string& uuid) const {
    return lookUp(_versionPhotoUuids, uuid);
}
void ConversionCoordinator::registerVideoMaster(std::shared_ptr<VideoMasterDefinition> video) {
    if (video)
        _masterVideoUuids[video->uuid()] = std::move(video);
}
std::shared_ptr<VideoMasterDefinition>
ConversionCoordinator::registeredVideoMaster(const std::string& uuid) const {
    return lookUp(_masterVideoUuids, uuid);
}
void ConversionCoordinator::registerVideoVersion(std::shared_ptr<VideoVersionDefinition> videoVersion) {
    if (videoVersion)
        _versionVideoUuids[videoVersion->uuid()] = std::move(videoVersion);
}
std::shared_ptr<VideoVersionDefinition>
ConversionCoordinator::registeredVideoVersion(const std::string& uuid) const {
    return lookUp(_versionVideoUuids, uuid);
}
void ConversionCoordinator::registerAlbum(std::shared_ptr<AlbumDefinition> album) {
    if (album)
        _albumUuids[album->uuid()] = std::move(album);
}
std::shared_ptr<AlbumDefinition> ConversionCoordinator::registeredAlbum(const std::string& uuid) const {
    return lookUp(_albumUuids, uuid);
}
void ConversionCoordinator::registerAlbumSet(std::shared_ptr<Organizable> albumSet) {
    if (albumSet)
        _albumSetsUuids[albumSet->uuid()] = std::move(albumSet);
}
std::shared_ptr<Organizable> ConversionCoordinator::registeredAlbumSet(const std::string& uuid) const {
    return lookUp(_albumSetsUuids, uuid);
}
void ConversionCoordinator::registerCorruptedMaster(std::shared_ptr<MasterDefinition> master,
                                                    const std::optional<std::string>& key) {
    if (master)
        _corruptedMasterUuids[key.value_or(master->uuid())] = std::move(master);
}
std::shared_ptr<MasterDefinition>
ConversionCoordinator::registeredCorruptedMaster(const std::string& uuid) const {
    return lookUp(_corruptedMasterUuids, uuid);
}
void ConversionCoordinator::registerCollision(std::filesystem::path path, const std::string& key) {
    _collisions[key] = std::move(path);
}
std::optional<std::filesystem::path> ConversionCoordinator::collision(const std::string& key) const {
    auto it = _collisions.find(key);
    if (it == _collisions.end())
        return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------- data store

std::string ConversionCoordinator::dataKey(ConversionCoordinatorCategory category, const std::string& id) {
    return std::string(conversion_coordinator_category::rawValue(category)) + "-" + id;
}

std::string ConversionCoordinator::dataKey(const std::string& category, const std::string& id) {
    return category + "-" + id;
}

// ---------------------------------------------------------------- reader queries

namespace {

template <class Capability>
std::shared_ptr<Capability> as(const std::shared_ptr<CatalogHelper>& reader) {
    return std::dynamic_pointer_cast<Capability>(reader);
}

// The longest root that holds the path.
std::optional<std::string> rootHolding(const std::optional<std::vector<std::string>>& roots,
                                       const std::string& path) {
    if (!roots)
        return std::nullopt;
    std::optional<std::string> best;
    for (const auto& root : *roots) {
        if (isPathInsideFolder(path, root) && (!best || root.size() > best->size()))
            best = root;
    }
    return best;
}

} // namespace

std::optional<HasImportSessions::ImportSessions> ConversionCoordinator::importSessions() {
    if (auto r = as<HasImportSessions>(_reader))
        return r->importSessions();
    return std::nullopt;
}

std::optional<HasMasters::Masters>
ConversionCoordinator::mastersInImportSession(const ImportSessionDefinition* session) {
    if (auto r = as<HasImportSessions>(_reader))
        return r->mastersInImportSession(session);
    return std::nullopt;
}

std::optional<HasMasters::Masters> ConversionCoordinator::masters() {
    if (auto r = as<HasMasters>(_reader))
        return r->masters(nullptr);
    return std::nullopt;
}

std::shared_ptr<MasterDefinition> ConversionCoordinator::master(const std::string& uuid) {
    if (auto r = as<HasMasters>(_reader))
        return r->master(uuid);
    return nullptr;
}

std::optional<std::vector<std::string>> ConversionCoordinator::masterRootFolders() {
    if (auto r = as<HasMasters>(_reader))
        return r->masterRootFolderPaths();
    return std::nullopt;
}

std::optional<std::string> ConversionCoordinator::masterRootFolder(const std::string& path) {
    return rootHolding(masterRootFolders(), path);
}

std::optional<std::vector<std::string>> ConversionCoordinator::masterPaths(const std::string& folderPath) {
    if (auto r = as<HasMasters>(_reader))
        return r->masterPaths(folderPath);
    return std::nullopt;
}

std::optional<HasVersions::Versions> ConversionCoordinator::versions() {
    if (auto r = as<HasVersions>(_reader))
        return r->versions(nullptr);
    return std::nullopt;
}

std::optional<HasVersions::Versions> ConversionCoordinator::versions(const MasterDefinition& master) {
    if (auto r = as<HasVersions>(_reader))
        return r->versions(master);
    return std::nullopt;
}

std::optional<std::vector<std::string>> ConversionCoordinator::versionUuids(const MasterDefinition& master) {
    if (auto r = as<HasVersions>(_reader))
        return r->versionUuids(master);
    return std::nullopt;
}

std::optional<HasVideos::Videos> ConversionCoordinator::videos() {
    if (auto r = as<HasVideos>(_reader))
        return r->videos(nullptr);
    return std::nullopt;
}

std::optional<std::vector<std::string>> ConversionCoordinator::videoRootFolders() {
    if (auto r = as<HasVideos>(_reader))
        return r->videoRootFolderPaths();
    return std::nullopt;
}

std::optional<std::string> ConversionCoordinator::videoRootFolder(const std::string& path) {
    return rootHolding(videoRootFolders(), path);
}

std::optional<std::vector<std::string>> ConversionCoordinator::videoPaths(const std::string& folderPath) {
    if (auto r = as<HasVideos>(_reader))
        return r->videoPaths(folderPath);
    return std::nullopt;
}

std::optional<HasVideoVersions::VideoVersions> ConversionCoordinator::videoVersions() {
    if (auto r = as<HasVideoVersions>(_reader))
        return r->videoVersions(nullptr);
    return std::nullopt;
}

std::optional<HasVideoVersions::VideoVersions>
ConversionCoordinator::videoVersions(const VideoMasterDefinition& video) {
    if (auto r = as<HasVideoVersions>(_reader))
        return r->videoVersions(video);
    return std::nullopt;
}

std::optional<HasStacks::Stacks> ConversionCoordinator::stacks() {
    if (auto r = as<HasStacks>(_reader))
        return r->stacks();
    return std::nullopt;
}

std::optional<std::set<std::string>> ConversionCoordinator::albumIds() {
    if (auto r = as<HasAlbums>(_reader))
        return r->albumIds();
    return std::nullopt;
}

std::shared_ptr<AlbumDefinition> ConversionCoordinator::album(const std::string& albumId) {
    if (auto r = as<HasAlbums>(_reader))
        return r->album(albumId);
    return nullptr;
}

std::optional<bool> ConversionCoordinator::isTopLevelAlbum(const std::string& albumId) {
    if (auto r = as<HasAlbums>(_reader))
        return r->isRootAlbum(albumId);
    return std::nullopt;
}

std::optional<std::vector<std::string>> ConversionCoordinator::projectIds() {
    auto r = as<HasProjects>(_reader);
    if (!r)
        return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& project : r->projects())
        ids.push_back(project->uuid());
    return ids;
}

std::shared_ptr<ProjectDefinition> ConversionCoordinator::project(const std::string& projectId) {
    // Asked once per project (isTopLevelProject too) while tasks are built: the reader's projects are
    // read once and indexed, not scanned for every question. The first of equal identifiers wins,
    // as the scan answered.
    std::call_once(_projectsRead, [this] {
        if (auto r = as<HasProjects>(_reader)) {
            for (auto& project : r->projects()) {
                if (project)
                    _projectsById.emplace(project->uuid(), project);
            }
        }
    });
    auto it = _projectsById.find(projectId);
    return it == _projectsById.end() ? nullptr : it->second;
}

std::shared_ptr<AlbumDefinition> ConversionCoordinator::projectAlbum(const std::string& projectId) {
    if (auto r = as<HasProjects>(_reader))
        return r->projectAlbum(projectId);
    return nullptr;
}

std::optional<bool> ConversionCoordinator::isTopLevelProject(const std::string& projectId) {
    if (auto found = project(projectId))
        return !found->parentUuid().has_value();
    return std::nullopt;
}

std::vector<std::string> ConversionCoordinator::organizationFolderIds() {
    if (auto r = as<HasOrganizationFolders>(_reader))
        return r->folderIds();
    return {};
}

std::shared_ptr<OrganizationFolder> ConversionCoordinator::organizationFolder(const std::string& folderId) {
    if (auto r = as<HasOrganizationFolders>(_reader))
        return r->folder(folderId);
    return nullptr;
}

std::optional<bool> ConversionCoordinator::isTopLevelFolder(const std::string& folderId) {
    if (auto found = organizationFolder(folderId))
        return !found->parentUuid().has_value();
    return std::nullopt;
}

std::shared_ptr<CatalogKeywordTreeNode> ConversionCoordinator::keywordTree(CatalogEntityGenerator& generator,
                                                                           bool createIfUnsupported) {
    std::shared_ptr<CatalogKeywordTreeNode> root;
    if (auto r = as<HasKeywords>(_reader)) {
        if (auto manager = r->keywordManager())
            root = manager->keywordTree(true);
    }
    if (!root && createIfUnsupported)
        root = std::make_shared<CatalogKeywordTreeNode>();
    if (root)
        numberKeywordTree(*root, -1, generator);
    return root;
}

std::optional<std::vector<CatalogKeyword>> ConversionCoordinator::keywords(const PhotoDefinition& photo) {
    if (auto r = as<HasKeywords>(_reader))
        return r->keywords(photo);
    return std::nullopt;
}

std::optional<CatalogKeyword> ConversionCoordinator::keyword(const std::string& uuid) {
    if (auto r = as<HasKeywords>(_reader)) {
        if (auto manager = r->keywordManager()) {
            const auto& byUuid = manager->keywordsUUIDMap();
            if (const auto found = byUuid.find(uuid); found != byUuid.end())
                return found->second;
        }
    }
    return std::nullopt;
}

bool ConversionCoordinator::supportsPreviews() const {
    return as<HasPreviews>(_reader) != nullptr;
}

VersionPreviewMaster ConversionCoordinator::previewBasedMaster(const VersionDefinition& version,
                                                               const MasterDefinition& master,
                                                               PreviewQuality minimumQuality,
                                                               const std::string& suffix,
                                                               bool applySuffixToVersionName) {
    if (auto r = as<HasPreviews>(_reader))
        return r->versionPreviewMaster(version, master, minimumQuality, suffix, applySuffixToVersionName);
    return {};
}

bool ConversionCoordinator::supportsFaces() const {
    return as<HasFaces>(_reader) != nullptr;
}

std::optional<HasFaces::Faces> ConversionCoordinator::faces() {
    if (auto r = as<HasFaces>(_reader)) {
        try {
            return r->faces();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<DetectedFaces> ConversionCoordinator::detectedFaces(const FaceDefinition& face) {
    if (auto r = as<HasFaces>(_reader))
        return r->detectedFaces(face);
    return std::nullopt;
}

bool ConversionCoordinator::hasDetectedFaces(const VersionDefinition& version) {
    if (auto r = as<HasFacesInVersions>(_reader))
        return r->hasDetectedFacesInVersion(version);
    if (auto r = as<HasFacesInMasters>(_reader))
        return r->hasDetectedFacesInMasterWithId(version.masterUuid().value_or(std::string()));
    return false;
}

DetectedFaces ConversionCoordinator::detectedFaces(const VersionDefinition& version) {
    if (auto r = as<HasFacesInVersions>(_reader))
        return r->detectedFacesInVersion(version);
    if (auto r = as<HasFacesInMasters>(_reader))
        return r->detectedFacesInMasterWithId(version.masterUuid().value_or(std::string()));
    throw CatalogError::cannotAccessDetectedFaces("This catalog does not support faces");
}

std::optional<std::vector<std::string>>
ConversionCoordinator::detectedFaceUuids(const VersionDefinition& version) {
    try {
        if (auto r = as<HasFacesInVersions>(_reader))
            return r->detectedFaceUuidsInVersion(version);
        if (auto r = as<HasFacesInMasters>(_reader))
            return r->detectedFaceUuidsInMasterWithId(version.masterUuid().value_or(std::string()));
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::vector<std::string> ConversionCoordinator::faceNames(const VersionDefinition& version) {
    const auto r = as<HasFaces>(_reader);
    if (!r)
        return {};
    std::vector<std::string> names;
    try {
        for (const auto& detected : detectedFaces(version)) {
            const auto faceUuid = detected ? detected->faceUuid() : std::nullopt;
            if (!faceUuid)
                continue;
            const auto person = r->face(*faceUuid);
            if (const auto name = person ? person->name() : std::nullopt)
                names.push_back(*name);
        }
    } catch (const std::exception&) {
        return {};
    }
    return names;
}

std::optional<VersionThumbnail> ConversionCoordinator::thumbnail(const VersionDefinition& version) {
    ThumbnailHelper helper;
    try {
        return helper.fastThumbnail(version, _reader, ThumbnailsSize::mini, ThumbnailsSize::huge);
    } catch (const std::exception&) {
    }
    // No preview: the master file itself, between 256 and 2048 pixels, as stored.
    try {
        if (const auto masterPath = version.masterPath())
            return helper.thumbnailFromFile(*masterPath, 256, 2048, Rotation90::noRotation);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::shared_ptr<OrganizablePathResolver> ConversionCoordinator::pathResolver() const {
    return std::dynamic_pointer_cast<OrganizablePathResolver>(_reader);
}

// ---------------------------------------------------------------- supported conversions

std::optional<std::vector<CatalogType>> supportedDestinationTypes(CatalogType source) {
    return catalog_families::of(source).destinations;
}

bool isSupportedConversion(CatalogType source, CatalogType destination) {
    if (catalog_type::rawValue(source) == catalog_type::rawValue(destination))
        return false;
    auto destinations = supportedDestinationTypes(source);
    if (!destinations)
        return false;
    return std::any_of(destinations->begin(), destinations->end(), [&](CatalogType type) {
        return catalog_type::rawValue(type) == catalog_type::rawValue(destination);
    });
}

} // namespace quor
