#pragma once

// The writer whose destination is a new Photos library. It copies the empty template library (the
// real empty library our build makes, Creator/Template/README.md), reads the copy's entity numbers,
// seeds one GenericEntityGenerator from the copy's largest keys, and hands the export's tasks a
// NewApplePhotosTaskContext. Every row is written by those tasks.
//
// Destination layout for the output name N (made a safe path component) in the folder B:
//   B/N/N.photoslibrary                     the library package (database/, resources/renders)
//   B/N/N.photoslibrary/originals           masters and videos, when media go into the library
//   B/<masters>, B/<videos>                 otherwise (or in the folders the options name), each
//                                           refused when something is already there
//
// The shared destination base (DatabaseDestinationCreator) checks those folders before it copies
// anything, copies the package under a temporary name, makes the folders and takes back what a failed
// preparation or a discarded run made; this writer supplies the layout and reads the copy.
//
// The write connection is not defensive and trusts the schema, so that the template's triggers may
// write the R-tree, and it registers the SQL functions those triggers call, so the triggers keep their
// derived values as Photos does; the base's closing checkpoints and returns to a rollback journal, so
// only Photos.sqlite and the plist stay in database/.

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCreatorTypes.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "platform/Volumes/MountSnapshot.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class CatalogCreatorResult;
class ConversionCoordinator;
class Database;
class MasterDefinition;
class NewApplePhotoAlbumDefinition;
class NewApplePhotosFolderHelper;
class NewApplePhotosKeywordRows;
class FreeNameRegistry;
class WrittenPhoto;
class VersionDefinition;
class VideoMasterDefinition;

class NewApplePhotosCatalogCreator final : public DatabaseDestinationCreator {
public:
    // Null when the options are absent or their family part is not the Photos writer's.
    static std::shared_ptr<NewApplePhotosCatalogCreator> create(const CatalogCreatorOptions* options);
    // The same for the family registry, with the reason of a refusal.
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options);

    // Options without the Photos part get the part's defaults (create() and make() refuse them).
    explicit NewApplePhotosCatalogCreator(CatalogCreatorOptions options);
    ~NewApplePhotosCatalogCreator() override;

    // Image kinds the writer does not export.
    const std::set<ImageType> EXCLUDED_IMAGE_TYPES;
    // The writer's three quality albums (exact, approximate, with losses), made by the export's first
    // pass; each gathers the edited versions graded so and is written when it holds one.
    std::map<AdjustmentConversionQuality, std::shared_ptr<NewApplePhotoAlbumDefinition>>
        brontavelInternalAlbums;

    // The entities whose numbers the writer's rows carry and whose counters it raises; a template
    // whose Z_PRIMARYKEY lacks one of them cannot be written.
    static const std::vector<std::string_view>& requiredEntities();

    const NewApplePhotosCatalogCreatorOptions& photosOptions() const { return *_photos; }
    // How faithfully Photos shows the version's edits: from a Photos source, original unless local
    // corrections are lost; from any other, exact without develop settings, with losses for what
    // Photos cannot express (vignettes, channel mixes, red eye, local corrections, native edits, a
    // luminance curve), approximate otherwise. Never unknown.
    AdjustmentConversionQuality conversionQuality(CatalogType source,
                                                  const ImageAdjustmentStack& adjustments) const override;
    // A RAW+JPEG pair (one file raw, the other a JPEG) is one asset of both files, as Photos keeps
    // one (NewApplePhotosFilePair.h); any other pair is split by the preparation.
    bool keepsFilePair(const MasterDefinition& master) const override;

    // The library package and its render folder; none before the preparation.
    const std::optional<std::filesystem::path>& bundleURL() const { return _bundleURL; }
    const std::optional<std::filesystem::path>& renderFolderUrl() const { return _renderFolderUrl; }
    // What the preparation read from the copy, forgotten with a discarded run.
    const std::shared_ptr<GenericEntityGenerator>& entityGenerator() const { return _entityGenerator; }
    const std::map<std::string, std::int64_t>& pk() const { return _pk; }
    // The keyword rows the export's tasks look titles up in (NewApplePhotosTaskContext.h).
    const std::shared_ptr<NewApplePhotosKeywordRows>& keywordRows() const { return _keywordRows; }
    // The template's indexes the export drops first and builds again last.
    const std::vector<NewApplePhotosDeferredIndex>& deferrableIndexes() const { return _deferrableIndexes; }

    // The machine's volumes as the export's run found them when it started (the mount table is read
    // once per run, not once per master); this machine's provider outside a run.
    const VolumeProvider& volumes() const { return _mounts ? *_mounts : VolumeProvider::system(); }
    // The run decides each file's fate on the same volumes as its tasks ask.
    const VolumeProvider& sourceVolumes() const override { return volumes(); }

    // ----- The export's per-object work (NewApplePhotosExportMedia.cpp), on the export's thread

    // A master of the source, as the run decided it (ConversionCoordinator::written()): refused with
    // an issue (no path, excluded kind), skipped without a master version (logged), or handed to
    // processVersion(), its master version first, then its other versions in the reader's order. A
    // master copied beside the library is copied once, for all its versions, into the place the
    // layout gives it. The asset's file is its own, or the JPEG of the RAW+JPEG pair it keeps as one.
    void processMasterAndVersion(const std::shared_ptr<MasterDefinition>& master,
                                 ConversionCoordinator& coordinator, CatalogCreatorResult& creatorResult,
                                 NewApplePhotosFolderHelper* masterFolderHelper);
    // A video: its copy (into the helper's folders, under its asset's UUID when media are embedded),
    // its asset task and its resource task; a video whose file cannot be read is kept as a reference
    // to its recorded path. A video without path is skipped.
    void processVideo(const std::shared_ptr<VideoMasterDefinition>& video, ConversionCoordinator& coordinator,
                      CatalogCreatorResult& creatorResult, NewApplePhotosFolderHelper* folderHelper);
    // One version of `photo` as one asset: its "ZASSET" identity, the file the asset points to
    // ("destinations"): `besideLibrary` (the master's copy beside the library), its copy into the
    // library's originals under the asset's UUID when media are embedded, else the path the source
    // records (a file referenced where it lies or that cannot be read, outside the library even when
    // the library holds its media); its derivative preview, and for an edited version its adjustment
    // plist, its render and its place in a quality album; then its asset and resource tasks. Of a
    // RAW+JPEG pair the asset points to the JPEG, and the raw file goes with the JPEG's copy, under its
    // stem, when both are copied, else stays where it lies.
    void processVersion(const std::shared_ptr<VersionDefinition>& version, const WrittenPhoto& photo,
                        ConversionCoordinator& coordinator, CatalogCreatorResult& creatorResult,
                        NewApplePhotosFolderHelper* masterFolderHelper,
                        const std::optional<std::string>& besideLibrary = std::nullopt);
    // Files the task that writes the version's preview picture at the path; a placeholder written
    // there is reported only when asked (once per photo).
    void createPreview(DestinationPlace place, const std::shared_ptr<VersionDefinition>& version,
                       ConversionCoordinator& coordinator, CatalogCreatorResult& creatorResult,
                       bool reportsPlaceholder = true);

    // The generator for a destination database: each of the library's tables seeds its category
    // with its largest Z_PK; an empty or missing table seeds nothing. Throws DatabaseError when an
    // existing table cannot be read.
    static std::shared_ptr<GenericEntityGenerator> seedGenerator(Database& db);

