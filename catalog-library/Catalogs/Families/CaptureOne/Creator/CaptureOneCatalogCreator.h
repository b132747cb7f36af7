#pragma once

// The writer whose destination is a new Capture One catalog. It copies the database of the empty
// template catalog of the chosen generation into the destination, makes the masters, videos and
// previews folders, opens the one write connection and seeds a GenericEntityGenerator from the copy
// (each table's count continues after its largest Z_PK). Every row is written by the export's tasks
// (Tasks/); the creator itself writes nothing into the copy.
//
// Destination layout for the output name N in the folder O:
//   O/N/N.cocatalog/N.cocatalogdb          the destination folder, the package and its database
//   O/<masters>, O/<videos>, O/<previews>  beside the destination folder (or below the folders the
//                                          options name); each refused when anything is there already
//
// The write connection runs in WAL mode with synchronous NORMAL and keeps temporary data (each task's
// savepoint journal) in memory; closing it checkpoints first and goes back to a rollback journal, so
// only the database file stays in the package.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"
#include "platform/Bundle/Bundle.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class DatabaseQueue;
class GenericEntityGenerator;
class CatalogKeywordTreeNode;
class CatalogObject;
class FaceDefinition;
class VersionDefinition;

// The writer's phases, each owning a fixed slice of the overall progress 0…1.
enum class CaptureOneCreatorProgressSteps {
    mastersAndVersions, // 0.00…0.35
    videos,             // 0.35…0.40
    albums,             // 0.40…0.45
    databaseOperations, // 0.45…0.55
    fileOperations,     // 0.55…1.00
};

namespace capture_one_creator_progress_steps {
CreatorProgressStep step(CaptureOneCreatorProgressSteps step);
// start + (end − start) × fraction, not clamped.
double overallProgress(CaptureOneCreatorProgressSteps step, double stepFraction);
} // namespace capture_one_creator_progress_steps

class CaptureOneCatalogCreator final : public DatabaseCatalogCreator {
public:
    // Null when the options are absent or their family part is not Capture One's.
    static std::shared_ptr<CaptureOneCatalogCreator> create(const CatalogCreatorOptions* options);
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options);

    // `options` must hold the Capture One part (create() and make() check it).
    explicit CaptureOneCatalogCreator(CatalogCreatorOptions options);
    ~CaptureOneCatalogCreator() override;

    CaptureOneCatalogCreator(const CaptureOneCatalogCreator&) = delete;
    CaptureOneCatalogCreator& operator=(const CaptureOneCatalogCreator&) = delete;

    // Names of what the export creates in the catalog (localized when the creator is made).
    const std::string BRONTAVEL_IMPORT_FOLDER;
    const std::string EXACT_CONVERSION_COLLECTION;
    const std::string APPROX_CONVERSION_COLLECTION;
    const std::string LOSSY_CONVERSION_COLLECTION;
    const std::string MIGRATED_PREVIEWS_COLLECTION;
    // The writer's own collection set, a fresh upper-case UUID per creator.
    const std::string uuidOfBrontavelCollectionSet;
    std::optional<std::string> uuidOfAllProjectsFolder;
    std::optional<std::string> uuidOfAllAlbumsFolder;

    const CatalogCreatorOptions& options() const override { return _options; }
    const CaptureOneCatalogCreatorOptions& captureOneOptions() const { return *_captureOne; }
    // Where the template catalogs are looked up: the main bundle unless a test says otherwise.
    void setResourceBundle(Bundle bundle) { _resources = std::move(bundle); }

    // Checks the masters, videos and previews folders, copies the template's database, makes the
    // folders, opens the write connection and seeds the generator. Does nothing once it succeeded.
    // On failure it takes back what this call made, and nothing else. Throws CatalogCreatorError
    // (or the database error of opening the copy).
    void prepare() override;
    bool isPrepared() const override { return _isPrepared; }
    void close() override { closeDatabases(); }
    // CaptureOneConversionQuality.h.
    AdjustmentConversionQuality conversionQuality(CatalogType sourceType,
                                                  const ImageAdjustmentStack& stack) const override;
    std::optional<std::filesystem::path> openableURL() const override { return outputLocation(); }

    // (write connection, none); (none, none) before the preparation or when opening fails (logged).
    CreatorDatabases openDatabases() override;
    // Checkpoints, returns to a rollback journal and drops the write connection.
    void closeDatabases() override;
    CreatorProgressStep fileOperationsProgressStep() const override {
        return capture_one_creator_progress_steps::step(CaptureOneCreatorProgressSteps::fileOperations);
    }
    CreatorProgressStep databaseOperationsProgressStep() const override {
        return capture_one_creator_progress_steps::step(CaptureOneCreatorProgressSteps::databaseOperations);
    }

    const std::optional<std::filesystem::path>& databaseURL() const { return _databaseURL; }
    // The catalog package holding the database; none before the preparation.
    std::optional<std::filesystem::path> outputLocation() const;
    const std::optional<std::filesystem::path>& pathURL() const { return _pathURL; }
    const std::optional<std::filesystem::path>& masterFolderURL() const { return _masterFolderURL; }
    const std::optional<std::filesystem::path>& videoFolderURL() const { return _videoFolderURL; }
    const std::optional<std::filesystem::path>& previewFolderURL() const { return _previewFolderURL; }
    const std::optional<std::string>& migratedPreviewsCollAlbumName() const {
        return _migratedPreviewsCollAlbumName;
    }
    const std::shared_ptr<GenericEntityGenerator>& entityGenerator() const { return _entityGenerator; }

    // The writer's own keywords: each call makes a new keyword with the next "ZKEYWORD" identifier
    // (the kind's name as its reference), names it after the source's kind where its text says so,
    // and publishes it in the run's data store under the kind's key (Tasks/CaptureOneKeywordTasks.h).
    // Only after the preparation, which makes the generator.
    CatalogKeyword makeFacesKeyword(ConversionCoordinator& coordinator);
    CatalogKeyword makeConversionQualityKeyword(ConversionCoordinator& coordinator);
    CatalogKeyword makeApproximateQualityKeyword(ConversionCoordinator& coordinator);
    CatalogKeyword makeLossyQualityKeyword(ConversionCoordinator& coordinator);
    CatalogKeyword makeRejectedKeyword(ConversionCoordinator& coordinator);
    CatalogKeyword makePickedKeyword(ConversionCoordinator& coordinator);
    // Collections the export adds of its own accord, by the identifier of their name's "ZCOLLECTION"
    // entity: one collection per name.
    std::map<std::int64_t, std::shared_ptr<CatalogObject>>& specialCollections() {
        return _specialCollections;
    }

    // The export's own collections and the face keywords (CaptureOneSpecialCollections.cpp); only
    // after the preparation, which makes the generator.
    //
    // The writer's album of that name under its collection set (made on the first call), and the
    // version's master uuid (`useMasterUuid`) or own uuid among its members. Nothing when the name
    // stands for another kind of collection.
    void _addToSpecialAlbum(const VersionDefinition* version, const std::string& albumName,
                            bool useMasterUuid);
    // A smart album of that name finding the versions that carry `keyword`; a second call for the
    // same name changes nothing.
    void _registerKeywordSmartAlbum(const std::string& name, const std::string& keyword,
                                    std::optional<std::string> parentUuid,
                                    std::optional<std::int64_t> orderNumber);
    // The face's keyword below `faces`, published for the version tasks under the face's uuid. A face
    // without a name gets none.
    void _addFaceKeyword(const FaceDefinition& face, CatalogKeywordTreeNode& faces,
                         ConversionCoordinator& coordinator);

    // Why the last closing of the write connection left the catalog unfinished; nothing when it did not.
    const std::optional<std::string>& closingFailure() const { return _closingFailure; }

