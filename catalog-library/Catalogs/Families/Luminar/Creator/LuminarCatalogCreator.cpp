#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarConversionQuality.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarStructure.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using W = LuminarCatalogWriterConstants;
using destination_files::isTaken;
using destination_files::makeFolders;

constexpr std::string_view kPrepare = "prepare()";
constexpr std::string_view kPrepareTemplates = "_prepareTemplatesAndPaths()";
constexpr std::string_view kOpenDatabases = "openDatabases()";

std::string reason(std::string_view key, std::string_view comment, std::string_view fallback,
                   std::string_view argument = {}) {
    const auto text = localized(key, comment, fallback);
    return argument.empty() ? text : formatLocalized(text, argument);
}

CatalogCreatorError missingTemplate(const std::string& resourceName) {
    return CatalogCreatorError::cannotInitialize(
        reason("CatalogCreator.Error.MissingDBTemplateFile",
               "An important file is missing from your distribution (%@). It looks like the Brontavel "
               "executable is corrupted. Please contact support.",
               "CatalogCreator.Error.MissingDBTemplateFile", resourceName));
}

CatalogCreatorError templateNotFound(const fs::path& path) {
    return CatalogCreatorError::cannotInitialize(
        reason("CatalogCreator.Error.DBTemplateFileNotFound",
               "An important file could not be located on disk (%@). Please contact support.",
               "CatalogCreator.Error.DBTemplateFileNotFound", path.string()));
}

CatalogCreatorError takenFolder(std::string_view what, std::string_view key) {
    const std::string comment =
        "Error thrown when preparing the destination folder. The destination folder for " +
        std::string(what) + " should be empty and is not.";
    const std::string fallback = "An error was encountered when creating the destination as the folder for " +
                                 std::string(what) + " is not empty";
    return CatalogCreatorError::cannotCreateDestination(reason(key, comment, fallback));
}

// A category of the generator counted on from a table of another name, possibly in another database
// (the migration database's migrated_images). Those rows come with the templates only when a
// template holds them; counting on from them keeps the generator's numbers clear of them.
class LuminarSeededCategory final : public GenericEntityGeneratorProtocol {
public:
    LuminarSeededCategory(std::string_view category, std::string_view table,
                          std::optional<fs::path> database = std::nullopt)
        : _category(category), _table(table, "_id_int_64"), _database(std::move(database)) {}

    bool seedsIdentifiers() const override { return true; }
    std::string_view tableName() const override { return _category; }
    std::optional<std::int64_t> lastLocalId(Database& db) const override {
        if (!_database)
            return _table.lastLocalId(db);
        Configuration configuration;
        configuration.readonly = true;
        Database other(*_database, configuration);
        return _table.lastLocalId(other);
    }

private:
    std::string_view _category;
    GenericEntityTable _table;
    std::optional<fs::path> _database;
};

// The names in `folder`, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the files and links of `folder` whose names are not in `before` (sorted): what a run put
// into a folder that was there before it. Folders in it are left, since the run makes none there.
void removeFilesAdded(const fs::path& folder, const std::vector<std::string>& before) {
    for (const auto& name : namesIn(folder)) {
        if (std::binary_search(before.begin(), before.end(), name))
            continue;
        const fs::path path = folder / name;
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(path, error)))
            continue;
        fs::remove(path, error);
        if (error)
            QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "{} could not be removed: {}", path.string(),
                             error.message());
    }
}

} // namespace

// MARK: Progress steps and errors

namespace luminar_creator_progress_steps {

CreatorProgressStep step(LuminarCreatorProgressSteps which) {
    switch (which) {
    case LuminarCreatorProgressSteps::mastersAndVersions:
        return {"mastersAndVersions", 0.0, 0.35};
    case LuminarCreatorProgressSteps::videos:
        return {"videos", 0.35, 0.40};
    case LuminarCreatorProgressSteps::albums:
        return {"albums", 0.40, 0.45};
    case LuminarCreatorProgressSteps::databaseOperations:
        return {"databaseOperations", 0.45, 0.55};
    case LuminarCreatorProgressSteps::fileOperations:
        return {"fileOperations", 0.55, 1.0};
    }
    return {"fileOperations", 0.55, 1.0};
}

double overallProgress(LuminarCreatorProgressSteps which, double stepFraction) {
    return step(which).progress(stepFraction);
}

} // namespace luminar_creator_progress_steps

