#pragma once

// The writer whose destination is a new Capture One catalog. The shared destination base copies the
// database of the empty template catalog of the chosen generation into the destination, makes the
// masters, videos and previews folders, opens and closes the one write connection and takes back what
// a failed or cancelled run made; this writer names the template and the layout, and seeds a
// GenericEntityGenerator from the copy (each table's count continues after its largest Z_PK). Every
// row is written by the export's tasks (Tasks/); the creator itself writes nothing into the copy.
//
// Destination layout for the output name N in the folder O:
//   O/N/N.cocatalog/N.cocatalogdb          the destination folder, the package and its database
//   O/<previews>, O/<masters>, O/<videos>  beside the destination folder (or below the folders the
//                                          options name), checked in that order; each refused when
//                                          anything is there already
//
// The template is a ".cocatalog" package: the one the options name (databaseTemplateUrl, with the
// database named databaseTemplateName, else the package's own base name), else the shipped
// "Assets/COCatalogBase<gen>/COCatalogBase<gen>.cocatalog.template". Only its database is copied.

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor {

class GenericEntityGenerator;
class CatalogKeywordTreeNode;
class CatalogObject;
class FaceDefinition;
class VersionDefinition;

class CaptureOneCatalogCreator final : public DatabaseDestinationCreator {
public:
    // Null when the options are absent or their family part is not Capture One's.
    static std::shared_ptr<CaptureOneCatalogCreator> create(const CatalogCreatorOptions* options);
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options);

    // Options without the Capture One part get the part's defaults (create() and make() refuse them).
    explicit CaptureOneCatalogCreator(CatalogCreatorOptions options);

    // The writer's own collection set, a fresh upper-case UUID per creator.
    const std::string uuidOfBrontavelCollectionSet;
    std::optional<std::string> uuidOfAllProjectsFolder;
    std::optional<std::string> uuidOfAllAlbumsFolder;

    const CaptureOneCatalogCreatorOptions& captureOneOptions() const { return *_captureOne; }
    // CaptureOneConversionQuality.h.
    AdjustmentConversionQuality conversionQuality(CatalogType sourceType,
                                                  const ImageAdjustmentStack& stack) const override;

    const std::optional<std::string>& migratedPreviewsCollAlbumName() const {
        return _migratedPreviewsCollAlbumName;
    }
    // Made by the preparation from the copy; none before it and after a discard.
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
    // Collections the export adds of its own accord, by name (one collection per name), in the order
    // they were made. Kept apart from the generator: a name filed as an identity could be the uuid of
    // one of the source's collections, whose task would then take the writer's identity.
    using SpecialCollections = std::vector<std::pair<std::string, std::shared_ptr<CatalogObject>>>;
    SpecialCollections& specialCollections() { return _specialCollections; }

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
    // Whether the person, named, got a keyword below `faces`.
    bool _addFaceKeyword(const FaceDefinition& face, CatalogKeywordTreeNode& faces,
                         ConversionCoordinator& coordinator);

protected:
    // The template package found (refused with the shared messages when it is not there), its
    // database copied into the destination's package, the previews (when imported), masters and
    // videos (unless left out) folders, the one catalog database, the package as what is opened.
    DestinationLayout destinationLayout() override;
    // Seeds the generator from the copy, on a read-only connection; a table it cannot read fails the
    // preparation (cannotInitialize, the database's own text): identifiers that could collide with
    // stored rows would corrupt the catalog.
    void prepareCopies(const DestinationLayout& layout) override;
    // The generator and the writer's own collections of a discarded run.
    void forgetPreparation() override;

    // The expected counts (checked: counts that do not fit are an inconsistent state) and the models'
    // use (CaptureOneExport.h), with the info line of the models that do not ship.
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    CreatorRunMessages exportMessages() const override;
    // The passes of CaptureOneExport.h, once the preparation left what they need.
    CreatorPasses exportPasses(CreatorRun& run) override;
    // The faces and flags notes (the base notes the previews exported).
    void addClosingIssues(CreatorRun& run) override;
    // The image row of a copy not made as planned names what it made (followCopiedImage).
    CopyFollowed followCopy(const WrittenPhoto& photo, const PhotoCopy& copy, CopyRows& rows) override;

private:
    const CaptureOneCatalogCreatorOptions* _captureOne;
    std::shared_ptr<GenericEntityGenerator> _entityGenerator;
    std::optional<std::string> _migratedPreviewsCollAlbumName;
    SpecialCollections _specialCollections;
};

} // namespace quor
