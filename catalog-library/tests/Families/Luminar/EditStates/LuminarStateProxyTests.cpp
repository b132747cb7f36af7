// The Luminar 4 and Luminar AI proxies: the general facts of a state, how tool layers and the develop
// chain are found (first match only, the first top-level layer only, the layer identifier only),
// opening state files safely, and one proxy read from eight threads at once.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopAdjustmentReader.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoStateProxy.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace quor;
using namespace quor::test;
namespace fs = std::filesystem;

namespace {

using Id = LayerStateIdentifier;

// Left undefined on purpose of use: a proxy type without a specialization below fails to compile
// instead of picking a wrong state or layer type.
template <class Proxy>
struct Generation;
template <>
struct Generation<Luminar4StateProxy> {
    using State = Luminar4State;
    using Layer = LuminarLayerState;
};
template <>
struct Generation<LuminarAIStateProxy> {
    using State = LuminarAIState;
    using Layer = LuminarAILayerState;
};

// Fixture for the tests that must hold for both generations. Its helpers are static and fix the
// layer and state types from the proxy; the tests reach them through TestFixture because the base
// class depends on the type parameter.
template <class Proxy>
class LuminarLayeredStateProxyTest : public ::testing::Test {
public:
    using State = typename Generation<Proxy>::State;
    using Layer = typename Generation<Proxy>::Layer;

    static std::unique_ptr<Proxy> proxy(std::vector<Layer> tools) {
        return proxyOf<Proxy>(stateWithTools<State>(std::move(tools)));
    }
    // Takes a plain string, so a layer made here has its layer identifier set. Tests that want
    // none call layer() directly or reset the field.
    static Layer tool(std::string identifier, std::vector<LuminarEffect> effects = {}, bool enabled = true) {
        return layer<Layer>(std::move(identifier), std::move(effects), enabled);
    }
    // The sub-layer gets exactly one effect, so tests can use effectsArray->front() on it, and a
    // second effect has to be pushed on by hand.
    static Layer develop(std::string effectIdentifier,
                         std::map<std::string, LuminarEffectParameter> parameters,
                         std::vector<Layer> nested = {}) {
        LuminarEffect developEffect = effect(std::move(effectIdentifier), std::move(parameters));
        return developLayer<Layer>({developEffect}, std::move(nested));
    }
};

using Generations = ::testing::Types<Luminar4StateProxy, LuminarAIStateProxy>;
// Each TYPED_TEST below runs once per proxy in this list; a new entry also needs its Generation
// specialization.
TYPED_TEST_SUITE(LuminarLayeredStateProxyTest, Generations);

// Relies on LogLevel being ordered by severity. Records below warning are not counted, so extra
// informational lines do not upset the tests that expect exactly one.
std::size_t linesAtWarningOrAbove(const MemoryLogDestination& log) {
    std::size_t count = 0;
    for (const LogRecord& record : log.records())
        count += record.level >= LogLevel::warning ? 1 : 0;
    return count;
}

} // namespace

TYPED_TEST(LuminarLayeredStateProxyTest, StateIdComesFromTheFileName) {
    using State = typename TestFixture::State;
    State state = stateWithTools<State>(std::vector<typename TestFixture::Layer>{});
    // A different id inside the state shows that the one from the path wins.
    state.stateId = "held by the state";
    // Only the last extension is dropped: "x.y.state" gives "x.y", while "0F3A" has none and is
    // kept whole.
    for (const auto& [path, stateId] : std::vector<std::pair<std::string, std::string>>{
             {"/c/History/0A1B.state", "0A1B"}, {"/c/History/x.y.state", "x.y"}, {"/c/History/0F3A", "0F3A"}})
        EXPECT_EQ(proxyOf<TypeParam>(state, path)->stateId(), stateId) << path;
}

