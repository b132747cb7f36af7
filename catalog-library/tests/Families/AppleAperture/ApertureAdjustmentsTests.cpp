// Aperture's adjustment archives and their translation: the eight archived classes, the typed
// operation records, the stack, and `update` carried into the neutral model. Archives are made with
// our own keyed archiver, and the real ones are the RKImageAdjustment rows of the iPhoto library.

#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureArchivedObjects.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentData.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentStack.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using Dictionary = ArchiveValue::Dictionary;

// An operation dictionary as Aperture archives it: the parameters under "inputKeys", "enabled" beside.
Dictionary operationDictionary(Dictionary inputs, std::optional<bool> enabled = true) {
    // Passing `std::nullopt` leaves the "enabled" key out altogether, which is a different input
    // from storing false: the tests expect a record without the key to count as enabled.
    Dictionary dictionary;
    dictionary["inputKeys"] = std::move(inputs);
    if (enabled)
        dictionary["enabled"] = *enabled;
    return dictionary;
}

// Builds a record with a fixed uuid, model id 1 and adjustment index 1000, so that a test varies
// just the name, the inputs, the flag and the mask. The flag goes into the archived dictionary,
// not into the record directly, so the constructor has to read it from there.
ApertureImageAdjustmentData record(const std::string& name, Dictionary inputs, bool enabled = true,
                                   bool hasMask = false) {
    return ApertureImageAdjustmentData(name, "uuid", 1, 1000, operationDictionary(std::move(inputs), enabled),
                                       hasMask);
}

// The 4000 by 3000 size matters to the geometry tests: a translated crop takes its original size
// from the stack, not from the operation.
ApertureImageAdjustmentStack freshStack() {
    return ApertureImageAdjustmentStack(false, 0, 0, 4000, 3000);
}

// Runs one record against a new stack and returns that stack by value, so results of separate
// calls never mix. Tests that need two records on one stack, or a stack altered beforehand, call
// `update` themselves.
ApertureImageAdjustmentStack applied(const ApertureImageAdjustmentData& data) {
    ApertureImageAdjustmentStack stack = freshStack();
    data.update(stack);
    return stack;
}

// Sends an object through real archive bytes and back. Decoding resolves the class name found in
// the bytes against `apertureArchiveClasses()`, so this exercises the class table as well as the
// encode and decode code of the object. Callers check the pointer against null before reading the
// fields.
template <class Object>
std::shared_ptr<Object> roundTrip(const std::shared_ptr<ArchivedObject>& object) {
    const Bytes bytes = KeyedArchive::archive(ArchiveValue(object), KeyedArchiveFormat::keyedArchiver);
    return KeyedArchive::unarchive(bytes, KeyedArchiveFormat::keyedArchiver, apertureArchiveClasses())
        .object<Object>();
}

// An object archived under a class name with the given fields, as another writer would have made it.
class RawObject final : public ArchivedObject {
public:
    // The fields are written exactly as given, so a test can leave keys out or store a value of
    // the wrong kind, such as a text for a coordinate. Only the writing side uses this class; on
    // reading, the name given here selects the class that gets built.
    RawObject(std::string name, Dictionary fields) : _name(std::move(name)), _fields(std::move(fields)) {}
    std::string archivedClassName() const override { return _name; }
    void encode(KeyedEncoder& coder) const override {
        for (const auto& [key, value] : _fields)
            coder.encode(key, value);
    }

private:
    std::string _name;
    Dictionary _fields;
};

// Writes with `RawObject` and reads with the class that `name` stands for. `Object` has to fit the
// class registered for that name, since the result is asked for as an `Object`.
template <class Object>
std::shared_ptr<Object> decodeRaw(const std::string& name, Dictionary fields) {
    return roundTrip<Object>(std::make_shared<RawObject>(name, std::move(fields)));
}

// MARK: Archived objects

TEST(ApertureArchivedObjectsTests, ControlPointsDecodeAndPrint) {
    const auto point =
        decodeRaw<DGControlPointObject>("DGControlPoint", Dictionary{{"x", 0.25}, {"y", 0.75}});
    ASSERT_NE(point, nullptr);
    // The third member was not among the archived fields and comes out as false.
    EXPECT_EQ(point->point, (DGControlPoint{0.25, 0.75, false}));
    EXPECT_EQ(point->description(), "ControlPoint[x=0.250,y=0.750]");
    // A value of another kind reads as the field's initial value, not as a failure.
    const auto odd = decodeRaw<DGControlPointObject>("DGControlPoint", Dictionary{{"x", "text"}, {"y", 1.0}});
    ASSERT_NE(odd, nullptr);
    // The unusable x falls back to 0 while the good y of 1.0 is still taken, so one bad field does
    // not spoil its neighbour.
    EXPECT_EQ(odd->point, (DGControlPoint{0, 1, false}));
}

TEST(ApertureArchivedObjectsTests, SpotsReadThePatchCentreOnlyWithAPatchAndAMissingOpacityAsZero) {
    // The patch centre is present in both variants below, so the `hasPatch` flag alone decides
    // whether it is read.
    const Dictionary common{{"DGSpotPatchSpot_center", "{10, 20}"},
                            {"DGSpotPatchSpot_radius", 5.5},
                            {"DGSpotPatchSpot_patchCenter", "{30, 40}"}};
    Dictionary withoutPatch = common;
    withoutPatch["DGSpotPatchSpot_hasPatch"] = false;
    const auto spot = decodeRaw<DGSpotPatchSpot>("DGSpotPatchSpot", withoutPatch);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->_center, (ArchivedPoint{10, 20}));
    EXPECT_EQ(spot->_patchCenter, (ArchivedPoint{0, 0}));
    EXPECT_EQ(spot->_opacity, 0.0) << "a missing key reads as 0";
    // A newly made spot starts at opacity 1, yet the decoded one above has 0: decoding overwrites
    // the initial value even when the key is absent. Treating the absent key as "keep the initial
    // value" would turn that 0 into 1.
    EXPECT_EQ(DGSpotPatchSpot()._opacity, 1.0);
    // Points print with one decimal and plain numbers with three, hence 10.0 beside 5.500.
    EXPECT_EQ(spot->description(), "DGSpotPatchSpot[center=(10.0, 20.0),radius=5.500]");

    Dictionary withPatch = common;
    withPatch["DGSpotPatchSpot_hasPatch"] = true;
    const auto patched = decodeRaw<DGMutableSpotPatchSpot>("DGMutableSpotPatchSpot", withPatch);
    ASSERT_NE(patched, nullptr);
    EXPECT_EQ(patched->_patchCenter, (ArchivedPoint{30, 40}));
    // The mutable class must keep its own archived name after decoding; otherwise writing it again
    // would change the class in the archive.
    EXPECT_EQ(patched->archivedClassName(), "DGMutableSpotPatchSpot");
}

