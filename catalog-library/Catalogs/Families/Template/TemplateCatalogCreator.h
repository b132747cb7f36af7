#pragma once

// The template family's writer: the skeleton a new destination starts from (docs/adding-a-family.md).
// No conversion offers it; its test converts the fake catalog through it. It writes every master
// and version the preparation registered into a small SQLite catalog, "<output name>.templatecat"
// in the output folder, one database task per object, identifiers from the entity generator:
//
//   Master(id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, fileName TEXT, path TEXT)
//   Version(id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, masterId INTEGER NOT NULL, name TEXT,
//           isMasterVersion INTEGER NOT NULL)
//
// A real writer copies its application's template database in prepare() instead of creating the
// tables, and adds its own tasks; the shape of prepare(), doExport() and the task classes stays.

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
        return {"databaseOperations", 0.0, 0.9};
    }
    CreatorProgressStep fileOperationsProgressStep() const override { return {"fileOperations", 0.9, 1.0}; }

    GenericEntityGenerator& generator() { return *_generator; }

protected:
    // The expected counts are what the preparation registered; no adjustment is written.
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    CreatorPasses exportPasses(CreatorRun& run) override;

private:
    CatalogCreatorOptions _options;
    bool _isPrepared = false;
    std::shared_ptr<DatabaseQueue> _database;
    std::unique_ptr<GenericEntityGenerator> _generator;
};

} // namespace quor
