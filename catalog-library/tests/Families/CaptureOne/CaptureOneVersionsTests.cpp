// The Capture One version and video-version reads over kit catalogs: numbering, orientations and
// sizes from the layers whatever their row order, the white-point pairing, colour tags, local
// layers, keywords, restricted builds, caching after cancellation, and the movies' variants.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Cancellation/SimpleCancellable.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImageSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace quor;
using quor::testing::CaptureOneFixture;
using quor::testing::CaptureOneRows;
using quor::testing::CaptureOneVariantRows;
namespace fs = std::filesystem;
using E = CaptureOneEntity;

namespace {

// Writes small Capture One catalogs row by row through a fixture, then opens the finished document
// with the real reader and checks the versions it builds. Each test inserts its rows, closes the
// catalog, and only then opens it; addPhoto hands back the variant's uuid, which is the thread
// from a written row to the version read from it. Most tests make one full read with
// versions(nullptr) first and look up single versions afterwards, while the cancellation test
// depends on that full read coming last. The rows, the location and the log capture are shared
// through the fixture.
std::shared_ptr<CaptureOneCatalogHelper> open(const fs::path& path) {
    return quor::testing::loadedWithoutFiles(path);
}

// The cast turns a version of another class into null just as it passes on a null from the reader,
// so a failed check on the result does not tell the two apart.
std::shared_ptr<CaptureOneVersionDefinition> versionOf(CaptureOneCatalogHelper& reader,
                                                       const std::string& uuid) {
    return std::dynamic_pointer_cast<CaptureOneVersionDefinition>(reader.version(uuid));
}

// True if one captured line contains the text anywhere. The messages are held in one local so that
// begin and end belong to the same container.
bool logged(const MemoryLogDestination& log, const std::string& text) {
    const auto messages = log.messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// GoogleTest builds a new fixture object for each test, so every test has its own folder, document
// and row keys, and nothing written by one test reaches the next.
class CaptureOneVersionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = quor::testing::catalogLogCapture();
        // Cleared so that logged() can match only what is written from here on.
        log->clear();
        rows.addStandardRows();
        location = rows.addRelativePathLocation("Originals");
    }
    // A still image of 6000 x 4000 with one variant; `edit` changes its rows.
    std::string addPhoto(const std::string& name, std::int64_t index = 127,
                         const std::function<void(CaptureOneVariantRows&)>& edit = {}) {
        auto image = rows.newImage(name, location);
        image.ZWIDTH = 6000;
        image.ZHEIGHT = 4000;
        rows.insert(image);
        // The return value is the variant's uuid, so the image's key is kept here for a test that
        // needs the master. The next call overwrites it.
        lastImage = *image.Z_PK;
        auto variant = rows.newVariant(*image.Z_PK, index);
        // The edit runs after the rows have their keys and before they are inserted, so it may
        // change values, keys and the references between rows alike.
        if (edit)
            edit(variant);
        rows.insert(variant);
        // The uuid is read after the edit, so an edit must leave it set.
        return *variant.variant.ZVARIANTUUID;
    }

    quor::testing::TestFolder folder;
    // Declared after the folder because its initializer uses the folder's path, and before the
    // reference to its rows: members are initialized in the order of declaration.
    CaptureOneFixture catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    CaptureOneRows& rows = catalog.rows();
    std::int64_t location = 0;
    std::int64_t lastImage = 0;
    std::shared_ptr<MemoryLogDestination> log;
};

} // namespace