TYPED_TEST(LuminarLayeredStateProxyTest, OrientationCodes) {
    using State = typename TestFixture::State;
    // 0, 9 and -1 lie outside the EXIF range of 1 to 8 and fall back to TopLeft instead of failing
    // the read.
    for (const auto& [code, orientation] :
         std::vector<std::pair<std::int64_t, EXIFOrientation>>{{1, EXIFOrientation::TopLeft},
                                                               {6, EXIFOrientation::RightTop},
                                                               {8, EXIFOrientation::LeftBottom},
                                                               {0, EXIFOrientation::TopLeft},
                                                               {9, EXIFOrientation::TopLeft},
                                                               {-1, EXIFOrientation::TopLeft}}) {
        // This state has no layers at all, so the orientation has to be answered without them.
        State state;
        state.kMPHistoryDictionaryOrientationKey = code;
        EXPECT_EQ(proxyOf<TypeParam>(state)->orientation(), orientation) << code;
    }
}

TYPED_TEST(LuminarLayeredStateProxyTest, WhiteBalanceFromTheSelectedPreset) {
    // The preset text is matched exactly, case included: "Tungsten" is recognised, "tungsten" is
    // not. Empty and unknown texts, "separator" and "Auto" among them, fall back to asShot.
    for (const auto& [preset, balance] :
         std::vector<std::pair<std::string, WhiteBalance>>{{"Custom", WhiteBalance::custom},
                                                           {"", WhiteBalance::asShot},
                                                           {"As Shot", WhiteBalance::asShot},
                                                           {"Daylight", WhiteBalance::daylight},
                                                           {"Cloudy", WhiteBalance::cloudy},
                                                           {"Shade", WhiteBalance::shade},
                                                           {"Tungsten", WhiteBalance::tungsten},
                                                           {"tungsten", WhiteBalance::asShot},
                                                           {"Fluorescent", WhiteBalance::fluorescent},
                                                           {"Flash", WhiteBalance::flash},
                                                           {"separator", WhiteBalance::asShot},
                                                           {"Auto", WhiteBalance::asShot}}) {
        // The preset belongs to the effect itself and not to its parameters, so it is set after
        // building. Index 0 is the develop sub-layer, and both dereferences hold because develop()
        // fills the sub-layer list and the effect list.
        auto developTool = TestFixture::develop("MIPLDevelopCommonEffectID", {});
        (*developTool.subLayersStates)[0].effectsArray->front().SelectedPresetId = preset;
        EXPECT_EQ(TestFixture::proxy({developTool})->whiteBalance(), balance) << preset;
    }
}

TYPED_TEST(LuminarLayeredStateProxyTest, AStateWithoutLayersAnswersNothing) {
    using State = typename TestFixture::State;
    // Two different states with the same meaning: here the optional list of layers is unset, in
    // the next it is present but empty. Both must read back and give the same answers.
    State noLayers;
    State emptyLayers;
    emptyLayers.layers.emplace();
    for (const State& state : {noLayers, emptyLayers}) {
        const auto proxy = proxyOf<TypeParam>(state);
        EXPECT_EQ(proxy->layerCount(), 0);
        EXPECT_FALSE(proxy->hasDevelopLayer());
        EXPECT_FALSE(proxy->hasCurveLayer());
        EXPECT_FALSE(proxy->hasGlowEffectLayer());
        EXPECT_FALSE(proxy->hasAdvancedContrastLayer());
        EXPECT_FALSE(proxy->originalImageIsRaw());
        // White balance has a fallback value, whereas a missing parameter is std::nullopt and a
        // missing layer gives a default status; callers have to tell these apart.
        EXPECT_EQ(proxy->whiteBalance(), WhiteBalance::asShot);
        EXPECT_EQ(proxy->developParameter(DevelopAdjustmentSubLayer::Parameter::Exposure), std::nullopt);
        EXPECT_EQ(proxy->isLayerEnabled(Id::FilmGrainAdjustmentLayer), LuminarLayerStatus{});
    }
}

