#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/Error.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/DatabaseQueue.h"

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <system_error>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using destination_files::isTaken;
using destination_files::makeFolders;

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

// Puts one template copy into place; why it could not, else nothing.
std::optional<std::string> putInPlace(const TemplateCopy& copy) {
    std::error_code error;
    try {
        if (copy.make)
            destination_files::putWhole(copy.to, copy.make, error);
        else
            destination_files::copyWhole(copy.from, copy.to, copy.isFolder, error);
    } catch (const std::exception&) {
        return describe(std::current_exception());
    }
    if (error)
        return copy.to.string() + ": " + error.message();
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

// The names in `folder`, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void logUnremovable(const fs::path& path, const std::error_code& error) {
    if (error && error != std::errc::no_such_file_or_directory)
        QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "{} could not be removed: {}", path.string(),
                         error.message());
}

// False when something stayed.
bool removeAll(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    logUnremovable(path, error);
    return !error || error == std::errc::no_such_file_or_directory;
}

// A place as the marker names it: absolute and normal.
fs::path placeName(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// removeAll() of a place and of the side files SQLite keeps beside a database there: the journal of a
// run stopped in the middle of a transaction would otherwise be played back into the next run's fresh
// copy at that place (or refuse it).
bool removeAllWithSideFiles(const fs::path& path) {
    bool removed = removeAll(path);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path side = path;
        side += suffix;
        removed = removeAll(side) && removed;
    }
    return removed;
}

// Clears what an unfinished run into `catalogFolder` left at the places this run makes (`places`):
// only what its marker lists and this run would make, which a run must find free; then the marker.
// Throws CatalogCreatorError when something stays.
void clearUnfinishedOutput(const fs::path& catalogFolder, const std::set<fs::path>& places) {
    const fs::path marker = unfinished_output::markerIn(catalogFolder);
    if (!isTaken(marker))
        return;
    QUOR_CATALOG_LOG(LogLevel::info, kPrepare, "Clearing what an unfinished conversion left in {}",
                     catalogFolder.string());
    const auto listed = unfinished_output::listedPaths(catalogFolder);
    bool cleared = true;
    // The latest first: what was made inside another goes before it.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        if (places.count(*it) && !removeAllWithSideFiles(*it))
            cleared = false;
    }
    std::error_code error;
    if (cleared)
        fs::remove(marker, error);
    if (!cleared || error)
        throw CatalogCreatorError::cannotCreateDestination(
            formatLocalized(localized("CatalogCreator.Error.CannotClearUnfinishedOutput",
                                      "Error when what an unfinished conversion left cannot be removed",
                                      "What an unfinished conversion left in %@ could not be removed"),
                            catalogFolder.string()));
}

