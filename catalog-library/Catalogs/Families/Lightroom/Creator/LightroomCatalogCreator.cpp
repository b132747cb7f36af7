/*
 * Lays out a new Lightroom catalog on disk, readies the copied template for writing and hands out
 * the entities that rows are written under. destinationLayout() settles names, templates and
 * folders; prepareCopies() then opens the copied catalog, replaces its placeholder ids and reads
 * its entity counter. That counter starts the shared generator behind getOrCreateEntity(), which
 * gives no entity before this step or after forgetPreparation(). Folder choices come from the
 * Lightroom part of the options, which the constructor makes sure is there. Two further tests
 * decide whether a raw file and its JPEG stay one photo.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomConversionQuality.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"

#include <cmath>

namespace quor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrepare = "prepare()";

} // namespace

// MARK: Options

CatalogCreatorOptions LightroomCatalogCreatorOptions::make(
    std::string outputName, LRLibraryVersion targetLibraryVersion, std::string outputFolderPath,
    std::optional<std::string> outputUUID, std::optional<std::string> masterFolder,
    std::optional<std::string> videoFolder, std::optional<std::string> previewFolder) {
    const LightroomCatalogCreatorOptionsDefaults defaults;
    LightroomCatalogCreatorOptions part;
    // The same defaults go to folderWriterOptions() below as well; these two values are copied
    // because they live in the Lightroom part.
    part.separateImageAndVideoMasterHierarchies = defaults.separateImageAndVideoMasterHierarchies;
    part.libraryStructureExportType = defaults.libraryStructureExportType;
    part._targetLibraryVersion = targetLibraryVersion;
    return folderWriterOptions(CatalogType::Lightroom, std::move(outputName), std::move(outputFolderPath),
                               std::move(outputUUID), defaults, std::move(part), std::move(masterFolder),
                               std::move(videoFolder), std::move(previewFolder));
}

// A folder given by the caller is returned as it stands, with no name added; folderPath(), by
// contrast, appends the fixed folder name to it.
std::string LightroomCatalogCreatorOptions::masterFolder(std::string_view outputFolderPath) const {
    return _masterFolder ? *_masterFolder : folderIn(outputFolderPath, MASTER_FOLDER_NAME);
}

std::string LightroomCatalogCreatorOptions::videoFolder(std::string_view outputFolderPath) const {
    // With joined hierarchies a separate video folder is not consulted here: the answer is the
    // masters' one, including its override.
    if (!separateImageAndVideoMasterHierarchies)
        return masterFolder(outputFolderPath);
    return _videoFolder ? *_videoFolder : folderIn(outputFolderPath, VIDEO_FOLDER_NAME);
}

std::string LightroomCatalogCreatorOptions::folderPath(std::string_view base,
                                                       const CatalogCreatorOutputFolderType& type) const {
    // Shared by the photo branch and the last fallback of the video branch, so that joined videos
    // land on exactly the path of the masters. An override replaces only the base; the fixed name
    // is still appended.
    const auto photoMasters = [&] {
        return folderIn(_masterFolder ? std::string_view(*_masterFolder) : base, MASTER_FOLDER_NAME);
    };
    return std::visit(
        [&](const auto& kind) -> std::string {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, CatalogCreatorOutputFolderType::PhotoMasters>) {
                return photoMasters();
            } else if constexpr (std::is_same_v<Kind, CatalogCreatorOutputFolderType::VideoMasters>) {
                // Order matters: a given video folder wins, then the separate folder under the
                // base, and only then the masters folder.
                if (_videoFolder)
                    return folderIn(*_videoFolder, VIDEO_FOLDER_NAME);
                if (separateImageAndVideoMasterHierarchies)
                    return folderIn(base, VIDEO_FOLDER_NAME);
                return photoMasters();
            } else if constexpr (std::is_same_v<Kind, CatalogCreatorOutputFolderType::PreviewMasters>) {
                return folderIn(_previewFolder ? std::string_view(*_previewFolder) : base,
                                PREVIEW_FOLDER_NAME);
            } else {
                // The remaining kinds must carry a `name`; a new kind without one does not compile
                // until it gets a branch above.
                return folderIn(base, kind.name);
            }
        },
        type.value);
}

// MARK: Creation

LightroomCatalogCreator::LightroomCatalogCreator(CatalogCreatorOptions options)
    : DatabaseDestinationCreator(std::move(options)),
      BRONTAVEL_COLLECTION_SET(LightroomCatalogCreatorConstants::BRONTAVEL_COLLECTION_SET()),
      ALBUM_COLLECTION_SET(LightroomCatalogCreatorConstants::ALBUM_COLLECTION_SET()),
      PROJECTS_COLLECTION_SET(LightroomCatalogCreatorConstants::PROJECTS_COLLECTION_SET()),
      ALL_ALBUMS_COLLECTION_SET(LightroomCatalogCreatorConstants::ALL_ALBUMS_COLLECTION_SET()),
      ALL_PROJECTS_COLLECTION_SET(LightroomCatalogCreatorConstants::ALL_PROJECTS_COLLECTION_SET()),
      BRONTAVEL_IMPORT_COLLECTION(BRONTAVEL_IMPORT_FOLDER),
      COMPLEX_STACKS_COLLECTION(LightroomCatalogCreatorConstants::COMPLEX_STACKS_COLLECTION()),
      VIDEOS_COLLECTION(LightroomCatalogCreatorConstants::VIDEOS_COLLECTION()),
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
      EXCLUDED_IMAGE_TYPES{ImageType::PDF} {
    // Options without a Lightroom part get a default one for v10. Only `family` is taken from the
    // made options, so the other settings of the caller stay untouched.
    if (!_options.familyOptions<LightroomCatalogCreatorOptions>())
        _options.family = LightroomCatalogCreatorOptions::make(_options.outputName, LRLibraryVersion::v10,
                                                               _options.outputFolderPath)
                              .family;
    // Taken after the default is in place: destinationLayout() dereferences this pointer without a
    // null check.
    _lightroom = _options.familyOptions<LightroomCatalogCreatorOptions>();
}

LightroomCatalogCreator::~LightroomCatalogCreator() = default;

AdjustmentConversionQuality
LightroomCatalogCreator::conversionQuality(CatalogType source,
                                           const ImageAdjustmentStack& adjustments) const {
    return lightroomConversionQuality(source, adjustments);
}

// MARK: Raw + JPEG pairs

bool LightroomCatalogCreator::pairFormsOnePhoto(const MasterDefinition& master, bool sameCase) {
    // The roles are not interchangeable: the master must be the raw file and its partner the JPEG.
    // A JPEG master with a raw partner is refused.
    if (!paired_files::isPair(master) || !master.isTrulyRaw())
        return false;
    const auto path = master.masterPath();
    const auto paired = master.pairedFilePath();
    if (!path || !paired || !file_kind::isJPEGFile(*paired))
        return false;
    const fs::path first(*path);
    const fs::path second(*paired);
    // Compared as text after removing "." and ".." parts, so "/a/./b" equals "/a/b", but symbolic
    // links are not resolved. Folder case counts even when `sameCase` is false.
    if (first.parent_path().lexically_normal() != second.parent_path().lexically_normal())
        return false;
    // The base names as a Lightroom file row splits them: all before the dot of the extension.
    const std::string firstBase = deletingPathExtension(first.filename().string());
    const std::string secondBase = deletingPathExtension(second.filename().string());
    // "IMG_1.CR2" with "img_1.JPG" passes when `sameCase` is false and fails when it is true.
    return sameCase ? firstBase == secondBase : unicodeLowercased(firstBase) == unicodeLowercased(secondBase);
}

bool LightroomCatalogCreator::keepsFilePair(const MasterDefinition& master) const {
    // The lenient test comes first because it also proves that both paths exist, which the
    // dereferences below rely on.
    if (!pairFormsOnePhoto(master, false))
        return false;
    // Each file's fate is judged with its own readability, while the reference flag is the
    // master's for both. One unreadable file can therefore give the two different fates.
    const auto copied = [&](const std::string& path) {
        const bool readable = master_file_fate::readableFile(path).has_value();
        return master_file_fate::of(_options, master.fileIsReference(), readable) == MasterFileFate::copied;
    };
    const bool masterCopied = copied(*master.masterPath());
    // One file copied and the other not would leave them in different places, so such a pair is
    // not kept.
    if (masterCopied != copied(*master.pairedFilePath()))
        return false;
    // Copied pairs may differ in case, as already tested above. Pairs left where they are must
    // match exactly: "IMG_1.CR2" with "img_1.JPG" is kept only when both are copied.
    return masterCopied || pairFormsOnePhoto(master, true);
}

// MARK: Preparation

DestinationLayout LightroomCatalogCreator::destinationLayout() {
    const auto& options = *_lightroom;
    // The subfolder follows the target version, so both templates are searched for under the same
    // version's name.
    const std::string subfolder =
        "Assets/EmptyCatalogBase/" + std::string(lr_library_version::name(options._targetLibraryVersion));
    const fs::path catalogTemplate =
        findTemplate(options.databaseTemplateUrl, {"EmptyCatalogBase", "lrcat.template", subfolder},
                     "Lightroom DB template");
    const fs::path previewsTemplate =
        findTemplate(options.previewsTemplateUrl, {"EmptyCatalogBase Previews", "lrdata", subfolder},
                     "Lightroom DB Previews");

    const std::string& base = _options.outputFolderPath;
    // As the disk takes it, with room for the longest name made after it.
    const std::string name = DestinationNames::outputName(_options.outputName, base, "_", " Previews.lrdata");
    DestinationLayout layout;
    // One cleaned name serves folder, catalog and previews. For "Trip" the folder holds
    // "Trip.lrcat" and "Trip Previews.lrdata".
    layout.catalogFolder = fs::path(CreatorFolderOptions::folderIn(base, name)).lexically_normal();
    const fs::path catalog = layout.catalogFolder / (name + ".lrcat");
    // The order is relied on: prepareCopies() takes the second entry as the previews bundle.
    layout.copies = {{catalogTemplate, catalog, false},
                     {previewsTemplate, layout.catalogFolder / (name + " Previews.lrdata"), true}};

    // The masters and videos folders are made new at the preparation, so that no two runs ever copy
    // into one; a catalog that copied nothing into one leaves it out at its end.
    layout.folders.push_back({OutputFolderKind::masters,
                              options.folderPath(base, CatalogCreatorOutputFolderType::photoMasters()), true,
                              std::nullopt});
    if (_options.previewImportType != PreviewImportType::Never)
        layout.folders.push_back({OutputFolderKind::previews,
                                  options.folderPath(base, CatalogCreatorOutputFolderType::previewMasters()),
                                  true, std::nullopt});
    if (!options.separateImageAndVideoMasterHierarchies) {
        // Videos go with the masters: the masters folder, neither refused nor made a second time.
        layout.folders.push_back(
            {OutputFolderKind::videos, layout.folders.front().path, false, std::nullopt});
    } else if (!_options.ignoreVideos) {
        // With separate hierarchies and videos ignored, the layout has no videos entry at all.
        layout.folders.push_back({OutputFolderKind::videos,
                                  options.folderPath(base, CatalogCreatorOutputFolderType::videoMasters()),
                                  true, std::nullopt});
    }
    // The first database is the one prepareCopies() opens, and must be the catalog copied above.
    layout.databases = {{catalog, "catalog", Configuration{}, {}}};
    layout.openable = catalog;
    return layout;
}

// Needs the template copies to be on disk already. The members are set only after the database
// work has succeeded and the queue is closed, so an exception on the way leaves them as they were.
void LightroomCatalogCreator::prepareCopies(const DestinationLayout& layout) {
    std::shared_ptr<AdobeLREntityGenerator> generator;
    DatabaseQueue queue(layout.databases.front().path, outputConnection());
    queue.inDatabase([&](Database& db) {
        regenerateIdentities(db, "Adobe_VariablesTable", variablesPlaceholderPrefix,
                             variablesPlaceholderCount);
        regenerateIdentities(db, "AgPhotoPropertySpec", propertySpecPlaceholderPrefix,
                             propertySpecPlaceholderCount);
        generator = readEntityIDCounter(db);
    });
    queue.close();
    _entityGenerator = std::move(generator);
    _previewsBundleURL = layout.copies[1].to;
}

void LightroomCatalogCreator::forgetPreparation() {
    _entityGenerator.reset();
    _previewsBundleURL.reset();
}

// Gives the rows whose ids are the prefix followed by 1 to `count` fresh UUIDs, so that catalogs
// made from one template do not share them. With a count of 3 the suffixes are 1, 2 and 3; a
// placeholder that matches no row changes nothing.
void LightroomCatalogCreator::regenerateIdentities(Database& db, std::string_view table,
                                                   std::string_view prefix, int count) {
    // `table` is one of our own constant names, never a text read from a catalog.
    const std::string sql = "UPDATE " + std::string(table) + " SET id_global = ? WHERE id_global = ?";
    db.inTransaction(TransactionKind::deferred, [&](Database& database) {
        for (int i = 1; i <= count; ++i) {
            try {
                database.execute(sql, {randomUUIDString(), std::string(prefix) + std::to_string(i)});
            } catch (const DatabaseError& failure) {
                // A failed update is logged and the loop goes on, so preparation does not stop for
                // it and that row keeps its placeholder.
                QUOR_CATALOG_LOG(LogLevel::error, kPrepare,
                                 "Unexpected error when preparing the LR Catalog: {}", failure.what());
            }
        }
    });
}

// Two outcomes differ here: a missing counter row gives a null generator, after which
// getOrCreateEntity() returns no entities, while a row with an unusable value throws.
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
                // The bound lies just under 2^53, below which a double holds every whole number
                // exactly, so the cast loses nothing. 1234.0 becomes 1234; 1234.5 is refused.
                if (std::isfinite(*real) && std::trunc(*real) == *real && std::fabs(*real) < 9.0e15)
                    counter = static_cast<std::int64_t>(*real);
            }
            // Also reached when the stored value is neither an integer nor a real, such as a text.
            if (!counter)
                throw CatalogCreatorError::cannotInitialize(
                    "The entity counter of the template catalog is not a whole number.");
            return std::make_shared<AdobeLREntityGenerator>(*counter);
        });
}

// MARK: Entities

std::pair<std::optional<AdobeLREntity>, bool>
LightroomCatalogCreator::getOrCreateEntity(const std::optional<std::string>& reference,
                                           const std::string& category) {
    // The flag is true here although nothing was made, so callers have to check the entity before
    // trusting the flag.
    if (!_entityGenerator)
        return {std::nullopt, true};
    // Without a reference the category itself becomes the key and is looked up under no category,
    // so repeated calls share one entity per category.
    const std::string ref = reference ? *reference : category;
    const std::optional<std::string> cat = reference ? std::optional<std::string>(category) : std::nullopt;
    if (auto found = _entityGenerator->lookupEntity(ref, cat))
        return {std::move(found), false};
    // True tells the caller that the entity is new; a later call with the same arguments finds it
    // and gets false.
    return {_entityGenerator->createEntity(ref, cat), true};
}

std::pair<std::optional<AdobeLREntity>, bool>
LightroomCatalogCreator::getOrCreateRootFolderEntity(const std::optional<std::string>& path,
                                                     const CatalogCreatorOptions& options, bool isVideo,
                                                     bool fileNeedsToBeCopied) {
    const auto* lightroom = options.familyOptions<LightroomCatalogCreatorOptions>();
    // Reads the options passed in, not the creator's own; without a Lightroom part the hierarchies
    // count as separate.
    const bool separate = lightroom ? lightroom->separateImageAndVideoMasterHierarchies : true;
    // Only a copied video in a separate hierarchy is filed as a video folder. The category is part
    // of the key, so one path can have an entity as a video folder and another as a master folder.
    const bool videoFolder = isVideo && separate && fileNeedsToBeCopied;
    return getOrCreateEntity(path, videoFolder ? "VideoFolder" : "MasterFolder");
}

std::uint64_t LightroomCatalogCreator::estimatedOutputSize(std::int64_t firstCount,
                                                           const CatalogCreatorOptions& options,
                                                           std::int64_t secondCount, std::uint64_t firstBytes,
                                                           std::uint64_t secondBytes) {
    // A flat estimate of 510 KiB per item of the first count and 10 KiB per item of the second:
    // 1000 and 500 give 527,360,000 bytes. Counts must not be negative, as the unsigned casts
    // would turn them into huge sizes.
    std::uint64_t size =
        static_cast<std::uint64_t>(firstCount) * 522'240u + static_cast<std::uint64_t>(secondCount) * 10'240u;
    // The file sizes count only when referenced masters are copied; otherwise both byte totals are
    // left out.
    if (options.copyReferencedMasterFiles)
        size += firstBytes + secondBytes;
    return size;
}

} // namespace quor