LuminarCatalogCreatorError::LuminarCatalogCreatorError(Code code, std::optional<std::string> reason)
    : Error(code == Code::cannotInitialize
                ? "LuminarCatalogCreatorError.cannotInitialize: " + reason.value_or("")
                : "LuminarCatalogCreatorError.inconsistentState"),
      _code(code), _reason(std::move(reason)) {}

LuminarCatalogCreatorError LuminarCatalogCreatorError::cannotInitialize(std::string reason) {
    return LuminarCatalogCreatorError(Code::cannotInitialize, std::move(reason));
}

LuminarCatalogCreatorError LuminarCatalogCreatorError::inconsistentState() {
    return LuminarCatalogCreatorError(Code::inconsistentState, std::nullopt);
}

// MARK: Creation

std::shared_ptr<LuminarCatalogCreator> LuminarCatalogCreator::create(const CatalogCreatorOptions* options) {
    if (!options || !options->familyOptions<LuminarCatalogCreatorOptions>())
        return nullptr;
    return std::make_shared<LuminarCatalogCreator>(*options);
}

CatalogCreatorMakerResult LuminarCatalogCreator::make(const CatalogCreatorOptions& options) {
    auto creator = create(&options);
    if (!creator)
        return Unexpected(
            CatalogCreatorError::invalidParameter("The options are not those of the Luminar writer."));
    return std::shared_ptr<CatalogCreator>(std::move(creator));
}

LuminarCatalogCreator::LuminarCatalogCreator(CatalogCreatorOptions options)
    : BRONTAVEL_IMPORT_FOLDER(LuminarCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER()),
      EXACT_CONVERSION_COLLECTION(LuminarCatalogCreatorConstants::EXACT_CONVERSION_COLLECTION()),
      APPROX_CONVERSION_COLLECTION(LuminarCatalogCreatorConstants::APPROX_CONVERSION_COLLECTION()),
      LOSSY_CONVERSION_COLLECTION(LuminarCatalogCreatorConstants::LOSSY_CONVERSION_COLLECTION()),
      VERSIONS_COLLECTION(LuminarCatalogCreatorConstants::VERSIONS_COLLECTION()),
      MIGRATED_PREVIEWS_COLLECTION(LuminarCatalogCreatorConstants::MIGRATED_PREVIEWS_COLLECTION()),
      _options(std::move(options)), _resources(Bundle::main()) {
    // Options without the Luminar part get the part's defaults.
    if (!_options.familyOptions<LuminarCatalogCreatorOptions>())
        _options.family =
            LuminarCatalogCreatorOptions::make(_options.outputName, _options.outputFolderPath).family;
    _luminar = _options.familyOptions<LuminarCatalogCreatorOptions>();
    if (_options.previewImportType != PreviewImportType::Never)
        _migratedPreviewsCollAlbumName = MIGRATED_PREVIEWS_COLLECTION + " (" +
                                         preview_import_type::localizedLabel(_options.previewImportType) +
                                         ")";
}

LuminarCatalogCreator::~LuminarCatalogCreator() = default;

// MARK: Preparation