// Builds one photo for each row of a table and reads them all in one pass. The table covers the
// limits of the numbering, rotations that are whole quarter turns or lie between them, and colour
// indexes that are known, unknown or missing.
TEST_F(CaptureOneVersionsTest, NumbersOrientationsAndColourTags) {
    const struct {
        // The expected numbers agree with index / 128 + 1 in whole numbers: 127 gives 1, both 128
        // and 255 give 2, and 383 gives 3. Only number 1 is expected to be the master version.
        std::int64_t index;
        // Split into a quarter turn and a rest: 91.5 becomes 90 and 1.5. Both 135 and 225 lie
        // halfway between two quarter turns and both are expected at 180 (CD), which leaves -45
        // for the first. A missing rotation counts as none.
        std::optional<double> combinedRotation;
        // A missing index and 0 both mean no colour (clear), whereas 9 is expected as unset, which
        // is a separate answer.
        std::optional<std::int64_t> colorIndex;
        std::int64_t number;
        bool isMaster;
        COImageOrientation orientation;
        PhotoColorTag tag;
    } cases[] = {
        {127, 91.5, 6, 1, true, COImageOrientation::BC, PhotoColorTag::pink},
        {254, 135, 7, 2, false, COImageOrientation::CD, PhotoColorTag::purple},
        {128, 225, 9, 2, false, COImageOrientation::CD, PhotoColorTag::unset},
        {127, -90, std::nullopt, 1, true, COImageOrientation::DA, PhotoColorTag::clear},
        {127, 360, 0, 1, true, COImageOrientation::AB, PhotoColorTag::clear},
        {127, 450, 0, 1, true, COImageOrientation::AB, PhotoColorTag::clear},
        {127, std::nullopt, 0, 1, true, COImageOrientation::AB, PhotoColorTag::clear},
        {255, 0, 0, 2, false, COImageOrientation::AB, PhotoColorTag::clear},
        {383, 0, 0, 3, false, COImageOrientation::AB, PhotoColorTag::clear},
    };
    // Filled in the order of the table, so uuids[i] belongs to cases[i] in the loop below.
    std::vector<std::string> uuids;
    for (const auto& c : cases)
        uuids.push_back(addPhoto("p.jpg", c.index, [&](CaptureOneVariantRows& variant) {
            variant.combinedLayer.ZROTATION = c.combinedRotation;
            variant.metadata.ZCOLOR_TAG_INDEX = c.colorIndex;
        }));
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    // Asked before anything is read: hasVersion answers from what is already built and does not
    // start a read itself. The same question after the full read gives true.
    EXPECT_FALSE(reader->hasVersion(uuids[0]));
    EXPECT_EQ(reader->versions(nullptr).size(), std::size(cases));
    // Compared as sets because the order of the ids is not part of the promise; a missing or an
    // extra version still fails.
    EXPECT_EQ(reader->versionIds(), std::set<std::string>(uuids.begin(), uuids.end()));
    EXPECT_TRUE(reader->hasVersion(uuids[0]));
    for (std::size_t i = 0; i < uuids.size(); ++i) {
        // Adds the row of the table to every failure message, since all photos have the same file
        // name.
        SCOPED_TRACE(i);
        const auto version = versionOf(*reader, uuids[i]);
        ASSERT_TRUE(version);
        EXPECT_EQ(version->versionNumber, cases[i].number);
        EXPECT_EQ(version->isMasterVersion(), cases[i].isMaster);
        EXPECT_EQ(version->orientation, cases[i].orientation);
        EXPECT_EQ(version->colorTag(), cases[i].tag);
        // The images share one name and one location, so one path fits them all. The location
        // "Originals" is relative to the document itself.
        EXPECT_EQ(version->masterPath(), (catalog.document() / "Originals" / "p.jpg").string());
        ASSERT_TRUE(version->adjustments());
        EXPECT_TRUE(version->hasAdjustments);
        // The layer records are not kept once the stack is built.
        EXPECT_FALSE(version->variantCombinedLayer);
        EXPECT_FALSE(version->variantDefaultLayer);
    }
    // Each call searches all lines on its own, so these fragments need not come from one message.
    // They show the split of 91.5 into 90 and 1.5, and of 135 into 180 and -45.
    EXPECT_TRUE(logged(*log, "Processing combined rotation Optional(91.5) for layer"));
    EXPECT_TRUE(logged(*log, " into rotation 90.0 and straightening 1.5"));
    EXPECT_TRUE(logged(*log, " into rotation 180.0 and straightening -45.0"));
    // The rest of the split must also reach the adjustments, not just the log: 91.5 - 90 = 1.5.
    const auto straighten = versionOf(*reader, uuids[0])->adjustments()->straightenAdjustment();
    ASSERT_TRUE(straighten);
    EXPECT_DOUBLE_EQ(straighten->rotation, 1.5);
}

