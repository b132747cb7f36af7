#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/UnmappedAdjustments.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneCatalogConstants.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneConversionQuality.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneExport.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Error.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrepare = "prepare()";
constexpr std::string_view kPrepareTemplates = "_prepareTemplatesAndPaths()";
constexpr std::string_view kOpenDatabases = "openDatabases()";

std::string reason(std::string_view key, std::string_view comment, std::string_view fallback,
                   std::string_view argument = {}) {
    const auto text = localized(key, comment, fallback);
    return argument.empty() ? text : formatLocalized(text, argument);
}

bool existsAnything(const fs::path& path) {
    return destination_files::isTaken(path);
}

using destination_files::makeFolders;

void copyRegularFile(const fs::path& from, const fs::path& to, std::error_code& error) {
    destination_files::copyToNewFile(from, to, error);
}

} // namespace

namespace capture_one_creator_progress_steps {

CreatorProgressStep step(CaptureOneCreatorProgressSteps which) {
    switch (which) {
    case CaptureOneCreatorProgressSteps::mastersAndVersions:
        return {"mastersAndVersions", 0.0, 0.35};
    case CaptureOneCreatorProgressSteps::videos:
        return {"videos", 0.35, 0.40};
    case CaptureOneCreatorProgressSteps::albums:
        return {"albums", 0.40, 0.45};
    case CaptureOneCreatorProgressSteps::databaseOperations:
        return {"databaseOperations", 0.45, 0.55};
    case CaptureOneCreatorProgressSteps::fileOperations:
        return {"fileOperations", 0.55, 1.0};
    }
    return {"fileOperations", 0.55, 1.0};
}

double overallProgress(CaptureOneCreatorProgressSteps which, double stepFraction) {
    return step(which).progress(stepFraction);
}

} // namespace capture_one_creator_progress_steps

// MARK: Creation

std::shared_ptr<CaptureOneCatalogCreator>
CaptureOneCatalogCreator::create(const CatalogCreatorOptions* options) {
    if (!options || !options->familyOptions<CaptureOneCatalogCreatorOptions>())
        return nullptr;
    return std::make_shared<CaptureOneCatalogCreator>(*options);
}

CatalogCreatorMakerResult CaptureOneCatalogCreator::make(const CatalogCreatorOptions& options) {
    auto creator = create(&options);
    if (!creator)
        return Unexpected(
            CatalogCreatorError::invalidParameter("The options are not those of the Capture One writer."));
    return std::shared_ptr<CatalogCreator>(std::move(creator));
}

CaptureOneCatalogCreator::CaptureOneCatalogCreator(CatalogCreatorOptions options)
    : BRONTAVEL_IMPORT_FOLDER(CaptureOneCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER()),
      EXACT_CONVERSION_COLLECTION(CaptureOneCatalogCreatorConstants::EXACT_CONVERSION_COLLECTION()),
      APPROX_CONVERSION_COLLECTION(CaptureOneCatalogCreatorConstants::APPROX_CONVERSION_COLLECTION()),
      LOSSY_CONVERSION_COLLECTION(CaptureOneCatalogCreatorConstants::LOSSY_CONVERSION_COLLECTION()),
      MIGRATED_PREVIEWS_COLLECTION(CaptureOneCatalogCreatorConstants::MIGRATED_PREVIEWS_COLLECTION()),
      uuidOfBrontavelCollectionSet(randomUUIDString()), _options(std::move(options)),
      _resources(Bundle::main()) {
    // Options without the Capture One part get the part's defaults.
    if (!_options.familyOptions<CaptureOneCatalogCreatorOptions>())
        _options.family = CaptureOneCatalogCreatorOptions::make(_options.outputName,
                                                                capture_one_library_version::defaultVersion,
                                                                _options.outputFolderPath)
                              .family;
    _captureOne = _options.familyOptions<CaptureOneCatalogCreatorOptions>();
    if (_options.previewImportType != PreviewImportType::Never)
        _migratedPreviewsCollAlbumName = MIGRATED_PREVIEWS_COLLECTION + " (" +
                                         preview_import_type::localizedLabel(_options.previewImportType) +
                                         ")";
}

CaptureOneCatalogCreator::~CaptureOneCatalogCreator() {
    closeDatabases();
}

std::optional<fs::path> CaptureOneCatalogCreator::outputLocation() const {
    if (!_databaseURL)
        return std::nullopt;
    return _databaseURL->parent_path();
}

