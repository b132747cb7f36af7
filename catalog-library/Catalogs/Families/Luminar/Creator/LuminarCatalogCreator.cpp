#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarConversionQuality.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarStructure.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "platform/Volumes/VolumeProvider.h"

#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using W = LuminarCatalogWriterConstants;

// The History folders' own message: Luminar is the only writer with edit-state folders.
constexpr std::string_view kCannotMakeHistory = "LuminarCreator.Error.CannotCreateHistoryFolder";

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
        Database other(*_database, outputConnection(configuration));
        return _table.lastLocalId(other);
    }

private:
    std::string_view _category;
    GenericEntityTable _table;
    std::optional<fs::path> _database;
};

// The database versions the writer knows for each destination: Luminar 4's from the reader's minimum
// (119) to our own template's (121); Luminar AI's from our earlier template's (122) to the real
// application's (124).
bool isKnownDatabaseVersion(LuminarAppVersion version, std::int64_t databaseVersion) {
    if (version == LuminarAppVersion::luminar4)
        return databaseVersion >= 119 && databaseVersion <= 121;
    return databaseVersion >= 122 && databaseVersion <= 124;
}

// A template the user chose (an empty catalog made by their own Luminar) must be an empty catalog of
// a database version known for the destination: a catalog with photos would have them mixed with the
// converted ones, one of an unknown version could be misread by Luminar.
void checkChosenTemplate(Database& db, LuminarAppVersion version) {
    const auto images = db.fetchValue<std::int64_t>("SELECT count(*) FROM images").value_or(0);
    if (images > 0)
        throw CatalogCreatorError::cannotInitialize(
            fillLocalizedFormat(localized("LuminarCreator.Error.TemplateNotEmpty",
                                          "An error when the Luminar catalog chosen as the template holds "
                                          "photos. Takes 1 %@ parameter that is their number."),
                                {std::to_string(images)}));
    const auto databaseVersion = db.fetchValue<std::int64_t>("SELECT db_version FROM settings LIMIT 1");
    if (!databaseVersion || !isKnownDatabaseVersion(version, *databaseVersion))
        throw CatalogCreatorError::cannotInitialize(fillLocalizedFormat(
            localized("LuminarCreator.Error.TemplateUnknownVersion",
                      "An error when the Luminar catalog chosen as the template is of a database version "
                      "the writer does not know. Takes 1 %@ parameter that is the version found."),
            {databaseVersion ? std::to_string(*databaseVersion) : std::string("?")}));
}

} // namespace

// MARK: Creation

std::shared_ptr<LuminarCatalogCreator> LuminarCatalogCreator::create(const CatalogCreatorOptions* options) {
    return creator_maker::create<LuminarCatalogCreator, LuminarCatalogCreatorOptions>(options);
}

CatalogCreatorMakerResult LuminarCatalogCreator::make(const CatalogCreatorOptions& options) {
    return creator_maker::make<LuminarCatalogCreator, LuminarCatalogCreatorOptions>(options, "Luminar");
}