TYPED_TEST(LuminarLayeredStateProxyTest, RawOriginalByTheDevelopEffect) {
    // The effect's identifier alone decides this; the parameter map is empty in both cases.
    EXPECT_TRUE(
        TestFixture::proxy({TestFixture::develop("MIPLRawDevelopCommonEffectID", {})})->originalImageIsRaw());
    EXPECT_FALSE(
        TestFixture::proxy({TestFixture::develop("MIPLDevelopCommonEffectID", {})})->originalImageIsRaw());
}

TYPED_TEST(LuminarLayeredStateProxyTest, ToolLayersAreTheFirstTopLevelLayersSubLayersFoundByLayerIdentifier) {
    using Layer = typename TestFixture::Layer;
    using State = typename TestFixture::State;
    // Each layer gets its own amount, so the number read back tells which layer answered.
    const auto grain = [](double amount) {
        return TestFixture::tool("GrainNewAdjustmentLayer",
                                 {effect("MIPLGrainNewEffect", {{"Amount", valued(amount)}})});
    };
    // Folds two levels of absence into one: no answer at all and an answer without a value both
    // become std::nullopt.
    const auto amount = [](const LuminarStateProxy& proxy) {
        const auto answer = proxy.filmGrainParameter(LuminarFilmGrain::Parameter::Amount);
        return answer ? answer->value : std::nullopt;
    };

    // The first match only, and its flags play no part.
    Layer disabled = grain(1);
    disabled.enabled = false;
    disabled.hidden = true;
    // The disabled, hidden layer comes first and must still answer with 1; the enabled one behind
    // it, holding 2, is not consulted.
    const auto first = TestFixture::proxy({disabled, grain(2)});
    EXPECT_TRUE(first->hasFilmGrainLayer());
    EXPECT_EQ(amount(*first), 1);
    // The status does report the disabled flag, although the lookup ignores it. layerStatus is
    // held to the same result as isLayerEnabled.
    EXPECT_EQ(first->isLayerEnabled(Id::FilmGrainAdjustmentLayer), (LuminarLayerStatus{false, false}));
    EXPECT_EQ(first->layerStatus(Id::FilmGrainAdjustmentLayer),
              first->isLayerEnabled(Id::FilmGrainAdjustmentLayer));

    Layer masked = grain(3);
    // An enabled mask leaves the status at {true, false}, so it shows in neither field.
    masked.maskEnabled = true;
    EXPECT_EQ(TestFixture::proxy({masked})->isLayerEnabled(Id::FilmGrainAdjustmentLayer),
              (LuminarLayerStatus{true, false}));

    // The identifier alone does not find a layer.
    Layer identifierOnly = grain(4);
    // What remains is a layer with the right identifier and the right effect but no layer
    // identifier, so a miss can have no other cause.
    identifierOnly.layerIdentifier.reset();
    identifierOnly.identifier = "GrainNewAdjustmentLayer";
    EXPECT_FALSE(TestFixture::proxy({identifierOnly})->hasFilmGrainLayer());

    // Under the second top-level layer, or nested below another tool: not found.
    State second = stateWithTools<State>(std::vector<Layer>{});
    // layers is already set by stateWithTools, so it can be appended to. The first top-level layer
    // has no tools and the grain sits under the second.
    second.layers->push_back(withSubLayers(layer<Layer>("Second"), {grain(5)}));
    const auto underSecond = proxyOf<TypeParam>(second);
    // Top-level layers are what is counted; the nested grain layer does not make it 3.
    EXPECT_EQ(underSecond->layerCount(), 2);
    EXPECT_FALSE(underSecond->hasFilmGrainLayer());
    EXPECT_FALSE(TestFixture::proxy({withSubLayers(TestFixture::tool("FadeEffect"), {grain(6)})})
                     ->hasFilmGrainLayer());

    // Each lookup finds its own tool whichever was asked first.
    const auto both = TestFixture::proxy(
        {TestFixture::tool("FadeEffect", {effect("MIPLFadeEffect", {{"Amount", valued(7)}})}), grain(8)});
    // The later tool is asked for after the earlier one, then asked for twice, so an answer kept
    // from one lookup must not leak into another or change on repetition.
    EXPECT_EQ(both->matteLookParameter(LuminarMatteLook::Parameter::Amount)->value, 7);
    EXPECT_EQ(amount(*both), 8);
    EXPECT_EQ(amount(*both), 8);
}