// Five photos in three groups: two unedited, two with the same saturation, one flipped. Equal
// edits must end in equal stacks, and different edits must not be merged into one.
TEST_F(CaptureOneVersionsTest, VersionsWithEqualAdjustmentsShareOneStack) {
    // Saturation and flip lie outside what groups stacks for comparison: only a full comparison tells
    // these versions apart from the unedited ones.
    const auto plain = addPhoto("a.jpg");
    const auto plainToo = addPhoto("b.jpg");
    const auto saturated =
        addPhoto("c.jpg", 127, [](CaptureOneVariantRows& v) { v.combinedLayer.ZSATURATION = 25; });
    const auto saturatedToo =
        addPhoto("d.jpg", 127, [](CaptureOneVariantRows& v) { v.combinedLayer.ZSATURATION = 25; });
    const auto flipped = addPhoto("e.jpg", 127, [](CaptureOneVariantRows& v) { v.combinedLayer.ZFLIP = 1; });
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    reader->versions(nullptr);
    const auto stackOf = [&](const std::string& uuid) { return versionOf(*reader, uuid)->adjustments(); };
    ASSERT_TRUE(stackOf(plain) && stackOf(saturated) && stackOf(flipped));
    EXPECT_EQ(stackOf(plain), stackOf(plainToo));
    // The edited pair matters as much as the plain one: it shows that sharing also works for
    // stacks that differ from the unedited default.
    EXPECT_EQ(stackOf(saturated), stackOf(saturatedToo));
    EXPECT_NE(stackOf(plain), stackOf(saturated));
    EXPECT_NE(stackOf(plain), stackOf(flipped));
    // Looks inside the stacks, so that the two differ in the edited value itself and not merely in
    // being two objects.
    EXPECT_NE(stackOf(plain)->developAdjustment()->color.saturation,
              stackOf(saturated)->developAdjustment()->color.saturation);
    EXPECT_FALSE(stackOf(plain)->flipAdjustment() == stackOf(flipped)->flipAdjustment());
}