protected:
    // The package copied from the options' template or the shipped one, the media folders of the
    // options, the render folder inside the package, and its database with the write connection's
    // settings.
    DestinationLayout destinationLayout() override;
    // Reads the copy's entity numbers (refusing a template that lacks one the writer needs, or a
    // column its records insert) and seeds the generator. (The base refused a copy without its
    // database.)
    void prepareCopies(const DestinationLayout& layout) override;
    // The generator, the entity numbers, the keyword rows and the copies planned by the export.
    void forgetPreparation() override;

    // The export (NewApplePhotosExportRun.cpp): the writer's folder and quality albums, the source's
    // folders and import sessions, keywords, masters and versions, videos, faces (not written),
    // albums, projects, then the coordinator runs the tasks and the library is closed. The result is
    // made when the run starts, with the run's snapshot of the volumes, before the photos' facts are
    // decided on them.
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    CreatorPasses exportPasses(CreatorRun& run) override;
    CreatorRunMessages exportMessages() const override;
    void addClosingIssues(CreatorRun& run) override;
    // An asset's rows are written once the copies ran, from what its copy made (its resource task reads
    // it): a copy under another name is named so, and one that could not be made leaves the asset a
    // reference to its file where the source records it, with its bookmark.
    CopyFollowed followCopy(const WrittenPhoto& photo, const PhotoCopy& copy, CopyRows& rows) override;

private:
    const NewApplePhotosCatalogCreatorOptions* _photos;
    std::optional<std::filesystem::path> _bundleURL;
    std::optional<std::filesystem::path> _renderFolderUrl;
    std::shared_ptr<GenericEntityGenerator> _entityGenerator;
    std::map<std::string, std::int64_t> _pk;
    std::shared_ptr<NewApplePhotosKeywordRows> _keywordRows;
    std::vector<NewApplePhotosDeferredIndex> _deferrableIndexes;
    // Taken when a run starts and kept until the next one, so that the tasks it filed can ask it.
    std::unique_ptr<const MountSnapshot> _mounts;
};

} // namespace quor
