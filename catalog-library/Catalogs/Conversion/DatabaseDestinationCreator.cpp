#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "core/Base/DurableWrite.h"
#include "core/Base/Error.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/DatabaseError.h"
#include "database/DatabaseQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace quor {
namespace {

namespace fs = std::filesystem;
using destination_files::isTaken;

constexpr std::string_view kPrepare = "prepare()";
constexpr std::string_view kOpenDatabases = "openDatabases()";

constexpr LocalizedText kBrontavelImport{"CatalogCreator.Collection.BrontavelImport",
                                         "The name of the folder of collections a conversion adds"};
constexpr LocalizedText kExactConversion{
    "CatalogCreator.Collection.ExactConversion",
    "The name of the collection holding the versions that were converted without losses."};
constexpr LocalizedText kApproximateConversion{
    "CatalogCreator.Collection.ApproxConversion",
    "The name of the collection holding the versions that were converted with some losses."};
constexpr LocalizedText kLossyConversion{
    "CatalogCreator.Collection.LossyConversion",
    "The name of the collection holding the versions that were converted with more losses."};
constexpr LocalizedText kMigratedPreviews{"CatalogCreator.Collection.MigratedPreviews",
                                          "The name of the collection holding the migrated previews."};

constexpr std::string_view kMissingTemplate = "CatalogCreator.Error.MissingDBTemplateFile";
constexpr std::string_view kTemplateNotFound = "CatalogCreator.Error.DBTemplateFileNotFound";
constexpr std::string_view kCannotMakeCatalogFolder = "CatalogCreator.Error.InconsistentDestinationPath";
constexpr std::string_view kCannotCopyTemplates = "CatalogCreator.Error.CannotCopyDBTemplates";
constexpr std::string_view kCannotMakeMasters = "CatalogCreator.Error.CannotCreateMasterFolder";
constexpr std::string_view kCannotMakePreviews = "CatalogCreator.Error.CannotCreatePreviewFolder";

std::string reason(std::string_view key, std::string_view argument = {}) {
    const auto text = localized(key);
    return argument.empty() ? text : formatLocalized(text, argument);
}

// What is at a place that had to be free, in the user's words: "an empty folder", "a folder holding
// 3 items", "a file".
std::string whatIsAt(const fs::path& path) {
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (fs::is_directory(status)) {
        std::size_t count = 0;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            ++count;
        if (count == 0)
            return localized("CatalogCreator.Error.TakenPlace.EmptyFolder",
                             "What is at a place that had to be free", "an empty folder is already there");
        return formatLocalized(localized("CatalogCreator.Error.TakenPlace.Folder",
                                         "What is at a place that had to be free",
                                         "a folder holding %@ item(s) is already there"),
                               std::to_string(count));
    }
    return localized("CatalogCreator.Error.TakenPlace.File", "What is at a place that had to be free",
                     "a file is already there");
}

// The message and log line of an output folder found taken: which folder, where, and what is there.
CatalogCreatorError takenFolder(const OutputFolder& folder, bool isCatalogFolder) {
    std::string_view key = "CatalogCreator.Error.InconsistentDestinationMasterPath";
    std::string_view what = "master";
    if (folder.kind == OutputFolderKind::previews) {
        key = "CatalogCreator.Error.InconsistentDestinationPreviewPath";
        what = "preview";
    } else if (folder.kind == OutputFolderKind::videos) {
        key = "CatalogCreator.Error.InconsistentDestinationVideoPath";
        what = "video";
    }
    const std::string state = isCatalogFolder
                                  ? localized("CatalogCreator.Error.TakenPlace.CatalogFolder",
                                              "Why an output folder cannot be the folder holding the catalog",
                                              "it is the folder that holds the catalog")
                                  : whatIsAt(folder.path);
    QUOR_CATALOG_LOG(LogLevel::error, kPrepare, "The {} destination {} must be free: {}", what,
                     folder.path.string(), state);
    return CatalogCreatorError::cannotCreateDestination(reason(key, folder.path.string()) + ": " + state);
}

std::string_view cannotMakeKey(const OutputFolder& folder) {
    if (folder.cannotMakeKey)
        return *folder.cannotMakeKey;
    return folder.kind == OutputFolderKind::previews ? kCannotMakePreviews : kCannotMakeMasters;
}

// Puts one template copy into place through the run's claim; why it could not, else nothing.
std::optional<std::string> putInPlace(DestinationClaim& claim, const TemplateCopy& copy,
                                      const DestinationLayout& layout) {
    std::error_code error;
    using Kind = unfinished_output::PlaceKind;
    Kind kind = copy.isFolder ? Kind::folder : Kind::file;
    for (const auto& database : layout.databases)
        if (!copy.isFolder && database.path == copy.to)
            kind = Kind::database;
    try {
        claim.putWhole(kind, copy.to,
                       copy.make ? copy.make : destination_files::copyOf(copy.from, copy.isFolder), error);
    } catch (const DestinationClaimError& failure) {
        if (failure.kind() == DestinationClaimError::Kind::cannotMake)
            return failure.detail();
        throw;
    } catch (const std::exception&) {
        return describe(std::current_exception());
    }
    // Another catalog's file at the name (one a finished run wrote there): what is there, and what to
    // choose, never the system's bare "File exists".
    if (error == std::errc::file_exists)
        return std::string(claim_texts::catalogPlaceTaken(copy.to).what());
    // The disk named where it is the cause (a call it lacks, a name it refuses), never a bare errno.
    if (error)
        return copy.to.string() + ": " +
               (error.category() == std::generic_category()
                    ? claim.reasonOf(error.value(), copy.to.filename().string())
                    : error.message());
    return std::nullopt;
}

// The name of the template a database of the layout comes from (the copied folder holding it), as
// the messages of a missing template name it.
std::string templateName(const DestinationLayout& layout, const fs::path& database) {
    for (const auto& copy : layout.copies) {
        if (copy.isFolder && isPathInside(database, copy.to))
            return copy.from.stem().string();
    }
    return database.filename().string();
}

} // namespace