TYPED_TEST(LuminarLayeredStateProxyTest, TheDevelopChain) {
    using Layer = typename TestFixture::Layer;
    using P = DevelopAdjustmentSubLayer::Parameter;

    // Two develop layers of which only the second holds the sub-layer: there is none.
    const auto second = TestFixture::proxy(
        {TestFixture::tool("DevelopAdjustmentLayer"), TestFixture::develop("MIPLDevelopCommonEffectID", {})});
    EXPECT_FALSE(second->hasDevelopLayer());
    EXPECT_FALSE(second->hasCurveLayer());

    // A develop sub-layer straight among the tools is not the develop sub-layer.
    EXPECT_FALSE(TestFixture::proxy(
                     {TestFixture::tool("DevelopAdjustmentSubLayer",
                                        {effect("MIPLDevelopCommonEffectID", {{"Exposure", valued(1)}})})})
                     ->hasDevelopLayer());

    // Parameters come from the first effect only.
    Layer twoEffects = TestFixture::develop("MIPLDevelopCommonEffectID", {{"Contrast", valued(3)}});
    (*twoEffects.subLayersStates)[0].effectsArray->push_back(effect("MIPLOther", {{"Exposure", valued(1)}}));
    const auto develop = TestFixture::proxy({twoEffects});
    EXPECT_EQ(develop->developParameter(P::Exposure), std::nullopt);
    EXPECT_EQ(develop->developParameter(P::Contrast)->value, 3);
    // Only tools are found by identifier; the develop sub-layer is not among them.
    EXPECT_EQ(develop->isLayerEnabled(Id::DevelopAdjustmentSubLayer), LuminarLayerStatus{});

    // The nested layers, each read from its first effect whatever that effect is called.
    Layer curve = layer<Layer>(
        "CurveLayer",
        {effect("Anything", {{"RGB", valued(1)}}), effect("MIPLCurveEffect", {{"R", valued(2)}})},
        /*enabled=*/false);
    // Placed ahead of the real curve layer and holding G. If a nested layer were matched by its
    // plain identifier, this one would be found first and G would answer 1 instead of
    // std::nullopt.
    Layer identifierOnlyCurve = layer<Layer>(std::nullopt, {effect("Anything", {{"G", valued(1)}})});
    identifierOnlyCurve.identifier = "CurveLayer";
    const auto nested = TestFixture::proxy({TestFixture::develop(
        "MIPLDevelopCommonEffectID", {},
        {identifierOnlyCurve, curve,
         layer<Layer>("BlacksWhitesEffectSubLayer",
                      {effect("MIPLBlacksWhites", {{"Blacks", valued(-4)}, {"Separator", valued(9)}})}),
         layer<Layer>("ClarityLayerSubLayer", {effect("MIPLClarity", {{"Clarity", valued(12)}})})})});
    // Presence, the enabled flag and the values are independent: the layer is found, reported as
    // disabled, and its RGB value can still be read.
    EXPECT_TRUE(nested->hasCurveLayer());
    EXPECT_FALSE(nested->isCurveLayerEnabled());
    EXPECT_EQ(nested->curveParameter(CurveLayerChannel::RGB)->value, 1);
    EXPECT_EQ(nested->curveParameter(CurveLayerChannel::R), std::nullopt);
    EXPECT_EQ(nested->curveParameter(CurveLayerChannel::G), std::nullopt);
    EXPECT_EQ(nested->blacksWhitesParameter(BlacksWhitesParameter::Blacks)->value, -4);
    EXPECT_EQ(nested->blacksWhitesParameter(BlacksWhitesParameter::Separator)->value, 9);
    // Asking for a key the effect lacks gives std::nullopt, even though its neighbours Blacks and
    // Separator are there.
    EXPECT_EQ(nested->blacksWhitesParameter(BlacksWhitesParameter::Whites), std::nullopt);
    EXPECT_EQ(nested->clarityParameter()->value, 12);
}

