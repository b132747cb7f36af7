/*
 * Supplies the pieces from which Luminar states are assembled: history flags, borrowed native
 * records, identifiers, canvas and orientation values, and finished tool layers. The layer
 * builders start from `toolLayer`, which draws two fresh identifiers and the canvas text, then
 * fill in effects and switches from the stack's develop adjustment. Identifiers come from a
 * per-thread source that `ScopedUUIDSource` can replace, so the order in which layers are built
 * decides which identifier each one gets. The `wants…` tests look only at values, while the
 * enabled switches are read separately.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateBuilding.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarToolEffects.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/SemanticVersion.h"
#include "catalog-library/Metadata/EXIF.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <random>

namespace quor::luminar_state_building {

namespace {

// Empty means random identifiers. Being per thread, a replacement never affects layers built on
// another thread.
thread_local std::function<LuminarUUIDBytes()> uuidSource;

LuminarUUIDBytes randomUUIDBytes() {
    // Seeded once per thread, on first use; later calls continue the same sequence.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    const std::uint64_t words[2] = {engine(), engine()};
    LuminarUUIDBytes bytes;
    std::memcpy(bytes.data(), words, sizeof words);
    // Keeps the low four bits and forces the high four to 4, so 0xAB becomes 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // Keeps the low six bits and forces the top two to binary 10, so 0xFF becomes 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return bytes;
}

} // namespace

LuminarHistoryStateFlags historyStateFlags(const ImageAdjustmentStack* stack) {
    LuminarHistoryStateFlags flags;
    if (!stack)
        return flags;
    flags.hasGeometry = stack->hasActiveGeometryAdjustments();
    const auto develop = stack->developAdjustment();
    // Develop settings that are switched off do not count, even when they hold active values.
    flags.hasDevelop = develop && develop->isEnabled() && develop->hasActiveAdjustments();
    // A Luminar stack answers whether its native map holds an entry; every other stack has none.
    flags.hasNativeAdjustments = stack->hasNativeAdjustments();
    flags.needsHistory = flags.hasGeometry || flags.hasDevelop || flags.hasNativeAdjustments;
    return flags;
}

LuminarHistoryStateFlags historyStateFlags(const VersionDefinition& version) {
    const auto stack = version.adjustments();
    return historyStateFlags(stack.get());
}

// Null records are skipped. Duplicates are kept: two records naming the same file give two
// entries.
std::vector<LuminarResourceToCopy> resourcesToCopy(const LuminarNativeRecords& records) {
    std::vector<LuminarResourceToCopy> resources;
    for (const auto& [identifier, record] : records)
        if (record)
            if (auto own = record->resourcesToCopy())
                resources.insert(resources.end(), own->begin(), own->end());
    return resources;
}

// Null comes back for no map, no entry or an entry that is itself null, so callers need a single
// check.
const LuminarNativeAdjustment* record(const std::optional<LuminarNativeRecords>& records,
                                      LayerStateIdentifier identifier) {
    if (!records)
        return nullptr;
    const auto found = records->find(identifier);
    return found == records->end() ? nullptr : found->second;
}

std::string canvasSizeText(const ImageAdjustmentStack& stack) {
    const Size size = stack.orientedImageSize();
    // Rounded half away from zero; a side that is not finite is no size at all.
    const auto side = [](double value) { return std::isfinite(value) ? std::round(value) : 0.0; };
    // The doubled braces print as single ones: 5999.5 by 4000.2 gives "{6000, 4000}", and a NaN
    // width gives 0 for that side only.
    return fmt::format("{{{:.0f}, {:.0f}}}", side(size.width), side(size.height));
}

// A quarter turn of 90 gives 6, 180 gives 3 and 270 gives 8. Any other angle leaves the upright
// value 1.
std::int64_t orientation(const ImageAdjustmentStack& stack) {
    EXIFOrientation result = EXIFOrientation::TopLeft;
    if (stack.isRotated()) {
        switch (stack.relativeRotation()) {
        case 90:
            result = EXIFOrientation::RightTop;
            break;
        case 180:
            result = EXIFOrientation::BottomRight;
            break;
        case 270:
            result = EXIFOrientation::LeftBottom;
            break;
        default:
            break;
        }
    }
    // The flip is composed onto the rotation already found. Flips and quarter turns do not
    // commute, so the reverse order would exchange results 5 and 7.
    if (const auto flip = stack.flipAdjustment(); flip && flip->isEnabled && flip->type != FlipType::noFlip)
        result = composeOrientation(flip->type, result);
    return static_cast<std::int64_t>(result);
}

LuminarUUIDBytes newUUIDBytes() {
    return uuidSource ? uuidSource() : randomUUIDBytes();
}

std::string newUUIDText() {
    const LuminarUUIDBytes bytes = newUUIDBytes();
    unsigned char raw[16];
    std::copy(bytes.begin(), bytes.end(), raw);
    return uuidString(raw);
}

// The replaced source is kept, so scopes can nest: each one restores what it found, provided they
// end in reverse order.
ScopedUUIDSource::ScopedUUIDSource(std::function<LuminarUUIDBytes()> source)
    : _previous(std::exchange(uuidSource, std::move(source))) {}

// Must run on the thread that created the object, because `uuidSource` here names the current
// thread's copy.
ScopedUUIDSource::~ScopedUUIDSource() {
    uuidSource = std::move(_previous);
}

} // namespace quor::luminar_state_building

namespace quor::luminar_state_building {

// The returned pointers are borrowed, so the stack must outlive the map. A Luminar stack whose
// entries are all null gives an empty map, not `nullopt`.
std::optional<LuminarNativeRecords> nativeRecords(const ImageAdjustmentStack& stack) {
    const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(&stack);
    if (!luminar || !luminar->nativeAdjustments)
        return std::nullopt;
    LuminarNativeRecords records;
    for (const auto& [identifier, record] : *luminar->nativeAdjustments)
        if (record)
            records.emplace(identifier, record.get());
    return records;
}

} // namespace quor::luminar_state_building

namespace quor::luminar_state_building {

namespace {

// Absent and 0 both answer false; a negative value such as -5 counts as set.
bool nonZero(const std::optional<double>& value) {
    return value && *value != 0;
}

} // namespace

// A path without a slash is returned whole, and one ending in a slash gives an empty name.
std::string imageLayerName(const std::string& imagePath) {
    const auto slash = imagePath.rfind('/');
    return slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
}

bool wantsColorLayer(const PhotoDevelopmentAdjustment& develop) {
    return nonZero(develop.color.saturation) || nonZero(develop.color.vibrance);
}

bool wantsLandscapeLayer(const PhotoDevelopmentAdjustment& develop) {
    return nonZero(develop.effects.clarity) || nonZero(develop.effects.dehaze) ||
           nonZero(develop.effects.texture);
}

// Either mix is enough. The mixer's switch is not asked here; `bwChannelsLayer` carries it into
// the layer's `enabled`.
bool wantsBWLayer(const PhotoDevelopmentAdjustment& develop) {
    return develop.bwChannelMixer.bwColorMix || develop.bwChannelMixer.applePhotoColorMix;
}

bool colorLayerIsEffectsLayerState(const std::optional<PhotoDevelopmentAdjustment>& develop) {
    return develop && (develop->color.wb.hasActiveAdjustments() || wantsColorLayer(*develop));
}

// Presence is tested, not value: a dehaze of exactly 0 switches the layer on here, though
// `wantsLandscapeLayer` ignores it.
bool landscapeEnabledByDevelop(const std::optional<PhotoDevelopmentAdjustment>& develop) {
    return develop && develop->effects.isEnabled && develop->effects.dehaze.has_value();
}

namespace {

// The first two layers share the name "RAW Develop" and differ by layer identifier. Changing the
// build order would hand out a seeded source's identifiers differently.
template <class Layer>
std::vector<Layer> rawDevelopSubLayers(const ImageAdjustmentStack& stack, const MLModelContext* mlContext) {
    Layer blacksWhites =
        toolLayer<Layer>("RAW Develop", LayerStateIdentifier::BlacksWhitesEffectSubLayer, stack);
    blacksWhites.effectsArray = luminar_tool_effects::blacksWhitesEffects(&stack, mlContext);
    Layer clarity = toolLayer<Layer>("RAW Develop", LayerStateIdentifier::ClarityLayerSubLayer, stack);
    clarity.effectsArray = luminar_tool_effects::clarityEffects(&stack);
    Layer curves = toolLayer<Layer>("Curves", LayerStateIdentifier::CurveLayer, stack);
    curves.effectsArray = luminar_tool_effects::curveEffects(&stack);
    return std::vector<Layer>{std::move(blacksWhites), std::move(clarity), std::move(curves)};
}

} // namespace

// Replaces any sub-layers the caller put in `light`. These are built before the develop layer
// itself, so they draw their identifiers first.
template <class Layer>
Layer developLayer(const ImageAdjustmentStack& stack, Layer lens, Layer light,
                   const MLModelContext* mlContext) {
    light.subLayersStates = rawDevelopSubLayers<Layer>(stack, mlContext);
    Layer result = toolLayer<Layer>("Develop Layer", LayerStateIdentifier::DevelopAdjustmentLayer, stack);
    const auto develop = stack.developAdjustment();
    // Only active values matter here: a develop adjustment that is switched off but holds active
    // values leaves the layer shown.
    result.hidden = !(develop && develop->hasActiveAdjustments());
    result.subLayersStates = std::vector<Layer>{std::move(lens), std::move(light)};
    return result;
}

template <class Layer>
Layer colorLayer(const ImageAdjustmentStack& stack) {
    Layer result = toolLayer<Layer>("Color", LayerStateIdentifier::ExtendedColorAdjustmentLayer, stack);
    result.effectsArray = luminar_tool_effects::extendedColorEffects(&stack);
    result.isEffectsLayerState = colorLayerIsEffectsLayerState(stack.developAdjustment());
    return result;
}

template <class Layer>
Layer bwChannelsLayer(const ImageAdjustmentStack& stack, const MLModelContext* mlContext) {
    const auto develop = stack.developAdjustment();
    Layer result = toolLayer<Layer>("B&W Conversion", LayerStateIdentifier::BWChannelsAdjustmentLayer, stack);
    result.effectsArray = luminar_tool_effects::bwChannelsEffects(&stack, mlContext);
    // Without a develop adjustment the layer is still built, but switched off.
    result.enabled = develop && develop->bwChannelMixer.isEnabled;
    return result;
}

// The template bodies live in this source file, so other files can link only against the
// instantiations listed here. Another layer type needs its own lines.
template LuminarLayerState developLayer(const ImageAdjustmentStack&, LuminarLayerState, LuminarLayerState,
                                        const MLModelContext*);
template LuminarAILayerState developLayer(const ImageAdjustmentStack&, LuminarAILayerState,
                                          LuminarAILayerState, const MLModelContext*);
template LuminarLayerState colorLayer(const ImageAdjustmentStack&);
template LuminarAILayerState colorLayer(const ImageAdjustmentStack&);
template LuminarLayerState bwChannelsLayer(const ImageAdjustmentStack&, const MLModelContext*);
template LuminarAILayerState bwChannelsLayer(const ImageAdjustmentStack&, const MLModelContext*);

LuminarStateCreationInfo creationInfo(const CatalogApp& app, const SemanticVersion& version) {
    LuminarStateCreationInfo info;
    info.Build = app.versionString(VersionKeyInPList::CFBundleVersion()).value_or("Unknown");
    info.Platform = "Mac";
    info.Version = version.description();
    return info;
}

} // namespace quor::luminar_state_building
