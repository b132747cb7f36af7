#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"

#include "catalog-library/Catalogs/Model/Adjustments/Models/LightroomMLModels.h"

namespace quor {
namespace {

enum class ModelFamily { aperture, luminar, identity };

ModelFamily modelFamily(CatalogType source) {
    switch (source) {
    case CatalogType::Aperture:
        return ModelFamily::aperture;
    case CatalogType::Luminar4:
    case CatalogType::LuminarAI:
        return ModelFamily::luminar;
    default:
        return ModelFamily::identity;
    }
}

template <class T, class Make>
std::shared_ptr<const T> once(std::once_flag& flag, std::shared_ptr<const T>& value, Make&& make) {
    std::call_once(flag, [&] { value = make(); });
    return value;
}

} // namespace

LRTaskContext::LRTaskContext(CatalogType sourceCatalogType, LRLibraryVersion targetLibraryVersion,
                             std::shared_ptr<AdobeLREntityGenerator> entityGenerator,
                             std::string catalogRootPath, std::int64_t changeCount,
                             bool adjustDevelopSettingsUsingML)
    : sourceCatalogType(sourceCatalogType), targetLibraryVersion(targetLibraryVersion),
      _entityGenerator(std::move(entityGenerator)), _catalogRootPath(std::move(catalogRootPath)),
      _changeCount(changeCount), _adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML) {}

std::string LRTaskContext::description() const {
    return "LRTaskContext with catalogRootPath " + _catalogRootPath + " for version " +
           std::string(lr_library_version::name(targetLibraryVersion));
}

std::shared_ptr<const WhiteBalanceMLModel> LRTaskContext::whiteBalanceMLModel() const {
    return once(_whiteBalance.once, _whiteBalance.value,
                [this]() -> std::shared_ptr<const WhiteBalanceMLModel> {
                    switch (modelFamily(sourceCatalogType)) {
                    case ModelFamily::aperture:
                        return std::make_shared<AA_LR_WhiteBalanceMLModel>();
                    case ModelFamily::luminar:
                        return std::make_shared<LU_LR_WhiteBalanceMLModel>();
                    case ModelFamily::identity:
                        break;
                    }
                    return std::make_shared<EyeWhiteBalanceMLModel>();
                });
}

std::shared_ptr<const ExposureMLModel> LRTaskContext::exposureMLModel() const {
    return once(_exposure.once, _exposure.value, [this]() -> std::shared_ptr<const ExposureMLModel> {
        switch (modelFamily(sourceCatalogType)) {
        case ModelFamily::aperture:
            return std::make_shared<AA_LR_ExposureMLModel>();
        case ModelFamily::luminar:
            return std::make_shared<LU_LR_ExposureMLModel>();
        case ModelFamily::identity:
            break;
        }
        return std::make_shared<EyeExposureMLModel>();
    });
}

std::shared_ptr<const DynamicRangeMLModel> LRTaskContext::dynamicRangeMLModel() const {
    return once(_dynamicRange.once, _dynamicRange.value,
                [this]() -> std::shared_ptr<const DynamicRangeMLModel> {
                    switch (modelFamily(sourceCatalogType)) {
                    case ModelFamily::aperture:
                        return std::make_shared<AA_LR_DynamicRangeMLModel>();
                    case ModelFamily::luminar:
                        return std::make_shared<LU_LR_DynamicRangeMLModel>();
                    case ModelFamily::identity:
                        break;
                    }
                    return std::make_shared<EyeDynamicRangeMLModel>();
                });
}

std::shared_ptr<const ColorMixMLModel> LRTaskContext::grayMixMLModel() const {
    return once(_grayMix.once, _grayMix.value, [this]() -> std::shared_ptr<const ColorMixMLModel> {
        switch (modelFamily(sourceCatalogType)) {
        case ModelFamily::aperture:
            return std::make_shared<AA_LR_GreyMixMLModel>();
        case ModelFamily::luminar:
            return std::make_shared<LU_LR_GreyMixMLModel>();
        case ModelFamily::identity:
            break;
        }
        return std::make_shared<EyeGreyMixMLModel>(sourceCatalogType);
    });
}

std::shared_ptr<const ExposureGreyMLModel> LRTaskContext::exposureGreyMLModel() const {
    return once(_exposureGrey.once, _exposureGrey.value,
                [this]() -> std::shared_ptr<const ExposureGreyMLModel> {
                    switch (modelFamily(sourceCatalogType)) {
                    case ModelFamily::aperture:
                        return std::make_shared<AA_LR_ExposureGreyMLModel>();
                    case ModelFamily::luminar:
                        return std::make_shared<LU_LR_ExposureGreyMLModel>();
                    case ModelFamily::identity:
                        break;
                    }
                    return std::make_shared<EyeExposureGreyMLModel>();
                });
}

} // namespace quor
