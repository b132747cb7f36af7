#pragma once

// The writer whose destination is a new Lightroom Classic catalog. It copies the empty template
// catalog (built from our SQL text for each catalog generation) and its previews folder into the
// destination, gives the copy fresh identities, continues the copy's entity counter in one
// AdobeLREntityGenerator, and hands the export's tasks a LRTaskContext. Every row is written by
// those tasks; the creator itself writes only the identities of the copy.
//
// Destination layout for the output name N in the folder B:
//   B/N/N.lrcat, B/N/N Previews.lrdata     the catalog folder, its catalog and previews
//   B/<masters>, B/<previews>, B/<videos>  beside the catalog folder (or in the folders the
//                                          options name), each refused when it already exists;
//                                          the masters and videos folders are made only when a
//                                          file is copied into them
//
// The write connection runs in WAL mode with synchronous NORMAL (an fsync per chunk commit made the
// database phase many times slower) and keeps temporary data in memory (each task's savepoint
// journal); closing it checkpoints first, so only the catalog file stays.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRCreatorSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRLibraryVersion.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/ImageType.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

class Database;
class DatabaseQueue;

class LightroomCatalogCreator final : public DatabaseCatalogCreator {
public:
    // Null when the options are absent or their family part is not Lightroom's.
    static std::shared_ptr<LightroomCatalogCreator> create(const CatalogCreatorOptions* options);
    // The same for the family registry, with the reason of a refusal.
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options);

    // `options` must hold the Lightroom part (create() and make() check it).
    explicit LightroomCatalogCreator(CatalogCreatorOptions options);
    ~LightroomCatalogCreator() override;

    LightroomCatalogCreator(const LightroomCatalogCreator&) = delete;
    LightroomCatalogCreator& operator=(const LightroomCatalogCreator&) = delete;

    // Names of what the export creates in the catalog (localized when the creator is made).
    const std::string BRONTAVEL_IMPORT_FOLDER;
    const std::string BRONTAVEL_COLLECTION_SET;
    const std::string ALBUM_COLLECTION_SET;
    const std::string PROJECTS_COLLECTION_SET;
    const std::string ALL_ALBUMS_COLLECTION_SET;
    const std::string ALL_PROJECTS_COLLECTION_SET;
    const std::string BRONTAVEL_IMPORT_COLLECTION;
    const std::string EXACT_CONVERSION_COLLECTION;
    const std::string APPROX_CONVERSION_COLLECTION;
    const std::string LOSSY_CONVERSION_COLLECTION;
    const std::string COMPLEX_STACKS_COLLECTION;
    const std::string VIDEOS_COLLECTION;
    const std::string MIGRATED_PREVIEWS_COLLECTION;
    // Progress messages of the export.
    const std::string START_MESSAGE;
    const std::string END_MESSAGE;
    const std::string PREPARE_MASTERS_AND_VERSIONS_MESSAGE;
    const std::string CONVERT_MASTERS_AND_VERSIONS_MESSAGE;
    const std::string PROCESSING_STACKS_MESSAGE;
    const std::string PREPARING_VIDEOS_MESSAGE;
    const std::string CONVERTING_VIDEOS_MESSAGE;
    const std::string CONVERTING_COLLECTIONS_MESSAGE;
    const std::string CONVERTING_PROJECTS_MESSAGE;
    // Image kinds the writer does not export.
    const std::set<ImageType> EXCLUDED_IMAGE_TYPES;

    // The placeholders of the template's identities and the counter variable.
    static constexpr std::string_view variablesPlaceholderPrefix = "ADOBEVARIABLESTABLE";
    static constexpr int variablesPlaceholderCount = 39;
    static constexpr std::string_view propertySpecPlaceholderPrefix = "AGPHOTOPROPERTYSPEC";
    static constexpr int propertySpecPlaceholderCount = 7;
    static constexpr std::string_view entityIDCounterQuery = "SELECT avt.value AS entityIDCounter\n"
                                                             "FROM Adobe_VariablesTable avt\n"
                                                             "WHERE avt.name = ?\n"
                                                             "LIMIT 1";

    const LightroomCatalogCreatorOptions& lightroomOptions() const { return *_lightroom; }
    const CatalogCreatorOptions& options() const override { return _options; }

    // Lays out the destination, copies the templates, gives the copy fresh identities and makes the
    // entity generator from the copy's counter. Does nothing once it succeeded. Throws
    // CatalogCreatorError (or the database error of the copy).
    void prepare() override;
    bool isPrepared() const override { return _isPrepared; }
    void close() override { closeDatabases(); }
    AdjustmentConversionQuality conversionQuality(CatalogType source,
                                                  const ImageAdjustmentStack& adjustments) const override;
    std::optional<std::filesystem::path> openableURL() const override { return _databaseURL; }

    // (catalog connection, none); (none, none) before the preparation or when opening fails (logged).
    CreatorDatabases openDatabases() override;
    // Checkpoints and drops the write connection. A checkpoint that could not move everything into
    // the catalog file is kept as closingFailure().
    void closeDatabases() override;
    // Why the last closing left the catalog unfinished (its -wal not emptied, its journal mode not
    // back to DELETE); nothing when it closed well.
    const std::optional<std::string>& closingFailure() const { return _closingFailure; }
    // A file the export puts into the masters, videos or previews folders (a copy or a sidecar):
    // removed again when the run fails or is cancelled.
    void planOutputFile(std::filesystem::path path) { _plannedFiles.push_back(std::move(path)); }
    // Removes the catalog with its -wal, -shm and -journal, the previews bundle, the files planned
    // and the folders the export made that are then empty.
    void discardOutput() override;
    CreatorProgressStep fileOperationsProgressStep() const override {
        return lr_creator_progress_step::step(LRCreatorProgressStep::fileOperations);
    }
    CreatorProgressStep databaseOperationsProgressStep() const override {
        return lr_creator_progress_step::step(LRCreatorProgressStep::databaseOperations);
    }

    const std::optional<std::filesystem::path>& pathURL() const { return _pathURL; }
    const std::optional<std::filesystem::path>& databaseURL() const { return _databaseURL; }
    const std::optional<std::filesystem::path>& previewsBundleURL() const { return _previewsBundleURL; }
    const std::optional<std::filesystem::path>& masterFolderURL() const { return _masterFolderURL; }
    const std::optional<std::filesystem::path>& previewFolderURL() const { return _previewFolderURL; }
    const std::optional<std::filesystem::path>& videoFolderURL() const { return _videoFolderURL; }
    const std::optional<std::filesystem::path>& outputLocation() const { return _databaseURL; }
    const std::shared_ptr<AdobeLREntityGenerator>& entityGenerator() const { return _entityGenerator; }

    // The entity filed for (reference, category), made now when there is none; the Boolean tells
    // whether this call made it. Without a reference the category is the reference. Without a
    // generator: no entity, true.
    std::pair<std::optional<AdobeLREntity>, bool>
    getOrCreateEntity(const std::optional<std::string>& reference, const std::string& category);
    // A root folder's entity, under "VideoFolder" for copied videos in their own hierarchy and
    // "MasterFolder" otherwise.
    std::pair<std::optional<AdobeLREntity>, bool>
    getOrCreateRootFolderEntity(const std::optional<std::string>& path, const CatalogCreatorOptions& options,
                                bool isVideo, bool fileNeedsToBeCopied);

    // firstCount × 510 KiB + secondCount × 10 KiB, plus both byte totals when referenced masters
    // are copied.
    static std::uint64_t estimatedOutputSize(std::int64_t firstCount, const CatalogCreatorOptions& options,
                                             std::int64_t secondCount, std::uint64_t firstBytes,
                                             std::uint64_t secondBytes);

    // The three steps of prepare() on the copied catalog, each in a transaction of its own.
    // Placeholders "<prefix>1" … "<prefix><count>" get fresh UUIDs; a failing update is logged and
    // skipped.
    static void regenerateIdentities(Database& db, std::string_view table, std::string_view prefix,
                                     int count);
    // The generator continuing the counter; none when the catalog has no counter row. A counter
    // that is no whole number fails with cannotInitialize.
    static std::shared_ptr<AdobeLREntityGenerator> readEntityIDCounter(Database& db);

