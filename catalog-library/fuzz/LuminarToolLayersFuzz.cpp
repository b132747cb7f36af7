// Tool records of fuzzed numbers (NaN, infinities, huge, negative zero), generations and texture names
// rendered by every tool layer into one Luminar AI state: the text must always be written, be a
// property list the state decoder reads, and give back the same state.
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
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

#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace quor;
using namespace quor::luminar_tool_layers;

// Reads the fuzz bytes in order and turns to zeros when they run out, so every tool layer gets a
// full record however short the input is. An exhausted input means NaN for each number and an
// empty text for each name.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : _data(data, size) {}
    std::uint8_t byte() { return _position < _data.size() ? _data[_position++] : 0; }
    // The first byte selects the kind of number. Selector 5 reads one more byte as a signed whole
    // number, so 05 80 is -128; selectors 6 and 7 read eight bytes as the raw bits of a double.
    double number() {
        switch (byte() % 8) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return -0.0;
        case 4:
            return std::numeric_limits<double>::max();
        case 5:
            return static_cast<double>(static_cast<std::int8_t>(byte()));
        default: {
            std::uint64_t bits = 0;
            // Most significant byte first: 40 00 and six zero bytes give 2.0.
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | byte();
            double real;
            std::memcpy(&real, &bits, sizeof real);
            return real;
        }
        }
    }
    // Texture names come from decoded states, so they are text; any printable byte may appear.
    std::string text() {
        std::string result;
        // Up to 15 characters between codes 32 and 126. A byte of 6 gives 38, the ampersand, and
        // 28 gives 60, the less-than sign, so names regularly need escaping in XML.
        for (std::size_t length = byte() % 16; length > 0; --length)
            result += static_cast<char>(' ' + byte() % 95);
        return result;
    }

private:
    std::span<const std::uint8_t> _data;
    std::size_t _position = 0;
};

// Builds one fuzzed record for the tool, lets the tool render it and appends the result as a
// layer. The tool's own table supplies the field count, the identifier and the layer name, so a
// new tool needs only one more call.
template <class Layer>
void addLayer(Input& input, std::vector<LuminarAILayerState>& layers) {
    // One byte steers three decisions through its remainders by 3, 5 and 7. With 7 the record
    // claims to be a curve but is still passed; with 10 the identifier is right but no record is
    // passed; with 35 the tool gets none either, whatever the identifier says.
    const std::uint8_t choice = input.byte();
    std::vector<double> numbers;
    // Exactly as many numbers as the table has fields, so the record keeps the shape the tool
    // expects and only its values are hostile. They are read even if the record is then withheld,
    // which keeps the byte positions of later reads independent of that choice.
    for (std::size_t index = 0; index < Layer::table().fieldCount; ++index)
        numbers.push_back(input.number());
    // Name and path are locals, as the numbers are, so whatever the record refers to lives until
    // the effects have been rendered.
    const std::string name = input.text();
    const std::string path = input.text();
    const LuminarAppVersion version = static_cast<LuminarAppVersion>(choice % 3);
    // Now and then a record of another tool, or none at all.
    const LayerStateIdentifier identifier =
        choice % 7 == 0 ? LayerStateIdentifier::CurveLayer : Layer::table().identifier;
    const ToolRecordView record{identifier, version, numbers, name, path};
    LuminarAILayerState layer;
    layer.identifier = std::string(Layer::table().tool);
    layer.effectsArray = Layer::effects(choice % 5 == 0 ? nullptr : &record, nullptr);
    layers.push_back(std::move(layer));
}

} // namespace

// The calls run in a fixed order over one shared Input. Inserting a tool in the middle shifts the
// bytes of all tools after it and gives saved inputs a new meaning; one added at the end leaves
// the earlier ones as they were.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    std::vector<LuminarAILayerState> layers;
    addLayer<AdvancedContrastAdjustmentLayer>(input, layers);
    addLayer<AugmentedSkyAiAdjustmentLayer>(input, layers);
    addLayer<DenoiseAdjustmentLayer>(input, layers);
    addLayer<DetailsEnhancerAdjustmentLayer>(input, layers);
    addLayer<DramaticEffectAdjustmentLayer>(input, layers);
    addLayer<EnhanceAiAdjustmentLayer>(input, layers);
    addLayer<FaceAiAdjustmentLayer>(input, layers);
    addLayer<FilmGrainAdjustmentLayer>(input, layers);
    addLayer<HighKeyAdjustmentLayer>(input, layers);
    addLayer<LandscapeEnhancerAdjustmentSubLayer>(input, layers);
    addLayer<MateLookAdjustmentLayer>(input, layers);
    addLayer<MysticalEffectAdjustmentLayer>(input, layers);
    addLayer<SkinAiAdjustmentLayer>(input, layers);
    addLayer<SkyReplacementAiAdjustmentLayer>(input, layers);
    addLayer<StructureAiAdjustmentLayer>(input, layers);
    addLayer<SunLightRaysAdjustmentLayer>(input, layers);

    LuminarAIState state;
    state.layers = std::move(layers);
    std::string text;
    // No exception is tolerated, not even a LuminarError: a tool has to deal with NaN and
    // infinities before they reach the state.
    try {
        text = state.stringRepresentation();
    } catch (...) {
        std::abort(); // a tool wrote something a state cannot hold
    }
    // An abort is not an exception, so the handler below does not swallow a mismatch; it turns
    // decoding errors into the same failure.
    try {
        if (LuminarAIState::fromText(text) != state)
            std::abort();
    } catch (...) {
        std::abort();
    }
    return 0;
}
