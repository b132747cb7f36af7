/*
 * Prepares a conversion, carries its cancellation, and keeps the task lists and look-up tables
 * that the export works from. A subscription to prepare() goes through the refusals, the creator,
 * the reader and rxPrepare() in that order, and a failure at a step ends the stream with an error.
 * The later export is the creator's own stream, which receives a shared pointer to this
 * coordinator, so the object must be owned by a shared_ptr. The dates, the cancel completion and
 * the row identifiers each have their own mutex, while the task lists, albums, corrupted masters
 * and collisions are touched here without a lock.
 */
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/PhaseRunnerSupport.h"
#include "catalog-library/Catalogs/Conversion/ReaderPreparation.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "core/Base/FileDescriptor.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/FileSystem/DiskFacts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>

namespace quor {

// XMP leaves the switch for the final return, so a value outside the enumeration also answers
// "XMP". The texts are the prefixes of data store keys, so changing one changes the keys built
// from it.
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

// Compares exactly, case included: "Meta" is found and "meta" gives nothing. The list in the loop
// is written by hand, so a new category has to be added here as well as in rawValue().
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
// Passes the English text as a third argument because it holds the two %d placeholders, which the
// user of COPYING_FILES_MESSAGE fills with two integers.
std::string copyingFilesMessage() {
    return localized(
        "Converter.CopyingFiles",
        "Progress message in generic conversion indicating the writing of files with 2 parameters %d/%d.",
        "Copying files %d/%d");
}

} // namespace

// With no reader the queries object is made empty-handed, yet _source still gets one, so source()
// and emptySource() work in test doubles.
ConversionCoordinator::ConversionCoordinator()
    : PREPARING_DB_MESSAGE(preparingMessage()), WRITING_DB_MESSAGE(writingMessage()),
      POST_TASKS_MESSAGE(wrappingUpMessage()), COPYING_FILES_MESSAGE(copyingFilesMessage()),
      _sourceQueries(std::make_shared<const SourceReaderQueries>()), _source(_sourceQueries) {}

// Members are initialised in the order the class declares them: _reader comes before
// _sourceQueries, and that before _source. The queries are therefore built from the member
// _reader, already filled, and not from the parameter, which has been moved from. Reordering the
// declarations would break this.
ConversionCoordinator::ConversionCoordinator(std::shared_ptr<CatalogHelper> reader,
                                             std::shared_ptr<CatalogCreator> creator)
    : PREPARING_DB_MESSAGE(preparingMessage()), WRITING_DB_MESSAGE(writingMessage()),
      POST_TASKS_MESSAGE(wrappingUpMessage()), COPYING_FILES_MESSAGE(copyingFilesMessage()),
      _reader(std::move(reader)), _creator(std::move(creator)),
      _sourceQueries(std::make_shared<const SourceReaderQueries>(_reader)), _source(_sourceQueries) {}

// Gives the shared ownership that prepare(), exportCatalog() and readSourceOnly() rely on to
// obtain a pointer to the coordinator.
std::shared_ptr<ConversionCoordinator> ConversionCoordinator::make(std::shared_ptr<CatalogHelper> reader,
                                                                   std::shared_ptr<CatalogCreator> creator) {
    return std::make_shared<ConversionCoordinator>(std::move(reader), std::move(creator));
}

ConversionCoordinator::~ConversionCoordinator() {
    if (!_creator)
        return;
    // An exception that left a destructor would end the process, so whatever close() throws stops
    // here and is logged.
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
    // Both dates are read under one lock, so the difference is not taken while prepare() is
    // writing one of them.
    std::lock_guard lock(_stateMutex);
    if (!_startPrepareDate || !_finishPrepareDate)
        return 0.0;
    return _finishPrepareDate->timeIntervalSince(*_startPrepareDate);
}

Date ConversionCoordinator::startPrepareDate() const {
    std::lock_guard lock(_stateMutex);
    return _startPrepareDate.value_or(Date::now());
}

// Before the preparation read the source (the run writes its log header then), the reader answers.

CatalogType ConversionCoordinator::sourceCatalogType() const {
    // Without a reader the view answers even when it is unread, which keeps the test doubles from
    // dereferencing a null reader. sourceCatalogInfo() follows the same rule.
    if (_source.isRead() || !_reader)
        return _source.type();
    return _reader->getCatalogType();
}

std::optional<CatalogInfo> ConversionCoordinator::sourceCatalogInfo() const {
    if (_source.isRead() || !_reader)
        return _source.info();
    return _reader->getInfo();
}