// All images are stored as 6000 x 4000. The default layer's rotation gives the intrinsic
// orientation, and the combined layer's decides how the version finally lies: 90 then 0 ends at
// 6000 x 4000, 90 then 90 at 4000 x 6000.
TEST_F(CaptureOneVersionsTest, SizesFromTheDefaultThenTheCombinedLayerWhateverTheRowOrder) {
    // The intrinsic rotation is truncated: 90.7 turns the image, the combined layer turns it back.
    const auto turnedBack = addPhoto("a.jpg", 127, [](CaptureOneVariantRows& variant) {
        variant.defaultLayer.ZROTATION = 90.7;
        variant.combinedLayer.ZROTATION = 0;
    });
    const auto turned = addPhoto("b.jpg", 127, [](CaptureOneVariantRows& variant) {
        variant.defaultLayer.ZROTATION = 90;
        variant.combinedLayer.ZROTATION = 90;
    });
    // One variant's layers stored in 50 different key orders: the size never depends on it.
    std::vector<std::string> shuffled;
    // The fixed seed makes the generator give the same sequence in every run. The lambda below
    // takes it by reference, so its state moves on from round to round; a copy would shuffle each
    // photo alike.
    std::mt19937 random(68);
    for (int round = 0; round < 50; ++round) {
        shuffled.push_back(addPhoto("s.jpg", 127, [&](CaptureOneVariantRows& variant) {
            variant.defaultLayer.ZROTATION = 90;
            variant.combinedLayer.ZROTATION = 0;
            std::vector<std::int64_t> keys{variant.defaultLayer.Z_PK, variant.adjustmentLayer.Z_PK,
                                           variant.combinedLayer.Z_PK};
            std::shuffle(keys.begin(), keys.end(), random);
            variant.defaultLayer.Z_PK = keys[0];
            variant.adjustmentLayer.Z_PK = keys[1];
            variant.combinedLayer.Z_PK = keys[2];
            // Every reference to a layer has to follow the shuffled keys. If these three kept the
            // old ones, the variant would point at the wrong layers and the test would no longer
            // be about row order.
            variant.metadata.ZLAYER = keys[2];
            variant.variant.ZDEFAULTLAYER = keys[0];
            variant.variant.ZCOMBINEDSETTINGS = keys[2];
        }));
    }
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    reader->versions(nullptr);
    const auto back = versionOf(*reader, turnedBack);
    // 90.7 is cut to 90, hence BC, although the version as a whole ends unturned.
    EXPECT_EQ(back->intrisicOrientation, COImageOrientation::BC);
    EXPECT_EQ(back->pixelWidth(), 6000);
    EXPECT_EQ(back->pixelHeight(), 4000);
    const auto both = versionOf(*reader, turned);
    // A quarter turn swaps the sides, so the stored 6000 x 4000 reads as 4000 x 6000.
    EXPECT_EQ(both->pixelWidth(), 4000);
    EXPECT_EQ(both->pixelHeight(), 6000);
    // The size of the file stays as stored, whatever the rotation; only the pixel sizes follow the
    // orientation.
    EXPECT_EQ(both->masterFileWidth(), 6000);
    // The master's own orientation is its variant's default layer's: turned as well.
    EXPECT_EQ(both->masterOrientation, COImageOrientation::BC);
    EXPECT_EQ(both->masterPixelWidth, 4000);
    for (const auto& uuid : shuffled) {
        const auto version = versionOf(*reader, uuid);
        ASSERT_TRUE(version);
        // The default layer says 90 and the combined one 0 for each of these. A reader that took
        // whichever row came last could end on the 90 and give 4000 x 6000.
        EXPECT_EQ(version->pixelWidth(), 6000);
        EXPECT_EQ(version->pixelHeight(), 4000);
    }
}

