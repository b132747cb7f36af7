#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomConversionQuality.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "platform/Bundle/Bundle.h"
#include "platform/Dispatch/Dispatch.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrepare = "prepare()";
constexpr std::string_view kPrepareTemplates = "_prepareTemplatesAndPaths()";
constexpr std::string_view kOpenDatabases = "openDatabases()";

// `base` + "/" + `component`, never doubling the separator.
std::string joined(std::string_view base, std::string_view component) {
    std::string result(base);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    if (result.empty() || result.back() != '/')
        result += '/';
    result += component;
    return result;
}

std::string reason(std::string_view key, std::string_view argument = {}) {
    const auto text = localized(key);
    return argument.empty() ? text : formatLocalized(text, argument);
}

bool existsAnything(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Copies the file `from` into the new file `to`, with the system's own error on failure (the
// standard library's copy says "Input/output error" for a disk that filled up halfway).
void copyFileKeepingTheError(const fs::path& from, const fs::path& to, std::error_code& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error.assign(errno, std::generic_category());
        return;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        error.assign(errno, std::generic_category());
        ::close(in);
        return;
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                error.assign(errno, std::generic_category());
            break;
        }
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                error.assign(errno, std::generic_category());
            else
                done += put;
        }
        if (error)
            break;
    }
    if (::close(out) != 0 && !error)
        error.assign(errno, std::generic_category());
    ::close(in);
}

// Gives `from` the name `to` unless something already has it.
void renameWithoutReplacing(const fs::path& from, const fs::path& to, std::error_code& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS) {
        error.assign(errno, std::generic_category());
        return;
    }
    // A file system without the no-replace rename: look first.
    if (existsAnything(to)) {
        error = std::make_error_code(std::errc::file_exists);
        return;
    }
    fs::rename(from, to, error);
}

void removeQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "{} could not be removed: {}", path.string(),
                         error.message());
}

// Removes `folder` and the folders below it that hold nothing, deepest first; anything else is kept.
void removeEmptyFolders(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return;
    std::vector<fs::path> folders;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            folders.push_back(it->path());
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        std::error_code ignored;
        if (fs::is_empty(*it, ignored))
            fs::remove(*it, ignored);
    }
    std::error_code ignored;
    if (fs::is_empty(folder, ignored))
        fs::remove(folder, ignored);
}

std::string_view generationFolder(LRLibraryVersion version) {
    return lr_library_version::name(version);
}

} // namespace

// MARK: Options

CatalogCreatorOptions LightroomCatalogCreatorOptions::make(
    std::string outputName, LRLibraryVersion targetLibraryVersion, std::string outputFolderPath,
    std::optional<std::string> outputUUID, std::optional<std::string> masterFolder,
    std::optional<std::string> videoFolder, std::optional<std::string> previewFolder) {
    const LightroomCatalogCreatorOptionsDefaults defaults;
    LightroomCatalogCreatorOptions part;
    part.setFolders<LightroomCatalogCreatorOptionsDefaults>(std::move(masterFolder), std::move(videoFolder),
                                                            std::move(previewFolder));
    part.separateImageAndVideoMasterHierarchies = defaults.separateImageAndVideoMasterHierarchies;
    part.libraryStructureExportType = defaults.libraryStructureExportType;
    part._targetLibraryVersion = targetLibraryVersion;
    CatalogCreatorOptions options(CatalogType::Lightroom, std::move(outputName), std::move(outputFolderPath),
                                  defaults, std::move(part));
    options.outputUUID = std::move(outputUUID);
    return options;
}

std::string LightroomCatalogCreatorOptions::masterFolder(std::string_view outputFolderPath) const {
    return _masterFolder ? *_masterFolder : joined(outputFolderPath, safeComponent(MASTER_FOLDER_NAME));
}

std::string LightroomCatalogCreatorOptions::videoFolder(std::string_view outputFolderPath) const {
    if (!separateImageAndVideoMasterHierarchies)
        return masterFolder(outputFolderPath);
    return _videoFolder ? *_videoFolder : joined(outputFolderPath, safeComponent(VIDEO_FOLDER_NAME));
}