void LuminarCatalogCreator::_prepareTemplatesAndPaths() {
    const auto& part = *_luminar;
    const LuminarAppVersion version = part.appVersion;
    const std::string base(luminar_app_version::templateBaseName(version));
    const std::string resourceFolder = "Assets/" + base;
    const std::string templateName = luminar_app_version::templateCatalogFileName(version);

    std::optional<fs::path> templateURL = part.databaseTemplateUrl;
    if (!templateURL)
        templateURL = _resources.url(templateName, "template", resourceFolder);
    if (!templateURL) {
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepareTemplates,
                         "Missing the template catalog file 'L4CatalogBase' for Zividi Luminar");
        throw missingTemplate(templateName);
    }
    if (!isTaken(*templateURL))
        throw templateNotFound(*templateURL);
    std::optional<fs::path> migrationURL = part.migrationDatabaseTemplateUrl;
    if (!migrationURL)
        migrationURL = _resources.url(std::string(W::MIGRATION_DATABASE_NAME),
                                      W::MIGRATION_DATABASE_EXTENSION, resourceFolder);
    if (!migrationURL) {
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepareTemplates,
                         "Missing the template catalog file 'migration_db' for Zividi Luminar");
        throw missingTemplate(std::string(W::MIGRATION_DATABASE_NAME));
    }
    if (!isTaken(*migrationURL))
        throw templateNotFound(*migrationURL);

    // The output folders are checked before anything is made or copied, so that a refused folder
    // leaves nothing behind and a retry after the user cleared it succeeds.
    const std::string& outputFolder = _options.outputFolderPath;
    const bool importsPreviews = _options.previewImportType != PreviewImportType::Never;
    const auto under = [&](const std::optional<std::string>& parent, const std::string& name) {
        return fs::path(parent ? *parent : outputFolder) / safeComponent(name);
    };
    const fs::path previewFolder = under(part._previewFolder, part.PREVIEW_FOLDER_NAME);
    const fs::path masterFolder = under(part._masterFolder, part.MASTER_FOLDER_NAME);
    const fs::path videoFolder = under(part._videoFolder, part.VIDEO_FOLDER_NAME);
    const bool makesVideoFolder = part.separateImageAndVideoMasterHierarchies && !_options.ignoreVideos;
    if (importsPreviews && isTaken(previewFolder)) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The previews destination should be empty");
        throw takenFolder("previews", "CatalogCreator.Error.InconsistentDestinationPreviewsPath");
    }
    if (isTaken(masterFolder)) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The master destination should be empty");
        throw takenFolder("masters", "CatalogCreator.Error.InconsistentDestinationMasterPath");
    }
    if (makesVideoFolder && isTaken(videoFolder)) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The video destination should be empty");
        throw takenFolder("videos", "CatalogCreator.Error.InconsistentDestinationVideoPath");
    }

    // The catalog folder; an existing folder is used whatever it holds.
    const std::string name = safeComponent(_options.outputName);
    const fs::path catalogFolder = (fs::absolute(fs::path(outputFolder)) / name).lexically_normal();
    QUOR_CATALOG_LOG(LogLevel::debug, kPrepareTemplates, "pathURL -> {}", catalogFolder.string());
    std::error_code error;
    makeFolders(catalogFolder, _made, error);
    if (error) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates,
                         "Unexpected error: {}. The directory should not exist", error.message());
        throw CatalogCreatorError::cannotInitialize(reason(
            "CatalogCreator.Error.InconsistentDestinationPath",
            "Error thrown when initialization failed because of an error. Takes 1 %@ parameter which is the "
            "error localized description.",
            "The destination directory could not be created because of an error: %@", error.message()));
    }
    const fs::path database =
        catalogFolder / (name + "." + std::string(luminar_app_version::catalogExtension(version)));
    const fs::path migration = catalogFolder / migrationURL->filename();
    QUOR_CATALOG_LOG(LogLevel::debug, kPrepareTemplates, "databaseURL -> {}", database.string());
    QUOR_CATALOG_LOG(LogLevel::debug, kPrepareTemplates, "migrationDatabaseURL -> {}", migration.string());

    // Neither copy replaces a file already there: the copy fails instead.
    for (const auto& [from, to] : {std::pair{*templateURL, database}, std::pair{*migrationURL, migration}}) {
        destination_files::copyToNewFile(from, to, error);
        if (error) {
            // The target is ours only when this call created it (O_EXCL refused anything already there).
            if (error != std::errc::file_exists) {
                std::error_code ignored;
                fs::remove(to, ignored);
            }
            QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates,
                             "Copying the template database(s) failed because of error: {}", error.message());
            throw CatalogCreatorError::cannotCreateDestination(reason(
                "CatalogCreator.Error.CannotCopyDBTemplates",
                "Error thrown when copying the template database failed because of an error. Takes 1 %@ "
                "parameter which is the error localized description.",
                "The empty base catalog not be created because of an error: %@", error.message()));
        }
        _made.push_back(to);
    }

    const fs::path history = catalogFolder / W::HISTORY_FOLDER_NAME;
    const fs::path resources = history / W::RESOURCES_FOLDER_NAME;
    QUOR_CATALOG_LOG(LogLevel::debug, kPrepareTemplates, "historyFolderPath -> {}", history.string());
    QUOR_CATALOG_LOG(LogLevel::debug, kPrepareTemplates, "resourcesFolderPath -> {}", resources.string());
    makeFolders(resources, _made, error);
    if (error)
        throw CatalogCreatorError::cannotCreateDestination(reason(
            "LuminarCreator.Error.CannotCreateHistoryFolder",
            "Error thrown when creating the history destination folder failed because of an error. Takes "
            "1 %@ parameter which is the error localized description.",
            "The path for the history files could not be created because of an error: %@", error.message()));
    // The catalog folder may be an old one: what its history folders held before is not this run's.
    for (const auto& folder : {history, resources})
        if (std::find(_made.begin(), _made.end(), folder) == _made.end())
            _foldersBefore.emplace_back(folder, namesIn(folder));

    const auto makeOutputFolder = [&](const fs::path& folder, std::string_view key, std::string_view comment,
                                      std::string_view fallback) {
        std::error_code makeError;
        makeFolders(folder, _made, makeError);
        if (makeError)
            throw CatalogCreatorError::cannotCreateDestination(
                reason(key, comment, fallback, makeError.message()));
    };
    if (importsPreviews) {
        _previewFolderURL = previewFolder;
        makeOutputFolder(
            previewFolder, "CatalogCreator.Error.CannotCreatePreviewFolder",
            "Error thrown when creating the migrated previews destination folder failed because of "
            "an error. Takes 1 %@ parameter which is the error localized description.",
            "The destination path for the migrated previews could not be created because of an "
            "error: %@");
    }
    constexpr std::string_view masterKey = "CatalogCreator.Error.CannotCreateMasterFolder";
    constexpr std::string_view masterComment =
        "Error thrown when creating the master destination folder failed because of an error. Takes 1 %@ "
        "parameter which is the error localized description.";
    constexpr std::string_view masterFallback =
        "The destination path for the masters could not be created because of an error: %@";
    _masterFolderURL = masterFolder;
    makeOutputFolder(masterFolder, masterKey, masterComment, masterFallback);
    if (!part.separateImageAndVideoMasterHierarchies) {
        _videoFolderURL = _masterFolderURL;
    } else if (_options.ignoreVideos) {
        _videoFolderURL.reset();
    } else {
        _videoFolderURL = videoFolder;
        makeOutputFolder(videoFolder, masterKey, masterComment, masterFallback);
    }

    _pathURL = catalogFolder;
    _databaseURL = database;
    _migrationDatabaseURL = migration;
}

