#pragma once

// The writer whose destination is a new Luminar 4, Luminar AI or Luminar Neo catalog. It copies the
// chosen version's empty catalog and the empty migration database out of the resources, makes the
// History folders and the masters, videos and previews folders, and seeds a GenericEntityGenerator
// from the copies (each table's count continues after its largest _id_int_64). Every row is written
// by the export's tasks (Tasks/); the creator itself writes nothing into the copies.
//
// Destination layout for the output name N in the folder O and the catalog extension E:
//   O/N/N.E                 the catalog ("luminar", "luminarai", "luminarneo")
//   O/N/<migration>         the migration database, under its template's file name ("migration_db.db")
//   O/N/History/resources   edit states and the resources they name
//   M/<masters>, P/<previews>, V/<videos>   M, P, V the folders the options name, else O; each refused
//                           when anything is there already
//
// Both write connections run in WAL mode with synchronous NORMAL and keep temporary data in memory;
// closing them checkpoints first and goes back to a rollback journal, so only complete files stay.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "core/Base/Error.h"
#include "platform/Bundle/Bundle.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor {

class DatabaseQueue;
class GenericEntityGenerator;
class LuminarAlbumDefinition;
class VersionDefinition;
class VolumeProvider;

// The writer's phases, each owning a fixed slice of the overall progress 0…1.
enum class LuminarCreatorProgressSteps : std::uint8_t {
    mastersAndVersions, // 0.00…0.35
    videos,             // 0.35…0.40
    albums,             // 0.40…0.45
    databaseOperations, // 0.45…0.55
    fileOperations,     // 0.55…1.00
};

namespace luminar_creator_progress_steps {
CreatorProgressStep step(LuminarCreatorProgressSteps step);
// start + (end − start) × fraction, not clamped.
double overallProgress(LuminarCreatorProgressSteps step, double stepFraction);
} // namespace luminar_creator_progress_steps

// The Luminar writer's own failures: a destination it cannot set up, and an export that finds the
// destination's locations missing.
class LuminarCatalogCreatorError : public Error {
public:
    enum class Code { cannotInitialize = 0, inconsistentState = 1 };
    static LuminarCatalogCreatorError cannotInitialize(std::string reason);
    static LuminarCatalogCreatorError inconsistentState();

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    const std::optional<std::string>& reason() const { return _reason; }

private:
    LuminarCatalogCreatorError(Code code, std::optional<std::string> reason);
    Code _code;
    std::optional<std::string> _reason;
};