std::string LightroomCatalogCreatorOptions::folderPath(std::string_view base,
                                                       const CatalogCreatorOutputFolderType& type) const {
    const auto photoMasters = [&] {
        return joined(_masterFolder ? std::string_view(*_masterFolder) : base,
                      safeComponent(MASTER_FOLDER_NAME));
    };
    return std::visit(
        [&](const auto& kind) -> std::string {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, CatalogCreatorOutputFolderType::PhotoMasters>) {
                return photoMasters();
            } else if constexpr (std::is_same_v<Kind, CatalogCreatorOutputFolderType::VideoMasters>) {
                if (_videoFolder)
                    return joined(*_videoFolder, safeComponent(VIDEO_FOLDER_NAME));
                if (separateImageAndVideoMasterHierarchies)
                    return joined(base, safeComponent(VIDEO_FOLDER_NAME));
                return photoMasters();
            } else if constexpr (std::is_same_v<Kind, CatalogCreatorOutputFolderType::PreviewMasters>) {
                return joined(_previewFolder ? std::string_view(*_previewFolder) : base,
                              safeComponent(PREVIEW_FOLDER_NAME));
            } else {
                return joined(base, safeComponent(kind.name));
            }
        },
        type.value);
}

// MARK: Creation

std::shared_ptr<LightroomCatalogCreator>
LightroomCatalogCreator::create(const CatalogCreatorOptions* options) {
    if (!options || !options->familyOptions<LightroomCatalogCreatorOptions>())
        return nullptr;
    return std::make_shared<LightroomCatalogCreator>(*options);
}

CatalogCreatorMakerResult LightroomCatalogCreator::make(const CatalogCreatorOptions& options) {
    auto creator = create(&options);
    if (!creator)
        return Unexpected(CatalogCreatorError::invalidParameter(
            "The options are not those of the Lightroom Classic writer."));
    return std::shared_ptr<CatalogCreator>(std::move(creator));
}

LightroomCatalogCreator::LightroomCatalogCreator(CatalogCreatorOptions options)
    : BRONTAVEL_IMPORT_FOLDER(LightroomCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER()),
      BRONTAVEL_COLLECTION_SET(LightroomCatalogCreatorConstants::BRONTAVEL_COLLECTION_SET()),
      ALBUM_COLLECTION_SET(LightroomCatalogCreatorConstants::ALBUM_COLLECTION_SET()),
      PROJECTS_COLLECTION_SET(LightroomCatalogCreatorConstants::PROJECTS_COLLECTION_SET()),
      ALL_ALBUMS_COLLECTION_SET(LightroomCatalogCreatorConstants::ALL_ALBUMS_COLLECTION_SET()),
      ALL_PROJECTS_COLLECTION_SET(LightroomCatalogCreatorConstants::ALL_PROJECTS_COLLECTION_SET()),
      BRONTAVEL_IMPORT_COLLECTION(LightroomCatalogCreatorConstants::BRONTAVEL_IMPORT_COLLECTION()),
      EXACT_CONVERSION_COLLECTION(LightroomCatalogCreatorConstants::EXACT_CONVERSION_COLLECTION()),
      APPROX_CONVERSION_COLLECTION(LightroomCatalogCreatorConstants::APPROX_CONVERSION_COLLECTION()),
      LOSSY_CONVERSION_COLLECTION(LightroomCatalogCreatorConstants::LOSSY_CONVERSION_COLLECTION()),
      COMPLEX_STACKS_COLLECTION(LightroomCatalogCreatorConstants::COMPLEX_STACKS_COLLECTION()),
      VIDEOS_COLLECTION(LightroomCatalogCreatorConstants::VIDEOS_COLLECTION()),
      MIGRATED_PREVIEWS_COLLECTION(LightroomCatalogCreatorConstants::MIGRATED_PREVIEWS_COLLECTION()),
      START_MESSAGE(LightroomCatalogCreatorConstants::START_MESSAGE()),
      END_MESSAGE(LightroomCatalogCreatorConstants::END_MESSAGE()),
      PREPARE_MASTERS_AND_VERSIONS_MESSAGE(
          LightroomCatalogCreatorConstants::PREPARE_MASTERS_AND_VERSIONS_MESSAGE()),
      CONVERT_MASTERS_AND_VERSIONS_MESSAGE(
          LightroomCatalogCreatorConstants::CONVERT_MASTERS_AND_VERSIONS_MESSAGE()),
      PROCESSING_STACKS_MESSAGE(LightroomCatalogCreatorConstants::PROCESSING_STACKS_MESSAGE()),
      PREPARING_VIDEOS_MESSAGE(LightroomCatalogCreatorConstants::PREPARING_VIDEOS_MESSAGE()),
      CONVERTING_VIDEOS_MESSAGE(LightroomCatalogCreatorConstants::CONVERTING_VIDEOS_MESSAGE()),
      CONVERTING_COLLECTIONS_MESSAGE(LightroomCatalogCreatorConstants::CONVERTING_COLLECTIONS_MESSAGE()),
      CONVERTING_PROJECTS_MESSAGE(LightroomCatalogCreatorConstants::CONVERTING_PROJECTS_MESSAGE()),
      EXCLUDED_IMAGE_TYPES{ImageType::PDF}, _options(std::move(options)) {
    // Options without the Lightroom part get the part's defaults.
    if (!_options.familyOptions<LightroomCatalogCreatorOptions>())
        _options.family = LightroomCatalogCreatorOptions::make(_options.outputName, LRLibraryVersion::v10,
                                                               _options.outputFolderPath)
                              .family;
    _lightroom = _options.familyOptions<LightroomCatalogCreatorOptions>();
}

