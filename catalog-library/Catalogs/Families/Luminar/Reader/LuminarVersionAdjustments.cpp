/*
 * Turns a Luminar version's edit state into the adjustment stack stored on that version. A state
 * file is wrapped in the proxy of its catalog generation, and the stack then takes its tools,
 * develop settings, straighten and crop from that proxy, in that order. For a raw master the
 * camera's white balance can be read last from the image file itself. A null proxy stands for an
 * unedited master and takes the same route; stacks built that way are kept in a map and shared
 * between versions that agree on its key.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarVersionAdjustments.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4StateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAIStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopAdjustmentReader.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarApp.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCropConversion.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Imaging/ImageUtilities.h"
#include "platform/PathMapping/PathMapping.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <system_error>

namespace quor {

namespace {

constexpr std::string_view kStateProxy = "stateProxy(from:masterPath:orientation:isRaw:)";
constexpr std::string_view kBuildAdjustments = "buildAdjustmentsFromState(_:)";

// The application's display name: "Luminar 4", "LuminarAI", "Luminar Neo".
std::string_view generationName(LuminarAppVersion version) {
    return luminar_app_version::perVersion(version, LuminarApp::displayName, LuminarAIApp::displayName,
                                           LuminarNeoApp::displayName);
}

// Nothing when the key is missing or its value is neither an integer nor a real, so a text is not
// converted.
std::optional<std::int64_t> exifInteger(const PropertyValue::Dictionary& exif, std::string_view key) {
    const auto found = exif.find(key);
    if (found == exif.end() || !(found->second.isInt() || found->second.isReal()))
        return std::nullopt;
    return found->second.lenientInt();
}

// The camera's own white balance from the raw master's EXIF; a master this machine cannot reach, or
// without EXIF, leaves it as it was.
void readCameraWhiteBalance(const std::string& masterPath, PhotoDevelopmentAdjustment& develop) {
    const std::filesystem::path local = PathMapping().resolve(masterPath);
    // With an error code the check answers false instead of throwing when the path cannot be
    // examined.
    std::error_code error;
    if (!std::filesystem::is_regular_file(local, error))
        return;
    const auto exif = ImageUtilities::exifDictionary(local);
    if (!exif)
        return;
    // 0 is automatic and 1 manual. Another number clears the value, while a missing key keeps the
    // one already there.
    if (const auto value = exifInteger(*exif, kCGImagePropertyExifWhiteBalance)) {
        if (*value == 0)
            develop.cameraWB.cameraWB = EXIFWhiteBalance::Auto;
        else if (*value == 1)
            develop.cameraWB.cameraWB = EXIFWhiteBalance::Manual;
        else
            develop.cameraWB.cameraWB.reset();
    }
    if (const auto value = exifInteger(*exif, kCGImagePropertyExifLightSource))
        develop.cameraWB.lightSource = exif_light_source::fromRawValue(*value);
}

} // namespace

std::unique_ptr<LuminarStateProxy> makeLuminarStateProxy(LuminarAppVersion version,
                                                         const std::string& statePath,
                                                         const std::optional<std::string>& masterPath,
                                                         std::optional<EXIFOrientation> orientation,
                                                         bool isRaw) {
    QUOR_CATALOG_LOG(LogLevel::debug, kStateProxy, "Build state proxy for {}", generationName(version));
    switch (version) {
    case LuminarAppVersion::luminar4:
        return Luminar4StateProxy::make(statePath);
    case LuminarAppVersion::luminarAI:
        return LuminarAIStateProxy::make(statePath);
    case LuminarAppVersion::luminarNeo:
        return LuminarNeoStateProxy::make(statePath, masterPath.value_or(std::string()),
                                          orientation.value_or(EXIFOrientation::TopLeft), isRaw);
    }
    // Reached only by a value that matches none of the cases.
    return nullptr;
}

double luminarStraightenDegrees(double radians) {
    // Scaling by 1000 before rounding keeps three decimals: 0.05 rad is 2.864789 degrees, 2864.789
    // scaled, 2865 rounded, so 2.865.
    return std::round(radians * 180.0 / std::numbers::pi * 1000.0) / 1000.0;
}

std::shared_ptr<LuminarImageAdjustmentStack> buildAdjustmentsFromState(LuminarVersionDefinition& version,
                                                                       const LuminarStateProxy* proxy,
                                                                       bool readMasterFile) {
    auto stack = std::make_shared<LuminarImageAdjustmentStack>(version);
    std::optional<std::string> stateId = proxy ? proxy->stateId() : std::nullopt;
    stack->stateId = stateId.value_or(std::string(LuminarImageAdjustmentStack::noStateId));
    stack->setOriginalImageIsRaw(proxy ? proxy->originalImageIsRaw() : version._hasRawMaster);
    stack->fillNativeAdjustments(proxy);

    // Stays true for a stack without develop settings, so its crop is still read and its origin
    // still set.
    bool developRead = true;
    if (stack->_developAdjustment) {
        try {
            updateFromLuminarState(*stack->_developAdjustment, proxy);
        } catch (const std::exception& error) {
            QUOR_CATALOG_LOG(LogLevel::error, kBuildAdjustments,
                             "Cannot build the adjustements for Luminar virtual copy 'uuid={}' because of an "
                             "unexpected error. The error was : {}",
                             version._uuid, error.what());
            // The failure does not reach the caller: the stack is marked partial, gets neither
            // straighten nor crop, and is still stored on the version.
            stack->setOrigin(DataOrigin::originalPartial);
            developRead = false;
        }
    }
    if (developRead) {
        if (const auto crop = proxy ? proxy->cropDescription() : std::nullopt) {
            if (crop->rotation != 0.0)
                stack->_straightenAdjustment = StraightenAdjustment(CatalogType::Luminar4, true,
                                                                    luminarStraightenDegrees(crop->rotation));
            if (!crop->isSynthetic()) {
                // Starts switched off with zero sizes and is filled only when both pixel
                // dimensions are known. An absent master rotation counts as 0.
                CropAdjustment adjustment(CatalogType::Luminar4, false, false, Size{}, Size{}, Point{}, 0);
                if (version.masterPixelWidth && version.masterPixelHeight)
                    fillFromLuminarCrop(adjustment, *crop, version._masterRotation.value_or(0));
                stack->_cropAdjustment = adjustment;
            }
        }
        stack->setOrigin(DataOrigin::originalOK);
    }

    // Follows the develop read so that the values from the file are written last; it runs even
    // when that read failed.
    if (readMasterFile && version._masterPath && version._hasRawMaster && stack->_developAdjustment)
        readCameraWhiteBalance(*version._masterPath, *stack->_developAdjustment);

    // The version and the caller share this one object, so a later change through the returned
    // pointer shows in the version too.
    version._adjustments = stack;
    return stack;
}

void LuminarUneditedStacks::build(LuminarVersionDefinition& version, bool readMasterFile) {
    // What the stack reads of the version without a state (its constructor, the raw flag, and the
    // camera white balance of a raw master's file).
    if (readMasterFile && version._masterPath && version._hasRawMaster) {
        // Not put in the map, because the white balance depends on this master's own file and not
        // only on the key.
        buildAdjustmentsFromState(version, nullptr, readMasterFile);
        return;
    }
    // Absent rotations and sizes count as 0 and so share a key with real zeros. Bit patterns keep
    // the map's ordering strict even for a NaN. The flag readMasterFile need not be in the key:
    // past the check above, the file is not read whatever its value.
    const Kind kind{version._hasRawMaster, version._masterRotation.value_or(0),
                    luminar_rules::rotation(version.orientation).value_or(0),
                    std::bit_cast<std::uint64_t>(version._masterFileWidth.value_or(0)),
                    std::bit_cast<std::uint64_t>(version._masterFileHeight.value_or(0))};
    if (const auto found = _stacks.find(kind); found != _stacks.end()) {
        version._adjustments = found->second;
        return;
    }
    auto stack = buildAdjustmentsFromState(version, nullptr, readMasterFile);
    // The build has already stored the stack on the version, so a full map only means it is not
    // shared. Nothing is evicted: with 64 kinds held, those are still found, while a version of a
    // 65th kind builds its own each time.
    if (_stacks.size() < maxKinds)
        _stacks.emplace(kind, std::move(stack));
}

} // namespace quor