TYPED_TEST(LuminarLayeredStateProxyTest, GlowAndOrtonPresence) {
    // These are the layers Luminar 4 uses. The same tree goes to both proxies, and the expected
    // answers are derived from appVersion.
    const auto proxy = TestFixture::proxy(
        {TestFixture::tool("OrtonEffectAdjustmentLayer"), TestFixture::tool("GlowNewAdjustmentLayer")});
    const bool isLuminar4 = proxy->appVersion() == LuminarAppVersion::luminar4;
    // Luminar AI has no Orton effect of its own and keeps its glow in another layer.
    EXPECT_EQ(proxy->hasOrtonEffectLayer(), isLuminar4);
    EXPECT_EQ(proxy->hasGlowEffectLayer(), isLuminar4);
    // The reverse case: "GlowOrtonAdjustmentLayer" counts as the glow layer for Luminar AI and not
    // for Luminar 4.
    EXPECT_EQ(TestFixture::proxy({TestFixture::tool("GlowOrtonAdjustmentLayer")})->hasGlowLayer(),
              !isLuminar4);
}

TEST(LuminarStateFiles, HostileFilesGiveNoProxyAndOneLine) {
    const auto log = quor::testing::catalogLogCapture();
    quor::testing::TestFolder folder;
    const fs::path root = folder.path();

    fs::create_directory(root / "folder.state");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo((root / "fifo.state").c_str(), 0600), 0);
    // Reading /dev/zero never reaches an end, so a reader that waits for end of file would not
    // return. The symbolic link gives it an ordinary looking name.
    fs::create_symlink("/dev/zero", root / "zero.state");
    { std::ofstream big(root / "big.state"); }
    // The file must exist before it can be resized, hence the stream opened and closed in its own
    // scope above. Its length becomes 104,857,600 bytes.
    fs::resize_file(root / "big.state", 100 * 1024 * 1024); // sparse: nothing is written
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(root / "text.state") << "not a property list";
    // This one is a well-formed property list, so parsing succeeds; it is the string where a list
    // of layers belongs that has to be rejected.
    std::ofstream(root / "shape.state") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">"
                                           "<dict><key>Layers</key><string>x</string></dict></plist>";
    std::ofstream(root / "empty.state");

    // The log is cleared before each call, so the count belongs to one proxy type and one file.
    // Exactly one line is expected: none would hide the failure, and two would report it twice.
    for (const std::string name : {"folder.state", "fifo.state", "zero.state", "big.state", "text.state",
                                   "shape.state", "empty.state"}) {
        const std::string path = (root / name).string();
        log->clear();
        EXPECT_EQ(Luminar4StateProxy::make(path), nullptr) << name;
        EXPECT_EQ(linesAtWarningOrAbove(*log), 1u) << name;
        log->clear();
        EXPECT_EQ(LuminarAIStateProxy::make(path), nullptr) << name;
        EXPECT_EQ(linesAtWarningOrAbove(*log), 1u) << name;
        log->clear();
        EXPECT_EQ(LuminarNeoStateProxy::make(path, "/m.jpg", EXIFOrientation::TopLeft, false), nullptr)
            << name;
        EXPECT_EQ(linesAtWarningOrAbove(*log), 1u) << name;
    }

    // Nothing at the path: no proxy and not a word.
    log->clear();
    EXPECT_EQ(Luminar4StateProxy::make((root / "missing.state").string()), nullptr);
    // Here the parent folder is missing as well, which must count as nothing at the path and not
    // as a failure.
    EXPECT_EQ(LuminarAIStateProxy::make((root / "missing" / "x.state").string()), nullptr);
    EXPECT_EQ(
        LuminarNeoStateProxy::make((root / "missing.state").string(), "", EXIFOrientation::TopLeft, false),
        nullptr);
    // Counts records of every level, unlike linesAtWarningOrAbove, so even a debug line would fail
    // this.
    EXPECT_EQ(log->records().size(), 0u);
}