protected:
    // The export (LightroomExportRun.h lists its passes). The result reports the models' state for the
    // source and, when the options asked for models that the source's mapping lacks, the adjustments
    // left out.
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    CreatorRunMessages exportMessages() const override;
    // Refuses to start without generator (invalidParameter) or before the preparation
    // (inconsistentState).
    CreatorPasses exportPasses(CreatorRun& run) override;
    // The usage notes and the previews exported.
    void addClosingIssues(CreatorRun& run) override;

private:
    void _prepareTemplatesAndPaths();

    CatalogCreatorOptions _options;
    const LightroomCatalogCreatorOptions* _lightroom;
    std::optional<std::filesystem::path> _pathURL;
    std::optional<std::filesystem::path> _databaseURL;
    std::optional<std::filesystem::path> _previewsBundleURL;
    std::optional<std::filesystem::path> _masterFolderURL;
    std::optional<std::filesystem::path> _previewFolderURL;
    std::optional<std::filesystem::path> _videoFolderURL;
    std::shared_ptr<DatabaseQueue> _databaseQueueWrite;
    std::optional<std::string> _closingFailure;
    std::vector<std::filesystem::path> _plannedFiles;
    // Whether the preparation made the catalog folder (an existing one is left in place).
    bool _madeCatalogFolder = false;
    bool _isPrepared = false;
    std::shared_ptr<AdobeLREntityGenerator> _entityGenerator;
};

} // namespace quor