namespace database_writer_phase {

CreatorProgressStep step(DatabaseWriterPhase phase) {
    switch (phase) {
    case DatabaseWriterPhase::mastersAndVersions:
        return {"mastersAndVersions", 0.0, 0.35};
    case DatabaseWriterPhase::videos:
        return {"videos", 0.35, 0.40};
    case DatabaseWriterPhase::albums:
        return {"albums", 0.40, 0.45};
    case DatabaseWriterPhase::databaseOperations:
        return {"databaseOperations", 0.45, 0.55};
    case DatabaseWriterPhase::fileOperations:
        break;
    }
    return {"fileOperations", 0.55, 1.0};
}

} // namespace database_writer_phase

namespace writer_collection_names {

std::string brontavelImport() {
    return kBrontavelImport.resolved();
}
std::string exactConversion() {
    return kExactConversion.resolved();
}
std::string approximateConversion() {
    return kApproximateConversion.resolved();
}
std::string lossyConversion() {
    return kLossyConversion.resolved();
}
std::string migratedPreviews() {
    return kMigratedPreviews.resolved();
}

const std::vector<std::string_view>& localizedKeys() {
    static const std::vector<std::string_view> keys{kBrontavelImport.key, kExactConversion.key,
                                                    kApproximateConversion.key, kLossyConversion.key,
                                                    kMigratedPreviews.key};
    return keys;
}

} // namespace writer_collection_names

CatalogCreatorError creator_maker::notThisWriter(std::string_view writerName) {
    return CatalogCreatorError::invalidParameter("The options are not those of the " +
                                                 std::string(writerName) + " writer.");
}

