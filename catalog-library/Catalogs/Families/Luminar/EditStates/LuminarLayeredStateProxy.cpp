/*
 * Decodes a Luminar 4 or Luminar AI state from its bytes and answers questions about its tools and
 * parameters. The entry points at the end go through openProxy or decodeProxy, which return a
 * proxy that owns the decoded state, or null after a failure. The proxy's constructor indexes the
 * layers once, and the answers read through those pointers, so the state must stay unchanged after
 * that. Per-tool questions combine the index with one of two compile-time tables that map a
 * parameter's ordinal to an effect and a key. Develop, curve, blacks-and-whites and clarity
 * questions bypass the tables and look in the first effect of their layer.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarLayeredStateProxy.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4StateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAIStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateFile.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "core/Base/Error.h"

#include <initializer_list>
#include <utility>

namespace quor {

namespace {

using Id = LayerStateIdentifier;

// The view refers to the vocabulary's static table, so a reading can keep it without copying. A
// case's ordinal is its index in this table, which ties the order of the texts to the order of the
// enum.
template <class E>
constexpr std::span<const std::string_view> keysOf() {
    return LuminarVocabularyTexts<E>::rawValues;
}

// Usable in constant expressions, so the assertions below can compare a table's size with its enum
// while compiling.
template <class E>
constexpr std::size_t caseCount() {
    return LuminarVocabularyTexts<E>::rawValues.size();
}

// Builds one table entry. The choices must be given with ascending first ordinals and the first
// must start at 0, because the look-up starts from the first choice and lets each later match
// replace it. At most five fit in the fixed array; one more would index past its end, which
// constant evaluation rejects.
constexpr LuminarToolReading reading(Id layer, std::span<const std::string_view> keys,
                                     std::initializer_list<LuminarEffectChoice> effects) {
    LuminarToolReading result;
    result.layer = layer;
    result.keys = keys;
    for (const LuminarEffectChoice& choice : effects)
        result.effects[result.effectCount++] = choice;
    return result;
}

// The ordinal ranges below rest on these case orders.
using Color = ExtendedColorAdjustmentSubLayer::Parameter;
// The extended colour tool is split over five effects: ordinals 0, 1 and 2 have one each, 3 to 5
// share the colour cast effect, and 6 to 30 share the channels effect. Inserting a case earlier in
// the enum would shift these borders, so it has to stop the build here until the choices are
// adapted.
static_assert(static_cast<std::size_t>(Color::Vibrance) == 1 && static_cast<std::size_t>(Color::Hue) == 2 &&
              static_cast<std::size_t>(Color::Amount) == 3 &&
              static_cast<std::size_t>(Color::HSLGroup) == 6 && caseCount<Color>() == 31);
// Landscape ordinals 0 and 1 belong to the dehaze effect, 2 to 4 to the warm skylight effect, and
// 5 and 6 to the foliage effect.
static_assert(static_cast<std::size_t>(LuminarLandscape::Parameter::GoldenHourAmount) == 2 &&
              static_cast<std::size_t>(LuminarLandscape::Parameter::FoliageAmount) == 5 &&
              caseCount<LuminarLandscape::Parameter>() == 7);
// Ordinal 0 reads the dynamic contrast effect and 1 to 5 read the sky enhancer.
static_assert(static_cast<std::size_t>(LuminarEnhancementAi::Parameter::Amount) == 1 &&
              caseCount<LuminarEnhancementAi::Parameter>() == 6);
// Ordinals 0 to 5 read the skin defects effect and 6 to 21 the softener. Ordinal 14 lies in the
// softener's range, so its overridden key is looked up in the softener and not in the defects
// effect.
static_assert(static_cast<std::size_t>(LuminarSkinAi::Parameter::Amount) == 6 &&
              static_cast<std::size_t>(LuminarSkinAi::Parameter::SkinSoftenerModel) == 14 &&
              caseCount<LuminarSkinAi::Parameter>() == 22);
// Ordinals 0 to 10 read the details effect and 11 to 14 the sharpen effect.
static_assert(static_cast<std::size_t>(LuminarDetailsEnhancer::Parameter::Amount) == 11 &&
              caseCount<LuminarDetailsEnhancer::Parameter>() == 15);
// Every selector's text table has one text per case.
static_assert(static_cast<std::size_t>(LuminarAugmentedSkyAi::Parameter::try_) + 1 ==
              caseCount<LuminarAugmentedSkyAi::Parameter>());
static_assert(static_cast<std::size_t>(LuminarSkyReplacementAi::Parameter::White) + 1 ==
              caseCount<LuminarSkyReplacementAi::Parameter>());
static_assert(static_cast<std::size_t>(LuminarFaceAi::Parameter::TextureIris) + 1 ==
              caseCount<LuminarFaceAi::Parameter>());
static_assert(static_cast<std::size_t>(LuminarSunRays::Parameter::Y) + 1 ==
              caseCount<LuminarSunRays::Parameter>());
static_assert(static_cast<std::size_t>(LuminarHighKey::Parameter::StandardHighKey) + 1 ==
              caseCount<LuminarHighKey::Parameter>());
static_assert(static_cast<std::size_t>(LuminarMatteLook::Parameter::ToningSaturation) + 1 ==
              caseCount<LuminarMatteLook::Parameter>());
static_assert(static_cast<std::size_t>(LuminarGlowEffect::OrtonParameter::Warmth) + 1 ==
              caseCount<LuminarGlowEffect::OrtonParameter>());
static_assert(static_cast<std::size_t>(LuminarGlowEffect::Parameter::Warmth) + 1 ==
              caseCount<LuminarGlowEffect::Parameter>());
// The readers index an array of luminarToolReaderCount entries, so the last enumerator must be its
// last slot. A reader added to the enum needs the count raised and an entry set in commonReadings.
static_assert(static_cast<std::size_t>(LuminarToolReader::glowOrton) + 1 == luminarToolReaderCount);

// Fills the entries that both generations read alike. The number in front of each effect name is
// the first ordinal that effect covers; it runs up to the next choice, or to the end of the keys
// for the last one.
constexpr LuminarToolReadings commonReadings() {
    using R = LuminarToolReader;
    // Value-initialised, so a reader that is never set has no layer and answers nothing.
    LuminarToolReadings readings{};
    // Places each entry by its enumerator, so the order of the calls below doesn't matter.
    const auto set = [&readings](R reader, LuminarToolReading value) {
        readings[static_cast<std::size_t>(reader)] = value;
    };
    set(R::bwChannels,
        reading(Id::BWChannelsAdjustmentLayer, keysOf<BWChannelsAdjustmentSubLayer::Parameter>(),
                {{0, "MIPLBWChannels_v1_Effect"}}));
    set(R::extendedColor, reading(Id::ExtendedColorAdjustmentLayer, keysOf<Color>(),
                                  {{0, "MIPLSaturationEffect"},
                                   {1, "MIPLVibranceEffect"},
                                   {2, "MIPLHueShiftEffect"},
                                   {3, "MIPLRemoveColorCastEffect"},
                                   {6, "MIPLChannelsEffect"}}));
    set(R::landscape,
        reading(
            Id::LandscapeEnhancerAdjustmentLayer, keysOf<LuminarLandscape::Parameter>(),
            {{0, "MIPLDehazeEffect"}, {2, "MIPLWarmSkylight_v1_Effect"}, {5, "MIPLFoliageEnhanceEffect"}}));
    set(R::enhanceAi, reading(Id::EnhanceAiAdjustmentLayer, keysOf<LuminarEnhancementAi::Parameter>(),
                              {{0, "MIPLDynamicContrastEffect"}, {1, "MIPLSkyEnhancerEffect"}}));
    set(R::structureAi, reading(Id::StructureAiAdjustmentLayer, keysOf<LuminarStructureAi::Parameter>(),
                                {{0, "MIPLAIStructureEffect"}}));
    set(R::skyReplacementAi,
        reading(Id::SkyReplacementAiAdjustmentLayer, keysOf<LuminarSkyReplacementAi::Parameter>(),
                {{0, "MIPLSkyReplacementEffect"}}));
    set(R::augmentedSkyAi,
        reading(Id::AugmentedSkyAiAdjustmentLayer, keysOf<LuminarAugmentedSkyAi::Parameter>(),
                {{0, "MIPLAugmentedSkyEffect"}}));
    // Built as a variable first because the key override isn't among the arguments of reading.
    LuminarToolReading skin = reading(Id::SkinAiAdjustmentLayer, keysOf<LuminarSkinAi::Parameter>(),
                                      {{0, "MIPLSkinDefectsEffect"}, {6, "MIPLSkinSoftenerNNEffect"}});
    // The softener's own "Model", told apart from the defects effect's by its case.
    skin.keyOverrideOrdinal = static_cast<std::size_t>(LuminarSkinAi::Parameter::SkinSoftenerModel);
    skin.keyOverride = "Model";
    set(R::skinAi, skin);
    set(R::faceAi, reading(Id::FaceAiAdjustmentLayer, keysOf<LuminarFaceAi::Parameter>(),
                           {{0, "MIPLFaceEnhancerEffect"}}));
    set(R::sunRays, reading(Id::SunLightRaysAdjustmentLayer, keysOf<LuminarSunRays::Parameter>(),
                            {{0, "MIPLSunLightRaysEffect"}}));
    set(R::filmGrain, reading(Id::FilmGrainAdjustmentLayer, keysOf<LuminarFilmGrain::Parameter>(),
                              {{0, "MIPLGrainNewEffect"}}));
    set(R::mystical, reading(Id::MysticalEffectAdjustmentLayer, keysOf<LuminarMystical::Parameter>(),
                             {{0, "MIPLDepthEffect"}}));
    set(R::dramatic, reading(Id::DramaticEffectAdjustmentLayer, keysOf<LuminarDramaticEffect::Parameter>(),
                             {{0, "MIPLComplexBleachEffect"}}));
    set(R::highKey,
        reading(Id::HighKeyAdjustmentLayer, keysOf<LuminarHighKey::Parameter>(), {{0, "MIPLHighKeyEffect"}}));
    set(R::matteLook,
        reading(Id::MateLookAdjustmentLayer, keysOf<LuminarMatteLook::Parameter>(), {{0, "MIPLFadeEffect"}}));
    set(R::denoise, reading(Id::DenoiseLaplacianEffect, keysOf<LuminarDenoise::Parameter>(),
                            {{0, "MIPLDenoiseLaplacianEffect"}}));
    set(R::detailsEnhancer,
        reading(Id::DetailsEnhancerAdjustmentLayer, keysOf<LuminarDetailsEnhancer::Parameter>(),
                {{0, "MIPLDetailsEffect"}, {11, "MIPLSharpenEffect"}}));
    set(R::advancedContrast,
        reading(Id::AdvancedContrastAdjustmentLayer, keysOf<LuminarAdvancedContrast::Parameter>(),
                {{0, "MIPLSmartContrastEffect"}}));
    // No glow of either kind: each generation adds its own.
    set(R::glow, LuminarToolReading{});
    set(R::glowOrton, LuminarToolReading{});
    return readings;
}

// Replaces only the glow entry. The glowOrton entry keeps its empty layer, at which the proxy's
// read stops and answers nothing.
constexpr LuminarToolReadings luminar4Readings() {
    LuminarToolReadings readings = commonReadings();
    readings[static_cast<std::size_t>(LuminarToolReader::glow)] = reading(
        Id::GlowEffectAdjustmentLayer, keysOf<LuminarGlowEffect::Parameter>(), {{0, "MIPLGlowNewEffect"}});
    return readings;
}

// The mirror case: glowOrton gets its layer and glow stays without one.
constexpr LuminarToolReadings luminarAIReadings() {
    LuminarToolReadings readings = commonReadings();
    readings[static_cast<std::size_t>(LuminarToolReader::glowOrton)] =
        reading(Id::GlowOrtonEffectAdjustmentLayer, keysOf<LuminarGlowEffect::OrtonParameter>(),
                {{0, "MIPLOrtonGlowEffect"}});
    return readings;
}

// Both tables are computed during compilation and live as long as the program. The proxies hold a
// plain pointer to one of them and rely on that lifetime.
constexpr LuminarToolReadings kLuminar4Readings = luminar4Readings();
constexpr LuminarToolReadings kLuminarAIReadings = luminarAIReadings();

// The key must match exactly. The result holds its own copy of the parameter; a missing key gives
// nothing, which leaves the choice of a fallback to the caller.
std::optional<LuminarEffectParameter> parameterOf(const LuminarEffect& effect, std::string_view key) {
    const auto found = effect.Parameters.find(std::string(key));
    if (found == effect.Parameters.end())
        return std::nullopt;
    return found->second;
}

// The parameter `key` of the layer's first effect, whatever that effect is.
std::optional<LuminarEffectParameter> firstEffectParameter(const LuminarLayerStateFields* layer,
                                                           std::string_view key) {
    // A missing layer, a layer without an effects array and an empty array all give the same
    // answer, nothing; front may only be called once the array is known to hold an effect.
    if (layer == nullptr || !layer->effectsArray || layer->effectsArray->empty())
        return std::nullopt;
    return parameterOf(layer->effectsArray->front(), key);
}

// Returns a pointer into the vector it was given, or null when there are no layers or none
// matches. The pointer is valid only while that vector exists and isn't resized, so don't pass a
// temporary. It searches one level and doesn't descend into sub-layers.
template <class Layer>
const Layer* firstLayer(const std::optional<std::vector<Layer>>& layers, std::string_view identifier) {
    if (!layers)
        return nullptr;
    for (const Layer& layer : *layers)
        if (layer.layerIdentifier && *layer.layerIdentifier == identifier)
            return &layer;
    return nullptr;
}

std::string_view identifierText(Id identifier) {
    return layer_state_identifier::rawValue(identifier);
}

// The shared last step for states read from disk and for bytes handed in. A decoding error becomes
// a warning with the path and the reason, and a null result, so callers must check the pointer
// before use.
template <class Proxy, class State>
std::unique_ptr<Proxy> decodeProxy(std::string_view bytes, const std::string& path, Date editDate) {
    std::string reason;
    try {
        State state = decodeLuminarStateText<State>(bytes);
        // The identifier is derived from the path and replaces whatever decoding left in this
        // field. It has to be set before the state is moved into the proxy.
        state.stateId = luminarStateIdFromPath(path);
        return std::make_unique<Proxy>(std::move(state), editDate);
    } catch (const Error& error) {
        // Keeps the reason outside the handlers so that both kinds of error share the one warning
        // below.
        reason = error.errorDescription();
    } catch (const std::exception& error) {
        reason = error.what();
    }
    QUOR_CATALOG_LOG(LogLevel::warning, "init(from:)",
                     "Failed to decode the Luminar state info at: {} because of error {}.", path, reason);
    return nullptr;
}

// Reads the file within the size limit and hands its bytes to decodeProxy. The file's creation
// date becomes the proxy's edit date. Nothing is decoded when reading gives no file.
template <class Proxy, class State>
std::unique_ptr<Proxy> openProxy(const std::string& path) {
    const std::optional<LuminarStateFile> file =
        readLuminarStateFile(path, LuminarStateLimits::maxStateSize, LogLevel::warning, "init(from:)");
    if (!file)
        return nullptr;
    return decodeProxy<Proxy, State>(file->bytes, path, file->creationDate);
}

} // namespace

// Returns a reference to the static table, so the proxy may keep its address.
const LuminarToolReadings& luminar4ToolReadings() {
    return kLuminar4Readings;
}

const LuminarToolReadings& luminarAIToolReadings() {
    return kLuminarAIReadings;
}

// Picks the effect by ordinal, then the key, then scans the layer's effects. For extended colour
// the first ordinals are 0, 1, 2, 3 and 6: ordinal 4 passes the checks for 1, 2 and 3 but not for
// 6, so "MIPLRemoveColorCastEffect" is searched for the text at index 4. A null layer, an ordinal
// beyond the keys or a reading without effects gives nothing.
std::optional<LuminarEffectParameter> readLuminarToolParameter(const LuminarLayerStateFields* layer,
                                                               const LuminarToolReading& reading,
                                                               std::size_t ordinal) {
    if (layer == nullptr || !layer->effectsArray || layer->effectsArray->empty() ||
        ordinal >= reading.keys.size() || reading.effectCount == 0)
        return std::nullopt;
    // The loop doesn't stop at a match: the last choice whose first ordinal isn't above the
    // ordinal wins. This is correct only while the choices are in ascending order.
    std::string_view wanted = reading.effects[0].effect;
    for (std::size_t index = 1; index < reading.effectCount; ++index)
        if (ordinal >= reading.effects[index].firstOrdinal)
            wanted = reading.effects[index].effect;
    // An empty keyOverrideOrdinal equals no ordinal, so readings without an override use their
    // table text. For the skin tool ordinal 14 gives "Model", and 13 and 15 give their own texts.
    const std::string_view key =
        reading.keyOverrideOrdinal == ordinal ? reading.keyOverride : reading.keys[ordinal];
    // The first effect of the identifier only, even when a later one holds the key.
    for (const LuminarEffect& effect : *layer->effectsArray)
        if (effect.Identifier == wanted)
            return parameterOf(effect, key);
    // The layer is there but doesn't hold the wanted effect.
    return std::nullopt;
}

// Builds the index by one pass over the sub-layers of the first top-level layer, then walks down
// to the develop tools. Its pointers refer into the vector passed in, which must outlive the index
// and keep its elements in place. With no layers, or no sub-layers in the first, all pointers stay
// null and every tool counts as absent.
template <class Layer>
LuminarLayerIndex LuminarLayerIndex::of(const std::optional<std::vector<Layer>>& layers) {
    LuminarLayerIndex index;
    if (!layers || layers->empty() || !layers->front().subLayersStates)
        return index;
    for (const Layer& layer : *layers->front().subLayersStates) {
        if (!layer.layerIdentifier)
            continue;
        // A text that matches no known identifier gives nothing here, and the layer is passed over
        // instead of failing the whole state.
        const std::optional<Id> identifier = layer_state_identifier::fromRawValue(*layer.layerIdentifier);
        // The null check makes the first layer of an identifier win; without it a later duplicate
        // would replace it.
        if (identifier && index.toolLayers[static_cast<std::size_t>(*identifier)] == nullptr)
            index.toolLayers[static_cast<std::size_t>(*identifier)] = &layer;
    }
    // The develop chain: the first "DevelopAdjustmentLayer" only, even when a later one holds the
    // sub-layer.
    const auto* develop = static_cast<const Layer*>(index.toolLayer(Id::DevelopAdjustmentLayer));
    // The index stores base pointers. Casting back to Layer is valid because the loop above stored
    // only addresses of Layer elements, and a null pointer stays null through the cast.
    const Layer* subLayer =
        develop ? firstLayer(develop->subLayersStates, identifierText(Id::DevelopAdjustmentSubLayer))
                : nullptr;
    index.developSubLayer = subLayer;
    // The three searches are independent: a missing curve layer, for example, leaves only its own
    // pointer null.
    if (subLayer != nullptr) {
        index.curveLayer = firstLayer(subLayer->subLayersStates, identifierText(Id::CurveLayer));
        index.blacksWhitesLayer =
            firstLayer(subLayer->subLayersStates, identifierText(Id::BlacksWhitesEffectSubLayer));
        index.clarityLayer = firstLayer(subLayer->subLayersStates, identifierText(Id::ClarityLayerSubLayer));
    }
    return index;
}

// The template is defined in this source file, so it is instantiated here for the two layer types
// in use. A third type needs its own line.
template LuminarLayerIndex LuminarLayerIndex::of(const std::optional<std::vector<LuminarLayerState>>&);
template LuminarLayerIndex LuminarLayerIndex::of(const std::optional<std::vector<LuminarAILayerState>>&);

// Keeps the address of the readings, not a copy, so the table passed in must outlive the proxy.
template <class State>
LuminarLayeredStateProxy<State>::LuminarLayeredStateProxy(State state, Date editDate,
                                                          const LuminarToolReadings& readings)
    : _state(std::move(state)), _editDate(editDate), _readings(&readings) {
    // Indexed after the state has its final place: the index points into it.
    _index = LuminarLayerIndex::of(_state.layers);
}

// Judged by the develop sub-layer's first effect alone. A state without that layer or without
// effects counts as not raw.
template <class State>
bool LuminarLayeredStateProxy<State>::originalImageIsRaw() const {
    const LuminarLayerStateFields* develop = _index.developSubLayer;
    return develop != nullptr && develop->effectsArray && !develop->effectsArray->empty() &&
           develop->effectsArray->front().Identifier ==
               luminar_vocabulary::rawValue(DevelopAdjustmentSubLayer::Effect::MIPLRawDevelopCommonEffect);
}

// The stored number is used directly as an EXIF orientation, whose codes run from 1 to 8. A code
// of 6 is cast as it stands, while 0, 9 or a negative number reads as TopLeft. The check comes
// before the cast so that no value outside the enum's cases gets out.
template <class State>
EXIFOrientation LuminarLayeredStateProxy<State>::orientation() const {
    const std::int64_t code = _state.kMPHistoryDictionaryOrientationKey;
    return code >= 1 && code <= 8 ? static_cast<EXIFOrientation>(code) : EXIFOrientation::TopLeft;
}

// Translates the selected preset's text of the first develop effect. The comparison is exact, so a
// different spelling or letter case falls through to as shot, as does a state without a develop
// effect.
template <class State>
WhiteBalance LuminarLayeredStateProxy<State>::whiteBalance() const {
    const LuminarLayerStateFields* develop = _index.developSubLayer;
    if (develop == nullptr || !develop->effectsArray || develop->effectsArray->empty())
        return WhiteBalance::asShot;
    const std::string& preset = develop->effectsArray->front().SelectedPresetId;
    if (preset == "Custom")
        return WhiteBalance::custom;
    using P = DevelopAdjustmentSubLayer::WBPresets;
    // The table pairs preset names with results, so a further named preset only needs a row here.
    static constexpr std::pair<P, WhiteBalance> named[] = {{P::Daylight, WhiteBalance::daylight},
                                                           {P::Cloudy, WhiteBalance::cloudy},
                                                           {P::Shade, WhiteBalance::shade},
                                                           {P::Tungsten, WhiteBalance::tungsten},
                                                           {P::Fluorescent, WhiteBalance::fluorescent},
                                                           {P::Flash, WhiteBalance::flash}};
    for (const auto& [name, balance] : named)
        if (preset == luminar_vocabulary::rawValue(name))
            return balance;
    // "As Shot", the empty text, "separator" and anything else; "Auto" is never produced.
    return WhiteBalance::asShot;
}

// Counts the top-level layers, not the tools nested in them, although the tool questions look only
// inside the first.
template <class State>
std::int64_t LuminarLayeredStateProxy<State>::layerCount() const {
    return _state.layers ? static_cast<std::int64_t>(_state.layers->size()) : 0;
}

// A tool that the state doesn't carry reads as disabled; ask carriesTool or the has functions to
// tell the two apart.
template <class State>
LuminarLayerStatus LuminarLayeredStateProxy<State>::isLayerEnabled(LayerStateIdentifier identifier) const {
    const LuminarLayerStateFields* layer = _index.toolLayer(identifier);
    return {layer != nullptr && layer->enabled, false};
}

template <class State>
bool LuminarLayeredStateProxy<State>::isBWChannelsLayerEnabled() const {
    const LuminarLayerStateFields* layer = _index.toolLayer(Id::BWChannelsAdjustmentLayer);
    return layer != nullptr && layer->enabled;
}

// Looks at the curve layer's own flag only; the enabled flags of the develop layers above it
// aren't consulted.
template <class State>
bool LuminarLayeredStateProxy<State>::isCurveLayerEnabled() const {
    return _index.curveLayer != nullptr && _index.curveLayer->enabled;
}

// Takes the first effect without checking its identifier, so the same look-up serves the raw and
// the common develop effect.
template <class State>
LuminarStateProxy::ParameterAnswer
LuminarLayeredStateProxy<State>::developParameter(DevelopAdjustmentSubLayer::Parameter parameter) const {
    return firstEffectParameter(_index.developSubLayer, luminar_vocabulary::rawValue(parameter));
}

template <class State>
LuminarStateProxy::ParameterAnswer
LuminarLayeredStateProxy<State>::blacksWhitesParameter(BlacksWhitesParameter parameter) const {
    return firstEffectParameter(_index.blacksWhitesLayer, luminar_vocabulary::rawValue(parameter));
}

// This layer is asked for a single parameter, so the key is fixed.
template <class State>
LuminarStateProxy::ParameterAnswer LuminarLayeredStateProxy<State>::clarityParameter() const {
    return firstEffectParameter(_index.clarityLayer, "Clarity");
}

// The channels are separate keys of the same first effect, so one channel can be missing while
// others answer.
template <class State>
LuminarStateProxy::ParameterAnswer
LuminarLayeredStateProxy<State>::curveParameter(CurveLayerChannel channel) const {
    return firstEffectParameter(_index.curveLayer, luminar_vocabulary::rawValue(channel));
}

// These definitions match the extern template declarations in the header, which keep other sources
// from instantiating the class themselves. Both must list the same states.
template class LuminarLayeredStateProxy<Luminar4State>;
template class LuminarLayeredStateProxy<LuminarAIState>;

// The generation is fixed by the table passed here; the base class treats both states alike.
Luminar4StateProxy::Luminar4StateProxy(Luminar4State state, Date editDate)
    : LuminarLayeredStateProxy(std::move(state), editDate, luminar4ToolReadings()) {}

std::unique_ptr<Luminar4StateProxy> Luminar4StateProxy::make(const std::string& path) {
    return openProxy<Luminar4StateProxy, Luminar4State>(path);
}

// For bytes the caller already has: the path supplies the state's identifier and the text of the
// warning, and the date is taken as given.
std::unique_ptr<Luminar4StateProxy> Luminar4StateProxy::fromBytes(std::string_view bytes,
                                                                  const std::string& path, Date editDate) {
    return decodeProxy<Luminar4StateProxy, Luminar4State>(bytes, path, editDate);
}

LuminarAIStateProxy::LuminarAIStateProxy(LuminarAIState state, Date editDate)
    : LuminarLayeredStateProxy(std::move(state), editDate, luminarAIToolReadings()) {}

std::unique_ptr<LuminarAIStateProxy> LuminarAIStateProxy::make(const std::string& path) {
    return openProxy<LuminarAIStateProxy, LuminarAIState>(path);
}

std::unique_ptr<LuminarAIStateProxy> LuminarAIStateProxy::fromBytes(std::string_view bytes,
                                                                    const std::string& path, Date editDate) {
    return decodeProxy<LuminarAIStateProxy, LuminarAIState>(bytes, path, editDate);
}

// Limits the warning to one per proxy, however many values are not finite. The exchange sets the
// flag and returns its earlier value in one step, so the first call logs and later ones return at
// once.
void LuminarStateProxy::noteNonFiniteValue() const {
    if (_nonFiniteNoted.exchange(true))
        return;
    QUOR_CATALOG_LOG(LogLevel::warning, "init(proxy:)",
                     "The Luminar state {} holds a parameter value that is not finite; it reads as the "
                     "parameter's fallback.",
                     stateId().value_or("__NO_STATE_ID__"));
}

} // namespace quor
