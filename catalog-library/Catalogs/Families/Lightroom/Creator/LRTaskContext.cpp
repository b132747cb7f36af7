/*
 * Carries the settings of one export and picks the adjustment models that suit its source. Each
 * model getter passes its own slot and three candidate classes to one template, which maps the
 * catalog type to a family and makes the matching class when the slot asks for it. As the source
 * type is const, the choice cannot change after a model has been made.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"

#include "catalog-library/Catalogs/Model/Adjustments/Models/LightroomMLModels.h"

namespace quor {
namespace {

enum class ModelFamily { aperture, luminar, identity };

// A catalog type not listed here falls to the identity family, so a new source kind works without
// a change until it gets models of its own.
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

// The model of the source's family, made on first read and kept in `slot`: the Aperture wrapper for
// Aperture, the Luminar one for Luminar 4 and AI, and the identity model (made of `arguments`) for
// every other kind.
template <class Aperture, class Luminar, class Identity, class Model, class... Arguments>
std::shared_ptr<const Model> familyModel(const MadeOnce<Model>& slot, CatalogType source,
                                         const Arguments&... arguments) {
    // The factory's return type is spelled out because its branches make different classes, which
    // must all convert to the one base pointer.
    return slot.get([&]() -> std::shared_ptr<const Model> {
        switch (modelFamily(source)) {
        case ModelFamily::aperture:
            return std::make_shared<Aperture>();
        case ModelFamily::luminar:
            return std::make_shared<Luminar>();
        case ModelFamily::identity:
            break;
        }
        // Only the identity family gets here, and only its constructor receives the extra
        // arguments.
        return std::make_shared<Identity>(arguments...);
    });
}

} // namespace

// The generator must not be null, since entityGenerator() dereferences it without a test. The
// conversion date is not a parameter: it starts as the moment of construction and stays so until
// setConversionDate() replaces it.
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

// The getters are const and still fill their slot on first use, so tasks holding a const context
// can call them.
std::shared_ptr<const WhiteBalanceMLModel> LRTaskContext::whiteBalanceMLModel() const {
    return familyModel<AA_LR_WhiteBalanceMLModel, LU_LR_WhiteBalanceMLModel, EyeWhiteBalanceMLModel>(
        _whiteBalance, sourceCatalogType);
}

std::shared_ptr<const ExposureMLModel> LRTaskContext::exposureMLModel() const {
    return familyModel<AA_LR_ExposureMLModel, LU_LR_ExposureMLModel, EyeExposureMLModel>(_exposure,
                                                                                         sourceCatalogType);
}

std::shared_ptr<const DynamicRangeMLModel> LRTaskContext::dynamicRangeMLModel() const {
    return familyModel<AA_LR_DynamicRangeMLModel, LU_LR_DynamicRangeMLModel, EyeDynamicRangeMLModel>(
        _dynamicRange, sourceCatalogType);
}

// The source type is passed twice for two purposes: the first selects the family, the second
// becomes the constructor argument of the identity model.
std::shared_ptr<const ColorMixMLModel> LRTaskContext::grayMixMLModel() const {
    // The identity grey mix answers a colour mix of the source's own kind.
    return familyModel<AA_LR_GreyMixMLModel, LU_LR_GreyMixMLModel, EyeGreyMixMLModel>(
        _grayMix, sourceCatalogType, sourceCatalogType);
}

std::shared_ptr<const ExposureGreyMLModel> LRTaskContext::exposureGreyMLModel() const {
    return familyModel<AA_LR_ExposureGreyMLModel, LU_LR_ExposureGreyMLModel, EyeExposureGreyMLModel>(
        _exposureGrey, sourceCatalogType);
}

} // namespace quor