LightroomCatalogCreator::~LightroomCatalogCreator() {
    closeDatabases();
}

AdjustmentConversionQuality
LightroomCatalogCreator::conversionQuality(CatalogType source,
                                           const ImageAdjustmentStack& adjustments) const {
    return lightroomConversionQuality(source, adjustments);
}

// MARK: Preparation

void LightroomCatalogCreator::_prepareTemplatesAndPaths() {
    // Nothing of an earlier attempt is this attempt's to remove.
    _databaseURL.reset();
    _previewsBundleURL.reset();
    _masterFolderURL.reset();
    _videoFolderURL.reset();
    _previewFolderURL.reset();
    _pathURL.reset();
    _plannedFiles.clear();
    const auto& common = _options;
    const auto& options = *_lightroom;
    const std::string subfolder =
        "Assets/EmptyCatalogBase/" + std::string(generationFolder(options._targetLibraryVersion));

    const auto catalogTemplate = options.databaseTemplateUrl
                                     ? options.databaseTemplateUrl
                                     : Bundle::main().url("EmptyCatalogBase", "lrcat.template", subfolder);
    if (!catalogTemplate) {
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepareTemplates,
                         "Missing the template catalog file 'EmptyCatalogBase' for Adobe Lightroom");
        throw CatalogCreatorError::cannotInitialize(
            reason("CatalogCreator.Error.MissingDBTemplateFile", "Lightroom DB template"));
    }
    const auto previewsTemplate = options.previewsTemplateUrl
                                      ? options.previewsTemplateUrl
                                      : Bundle::main().url("EmptyCatalogBase Previews", "lrdata", subfolder);
    if (!previewsTemplate) {
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepareTemplates,
                         "Missing the template catalog file 'EmptyCatalogBase Previews' for Adobe Lightroom");
        throw CatalogCreatorError::cannotInitialize(
            reason("CatalogCreator.Error.MissingDBTemplateFile", "Lightroom Previews DB template"));
    }
    if (!existsAnything(*catalogTemplate)) {
        QUOR_CATALOG_LOG(
            LogLevel::severe, kPrepareTemplates,
            "Missing the template catalog file that should be localized here:'{}' for Adobe Lightroom",
            catalogTemplate->string());
        throw CatalogCreatorError::cannotInitialize(
            reason("CatalogCreator.Error.DBTemplateFileNotFound", "Lightroom DB template"));
    }
    if (!existsAnything(*previewsTemplate))
        throw CatalogCreatorError::cannotInitialize(
            reason("CatalogCreator.Error.DBTemplateFileNotFound", "Lightroom DB Previews"));

    // The output folders are checked before anything is made or copied, so that a refused folder
    // leaves nothing behind and a retry after the user cleared it succeeds.
    const std::string& base = common.outputFolderPath;
    const fs::path masterFolder = options.folderPath(base, CatalogCreatorOutputFolderType::photoMasters());
    const bool importsPreviews = common.previewImportType != PreviewImportType::Never;
    const fs::path previewFolder = options.folderPath(base, CatalogCreatorOutputFolderType::previewMasters());
    const bool ownVideoFolder = options.separateImageAndVideoMasterHierarchies && !common.ignoreVideos;
    const fs::path videoFolder = options.folderPath(base, CatalogCreatorOutputFolderType::videoMasters());
    const std::string name = safeComponent(common.outputName);
    const fs::path catalogFolder = fs::path(joined(base, name)).lexically_normal();
    // A kind's folder that is the catalog folder itself (an output name equal to its folder name)
    // is taken as well.
    const auto taken = [&](const fs::path& folder) {
        return existsAnything(folder) || folder.lexically_normal() == catalogFolder;
    };
    if (taken(masterFolder)) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The master destination should be empty");
        throw CatalogCreatorError::cannotCreateDestination(
            reason("CatalogCreator.Error.InconsistentDestinationMasterPath"));
    }
    if (importsPreviews && taken(previewFolder)) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The preview destination should be empty");
        throw CatalogCreatorError::cannotCreateDestination(
            reason("CatalogCreator.Error.InconsistentDestinationPreviewPath"));
    }
    if (ownVideoFolder && taken(videoFolder)) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates, "The video destination should be empty");
        throw CatalogCreatorError::cannotCreateDestination(
            reason("CatalogCreator.Error.InconsistentDestinationVideoPath"));
    }

    // The catalog folder; an existing folder is used whatever it holds.
    std::error_code error;
    _madeCatalogFolder = false;
    if (!fs::is_directory(catalogFolder, error)) {
        error.clear();
        _madeCatalogFolder = true;
        fs::create_directories(catalogFolder, error);
        if (error || !fs::is_directory(catalogFolder)) {
            if (!error)
                error = std::make_error_code(std::errc::not_a_directory);
            QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates,
                             "Unexpected error: {}. The directory should not exist", error.message());
            throw CatalogCreatorError::cannotInitialize(
                reason("CatalogCreator.Error.InconsistentDestinationPath", error.message()));
        }
    }

    const fs::path databaseURL = catalogFolder / (name + ".lrcat");
    const fs::path previewsURL = catalogFolder / (name + " Previews.lrdata");
    // Copies never overwrite: something at either target fails the copy. Each copy is written under
    // a temporary name and takes its own only when complete, so that a disk filling up halfway
    // leaves no truncated catalog under the catalog's name.
    const auto copyTemplate = [](const fs::path& from, const fs::path& to) {
        std::error_code copyError;
        const fs::path partial = to.string() + ".partial";
        const auto removePartial = [&] {
            std::error_code ignored;
            fs::remove_all(partial, ignored);
        };
        if (existsAnything(to)) {
            copyError = std::make_error_code(std::errc::file_exists);
        } else {
            // A partial copy left by an earlier run that was stopped is that run's, never the user's.
            removePartial();
            if (fs::is_directory(from))
                fs::copy(from, partial, fs::copy_options::recursive, copyError);
            else
                copyFileKeepingTheError(from, partial, copyError);
            if (!copyError)
                renameWithoutReplacing(partial, to, copyError);
            if (copyError)
                removePartial();
        }
        if (copyError) {
            QUOR_CATALOG_LOG(LogLevel::error, kPrepareTemplates,
                             "Copying the template databases failed because of error: {}",
                             copyError.message());
            throw CatalogCreatorError::cannotCreateDestination(
                reason("CatalogCreator.Error.CannotCopyDBTemplates", copyError.message()));
        }
    };
    // Each is this run's (and removed with it when it fails) once its copy is made, never before:
    // a file already there is someone else's.
    _pathURL = catalogFolder;
    copyTemplate(*catalogTemplate, databaseURL);
    _databaseURL = databaseURL;
    copyTemplate(*previewsTemplate, previewsURL);
    _previewsBundleURL = previewsURL;

    const auto makeFolder = [](const fs::path& folder, std::string_view key) {
        std::error_code makeError;
        fs::create_directories(folder, makeError);
        if (makeError)
            throw CatalogCreatorError::cannotCreateDestination(reason(key, makeError.message()));
    };
    // The masters and videos folders are made by the export when it copies the first file into them:
    // a catalog that references its files gets none.
    _masterFolderURL = masterFolder;
    if (importsPreviews) {
        _previewFolderURL = previewFolder;
        makeFolder(previewFolder, "CatalogCreator.Error.CannotCreatePreviewFolder");
    } else {
        _previewFolderURL.reset();
    }
    if (!options.separateImageAndVideoMasterHierarchies) {
        _videoFolderURL = _masterFolderURL;
    } else if (common.ignoreVideos) {
        _videoFolderURL.reset();
    } else {
        _videoFolderURL = videoFolder;
    }

    _pathURL = catalogFolder;
    _databaseURL = databaseURL;
    _previewsBundleURL = previewsURL;
}