DatabaseDestinationCreator::DatabaseDestinationCreator(CatalogCreatorOptions options)
    : BRONTAVEL_IMPORT_FOLDER(writer_collection_names::brontavelImport()),
      EXACT_CONVERSION_COLLECTION(writer_collection_names::exactConversion()),
      APPROX_CONVERSION_COLLECTION(writer_collection_names::approximateConversion()),
      LOSSY_CONVERSION_COLLECTION(writer_collection_names::lossyConversion()),
      MIGRATED_PREVIEWS_COLLECTION(writer_collection_names::migratedPreviews()), _options(std::move(options)),
      _resources(Bundle::main()) {}

DatabaseDestinationCreator::~DatabaseDestinationCreator() {
    closeDatabases();
}

std::string DatabaseDestinationCreator::componentName(std::string_view name) {
    return safeComponent(std::string(name));
}

CatalogCreatorError DatabaseDestinationCreator::noEntityGenerator() {
    return CatalogCreatorError::invalidParameter(
        localized("CatalogCreator.Error.InvalidEntityGenerator",
                  "Error sent in the CatalogCreator when the entity generator is not set."));
}

fs::path DatabaseDestinationCreator::findTemplate(const std::optional<fs::path>& chosen,
                                                  const ShippedTemplate& shipped,
                                                  std::string_view displayName) const {
    std::optional<fs::path> found = chosen;
    if (!found)
        found = _resources.url(shipped.name, shipped.extension, shipped.folder);
    if (!found) {
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepare, "Missing the template catalog file '{}'", displayName);
        throw CatalogCreatorError::cannotInitialize(reason(kMissingTemplate, displayName));
    }
    if (!isTaken(*found)) {
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepare, "The template catalog file '{}' is not at {}",
                         displayName, found->string());
        throw CatalogCreatorError::cannotInitialize(reason(kTemplateNotFound, displayName));
    }
    return *found;
}

void DatabaseDestinationCreator::prepare() {
    if (_isPrepared)
        return;
    _layout.reset();
    _claim.reset();
    try {
        DestinationLayout layout = destinationLayout();
        const fs::path catalogFolder = fs::absolute(layout.catalogFolder).lexically_normal();
        claimDestination(layout, catalogFolder);
        _pathURL = catalogFolder;

        // The output folders are checked before anything is made or copied, so that a refused folder
        // leaves nothing behind and a retry after the user cleared it succeeds. A kind's folder that is
        // the catalog folder itself (an output name equal to its folder's name) is taken as well.
        for (const auto& folder : layout.folders) {
            const bool isCatalogFolder = folder.path.lexically_normal() == catalogFolder;
            if (folder.refusedWhenTaken && (isTaken(folder.path) || isCatalogFolder))
                throw takenFolder(folder, isCatalogFolder);
        }

        for (const auto& copy : layout.copies) {
            if (const auto failure = putInPlace(*_claim.get(), copy, layout)) {
                QUOR_CATALOG_LOG(LogLevel::error, kPrepare,
                                 "Copying the template databases failed because of error: {}", *failure);
                throw CatalogCreatorError::cannotCreateDestination(reason(kCannotCopyTemplates, *failure));
            }
        }
        makeOutputFolders(layout);
        for (const auto& database : layout.databases) {
            if (!isTaken(database.path)) {
                const auto name = templateName(layout, database.path);
                QUOR_CATALOG_LOG(LogLevel::severe, kPrepare, "The template catalog file '{}' is not at {}",
                                 name, database.path.string());
                throw CatalogCreatorError::cannotInitialize(reason(kTemplateNotFound, name));
            }
        }
        // A database inside a folder put whole is the run's as the folder is. Before any connection
        // opens one (the family's own reads its copies next), the names SQLite keeps its journals under
        // must hold nothing of anyone else's: a hot journal there would be played back into the copy,
        // and removed.
        for (const auto& database : layout.databases) {
            _claim->noteDatabase(database.path);
            _claim->checkDatabaseSides(database.path);
        }
        if (!layout.databases.empty())
            _databaseURL = layout.databases.front().path;
        _layout = std::move(layout);

        try {
            prepareCopies(*_layout);
        } catch (const CatalogCreatorError&) {
            // Someone else's file met at a journal's name by the family's connection, which left it as it
            // is: the run is refused naming it.
            checkDatabaseSides();
            throw;
        } catch (const std::exception&) {
            checkDatabaseSides();
            // A copy that cannot be opened or read: a writer without its identifiers would write rows
            // that collide with the template's.
            const auto description = describe(std::current_exception());
            QUOR_CATALOG_LOG(LogLevel::severe, kPrepare,
                             "The writer failed to prepare because of the error: {}", description);
            throw CatalogCreatorError::cannotInitialize(description);
        }
        // A file put at a journal's name while the family's connection had the database open stays
        // there as it is; the write connection would meet it: the run is refused now, naming it.
        checkDatabaseSides();
    } catch (const DestinationClaimError& error) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepare, "The destination cannot be claimed: {}", error.what());
        takeBackPreparation();
        forgetPreparation();
        throw CatalogCreatorError::cannotCreateDestination(error.what());
    } catch (...) {
        takeBackPreparation();
        forgetPreparation();
        throw;
    }
    _isPrepared = true;
}