LuminarCatalogCreator::LuminarCatalogCreator(CatalogCreatorOptions options)
    : DatabaseDestinationCreator(std::move(options)),
      VERSIONS_COLLECTION(LuminarCatalogCreatorConstants::VERSIONS_COLLECTION()) {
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

DestinationLayout LuminarCatalogCreator::destinationLayout() {
    const auto& part = *_luminar;
    const LuminarAppVersion version = part.appVersion;
    const std::string resourceFolder =
        "Assets/" + std::string(luminar_app_version::templateBaseName(version));
    const std::string templateName = luminar_app_version::templateCatalogFileName(version);
    const std::string migrationName(W::MIGRATION_DATABASE_NAME);
    const fs::path catalogTemplate =
        findTemplate(part.databaseTemplateUrl, {templateName, "template", resourceFolder}, templateName);
    const fs::path migrationTemplate = findTemplate(
        part.migrationDatabaseTemplateUrl,
        {migrationName, std::string(W::MIGRATION_DATABASE_EXTENSION), resourceFolder}, migrationName);

    const std::string& outputFolder = _options.outputFolderPath;
    const auto under = [&](const std::optional<std::string>& parent, const std::string& name) {
        return fs::path(parent ? *parent : outputFolder) / componentName(name);
    };
    // As the disk takes it, with room for the longest name made after it (the database's -wal).
    const std::string name = DestinationNames::outputName(
        _options.outputName, outputFolder, "_",
        "." + std::string(luminar_app_version::catalogExtension(version)) + "-wal");
    const fs::path catalogFolder = (fs::absolute(fs::path(outputFolder)) / name).lexically_normal();
    const fs::path database =
        catalogFolder / (name + "." + std::string(luminar_app_version::catalogExtension(version)));
    const fs::path migration = catalogFolder / migrationTemplate.filename();
    const fs::path history = catalogFolder / W::HISTORY_FOLDER_NAME;
    const fs::path masters = under(part._masterFolder, part.MASTER_FOLDER_NAME);

    DestinationLayout layout;
    layout.catalogFolder = catalogFolder;
    layout.copies = {{catalogTemplate, database}, {migrationTemplate, migration}};
    // The History folders first: a catalog folder used before may hold them, with states of its own.
    const std::string historyKey(kCannotMakeHistory);
    layout.folders = {{OutputFolderKind::own, history, false, historyKey},
                      {OutputFolderKind::own, history / W::RESOURCES_FOLDER_NAME, false, historyKey}};
    if (_options.previewImportType != PreviewImportType::Never)
        layout.folders.push_back({OutputFolderKind::previews,
                                  under(part._previewFolder, part.PREVIEW_FOLDER_NAME), true, std::nullopt});
    layout.folders.push_back({OutputFolderKind::masters, masters, true, std::nullopt});
    if (!part.separateImageAndVideoMasterHierarchies)
        layout.folders.push_back({OutputFolderKind::videos, masters, false, std::nullopt});
    else if (!_options.ignoreVideos)
        layout.folders.push_back(
            {OutputFolderKind::videos, under(part._videoFolder, part.VIDEO_FOLDER_NAME), true, std::nullopt});
    // The catalog's connection does not enforce the references the Luminar AI schema declares (the
    // Luminar 4 one declares none): every row a task refers to is one whose identity the generator
    // holds, filed only once the row is written and taken back with it, so the check never fails, yet
    // it cost each attribute and history row a parent look-up and a statement journal. The writer's
    // tests check every reference of the catalogs they write (LuminarCatalogInvariants.h).
    Configuration catalogConfiguration;
    catalogConfiguration.foreignKeysEnabled = false;
    layout.databases = {{database, "catalog", catalogConfiguration, {}},
                        {migration, "migration database", Configuration{}, {}}};
    layout.openable = database;
    return layout;
}

void LuminarCatalogCreator::prepareCopies(const DestinationLayout& layout) {
    const fs::path& catalog = layout.databases.at(0).path;
    const fs::path& migration = layout.databases.at(1).path;
    std::shared_ptr<GenericEntityGenerator> generator;
    // A temporary connection: the write connections are the coordinator's to open.
    DatabaseQueue queue(catalog, outputConnection());
    queue.inDatabase([&](Database& db) {
        if (_luminar->databaseTemplateUrl)
            checkChosenTemplate(db, _luminar->appVersion);
        setJournalMode(SQLJournalMode::DELETE, db);
        std::vector<const GenericEntityGeneratorProtocol*> tables = luminar_structure::generatorTables();
        const LuminarSeededCategory states(W::historyStateCategory, "img_history_states");
        const LuminarSeededCategory proxies(W::historyStateProxyCategory, "image_history_state_proxy");
        const LuminarSeededCategory migrated(W::migratedImageCategory, "migrated_images", migration);
        tables.insert(tables.end(), {&states, &proxies, &migrated});
        generator = std::make_shared<GenericEntityGenerator>(db, tables);
    });
    queue.close();
    _entityGenerator = std::move(generator);
    _migrationDatabaseURL = migration;
}

void LuminarCatalogCreator::forgetPreparation() {
    _entityGenerator.reset();
    _migrationDatabaseURL.reset();
    _specialCollections.clear();
}

AdjustmentConversionQuality
LuminarCatalogCreator::conversionQuality(CatalogType source, const ImageAdjustmentStack& adjustments) const {
    return luminarConversionQuality(source, adjustments);
}

const VolumeProvider& LuminarCatalogCreator::sourceVolumes() const {
    return _volumes ? *_volumes : VolumeProvider::system();
}

CreatorRunMessages LuminarCatalogCreator::exportMessages() const {
    return {W::startingExportMessage(), W::exportCompletedMessage()};
}

} // namespace quor