void LightroomCatalogCreator::regenerateIdentities(Database& db, std::string_view table,
                                                   std::string_view prefix, int count) {
    // `table` is one of our own constant names, never a text read from a catalog.
    const std::string sql = "UPDATE " + std::string(table) + " SET id_global = ? WHERE id_global = ?";
    db.inTransaction(TransactionKind::deferred, [&](Database& database) {
        for (int i = 1; i <= count; ++i) {
            try {
                database.execute(sql, {randomUUIDString(), std::string(prefix) + std::to_string(i)});
            } catch (const DatabaseError& failure) {
                QUOR_CATALOG_LOG(LogLevel::error, kPrepare,
                                 "Unexpected error when preparing the LR Catalog: {}", failure.what());
            }
        }
    });
}

std::shared_ptr<AdobeLREntityGenerator> LightroomCatalogCreator::readEntityIDCounter(Database& db) {
    return db.inTransaction(
        TransactionKind::deferred, [](Database& database) -> std::shared_ptr<AdobeLREntityGenerator> {
            std::optional<DatabaseValue> value;
            database.forEachRow(entityIDCounterQuery, {"Adobe_entityIDCounter"}, [&](const Row& row) {
                value = row.get<DatabaseValue>(0);
                return false;
            });
            if (!value)
                return nullptr;
            // Lightroom stores the counter as a real; a value that is no whole number cannot be continued.
            std::optional<std::int64_t> counter;
            const auto& storage = value->storage();
            if (const auto* integer = std::get_if<std::int64_t>(&storage)) {
                counter = *integer;
            } else if (const auto* real = std::get_if<double>(&storage)) {
                if (std::isfinite(*real) && std::trunc(*real) == *real && std::fabs(*real) < 9.0e15)
                    counter = static_cast<std::int64_t>(*real);
            }
            if (!counter)
                throw CatalogCreatorError::cannotInitialize(
                    "The entity counter of the template catalog is not a whole number.");
            return std::make_shared<AdobeLREntityGenerator>(*counter);
        });
}