TEST(ApertureArchivedObjectsTests, RedEyeSpotsOfEachClassDecode) {
    // Centres are stored as text in the "{x, y}" form and may mix fractions and whole numbers:
    // "{1.5, 2}" has to parse to 1.5 and 2.
    const Dictionary redEye{
        {"DGRedEyeSpot_center", "{1.5, 2}"}, {"DGRedEyeSpot_radius", 3.0}, {"DGRedEyeSpot_sensitivity", 0.5}};
    const auto mutableSpot = decodeRaw<DGMutableRedEyeSpot>("DGMutableRedEyeSpot", redEye);
    ASSERT_NE(mutableSpot, nullptr);
    EXPECT_EQ(mutableSpot->center(), (ArchivedPoint{1.5, 2}));
    EXPECT_EQ(mutableSpot->radius(), 3.0);
    EXPECT_EQ(mutableSpot->sensitivity(), 0.5);

    // The automatic spot reads its centre, radius and sensitivity from the same `DGRedEyeSpot_`
    // keys as the plain one and adds its own keys beside them, so the shared dictionary is copied
    // and extended.
    Dictionary automatic = redEye;
    automatic["DGiPhotoAutoRedEyeSpot_interocularDistance"] = 60.0;
    automatic["DGiPhotoAutoRedEyeSpot_maxFaceWidth"] = 200.0;
    automatic["DGiPhotoAutoRedEyeSpot_currentFaceWidth"] = 150.0;
    automatic["DGiPhotoAutoRedEyeSpot_eyeIndex"] = 1;
    const auto autoSpot = decodeRaw<DGiPhotoAutoRedEyeSpot>("DGiPhotoAutoRedEyeSpot", automatic);
    ASSERT_NE(autoSpot, nullptr);
    EXPECT_EQ(autoSpot->radius(), 3.0);
    EXPECT_EQ(autoSpot->interocularDistance(), 60.0);
    EXPECT_EQ(autoSpot->currentFaceWidth(), 150.0);
    EXPECT_EQ(autoSpot->eyeIndex(), 1);
    // The full text also covers the maximum face width, which has no check of its own above.
    EXPECT_EQ(
        autoSpot->description(),
        "DGiPhotoAutoRedEyeSpot[center=(1.5, 2.0),radius=3.000,sensitivity=0.500,interocularDistance=60.000,"
        "maxFaceWidth=200.000,currentFaceWidth=150.000,eyeIndex=1]");
}

TEST(ApertureArchivedObjectsTests, StrokesKeepNoneOfTheirContent) {
    // Both class names must resolve to something usable as an `RKRetouchBrushStroke`. The archive
    // does hold a mode of 3 and a true source flag, so the zeros below show that decoding drops
    // the content instead of finding none.
    for (const std::string name : {"RKRetouchBrushStroke", "RKMutableRetouchBrushStroke"}) {
        const auto stroke =
            decodeRaw<RKRetouchBrushStroke>(name, Dictionary{{"mode", 3}, {"hasSource", true}});
        ASSERT_NE(stroke, nullptr) << name;
        EXPECT_EQ(stroke->mode(), 0);
        EXPECT_FALSE(stroke->hasSource());
        // The text names the plain class for the mutable one too, so it cannot be used to tell the
        // two apart.
        EXPECT_EQ(stroke->description(), "RKRetouchBrushStroke[mode=0,sourceOffset=(0.0, 0.0)]");
    }
}

TEST(ApertureArchivedObjectsTests, EncodedObjectsDecodeToTheSameFields) {
    auto point = std::make_shared<DGControlPointObject>(DGControlPoint{0.1, 0.9, true});
    EXPECT_EQ(roundTrip<DGControlPointObject>(point)->point, point->point);

    auto automatic = std::make_shared<DGiPhotoAutoRedEyeSpot>();
    automatic->_center = {12.25, 7};
    automatic->_radius = 4;
    automatic->_sensitivity = 0.75;
    automatic->_maxFaceWidth = 90;
    // A negative index checks that the sign survives the trip through the archive.
    automatic->_eyeIndex = -3;
    const auto back = roundTrip<DGiPhotoAutoRedEyeSpot>(automatic);
    ASSERT_NE(back, nullptr);
    // Comparing the descriptions covers all the printed fields at once, but only to the printed
    // precision: a difference in the fourth decimal of the radius would go unnoticed here.
    EXPECT_EQ(back->description(), automatic->description());

    auto spot = std::make_shared<DGSpotPatchSpot>();
    // The flag has to be set before archiving. Without it the patch centre would come back as (0,
    // 0), and the comparison with (5, 6) would fail.
    spot->_hasPatch = true;
    spot->_patchCenter = {5, 6};
    spot->_opacity = 0.4;
    const auto spotBack = roundTrip<DGSpotPatchSpot>(spot);
    EXPECT_EQ(spotBack->_patchCenter, spot->_patchCenter);
    EXPECT_EQ(spotBack->_opacity, 0.4);
}