void LuminarCatalogCreator::_takeBackPreparation() {
    // The connections go first, without a checkpoint: what they hold is thrown away.
    for (auto* queue : {&_databaseQueueWrite, &_migrationDatabaseQueueWrite}) {
        if (const auto open = std::exchange(*queue, nullptr))
            open->close();
    }
    for (const auto& [folder, names] : std::exchange(_foldersBefore, {}))
        removeFilesAdded(folder, names);
    for (auto it = _made.rbegin(); it != _made.rend(); ++it) {
        std::error_code error;
        const auto status = fs::symlink_status(*it, error);
        if (!fs::exists(status))
            continue;
        if (fs::is_regular_file(status)) {
            for (const char* suffix : {"-wal", "-shm", "-journal"})
                fs::remove(it->string() + suffix, error);
            fs::remove(*it, error);
        } else if (fs::is_directory(status)) {
            // The preparation made this folder (it refuses the media folders it finds), so all that
            // is in it came from this run.
            fs::remove_all(*it, error);
        }
        if (error)
            QUOR_CATALOG_LOG(LogLevel::error, kPrepare, "{} could not be removed: {}", it->string(),
                             error.message());
    }
    _made.clear();
    _masterFolderURL.reset();
    _videoFolderURL.reset();
    _previewFolderURL.reset();
    _pathURL.reset();
    _databaseURL.reset();
    _migrationDatabaseURL.reset();
    _entityGenerator.reset();
}

