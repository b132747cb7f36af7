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
// Its road is every writer's (CatalogCreator.h): prepare() makes the destination; the export's start,
// cancellation and end are the base's, and the writer supplies its result, its start and end
// messages, its passes in the order its tasks need each other's rows, and its closing issues. A real
// writer copies its application's template database in prepare() instead of creating the tables,
// and adds its own passes and tasks where TemplateCatalogCreator.cpp says so.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class DatabaseQueue;
class GenericEntityGenerator;

inline constexpr std::string_view kTemplateCatalogExtension = "templatecat";

// The writer's progress steps, each a fixed range of the overall progress.
enum class TemplateCreatorProgressStep {
    mastersAndVersions, // 0.00…0.35, the walk that files the tasks
    databaseOperations, // 0.35…0.90
    fileOperations,     // 0.90…1.00
};

namespace template_creator_progress_step {
CreatorProgressStep step(TemplateCreatorProgressStep step);
} // namespace template_creator_progress_step

class TemplateCatalogCreator final : public DatabaseCatalogCreator {
public:
    // The registry row's writer maker: refuses options that are not the template's.
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options);

    // `options` hold the template's part (make() checks).
    explicit TemplateCatalogCreator(CatalogCreatorOptions options);
    ~TemplateCatalogCreator() override;

    const CatalogCreatorOptions& options() const override { return _options; }
    // Creates the catalog and its tables; an existing file is never overwritten
    // (CatalogCreatorError::cannotCreateDestination).
    void prepare() override;
    bool isPrepared() const override { return _isPrepared; }
    void close() override { closeDatabases(); }
    AdjustmentConversionQuality conversionQuality(CatalogType, const ImageAdjustmentStack&) const override {
        return AdjustmentConversionQuality::unknown;
    }
    std::optional<std::filesystem::path> openableURL() const override { return catalogPath(); }
    // outputFolderPath / "<outputName>.templatecat".
    std::filesystem::path catalogPath() const;

    CreatorDatabases openDatabases() override;
    void closeDatabases() override;
    CreatorProgressStep databaseOperationsProgressStep() const override {
        return template_creator_progress_step::step(TemplateCreatorProgressStep::databaseOperations);
    }
    CreatorProgressStep fileOperationsProgressStep() const override {
        return template_creator_progress_step::step(TemplateCreatorProgressStep::fileOperations);
    }

    GenericEntityGenerator& generator() { return *_generator; }

protected:
    // The expected counts are what the preparation registered; no adjustment is written.
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    CreatorRunMessages exportMessages() const override;
    // Refuses to start before the preparation (inconsistentState).
    CreatorPasses exportPasses(CreatorRun& run) override;
    void addClosingIssues(CreatorRun& run) override;

private:
    void fileMastersAndVersions(CreatorRun& run);

    CatalogCreatorOptions _options;
    bool _isPrepared = false;
    std::shared_ptr<DatabaseQueue> _database;
    std::unique_ptr<GenericEntityGenerator> _generator;
};

} // namespace quor
