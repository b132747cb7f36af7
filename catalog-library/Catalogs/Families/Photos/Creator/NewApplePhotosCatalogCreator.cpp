#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "platform/Bundle/Bundle.h"

#include <cstdio>
#include <system_error>

namespace quor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrepare = "prepare()";
constexpr std::string_view kPrepareTemplates = "_prepareTemplatesAndPaths()";
constexpr std::string_view kOpenDatabases = "openDatabases()";
constexpr std::string_view kTemplateName = "NewApplePhotosAppCatalogBase";

std::string reason(std::string_view key, std::string_view argument = {}) {
    const auto text = localized(key);
    return argument.empty() ? text : formatLocalized(text, argument);
}

bool existsAnything(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The columns of each record the writer inserts that the copied library lacks, as "TABLE.COLUMN".
template <class... Records>
std::vector<std::string> missingRecordColumns(Database& db) {
    std::vector<std::string> missing;
    (
        [&] {
            for (const auto& column : db.missingColumns<Records>())
                missing.push_back(std::string(Records::databaseTableName) + "." + column);
        }(),
        ...);
    return missing;
}

} // namespace

// MARK: Creation

std::shared_ptr<NewApplePhotosCatalogCreator>
NewApplePhotosCatalogCreator::create(const CatalogCreatorOptions* options) {
    if (!options || !options->familyOptions<NewApplePhotosCatalogCreatorOptions>())
        return nullptr;
    return std::make_shared<NewApplePhotosCatalogCreator>(*options);
}

CatalogCreatorMakerResult NewApplePhotosCatalogCreator::make(const CatalogCreatorOptions& options) {
    auto creator = create(&options);
    if (!creator)
        return Unexpected(
            CatalogCreatorError::invalidParameter("The options are not those of the Apple Photos writer."));
    return std::shared_ptr<CatalogCreator>(std::move(creator));
}

NewApplePhotosCatalogCreator::NewApplePhotosCatalogCreator(CatalogCreatorOptions options)
    : BRONTAVEL_IMPORT_FOLDER(NewApplePhotosCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER()),
      EXACT_CONVERSION_COLLECTION(NewApplePhotosCatalogCreatorConstants::EXACT_CONVERSION_COLLECTION()),
      APPROX_CONVERSION_COLLECTION(NewApplePhotosCatalogCreatorConstants::APPROX_CONVERSION_COLLECTION()),
      LOSSY_CONVERSION_COLLECTION(NewApplePhotosCatalogCreatorConstants::LOSSY_CONVERSION_COLLECTION()),
      EXCLUDED_IMAGE_TYPES{ImageType::PDF}, _options(std::move(options)) {
    // Options without the Photos part get the part's defaults.
    if (!_options.familyOptions<NewApplePhotosCatalogCreatorOptions>())
        _options.family =
            NewApplePhotosCatalogCreatorOptions::make(_options.outputName, _options.outputFolderPath).family;
    _photos = _options.familyOptions<NewApplePhotosCatalogCreatorOptions>();
}

NewApplePhotosCatalogCreator::~NewApplePhotosCatalogCreator() {
    closeDatabases();
}

const std::vector<std::string_view>& NewApplePhotosCatalogCreator::requiredEntities() {
    static const std::vector<std::string_view> names{
        "AdditionalAssetAttributes",
        "Asset",
        "ExtendedAttributes",
        "FileSystemBookmark",
        "FileSystemVolume",
        "GenericAlbum",
        "Album",
        "Folder",
        "ImportSession",
        "InternalResource",
        "Keyword",
        "UnmanagedAdjustment",
    };
    return names;
}

AdjustmentConversionQuality
NewApplePhotosCatalogCreator::conversionQuality(CatalogType source, const ImageAdjustmentStack& stack) const {
    using Q = AdjustmentConversionQuality;
    // The stack's own develop test also counts the develop settings, which every edit has: only the
    // corrections drawn on parts of the image are lost.
    const bool corrections = stack.hasActiveCorrections();
    if (source == CatalogType::NewApplePhotos) {
        const auto local = stack.localAdjustment();
        if (corrections || (local && local->hasActiveAdjustments()) ||
            stack.hasStandardAdjustmentsAppliedLocally())
            return Q::withLosses;
        return Q::original;
    }
    if (stack.hasNonSupportedAdjustments())
        return Q::withLosses;
    if (const auto redEye = stack.redEyeAdjustment(); redEye && redEye->spotCount > 0)
        return Q::withLosses;
    const auto develop = stack.developAdjustment();
    if (develop) {
        const auto hasAmount = [](const std::optional<double>& amount) { return amount && *amount != 0; };
        if ((develop->vignetting && hasAmount(develop->vignetting->amount)) ||
            (develop->devignetting && hasAmount(develop->devignetting->amount)))
            return Q::withLosses;
        // Photos' black and white has one strength, not a channel mix (an alternative mix alone is
        // not applied).
        if (develop->bwChannelMixer.bwColorMix || develop->bwChannelMixer.applePhotoColorMix)
            return Q::withLosses;
    }
    if (corrections || stack.hasStandardAdjustmentsAppliedLocally() || stack.hasNativeAdjustments())
        return Q::withLosses;
    if (!develop || !develop->hasActiveAdjustments())
        return Q::exact;
    if (!develop->curves.isEnabled)
        return Q::approximate;
    // Photos has no luminance curve.
    if (develop->curves.lumaCurve)
        return Q::withLosses;
    return Q::approximate;
}

