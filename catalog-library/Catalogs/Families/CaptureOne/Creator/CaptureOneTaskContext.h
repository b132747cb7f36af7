#pragma once

// What every task of one Capture One export receives: the source's kind, the generation written, the
// shared identifier generator, the catalog package's path, whether develop settings go through the
// mapping models, the counters the collection and import-session tasks read and advance one after
// another (tasks never overlap, so they need no lock), and the mapping models for the source, each
// made on its first read and kept for the run.
//
// CaptureOneModelFinder holds the two models that turn a Capture One temperature and tint into the
// X and Z of a white point; they are loaded once per process and shared by every run.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/MadeOnce.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace quor {

class GenericEntityGenerator;
class ModelLocator;
class CaptureOneXFromTempAndTintTuri;
class CaptureOneZFromTempAndTintTuri;

class CaptureOneTaskContext final : public CoordinatorTaskContext {
public:
    CaptureOneTaskContext(CatalogType sourceCatalogType, CaptureOneLibraryVersion targetLibraryVersion,
                          std::shared_ptr<GenericEntityGenerator> generator, std::string catalogRootPath,
                          bool adjustDevelopSettingsUsingMLOption,
                          std::shared_ptr<const ModelLocator> modelLocator = nullptr);
    // A context of unknown source without models, as the row tasks' own tests use it.
    CaptureOneTaskContext(std::shared_ptr<GenericEntityGenerator> generator, CaptureOneLibraryVersion version)
        : CaptureOneTaskContext(CatalogType::Unknown, version, std::move(generator), std::string(), false) {}

    // "CaptureOneTaskContext with catalogRootPath <path> for version v21" (or v20).
    std::string description() const override;

    const CatalogType sourceCatalogType;
    std::shared_ptr<GenericEntityGenerator> entityGenerator;
    const CaptureOneLibraryVersion targetLibraryVersion;
    const std::string catalogRootPath;
    // The option is set and the source is not Capture One itself.
    const bool adjustDevelopSettingsUsingML;
    std::int64_t startingIndexOfCatalogUserCollections = 0;
    std::int64_t nextIndexOfUserCollection = 0;
    // Both found by the first import session written (none until then).
    std::optional<std::int64_t> nextIndexOfImportSession;
    std::optional<std::int64_t> pkOfRecentImportCollection;

    // Aperture sources get the AA_CO_ wrappers, Lightroom Classic the LR_CO_ ones, Luminar 4 and
    // Luminar AI the LU_CO_ ones, every other kind the identity models. The writer never asks for an
    // exposure-grey model, so there is none.
    std::shared_ptr<const WhiteBalanceMLModel> whiteBalanceMLModel() const;
    std::shared_ptr<const ExposureMLModel> exposureMLModel() const;
    std::shared_ptr<const DynamicRangeMLModel> dynamicRangeMLModel() const;
    std::shared_ptr<const ColorMixMLModel> grayMixMLModel() const;

    // The as-shot white-balance text of a raw master, worked out by `compute` on the master's first
    // variant of the run and kept for its other variants.
    std::string asShotWhiteBalance(const std::string& masterUuid,
                                   const std::function<std::string()>& compute);
    // 1 for the first variant of the image (by its row identifier) in this run, then 2, 3, …; a
    // number once given is never given again, also when its variant is rolled back.
    std::int64_t nextVariantNumber(std::int64_t imageId) { return ++_variantCounts[imageId]; }

private:
    // Where the wrappers find their models: the process-wide locator unless a test gives one.
    std::shared_ptr<const ModelLocator> _modelLocator;
    std::unordered_map<std::string, std::string> _asShotWhiteBalance;
    std::unordered_map<std::int64_t, std::int64_t> _variantCounts;
    MadeOnce<WhiteBalanceMLModel> _whiteBalance;
    MadeOnce<ExposureMLModel> _exposure;
    MadeOnce<DynamicRangeMLModel> _dynamicRange;
    MadeOnce<ColorMixMLModel> _grayMix;
};

class CaptureOneModelFinder {
public:
    // Fed "Temp_i" = (temperature − 5000) / 5000 and "Tint_i" = tint / 50. Null when the model has
    // no file or does not load; either way the answer stays for the rest of the process.
    static const CaptureOneXFromTempAndTintTuri* xFromTempAndTintModel();
    static const CaptureOneZFromTempAndTintTuri* zFromTempAndTintModel();
};

} // namespace quor