// MARK: Preparation

void CaptureOneCatalogCreator::_prepareTemplatesAndPaths() {
    const CaptureOneCatalogCreatorOptions& options = *_captureOne;
    const std::string base =
        "COCatalogBase" + std::string(capture_one_library_version::shortName(options._targetLibraryVersion));
    const std::string templateFileName =
        options.databaseTemplateUrl ? options.databaseTemplateUrl->filename().string() : base + ".cocatalog";
    const std::string databaseBaseName = options.databaseTemplateName ? *options.databaseTemplateName : base;
    std::optional<fs::path> templateURL = options.databaseTemplateUrl;
    if (!templateURL)
        templateURL = _resources.url(templateFileName, "template", "Assets/" + base);
    if (!templateURL) {
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepareTemplates,
                         "Missing the template catalog file CaptureOne.");
        throw CatalogCreatorError::cannotInitialize(
            reason("CatalogCreator.Error.MissingDBTemplateFile",
                   "An important file is missing from your distribution (%@). It looks like the Brontavel "
                   "executable is corrupted. Please contact support.",
                   "CatalogCreator.Error.MissingDBTemplateFile", templateFileName));
    }
    if (!existsAnything(*templateURL))
        throw CatalogCreatorError::cannotInitialize(
            reason("CatalogCreator.Error.DBTemplateFileNotFound",
                   "An important file could not be located on disk (%@). Please contact support.",
                   "CatalogCreator.Error.DBTemplateFileNotFound", templateFileName));

    // The output folders are checked before anything is made or copied, so that a refused folder
    // leaves nothing behind and a retry after the user cleared it succeeds.
    const std::string& outputFolder = _options.outputFolderPath;
    const bool importsPreviews = _options.previewImportType != PreviewImportType::Never;
    const fs::path previewFolder =
        options.folderPath(CatalogCreatorOutputFolderType::previewMasters(), outputFolder);
    const fs::path masterFolder =
        options.folderPath(CatalogCreatorOutputFolderType::photoMasters(), outputFolder);
    const fs::path videoFolder =
        options.folderPath(CatalogCreatorOutputFolderType::videoMasters(), outputFolder);
    if (importsPreviews && existsAnything(previewFolder)) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The previews destination should be empty");
        throw CatalogCreatorError::cannotCreateDestination(
            reason("CatalogCreator.Error.InconsistentDestinationPreviewsPath",
                   "Error thrown when preparing the destination folder. The destination folder for previews "
                   "should be empty and is not.",
                   "An error was encountered when creating the destination as the folder for previews is not "
                   "empty"));
    }
    if (existsAnything(masterFolder)) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The master destination should be empty");
        throw CatalogCreatorError::cannotCreateDestination(
            reason("CatalogCreator.Error.InconsistentDestinationMasterPath",
                   "Error thrown when preparing the destination folder. The destination folder for masters "
                   "should be empty and is not.",
                   "An error was encountered when creating the destination as the folder for masters is not "
                   "empty"));
    }
    if (!_options.ignoreVideos && existsAnything(videoFolder)) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The video destination should be empty");
        throw CatalogCreatorError::cannotCreateDestination(
            reason("CatalogCreator.Error.InconsistentDestinationVideoPath",
                   "Error thrown when preparing the destination folder. The destination folder for videos "
                   "should be empty and is not.",
                   "An error was encountered when creating the destination as the folder for videos is not "
                   "empty"));
    }

    // The destination folder; an existing folder is used whatever it holds.
    const std::string name = safeComponent(_options.outputName);
    const fs::path destination = (fs::absolute(fs::path(outputFolder)) / name).lexically_normal();
    std::error_code error;
    makeFolders(destination, _made, error);
    if (error) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates,
                         "Unexpected error: {}. The directory should not exist", error.message());
        throw CatalogCreatorError::cannotInitialize(reason(
            "CatalogCreator.Error.InconsistentDestinationPath",
            "Error thrown when initialization failed because of an error. Takes 1 %@ parameter which is the "
            "error localized description.",
            "The destination directory could not be created because of an error: %@", error.message()));
    }

    const fs::path package = destination / (name + ".cocatalog");
    const fs::path source = *templateURL / (databaseBaseName + ".cocatalogdb");
    const fs::path database = package / (name + ".cocatalogdb");
    const auto copyFailed = [](const std::error_code& copyError) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates,
                         "Copying the template database(s) failed because of error: {}", copyError.message());
        return CatalogCreatorError::cannotCreateDestination(
            reason("CatalogCreator.Error.CannotCopyDBTemplates",
                   "Error thrown when copying the template database failed because of an error. Takes 1 %@ "
                   "parameter which is the error localized description.",
                   "The empty base catalog not be created because of an error: %@", copyError.message()));
    };
    makeFolders(package, _made, error);
    if (error)
        throw copyFailed(error);
    // A file already at the database's place is never replaced: the copy fails instead.
    copyRegularFile(source, database, error);
    if (error) {
        // The target is ours only when this call created it (O_EXCL refused anything already there).
        if (error != std::errc::file_exists) {
            std::error_code ignored;
            fs::remove(database, ignored);
        }
        throw copyFailed(error);
    }
    _made.push_back(database);

    const auto makeOutputFolder = [&](const fs::path& folder, std::string_view key, std::string_view comment,
                                      std::string_view fallback) {
        std::error_code makeError;
        const std::size_t before = _made.size();
        makeFolders(folder, _made, makeError);
        // Only a folder this call made itself is the run's as a whole (one of the kinds can be a folder
        // an earlier kind made, or the destination folder).
        if (_made.size() > before && _made.back() == folder)
            _madeOutputFolders.push_back(folder);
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
    if (_options.ignoreVideos) {
        _videoFolderURL.reset();
    } else {
        _videoFolderURL = videoFolder;
        makeOutputFolder(videoFolder, masterKey, masterComment, masterFallback);
    }

    _pathURL = destination;
    _databaseURL = database;
}