TEST(LuminarStateFiles, AStateFileGivesItsProxy) {
    const auto log = quor::testing::catalogLogCapture();
    quor::testing::TestFolder folder;
    const fs::path path = folder.path() / "History" / "0A1B.state";
    fs::create_directories(path.parent_path());
    const LuminarAIState state =
        stateWithTools<LuminarAIState>(std::vector<LuminarAILayerState>{layer<LuminarAILayerState>(
            "GrainNewAdjustmentLayer", {effect("MIPLGrainNewEffect", {{"Size", valued(4)}})})});
    // The stream is a temporary, so the file is complete and closed before make opens it.
    std::ofstream(path) << state.stringRepresentation();

    // Five seconds of slack let an edit date slightly behind this clock reading pass.
    const Date before = Date::now().addingTimeInterval(-5);
    const auto proxy = LuminarAIStateProxy::make(path.string());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->stateId(), "0A1B");
    EXPECT_EQ(proxy->filmGrainParameter(LuminarFilmGrain::Parameter::Size)->value, 4);
    EXPECT_GE(proxy->editDate().timeIntervalSinceReferenceDate(), before.timeIntervalSinceReferenceDate());
    // A Luminar 4 state is no Luminar AI state: its layers lack the AI keys.
    const fs::path luminar4Path = folder.path() / "History" / "L4.state";
    std::ofstream(luminar4Path) << stateWithTools<Luminar4State>(
                                       std::vector<LuminarLayerState>{layer<LuminarLayerState>("FadeEffect")})
                                       .stringRepresentation();
    // Reading the file with its own proxy first shows that it is valid, so the null from the
    // Luminar AI proxy below comes from the mismatch between generations.
    EXPECT_NE(Luminar4StateProxy::make(luminar4Path.string()), nullptr);
    EXPECT_EQ(LuminarAIStateProxy::make(luminar4Path.string()), nullptr);
}

TEST(LuminarStateProxyThreads, OneProxyReadFromEightThreadsAnswersAlike) {
    std::vector<ToolReaderRow> rows = sharedToolReaders();
    rows.push_back(luminarAIGlowReader());
    std::vector<LuminarAILayerState> tools;
    // The value stored for a case is its own ordinal, so an answer mixed up with another case of
    // the same tool shows as a different number.
    for (const ToolReaderRow& row : rows)
        tools.push_back(filledToolLayer<LuminarAILayerState>(
            row, [](std::size_t ordinal) { return valued(static_cast<double>(ordinal)); }));
    tools.push_back(developLayer<LuminarAILayerState>(
        {effect("MIPLRawDevelopCommonEffectID", {{"Exposure", valued(20)}, {"Temperature", valued(5000)}})}));
    const auto proxy = aiProxy(std::move(tools));

    // Flattens everything read from the proxy into strings, so that two runs compare with one
    // vector equality. It goes through the single readers first, then through the adjustments
    // built on top of them.
    const auto answers = [&proxy, &rows] {
        std::vector<std::string> texts;
        for (const ToolReaderRow& row : rows)
            for (std::size_t ordinal = 0; ordinal < row.caseCount; ++ordinal) {
                const auto answer = row.read(*proxy, ordinal);
                // A missing answer and an answer without a value both become "-", which keeps one
                // entry per case and the positions aligned between runs.
                texts.push_back(answer && answer->value ? std::to_string(*answer->value) : "-");
            }
        texts.push_back(LuminarSunRays::make(*proxy).description());
        texts.push_back(LuminarDetailsEnhancer::make(*proxy).description());
        texts.push_back(LuminarGlowEffect::make(*proxy).description());
        texts.push_back(LuminarWBTemperature::make(*proxy).description());
        PhotoDevelopmentAdjustment develop(CatalogType::Luminar4);
        // Fills the adjustment in place; it is created anew on each call, so no thread shares it.
        updateFromLuminarState(develop, proxy.get());
        texts.push_back(develop.description());
        return texts;
    };
    // Taken on this thread before the others start, as the yardstick for all eight.
    const std::vector<std::string> expected = answers();
    // Sized up front: each thread assigns to its own element and the outer vector never grows, so
    // the results need no lock.
    std::vector<std::vector<std::string>> seen(8);
    std::vector<std::thread> threads;
    // index is captured by value because the loop goes on changing it while threads run. The other
    // captures are references, valid because the threads are joined before the test ends.
    for (std::size_t index = 0; index < seen.size(); ++index)
        threads.emplace_back([&, index] {
            // Repeating the reads makes the threads overlap for longer, 160 passes in all. Each
            // round overwrites the previous one, so the comparison below sees the last.
            for (int round = 0; round < 20; ++round)
                seen[index] = answers();
        });
    // Joining has to come before the comparison, so that the writes to seen are finished and
    // visible. It is also required before the vector goes away, since destroying a joinable
    // std::thread terminates the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& texts : seen)
        EXPECT_EQ(texts, expected);
}