void DatabaseDestinationCreator::claimDestination(const DestinationLayout& layout,
                                                  const fs::path& catalogFolder) {
    // The places this run makes, looked at before anything is made: a place in what any run left
    // unfinished, or reached through a link, refuses the run.
    std::vector<PlannedPlace> planned;
    for (const auto& copy : layout.copies)
        planned.push_back(
            {copy.isFolder ? unfinished_output::PlaceKind::folder : unfinished_output::PlaceKind::file,
             copy.to});
    for (const auto& folder : layout.folders) {
        if (folder.refusedWhenTaken)
            planned.push_back({unfinished_output::PlaceKind::folder, folder.path});
    }
    // A killed run's -wal or -shm at a database's side name is refused as its own before anything is
    // made.
    for (const auto& database : layout.databases)
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            planned.push_back({unfinished_output::PlaceKind::file, database.path.string() + suffix});
    try {
        _claim.take(givenDestinationClaim(), catalogFolder,
                    std::string(catalog_type::untranslatedDescription(_options.catalogType)), planned);
    } catch (const DestinationClaimError& failure) {
        if (failure.kind() != DestinationClaimError::Kind::cannotMake)
            throw;
        QUOR_CATALOG_LOG(LogLevel::error, kPrepare, "Unexpected error: {}. The directory should not exist",
                         failure.detail());
        throw CatalogCreatorError::cannotInitialize(reason(kCannotMakeCatalogFolder, failure.detail()));
    }
}

void DatabaseDestinationCreator::makeOutputFolders(const DestinationLayout& layout) {
    std::vector<fs::path> made;
    for (const auto& folder : layout.folders) {
        // A kind whose files go with another's (the videos with the masters) is that folder.
        if (std::find(made.begin(), made.end(), folder.path) != made.end())
            continue;
        made.push_back(folder.path);
        try {
            // Made new at the preparation, so that a second run into the same folder is refused here
            // and everything in it at the end is this run's.
            _claim->makeFolder(folder.path,
                               folder.refusedWhenTaken ? FolderNeed::mustBeNew : FolderNeed::mayExist);
        } catch (const DestinationClaimError& error) {
            if (error.kind() == DestinationClaimError::Kind::taken)
                throw takenFolder(folder, false);
            if (error.kind() != DestinationClaimError::Kind::cannotMake)
                throw;
            throw CatalogCreatorError::cannotCreateDestination(reason(cannotMakeKey(folder), error.detail()));
        }
    }
    for (const auto& folder : layout.folders) {
        if (folder.kind == OutputFolderKind::masters && !_masterFolderURL)
            _masterFolderURL = folder.path;
        else if (folder.kind == OutputFolderKind::videos && !_videoFolderURL)
            _videoFolderURL = folder.path;
        else if (folder.kind == OutputFolderKind::previews && !_previewFolderURL)
            _previewFolderURL = folder.path;
    }
}

