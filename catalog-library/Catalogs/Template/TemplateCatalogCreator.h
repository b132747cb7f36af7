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

#include "catalog-library/Catalogs/CatalogFamily.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Template/CatalogCreatorTemplateConstants.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class DatabaseQueue;
class GenericEntityGenerator;

inline constexpr std::string_view kTemplateCatalogExtension = "templatecat";

struct TemplateCatalogCreatorOptions final : public CatalogCreatorOptions {
    // `type` is the kind the template stands in for in its test.
    TemplateCatalogCreatorOptions(CatalogType type, std::string outputName, std::string outputFolderPath);

    CatalogType _type;
    std::string _outputName;
    std::string _outputFolderPath;
    std::optional<std::string> _outputUUID;
    CatalogCreator_TemplateOptionsDefaults _defaults;

    // outputFolderPath / "<outputName>.templatecat".
    std::filesystem::path catalogPath() const;

    CatalogType catalogType() const override { return _type; }
    std::string outputName() const override { return _outputName; }
    std::string outputFolderPath() const override { return _outputFolderPath; }
    std::optional<std::string> outputUUID() const override { return _outputUUID; }
    void setOutputUUID(std::optional<std::string> uuid) override { _outputUUID = std::move(uuid); }
    bool copyReferencedMasterFiles() const override { return _defaults.copyReferencedMasterFiles; }
    bool exportSidecarXMP() const override { return _defaults.exportSidecarXMP; }
    bool ignoreVideos() const override { return _defaults.ignoreVideos; }
    bool adjustDevelopSettingsUsingML() const override { return _defaults.adjustDevelopSettingsUsingML; }
    FolderLayoutType folderLayout() const override { return _defaults.folderLayout; }
    PreviewImportType previewImportType() const override { return _defaults.previewImportType; }
    PreviewImportQuality previewImportQuality() const override { return _defaults.previewImportQuality; }
    std::string previewFileNameSuffix() const override { return _defaults.previewFileNameSuffix; }
    bool applyPreviewSuffixToVersionName() const override {
        return _defaults.applyPreviewSuffixToVersionName;
    }
};

class TemplateCatalogCreator final : public DatabaseCatalogCreator {
public:
    // The registry row's writer maker: refuses options that are not the template's.
    [[nodiscard]] static CatalogCreatorMakerResult make(const CatalogCreatorOptions& options);

    explicit TemplateCatalogCreator(TemplateCatalogCreatorOptions options);
    ~TemplateCatalogCreator() override;

    const CatalogCreatorOptions& options() const override { return _options; }
    // Creates the catalog and its tables; an existing file is never overwritten
    // (CatalogCreatorError::cannotCreateDestination).
    void prepare() override;
    bool isPrepared() const override { return _isPrepared; }
    void close() override { closeDatabases(); }
    void doExport(ConversionCoordinator& coordinator, CatalogCreatorCompletionHandler completionHandler,
                  const Observer<CatalogCreationState>& observable) override;
    AdjustmentConversionQuality conversionQuality(CatalogType, const ImageAdjustmentStack&) const override {
        return AdjustmentConversionQuality::unknown;
    }
    std::optional<std::filesystem::path> openableURL() const override { return _options.catalogPath(); }

    CreatorDatabases openDatabases() override;
    void closeDatabases() override;
    CreatorProgressStep databaseOperationsProgressStep() const override {
        return {"databaseOperations", 0.0, 0.9};
    }
    CreatorProgressStep fileOperationsProgressStep() const override { return {"fileOperations", 0.9, 1.0}; }

    GenericEntityGenerator& generator() { return *_generator; }

private:
    TemplateCatalogCreatorOptions _options;
    bool _isPrepared = false;
    std::shared_ptr<DatabaseQueue> _database;
    std::unique_ptr<GenericEntityGenerator> _generator;
};

} // namespace quor
