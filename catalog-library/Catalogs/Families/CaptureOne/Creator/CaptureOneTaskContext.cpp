/*
 * Chooses the mapping models for the source catalog and keeps what the export's tasks share. Each
 * model getter passes its three wrappers and an identity model to one template, which picks by the
 * source's family, and a holder keeps the result for later reads. As-shot white-balance texts are
 * kept per master in the same spirit. The two white-point models at the end belong to the process
 * and not to a context.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"

#include "catalog-library/Catalogs/Model/Adjustments/Models/CaptureOneMLModels.h"

namespace quor {
namespace {

// The groups of sources that share one set of wrappers; identity stands for every source without
// wrappers of its own.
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
    // Capture One itself and the Unknown type of the short constructor both end here, as would a
    // catalog type added later without a case.
    default:
        return ModelFamily::identity;
    }
}

// The model of the source's family: Aperture, Lightroom Classic, Luminar, else the identity model.
template <class Base, class Aperture, class Lightroom, class Luminar, class Identity>
std::shared_ptr<const Base> familyModel(CatalogType source,
                                        const std::shared_ptr<const ModelLocator>& locator,
                                        std::shared_ptr<const Identity> identity) {
    // The identity model arrives ready made, so it is built even when a wrapper is chosen and is
    // then simply dropped. Only the chosen wrapper is constructed, with the locator it was given.
    switch (modelFamily(source)) {
    case ModelFamily::aperture:
        return std::make_shared<Aperture>(locator);
    case ModelFamily::lightroom:
        return std::make_shared<Lightroom>(locator);
    case ModelFamily::luminar:
        return std::make_shared<Luminar>(locator);
    case ModelFamily::identity:
        break;
    }
    return identity;
}

} // namespace

// The option alone does not switch the mapping on: set with a Lightroom source the flag is true,
// set with a Capture One source it is false. The model getters do not look at the flag, so a task
// has to check it itself.
CaptureOneTaskContext::CaptureOneTaskContext(CatalogType sourceCatalogType,
                                             CaptureOneLibraryVersion targetLibraryVersion,
                                             std::shared_ptr<GenericEntityGenerator> generator,
                                             std::string catalogRootPath,
                                             bool adjustDevelopSettingsUsingMLOption,
                                             std::shared_ptr<const ModelLocator> modelLocator)
    : sourceCatalogType(sourceCatalogType), entityGenerator(std::move(generator)),
      targetLibraryVersion(targetLibraryVersion), catalogRootPath(std::move(catalogRootPath)),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingMLOption &&
                                   sourceCatalogType != CatalogType::CaptureOne),
      _modelLocator(std::move(modelLocator)) {}

std::string CaptureOneTaskContext::description() const {
    return "CaptureOneTaskContext with catalogRootPath " + catalogRootPath + " for version " +
           std::string(capture_one_library_version::rawValue(targetLibraryVersion));
}

std::shared_ptr<const WhiteBalanceMLModel> CaptureOneTaskContext::whiteBalanceMLModel() const {
    // The lambda reads the source type and the locator from this context; both are set in the
    // constructor, before a getter can run.
    return _whiteBalance.get([this] {
        return familyModel<WhiteBalanceMLModel, AA_CO_WhiteBalanceMLModel, LR_CO_WhiteBalanceMLModel,
                           LU_CO_WhiteBalanceMLModel>(sourceCatalogType, _modelLocator,
                                                      std::make_shared<const EyeWhiteBalanceMLModel>());
    });
}

std::shared_ptr<const ExposureMLModel> CaptureOneTaskContext::exposureMLModel() const {
    return _exposure.get([this] {
        return familyModel<ExposureMLModel, AA_CO_ExposureMLModel, LR_CO_ExposureMLModel,
                           LU_CO_ExposureMLModel>(sourceCatalogType, _modelLocator,
                                                  std::make_shared<const EyeExposureMLModel>());
    });
}

std::shared_ptr<const DynamicRangeMLModel> CaptureOneTaskContext::dynamicRangeMLModel() const {
    return _dynamicRange.get([this] {
        return familyModel<DynamicRangeMLModel, AA_CO_DynamicRangeMLModel, LR_CO_DynamicRangeMLModel,
                           LU_CO_DynamicRangeMLModel>(sourceCatalogType, _modelLocator,
                                                      std::make_shared<const EyeDynamicRangeMLModel>());
    });
}

std::shared_ptr<const ColorMixMLModel> CaptureOneTaskContext::grayMixMLModel() const {
    return _grayMix.get([this] {
        // Unlike the other three identity models, this one is told the source type, so its result
        // can depend on the catalog even without a wrapper.
        return familyModel<ColorMixMLModel, AA_CO_GreyMixMLModel, LR_CO_GreyMixMLModel, LU_CO_GreyMixMLModel>(
            sourceCatalogType, _modelLocator, std::make_shared<const EyeGreyMixMLModel>(sourceCatalogType));
    });
}

std::string CaptureOneTaskContext::asShotWhiteBalance(const std::string& masterUuid,
                                                      const std::function<std::string()>& compute) {
    // Looking first keeps compute from running again for a master already known. An empty text
    // counts as known too.
    const auto found = _asShotWhiteBalance.find(masterUuid);
    if (found != _asShotWhiteBalance.end())
        return found->second;
    // The text is computed before anything is stored, so if compute throws, the master stays
    // unknown and its next variant tries again.
    return _asShotWhiteBalance.emplace(masterUuid, compute()).first->second;
}

const CaptureOneXFromTempAndTintTuri* CaptureOneModelFinder::xFromTempAndTintModel() {
    // A function-local static is made once, also when several threads ask first at the same moment.
    static const auto model = loadCompiledModel<CaptureOneXFromTempAndTintTuri>(*ModelLocator::shared());
    // The static keeps ownership; callers get a borrowed pointer, which they must not delete and
    // must check for null.
    return model.get();
}

const CaptureOneZFromTempAndTintTuri* CaptureOneModelFinder::zFromTempAndTintModel() {
    static const auto model = loadCompiledModel<CaptureOneZFromTempAndTintTuri>(*ModelLocator::shared());
    return model.get();
}

} // namespace quor