TEST(LuminarStateFiles, AHandMadeTreeReadsAsAState) {
    using Dictionary = PropertyValue::Dictionary;
    // The builder's layer carries "Identifier" only; given its "LayerIdentifier" it is a tool.
    Dictionary grain = luminar4LayerTree("GrainNewAdjustmentLayer");
    // Spells out the stored shape: parameters are a dictionary by name, and each holds its number
    // under "Value".
    Dictionary parameters{{"Amount", Dictionary{{"Value", 33.0}}}};
    grain.insert_or_assign("EffectsArray",
                           PropertyValue::Array{Dictionary{{"Identifier", "MIPLGrainNewEffect"},
                                                           {"Parameters", parameters},
                                                           {"SelectedPresetId", ""}}});
    Dictionary identifierOnly = luminar4LayerTree("FadeEffect");
    // Copied after the effects were set, so it differs from grain in the one key added next.
    Dictionary withLayerIdentifier = grain;
    withLayerIdentifier.insert_or_assign("LayerIdentifier", "GrainNewAdjustmentLayer");
    Dictionary main = luminar4LayerTree("Main");
    // The layers without "LayerIdentifier" come first. "FadeEffect" has to stay unfound, and the
    // film grain tool is there by virtue of the third entry.
    main.insert_or_assign("SubLayersStates",
                          PropertyValue::Array{identifierOnly, grain, withLayerIdentifier});
    Dictionary tree = luminar4StateTree(PropertyValue::Array{main, luminar4LayerTree("Second")});
    tree.insert_or_assign("kMPHistoryDictionaryOrientationKey", std::int64_t{6});
    const Bytes bytes = PropertyList::write(PropertyValue(tree), PropertyList::Format::xml);
    // The view borrows from bytes without copying, so bytes has to stay alive during the call.
    const auto proxy = Luminar4StateProxy::fromBytes(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "/c/History/T.state",
        Date::now());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->layerCount(), 2);
    // Code 6, written as a 64-bit integer, comes back as RightTop, as it does for states from the
    // encoder.
    EXPECT_EQ(proxy->orientation(), EXIFOrientation::RightTop);
    EXPECT_FALSE(proxy->hasMatteLookLayer());
    EXPECT_TRUE(proxy->hasFilmGrainLayer());
    EXPECT_EQ(proxy->filmGrainParameter(LuminarFilmGrain::Parameter::Amount)->value, 33);
    EXPECT_TRUE(proxy->isLayerEnabled(LayerStateIdentifier::FilmGrainAdjustmentLayer).isEnabled);
}