void CaptureOneCatalogCreator::_takeBackPreparation() {
    // The connection goes first, without a checkpoint: what it holds is thrown away.
    if (const auto queue = std::exchange(_databaseQueueWrite, nullptr))
        queue->close();
    for (auto it = _made.rbegin(); it != _made.rend(); ++it) {
        std::error_code error;
        if (it->filename().string().ends_with(".cocatalogdb")) {
            for (const char* suffix : {"-wal", "-shm", "-journal"})
                fs::remove(it->string() + suffix, error);
        }
        if (std::find(_madeOutputFolders.begin(), _madeOutputFolders.end(), *it) !=
            _madeOutputFolders.end()) {
            // Copies and the folders of their layout; a link in there is removed, never followed.
            fs::remove_all(*it, error);
        } else {
            // Other folders only when empty: whatever else is in one is not ours.
            fs::remove(*it, error);
        }
        if (error)
            QUOR_CATALOG_LOG(LogLevel::error, kPrepare, "{} could not be removed: {}", it->string(),
                             error.message());
    }
    _made.clear();
    _madeOutputFolders.clear();
    _masterFolderURL.reset();
    _videoFolderURL.reset();
    _previewFolderURL.reset();
    _pathURL.reset();
    _databaseURL.reset();
    _entityGenerator.reset();
}

void CaptureOneCatalogCreator::prepare() {
    if (_isPrepared)
        return;
    _made.clear();
    _madeOutputFolders.clear();
    try {
        _prepareTemplatesAndPaths();
        if (!_databaseURL)
            throw CatalogCreatorError::inconsistentState();
        auto queue = std::make_shared<DatabaseQueue>(*_databaseURL);
        _databaseQueueWrite = queue;
        queue->inDatabase([](Database& db) {
            setJournalMode(SQLJournalMode::WAL, db);
            db.execute("PRAGMA synchronous = NORMAL");
            // Every task runs in a savepoint, whose journal of first-touched pages then stays in memory
            // instead of a temporary file.
            db.execute("PRAGMA temp_store = MEMORY");
        });
        std::shared_ptr<GenericEntityGenerator> generator;
        queue->inDatabase([&](Database& db) {
            try {
                generator =
                    std::make_shared<GenericEntityGenerator>(db, capture_one_structure::generatorTables());
            } catch (const DatabaseError& failure) {
                // Identifiers that could collide with stored rows would corrupt the catalog.
                throw CatalogCreatorError::cannotInitialize(failure.what());
            }
        });
        _entityGenerator = std::move(generator);
    } catch (...) {
        _takeBackPreparation();
        throw;
    }
    _isPrepared = true;
}

void CaptureOneCatalogCreator::discardOutput() {
    _takeBackPreparation();
    _isPrepared = false;
    _specialCollections.clear();
}

// MARK: Write connection

