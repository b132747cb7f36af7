#pragma once

// The writer whose destination is a new Lightroom Classic catalog. It copies the empty template
// catalog (built from our SQL text for each catalog generation) and its previews folder into the
// destination, gives the copy fresh identities, continues the copy's entity counter in one
// AdobeLREntityGenerator, and hands the export's tasks a LRTaskContext. Every row is written by
// those tasks; the creator itself writes only the identities of the copy. The copies, the folders,
// the write connection and the discard of a failed run are the database writers' shared base
// (DatabaseDestinationCreator.h).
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

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRLibraryVersion.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"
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

struct LRPlannedCopy;

class Database;

class LightroomCatalogCreator final : public DatabaseDestinationCreator {
public:
    // Null when the options are absent or their family part is not Lightroom's.
    static std::shared_ptr<LightroomCatalogCreator> create(const CatalogCreatorOptions* options) {
        return creator_maker::create<LightroomCatalogCreator, LightroomCatalogCreatorOptions>(options);
    }
    // The same for the family registry, with the reason of a refusal.
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options) {
        return creator_maker::make<LightroomCatalogCreator, LightroomCatalogCreatorOptions>(
            options, "Lightroom Classic");
    }

    // Options without the Lightroom part get the part's defaults.
    explicit LightroomCatalogCreator(CatalogCreatorOptions options);
    ~LightroomCatalogCreator() override;

    // Names of what the export creates in the catalog beside the collections every database writer
    // adds (localized when the creator is made). The import collection carries the import folder's
    // name.
    const std::string BRONTAVEL_COLLECTION_SET;
    const std::string ALBUM_COLLECTION_SET;
    const std::string PROJECTS_COLLECTION_SET;
    const std::string ALL_ALBUMS_COLLECTION_SET;
    const std::string ALL_PROJECTS_COLLECTION_SET;
    const std::string BRONTAVEL_IMPORT_COLLECTION;
    const std::string COMPLEX_STACKS_COLLECTION;
    const std::string VIDEOS_COLLECTION;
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

    // Lightroom's photo of two files is a raw master with its JPEG beside it under the same base
    // name, listed in the master's file row as a sidecar and moved, renamed and removed with it (as
    // Lightroom itself imports a raw + JPEG pair). The source's pair is kept so when the master is the
    // raw file, its second file a JPEG of the same folder and base name (letter case aside), and both
    // files go to one place: both copied (the JPEG's copy takes the master copy's base name), or both
    // left where they lie, where Lightroom finds the JPEG by the master's base name letter for letter.
    // Every other pair is written as two photos, stacked: a photo that shows the JPEG keeps the picture
    // its edits, sizes and previews were made on, and the raw file is a photo of its own.
    bool keepsFilePair(const MasterDefinition& master) const override;
    // Whether a master and its second file have the form of Lightroom's photo of two files (raw
    // master, JPEG of the same folder and base name), the base names compared letter for letter when
    // `sameCase`, else ignoring case. Nothing of the disk is asked.
    static bool pairFormsOnePhoto(const MasterDefinition& master, bool sameCase);
    AdjustmentConversionQuality conversionQuality(CatalogType source,
                                                  const ImageAdjustmentStack& adjustments) const override;

    // The catalog's previews bundle beside it; none before the preparation.
    const std::optional<std::filesystem::path>& previewsBundleURL() const { return _previewsBundleURL; }
    const std::optional<std::filesystem::path>& outputLocation() const { return databaseURL(); }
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

    // The steps of the preparation on the copied catalog, each in a transaction of its own.
    // Placeholders "<prefix>1" … "<prefix><count>" get fresh UUIDs; a failing update is logged and
    // skipped.
    static void regenerateIdentities(Database& db, std::string_view table, std::string_view prefix,
                                     int count);
    // The generator continuing the counter; none when the catalog has no counter row. A counter
    // that is no whole number fails with cannotInitialize.
    static std::shared_ptr<AdobeLREntityGenerator> readEntityIDCounter(Database& db);

protected:
    // The catalog and its previews bundle (the options' templates, else those of the generation
    // written), the masters, previews and videos folders the options ask for.
    DestinationLayout destinationLayout() override;
    // Gives the copy fresh identities and makes the entity generator from the copy's counter.
    void prepareCopies(const DestinationLayout& layout) override;
    void forgetPreparation() override;

    // The export (LightroomExportRun.h lists its passes). The result reports the models' state for the
    // source and, when the options asked for models that the source's mapping lacks, the adjustments
    // left out.
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    CreatorRunMessages exportMessages() const override;
    // Refuses to start without generator (invalidParameter) or before the preparation
    // (inconsistentState).
    CreatorPasses exportPasses(CreatorRun& run) override;
    // The usage notes (the base notes the previews exported and the copies that changed).
    void addClosingIssues(CreatorRun& run) override;
    // The file row of a copy not made as planned names what it made (followCopiedFileRow).
    CopyFollowed followCopy(const WrittenPhoto& photo, const PhotoCopy& copy, CopyRows& rows) override;

private:
    const LightroomCatalogCreatorOptions* _lightroom;
    // The file rows the last export filed for its copies.
    std::shared_ptr<const LRPlannedCopies> _plannedCopies;
    std::optional<std::filesystem::path> _previewsBundleURL;
    std::shared_ptr<AdobeLREntityGenerator> _entityGenerator;
};

} // namespace quor