void DatabaseDestinationCreator::ensureOutputFolder(const fs::path& folder) {
    if (!_claim)
        throw DestinationClaimError(reason(kCannotMakeMasters, folder.string()));
    _claim->makeFolder(folder);
}

void DatabaseDestinationCreator::runTasksAndClose(CreatorRun& run, CoordinatorTaskContext& context,
                                                  const std::function<void()>& settle) {
    try {
        run.runTasks(*this, context);
    } catch (...) {
        if (settle)
            settle();
        throw;
    }
    if (settle)
        settle();
    closeDatabasesSaying(run);
    // A catalog whose last changes stayed in its -wal is no finished catalog on its own.
    if (_closingFailure)
        throw RunEndingFailure(*_closingFailure, _closingDiskFull);
    // A cancel that came while the disk took the catalog: the run ends cancelled, now that it has it.
    run.checkCancelled();
}

namespace {

std::mutex closingHookMutex;
std::function<void()> closingHookFunction;

void closingHook() {
    std::function<void()> hook;
    {
        std::lock_guard lock(closingHookMutex);
        hook = closingHookFunction;
    }
    if (hook)
        hook();
}

} // namespace

void DatabaseDestinationCreator::setClosingHook(std::function<void()> hook) {
    std::lock_guard lock(closingHookMutex);
    closingHookFunction = std::move(hook);
}

void DatabaseDestinationCreator::closeDatabasesSaying(CreatorRun& run) {
    // What the closing writes at most: each database and what its log holds to move into it.
    std::uint64_t inAll = 0;
    if (_layout)
        for (const auto& database : _layout->databases)
            for (const char* suffix : {"", "-wal"}) {
                std::error_code error;
                const auto size = fs::file_size(database.path.string() + suffix, error);
                if (!error)
                    inAll += size;
            }
    const auto say = [&](std::uint64_t left) {
        CatalogCreationState state;
        state.diskFlush = CatalogDiskFlush{std::min(left, inAll), inAll};
        run.publish(state);
    };
    say(inAll);
    // Closed on a thread of its own, and what the kernel still holds to write said meanwhile from this
    // one, as the claim's finish says its flush.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr thrown;
    std::thread closing([&] {
        try {
            closingHook();
            closeDatabases();
        } catch (...) {
            thrown = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        while (!ended.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; })) {
            lock.unlock();
            say(durable::bytesOnTheirWay().value_or(inAll));
            lock.lock();
        }
    }
    closing.join();
    say(0);
    if (thrown)
        std::rethrow_exception(thrown);
}

std::optional<fs::path> DatabaseDestinationCreator::openableURL() const {
    if (!_layout)
        return std::nullopt;
    return _layout->openable;
}

CreatorDatabases DatabaseDestinationCreator::openDatabases() {
    if (!_layout || _layout->databases.empty())
        return {};
    try {
        while (_connections.size() < _layout->databases.size()) {
            const auto& database = _layout->databases[_connections.size()];
            // Someone else's file put at a journal's name since the preparation is never opened: the
            // run ends, saying which file it is.
            if (_claim) {
                _claim->checkDatabaseSides(database.path);
                _claim->markDatabaseSides(database.path);
            }
            _connections.push_back(
                openWriteConnection(database.path, database.configuration, database.configure));
            // What SQLite made beside it now is the run's: the names were free just before.
            if (_claim)
                _claim->noteDatabaseSides(database.path);
        }
    } catch (const DestinationClaimError&) {
        throw;
    } catch (const std::exception&) {
        const auto error = std::current_exception();
        QUOR_CATALOG_LOG(LogLevel::error, kOpenDatabases,
                         "Unexpected error while opening the output database: {}", describe(error));
        // Someone else's file the connection met at a journal's name and left as it is: named.
        checkDatabaseSides();
        // A disk with no room for the database's log: said to be full, as any write that meets it.
        if (const auto database = errorAs<DatabaseError>(error);
            database && run_ending::isDatabaseFullDisk(*database))
            throw *run_ending::failureOf(error);
        return {};
    }
    _closingFailure.reset();
    _closingDiskFull = false;
    return {_connections.front(), _connections.size() > 1 ? _connections[1] : nullptr};
}