CreatorDatabases CaptureOneCatalogCreator::openDatabases() {
    if (!_databaseURL)
        return {};
    if (_databaseQueueWrite)
        return {_databaseQueueWrite, nullptr};
    try {
        _databaseQueueWrite = openWriteConnection(*_databaseURL, Configuration{});
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, kOpenDatabases,
                         "Unexpected error while opening the output database: {}",
                         describe(std::current_exception()));
        return {};
    }
    return {_databaseQueueWrite, nullptr};
}

void CaptureOneCatalogCreator::closeDatabases() {
    const auto queue = std::exchange(_databaseQueueWrite, nullptr);
    if (!queue)
        return;
    // The failure is logged; the export run fails on it (a catalog whose last changes stayed in its
    // -wal is no finished catalog on its own).
    _closingFailure = closeWriteConnection(*queue, "catalog");
}

// MARK: Writer keywords

namespace {

struct WriterKeyword {
    std::string_view reference;
    std::string_view key;
    std::string_view comment;
    bool namesTheSource;
    const CoordinatorDataKey<CatalogKeyword>& (*dataKey)();
};

CatalogKeyword makeWriterKeyword(GenericEntityGenerator& generator, ConversionCoordinator& coordinator,
                                 const WriterKeyword& kind) {
    std::string text = localized(kind.key, kind.comment);
    if (kind.namesTheSource && text != kind.key)
        text = formatLocalized(text, catalog_type::shortName(coordinator.source().type()));
    const auto entity = generator.createEntity(std::string(kind.reference), "ZKEYWORD");
    CatalogKeyword keyword(entity->id_local, entity->uuid, text, std::nullopt, unicodeLowercased(text), false,
                           std::nullopt);
    coordinator.setValue(kind.dataKey(), keyword);
    return keyword;
}

} // namespace

CatalogKeyword CaptureOneCatalogCreator::makeFacesKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"Faces", "CatalogCreator.CaptureOne.FacesKeyword", "Faces (from %@)", true,
                              capture_one_keyword_keys::facesKeywordDataKey});
}

CatalogKeyword CaptureOneCatalogCreator::makeConversionQualityKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"ConversionQuality", "CatalogCreator.CaptureOne.ConversionQualityKeyword",
                              "Label indicating the conversion quality from a source. Takes 1 %@ parameter "
                              "that is the name of the "
                              "source. In english we use : Conversion Quality (from %@)",
                              true, capture_one_keyword_keys::conversionQualityKeywordDataKey});
}

CatalogKeyword CaptureOneCatalogCreator::makeApproximateQualityKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"ApproximateQuality", "CatalogCreator.CaptureOne.ApproximateQualityKeyword",
                              "Approximate Conversion", false,
                              capture_one_keyword_keys::approximateQualityKeywordDataKey});
}

CatalogKeyword CaptureOneCatalogCreator::makeLossyQualityKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"LossyQuality", "CatalogCreator.CaptureOne.LossyQualityKeyword",
                              "Lossy Conversion", false,
                              capture_one_keyword_keys::lossyQualityKeywordDataKey});
}

CatalogKeyword CaptureOneCatalogCreator::makeRejectedKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"RejectedFlag", "CatalogCreator.CaptureOne.RejectedKeyword", "Rejected (in %@)",
                              true, capture_one_keyword_keys::rejectedKeywordDataKey});
}

CatalogKeyword CaptureOneCatalogCreator::makePickedKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"PickedFlag", "CatalogCreator.CaptureOne.PickedKeyword", "Picked (in %@)", true,
                              capture_one_keyword_keys::pickedKeywordDataKey});
}

// MARK: Export

