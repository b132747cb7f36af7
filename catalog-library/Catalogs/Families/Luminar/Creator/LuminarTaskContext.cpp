/*
 * Holds the state shared by the tasks of one export: paths and helper objects fixed at
 * construction, a list of images written without a size, and five adjustment models chosen by the
 * kind of source catalog. Each model getter passes its own member to one template, which fills it
 * on the first read and returns the same object afterwards. The list has its own mutex; the models
 * have none, so their first reads must not overlap.
 */
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateTextCache.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarStateFileWriter.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/LuminarMLModels.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "core/Utils/Extensions/PathText.h"

namespace quor {

// The parameter catalogRootPath has already been moved from when historyFolder is built, so the
// path is joined from this->catalogRootPath. That works because the header declares
// catalogRootPath before historyFolder, and members are initialized in declaration order; swapping
// the two declarations would read an unconstructed string.
LuminarTaskContext::LuminarTaskContext(CatalogType sourceCatalogType, LuminarAppVersion appVersion,
                                       std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                       std::string catalogRootPath, bool adjustDevelopSettingsUsingML)
    : sourceCatalogType(sourceCatalogType), appVersion(appVersion),
      entityGenerator(std::move(entityGenerator)), catalogRootPath(std::move(catalogRootPath)),
      historyFolder(std::make_shared<const std::filesystem::path>(
          std::filesystem::path(this->catalogRootPath) / LuminarCatalogWriterConstants::HISTORY_FOLDER_NAME)),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML),
      stateTexts(std::make_shared<LuminarStateTextCache>()),
      stateFiles(std::make_shared<LuminarStateFileWriter>()) {}

std::string LuminarTaskContext::description() const {
    return "LuminarTaskContext with catalogRootPath='" + catalogRootPath + "', history path='" +
           appendingPathComponent(catalogRootPath, LuminarCatalogWriterConstants::HISTORY_FOLDER_NAME) + "'";
}

void LuminarTaskContext::noteWrittenWithoutSize(const MasterDefinition& master, std::string path) {
    const std::lock_guard lock(_notesLock);
    // The set decides whether the pair is new, and the vector keeps the order of first notes. The
    // same master with paths A, B, A leaves two entries, A then B. The set takes a copy of path,
    // which is why it can still be moved into the vector afterwards.
    if (_withoutSizeNoted.emplace(master.uuid(), path).second)
        _withoutSize.emplace_back(CatalogObjectProxy::of(master), std::move(path));
}

// Returns a copy made under the lock, so the caller can walk it while further notes are added.
std::vector<std::pair<CatalogObjectProxy, std::string>> LuminarTaskContext::writtenWithoutSize() const {
    const std::lock_guard lock(_notesLock);
    return _withoutSize;
}

namespace {

// The Lightroom wrappers for a Lightroom source, the Aperture ones for an Aperture source, the
// identity model for any other.
template <class Interface, class Lightroom, class Aperture, class Identity, class... IdentityArguments>
std::shared_ptr<const Interface> made(std::shared_ptr<const Interface>& stored, CatalogType source,
                                      IdentityArguments... arguments) {
    // A model put in place by a setter before the first read is kept, whatever the source. Setting
    // null empties the slot, and the next read makes the default again.
    if (!stored) {
        if (source == CatalogType::Lightroom)
            stored = std::make_shared<Lightroom>();
        else if (source == CatalogType::Aperture)
            stored = std::make_shared<Aperture>();
        else
            stored = std::make_shared<Identity>(arguments...);
    }
    return stored;
}

} // namespace

std::shared_ptr<const WhiteBalanceMLModel> LuminarTaskContext::whiteBalanceMLModel() const {
    return made<WhiteBalanceMLModel, LR_LU_WhiteBalanceMLModel, AA_LU_WhiteBalanceMLModel,
                EyeWhiteBalanceMLModel>(_whiteBalance, sourceCatalogType);
}

std::shared_ptr<const ExposureMLModel> LuminarTaskContext::exposureMLModel() const {
    return made<ExposureMLModel, LR_LU_ExposureMLModel, AA_LU_ExposureMLModel, EyeExposureMLModel>(
        _exposure, sourceCatalogType);
}

std::shared_ptr<const DynamicRangeMLModel> LuminarTaskContext::dynamicRangeMLModel() const {
    return made<DynamicRangeMLModel, LR_LU_DynamicRangeMLModel, AA_LU_DynamicRangeMLModel,
                EyeDynamicRangeMLModel>(_dynamicRange, sourceCatalogType);
}

// The source type is passed twice: the first picks the branch, the second reaches only the
// constructor of the identity model.
std::shared_ptr<const ColorMixMLModel> LuminarTaskContext::grayMixMLModel() const {
    // The grey-mix wrappers towards Luminar have no names of their own yet: the generic wrapper over the
    // pair's traits.
    return made<ColorMixMLModel, GreyMixModelWrapper<LR_LU_Models>, GreyMixModelWrapper<AA_LU_Models>,
                EyeGreyMixMLModel>(_grayMix, sourceCatalogType, sourceCatalogType);
}

std::shared_ptr<const ExposureGreyMLModel> LuminarTaskContext::exposureGreyMLModel() const {
    return made<ExposureGreyMLModel, LR_LU_ExposureGreyMLModel, AA_LU_ExposureGreyMLModel,
                EyeExposureGreyMLModel>(_exposureGrey, sourceCatalogType);
}

} // namespace quor
