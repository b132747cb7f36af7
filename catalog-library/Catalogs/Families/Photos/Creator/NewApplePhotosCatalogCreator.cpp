#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"

#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFilePair.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"

namespace quor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemplateName = "NewApplePhotosAppCatalogBase";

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
    return creator_maker::create<NewApplePhotosCatalogCreator, NewApplePhotosCatalogCreatorOptions>(options);
}

CatalogCreatorMakerResult NewApplePhotosCatalogCreator::make(const CatalogCreatorOptions& options) {
    return creator_maker::make<NewApplePhotosCatalogCreator, NewApplePhotosCatalogCreatorOptions>(
        options, "Apple Photos");
}

NewApplePhotosCatalogCreator::NewApplePhotosCatalogCreator(CatalogCreatorOptions options)
    : DatabaseDestinationCreator(std::move(options)), EXCLUDED_IMAGE_TYPES{ImageType::PDF} {
    // Options without the Photos part get the part's defaults.
    if (!_options.familyOptions<NewApplePhotosCatalogCreatorOptions>())
        _options.family =
            NewApplePhotosCatalogCreatorOptions::make(_options.outputName, _options.outputFolderPath).family;
    _photos = _options.familyOptions<NewApplePhotosCatalogCreatorOptions>();
}

NewApplePhotosCatalogCreator::~NewApplePhotosCatalogCreator() = default;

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

bool NewApplePhotosCatalogCreator::keepsFilePair(const MasterDefinition& master) const {
    return NewApplePhotosFilePair::of(master).has_value();
}

// MARK: Preparation

DestinationLayout NewApplePhotosCatalogCreator::destinationLayout() {
    const auto& options = *_photos;
    const fs::path libraryTemplate = findTemplate(
        options.databaseTemplateUrl,
        {std::string(kTemplateName), "photoslibrary", "Assets/NewApplePhotosAppCatalogBase"}, kTemplateName);

    // As the disk takes it, with room for the library's extension.
    const std::string name =
        DestinationNames::outputName(_options.outputName, _options.outputFolderPath, "_", ".photoslibrary");
    const fs::path destination = (fs::path(_options.outputFolderPath) / name).lexically_normal();
    const fs::path bundle = destination / (name + ".photoslibrary");
    const fs::path renders = bundle / "resources" / "renders";
    const fs::path base(_options.outputFolderPath);

    DestinationLayout layout;
    layout.catalogFolder = destination;
    layout.copies = {{libraryTemplate, bundle, true}};
    // Inside the fresh copy nothing can be anyone else's, and the videos go with the masters; beside
    // the library each media folder must be new.
    const bool embed = options.embedMediaInLibrary;
    const fs::path masters = embed ? bundle / "originals"
                                   : (options._masterFolder ? fs::path(*options._masterFolder) : base) /
                                         componentName(options.MASTER_FOLDER_NAME);
    const fs::path videos = embed ? masters
                                  : (options._videoFolder ? fs::path(*options._videoFolder) : base) /
                                        componentName(options.VIDEO_FOLDER_NAME);
    // In the order they are made: the masters, the renders, the videos.
    layout.folders = {{OutputFolderKind::masters, masters, !embed, std::nullopt},
                      {OutputFolderKind::own, renders, false, std::nullopt}};
    if (!_options.ignoreVideos)
        layout.folders.push_back({OutputFolderKind::videos, videos, !embed, std::nullopt});

    WriteDatabase library;
    library.path = bundle / "database" / "Photos.sqlite";
    library.what = "library";
    // The library is the copy of our own template: its schema is trusted, so that its triggers may
    // write the R-tree and call the registered functions (a defensive connection refuses both).
    library.configuration.defensive = false;
    library.configure = [](Database& db) {
        db.execute("PRAGMA trusted_schema = ON");
        NewApplePhotosDatabaseTask::registerTriggerFunctions(db);
    };
    layout.databases.push_back(std::move(library));
    layout.openable = bundle;

    _bundleURL = bundle;
    _renderFolderUrl = renders;
    return layout;
}

std::shared_ptr<GenericEntityGenerator> NewApplePhotosCatalogCreator::seedGenerator(Database& db) {
    return std::make_shared<GenericEntityGenerator>(db, new_apple_photos_structure::generatorTables());
}

void NewApplePhotosCatalogCreator::prepareCopies(const DestinationLayout& layout) {
    const fs::path& database = layout.databases.front().path;
    std::map<std::string, std::int64_t> pk;
    std::shared_ptr<GenericEntityGenerator> generator;
    std::vector<NewApplePhotosDeferredIndex> indexes;
    DatabaseQueue queue(database, outputConnection());
    queue.inDatabase([&](Database& db) {
        pk = NewApplePhotosCatalogHelper::loadPK(db);
        for (const auto name : requiredEntities()) {
            if (!pk.count(std::string(name)))
                throw CatalogCreatorError::cannotInitialize("The template library lists no entity " +
                                                            std::string(name) + ".");
        }
        namespace ap = new_apple_photos;
        const auto missing = missingRecordColumns<ap::ZALBUMLIST, ap::ZGENERICALBUM, ap::ZFILESYSTEMBOOKMARK,
                                                  ap::ZFILESYSTEMVOLUME, ap::ZKEYWORD>(db);
        if (!missing.empty()) {
            std::string list;
            for (const auto& column : missing)
                list += (list.empty() ? "" : ", ") + column;
            throw CatalogCreatorError::cannotInitialize("The template library lacks the columns " + list +
                                                        ".");
        }
        generator = seedGenerator(db);
        indexes = NewApplePhotosDatabaseTask::deferrableIndexes(db);
    });
    queue.close();
    _pk = std::move(pk);
    _entityGenerator = std::move(generator);
    _keywordRows = std::make_shared<NewApplePhotosKeywordRows>();
    _deferrableIndexes = std::move(indexes);
}

void NewApplePhotosCatalogCreator::forgetPreparation() {
    // A discarded run may have stopped on a chunk that SQLite rolled back whole: the identities and
    // keyword rows its tasks filed are no rows of any library.
    if (_keywordRows)
        _keywordRows->forget();
    _keywordRows.reset();
    _entityGenerator.reset();
    _pk.clear();
    _deferrableIndexes.clear();
    _bundleURL.reset();
    _renderFolderUrl.reset();
}

} // namespace quor
