// Neutral stacks and native maps of fuzzed numbers (NaN, infinities, huge values, empty curves, any
// white-balance model) through both history factories: every state text is written and decodes as a
// state, or the version fails with cannotWriteStateHistory; nothing else may happen.
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4LayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAILayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "raw-bridge/CCT.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

namespace {

using namespace quor;

// Hands out the fuzz bytes front to back and never fails: past the end byte() gives 0, so flag()
// is false and number() is NaN. Even empty input therefore builds a complete scenario. What a byte
// means depends on how many were read before it, so adding or moving a read changes the meaning of
// every later byte in a saved input.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : _data(data, size) {}
    std::uint8_t byte() { return _position < _data.size() ? _data[_position++] : 0; }
    bool flag() { return byte() & 1; }
    // One byte picks the kind of value, then further bytes follow only where needed. The bytes 04
    // FF give -1, from the small whole numbers -128 to 127. Selectors 6 and 7 take eight raw bytes
    // and can give any double at all, subnormals and NaN payloads included.
    double number() {
        switch (byte() % 8) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return 1e300;
        case 4:
        case 5:
            return static_cast<double>(static_cast<std::int8_t>(byte()));
        default: {
            std::uint64_t bits = 0;
            // The first byte read becomes the most significant, so 3F F0 followed by six zero
            // bytes is 1.0.
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | byte();
            double real;
            // Copying the bytes is the defined way to view the integer as a double; a pointer cast
            // would break the aliasing rules.
            std::memcpy(&real, &bits, sizeof real);
            return real;
        }
        }
    }
    // A float of the number (beyond float's range, its largest value: the conversion would be undefined).
    float single() {
        // The number is read once and kept, since a second call would consume other bytes. NaN and
        // the infinities pass the clamp by, because float has them too; a finite 1e300 becomes
        // 3e38.
        const double value = number();
        if (std::isfinite(value) && std::abs(value) > 3e38)
            return value > 0 ? 3e38f : -3e38f;
        return static_cast<float>(value);
    }
    std::optional<double> optional() { return flag() ? std::optional<double>(number()) : std::nullopt; }

private:
    // Only a view of the fuzzer's buffer, so an Input must not outlive the call that received the
    // data.
    std::span<const std::uint8_t> _data;
    std::size_t _position = 0;
};

// Lets the harness decide the answer about native adjustments, which has to agree with whether a
// native map is passed along.
struct Stack final : StoredImageAdjustmentStack {
    bool natives = false;
    bool hasNativeAdjustments() const override { return natives; }
};

// A version with fixed identity and a fixed 6000 by 4000 master, so the fuzzed crop, size and
// rotation values are always set against known dimensions. Only the stack and the turn vary.
struct Version final : VersionDefinition {
    std::shared_ptr<const ImageAdjustmentStack> stack;
    std::int64_t turn = 0;
    std::string uuid() const override { return "V"; }
    std::optional<std::string> masterPath() const override { return std::nullopt; }
    bool isMasterVersion() const override { return false; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return stack; }
    std::optional<std::int64_t> rotation() const override { return turn; }
    std::optional<double> masterFileWidth() const override { return 6000; }
    std::optional<double> masterFileHeight() const override { return 4000; }
};

// Gives zero to four points. Zero points make a curve that is present but empty, which is a
// different case from a curve that was never set.
CurvePoints curve(Input& input) {
    std::vector<CurvePoint> points;
    for (std::size_t n = input.byte() % 5; n > 0; --n)
        points.push_back({input.number(), input.number()});
    return points;
}

