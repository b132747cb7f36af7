#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"

#include "catalog-library/Catalogs/Model/Adjustments/Models/CaptureOneMLModels.h"

namespace quor {
namespace {

enum class ModelFamily { aperture, lightroom, luminar, identity };

ModelFamily modelFamily(CatalogType source) {
    switch (source) {
    case CatalogType::Aperture:
        return ModelFamily::aperture;
    case CatalogType::Lightroom:
        return ModelFamily::lightroom;
    case CatalogType::Luminar4:
    case CatalogType::LuminarAI:
        return ModelFamily::luminar;
    default:
        return ModelFamily::identity;
    }
}

// The model of the source's family: Aperture, Lightroom Classic, Luminar, else the identity model.
template <class Base, class Aperture, class Lightroom, class Luminar, class Identity>
std::shared_ptr<const Base> familyModel(CatalogType source, std::shared_ptr<const Identity> identity) {
    switch (modelFamily(source)) {
    case ModelFamily::aperture:
        return std::make_shared<Aperture>();
    case ModelFamily::lightroom:
        return std::make_shared<Lightroom>();
    case ModelFamily::luminar:
        return std::make_shared<Luminar>();
    case ModelFamily::identity:
        break;
    }
    return identity;
}

template <class T, class Make>
std::shared_ptr<const T> once(std::once_flag& flag, std::shared_ptr<const T>& value, Make&& make) {
    std::call_once(flag, [&] { value = make(); });
    return value;
}

} // namespace

CaptureOneTaskContext::CaptureOneTaskContext(CatalogType sourceCatalogType,
                                             CaptureOneLibraryVersion targetLibraryVersion,
                                             std::shared_ptr<GenericEntityGenerator> generator,
                                             std::string catalogRootPath,
                                             bool adjustDevelopSettingsUsingMLOption)
    : sourceCatalogType(sourceCatalogType), entityGenerator(std::move(generator)),
      targetLibraryVersion(targetLibraryVersion), catalogRootPath(std::move(catalogRootPath)),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingMLOption &&
                                   sourceCatalogType != CatalogType::CaptureOne) {}

std::string CaptureOneTaskContext::description() const {
    return "CaptureOneTaskContext with catalogRootPath " + catalogRootPath + " for version " +
           std::string(capture_one_library_version::rawValue(targetLibraryVersion));
}

std::shared_ptr<const WhiteBalanceMLModel> CaptureOneTaskContext::whiteBalanceMLModel() const {
    return once(_whiteBalance.once, _whiteBalance.value, [this] {
        return familyModel<WhiteBalanceMLModel, AA_CO_WhiteBalanceMLModel, LR_CO_WhiteBalanceMLModel,
                           LU_CO_WhiteBalanceMLModel>(sourceCatalogType,
                                                      std::make_shared<const EyeWhiteBalanceMLModel>());
    });
}

std::shared_ptr<const ExposureMLModel> CaptureOneTaskContext::exposureMLModel() const {
    return once(_exposure.once, _exposure.value, [this] {
        return familyModel<ExposureMLModel, AA_CO_ExposureMLModel, LR_CO_ExposureMLModel,
                           LU_CO_ExposureMLModel>(sourceCatalogType,
                                                  std::make_shared<const EyeExposureMLModel>());
    });
}

std::shared_ptr<const DynamicRangeMLModel> CaptureOneTaskContext::dynamicRangeMLModel() const {
    return once(_dynamicRange.once, _dynamicRange.value, [this] {
        return familyModel<DynamicRangeMLModel, AA_CO_DynamicRangeMLModel, LR_CO_DynamicRangeMLModel,
                           LU_CO_DynamicRangeMLModel>(sourceCatalogType,
                                                      std::make_shared<const EyeDynamicRangeMLModel>());
    });
}

std::shared_ptr<const ColorMixMLModel> CaptureOneTaskContext::grayMixMLModel() const {
    return once(_grayMix.once, _grayMix.value, [this] {
        return familyModel<ColorMixMLModel, AA_CO_GreyMixMLModel, LR_CO_GreyMixMLModel, LU_CO_GreyMixMLModel>(
            sourceCatalogType, std::make_shared<const EyeGreyMixMLModel>(sourceCatalogType));
    });
}

const CaptureOneXFromTempAndTintTuri* CaptureOneModelFinder::xFromTempAndTintModel() {
    // A function-local static is made once, also when several threads ask first at the same moment.
    static const auto model = loadCompiledModel<CaptureOneXFromTempAndTintTuri>(*ModelLocator::shared());
    return model.get();
}

const CaptureOneZFromTempAndTintTuri* CaptureOneModelFinder::zFromTempAndTintModel() {
    static const auto model = loadCompiledModel<CaptureOneZFromTempAndTintTuri>(*ModelLocator::shared());
    return model.get();
}

} // namespace quor