TEST(ApertureArchivedObjectsTests, HostileArchivesAreRefusedQuickly) {
    // One clock covers all the refusals in this test. The point is not just that bad input throws,
    // but that it throws before costing much time.
    const auto start = std::chrono::steady_clock::now();
    // Expects a `KeyedArchiveError` in particular, so an exception of an unrelated type, or none,
    // fails the test.
    const auto refused = [](const Bytes& bytes) {
        EXPECT_THROW(decodeApertureAdjustmentArchive(bytes), KeyedArchiveError);
    };
    // A class outside the allow-list.
    refused(KeyedArchive::archive(ArchiveValue(std::make_shared<RawObject>("NSTask", Dictionary{})),
                                  KeyedArchiveFormat::keyedArchiver));
    // Nested 300 deep: written by hand, since our own archiver refuses to write it.
    PropertyValue::Array objects{"$null"};
    // A keyed archive links its objects by position in the "$objects" array. The reference is
    // spelled here as a dictionary with the single key "CF$UID".
    const auto uid = [](std::int64_t index) {
        return PropertyValue(PropertyValue::Dictionary{{"CF$UID", index}});
    };
    const PropertyValue arrayClass(PropertyValue::Dictionary{
        {"$classname", "NSArray"}, {"$classes", PropertyValue::Array{"NSArray", "NSObject"}}});
    // Position 0 holds "$null", so level n sits at position n + 1 and points to n + 2. Level 0 is
    // at 1 and points to 2; level 299 is at 300 and points to 301, the leaf. The class description
    // follows at 302, which is why every array names `uid(302)`. Changing the depth means changing
    // that number as well.
    for (std::int64_t level = 0; level < 300; ++level)
        objects.push_back(PropertyValue::Dictionary{{"NS.objects", PropertyValue::Array{uid(level + 2)}},
                                                    {"$class", uid(302)}});
    // The leaf must be added before the class description: swapping these two lines would move the
    // class to 301 and break both the links and the class references.
    objects.push_back("leaf");
    objects.push_back(arrayClass);
    refused(
        PropertyList::write(PropertyValue::Dictionary{{"$archiver", "NSKeyedArchiver"},
                                                      {"$version", 100000},
                                                      {"$objects", objects},
                                                      {"$top", PropertyValue::Dictionary{{"root", uid(1)}}}},
                            PropertyList::Format::binary));
    // A cycle: an array that holds itself.
    PropertyValue::Array cyclic = objects;
    // Position 1 is also what "$top" names as the root, so a decoder that follows links without a
    // check would never leave it. The other entries stay in place to keep the class description at
    // position 302.
    cyclic[1] = PropertyValue::Dictionary{{"NS.objects", PropertyValue::Array{uid(1)}}, {"$class", uid(302)}};
    refused(
        PropertyList::write(PropertyValue::Dictionary{{"$archiver", "NSKeyedArchiver"},
                                                      {"$version", 100000},
                                                      {"$objects", cyclic},
                                                      {"$top", PropertyValue::Dictionary{{"root", uid(1)}}}},
                            PropertyList::Format::binary));
    // 100 MB large: refused on its size before it is parsed.
    refused(Bytes(100 * 1024 * 1024, 0));
    // An archive whose root is not a dictionary, and bytes that are no archive.
    refused(KeyedArchive::archive(ArchiveValue::Array{1, 2}, KeyedArchiveFormat::keyedArchiver));
    // These six bytes are the start of a binary property list header and nothing more, so
    // recognising the format by its first letters must not lead to reading past the end.
    refused(Bytes{'b', 'p', 'l', 'i', 's', 't'});
    // The limit is deliberately wide: it catches runaway work without failing on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// MARK: Operations

TEST(ApertureImageAdjustmentDataTests, EnabledFlagsAndClassesFollowTheDictionaryAndTheExactName) {
    // The flag is kept in two places, on the record and on the typed operation it owns, and both
    // have to agree after construction. They matter separately later, because some translations
    // follow the operation's flag.
    const auto withoutFlag = ApertureImageAdjustmentData("RKExposureOperation", "u", 1, 2,
                                                         operationDictionary({}, std::nullopt), false);
    EXPECT_TRUE(withoutFlag.isEnabled);
    EXPECT_TRUE(withoutFlag.adjData->isEnabled);
    const auto disabled = record("RKExposureOperation", {}, false);
    EXPECT_FALSE(disabled.isEnabled);
    EXPECT_FALSE(disabled.adjData->isEnabled);
    // Here even "inputKeys" is missing. An empty dictionary still makes a valid, enabled record.
    EXPECT_TRUE(ApertureImageAdjustmentData("RKCropOperation", "u", 1, 2, Dictionary{}, false).isEnabled);

    struct Case {
        std::string name;
        std::string text;
    };
    // The records carry no inputs, so the numbers in the texts are the defaults, such as a
    // temperature of 5000. Matching is by exact name: the lower-case spelling falls through to the
    // unknown operation. Being unknown here does not mean being ignored later, since
    // "RKRedEyeOperation" still yields a red eye adjustment when it updates a stack.
    for (const Case& c : std::vector<Case>{
             {"RKRedEyeOperation", "ApertureImageAdjustmentUnknownOperation"},
             {"RKColorOperation", "ApertureImageAdjustmentUnknownOperation"},
             {"rkexposureoperation", "ApertureImageAdjustmentUnknownOperation"},
             {"RKRawDecodeOperation", "ApertureImageAdjustmentRawDecodeOperation"},
             {"RKFlipOperation", "ApertureImageAdjustmentFlipOperation (flip=0)"},
             {"RKStraightenCropOperation", "ApertureImageAdjustmentStraightenCropOperation (rotation=0.0)"},
             {"RKExposureOperation", "ApertureImageAdjustmentExposureOperation (EV= 0.0; recovery= 0.0; "
                                     "brightness=0.0; blackpoint=0.0"},
             {"RKDevignetteOperation",
              "ApertureImageAdjustmentDevignetteOperation (intensity= 0.0; radius= 0.0)"},
             {"RKWhiteBalanceOperation", "ApertureImageWhiteBalanceOperation (temp=5000.0 ; tint=0.0)"},
         }) {
        EXPECT_EQ(record(c.name, {}).adjData->debugDescription(), c.text) << c.name;
    }
    // The devignette operation must also be usable as a vignette operation, although its text
    // above names a class of its own.
    EXPECT_NE(dynamic_cast<ApertureImageAdjustmentVignetteOperation*>(
                  record("RKDevignetteOperation", {}).adjData.get()),
              nullptr);
}

TEST(ApertureImageAdjustmentDataTests, ParametersReadTheirKindOrTheirDefault) {
    // With no inputs stored, these getters return their defaults. Colour type 2 is the one that
    // leads to temperature and tint when translated; types 0 and 1 lead to the gray and the skin
    // models.
    const auto whiteBalance = std::dynamic_pointer_cast<ApertureImageAdjustmentWhiteBalanceOperation>(
        record("RKWhiteBalanceOperation", {}).adjData);
    EXPECT_EQ(whiteBalance->colorType(), 2);
    EXPECT_EQ(whiteBalance->temperature(), 5000);
    EXPECT_EQ(whiteBalance->tint(), 0);
    // Both colours default to opaque red in calibrated RGB. The translation test for natural gray
    // relies on this same default as its model color.
    for (const auto& color : {whiteBalance->faceColor(), whiteBalance->grayColor()}) {
        EXPECT_EQ(color->space, ArchivedColor::Space::calibratedRGB);
        EXPECT_EQ((std::vector<double>{color->red, color->green, color->blue, color->alpha}),
                  (std::vector<double>{1, 0, 0, 1}));
    }

    // A number stored as 2.0 is accepted as the integer 2, because nothing is lost. The 0.5 below
    // is not rounded or cut but rejected, which gives the default of 0.
    const auto flip = std::dynamic_pointer_cast<ApertureImageAdjustmentFlipOperation>(
        record("RKFlipOperation", {{"inputFlipType", 2.0}}).adjData);
    EXPECT_EQ(flip->flipType(), 2);
    const auto halfFlip = std::dynamic_pointer_cast<ApertureImageAdjustmentFlipOperation>(
        record("RKFlipOperation", {{"inputFlipType", 0.5}}).adjData);
    EXPECT_EQ(halfFlip->flipType(), 0) << "a fraction is no integer";
    const auto textual = std::dynamic_pointer_cast<ApertureImageAdjustmentExposureOperation>(
        record("RKExposureOperation", {{"inputEV", "1.5"}}).adjData);
    EXPECT_EQ(textual->ev(), 0) << "a text is no number";

    // Fractional boosts are kept.
    for (const double boost : {0.5, 1.0, 0.75}) {
        const auto raw = std::dynamic_pointer_cast<ApertureImageAdjustmentRawDecodeOperation>(
            record("RKRawDecodeOperation", {{"inputBoostAmount", boost}}).adjData);
        EXPECT_EQ(raw->boostAmount(), boost);
    }

    // The key names spell out the channel, with "RGB" standing for luminance. Each half of a pair
    // falls back on its own: the highlight has its second value stored as 0.7 and keeps 0.75 as
    // its first, and the red low point has 0.1 stored as its first and keeps 0 as its second.
    // Green has nothing stored and equals a new channel.
    const auto levels = std::dynamic_pointer_cast<ApertureImageAdjustmentLevelsOperation>(
        record("RKLevelsOperation", {{"inputHilightDstRGB", 0.7}, {"inputBlackSrcRed", 0.1}}).adjData);
    EXPECT_EQ(levels->greenChannel(), LevelsDevelopmentAdjustment::Channel());
    EXPECT_EQ(levels->luminanceChannel().highlight(), (LevelsDevelopmentAdjustment::Pair{0.75, 0.7}));
    EXPECT_EQ(levels->redChannel().low(), (LevelsDevelopmentAdjustment::Pair{0.1, 0}));

    // Says whether the operation sees any colour offset. An offset counts only if it is a number
    // other than zero: absent keys, a stored 0.0 and the text "x" all leave the answer false,
    // while 0.01 is enough to make it true. The answer later decides whether an enabled enhance
    // record is flagged as unsupported.
    const auto offsets = [](Dictionary inputs) {
        return std::dynamic_pointer_cast<ApertureImageAdjustmentEnhanceOperation>(
                   record("RKEnhanceOperation", std::move(inputs)).adjData)
            ->hasColorOffsets();
    };
    EXPECT_FALSE(offsets({}));
    EXPECT_FALSE(offsets({{"inputBlackUOffset", 0.0}, {"inputGrayVOffset", "x"}}));
    EXPECT_TRUE(offsets({{"inputWhiteVOffset", 0.01}}));
}

TEST(ApertureImageAdjustmentDataTests, CurvesAreTheDefaultUntilStoredAndThenKept) {
    const auto curves = std::dynamic_pointer_cast<ApertureImageAdjustmentCurvesOperation>(
        record("RKCurvesOperation",
               {{"RGBCurvePoints",
                 ArchiveValue::Array{std::make_shared<DGControlPointObject>(DGControlPoint{0, 0.1}),
                                     std::make_shared<DGControlPointObject>(DGControlPoint{1, 0.9})}}})
            .adjData);
    EXPECT_EQ(curves->redCurve(), (CurvePoints{{0, 0}, {1, 1}, {5, 1}}));
    // Compares addresses, not values: a curve that is not stored must hand out the one shared
    // default instead of a copy of it.
    EXPECT_EQ(&curves->redCurve().points(), &ApertureImageAdjustmentCurvesOperation::defaultCurve().points());
    EXPECT_FALSE(curves->_redCurve) << "the default is not kept";
    EXPECT_EQ(curves->rgbCurve(), (CurvePoints{{0, 0.1}, {1, 0.9}}));
    // The stored points are removed only after the first read above. Since a curve without stored
    // points reads as the default, getting the same two points again proves that the second read
    // did not go back to the dictionary.
    curves->data.erase("RGBCurvePoints");
    EXPECT_EQ(curves->rgbCurve(), (CurvePoints{{0, 0.1}, {1, 0.9}})) << "kept from the first read";
}

// MARK: Stack

TEST(ApertureImageAdjustmentStackTests, AFreshStackHoldsItsGeometryAndTheDefaults) {
    const ApertureImageAdjustmentStack empty(false, 0, 0, 0, 0);
    const std::string text = empty.description();
    // Only the first line is compared. The arrows are each followed by U+FE0E, which asks for the
    // text form of the symbol, and that invisible character is part of the expected string.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Original Size : [\u2194\uFE0E:0.0 \u2195\uFE0E:0.0]");
    // Develop and raw decode settings exist from the start, with default values, while the
    // geometry, local and red eye adjustments stay empty until a record fills them. Tests below
    // therefore dereference the first two without running any geometry record.
    ASSERT_TRUE(empty.developAdjustment());
    EXPECT_EQ(empty.developAdjustment()->model, CatalogType::Aperture);
    EXPECT_EQ(empty.rawDecodeAdjustment(), RawDecodeAdjustment{});
    EXPECT_FALSE(empty.cropAdjustment() || empty.straightenAdjustment() || empty.flipAdjustment() ||
                 empty.localAdjustment() || empty.redEyeAdjustment() || empty.gradientBasedCorrections());
    // Every part begins with a line break, so it can only match at the start of a line and not
    // inside another entry.
    for (const char* part : {"\nCrop : none", "\nStraighten : none", "\nFlip : none", "\nLocal Adj: none",
                             "\nRedEye Adj: none", "\nLocally Applied Adj:No", "\nNS Adj:No"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    // Two equal angles of 90 count as not rotated, yet the combined rotation is 90 and the text
    // shows it.
    const ApertureImageAdjustmentStack rotated(true, 90, 90, 4000, 3000);
    EXPECT_FALSE(rotated.isRotated());
    EXPECT_EQ(rotated.combinedRotation(), 90);
    EXPECT_EQ(rotated.description().substr(0, rotated.description().find('\n')),
              "Original Size : [\u2194\uFE0E:4000.0 \u2195\uFE0E:3000.0 rot90:90]");
    // The opposite case: angles of 0 and 270 count as rotated, but the text has no "rot90" entry.
    // That entry therefore does not follow `isRotated()`.
    const ApertureImageAdjustmentStack turned(false, 0, 270, 10, 10);
    EXPECT_TRUE(turned.isRotated());
    EXPECT_EQ(turned.description().find("rot90"), std::string::npos);

    ApertureImageAdjustmentStack flipped = freshStack();
    // An adjustment that is present but flips nothing prints as "None" with a capital, while a
    // missing one prints as "none" in lower case. It does not count as a native adjustment either,
    // even though it is enabled.
    flipped._flipAdjustment = FlipAdjustment(CatalogType::Aperture, true, FlipType::noFlip);
    EXPECT_NE(flipped.description().find("\nFlip : None"), std::string::npos);
    EXPECT_FALSE(flipped.hasNativeAdjustments() || flipped.hasActiveNativeAdjustments());
}

// MARK: Translation

struct DevelopCase {
    // One row of the slider table. The target fields lie in different groups of the develop
    // settings, so each row brings a function that picks its field. The result is optional, which
    // keeps "not set" apart from a value of 0.
    std::string name;
    Dictionary inputs;
    std::function<std::optional<double>(const PhotoDevelopmentAdjustment&)> field;
    std::optional<double> expected;
};

TEST(ApertureTranslationTests, SlidersComeOntoTheNeutralScale) {
    using D = PhotoDevelopmentAdjustment;
    const auto brightness = [](const D& d) { return d.light.brightness; };
    const auto saturation = [](const D& d) { return d.color.saturation; };
    const auto noiseRadius = [](const D& d) { return d.details.noiseReductionRadius; };
    // Brightness shows both scaling and limit: 0.25 becomes 50, a factor of 200, and 0.6 would be
    // 120 but stops at 100. Saturation is centred on 1, so 1.5 gives 50, 0 gives -100 and a
    // missing value gives 0. A bias of -150 stops at -100 and a vibrancy of 2 at 100, whereas a
    // definition of 1.5 reaches 150 and is not held at 100. Exposure and shadows pass through
    // unscaled.
    for (const DevelopCase& c : std::vector<DevelopCase>{
             {"RKExposureOperation", {{"inputBrightness", 0.25}}, brightness, 50},
             {"RKExposureOperation", {{"inputBrightness", 0.6}}, brightness, 100},
             {"RKExposureOperation",
              {{"inputRecoveryEV", 0.75}},
              [](const D& d) { return d.light.whites; },
              50},
             {"RKExposureOperation",
              {{"inputBias", -150.0}},
              [](const D& d) { return d.light.blacks; },
              -100},
             {"RKExposureOperation", {{"inputEV", -0.5}}, [](const D& d) { return d.light.exposure; }, -0.5},
             {"RKEnhanceOperation", {{"inputSaturation", 1.5}}, saturation, 50},
             {"RKEnhanceOperation", {{"inputSaturation", 0.0}}, saturation, -100},
             {"RKEnhanceOperation", {}, saturation, 0},
             {"RKEnhanceOperation",
              {{"inputDefinition", 1.5}},
              [](const D& d) { return d.structure.definition; },
              150},
             {"RKEnhanceOperation",
              {{"inputContrast", 0.1}},
              [](const D& d) { return d.light.contrast; },
              20},
             {"RKEnhanceOperation",
              {{"inputVibrancy", 2.0}},
              [](const D& d) { return d.color.vibrance; },
              100},
             {"RKShadowHighlightOperation",
              {{"inputShadowAmount", 0.3}},
              [](const D& d) { return d.light.shadows; },
              0.3},
             {"RKNoiseReductionOperation",
              {{"inputEdgeDetail", 1.5}},
              [](const D& d) { return d.details.noiseReductionDetail; },
              50},
             {"RKNoiseReductionOperation", {{"inputRadius", 3.0}}, noiseRadius, 100},
             {"RKSharpenOperation",
              {{"inputIntensity", 0.5}},
              [](const D& d) { return d.details.sharpening; },
              50},
             {"RKWhiteBalanceOperation", {}, [](const D& d) { return d.color.wb.temperature(); }, 5000},
             {"RKWhiteBalanceOperation",
              {{"inputTint", 60.0}},
              [](const D& d) { return d.color.wb.tint(); },
              100},
             {"RKWhiteBalanceOperation",
              {{"inputColorType", 1}, {"inputFaceWarmth", 0.4}},
              [](const D& d) { return d.color.wb.skinWarmth(); },
              0.4},
         }) {
        // Every row runs on its own new stack, so a value left by one row cannot satisfy the next.
        const ApertureImageAdjustmentStack stack = applied(record(c.name, c.inputs));
        EXPECT_EQ(c.field(*stack.developAdjustment()), c.expected)
            << c.name << " " << c.inputs.begin()->first;
    }
}

TEST(ApertureTranslationTests, GatingTheMaskAndTheUnsupportedFlag) {
    // A disabled exposure record must leave no trace: neither its mask nor its exposure value of
    // 1.0 reaches the stack. The enabled one after it has a mask and no inputs, and the mask alone
    // is enough to report locally applied adjustments.
    const ApertureImageAdjustmentStack disabledMasked =
        applied(record("RKExposureOperation", {{"inputEV", 1.0}}, false, true));
    EXPECT_FALSE(disabledMasked.hasStandardAdjustmentsAppliedLocally());
    EXPECT_FALSE(disabledMasked.developAdjustment()->light.exposure);
    EXPECT_TRUE(
        applied(record("RKExposureOperation", {}, true, true)).hasStandardAdjustmentsAppliedLocally());

    // A stack without develop settings still takes the mask.
    ApertureImageAdjustmentStack bare = freshStack();
    // The settings have to be removed by hand because a new stack already has them. The update
    // must then neither fail nor create them again.
    bare._developAdjustment.reset();
    record("RKExposureOperation", {{"inputEV", 1.0}}, true, true).update(bare);
    EXPECT_FALSE(bare.developAdjustment());
    EXPECT_TRUE(bare.hasStandardAdjustmentsAppliedLocally());

    struct Case {
        std::string name;
        bool enabled;
        Dictionary inputs;
        bool unsupported;
    };
    // A name that is not known at all is flagged even when disabled. Color, pro sharpen and levels
    // are flagged only when enabled, and enhance only when it carries a colour offset. The color
    // record is built as an unknown operation too, yet its disabled form is not flagged, so the
    // decision cannot rest on the operation's class alone.
    for (const Case& c : std::vector<Case>{
             {"RKSomethingNew", false, {}, true},
             {"RKColorOperation", false, {}, false},
             {"RKColorOperation", true, {}, true},
             {"RKProSharpenOperation", true, {}, true},
             {"RKProSharpenOperation", false, {}, false},
             {"RKLevelsOperation", true, {}, true},
             {"RKLevelsOperation", false, {}, false},
             {"RKEnhanceOperation", true, {{"inputGrayUOffset", 0.2}}, true},
             {"RKEnhanceOperation", true, {}, false},
         }) {
        EXPECT_EQ(applied(record(c.name, c.inputs, c.enabled)).hasNonSupportedAdjustments(), c.unsupported)
            << c.name << " enabled " << c.enabled;
    }
    // Compares the whole develop settings with untouched ones, so a sharpness value leaking into
    // any field would show.
    const ApertureImageAdjustmentStack proSharpen =
        applied(record("RKProSharpenOperation", {{"inputSharpness", 1.0}}));
    EXPECT_EQ(proSharpen.developAdjustment(), freshStack().developAdjustment()) << "only the flag";

    // The class check: a record whose object is not of the class its name promises changes nothing.
    ApertureImageAdjustmentData mismatched = record("RKCropOperation", {{"inputWidth", 10.0}});
    // The record still says crop by name but now owns a flip operation. The translation must check
    // the actual type before reading crop fields, and here it leaves the crop empty.
    mismatched.adjData = record("RKFlipOperation", {}).adjData;
    EXPECT_FALSE(applied(mismatched).cropAdjustment());
}

TEST(ApertureTranslationTests, GeometryCarriesTheOperationsOwnFlag) {
    // A disabled crop is still written to the stack and carries the false flag along, unlike a
    // disabled exposure record, which is skipped. Readers of the stack must therefore look at
    // `isEnabled` and not just at whether a crop is present.
    const auto crop = applied(record("RKCropOperation",
                                     {{"inputXOrigin", 10.0},
                                      {"inputYOrigin", 20.0},
                                      {"inputWidth", 1495.0},
                                      {"inputHeight", 1367.0}},
                                     false))
                          .cropAdjustment();
    ASSERT_TRUE(crop);
    EXPECT_FALSE(crop->isEnabled);
    // The original size is the one given to the stack; the operation supplies just the new size
    // and the origin.
    EXPECT_EQ(crop->originalSize, (Size{4000, 3000}));
    EXPECT_EQ(crop->newSize, (Size{1495, 1367}));
    EXPECT_EQ(crop->origin, (Point{10, 20}));

    // Two crops: the second replaces the first.
    ApertureImageAdjustmentStack twice = freshStack();
    record("RKCropOperation", {{"inputWidth", 100.0}}).update(twice);
    record("RKCropOperation", {{"inputWidth", 200.0}}).update(twice);
    EXPECT_EQ(twice.cropAdjustment()->newSize.width, 200);

    // The angle changes its sign on the way: 2.5 in the archive becomes -2.5 in the neutral model.
    EXPECT_EQ(applied(record("RKStraightenCropOperation", {{"inputRotation", 2.5}}))
                  .straightenAdjustment()
                  ->rotation,
              -2.5);
    // With no stored rotation the default 0 is negated as well and becomes negative zero. An
    // ordinary comparison treats -0.0 and 0.0 as equal, so the sign bit is tested directly.
    EXPECT_TRUE(
        std::signbit(applied(record("RKStraightenCropOperation", {})).straightenAdjustment()->rotation));

    struct FlipCase {
        Dictionary inputs;
        FlipType type;
    };
    // A flip type that is not stored reads as 0, which is a horizontal flip and not the absence of
    // one. The value 3 is what yields `noFlip`.
    for (const FlipCase& c : std::vector<FlipCase>{{{}, FlipType::FlipHorizontal},
                                                   {{{"inputFlipType", 1}}, FlipType::FlipVertical},
                                                   {{{"inputFlipType", 2}}, FlipType::FlipBoth},
                                                   {{{"inputFlipType", 3}}, FlipType::noFlip}})
        EXPECT_EQ(applied(record("RKFlipOperation", c.inputs)).flipAdjustment()->type, c.type);
}

TEST(ApertureTranslationTests, VignettesWhiteBalanceAndSharpening) {
    struct VignetteCase {
        double intensity;
        double radius;
        double amount;
        double midpoint;
        double feather;
    };
    // An intensity of 0.5 gives -30, a factor of -60. The midpoint fits 100 - 25 * radius, kept
    // from going below 0: radius 2 gives 50, radius 0.5 gives 87.5, and radius 5 would give -25
    // but ends at 0. The feather falls from 100 to 0 over the same three radii.
    for (const VignetteCase& c :
         std::vector<VignetteCase>{{0.5, 2, -30, 50, 60}, {0.5, 0.5, -30, 87.5, 100}, {0.5, 5, -30, 0, 0}}) {
        const auto vignette =
            applied(record("RKVignetteOperation",
                           {{"inputIntensity", c.intensity}, {"inputRadius", c.radius}}, false))
                .developAdjustment()
                ->vignetting;
        ASSERT_TRUE(vignette);
        EXPECT_FALSE(vignette->isEnabled) << "a disabled record still writes it";
        EXPECT_EQ(vignette->amount, c.amount);
        EXPECT_EQ(vignette->midpoint, c.midpoint);
        EXPECT_EQ(vignette->feather, c.feather);
        EXPECT_EQ(vignette->type, VignettingType::Exposure);
    }
    // A devignette record fills a field of its own, so it can stand beside a vignette. The numbers
    // follow the same scale: intensity 1 gives -60 and radius 1 gives 75.
    const auto devignette =
        applied(record("RKDevignetteOperation", {{"inputIntensity", 1.0}, {"inputRadius", 1.0}}))
            .developAdjustment()
            ->devignetting;
    EXPECT_EQ(devignette->amount, -60);
    EXPECT_EQ(devignette->midpoint, 75);

    // The white balance's preset follows the operation's flag, whatever the record says.
    ApertureImageAdjustmentData whiteBalance =
        record("RKWhiteBalanceOperation", {{"inputTemperature", 4877.5}}, false);
    // The disabled record still delivers its temperature of 4877.5; what the flag changes is the
    // preset, which stays `asShot` until the operation is enabled.
    const auto wb = applied(whiteBalance).developAdjustment()->color.wb;
    EXPECT_EQ(wb.whiteBalance, WhiteBalance::asShot);
    EXPECT_EQ(wb.wbModel(), WBModel::TemperatureAndTint);
    EXPECT_EQ(wb.temperature(), 4877.5);
    // Both flags are switched because the record and its operation each hold one, and changing the
    // record's flag does not reach the operation.
    whiteBalance.isEnabled = true;
    whiteBalance.adjData->isEnabled = true;
    EXPECT_EQ(applied(whiteBalance).developAdjustment()->color.wb.whiteBalance, WhiteBalance::custom);
    // Colour type 0 selects the gray model. The inputs hold no gray colour, so the model colour is
    // the operation's default red of {1, 0, 0, 1}.
    const auto gray =
        applied(record("RKWhiteBalanceOperation", {{"inputColorType", 0}, {"inputGrayWarmth", 0.2}}))
            .developAdjustment()
            ->color.wb;
    EXPECT_EQ(gray.wbModel(), WBModel::ApertureNaturalGray);
    ASSERT_TRUE(gray.modelColor);
    EXPECT_EQ(*gray.modelColor, (WBModelColor{1, 0, 0, 1}));

    // Intensity 0.5 with radius 1 is recognised as the application's default sharpening. Moving
    // only the intensity to 0.6 must clear that mark, which keeps a deliberate setting apart from
    // the default.
    const auto details = [](double intensity) {
        return applied(record("RKSharpenOperation", {{"inputIntensity", intensity}, {"inputRadius", 1.0}}))
            .developAdjustment()
            ->details;
    };
    EXPECT_TRUE(details(0.5).isDefaultSharpeningForApp);
    EXPECT_EQ(details(0.5).sharpeningRadius, 1.0);
    EXPECT_FALSE(details(0.6).isDefaultSharpeningForApp);
}

TEST(ApertureTranslationTests, LevelsCurvesMixerAndMarkers) {
    // Disabled levels are still carried over with their flag off. Only the second mid value is
    // stored, so the pair combines the default 0.5 with the stored 0.6.
    const auto levels =
        applied(record("RKLevelsOperation", {{"inputMidDstRed", 0.6}}, false)).developAdjustment()->levels;
    ASSERT_TRUE(levels);
    EXPECT_FALSE(levels->isEnabled);
    EXPECT_EQ(levels->redChannel.mid(), (LevelsDevelopmentAdjustment::Pair{0.5, 0.6}));

    // A curves record with nothing stored still gives the channels their default curve, but the
    // luma curve stays empty.
    const auto curves = applied(record("RKCurvesOperation", {})).developAdjustment()->curves;
    EXPECT_TRUE(curves.isEnabled);
    EXPECT_EQ(curves.blueCurve, ApertureImageAdjustmentCurvesOperation::defaultCurve());
    EXPECT_FALSE(curves.lumaCurve);

    const auto mixer =
        applied(record("RKChannelMixerOperation", {{"inputRValue", 0.3}, {"inputBValue", 0.2}}))
            .developAdjustment()
            ->bwChannelMixer;
    ASSERT_TRUE(mixer.bwColorMix);
    EXPECT_EQ(mixer.bwColorMix->source, CatalogType::Aperture);
    EXPECT_EQ(mixer.bwColorMix->redValue, 0.3);
    EXPECT_EQ(mixer.bwColorMix->blueValue, 0.2);

    // The plain and the mutable spot class count alike. What the stack keeps from them here is
    // their number.
    const ArchiveValue::Array spots{std::make_shared<DGRedEyeSpot>(), std::make_shared<DGRedEyeSpot>(),
                                    std::make_shared<DGMutableRedEyeSpot>()};
    EXPECT_EQ(applied(record("RKRedEyeOperation", {{"inputSpots", spots}})).redEyeAdjustment()->spotCount, 3);
    // The second red eye name is accepted as well. Without stored spots the adjustment is still
    // created, with a count of 0, so its presence does not imply any spots.
    EXPECT_EQ(applied(record("RKiPhotoRedEyeOperation", {})).redEyeAdjustment()->spotCount, 0);
    const auto local = applied(record("RKRetouchOperation", {}, false)).localAdjustment();
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->isEnabled);
    // The local adjustment reports active content even though its own flag is false, so the two
    // answers have to be asked for separately.
    EXPECT_TRUE(local->hasActiveAdjustments());

    // Raw decoding is gated, and keeps fractional boosts.
    EXPECT_EQ(applied(record("RKRawDecodeOperation", {{"inputBoostAmount", 0.5}}))
                  .rawDecodeAdjustment()
                  ->boostAmount,
              0.5);
    // A disabled raw decode record leaves the stack's initial settings alone, and the 0 here is
    // their boost, not a value from the record.
    EXPECT_EQ(applied(record("RKRawDecodeOperation", {{"inputBoostAmount", 0.5}}, false))
                  .rawDecodeAdjustment()
                  ->boostAmount,
              0);
}

// MARK: Real archives

class ApertureRealArchiveTests : public ::testing::Test {
protected:
    // Reads all adjustment rows of the library into memory, grouped by version, before each test
    // of this fixture. The database is copied into the test folder first and opened there, so
    // opening it cannot alter the test data.
    void SetUp() override {
        const fs::path source = fs::path(QUOR_TEST_DATA_DIR) / "Test-iPhoto-9.6.1.photolibrary" / "Database" /
                                "apdb" / "Library.apdb";
        fs::copy_file(source, folder.path() / "Library.apdb");
        Database db(folder.path() / "Library.apdb");
        // The order by adjustment index matters: the rows are later applied to a stack in this
        // order, and a later record can replace what an earlier one wrote. Columns are fetched by
        // position, so the list of names and the numbers in the callback have to change together.
        db.forEachRow("SELECT versionUuid, name, uuid, modelId, adjIndex, data, isEnabled, maskUuid "
                      "FROM RKImageAdjustment ORDER BY versionUuid, adjIndex",
                      {}, [&](const auto& row) {
                          // Column 0 is the version and becomes the map key, which creates the
                          // list on first use. The remaining values fill a `Row` by position, so
                          // they must follow the order of its members. The `template` keyword is
                          // needed because the callback is generic and the type of `row` is not
                          // known when this is parsed.
                          rows[row.template get<std::string>(0)].push_back(
                              {row.template get<std::string>(1), row.template get<std::string>(2),
                               row.template get<std::int64_t>(3), row.template get<std::int64_t>(4),
                               row.template get<Bytes>(5)});
                      });
    }

    struct Row {
        std::string name;
        std::string uuid;
        std::int64_t modelId;
        std::int64_t adjIndex;
        Bytes data;
    };

    // Replays the rows of one version onto a new stack of the given size. The enabled state comes
    // from each decoded archive, and the records are built without a mask. An unknown version
    // makes `at` throw, so a wrong identifier fails the test instead of giving an empty stack.
    ApertureImageAdjustmentStack stackOf(const std::string& version, double width, double height) {
        ApertureImageAdjustmentStack stack(false, 0, 0, width, height);
        for (const Row& row : rows.at(version))
            ApertureImageAdjustmentData(row.name, row.uuid, row.modelId, row.adjIndex,
                                        decodeApertureAdjustmentArchive(row.data), false)
                .update(stack);
        return stack;
    }

    testing::TestFolder folder;
    std::map<std::string, std::vector<Row>> rows;
};

TEST_F(ApertureRealArchiveTests, EveryArchiveOfTheLibraryDecodes) {
    std::size_t count = 0;
    for (const auto& [version, list] : rows) {
        for (const Row& row : list) {
            // A refused archive throws out of the loop and ends the test, so real data also checks
            // that the limits for bad archives are not too strict.
            const Dictionary dictionary = decodeApertureAdjustmentArchive(row.data);
            EXPECT_TRUE(dictionary.contains("inputKeys")) << row.name;
            ++count;
        }
    }
    // Without this count the test would pass on an empty table, since the loops would then check
    // nothing.
    EXPECT_EQ(count, 15u);
}

TEST_F(ApertureRealArchiveTests, TheCroppedVersionTranslates) {
    const ApertureImageAdjustmentStack stack = stackOf("RgISIEPbThGVoco5LyiLjQ", 1500, 1400);
    ASSERT_TRUE(stack.cropAdjustment());
    EXPECT_EQ(stack.cropAdjustment()->newSize, (Size{1495, 1367}));
    EXPECT_EQ(stack.cropAdjustment()->origin, (Point{0, 0}));
    const PhotoDevelopmentAdjustment develop = *stack.developAdjustment();
    // Real archives hold values that are not round, so the numbers are compared within a
    // tolerance. The temperature is read through an optional and must be present.
    EXPECT_NEAR(*develop.color.wb.temperature(), 4877.41, 0.01);
    EXPECT_EQ(develop.color.wb.whiteBalance, WhiteBalance::custom);
    EXPECT_NEAR(*develop.light.exposure, -0.049, 0.001);
    // A saturation of 0.0 is a value that was written, which differs from a field left empty.
    EXPECT_EQ(develop.color.saturation, 0.0) << "inputSaturation 1.0 is no change";
    ASSERT_TRUE(develop.levels);
    EXPECT_TRUE(develop.levels->isEnabled);
    EXPECT_TRUE(stack.hasNonSupportedAdjustments()) << "enabled levels";
}

TEST_F(ApertureRealArchiveTests, TheShadowsVersionTranslates) {
    // These checks ask whether the fields were set at all and leave their values open. The missing
    // crop shows that nothing from the other version's rows gets in.
    const ApertureImageAdjustmentStack stack = stackOf("QtE4HvHhSnO2W8bmbzWRSg", 1000, 1000);
    const PhotoDevelopmentAdjustment develop = *stack.developAdjustment();
    EXPECT_TRUE(develop.light.shadows);
    EXPECT_TRUE(develop.levels);
    EXPECT_TRUE(develop.color.wb.temperature());
    EXPECT_TRUE(develop.light.contrast);
    EXPECT_FALSE(stack.cropAdjustment());
}

TEST(ApertureRealVersionFileTests, TheRawDecodeOfARealVersionFileKeepsItsBoost) {
    const PropertyValue version = PropertyList::readFile(fs::path(QUOR_TEST_DATA_DIR) /
                                                         "aplib-extractor-testdata" / "Version-0.apversion");
    // This refers into `version`, which therefore has to stay alive as long as the adjustment is
    // read.
    const PropertyValue& adjustment = version["RKImageAdjustments"][0];
    // A missing name becomes an empty string instead of an error and would then show up in the
    // name check below. The uuid, model id and index are fillers, since the checks look only at
    // the name and the boost.
    const ApertureImageAdjustmentData data(adjustment["name"].asString().value_or(""), "", 0, 0,
                                           decodeApertureAdjustmentArchive(adjustment["data"].dataValue()),
                                           false);
    ApertureImageAdjustmentStack stack = freshStack();
    data.update(stack);
    EXPECT_EQ(data.name, "RKRawDecodeOperation");
    // The stack's own initial boost is 0, as the disabled raw decode case shows, so 1.0 can only
    // have come from the file.
    EXPECT_EQ(stack.rawDecodeAdjustment()->boostAmount, 1.0);
}

} // namespace
} // namespace quor