// MARK: Preparation

void NewApplePhotosCatalogCreator::_prepareTemplatesAndPaths() {
    // Nothing of an earlier attempt is this attempt's to remove.
    _pathURL.reset();
    _bundleURL.reset();
    _databaseURL.reset();
    _masterFolderURL.reset();
    _renderFolderUrl.reset();
    _videoFolderURL.reset();
    _madeDestinationFolder = false;
    _madeFolders.clear();
    const auto& common = _options;
    const auto& options = *_photos;

    const auto libraryTemplate =
        options.databaseTemplateUrl
            ? options.databaseTemplateUrl
            : Bundle::main().url(kTemplateName, "photoslibrary", "Assets/NewApplePhotosAppCatalogBase");
    if (!libraryTemplate) {
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepareTemplates,
                         "Missing the template catalog file NewApplePhotos.");
        throw CatalogCreatorError::cannotInitialize(
            reason("CatalogCreator.Error.MissingDBTemplateFile", kTemplateName));
    }
    if (!existsAnything(*libraryTemplate))
        throw CatalogCreatorError::cannotInitialize(
            reason("CatalogCreator.Error.DBTemplateFileNotFound", kTemplateName));

    // The output name becomes one path component: "../x" or "a/b" cannot lead out of the folder.
    const std::string name = safeComponent(common.outputName);
    const fs::path destination = (fs::path(common.outputFolderPath) / name).lexically_normal();
    const fs::path bundle = destination / (name + ".photoslibrary");
    const fs::path renders = bundle / "resources" / "renders";
    const fs::path base(common.outputFolderPath);
    fs::path masters = bundle / "originals";
    fs::path videos = masters;
    if (!options.embedMediaInLibrary) {
        masters = (options._masterFolder ? fs::path(*options._masterFolder) : base) /
                  safeComponent(options.MASTER_FOLDER_NAME);
        videos = (options._videoFolder ? fs::path(*options._videoFolder) : base) /
                 safeComponent(options.VIDEO_FOLDER_NAME);
        // Checked before anything is made, so that a refused folder leaves nothing behind and a retry
        // after the user cleared it succeeds.
        if (existsAnything(masters)) {
            QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The master destination should be empty");
            throw CatalogCreatorError::cannotCreateDestination(
                reason("CatalogCreator.Error.InconsistentDestinationMasterPath"));
        }
        if (!common.ignoreVideos && existsAnything(videos)) {
            QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The video destination should be empty");
            throw CatalogCreatorError::cannotCreateDestination(
                reason("CatalogCreator.Error.InconsistentDestinationVideoPath"));
        }
    }

    std::error_code error;
    if (!fs::is_directory(destination, error)) {
        error.clear();
        _madeDestinationFolder = !existsAnything(destination);
        fs::create_directories(destination, error);
        if (error || !fs::is_directory(destination)) {
            if (!error)
                error = std::make_error_code(std::errc::not_a_directory);
            QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates,
                             "Unexpected error: {}. The directory should not exist", error.message());
            throw CatalogCreatorError::cannotInitialize(
                reason("CatalogCreator.Error.InconsistentDestinationPath", error.message()));
        }
    }
    _pathURL = destination;

    // The copy never replaces anything; it is made under a temporary name and takes its own only when
    // complete, so that a copy stopped halfway is never taken for a library.
    {
        std::error_code copyError;
        const fs::path partial = bundle.string() + ".partial";
        if (existsAnything(bundle)) {
            copyError = std::make_error_code(std::errc::file_exists);
        } else {
            std::error_code ignored;
            fs::remove_all(partial, ignored);
            fs::copy(*libraryTemplate, partial, fs::copy_options::recursive, copyError);
            if (!copyError && existsAnything(bundle))
                copyError = std::make_error_code(std::errc::file_exists);
            if (!copyError)
                fs::rename(partial, bundle, copyError);
            if (copyError)
                fs::remove_all(partial, ignored);
        }
        if (copyError) {
            QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates,
                             "Copying the template database(s) failed because of error: {}",
                             copyError.message());
            throw CatalogCreatorError::cannotCreateDestination(
                reason("CatalogCreator.Error.CannotCopyDBTemplates", copyError.message()));
        }
    }
    _bundleURL = bundle;

    const auto makeFolder = [this](const fs::path& folder) {
        std::error_code makeError;
        const bool existed = fs::is_directory(folder, makeError);
        if (!existed) {
            makeError.clear();
            fs::create_directories(folder, makeError);
        }
        if (makeError)
            throw CatalogCreatorError::cannotCreateDestination(
                reason("CatalogCreator.Error.CannotCreateMasterFolder", makeError.message()));
        if (!existed)
            _madeFolders.push_back(folder);
    };
    _masterFolderURL = masters;
    makeFolder(masters);
    _renderFolderUrl = renders;
    makeFolder(renders);
    if (!common.ignoreVideos) {
        _videoFolderURL = videos;
        makeFolder(videos);
    }
    _databaseURL = bundle / "database" / "Photos.sqlite";
}

