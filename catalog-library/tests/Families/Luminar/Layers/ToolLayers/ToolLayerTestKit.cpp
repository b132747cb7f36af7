/*
 * Supplies the tool layer tests with three things: the list of tools under test, records filled
 * with recognisable numbers, and a text form of the effects a tool writes. A test walks the list,
 * hands each tool the view of a record counted out from that tool's table, and gets effects back.
 * The text form is made by encoding the effects as a state document and reading that document
 * again, so it shows what is stored rather than what the objects hold in memory. The list is built
 * once and shared by its callers.
 */
#include "catalog-library/tests/Families/Luminar/Layers/ToolLayers/ToolLayerTestKit.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AdvancedContrastAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AugmentedSkyAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DenoiseAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DetailsEnhancerAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DramaticEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/EnhanceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FaceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FilmGrainAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/HighKeyAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/LandscapeEnhancerAdjustmentSubLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MateLookAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MysticalEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkinAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkyReplacementAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/StructureAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SunLightRaysAdjustmentLayer.h"

#include <fmt/format.h>

namespace quor::testing {

namespace {

using namespace luminar_tool_layers;

// Reduces a layer class to its name, its table and a function that writes effects, so that
// unrelated classes fit in one vector. The second argument of effects is fixed to null for every
// tool.
template <class Layer>
ToolLayerUnderTest layer(std::string_view name) {
    return {name, Layer::table(),
            [](const ToolRecordView* record) { return Layer::effects(record, nullptr); }};
}

// Gives the encoder a root object with the effects under one key. It holds only a reference, so it
// must not outlive the vector; flattenedEffects uses it as a temporary within a single call.
struct EffectsDocument {
    const std::vector<LuminarEffect>& effects;
    void encode(PlistKeyedEncoder& encoder) const { encoder.encode("EffectsArray", effects); }
};

// Writes a value so that its type can be told from the text: 1 is an integer, 1.0 a real, "1" a
// string and true a boolean. Arrays and dictionaries recurse into their elements.
std::string scalarText(const PropertyValue& value) {
    switch (value.type()) {
    case PropertyValue::Type::boolean:
        return value.boolValue() ? "true" : "false";
    case PropertyValue::Type::integer:
        return fmt::format("{}", value.intValue());
    case PropertyValue::Type::real: {
        std::string text = fmt::format("{}", value.realValue());
        // fmt prints a whole real without a fraction, so 100.0 arrives as "100" and gets ".0" to
        // set it apart from the integer. The letters leave alone texts that are already
        // unmistakable: the e of "1e+20" and the n of "nan" and "inf".
        if (text.find_first_of(".en") == std::string::npos)
            text += ".0";
        return text;
    }
    case PropertyValue::Type::string:
        return "\"" + value.stringValue() + "\"";
    case PropertyValue::Type::array: {
        std::string text = "[";
        // A length above 1 means that something follows the opening bracket, so the first element
        // gets no comma. This works because no element's text is ever empty.
        for (const PropertyValue& element : value.arrayValue())
            text += (text.size() > 1 ? ", " : "") + scalarText(element);
        return text + "]";
    }
    case PropertyValue::Type::dictionary: {
        std::string text = "{";
        for (const auto& [key, element] : value.dictionaryValue())
            text += (text.size() > 1 ? ", " : "") + key + "=" + scalarText(element);
        return text + "}";
    }
    default:
        return "?";
    }
}

} // namespace

// These names are the keys by which the round-trip tests find a tool's reader and its parameter
// names, so renaming one here means renaming it there.
const std::vector<ToolLayerUnderTest>& allToolLayers() {
    static const std::vector<ToolLayerUnderTest> layers{
        layer<AdvancedContrastAdjustmentLayer>("AdvancedContrast"),
        layer<AugmentedSkyAiAdjustmentLayer>("AugmentedSky"),
        layer<DenoiseAdjustmentLayer>("Denoise"),
        layer<DetailsEnhancerAdjustmentLayer>("DetailsEnhancer"),
        layer<DramaticEffectAdjustmentLayer>("Dramatic"),
        layer<EnhanceAiAdjustmentLayer>("EnhanceAi"),
        layer<FaceAiAdjustmentLayer>("FaceAi"),
        layer<FilmGrainAdjustmentLayer>("FilmGrain"),
        layer<HighKeyAdjustmentLayer>("HighKey"),
        layer<LandscapeEnhancerAdjustmentSubLayer>("Landscape"),
        layer<MateLookAdjustmentLayer>("MatteLook"),
        layer<MysticalEffectAdjustmentLayer>("Mystical"),
        layer<SkinAiAdjustmentLayer>("SkinAi"),
        layer<SkyReplacementAiAdjustmentLayer>("SkyReplacement"),
        layer<StructureAiAdjustmentLayer>("StructureAi"),
        layer<SunLightRaysAdjustmentLayer>("SunRays"),
    };
    return layers;
}

CountingRecord::CountingRecord(const ToolLayerTable& table, LuminarAppVersion version, std::string name,
                               std::string path)
    : textureName(std::move(name)), texturePath(std::move(path)) {
    // Counts up from 100, one number per field of the table: three fields give 100, 101 and 102. A
    // number found in the output thus names the field it came from.
    for (std::size_t index = 0; index < table.fieldCount; ++index)
        numbers.push_back(100.0 + static_cast<double>(index));
    // Set last, once the numbers are complete. It has to use the members, as the name and path
    // parameters have been moved from by now.
    view = {table.identifier, version, numbers, textureName, texturePath};
}

// Gives each effect a line with its identifier and plain fields, followed by one indented line per
// parameter, such as "  K: a=1; b=2.0".
std::string flattenedEffects(const std::vector<LuminarEffect>& effects) {
    const std::string xml = encodeLuminarStateText(EffectsDocument{effects}, "unrepresentable");
    const PropertyValue tree = readLuminarStateTree(xml);
    std::string text;
    // The key must be the one that EffectsDocument::encode writes.
    for (const PropertyValue& effect : tree.find("EffectsArray")->arrayValue()) {
        const auto& fields = effect.dictionaryValue();
        text += effect.find("Identifier")->stringValue();
        // The identifier already leads the line and the parameters get lines of their own, so both
        // are left out here.
        for (const auto& [key, value] : fields)
            if (key != "Identifier" && key != "Parameters")
                text += " " + key + "=" + scalarText(value);
        text += "\n";
        for (const auto& [key, parameter] : effect.find("Parameters")->dictionaryValue()) {
            text += "  " + key + ":";
            // A space comes before the first field and "; " before each later one; a parameter
            // without fields ends at its colon.
            std::string separator = " ";
            for (const auto& [field, value] : parameter.dictionaryValue()) {
                text += separator + field + "=" + scalarText(value);
                separator = "; ";
            }
            text += "\n";
        }
    }
    return text;
}

} // namespace quor::testing
