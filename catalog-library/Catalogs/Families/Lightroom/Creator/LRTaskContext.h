#pragma once

// The one context of a Lightroom export that the coordinator hands to every task of the writer: the
// source's kind, the catalog generation written, the export's entity generator, the folder of the
// new catalog, the running change counter and the adjustment-mapping models that suit the source.
// Tasks receive it as a CoordinatorTaskContext and cast it.
//
// The mapping models are made on first read and kept (the Aperture and Luminar wrappers load their
// compiled models only when a prediction needs them). The change counter is read and written by
// database tasks, which the coordinator runs one at a time.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/MadeOnce.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRLibraryVersion.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace quor {

class LRTaskContext final : public CoordinatorTaskContext, public MLModelContext {
public:
    LRTaskContext(CatalogType sourceCatalogType, LRLibraryVersion targetLibraryVersion,
                  std::shared_ptr<AdobeLREntityGenerator> entityGenerator, std::string catalogRootPath,
                  std::int64_t changeCount, bool adjustDevelopSettingsUsingML);

    // "LRTaskContext with catalogRootPath <path> for version <generation name>".
    std::string description() const override;

    const CatalogType sourceCatalogType;
    const LRLibraryVersion targetLibraryVersion;

    AdobeLREntityGenerator& entityGenerator() const { return *_entityGenerator; }
    const std::shared_ptr<AdobeLREntityGenerator>& sharedEntityGenerator() const { return _entityGenerator; }
    const std::string& catalogRootPath() const { return _catalogRootPath; }
    void setCatalogRootPath(std::string path) { _catalogRootPath = std::move(path); }
    // The last value written to a changeCounter column.
    std::int64_t changeCount() const { return _changeCount; }
    void setChangeCount(std::int64_t value) { _changeCount = value; }
    // Adds one to the change counter and gives the new value, the one a task writes.
    std::int64_t nextChangeCount() { return ++_changeCount; }
    // The moment of the conversion: the touch time of images whose source keeps no edit time.
    Date conversionDate() const { return _conversionDate; }
    void setConversionDate(Date date) { _conversionDate = date; }
    bool adjustDevelopSettingsUsingML() const { return _adjustDevelopSettingsUsingML; }
    void setAdjustDevelopSettingsUsingML(bool on) { _adjustDevelopSettingsUsingML = on; }

    // Aperture sources get the AA_LR_ wrappers, Luminar 4 and Luminar AI the LU_LR_ ones, every
    // other kind the identity models.
    std::shared_ptr<const WhiteBalanceMLModel> whiteBalanceMLModel() const override;
    std::shared_ptr<const ExposureMLModel> exposureMLModel() const override;
    std::shared_ptr<const DynamicRangeMLModel> dynamicRangeMLModel() const override;
    std::shared_ptr<const ColorMixMLModel> grayMixMLModel() const override;
    std::shared_ptr<const ExposureGreyMLModel> exposureGreyMLModel() const override;

private:
    std::shared_ptr<AdobeLREntityGenerator> _entityGenerator;
    std::string _catalogRootPath;
    std::int64_t _changeCount;
    Date _conversionDate = Date::now();
    bool _adjustDevelopSettingsUsingML;
    MadeOnce<WhiteBalanceMLModel> _whiteBalance;
    MadeOnce<ExposureMLModel> _exposure;
    MadeOnce<DynamicRangeMLModel> _dynamicRange;
    MadeOnce<ColorMixMLModel> _grayMix;
    MadeOnce<ExposureGreyMLModel> _exposureGrey;
};

} // namespace quor