std::shared_ptr<CatalogCreatorResult>
CaptureOneCatalogCreator::makeExportResult(ConversionCoordinator& coordinator) {
    const SourceCatalog& source = coordinator.source();
    const std::optional<CatalogInfo>& info = source.info();
    if (!info || !info->photoCount || !info->videoCount)
        throw CatalogCreatorError::inconsistentState();
    // The counts come from the source's own summary: sums that do not fit are no counts at all.
    const auto& photos = *info->photoCount;
    const auto& videos = *info->videoCount;
    // Aperture's photo-stream masters are downloaded by the read when the configuration asks for it.
    const bool downloads =
        (info->type == CatalogType::Aperture || info->type == CatalogType::MigratedAperture) &&
        source.configuration().contains(CatalogHelperConfigurationOption::processPhotoStreams);
    const std::int64_t toDownload = downloads && info->cloudUsage ? info->cloudUsage->mastersToDownload : 0;
    std::int64_t masters = 0, versions = 0, videoCount = 0;
    const bool overflow =
        __builtin_add_overflow(photos.rawMasterCount, photos.jpegMasterCount, &masters) ||
        __builtin_add_overflow(masters, photos.otherMasterCount, &masters) ||
        __builtin_sub_overflow(masters, photos.dualFormatMasterCount, &masters) ||
        __builtin_add_overflow(masters, toDownload, &masters) ||
        __builtin_add_overflow(photos.versionCount, toDownload, &versions) ||
        __builtin_add_overflow(videos.supportedVideoCount, videos.unsupportedVideoCount, &videoCount) ||
        __builtin_add_overflow(videoCount, videos.otherVideoCount, &videoCount);
    if (overflow)
        throw CatalogCreatorError::inconsistentState();
    const CatalogCreatorMLUsageState stateOfML =
        capture_one_export::modelState(_options.adjustDevelopSettingsUsingML, source.type());
    auto result = std::make_shared<CatalogCreatorResult>(masters, versions, videoCount, videos.versionCount,
                                                         info->albumCount, info->faceCount, stateOfML);
    if (_options.adjustDevelopSettingsUsingML && stateOfML == CatalogCreatorMLUsageState::disabledByCreator &&
        source.type() != CatalogType::CaptureOne) {
        if (const auto pair = ModelPair::of(source.type(), CatalogType::CaptureOne))
            addUnmappedAdjustmentsIssue(*result, *pair);
    }
    return result;
}

CreatorRunMessages CaptureOneCatalogCreator::exportMessages() const {
    return {localized("CaptureOne.StartingExport", "Progress message when CaptureOne export starts."),
            localized("CaptureOne.ExportCompleted", "Progress message when CaptureOne export is finished.")};
}

CreatorPasses CaptureOneCatalogCreator::exportPasses(CreatorRun& run) {
    if (!_entityGenerator)
        throw CatalogCreatorError::invalidParameter(
            localized("CatalogCreator.Error.InvalidEntityGenerator",
                      "Error sent in the CatalogCreator when the entity generator is not set."));
    if (!_isPrepared || !_masterFolderURL || !_pathURL || !_databaseURL)
        throw CatalogCreatorError::inconsistentState();
    if (!CatalogVolume::make(*_pathURL, false))
        throw CatalogCreatorError::inconsistentState();

    using namespace capture_one_export;
    const auto state = std::make_shared<ExportRun>(*this, run);
    const auto pass = [state](std::string name, void (*body)(ExportRun&)) {
        return CreatorPass{std::move(name), [state, body](CreatorRun&) { body(*state); }};
    };
    return {
        pass("start", fileStart),
        pass("keywords", fileKeywords),
        pass("masters and versions", fileMastersAndVersions),
        pass("videos", fileVideos),
        pass("faces", fileFaces),
        pass("collections", fileCollections),
        pass("document", fileDocument),
        pass("run", runTasks),
    };
}

void CaptureOneCatalogCreator::addClosingIssues(CreatorRun& run) {
    using Issue = CatalogCreatorIssueSubCategory;
    using Proxy = CatalogObjectProxy;
    CatalogCreatorResult& result = run.result();
    const SourceCatalog& source = run.coordinator().source();
    const Proxy library = Proxy::named(Proxy::Kind::library, source.typeName());
    const auto note = [&](const CatalogCreatorIssueSubCategory& issue) {
        result.addIssue(CatalogCreatorIssueCategory::catalogContent, issue, library);
    };
    note(Issue::missingFeatureInDestination(catalog_object_type::localizedName(CatalogObjectType::face)));
    if (source.supportsFaces())
        note(Issue::message(localized("CaptureOneCreator.Message.Faces",
                                      "A message indicating that faces were converted into keywords.")));
    note(Issue::message(localized(
        "CaptureOneCreator.Message.Flags",
        "A message indicating that the 'Rejected' and 'Picked' flags were converted into keywords.")));
    if (source.supportsPreviews())
        result.addPreviewsCountMessage(source.typeName());
}

AdjustmentConversionQuality
CaptureOneCatalogCreator::conversionQuality(CatalogType sourceType, const ImageAdjustmentStack& stack) const {
    return captureOneConversionQuality(sourceType, stack);
}

} // namespace quor