// Removes the files and links of `folder` whose names are not in `before` (sorted): what a run put
// into a folder that was there before it. Folders in it are left: the run makes none there.
void removeFilesAdded(const fs::path& folder, const std::vector<std::string>& before) {
    for (const auto& name : namesIn(folder)) {
        if (std::binary_search(before.begin(), before.end(), name))
            continue;
        const fs::path path = folder / name;
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(path, error)))
            continue;
        fs::remove(path, error);
        logUnremovable(path, error);
    }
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
    // Nothing of an earlier attempt is this attempt's to take back.
    _madeFolders.clear();
    _madeCopies.clear();
    _ownOutputFolders.clear();
    _foldersBefore.clear();
    _layout.reset();
    try {
        DestinationLayout layout = destinationLayout();
        const fs::path catalogFolder = layout.catalogFolder.lexically_normal();

        // The output folders are checked before anything is made or copied, so that a refused folder
        // leaves nothing behind and a retry after the user cleared it succeeds. A kind's folder that is
        // the catalog folder itself (an output name equal to its folder's name) is taken as well.
        // The places this run makes: a run that was stopped before its end may have left them taken.
        std::set<fs::path> places;
        for (const auto& copy : layout.copies)
            places.insert(placeName(copy.to));
        for (const auto& folder : layout.folders) {
            if (folder.refusedWhenTaken)
                places.insert(placeName(folder.path));
        }
        clearUnfinishedOutput(catalogFolder, places);
        for (const auto& folder : layout.folders) {
            const bool isCatalogFolder = folder.path.lexically_normal() == catalogFolder;
            if (folder.refusedWhenTaken && (isTaken(folder.path) || isCatalogFolder))
                throw takenFolder(folder, isCatalogFolder);
        }

        std::error_code error;
        makeFolders(catalogFolder, _madeFolders, error);
        if (error) {
            QUOR_CATALOG_LOG(LogLevel::error, kPrepare,
                             "Unexpected error: {}. The directory should not exist", error.message());
            throw CatalogCreatorError::cannotInitialize(
                reason(kCannotMakeCatalogFolder, catalogFolder.string() + ": " + error.message()));
        }
        _pathURL = catalogFolder;
        // Before anything is made: whatever the run leaves when it does not end well is marked.
        writeMarker(catalogFolder, layout);

        for (const auto& copy : layout.copies) {
            makeFolders(copy.to.parent_path(), _madeFolders, error);
            std::optional<std::string> failure;
            if (error)
                failure = error.message();
            else
                failure = putInPlace(copy);
            if (failure) {
                QUOR_CATALOG_LOG(LogLevel::error, kPrepare,
                                 "Copying the template databases failed because of error: {}", *failure);
                throw CatalogCreatorError::cannotCreateDestination(reason(kCannotCopyTemplates, *failure));
            }
            // Only once it is whole: a file already at its place is someone else's.
            _madeCopies.push_back(copy.to);
        }

        for (const auto& folder : layout.folders) {
            if (!folder.madeAtPreparation) {
                // Refused when there, so all that the export puts there is the run's.
                if (folder.refusedWhenTaken)
                    _ownOutputFolders.push_back(folder.path);
                continue;
            }
            const bool existed = isTaken(folder.path);
            if (existed && folder.kind == OutputFolderKind::own)
                _foldersBefore.emplace_back(folder.path, namesIn(folder.path));
            makeFolders(folder.path, _madeFolders, error);
            if (!existed && isTaken(folder.path))
                _ownOutputFolders.push_back(folder.path);
            if (error)
                throw CatalogCreatorError::cannotCreateDestination(
                    reason(cannotMakeKey(folder), error.message()));
        }
        for (const auto& folder : layout.folders) {
            if (folder.kind == OutputFolderKind::masters && !_masterFolderURL)
                _masterFolderURL = folder.path;
            else if (folder.kind == OutputFolderKind::videos && !_videoFolderURL)
                _videoFolderURL = folder.path;
            else if (folder.kind == OutputFolderKind::previews && !_previewFolderURL)
                _previewFolderURL = folder.path;
        }
        for (const auto& database : layout.databases) {
            if (!isTaken(database.path)) {
                const auto name = templateName(layout, database.path);
                QUOR_CATALOG_LOG(LogLevel::severe, kPrepare, "The template catalog file '{}' is not at {}",
                                 name, database.path.string());
                throw CatalogCreatorError::cannotInitialize(reason(kTemplateNotFound, name));
            }
        }
        if (!layout.databases.empty())
            _databaseURL = layout.databases.front().path;
        _layout = std::move(layout);

        try {
            prepareCopies(*_layout);
        } catch (const CatalogCreatorError&) {
            throw;
        } catch (const std::exception&) {
            // A copy that cannot be opened or read: a writer without its identifiers would write rows
            // that collide with the template's.
            const auto description = describe(std::current_exception());
            QUOR_CATALOG_LOG(LogLevel::severe, kPrepare,
                             "The writer failed to prepare because of the error: {}", description);
            throw CatalogCreatorError::cannotInitialize(description);
        }
    } catch (...) {
        takeBackPreparation();
        forgetPreparation();
        throw;
    }
    _isPrepared = true;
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
            _connections.push_back(
                openWriteConnection(database.path, database.configuration, database.configure));
        }
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, kOpenDatabases,
                         "Unexpected error while opening the output database: {}",
                         describe(std::current_exception()));
        return {};
    }
    _closingFailure.reset();
    return {_connections.front(), _connections.size() > 1 ? _connections[1] : nullptr};
}