void LightroomCatalogCreator::prepare() {
    if (_isPrepared)
        return;
    std::shared_ptr<AdobeLREntityGenerator> generator;
    try {
        _prepareTemplatesAndPaths();
        if (!_databaseURL)
            throw CatalogCreatorError::inconsistentState();
        DatabaseQueue queue(*_databaseURL);
        queue.inDatabase([&](Database& db) {
            regenerateIdentities(db, "Adobe_VariablesTable", variablesPlaceholderPrefix,
                                 variablesPlaceholderCount);
            regenerateIdentities(db, "AgPhotoPropertySpec", propertySpecPlaceholderPrefix,
                                 propertySpecPlaceholderCount);
            generator = readEntityIDCounter(db);
        });
        queue.close();
    } catch (...) {
        // A preparation that stopped halfway (the previews copy on a full disk, say) takes back the
        // catalog it had already copied.
        discardOutputSafely();
        throw;
    }
    if (generator)
        _entityGenerator = std::move(generator);
    _isPrepared = true;
}

// MARK: Write connection

CreatorDatabases LightroomCatalogCreator::openDatabases() {
    if (!_databaseURL)
        return {};
    if (_databaseQueueWrite)
        return {_databaseQueueWrite, nullptr};
    try {
        _databaseQueueWrite = openWriteConnection(*_databaseURL, Configuration{});
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::error, kOpenDatabases,
                         "Unexpected error while opening the output database: {}",
                         describe(std::current_exception()));
        return {};
    }
    return {_databaseQueueWrite, nullptr};
}