void DatabaseDestinationCreator::closeDatabases() {
    const auto connections = std::exchange(_connections, {});
    for (std::size_t i = 0; i < connections.size(); ++i) {
        // Someone else's file put at a journal's name during the run: setting the journal back would
        // take it for the database's own (played back, removed). The connection closes as it is, and
        // the run fails naming the file.
        if (_claim && _layout) {
            try {
                _claim->checkDatabaseSides(_layout->databases[i].path);
            } catch (const DestinationClaimError& taken) {
                QUOR_CATALOG_LOG(LogLevel::error, "closeDatabases()", "{}", taken.what());
                if (!_closingFailure)
                    _closingFailure = taken.what();
                try {
                    connections[i]->close();
                } catch (...) {
                    QUOR_CATALOG_LOG(LogLevel::error, "closeDatabases()",
                                     "A write connection did not close: {}",
                                     describe(std::current_exception()));
                }
                continue;
            }
        }
        // The failure is logged; the export run fails on it (a catalog whose last changes stayed in its
        // -wal is no finished catalog on its own).
        bool diskFull = false;
        const auto failure = closeWriteConnection(
            *connections[i], _layout ? _layout->databases[i].what : "catalog", &diskFull);
        if (failure && !_closingFailure) {
            _closingFailure = failure;
            _closingDiskFull = diskFull;
        }
        // A file put at a journal's name as the connection let go of the database (which left it as it
        // is) would be taken for the catalog's own by the next program that opens it: named, as what
        // failed the closing too where it did (the connection cannot use it).
        if (_claim && _layout) {
            try {
                _claim->checkDatabaseSides(_layout->databases[i].path);
            } catch (const DestinationClaimError& taken) {
                QUOR_CATALOG_LOG(LogLevel::error, "closeDatabases()", "{}", taken.what());
                if (!_closingFailure || (failure && !diskFull)) {
                    _closingFailure = taken.what();
                    _closingDiskFull = false;
                }
            }
        }
    }
}

void DatabaseDestinationCreator::checkDatabaseSides() const {
    if (!_claim || !_layout)
        return;
    for (const auto& database : _layout->databases)
        _claim->checkDatabaseSides(database.path);
}

void DatabaseDestinationCreator::dropConnections() noexcept {
    // Without a checkpoint: what they hold is thrown away.
    for (const auto& connection : std::exchange(_connections, {})) {
        try {
            connection->close();
        } catch (...) {
            QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "A write connection did not close: {}",
                             describe(std::current_exception()));
        }
    }
}

void DatabaseDestinationCreator::takeBackPreparation() noexcept {
    dropConnections();
    // All the run made is its claim's, which takes it back (what stays, a disk turned read-only, stays
    // marked as unfinished).
    try {
        _claim.discard();
    } catch (...) {
        QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "The output was not taken back: {}",
                         describe(std::current_exception()));
    }
    _claim.reset();
    _layout.reset();
    _databaseURL.reset();
    _pathURL.reset();
    _masterFolderURL.reset();
    _videoFolderURL.reset();
    _previewFolderURL.reset();
}

void DatabaseDestinationCreator::finishOutput() {
    if (!_claim)
        return;
    try {
        // A catalog that copied nothing leaves no empty media folder beside it.
        if (_layout)
            for (const auto& folder : _layout->folders)
                if (folder.kind != OutputFolderKind::own)
                    _claim->dropIfEmpty(folder.path);
        _claim.finish();
    } catch (const DestinationClaimError& error) {
        // What stays unfinished is said as the claim met it (a disk turned read-only, say).
        QUOR_CATALOG_LOG(LogLevel::error, "finishOutput()", "{}", error.what());
        throw RunEndingFailure(error.what());
    }
}

void DatabaseDestinationCreator::discardOutput() {
    takeBackPreparation();
    forgetPreparation();
    _isPrepared = false;
}

} // namespace quor
