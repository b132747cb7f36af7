#pragma once

// The template family's writer: the skeleton a new destination starts from (docs/adding-a-family.md)
// and a working writer. No conversion offers it; its test converts the fake catalog through it. It
// writes every master and version the preparation registered into a small SQLite catalog, "<output
// name>.templatecat" in the output folder, one database task per object, identifiers from the entity
// generator:
//
//   Master(id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, fileName TEXT, path TEXT)
//   Version(id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, masterId INTEGER NOT NULL, name TEXT,
//           isMasterVersion INTEGER NOT NULL)
//
// It copies each master whose file the run copies (its written facts say so) into "<output name>
// Masters" through the base's copy task; the master's row names the copy's planned place, and follows
// what the copy made once every copy ran (followCopy(): the name it took, or the source's file when the
// copy could not be made), the report's rows of both filed by the base (CopiedFiles.h).
//
// It stands on the base of the database writers (DatabaseDestinationCreator.h), as a real database
// writer does: it gives the layout of its destination and reads the fresh copy (prepareCopies());
// the copy put into place whole, the refusals, the write connection, the progress phases and the
// discard of a failed run are the base's. Its road is every writer's (CatalogCreator.h): the
// export's start, cancellation and end are the base's too, and the writer supplies its result, its
// start and end messages, its passes in the order its tasks need each other's rows, and its closing
// issues. A real writer copies its application's empty catalog (TemplateCopy::from, found with
// findTemplate()) where the template makes its own from its schema, and adds its own passes and
// tasks where TemplateCatalogCreator.cpp says so.

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogCreatorOptions.h"

#include <memory>
#include <string_view>

namespace quor {

class GenericEntityGenerator;

inline constexpr std::string_view kTemplateCatalogExtension = "templatecat";

class TemplateCatalogCreator final : public DatabaseDestinationCreator {
public:
    // The registry row's writer maker: refuses options that are not the template's.
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options);

    // `options` hold the template's part (make() checks).
    explicit TemplateCatalogCreator(CatalogCreatorOptions options);
    ~TemplateCatalogCreator() override;

    AdjustmentConversionQuality conversionQuality(CatalogType, const ImageAdjustmentStack&) const override {
        return AdjustmentConversionQuality::unknown;
    }

    GenericEntityGenerator& generator() { return *_generator; }

protected:
    // The catalog "<output name>.templatecat" in the output folder, made from the template's schema
    // (never over an existing file: CatalogCreatorError::cannotCreateDestination), and its database.
    DestinationLayout destinationLayout() override;
    // Seeds the generator from the copy's tables.
    void prepareCopies(const DestinationLayout& layout) override;
    void forgetPreparation() override;

    // The expected counts are what the preparation registered; no adjustment is written.
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    CreatorRunMessages exportMessages() const override;
    // Refuses to start before the preparation (inconsistentState).
    CreatorPasses exportPasses(CreatorRun& run) override;
    // The master's row names what its copy made, or its source's file when the copy could not be made.
    CopyFollowed followCopy(const WrittenPhoto& photo, const PhotoCopy& copy, CopyRows& rows) override;

private:
    void fileMastersAndVersions(CreatorRun& run);

    std::unique_ptr<GenericEntityGenerator> _generator;
};

} // namespace quor