protected:
    // The expected counts (checked: counts that do not fit are an inconsistent state) and the models'
    // use (CaptureOneExport.h), with the info line of the models that do not ship.
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    CreatorRunMessages exportMessages() const override;
    // The passes of CaptureOneExport.h, once the preparation left what they need.
    CreatorPasses exportPasses(CreatorRun& run) override;
    // The faces, flags and previews notes.
    void addClosingIssues(CreatorRun& run) override;
    // A failed or cancelled run takes back what its preparation and its tasks made (the database, the
    // folders, the copies in the folders it made), never what was there before.
    void discardOutput() override;

private:
    void _prepareTemplatesAndPaths();
    // Removes what the preparation made, newest first, with whatever the run put into the output
    // folders it made.
    void _takeBackPreparation();

    CatalogCreatorOptions _options;
    const CaptureOneCatalogCreatorOptions* _captureOne;
    Bundle _resources;
    std::optional<std::filesystem::path> _masterFolderURL;
    std::optional<std::filesystem::path> _videoFolderURL;
    std::optional<std::filesystem::path> _previewFolderURL;
    std::optional<std::filesystem::path> _pathURL;
    std::optional<std::filesystem::path> _databaseURL;
    std::shared_ptr<GenericEntityGenerator> _entityGenerator;
    std::shared_ptr<DatabaseQueue> _databaseQueueWrite;
    bool _isPrepared = false;
    std::optional<std::string> _migratedPreviewsCollAlbumName;
    std::map<std::int64_t, std::shared_ptr<CatalogObject>> _specialCollections;
    std::optional<std::string> _closingFailure;
    // What the last preparation made (files and folders), in the order it made them; kept until the
    // run is over, for a failed or cancelled one to take back.
    std::vector<std::filesystem::path> _made;
    // The masters, videos and previews folders among them: each did not exist before, so all that is
    // in one came from this run.
    std::vector<std::filesystem::path> _madeOutputFolders;
};

} // namespace quor