// The album figure counts the albums registered with registerAlbum(), not those of the source
// view. Registering two corrupted masters under one key counts them once.
std::string ConversionCoordinator::readableCountSummary() const {
    // By identifier: an object the reader listed twice is read once.
    return "readable master count: " + std::to_string(_source.masterIndex().size()) +
           "\nreadable version count: " + std::to_string(_source.versionIndex().size()) +
           "\nreadable video count: " + std::to_string(_source.videoIndex().size()) +
           "\nreadable video version count: " + std::to_string(_source.videoVersionIndex().size()) +
           "\nreadable album count: " + std::to_string(_albumUuids.size()) + "\n------" +
           "\ncorrupted master count: " + std::to_string(_corruptedMasterUuids.size());
}

// ---------------------------------------------------------------- lifecycle

void ConversionCoordinator::failPreparation(const Observer<CatalogReadingProgress>& observer,
                                            std::exception_ptr error) {
    // Turns whatever the preparation threw into one CatalogError and sends it to the observer
    // once. A null `failure` marks an error that no branch recognised, including a known error
    // type with another code; such an error gets the general text further down as cannotPrepare.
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
        if (e->code() == CatalogError::Code::cannotPrepare) {
            QUOR_CATALOG_LOG(LogLevel::error, "prepare()", "Failed to prepare export for reason: {}",
                             e->payload().value_or(std::string()));
            // Already in the form subscribers expect, so the same exception is passed on, whereas
            // cannotLoad is rebuilt with an empty reason when it carries none.
            failure = error;
        } else if (e->code() == CatalogError::Code::cannotLoad) {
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

// Asks the reader for its kind because this runs before the source is read. With no reader or no
// creator there is nothing to compare, and prepare() reports the missing reader itself later.
void ConversionCoordinator::refuseUnacceptedSource() const {
    if (!_creator || !_reader)
        return;
    const CatalogType source = _reader->getCatalogType();
    const CatalogCreatorOptions& options = _creator->options();
    if (options.acceptsSourceType(source))
        return;
    throw CatalogError::cannotPrepare(fillLocalizedFormat(
        localized("ConversionCoordinator.Error.SourceNotAccepted",
                  "Reason a conversion does not start: the destination does not take catalogs of the "
                  "source's kind. Takes 2 %@ parameters: the source kind with its article, at the start "
                  "of the sentence (\"An Apple Photos\"), and the destination kind with its article (\"a "
                  "Luminar AI\").",
                  "%1$@ catalog cannot be converted into %2$@ catalog."),
        {catalog_type::withIndefiniteArticle(source, true),
         catalog_type::withIndefiniteArticle(options.catalogType)}));
}

// Concerns database creators alone: the cast fails for the others, and they pass without a look at
// the disk.
void ConversionCoordinator::refuseDiskThatLosesDatabases() const {
    if (!_creator || !dynamic_cast<const DatabaseCatalogCreator*>(_creator.get()))
        return;
    // The folder the output goes into, or the nearest one of its parents that is there already: the
    // disk it lies on is the one the catalog would be written to.
    const std::filesystem::path chosen = _creator->options().outputFolderPath;
    std::filesystem::path folder = chosen;
    std::error_code error;
    // Climbs until a folder exists: for /mnt/usb/Out/New with only /mnt/usb present it tries Out,
    // then stops at /mnt/usb. A relative path ends at the empty path, and the root is its own
    // parent, so the last test prevents an endless loop. The error_code form makes a failed
    // look-up count as "not a folder" instead of throwing.
    while (!folder.empty() && !std::filesystem::is_directory(folder, error) && folder != folder.parent_path())
        folder = folder.parent_path();
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened yields no facts about its disk, so the run is not refused on
    // that ground.
    if (!fd.isOpen())
        return;
    // A disk that loses what is written past the end of a file opened again (FAT32 as FUSE serves it):
    // SQLite grows its database and journals that way, so a catalog there comes back malformed once it
    // was reopened (and its shared-memory file cannot grow at all). The kernel's own driver keeps them.
    const DiskFacts disk = formatFactsOf(fd.get());
    if (disk.keepsDatabases())
        return;
    const CatalogCreatorOptions& options = _creator->options();
    // Names the folder that was chosen, not the parent whose disk was examined, since that is the
    // path the user will recognise.
    throw CatalogError::cannotPrepare(fillLocalizedFormat(
        localized("ConversionCoordinator.Error.DiskLosesDatabases",
                  "Reason a conversion into a catalog does not start: the disk of the chosen folder, as this "
                  "computer reads it, loses what is added to a file it reopens, so no catalog database is "
                  "whole there. Takes 3 %@ parameters: the folder chosen, the disk's format (\"FAT32\") and "
                  "the destination kind with its article (\"an Apple Photos\").",
                  "The disk of '%1$@' (%2$@) cannot keep %3$@ catalog whole: this computer loses what is "
                  "added to a file there once it was reopened. Choose a folder on a disk formatted as exFAT, "
                  "NTFS or ext4, or convert into a folder tree, which this disk holds."),
        {chosen.string(), disk.formatName, catalog_type::withIndefiniteArticle(options.catalogType)}));
}

// The null test comes first, so a coordinator without a reader answers false before
// shared_from_this() is called. Neither the refusals nor loadOnce() run here, and isPrepared()
// keeps its value.
bool ConversionCoordinator::readSourceOnly() {
    return _reader && rxPrepare(_reader, shared_from_this(), Observer<CatalogReadingProgress>());
}

// The flags and the start date are set at the call, not at the subscription. A cancel() that
// arrives between the two therefore stays pending and is seen by the read.
Observable<CatalogReadingProgress> ConversionCoordinator::prepare() {
    _isCancelled = false;
    _isPrepared = false;
    {
        std::lock_guard lock(_stateMutex);
        _startPrepareDate = Date::now();
    }
    // The stream holds the coordinator weakly, so an unused stream does not keep it alive. Locking
    // inside the lambda then keeps it alive for the length of the preparation; if it is already
    // gone, the subscriber gets the "not prepared" error.
    std::weak_ptr<ConversionCoordinator> weakSelf = weak_from_this();
    return Observable<CatalogReadingProgress>::create(
        [weakSelf](const Observer<CatalogReadingProgress>& observer) {
            auto self = weakSelf.lock();
            if (self) {
                // Lowered again for each subscription, so a second one that fails does not leave
                // the success of the first standing.
                self->_isPrepared = false;
                try {
                    // Refused before the creator makes anything, so a refusal leaves the destination
                    // as it was.
                    self->refuseUnacceptedSource();
                    self->refuseDiskThatLosesDatabases();
                    // The creator goes before the reader, so when it throws, the source is not
                    // loaded. A missing creator is accepted, a missing reader is not.
                    if (self->_creator)
                        self->_creator->prepare();
                    if (self->_reader)
                        self->_reader->loadOnce(CatalogLoadingHint::standard);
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
            // Cleared just before the read so that, afterwards, a raised flag means a cancellation
            // was honoured during this read. Either rxPrepare() consumed the request itself or the
            // branch below ends it, and both pass through clearCancellation().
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
                // A cancellation and an unreadable source both reach the observer as
                // cannotPrepare; the error chosen above survives only as the end of this text.
                const std::string text =
                    "Failed to prepare export because of error " + phase_runner::localizedDescription(error);
                QUOR_CATALOG_LOG(LogLevel::error, "prepare()", "{}", text);
                self->_isPrepared = false;
                observer.onError(std::make_exception_ptr(CatalogError::cannotPrepare(text)));
                return Disposable::empty();
            }
            // State and finish date are set before onCompleted(), so a subscriber that reacts to
            // completion already finds isPrepared() true and a duration to read.
            self->_isPrepared = true;
            {
                std::lock_guard lock(self->_stateMutex);
                self->_finishPrepareDate = Date::now();
            }
            observer.onCompleted();
            return Disposable::empty();
        });
}

// Needs a creator: the pointer is used unchecked, so the default-constructed test double must
// override this instead of calling it.
Observable<CatalogCreationState>
ConversionCoordinator::exportCatalog(CatalogCreatorCompletionHandler completionHandler) {
    return _creator->exportWithCoordinator(shared_from_this(), std::move(completionHandler));
}

void ConversionCoordinator::cancel(std::function<void()> completion) {
    QUOR_CATALOG_LOG(LogLevel::debug, "cancel(completion:)", "cancel was called");
    requestCancellation(std::move(completion));
}

// The completion is stored before the flag goes up. In the reverse order a worker could see the
// flag and call clearCancellation() at once, running the earlier completion and missing this one.
// An empty completion is replaced by one that does nothing.
void ConversionCoordinator::requestCancellation(std::function<void()> completion) {
    {
        std::lock_guard lock(_cancelMutex);
        _cancelCompletionHandler = completion ? std::move(completion) : [] {};
    }
    _isCancelled = true;
}

// Taking the handler and leaving an empty one in its place under the lock makes the completion run
// once, even when two threads end the run together. The honoured flag is raised before the handler
// runs, and whether or not a request was pending.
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
    // Pre-tasks that go to the front of a list end up in reverse order of filing: A then B, ahead
    // of core task C, gives B, A, C. Whether a task is concurrent matters for pre-tasks alone; a
    // concurrent task filed as a core task is treated like any other.
    if (!task)
        return;
    switch (type) {
    case CoordinatorTaskType::preTask:
        if (auto* concurrent = task->asConcurrent()) {
            // Builds a shared_ptr that shares ownership of the task but points at its concurrent
            // side; the file lists do the same with the file-based side. The raw pointer was taken
            // before the move and stays valid because the task itself does not move.
            _concurrentPreTasks.emplace_back(std::move(task), concurrent);
            // Kept in step with the list above, one entry per concurrent pre-task: with three core
            // tasks filed so far, the entry is 3.
            _preTaskCorePositions.push_back(_coreTasks.size());
        } else if (auto* file = task->asFileBased())
            _fileTasks.emplace(_fileTasks.begin(), std::move(task), file);
        else
            _coreTasks.insert(_coreTasks.begin(), std::move(task));
        break;
    case CoordinatorTaskType::coreTask:
        if (auto* file = task->asFileBased())
            _fileTasks.emplace_back(std::move(task), file);
        else
            _coreTasks.push_back(std::move(task));
        break;
    // Post tasks are not asked what they are, so a file-based one stays in this list and does not
    // join _fileTasks.
    case CoordinatorTaskType::postTask:
        _postTasks.push_back(std::move(task));
        break;
    case CoordinatorTaskType::postFileTask:
        _postFileTasks.push_back(std::move(task));
        break;
    }
}

// When called twice, the later task leads. A null task is ignored, as in add().
void ConversionCoordinator::addFirstAfterFiles(CoordinatorTaskPtr task) {
    if (task)
        _postFileTasks.insert(_postFileTasks.begin(), std::move(task));
}

// ---------------------------------------------------------------- registries

namespace {

// A missing key gives a default value, here a null pointer. Using find() instead of the index
// operator leaves the map unchanged, which lets lookups run side by side without a lock while
// nothing writes.
template <class Map>
typename Map::mapped_type lookUp(const Map& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

} // namespace

void ConversionCoordinator::registerRowId(const std::string& uuid, std::int64_t rowId) {
    std::unique_lock lock(_rowIdsMutex);
    _rowIds.insert_or_assign(uuid, rowId);
}

// try_emplace() stores the row when the identifier is new and otherwise leaves the entry alone for
// the swap below. Exchanging 7 and then 9 under one identifier answers nothing, then 7, and leaves
// 9 registered.
std::optional<std::int64_t> ConversionCoordinator::exchangeRowId(const std::string& uuid,
                                                                 std::int64_t rowId) {
    std::unique_lock lock(_rowIdsMutex);
    const auto [at, made] = _rowIds.try_emplace(uuid, rowId);
    if (made)
        return std::nullopt;
    return std::exchange(at->second, rowId);
}

// Readers share the lock and get a copy of the number, so the answer stays valid after another
// thread replaces the row.
std::optional<std::int64_t> ConversionCoordinator::rowId(const std::string& uuid) const {
    std::shared_lock lock(_rowIdsMutex);
    const auto found = _rowIds.find(uuid);
    if (found == _rowIds.end())
        return std::nullopt;
    return found->second;
}

// Removes the current row without bringing back one it had replaced. An unknown identifier is no
// error.
void ConversionCoordinator::forgetRowId(const std::string& uuid) {
    std::unique_lock lock(_rowIdsMutex);
    _rowIds.erase(uuid);
}

// Reading the identifier in the same statement is sound: std::move is a mere cast, and the pointer
// is emptied only by the assignment, after the key was computed. A later album with the same
// identifier replaces the earlier one.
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
// When a key is given, the master is filed under it and not under its own identifier, so
// registeredCorruptedMaster() has to be asked with that key.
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
// Answers an optional instead of using lookUp(), so that "no collision" differs from an empty
// path.
std::optional<std::filesystem::path> ConversionCoordinator::collision(const std::string& key) const {
    auto it = _collisions.find(key);
    if (it == _collisions.end())
        return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------- data store

std::string ConversionCoordinator::dataKey(ConversionCoordinatorCategory category, const std::string& id) {
    // Category Meta with "42" gives "Meta-42", the same key as the overload below gives for the
    // text "Meta". Both forms share one store, so a name reached both ways must hold one value
    // type.
    return std::string(conversion_coordinator_category::rawValue(category)) + "-" + id;
}

// The parts are joined without escaping: "a-b" with "c" and "a" with "b-c" both give "a-b-c". Keys
// stay distinct as long as the categories hold no dash.
std::string ConversionCoordinator::dataKey(const std::string& category, const std::string& id) {
    return category + "-" + id;
}

// ---------------------------------------------------------------- supported conversions

std::optional<std::vector<CatalogType>> supportedDestinationTypes(CatalogType source) {
    return catalog_families::of(source).destinations;
}

// Kinds are compared by raw value. The same kind is turned down before the table is consulted, and
// a source with no destination list, or an empty one, also answers false.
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