// Four photos, each for one answer: equal white points, different ones, equal but incomplete ones
// that also carry a keyword, and a variant with a local adjustments layer.
TEST_F(CaptureOneVersionsTest, WhitePointPairingLocalLayersAndKeywords) {
    const std::string text = "0.9505;1.0;1.089";
    const auto same = addPhoto("a.jpg", 127, [&](CaptureOneVariantRows& variant) {
        variant.defaultLayer.ZWHITEBALANCE = text;
        variant.combinedLayer.ZWHITEBALANCE = text;
    });
    const auto different = addPhoto("b.jpg", 127, [&](CaptureOneVariantRows& variant) {
        variant.defaultLayer.ZWHITEBALANCE = text;
        variant.combinedLayer.ZWHITEBALANCE = "0.9;1.0;1.0";
    });
    const auto twoNumbers = addPhoto("c.jpg", 127, [&](CaptureOneVariantRows& variant) {
        variant.defaultLayer.ZWHITEBALANCE = "0.9;1.0";
        variant.combinedLayer.ZWHITEBALANCE = "0.9;1.0";
        // Only the keyword "Dogs" is added to the catalog, while the variant holds a path of two
        // parts. The reader must still find the one keyword by it.
        variant.metadata.ZCONTENT_KEYWORDS = "Animals|Dogs";
    });
    const auto dogs = rows.addKeyword("Dogs");
    std::string local;
    {
        // Written out instead of calling addPhoto because the extra layer needs the keys of the
        // variant and its metadata, which addPhoto does not return.
        auto image = rows.newImage("d.jpg", location);
        rows.insert(image);
        auto variant = rows.newVariant(*image.Z_PK);
        local = *variant.variant.ZVARIANTUUID;
        rows.insert(variant);
        ZVARIANTLAYER layer =
            ZVARIANTLAYER::init(capture_one_entity::rawValue(E::LocalAdjustmentsLayer),
                                rows.nextPK("ZVARIANTLAYER"), *variant.metadata.Z_PK, variant.variant.Z_PK);
        rows.insert(layer);
    }
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    reader->versions(nullptr);
    const auto a = versionOf(*reader, same);
    // Equal texts on the default and the combined layer mean that the white balance was left as
    // shot, and the three numbers are then read as the white point.
    EXPECT_TRUE(a->isAsShotWB);
    ASSERT_TRUE(a->asShotXYZ);
    EXPECT_FLOAT_EQ((*a->asShotXYZ)[2], 1.089f);
    // The texts differ, so the balance was changed and there is no as-shot white point to give.
    EXPECT_FALSE(versionOf(*reader, different)->isAsShotWB);
    EXPECT_FALSE(versionOf(*reader, different)->asShotXYZ);
    const auto c = versionOf(*reader, twoNumbers);
    // The pairing compares the texts and holds here too, but two numbers do not make a white
    // point. The flag and the value are therefore checked separately.
    EXPECT_TRUE(c->isAsShotWB);
    EXPECT_FALSE(c->asShotXYZ);

    const auto d = versionOf(*reader, local);
    EXPECT_TRUE(d->hasAdjustmentLayers);
    ASSERT_TRUE(d->adjustments()->localAdjustment());
    // The counterpart: a variant without that extra layer must not report a local adjustment.
    EXPECT_FALSE(a->adjustments()->localAdjustment());

    const auto keywords = reader->keywords(*c);
    ASSERT_TRUE(keywords);
    ASSERT_EQ(keywords->size(), 1u);
    EXPECT_EQ(keywords->front().id(), dogs);
    // A version without keywords gives an empty list, not a missing one; an empty optional would
    // not compare equal to an empty vector.
    EXPECT_EQ(reader->keywords(*a), std::vector<CatalogKeyword>{});
}

// Goes from the smallest read to the largest: a cancelled one, one limited to a single master,
// then the full one. The order is the point, since each step checks that the one before left
// nothing wrong in the caches.
TEST_F(CaptureOneVersionsTest, RestrictedBuildsAndCancellation) {
    const auto first = addPhoto("a.jpg");
    // Taken now, because the next addPhoto replaces lastImage.
    const auto firstImage = lastImage;
    addPhoto("b.jpg");
    // An image without any variant, for the case of a master that has no versions.
    const auto lonely = rows.addImage("c.jpg", location);
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    auto cancelled = std::make_shared<SimpleCancellable>();
    cancelled->cancel();
    // A cancelled read gives nothing, and it must not be remembered as the finished result. The
    // full read at the end proves this by finding both versions.
    EXPECT_TRUE(reader->versions(cancelled).empty());
    EXPECT_FALSE(reader->hasVersion(first));

    reader->masters(nullptr);
    const auto master =
        std::dynamic_pointer_cast<CaptureOneMasterDefinition>(reader->master(reader->uuid(12, firstImage)));
    ASSERT_TRUE(master);
    const auto restrictedMap = reader->versionsToMasterMap(nullptr, master.get());
    ASSERT_TRUE(restrictedMap);
    const auto& restricted = *restrictedMap;
    // One master with one version: the second photo must stay out of a map built for the first.
    ASSERT_EQ(restricted.size(), 1u);
    ASSERT_EQ(restricted.begin()->second.size(), 1u);
    EXPECT_EQ(restricted.begin()->second[0]->uuid(), first);
    // Answered from the incremental maps, still without a full read.
    EXPECT_EQ(reader->version(first), restricted.begin()->second[0]);
    const auto ofMaster = reader->versions(*master);
    ASSERT_TRUE(ofMaster);
    EXPECT_EQ(ofMaster->size(), 1u);

    const auto lonelyMaster =
        std::dynamic_pointer_cast<CaptureOneMasterDefinition>(reader->master(reader->uuid(12, lonely)));
    ASSERT_TRUE(lonelyMaster);
    EXPECT_TRUE(reader->versionsToMasterMap(nullptr, lonelyMaster.get())->empty());
    // For a master without versions the map above is empty, while this call gives no list at all.
    // Callers have to tell the two forms apart.
    EXPECT_FALSE(reader->versions(*lonelyMaster));

    // Two, not one and not three: the restricted result was neither taken for the full one nor
    // added to it twice.
    EXPECT_EQ(reader->versions(nullptr).size(), 2u);
    EXPECT_TRUE(reader->hasVersion(first));
}

