#pragma once

// The driver of one conversion. The conversion screen makes one coordinator per run from the source
// reader and the destination creator, subscribes to prepare(), then to exportCatalog(), and may
// cancel() at any moment from another thread. Between those calls the coordinator is the hub of the
// run: it keeps the view of the source the preparation read (source(), SourceCatalog.h), the creator's
// task lists (filed with add()), a keyed data store for tasks handing values to later tasks, the row
// identifiers a writer gives the source's objects, and the cancellation flag. Its
// runAllTasks() overloads run a creator's task lists in phases (pre-tasks at most 5 at a time,
// database core and post tasks in chunks of some 100,000 rows, one transaction each, file tasks,
// post-file tasks), publishing a state before every task and turning failed tasks into issues.
//
// The protected default constructor (no reader, no creator) stays for test doubles of the
// preparation.

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Base/Date.h"
#include "core/Cancellation/HasCancellation.h"
#include "core/Reactive/Observable.h"
#include "platform/Dispatch/Dispatch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace quor {

class CatalogCreatorResult;

// The kinds of values kept in the data store.
enum class ConversionCoordinatorCategory { Meta, Genealogy, XMP };

namespace conversion_coordinator_category {
std::string_view rawValue(ConversionCoordinatorCategory category); // "Meta", "Genealogy", "XMP"
std::optional<ConversionCoordinatorCategory> fromRawValue(std::string_view rawValue);
} // namespace conversion_coordinator_category

// The key of one value in the coordinator's data store: its name and, by its type parameter, the
// type of the value. Make each key once (a constant of the writer, or ConversionCoordinator::dataKey
// of a category and an identifier) and use it for the writes and the reads.
template <class T>
class CoordinatorDataKey {
public:
    explicit CoordinatorDataKey(std::string name) : _name(std::move(name)) {}
    const std::string& name() const { return _name; }

private:
    std::string _name;
};

