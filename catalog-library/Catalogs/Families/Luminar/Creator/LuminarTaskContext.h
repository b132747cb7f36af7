#pragma once

// What every task of one Luminar export receives: the source's kind, the Luminar version written,
// the shared identifier generator, the folder holding the destination catalog and whether the
// adjustments go through the regression models. It is also the writer's model context: the five
// adjustment-mapping models of the source and Luminar (the Lightroom and Aperture wrappers, the identity
// models for every other source), each made on its first read and kept. Final: the task frame hands
// it to the writer's tasks by its exact type.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quor {

class GenericEntityGenerator;
class LuminarStateFileWriter;
class MasterDefinition;
class LuminarStateTextCache;
class VolumeProvider;

namespace luminar_rows {
struct FolderRows;
}

class LuminarTaskContext final : public CoordinatorTaskContext, public MLModelContext {
public:
    LuminarTaskContext(CatalogType sourceCatalogType, LuminarAppVersion appVersion,
                       std::shared_ptr<GenericEntityGenerator> entityGenerator, std::string catalogRootPath,
                       bool adjustDevelopSettingsUsingML);

    // "LuminarTaskContext with catalogRootPath='<root>', history path='<root>/History'".
    std::string description() const override;

    // Made for the source on the first read (whatever adjustDevelopSettingsUsingML says: the task that
    // builds edit states decides whether models are used); later reads give the same object. The
    // tasks run one after another, so the first reads are not raced.
    std::shared_ptr<const WhiteBalanceMLModel> whiteBalanceMLModel() const override;
    std::shared_ptr<const ExposureMLModel> exposureMLModel() const override;
    std::shared_ptr<const DynamicRangeMLModel> dynamicRangeMLModel() const override;
    std::shared_ptr<const ColorMixMLModel> grayMixMLModel() const override;
    std::shared_ptr<const ExposureGreyMLModel> exposureGreyMLModel() const override;
    // Replace the stored model.
    void setWhiteBalanceMLModel(std::shared_ptr<const WhiteBalanceMLModel> model) {
        _whiteBalance = std::move(model);
    }
    void setExposureMLModel(std::shared_ptr<const ExposureMLModel> model) { _exposure = std::move(model); }
    void setDynamicRangeMLModel(std::shared_ptr<const DynamicRangeMLModel> model) {
        _dynamicRange = std::move(model);
    }
    void setGrayMixMLModel(std::shared_ptr<const ColorMixMLModel> model) { _grayMix = std::move(model); }
    void setExposureGreyMLModel(std::shared_ptr<const ExposureGreyMLModel> model) {
        _exposureGrey = std::move(model);
    }

    CatalogType sourceCatalogType;
    LuminarAppVersion appVersion;
    std::shared_ptr<GenericEntityGenerator> entityGenerator;
    const std::string catalogRootPath;
    // "<catalogRootPath>/History", made once: every history task and the state files' writer name it,
    // the writer's blocks while their task may already be gone.
    const std::shared_ptr<const std::filesystem::path> historyFolder;
    bool adjustDevelopSettingsUsingML;
    // The run's templates of state texts, shared by its history tasks.
    std::shared_ptr<LuminarStateTextCache> stateTexts;
    // The run's writer of the state files its history tasks' preparations make ahead.
    std::shared_ptr<LuminarStateFileWriter> stateFiles;

    // The volume and folder rows the last master creation task wrote or found for its master's
    // folder, with the generator and volumes it asked: the next master of that folder (masters come
    // folder by folder) needs no look-up of its own. A task that wrote them and fails forgets them.
    // The database thread's alone.
    struct KnownFolder {
        const GenericEntityGenerator* generator = nullptr;
        const VolumeProvider* volumes = nullptr;
        std::string folder;
        std::shared_ptr<const luminar_rows::FolderRows> rows;
    };
    std::optional<KnownFolder> lastFolder;
    // The source versions whose migration row is written (a version met twice gets one). The
    // database thread's alone.
    std::unordered_set<std::string> migratedVersions;

    // The photos whose image was written without its pixel size (neither the source nor the file
    // gave one): the master's report object and path, each master and path once, for the report
    // after the run.
    void noteWrittenWithoutSize(const MasterDefinition& master, std::string path);
    std::vector<std::pair<CatalogObjectProxy, std::string>> writtenWithoutSize() const;

private:
    mutable std::mutex _notesLock;
    std::vector<std::pair<CatalogObjectProxy, std::string>> _withoutSize;
    std::set<std::pair<std::string, std::string>> _withoutSizeNoted;

    mutable std::shared_ptr<const WhiteBalanceMLModel> _whiteBalance;
    mutable std::shared_ptr<const ExposureMLModel> _exposure;
    mutable std::shared_ptr<const DynamicRangeMLModel> _dynamicRange;
    mutable std::shared_ptr<const ColorMixMLModel> _grayMix;
    mutable std::shared_ptr<const ExposureGreyMLModel> _exposureGrey;
};

} // namespace quor