// One movie with two variants beside one still photo, so that each kind of read can be shown to
// leave out the other's variants.
TEST_F(CaptureOneVersionsTest, MovieVariantsAreNamedAfterTheirMovie) {
    auto beach = rows.newImage("clip.mov", location, "MOVIE");
    // Set apart from the file name to show which one is used: the versions are called "Beach 1"
    // and "Beach 2", not after clip.mov.
    beach.ZDISPLAYNAME = "Beach";
    beach.ZWIDTH = 1920;
    beach.ZHEIGHT = 1080;
    rows.insert(beach);
    std::string second;
    const auto firstPK = rows.addVariant(
        *beach.Z_PK, 127, [](CaptureOneVariantRows& variant) { variant.metadata.ZCOLOR_TAG_INDEX = 6; });
    rows.addVariant(*beach.Z_PK, 254,
                    [&](CaptureOneVariantRows& variant) { second = *variant.variant.ZVARIANTUUID; });
    addPhoto("still.jpg");
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->videoVersionIds().size(), 2u);
    const auto versions = reader->videoVersions(nullptr);
    ASSERT_EQ(versions.size(), 2u);
    std::map<std::string, std::shared_ptr<CaptureOneVideoVersionDefinition>> byName;
    for (const auto& version : versions) {
        auto own = std::dynamic_pointer_cast<CaptureOneVideoVersionDefinition>(version);
        ASSERT_TRUE(own);
        // Sorted by name because the order of the returned list is not checked. A version without
        // a name lands under "?" and then fails the check for the two names.
        byName[own->versionName().value_or("?")] = own;
    }
    // Has to come before the lookups below: operator[] would insert a null pointer for a missing
    // name, and the next line would dereference it.
    ASSERT_TRUE(byName.count("Beach 1") && byName.count("Beach 2"));
    EXPECT_EQ(byName["Beach 1"]->versionNumber, 1);
    EXPECT_TRUE(byName["Beach 1"]->isMasterVersion());
    EXPECT_EQ(byName["Beach 1"]->colorTag(), PhotoColorTag::pink);
    EXPECT_EQ(byName["Beach 2"]->versionNumber, 2);
    EXPECT_FALSE(byName["Beach 2"]->isMasterVersion());
    EXPECT_EQ(byName["Beach 2"]->uuid(), second);
    EXPECT_EQ(byName["Beach 1"]->masterFileWidth, 1920);
    // Default (18) and combined (20) layers are kept by kind; the adjustment layer (17) is not read.
    EXPECT_EQ(byName["Beach 1"]->variantLayers.size(), 1u);
    EXPECT_TRUE(byName["Beach 1"]->variantLayers.count(E::VariantCombinedLayer));
    EXPECT_EQ(reader->videoVersion(second), byName["Beach 2"]);
    EXPECT_FALSE(reader->videoVersion("unknown"));
    (void)firstPK;

    // The movie's variants are no photo versions.
    EXPECT_EQ(reader->versions(nullptr).size(), 1u);
}

