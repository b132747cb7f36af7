#pragma once

// The writer whose destination is a new Luminar 4, Luminar AI or Luminar Neo catalog. It lays out its
// destination for the shared database writer base: the chosen version's empty catalog and the empty
// migration database copied out of the resources, the History folders, the masters, videos and
// previews folders, and the two write connections (the catalog, and the migration database as the
// secondary database the runner runs each task's follow-up on). From the fresh copies it seeds a
// GenericEntityGenerator (each table's count continues after its largest _id_int_64). Every row is
// written by the export's tasks (Tasks/); the creator itself writes nothing into the copies.
//
// Destination layout for the output name N in the folder O and the catalog extension E:
//   O/N/N.E                 the catalog ("luminar", "luminarai", "luminarneo")
//   O/N/<migration>         the migration database, under its template's file name ("migration_db.db")
//   O/N/History/resources   edit states and the resources they name; a catalog folder used before may
//                           hold them already, and a discarded run then takes back only the files it
//                           added there
//   M/<masters>, P/<previews>, V/<videos>   M, P, V the folders the options name, else O; each refused
//                           when anything is there already

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreatorOptions.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class GenericEntityGenerator;
class LuminarAlbumDefinition;
class VersionDefinition;
class VolumeProvider;

namespace luminar_export {
struct ExportRun;
}

class LuminarCatalogCreator final : public DatabaseDestinationCreator {
public:
    // Null when the options are absent or their family part is not Luminar's.
    static std::shared_ptr<LuminarCatalogCreator> create(const CatalogCreatorOptions* options);
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options);

    // Options without the Luminar part get the part's defaults.
    explicit LuminarCatalogCreator(CatalogCreatorOptions options);
    ~LuminarCatalogCreator() override;

    // The collection a version goes into when it has to be written as a duplicate master (localized
    // when the creator is made); the other collection names are the base's.
    const std::string VERSIONS_COLLECTION;

    const LuminarCatalogCreatorOptions& luminarOptions() const { return *_luminar; }
    LuminarAppVersion appVersion() const { return _luminar->appVersion; }
    // luminarConversionQuality (LuminarConversionQuality.h).
    AdjustmentConversionQuality conversionQuality(CatalogType source,
                                                  const ImageAdjustmentStack& adjustments) const override;

    // The catalog database file (also what the application opens); none before the preparation.
    const std::optional<std::filesystem::path>& outputURL() const { return databaseURL(); }
    const std::optional<std::filesystem::path>& migrationDatabaseURL() const { return _migrationDatabaseURL; }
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
    DestinationLayout destinationLayout() override;
    // Seeds the generator from the catalog copy, and from the migration copy for its own table.
    void prepareCopies(const DestinationLayout& layout) override;
    // The generator and the special collections of a discarded run.
    void forgetPreparation() override;

    // The expected counts, and the models' use: On only when the source's pair towards the Luminar
    // version written has models on disk (a note names the adjustments left unmapped otherwise).
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    // The passes of LuminarExport.h; refuses an unprepared creator, a destination without its
    // folders and a catalog folder on no known volume.
    CreatorPasses exportPasses(CreatorRun& run) override;
    CreatorRunMessages exportMessages() const override;
    // The notes of a finished run: what Luminar cannot hold (its people among it), the videos
    // copied, the Versions collection and the quality collections (the base notes the previews
    // exported).
    void addClosingIssues(CreatorRun& run) override;
    // The volumes the export reads the masters through: the decision looks files up there too.
    const VolumeProvider& sourceVolumes() const override;
    // The image of a copy not made as planned follows it (followCopiedImage).
    CopyFollowed followCopy(const WrittenPhoto& photo, const PhotoCopy& copy, CopyRows& rows) override;

private:
    // The run's passes' shared state, while a run holds it.
    std::weak_ptr<luminar_export::ExportRun> _run;
    const LuminarCatalogCreatorOptions* _luminar;
    std::shared_ptr<GenericEntityGenerator> _entityGenerator;
    std::optional<std::filesystem::path> _migrationDatabaseURL;
    std::optional<std::string> _migratedPreviewsCollAlbumName;
    std::map<std::int64_t, std::shared_ptr<LuminarAlbumDefinition>> _specialCollections;
    const VolumeProvider* _volumes = nullptr;
    bool _didNeedVersionsCollection = false;
};

} // namespace quor