// Writes every state and reads it back, for either generation: the decoder is picked from the type
// of the state member. Only a LuminarError is caught while writing, so any other exception escapes
// and ends the run as a failure.
template <class States>
void check(const States& states) {
    for (const auto& state : states) {
        std::string text;
        try {
            text = state.stateText();
        } catch (const LuminarError& error) {
            if (error.code() != LuminarError::Code::cannotWriteStateHistory)
                std::abort();
            // States after the failing one are not looked at.
            return; // the version's history fails as a whole
        }
        // Once a text has been written there is no acceptable error left: whatever the decoder
        // throws, the writer produced something its own reader refuses.
        try {
            (void)decltype(state.state)::fromText(text);
        } catch (...) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    auto stack = std::make_shared<Stack>();
    // Nothing is filtered here, so the size may be NaN, infinite, zero or negative, and the
    // factories must cope with it.
    stack->_originalImageSize = {input.number(), input.number()};
    stack->_originalImageIsRaw = input.flag();
    // Quarter turns from 0 to 360, with 360 kept as a value of its own beside 0.
    stack->_originalImageRotation = (input.byte() % 5) * 90;
    // Steps of 45 up to 360, so a byte of 3 gives 135, which is no quarter turn. It is drawn
    // separately and need not agree with the original rotation above.
    stack->_combinedRotation = (input.byte() % 9) * 45;
    if (input.flag())
        stack->_flipAdjustment =
            FlipAdjustment(CatalogType::Lightroom, input.flag(), FlipType(input.byte() % 4));
    if (input.flag())
        stack->_straightenAdjustment =
            StraightenAdjustment(CatalogType::Lightroom, input.flag(), input.number());
    // Sizes and origin are independent numbers, so the crop may lie outside the image or have no
    // area.
    if (input.flag()) {
        CropAdjustment crop(CatalogType::Lightroom);
        crop.isEnabled = input.flag();
        crop.originalSize = {input.number(), input.number()};
        crop.newSize = {input.number(), input.number()};
        crop.origin = {input.number(), input.number()};
        stack->_cropAdjustment = crop;
    }
    if (input.flag()) {
        PhotoDevelopmentAdjustment d(CatalogType::Lightroom);
        d.light.isEnabled = input.flag();
        d.light.exposure = input.optional();
        d.light.contrast = input.optional();
        d.light.highlights = input.optional();
        d.light.shadows = input.optional();
        d.light.blacks = input.optional();
        d.light.whites = input.optional();
        d.light.brightness = input.optional();
        d.color.saturation = input.optional();
        d.color.vibrance = input.optional();
        d.color.wb.isEnabled = input.flag();
        d.color.wb.whiteBalance = WhiteBalance(input.byte() % 9);
        // Each run fills the white balance through one model only: temperature and tint, their RGB
        // counterparts, or an XYZ triple.
        switch (input.byte() % 3) {
        case 0:
            d.color.wb.setTemperature(input.optional());
            d.color.wb.setTint(input.optional());
            break;
        case 1:
            d.color.wb.setRGBTemperature(input.optional());
            d.color.wb.setRGBTint(input.optional());
            break;
        default:
            // The triple is fed by single() because a finite double beyond float's range has no
            // defined conversion. The braces guarantee that the three reads happen from left to
            // right.
            d.color.wb.setXYZCaptureOneRAW(XYZTriple{input.single(), input.single(), input.single()});
        }
        d.effects.isEnabled = input.flag();
        d.effects.clarity = input.optional();
        d.effects.dehaze = input.optional();
        d.effects.texture = input.optional();
        if (input.flag())
            d.curves.rgbCurve = curve(input);
        if (input.flag())
            d.curves.redCurve = curve(input);
        d.bwChannelMixer.isEnabled = input.flag();
        if (input.flag()) {
            ColorMix mix;
            // The comma operators fix the order of the reads, so the same input always fills the
            // same channels.
            mix.redValue = input.number(), mix.yellowValue = input.number(), mix.greenValue = input.number();
            mix.cyanValue = input.number(), mix.blueValue = input.number(), mix.magentaValue = input.number();
            d.bwChannelMixer.bwColorMix = mix;
            if (input.flag())
                d.bwChannelMixer.altColorMix = mix;
        }
        stack->_developAdjustment = d;
    }
    // The native map below receives the addresses of these records. They are declared at function
    // level, outside the block that fills the map, so that they are still alive when the factory
    // reads them.
    LuminarFilmGrain grain;
    grain.isEnabled = input.flag();
    grain.amount = input.number(), grain.roughness = input.number(), grain.size = input.number();
    LuminarGlowEffect glow;
    glow.amount = input.number(), glow.contrast = input.number(), glow.warmth = input.number();
    LuminarWBTemperature wb;
    wb.temperature = input.number(), wb.tint = input.number();
    wb.n_temperature = input.optional(), wb.n_tint = input.optional();
    LuminarLandscape landscape;
    std::optional<LuminarNativeRecords> natives;
    if (input.flag()) {
        natives.emplace();
        // The low four bits each add one record: 5 adds the grain and the temperature records, 15
        // adds all four.
        const std::uint8_t which = input.byte();
        if (which & 1)
            natives->emplace(LayerStateIdentifier::FilmGrainAdjustmentLayer, &grain);
        if (which & 2)
            natives->emplace(LayerStateIdentifier::GlowEffectAdjustmentLayer, &glow);
        if (which & 4)
            natives->emplace(LayerStateIdentifier::DevelopAdjustmentSubLayer, &wb);
        if (which & 8)
            natives->emplace(LayerStateIdentifier::LandscapeEnhancerAdjustmentLayer, &landscape);
        // A map that exists is never empty. With a byte such as 16 none of the four bits is set,
        // and the grain record is put in.
        if (natives->empty())
            natives->emplace(LayerStateIdentifier::FilmGrainAdjustmentLayer, &grain);
        // Set together with the map, so the stack reports native adjustments exactly when there
        // are some.
        stack->natives = true;
    }
    Version version;
    version.stack = stack;
    // The version and the stack must tell the same rotation.
    version.turn = stack->_combinedRotation;
    const std::optional<CCT> cct =
        input.flag() ? std::optional<CCT>(CCT::withTemperature(input.number(), input.number()))
                     : std::nullopt;
    // The second path holds the byte FF, which never occurs in UTF-8, and the control character
    // 01, which XML 1.0 does not allow. It drives the text writer into its failure path.
    const std::string path = input.flag() ? "/Volumes/Photos/IMG.CR2" : "/p/\xff\x01.jpg";
    // This factory gets the stack through the version and no native map; the next one gets both
    // directly.
    check(Luminar4LayerStateFactory::historyStates(path, version, nullptr, cct));
    check(LuminarAILayerStateFactory::writableStates(path, version, *stack, natives, nullptr, cct));
    return 0;
}