void LuminarCatalogCreator::prepare() {
    if (_isPrepared)
        return;
    _made.clear();
    _foldersBefore.clear();
    try {
        _prepareTemplatesAndPaths();
        if (!_databaseURL || !_migrationDatabaseURL)
            throw CatalogCreatorError::inconsistentState();
        std::shared_ptr<GenericEntityGenerator> generator;
        try {
            // A temporary connection: the write connections are the coordinator's to open.
            DatabaseQueue queue(*_databaseURL, Configuration{});
            queue.inDatabase([&](Database& db) {
                setJournalMode(SQLJournalMode::DELETE, db);
                std::vector<const GenericEntityGeneratorProtocol*> tables =
                    luminar_structure::generatorTables();
                const LuminarSeededCategory states(W::historyStateCategory, "img_history_states");
                const LuminarSeededCategory proxies(W::historyStateProxyCategory,
                                                    "image_history_state_proxy");
                const LuminarSeededCategory migrated(W::migratedImageCategory, "migrated_images",
                                                     *_migrationDatabaseURL);
                tables.insert(tables.end(), {&states, &proxies, &migrated});
                generator = std::make_shared<GenericEntityGenerator>(db, tables);
            });
            queue.close();
        } catch (const std::exception&) {
            // Without a generator no row could be written; identifiers that could collide with stored
            // rows would corrupt the catalog.
            const auto text = describe(std::current_exception());
            QUOR_CATALOG_LOG(LogLevel::severe, kPrepare,
                             "LuminarCreator failed to prepare due to the following error: {}", text);
            throw CatalogCreatorError::cannotInitialize(text);
        }
        _entityGenerator = std::move(generator);
    } catch (...) {
        _takeBackPreparation();
        throw;
    }
    _isPrepared = true;
}

void LuminarCatalogCreator::discardOutput() {
    _takeBackPreparation();
    _specialCollections.clear();
    _isPrepared = false;
}

// MARK: Write connections

CreatorDatabases LuminarCatalogCreator::openDatabases() {
    if (!_databaseURL || !_migrationDatabaseURL)
        return {};
    if (_databaseQueueWrite && _migrationDatabaseQueueWrite)
        return {_databaseQueueWrite, _migrationDatabaseQueueWrite};
    try {
        if (!_databaseQueueWrite)
            _databaseQueueWrite = openWriteConnection(*_databaseURL, Configuration{});
        _migrationDatabaseQueueWrite = openWriteConnection(*_migrationDatabaseURL, Configuration{});
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, kOpenDatabases,
                         "Unexpected error while opening the output database: {}",
                         describe(std::current_exception()));
        return {};
    }
    return {_databaseQueueWrite, _migrationDatabaseQueueWrite};
}

void LuminarCatalogCreator::closeDatabases() {
    // Both go back to a rollback journal, so that no -wal or -shm stays beside either database.
    if (const auto queue = std::exchange(_databaseQueueWrite, nullptr))
        closeWriteConnection(*queue, "catalog");
    if (const auto queue = std::exchange(_migrationDatabaseQueueWrite, nullptr))
        closeWriteConnection(*queue, "migration database");
}

AdjustmentConversionQuality
LuminarCatalogCreator::conversionQuality(CatalogType source, const ImageAdjustmentStack& adjustments) const {
    return luminarConversionQuality(source, adjustments);
}

CreatorRunMessages LuminarCatalogCreator::exportMessages() const {
    return {W::startingExportMessage(), W::exportCompletedMessage()};
}

} // namespace quor