// Two white thumbnails, one for a cropped and one for an uncropped variant. The first must come
// back as new image data with the outside darkened, the second as the plain thumbnail file.
TEST_F(CaptureOneVersionsTest, PreviewsAreDarkenedOutsideTheCrop) {
    // A crop in the upper left quarter of a 4000 x 3000 master (the centre measured from the top).
    const auto cropped = addPhoto("a.jpg", 127, [](CaptureOneVariantRows& variant) {
        // Centre 1000;750 and size 2000 x 1500, so the crop runs from 0 to 2000 across and from 0
        // to 1500 down.
        variant.combinedLayer.ZCROP = "1000;750;2000;1500";
        variant.combinedLayer.ZCROPOUTSIDEIMAGE = false;
    });
    // addPhoto returns no key, so the key just used is worked out from the next free one. This
    // must be asked before another variant is added.
    const auto croppedPK = rows.nextPK("ZVARIANT") - 1;
    const auto plain = addPhoto("b.jpg");
    const auto plainPK = rows.nextPK("ZVARIANT") - 1;
    // All white, so that any dark pixel in the result comes from the darkening and not from the
    // picture.
    const std::vector<std::uint8_t> white(40 * 30 * 3, 255);
    const auto thumbnail = CGImage::fromBytes(white.data(), 40, 30, 3)->encodedJPEGData(1.0);
    ASSERT_TRUE(thumbnail);
    catalog.addCatalogThumbnail(croppedPK, std::string(thumbnail->begin(), thumbnail->end()));
    catalog.addCatalogThumbnail(plainPK, std::string(thumbnail->begin(), thumbnail->end()));
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    reader->versions(nullptr);
    const auto previews = reader->allPreviews(*reader->version(cropped));
    ASSERT_TRUE(previews);
    ASSERT_EQ(previews->size(), 2u);
    const auto& mini = previews->at(PreviewQuality::miniSize);
    // The cropped preview is made by the reader, so it comes as data and there is no file to name.
    EXPECT_FALSE(mini.path);
    ASSERT_TRUE(mini.data);
    EXPECT_EQ(mini.dataType, PreviewDataType::jpegData);
    EXPECT_EQ(previews->at(PreviewQuality::smallSize).data, mini.data);
    const auto image = ImageSource::make(*mini.data)->cgImage(0);
    ASSERT_TRUE(image);
    const auto gray = image->displayP3GrayValues(); // 0 to 255, rows from the top
    // One value per pixel, row after row: (5, 25) in an image 40 wide is 25 * 40 + 5 = 1005.
    const auto at = [&](int x, int y) { return gray[static_cast<std::size_t>(y * image->width() + x)]; };
    // Limits instead of exact values, since JPEG is lossy. A tenth of 255 is about 25, which lies
    // between the 15 and 40 used below.
    EXPECT_GT(at(5, 5), 230); // inside the crop, near the top
    EXPECT_LT(at(5, 25), 40); // below it
    EXPECT_LT(at(35, 5), 40); // right of it
    EXPECT_GT(at(5, 25), 15); // darkened to a tenth, not black

    const auto uncropped = reader->allPreviews(*reader->version(plain));
    ASSERT_TRUE(uncropped);
    // Without a crop there is nothing to darken, so the preview names the thumbnail file and
    // carries no data.
    EXPECT_EQ(uncropped->at(PreviewQuality::smallSize).path,
              reader->thumbnailPath(*versionOf(*reader, plain)));
    EXPECT_FALSE(uncropped->at(PreviewQuality::smallSize).data);
    // A version that is not one of Capture One's gets no previews, rather than an empty set of
    // them.
    EXPECT_FALSE(reader->allPreviews(quor::testing::FakeVersion("V", "M")));
}