void DatabaseDestinationCreator::closeDatabases() {
    const auto connections = std::exchange(_connections, {});
    for (std::size_t i = 0; i < connections.size(); ++i) {
        // The failure is logged; the export run fails on it (a catalog whose last changes stayed in its
        // -wal is no finished catalog on its own).
        const auto failure =
            closeWriteConnection(*connections[i], _layout ? _layout->databases[i].what : "catalog");
        if (failure && !_closingFailure)
            _closingFailure = failure;
    }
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
    if (_layout) {
        for (const auto& database : _layout->databases) {
            for (const char* suffix : {"-wal", "-shm", "-journal"}) {
                std::error_code error;
                fs::remove(database.path.string() + suffix, error);
                logUnremovable(database.path.string() + suffix, error);
            }
        }
    }
    bool removed = true;
    for (auto it = _madeCopies.rbegin(); it != _madeCopies.rend(); ++it)
        removed = removeAllWithSideFiles(*it) && removed;
    for (const auto& [folder, names] : _foldersBefore)
        removeFilesAdded(folder, names);
    // Each of these was refused when there, or made by this run: all that is in one is the run's.
    for (auto it = _ownOutputFolders.rbegin(); it != _ownOutputFolders.rend(); ++it)
        removed = removeAll(*it) && removed;
    // What stayed (a disk turned read-only) stays marked as unfinished, for the next run to clear.
    if (_marker && removed)
        removeAll(*_marker);
    _marker.reset();
    // The other folders it made only when empty: whatever else is in one is not the run's.
    for (auto it = _madeFolders.rbegin(); it != _madeFolders.rend(); ++it) {
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(*it, error)) && fs::is_empty(*it, error))
            fs::remove(*it, error);
    }
    _madeFolders.clear();
    _madeCopies.clear();
    _ownOutputFolders.clear();
    _foldersBefore.clear();
    _layout.reset();
    _databaseURL.reset();
    _pathURL.reset();
    _masterFolderURL.reset();
    _videoFolderURL.reset();
    _previewFolderURL.reset();
}

void DatabaseDestinationCreator::writeMarker(const fs::path& catalogFolder, const DestinationLayout& layout) {
    const fs::path marker = unfinished_output::markerIn(catalogFolder);
    std::string text;
    const auto list = [&](const fs::path& path) {
        if (!isTaken(path))
            text += placeName(path).string() + "\n";
    };
    for (const auto& copy : layout.copies)
        list(copy.to);
    for (const auto& folder : layout.folders) {
        if (folder.refusedWhenTaken)
            list(folder.path);
    }
    std::error_code error;
    // On the disk before anything it lists is made: a disk that fails or loses power during the run
    // must not keep the run's output and lose its marker (or the marker's list).
    destination_files::putWhole(
        marker,
        [&](const fs::path& at, std::error_code& failure) {
            const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                failure = std::error_code(errno, std::generic_category());
                return;
            }
            for (std::size_t written = 0; written < text.size() && !failure;) {
                const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
                if (n < 0 && errno != EINTR)
                    failure = std::error_code(errno, std::generic_category());
                else if (n > 0)
                    written += static_cast<std::size_t>(n);
            }
            if (!failure && ::fsync(fd) != 0)
                failure = std::error_code(errno, std::generic_category());
            ::close(fd);
        },
        error);
    if (!error) {
        const int folder = ::open(catalogFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::fsync(folder) != 0)
            error = std::error_code(errno, std::generic_category());
        if (folder >= 0)
            ::close(folder);
    }
    if (error) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepare, "The destination {} cannot be written: {}",
                         catalogFolder.string(), error.message());
        throw CatalogCreatorError::cannotCreateDestination(
            reason(kCannotMakeCatalogFolder, catalogFolder.string() + ": " + error.message()));
    }
    _marker = marker;
}

void DatabaseDestinationCreator::finishOutput() {
    if (!_marker)
        return;
    std::error_code error;
    fs::remove(*_marker, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        QUOR_CATALOG_LOG(LogLevel::error, "finishOutput()", "{} could not be removed: {}", _marker->string(),
                         error.message());
        throw CatalogCreatorError::cannotCreateDestination(
            reason(kCannotMakeCatalogFolder, _marker->parent_path().string() + ": " + error.message()));
    }
    _marker.reset();
}

void DatabaseDestinationCreator::discardOutput() {
    takeBackPreparation();
    forgetPreparation();
    _isPrepared = false;
}

} // namespace quor
