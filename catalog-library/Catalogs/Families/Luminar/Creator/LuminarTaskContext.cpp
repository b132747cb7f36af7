#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"

#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelWrappers.h"
#include "core/Utils/Extensions/PathText.h"

namespace quor {

LuminarTaskContext::LuminarTaskContext(CatalogType sourceCatalogType, LuminarAppVersion appVersion,
                                       std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                       std::string catalogRootPath, bool adjustDevelopSettingsUsingML)
    : sourceCatalogType(sourceCatalogType), appVersion(appVersion),
      entityGenerator(std::move(entityGenerator)), catalogRootPath(std::move(catalogRootPath)),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML) {}

std::string LuminarTaskContext::description() const {
    return "LuminarTaskContext with catalogRootPath='" + catalogRootPath + "', history path='" +
           appendingPathComponent(catalogRootPath, LuminarCatalogWriterConstants::HISTORY_FOLDER_NAME) + "'";
}

namespace {

// The Lightroom wrappers for a Lightroom source, the Aperture ones for an Aperture source, the
// identity model for any other.
template <class Interface, template <class...> class Wrapper, class Identity, class... IdentityArguments>
std::shared_ptr<const Interface> made(std::shared_ptr<const Interface>& stored, CatalogType source,
                                      IdentityArguments... arguments) {
    if (!stored) {
        if (source == CatalogType::Lightroom)
            stored = std::make_shared<Wrapper<LR_LU_Models>>();
        else if (source == CatalogType::Aperture)
            stored = std::make_shared<Wrapper<AA_LU_Models>>();
        else
            stored = std::make_shared<Identity>(arguments...);
    }
    return stored;
}

} // namespace

std::shared_ptr<const WhiteBalanceMLModel> LuminarTaskContext::whiteBalanceMLModel() const {
    return made<WhiteBalanceMLModel, WhiteBalanceModelWrapper, EyeWhiteBalanceMLModel>(_whiteBalance,
                                                                                       sourceCatalogType);
}

std::shared_ptr<const ExposureMLModel> LuminarTaskContext::exposureMLModel() const {
    return made<ExposureMLModel, ExposureModelWrapper, EyeExposureMLModel>(_exposure, sourceCatalogType);
}

std::shared_ptr<const DynamicRangeMLModel> LuminarTaskContext::dynamicRangeMLModel() const {
    return made<DynamicRangeMLModel, DynamicRangeModelWrapper, EyeDynamicRangeMLModel>(_dynamicRange,
                                                                                       sourceCatalogType);
}

std::shared_ptr<const ColorMixMLModel> LuminarTaskContext::grayMixMLModel() const {
    return made<ColorMixMLModel, GreyMixModelWrapper, EyeGreyMixMLModel>(_grayMix, sourceCatalogType,
                                                                         sourceCatalogType);
}

std::shared_ptr<const ExposureGreyMLModel> LuminarTaskContext::exposureGreyMLModel() const {
    return made<ExposureGreyMLModel, ExposureGreyModelWrapper, EyeExposureGreyMLModel>(_exposureGrey,
                                                                                       sourceCatalogType);
}

} // namespace quor