std::shared_ptr<GenericEntityGenerator> NewApplePhotosCatalogCreator::seedGenerator(Database& db) {
    return std::make_shared<GenericEntityGenerator>(db, new_apple_photos_structure::generatorTables());
}

void NewApplePhotosCatalogCreator::prepare() {
    if (_isPrepared)
        return;
    std::map<std::string, std::int64_t> pk;
    std::shared_ptr<GenericEntityGenerator> generator;
    try {
        _prepareTemplatesAndPaths();
        if (!_databaseURL)
            throw CatalogCreatorError::inconsistentState();
        // A copy without its database would be created empty by the queue: it is refused instead.
        if (!fs::is_regular_file(*_databaseURL))
            throw CatalogCreatorError::cannotInitialize(
                reason("CatalogCreator.Error.DBTemplateFileNotFound", kTemplateName));
        DatabaseQueue queue(*_databaseURL);
        queue.inDatabase([&](Database& db) {
            pk = NewApplePhotosCatalogHelper::loadPK(db);
            for (const auto name : requiredEntities()) {
                if (!pk.count(std::string(name)))
                    throw CatalogCreatorError::cannotInitialize("The template library lists no entity " +
                                                                std::string(name) + ".");
            }
            namespace ap = new_apple_photos;
            const auto missing =
                missingRecordColumns<ap::ZALBUMLIST, ap::ZGENERICALBUM, ap::ZFILESYSTEMBOOKMARK,
                                     ap::ZFILESYSTEMVOLUME, ap::ZKEYWORD>(db);
            if (!missing.empty()) {
                std::string list;
                for (const auto& column : missing)
                    list += (list.empty() ? "" : ", ") + column;
                throw CatalogCreatorError::cannotInitialize("The template library lacks the columns " + list +
                                                            ".");
            }
            generator = seedGenerator(db);
        });
        queue.close();
    } catch (const CatalogCreatorError&) {
        discardOutputSafely();
        throw;
    } catch (const std::exception&) {
        // The copy cannot be opened or its keys read: a writer without entity numbers or generator
        // would write rows Photos reads as other entities.
        const auto description = describe(std::current_exception());
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepare,
                         "ApplePhoto failed to prepare due to the following error: {}", description);
        discardOutputSafely();
        throw CatalogCreatorError::cannotInitialize(description);
    }
    _pk = std::move(pk);
    _entityGenerator = std::move(generator);
    _isPrepared = true;
}

// MARK: Write connection

CreatorDatabases NewApplePhotosCatalogCreator::openDatabases() {
    if (!_databaseURL)
        return {};
    if (_databaseQueueWrite)
        return {_databaseQueueWrite, nullptr};
    try {
        // The library is the copy of our own template: its schema is trusted, so that its triggers may
        // write the R-tree and call the registered functions (a defensive connection refuses both).
        Configuration configuration;
        configuration.defensive = false;
        _databaseQueueWrite = openWriteConnection(*_databaseURL, configuration, [](Database& db) {
            db.execute("PRAGMA trusted_schema = ON");
            NewApplePhotosDatabaseTask::registerTriggerFunctions(db);
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, kOpenDatabases,
                         "Unexpected error while opening the output database: {}",
                         describe(std::current_exception()));
        return {};
    }
    return {_databaseQueueWrite, nullptr};
}

void NewApplePhotosCatalogCreator::closeDatabases() {
    const auto queue = std::exchange(_databaseQueueWrite, nullptr);
    if (!queue)
        return;
    _closingFailure = closeWriteConnection(*queue, "library");
}

void NewApplePhotosCatalogCreator::discardOutput() {
    // The connection goes first, without a checkpoint: what it holds is thrown away.
    if (const auto queue = std::exchange(_databaseQueueWrite, nullptr))
        queue->close();
    std::error_code error;
    if (_bundleURL) {
        fs::remove_all(*_bundleURL, error);
        if (error)
            QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "{} could not be removed: {}",
                             _bundleURL->string(), error.message());
    }
    // The preparation refused every media folder it found, so these are this run's; only empty
    // ones go (a file in them is the export's, removed by the export's own clean-up).
    for (auto it = _madeFolders.rbegin(); it != _madeFolders.rend(); ++it) {
        std::error_code ignored;
        if (fs::is_directory(*it, ignored) && fs::is_empty(*it, ignored))
            fs::remove(*it, ignored);
    }
    _madeFolders.clear();
    if (_pathURL && _madeDestinationFolder) {
        std::error_code ignored;
        if (fs::is_empty(*_pathURL, ignored))
            fs::remove(*_pathURL, ignored);
    }
    _isPrepared = false;
    _entityGenerator.reset();
    _pk.clear();
}

} // namespace quor