class ConversionCoordinator : public HasCancellation,
                              public std::enable_shared_from_this<ConversionCoordinator> {
public:
    // At most this many pre-tasks run at once.
    static constexpr std::size_t MAXIMUM_CONCURRENT_TASKS = 5;
    // Database phases commit once a chunk has changed `rowsPerCommit` rows or run
    // `maximumTasksPerCommit` tasks: a commit writes every page the chunk dirtied into the log again
    // (the index pages of random identifiers are dirtied by every chunk), so it is paid per some hundred
    // and fifty thousand rows, while each task still runs in its own savepoint. A chunk's results and
    // filings are held until its commit: the size is weighed against the memory a run may take.
    static constexpr std::size_t rowsPerCommit = 160000;
    static constexpr std::size_t maximumTasksPerCommit = 16000;

    ConversionCoordinator(std::shared_ptr<CatalogHelper> reader, std::shared_ptr<CatalogCreator> creator);
    static std::shared_ptr<ConversionCoordinator> make(std::shared_ptr<CatalogHelper> reader,
                                                       std::shared_ptr<CatalogCreator> creator);
    // Asks the creator to close what it holds open; a failure is logged.
    ~ConversionCoordinator() override;
    ConversionCoordinator(const ConversionCoordinator&) = delete;
    ConversionCoordinator& operator=(const ConversionCoordinator&) = delete;

    // The writers read the source through source() and readerQueries(), never through the reader.
    const std::shared_ptr<CatalogCreator>& creator() const { return _creator; }
    // The run's claim of its destination (the creator's), in which the tasks write down what they make.
    std::shared_ptr<DestinationClaim> destinationClaim() const {
        return _creator ? _creator->destinationClaim() : nullptr;
    }
    // The run's destination (the creator's), from which every file task takes its folders and names.
    std::shared_ptr<RunDestination> destination() const {
        return _creator ? _creator->destination() : nullptr;
    }

    // ----- State

    bool isCancelled() const override { return _isCancelled.load(); }
    virtual bool isPrepared() const { return _isPrepared.load(); }
    // Seconds from the start to the end of the last successful preparation; 0 when either is absent.
    virtual double prepareDuration() const;
    // When the last preparation started; now when none did.
    virtual Date startPrepareDate() const;
    // The source's kind and info for the conversion screen, which writes its log header before the
    // preparation and reports a failed run whether or not the source was read: the view's facts once
    // read, the reader's own answers before that. Writers read source().type() and source().info().
    virtual CatalogType sourceCatalogType() const;
    virtual std::optional<CatalogInfo> sourceCatalogInfo() const;
    // "readable master count: N" … "corrupted master count: N", seven lines.
    std::string readableCountSummary() const;

    // ----- Lifecycle

    // A cold stream: each subscription prepares on the subscribing thread (the creator prepares, the
    // reader loads unless it already did, then the source is read into source()), reporting progress; it
    // completes when prepared and fails with CatalogError::cannotLoad or CatalogError::cannotPrepare
    // otherwise. A source whose kind the creator's options do not accept (acceptsSourceType) fails it
    // with cannotPrepare before the creator prepares anything. Cancellation during it runs the cancel
    // completion and fails the stream.
    virtual Observable<CatalogReadingProgress> prepare();
    // Reads the source into source() as prepare() does, without preparing the writer: true when the
    // whole read succeeded (test fixtures that build a run's source by hand).
    bool readSourceOnly();
    // The creator's export stream (CatalogCreator::exportWithCoordinator).
    virtual Observable<CatalogCreationState> exportCatalog(CatalogCreatorCompletionHandler completionHandler);

    // Requests cancellation: stores `completion` (replacing an earlier one), then raises the flag. The
    // running work stops at its next check; whoever ends the run because of it calls
    // clearCancellation().
    virtual void cancel(std::function<void()> completion);
    // Runs the stored completion once, lowers the flag and forgets the completion.
    virtual void clearCancellation();
    // clearCancellation() when a request is pending; false (and nothing done) otherwise.
    bool consumeCancellationRequest();

    // The phase runners: run the task lists for a database writer (throws only what closeDatabases()
    // throws) or for a file-only writer (never throws). Block the calling thread until the phases are
    // over or a cancellation is seen.
    void runAllTasks(DatabaseCatalogCreator& creator, CoordinatorTaskContext& context,
                     const Observer<CatalogCreationState>& stateObservable,
                     CatalogCreatorResult& creatorResult);
    void runAllTasks(FileBasedCatalogCreator& creator, CoordinatorTaskContext& context,
                     const Observer<CatalogCreationState>& stateObservable,
                     CatalogCreatorResult& creatorResult);

    // ----- Task filing

    // Files a task by its type and by what it is: a concurrent pre-task joins concurrentPreTasks, a
    // file-based pre-task goes to the front of fileTasks, any other pre-task to the front of
    // coreTasks; a file-based core task joins fileTasks, any other coreTasks; post and post-file
    // tasks join their lists.
    void add(CoordinatorTaskPtr task, CoordinatorTaskType type);
    template <class Task>
    requires std::is_base_of_v<CoordinatorTask, Task>
    void add(Task task, CoordinatorTaskType type) {
        add(CoordinatorTaskPtr(std::make_shared<Task>(std::move(task))), type);
    }
    // Files a post-file task ahead of those filed so far: the base's step after the copies
    // (CopiedFiles.h), which every other step after them reads.
    void addFirstAfterFiles(CoordinatorTaskPtr task);

    // The task lists as filed.
    const CoordinatorTaskList& coreTasks() const { return _coreTasks; }
    const std::vector<std::shared_ptr<FileBasedCoordinatorTask>>& fileTasks() const { return _fileTasks; }
    const CoordinatorTaskList& postTasks() const { return _postTasks; }
    const CoordinatorTaskList& postFileTasks() const { return _postFileTasks; }
    const std::vector<std::shared_ptr<ConcurrentCoordinatorTask>>& concurrentPreTasks() const {
        return _concurrentPreTasks;
    }

    // Whether the file-only writers' file phase has the copies of the tasks just ahead of the running
    // one made on other threads (FileBasedCoordinatorTask::prepareAhead()); on in every run. A test
    // that remounts the destination read-only between two copies turns it off: the kernel refuses
    // that while a file is open for writing, as each prepared copy is until its turn.
    bool preparesFileTasksAhead() const { return _preparesFileTasksAhead; }
    void setPreparesFileTasksAhead(bool prepares) { _preparesFileTasksAhead = prepares; }

    // ----- The source, as the preparation read it

    const SourceCatalog& source() const { return _source; }
    // An empty view whose on-demand questions go to this coordinator's reader (the preparation fills
    // it, then hands it over with setSource()).
    SourceCatalog emptySource() const { return SourceCatalog(_sourceQueries); }
    void setSource(SourceCatalog source) { _source = std::move(source); }

    // ----- Each photo's written facts (WrittenPhotos.h), decided by the writer base at the start of
    // every export; empty before. Writers read them; they decide none of it.

    const WrittenPhotos& written() const { return _written; }
    void setWritten(WrittenPhotos written) { _written = std::move(written); }

    // ----- Row identifiers: the row a writer gave the object with that identifier (an image, an
    // import session, a keyword); the later registration replaces the earlier one. Tasks register
    // them while the phases run, from any thread.

    void registerRowId(const std::string& uuid, std::int64_t rowId);
    // Registers `rowId` and answers the registration it replaced, in one look-up.
    std::optional<std::int64_t> exchangeRowId(const std::string& uuid, std::int64_t rowId);
    std::optional<std::int64_t> rowId(const std::string& uuid) const;
    // Drops the registration (a task that registered it and failed: TaskFilings::registerRowId).
    void forgetRowId(const std::string& uuid);

    // ----- Registries (no lock: filled while the tasks are built, read while phases run)

    // What the writer made or judged, not the source: the collections it creates (by their own
    // identifier), album sets, and the masters it found unusable.
    void registerAlbum(std::shared_ptr<AlbumDefinition> album);
    std::shared_ptr<AlbumDefinition> registeredAlbum(const std::string& uuid) const;
    void registerAlbumSet(std::shared_ptr<Organizable> albumSet);
    std::shared_ptr<Organizable> registeredAlbumSet(const std::string& uuid) const;
    void registerCorruptedMaster(std::shared_ptr<MasterDefinition> master,
                                 const std::optional<std::string>& key = std::nullopt);
    std::shared_ptr<MasterDefinition> registeredCorruptedMaster(const std::string& uuid) const;
    // Where a copied file went when it had to take another name, keyed by the source's standardized path.
    void registerCollision(std::filesystem::path path, const std::string& key);
    std::optional<std::filesystem::path> collision(const std::string& key) const;

    const std::unordered_map<std::string, std::shared_ptr<AlbumDefinition>>& albumUuids() const {
        return _albumUuids;
    }
    const std::unordered_map<std::string, std::shared_ptr<Organizable>>& albumSetsUuids() const {
        return _albumSetsUuids;
    }
    const SourceCatalog::Index<MasterDefinition>& corruptedMasterUuids() const {
        return _corruptedMasterUuids;
    }

    // ----- Data store: values tasks hand to later tasks, under typed keys. Any thread may read and
    // write (one lock per coordinator: readers share it, a write holds it alone).

    template <class T>
    void setValue(const CoordinatorDataKey<T>& key, T value) {
        std::unique_lock lock(_dataMutex);
        _data.insert_or_assign(key.name(), std::make_shared<T>(std::move(value)));
    }
    // Nothing when no value was stored under the key.
    template <class T>
    std::optional<T> value(const CoordinatorDataKey<T>& key) const {
        std::shared_lock lock(_dataMutex);
        auto it = _data.find(key.name());
        if (it == _data.end())
            return std::nullopt;
        // The key's type is the type stored under its name: a key names one type only.
        return *std::static_pointer_cast<const T>(it->second);
    }
    // Drops the value stored under the key, once its last reader is done with it.
    template <class T>
    void removeValue(const CoordinatorDataKey<T>& key) {
        std::unique_lock lock(_dataMutex);
        _data.erase(key.name());
    }
    // "<category>-<id>" and "<category>-<id>" from two plain texts.
    static std::string dataKey(ConversionCoordinatorCategory category, const std::string& id);
    static std::string dataKey(const std::string& category, const std::string& id);

    // ----- Messages the database phase runner shows (looked up once, at construction)

    const std::string PREPARING_DB_MESSAGE;
    const std::string WRITING_DB_MESSAGE;
    const std::string POST_TASKS_MESSAGE;
    const std::string COPYING_FILES_MESSAGE; // a format with two integers

protected:
    // For test doubles of the preparation: no reader, no creator.
    ConversionCoordinator();
    // cancel() without its log line: stores the completion, then raises the flag.
    void requestCancellation(std::function<void()> completion);
    // Raises the flag alone (test doubles).
    void raiseCancellationFlag() { _isCancelled = true; }

private:
    // Throws CatalogError::cannotPrepare when the creator's options do not accept the reader's kind.
    void refuseUnacceptedSource() const;
    // Throws CatalogError::cannotPrepare when the creator writes a database and the disk of the folder
    // it writes into cannot keep one whole, naming that disk.
    void refuseDiskThatLosesDatabases() const;
    void failPreparation(const Observer<CatalogReadingProgress>& observer, std::exception_ptr error);

    std::shared_ptr<CatalogHelper> _reader;
    std::shared_ptr<CatalogCreator> _creator;

    CoordinatorTaskList _coreTasks;
    std::vector<std::shared_ptr<FileBasedCoordinatorTask>> _fileTasks;
    CoordinatorTaskList _postTasks;
    CoordinatorTaskList _postFileTasks;
    std::vector<std::shared_ptr<ConcurrentCoordinatorTask>> _concurrentPreTasks;
    bool _preparesFileTasksAhead = true;
    // Per concurrent pre-task, how many core tasks were filed before it (feedsLaterTasksOnly()).
    std::vector<std::size_t> _preTaskCorePositions;

    std::shared_ptr<const SourceReaderQueries> _sourceQueries;
    SourceCatalog _source;
    WrittenPhotos _written;
    // The row identifiers; tasks register them while the database phases run.
    mutable std::shared_mutex _rowIdsMutex;
    std::unordered_map<std::string, std::int64_t> _rowIds;
    std::unordered_map<std::string, std::shared_ptr<AlbumDefinition>> _albumUuids;
    std::unordered_map<std::string, std::shared_ptr<Organizable>> _albumSetsUuids;
    std::unordered_map<std::string, std::filesystem::path> _collisions;
    SourceCatalog::Index<MasterDefinition> _corruptedMasterUuids;

    // The data store: each value is held as the type of the key it was stored under.
    mutable std::shared_mutex _dataMutex;
    std::unordered_map<std::string, std::shared_ptr<const void>> _data;

    // The cancellation request; may be read from any thread.
    std::atomic<bool> _isCancelled{false};

    mutable std::mutex _stateMutex;
    std::optional<Date> _startPrepareDate;
    std::optional<Date> _finishPrepareDate;
    std::atomic<bool> _isPrepared{false};
    // Set whenever a pending request was honoured (by clearCancellation()).
    std::atomic<bool> _cancellationHonoured{false};

    std::mutex _cancelMutex;
    std::function<void()> _cancelCompletionHandler = [] {};
};

// The destination kinds a source kind can be converted to, in order; nothing for the kinds that are
// never a source.
std::optional<std::vector<CatalogType>> supportedDestinationTypes(CatalogType source);
// False for the same kind; else whether the destination is among the source's destinations.
bool isSupportedConversion(CatalogType source, CatalogType destination);

} // namespace quor