class LuminarCatalogCreator final : public DatabaseCatalogCreator {
public:
    // Null when the options are absent or their family part is not Luminar's.
    static std::shared_ptr<LuminarCatalogCreator> create(const CatalogCreatorOptions* options);
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options);

    // `options` must hold the Luminar part (create() and make() check it).
    explicit LuminarCatalogCreator(CatalogCreatorOptions options);
    ~LuminarCatalogCreator() override;

    LuminarCatalogCreator(const LuminarCatalogCreator&) = delete;
    LuminarCatalogCreator& operator=(const LuminarCatalogCreator&) = delete;

    // Names of what the export creates in the catalog (localized when the creator is made).
    const std::string BRONTAVEL_IMPORT_FOLDER;
    const std::string EXACT_CONVERSION_COLLECTION;
    const std::string APPROX_CONVERSION_COLLECTION;
    const std::string LOSSY_CONVERSION_COLLECTION;
    const std::string VERSIONS_COLLECTION;
    const std::string MIGRATED_PREVIEWS_COLLECTION;

    const CatalogCreatorOptions& options() const override { return _options; }
    const LuminarCatalogCreatorOptions& luminarOptions() const { return *_luminar; }
    LuminarAppVersion appVersion() const { return _luminar->appVersion; }
    // Where the template catalogs are looked up: the main bundle unless a test says otherwise.
    void setResourceBundle(Bundle bundle) { _resources = std::move(bundle); }

    // Checks the masters, videos and previews folders, copies both templates, makes the folders and
    // seeds the generator. Does nothing once it succeeded. On failure it takes back what this call
    // made, and nothing else. Throws CatalogCreatorError.
    void prepare() override;
    // Takes back what the preparation and the run made: both databases with their journals, every
    // folder the preparation made with what the run put in it, and in the history folders that were
    // there before only the files that came after; nothing that was there before the preparation.
    void discardOutput() override;
    bool isPrepared() const override { return _isPrepared; }
    void close() override { closeDatabases(); }
    // luminarConversionQuality (LuminarConversionQuality.h).
    AdjustmentConversionQuality conversionQuality(CatalogType source,
                                                  const ImageAdjustmentStack& adjustments) const override;
    std::optional<std::filesystem::path> openableURL() const override { return _databaseURL; }

    // (catalog, migration database), both or neither: neither before the preparation or when an
    // opening fails (logged). Called again, the same two connections.
    CreatorDatabases openDatabases() override;
    // Checkpoints both, returns them to a rollback journal and drops them; harmless when none is open.
    void closeDatabases() override;
    CreatorProgressStep fileOperationsProgressStep() const override {
        return luminar_creator_progress_steps::step(LuminarCreatorProgressSteps::fileOperations);
    }
    CreatorProgressStep databaseOperationsProgressStep() const override {
        return luminar_creator_progress_steps::step(LuminarCreatorProgressSteps::databaseOperations);
    }

    // The catalog database file (also what the application opens); none before the preparation.
    const std::optional<std::filesystem::path>& databaseURL() const { return _databaseURL; }
    const std::optional<std::filesystem::path>& outputURL() const { return _databaseURL; }
    const std::optional<std::filesystem::path>& migrationDatabaseURL() const { return _migrationDatabaseURL; }
    // The catalog folder.
    const std::optional<std::filesystem::path>& pathURL() const { return _pathURL; }
    const std::optional<std::filesystem::path>& masterFolderURL() const { return _masterFolderURL; }
    const std::optional<std::filesystem::path>& videoFolderURL() const { return _videoFolderURL; }
    const std::optional<std::filesystem::path>& previewFolderURL() const { return _previewFolderURL; }
    const std::optional<std::string>& migratedPreviewsCollAlbumName() const {
        return _migratedPreviewsCollAlbumName;
    }
    const std::shared_ptr<GenericEntityGenerator>& entityGenerator() const { return _entityGenerator; }
    // Collections the export adds of its own accord, by their row identifier.
    const std::map<std::int64_t, std::shared_ptr<LuminarAlbumDefinition>>& specialCollections() const {
        return _specialCollections;
    }
    // Files the version (when given) into the special collection of that name, made on first use
    // with a "filters" identity of the generator; nothing without a generator. No duplicate check.
    void addVersion(const VersionDefinition* version, const std::string& collectionName);
    // The volumes the export identifies and describes from; this machine's unless a test says
    // otherwise. The provider must outlive the export.
    void setVolumeProvider(const VolumeProvider& provider) { _volumes = &provider; }
    const VolumeProvider* volumeProvider() const { return _volumes; }
    bool didNeedVersionsCollection() const { return _didNeedVersionsCollection; }
    void setDidNeedVersionsCollection(bool value) { _didNeedVersionsCollection = value; }

protected:
    // The expected counts, and the models' use: On only when the source's pair towards the Luminar
    // version written has models on disk (a note names the adjustments left unmapped otherwise).
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    // The passes of LuminarExport.h; refuses an unprepared creator, a destination without its
    // folders and a catalog folder on no known volume.
    CreatorPasses exportPasses(CreatorRun& run) override;
    CreatorRunMessages exportMessages() const override;
    // The notes of a finished run: what Luminar cannot hold, the videos copied, the Versions
    // collection, the quality collections and the previews exported.
    void addClosingIssues(CreatorRun& run) override;

private:
    void _prepareTemplatesAndPaths();
    // Removes what the preparation made, newest first (folders with what is in them).
    void _takeBackPreparation();

    CatalogCreatorOptions _options;
    const LuminarCatalogCreatorOptions* _luminar;
    Bundle _resources;
    std::optional<std::filesystem::path> _masterFolderURL;
    std::optional<std::filesystem::path> _videoFolderURL;
    std::optional<std::filesystem::path> _previewFolderURL;
    std::shared_ptr<GenericEntityGenerator> _entityGenerator;
    std::optional<std::filesystem::path> _pathURL;
    std::optional<std::filesystem::path> _databaseURL;
    std::shared_ptr<DatabaseQueue> _databaseQueueWrite;
    std::optional<std::filesystem::path> _migrationDatabaseURL;
    std::shared_ptr<DatabaseQueue> _migrationDatabaseQueueWrite;
    std::optional<std::string> _migratedPreviewsCollAlbumName;
    std::map<std::int64_t, std::shared_ptr<LuminarAlbumDefinition>> _specialCollections;
    const VolumeProvider* _volumes = nullptr;
    bool _isPrepared = false;
    bool _didNeedVersionsCollection = false;
    // What the preparation made (files and folders), in the order it made them; kept after it
    // succeeded, for discardOutput().
    std::vector<std::filesystem::path> _made;
    // The history folders that were there before the preparation, with the names they held then.
    std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> _foldersBefore;
};

} // namespace quor