void LightroomCatalogCreator::closeDatabases() {
    const auto queue = std::exchange(_databaseQueueWrite, nullptr);
    if (!queue)
        return;
    _closingFailure = closeWriteConnection(*queue, "catalog");
}

void LightroomCatalogCreator::discardOutput() {
    // The connection goes first, without a checkpoint: what it holds is thrown away.
    if (const auto queue = std::exchange(_databaseQueueWrite, nullptr))
        queue->close();
    if (_databaseURL) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            removeQuietly(_databaseURL->string() + suffix);
    }
    if (_previewsBundleURL) {
        std::error_code error;
        fs::remove_all(*_previewsBundleURL, error);
        if (error)
            QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "{} could not be removed: {}",
                             _previewsBundleURL->string(), error.message());
    }
    for (const auto& file : std::exchange(_plannedFiles, {}))
        removeQuietly(file);
    // The preparation refused every one of these folders when it found it, so what is in them came
    // from this run.
    for (const auto& folder : {_masterFolderURL, _videoFolderURL, _previewFolderURL}) {
        if (folder)
            removeEmptyFolders(*folder);
    }
    if (_pathURL && _madeCatalogFolder)
        removeEmptyFolders(*_pathURL);
    _isPrepared = false;
    _entityGenerator.reset();
}

// MARK: Entities

std::pair<std::optional<AdobeLREntity>, bool>
LightroomCatalogCreator::getOrCreateEntity(const std::optional<std::string>& reference,
                                           const std::string& category) {
    if (!_entityGenerator)
        return {std::nullopt, true};
    const std::string ref = reference ? *reference : category;
    const std::optional<std::string> cat = reference ? std::optional<std::string>(category) : std::nullopt;
    if (auto found = _entityGenerator->lookupEntity(ref, cat))
        return {std::move(found), false};
    return {_entityGenerator->createEntity(ref, cat), true};
}

std::pair<std::optional<AdobeLREntity>, bool>
LightroomCatalogCreator::getOrCreateRootFolderEntity(const std::optional<std::string>& path,
                                                     const CatalogCreatorOptions& options, bool isVideo,
                                                     bool fileNeedsToBeCopied) {
    const auto* lightroom = options.familyOptions<LightroomCatalogCreatorOptions>();
    const bool separate = lightroom ? lightroom->separateImageAndVideoMasterHierarchies : true;
    const bool videoFolder = isVideo && separate && fileNeedsToBeCopied;
    return getOrCreateEntity(path, videoFolder ? "VideoFolder" : "MasterFolder");
}

std::uint64_t LightroomCatalogCreator::estimatedOutputSize(std::int64_t firstCount,
                                                           const CatalogCreatorOptions& options,
                                                           std::int64_t secondCount, std::uint64_t firstBytes,
                                                           std::uint64_t secondBytes) {
    std::uint64_t size =
        static_cast<std::uint64_t>(firstCount) * 522'240u + static_cast<std::uint64_t>(secondCount) * 10'240u;
    if (options.copyReferencedMasterFiles)
        size += firstBytes + secondBytes;
    return size;
}

} // namespace quor
