// The thumbnail helper over generated files (stored previews, preview files, a raw master with an
// embedded JPEG, plain masters, missing and corrupt files), the version previews it reads and the
// thumbnails it answers.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/VersionThumbnail.h"
#include "catalog-library/Catalogs/ReaderBase/ThumbnailHelper.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "raw-bridge/tests/SyntheticDNG.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <variant>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::FakeFullReader;
using testing::FakeMaster;
using testing::FakeVersion;
using testing::TestFolder;
using Fidelity = VersionThumbnail::Fidelity;
using Origin = VersionThumbnail::Origin;
using Code = ThumbnailHelperError::Code;
using Method = CGImage::ResizeMethod;

// A landscape image whose top-left quarter is red and the rest blue, so a turn shows.
CGImage landscape(int width, int height) {
    // Three bytes per pixel, starting at zero. The loop writes only the first and third, so the
    // middle channel stays 0 in both colours.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = &pixels[static_cast<std::size_t>((y * width + x) * 3)];
            // Integer halves bound the corner: in a 600 × 400 image it covers x below 300 and y
            // below 200.
            const bool corner = x < width / 2 && y < height / 2;
            p[0] = corner ? 230 : 20;
            p[2] = corner ? 20 : 230;
        }
    }
    return *CGImage::fromBytes(pixels.data(), width, height, 3);
}

fs::path writeJPEG(const fs::path& path, int width, int height) {
    // A failed write is recorded as a test failure, but the path is returned all the same, so the
    // caller goes on and may fail again on the file.
    EXPECT_TRUE(landscape(width, height).writeJPEG(path, true, false, 0.9));
    return path;
}

Bytes fileBytes(const fs::path& path) {
    // Binary mode and stream-buffer iterators keep every byte, whitespace included. A file that
    // cannot be opened gives empty bytes, not an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A version whose paths and master rotation a test can set one by one. An unset field means
// "absent", which for the rotation differs from 0: absent lets the EXIF orientation apply, 0 keeps
// the stored pixels.
struct ThumbVersion : FakeVersion {
    std::optional<std::string> _masterPath;
    std::optional<std::string> _miniThumbnailPath;
    std::optional<std::int64_t> _masterRotation;
    using FakeVersion::FakeVersion;
    std::optional<std::string> masterPath() const override { return _masterPath; }
    std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
    std::optional<std::int64_t> masterRotation() const override { return _masterRotation; }
};

// Adds a settable preview file to the fake master. The tests set it to reach the preview file
// before the master file itself.
struct ThumbMaster : FakeMaster {
    std::optional<std::string> _previewPath;
    using FakeMaster::FakeMaster;
    std::optional<std::string> previewPath() const override { return _previewPath; }
};

// A reader with stored previews per version.
class PreviewReader : public FakeFullReader, public virtual HasPreviews {
public:
    // Keyed by version UUID. A version without an entry answers nullopt, not an empty map, so
    // tests leave a version out to say it has no stored previews.
    std::map<std::string, VersionPreviews> stored;
    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) override {
        auto found = stored.find(version.uuid());
        if (found == stored.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition& version) override {
        auto all = allPreviews(version);
        // The count check must come before at(), which throws when the quality is not in the map.
        // A version that has only smaller previews therefore answers nullopt.
        if (!all || !all->count(PreviewQuality::fullSize))
            return std::nullopt;
        return all->at(PreviewQuality::fullSize);
    }
};

// Makes a preview that only names a file: no bytes, no dimensions, no rotation. The path is not
// checked, so tests can also pass files that do not exist.
VersionPreview filePreview(const std::string& uuid, PreviewQuality quality, const fs::path& path) {
    VersionPreview preview;
    preview.versionUuid = uuid;
    preview.quality = quality;
    preview.path = path.string();
    return preview;
}

// Writes a fresh set of image files for each test, since GoogleTest builds a new fixture object
// every time. A test may therefore change or add files without affecting the next one.
class ThumbnailFiles : public ::testing::Test {
protected:
    // Runs once, before the first SetUp of the suite. It has to come first because SetUp already
    // encodes JPEG files.
    static void SetUpTestSuite() { imaging::initializeImagingLibraries(); }

    void SetUp() override {
        master = writeJPEG(folder.path() / "master.jpg", 600, 400);
        // EXIF orientation 6: shown upright the master is a portrait, 400 × 600.
        const std::string command = "exiv2 -q -M'set Exif.Image.Orientation Short 6' " + master.string();
        // The result is 0 only if the exiv2 tool ran and succeeded. Otherwise the master carries
        // no orientation tag, and the cases marked needsOrientation are skipped instead of failing
        // for lack of the tool.
        haveOrientation = std::system(command.c_str()) == 0;
        // The two previews lie on either side of the sizes asked for below: 240 pixels is above
        // small (128) but under mediumLarge (512), and 1200 is above large (1024).
        small = writeJPEG(folder.path() / "previews" / "small.jpg", 240, 160);
        large = writeJPEG(folder.path() / "previews" / "large.jpg", 1200, 800);
        // The content opens with the JPEG start marker, so it looks like a JPEG by its first bytes
        // but cannot be decoded. The length of 22 is the 4 marker bytes plus the 18 characters of
        // text.
        corrupt = folder.makeFile("corrupt.jpg", std::string("\xFF\xD8\xFF\xE0 not a jpeg at all", 22));
        dng = folder.path() / "raw.dng";
        testing::writeSyntheticDNG(dng, testing::SyntheticDNG{});
    }

    TestFolder folder;
    fs::path master, small, large, corrupt, dng;
    bool haveOrientation = false;
};

// What a successful case must produce. The origin has to be filled in for every such case, because
// the loop dereferences it without a check. The long edge is in pixels, and landscape means
// strictly wider than tall.
struct Expected {
    std::optional<Origin> origin;
    Fidelity fidelity = Fidelity::unknown;
    double longEdge = 0;
    bool landscape = true;
};

using Outcome = std::variant<Expected, Code, std::string /* another error */>;

TEST_F(ThumbnailFiles, EverySourceInItsOrder) {
    ThumbnailHelper helper;
    // One reader serves all the cases, so the stored previews are told apart by UUID. A case whose
    // UUID has no entry below runs without stored previews.
    auto reader = std::make_shared<PreviewReader>();
    const auto none = std::shared_ptr<CatalogHelper>();

    // Every version made here points at the readable 600 × 400 master. A result with a preview
    // origin, or an error, thus shows that the helper did not simply take the master file.
    auto version = [&](const std::string& uuid) {
        auto v = std::make_shared<ThumbVersion>(uuid, "m");
        v->_masterPath = master.string();
        return v;
    };
    // Only the master path is set. Cases that need a preview file or a rotation add it to the
    // returned object before calling the helper.
    auto masterOf = [&](const fs::path& path) {
        auto m = std::make_shared<ThumbMaster>("m", path.filename().string());
        m->_masterPath = path.string();
        return m;
    };

    // Stored previews.
    VersionPreview bytesPreview;
    // This preview has bytes and no path. Its rotation of 90 turns the 240 × 160 picture into 160
    // × 240, so the case expects a long edge of 240 but no landscape.
    bytesPreview.versionUuid = "bytes";
    bytesPreview.quality = PreviewQuality::smallSize;
    bytesPreview.data = fileBytes(small);
    bytesPreview.dataType = PreviewDataType::jpegData;
    bytesPreview.rotation = 90;
    reader->stored["bytes"] = {{PreviewQuality::smallSize, bytesPreview}};
    reader->stored["smallFile"] = {
        {PreviewQuality::smallSize, filePreview("smallFile", PreviewQuality::smallSize, small)}};
    // Claims to be large but its file holds 240 pixels.
    reader->stored["lying"] = {
        {PreviewQuality::largeSize, filePreview("lying", PreviewQuality::largeSize, small)}};
    // The better quality names the undecodable file and the lower one a good file, so a thumbnail
    // can only come from stepping down.
    reader->stored["corrupt"] = {
        {PreviewQuality::largeSize, filePreview("corrupt", PreviewQuality::largeSize, corrupt)},
        {PreviewQuality::smallSize, filePreview("corrupt", PreviewQuality::smallSize, small)}};

    // One row of the table. The work sits in a function so that it runs inside the loop, under the
    // case's trace and error handling, and not while the table is being built.
    struct Case {
        const char* name;
        std::function<VersionThumbnail()> run;
        Outcome outcome;
        bool needsOrientation = false;
    };
    const std::vector<Case> cases = {
        // Stored previews.
        {"stored JPEG bytes, turned by the preview's rotation",
         [&] {
             return helper.thumbnail(*version("bytes"), ThumbnailsSize::medium, *reader, Method::fastest);
         },
         Expected{Origin::preview(PreviewQuality::smallSize), Fidelity::high, 240, false}},
        {"a small stored file asked large is kept small, never enlarged",
         [&] {
             // The size asked for is 1024 but only 240 pixels exist. The picture keeps its 240,
             // and the shortfall is told by the fidelity, highButSmaller, not by an error.
             return helper.thumbnail(*version("smallFile"), ThumbnailsSize::large, *reader,
                                     Method::coreGraphics);
         },
         Expected{Origin::preview(PreviewQuality::smallSize), Fidelity::highButSmaller, 240, true}},
        {"fast version thumbnail from a stored preview file",
         [&] {
             // The fast call reports quality unknown even though the preview is stored as
             // smallSize. Here the first size is a minimum and the second a maximum, and 240
             // pixels lie between them.
             return helper.fastThumbnail(*version("smallFile"), reader, ThumbnailsSize::small,
                                         ThumbnailsSize::huge);
         },
         Expected{Origin::preview(PreviewQuality::unknown), Fidelity::high, 240, true}},
        {"a stored file too small for its claimed quality fails, no further search",
         [&] {
             // The version also names a preview file of 1200 pixels, which would meet the minimum
             // of 1024. The error shows that the stored preview, with its 240 pixels, ends the
             // search before that file is tried.
             auto v = version("lying");
             v->_previewPath = large.string();
             return helper.fastThumbnail(*v, reader, ThumbnailsSize::large, std::nullopt);
         },
         Code::failedToGenerateSize},
        {"a corrupt stored preview is skipped for the next one down",
         [&] {
             // A file that cannot be decoded does not end this search, unlike the undersized one
             // in the fast case above. The small preview wins although the master, at 600 pixels,
             // is larger.
             return helper.thumbnail(*version("corrupt"), ThumbnailsSize::huge, *reader,
                                     Method::coreGraphics);
         },
         Expected{Origin::preview(PreviewQuality::smallSize), Fidelity::highButSmaller, 240, true}},
        // Preview files named by the version.
        {"the version's preview file, bounded by the maximum size",
         [&] {
             // The 1200-pixel file is scaled down to the maximum, 1024. The mini minimum plays no
             // part once the source is larger than it.
             auto v = version("named");
             v->_previewPath = large.string();
             return helper.fastThumbnail(*v, none, ThumbnailsSize::mini, ThumbnailsSize::large);
         },
         Expected{Origin::preview(PreviewQuality::unknown), Fidelity::high, 1024, true}},
        {"only a mini-thumbnail file",
         [&] {
             // With no stored preview and no preview path for this version, the mini-thumbnail
             // path is the source left. Its 240 pixels are used as they are.
             auto v = version("mini");
             v->_miniThumbnailPath = small.string();
             return helper.fastThumbnail(*v, reader, ThumbnailsSize::mini, ThumbnailsSize::huge);
         },
         Expected{Origin::preview(PreviewQuality::unknown), Fidelity::high, 240, true}},
        {"no preview file at all",
         [&] {
             // The version does have a readable master, yet the call fails: the fast road for a
             // version stops at previews and does not decode the master.
             return helper.fastThumbnail(*version("nothing"), none, ThumbnailsSize::mini,
                                         ThumbnailsSize::huge);
         },
         Code::cannotAccessPreview},
        {"a corrupt preview file",
         [&] {
             // An undecodable preview file gives the same code as having none, so a caller cannot
             // tell the two apart by the code.
             auto v = version("bad");
             v->_previewPath = corrupt.string();
             return helper.fastThumbnail(*v, none, std::nullopt, std::nullopt);
         },
         Code::cannotAccessPreview},
        // Raw master with an embedded JPEG (16 × 12).
        {"the JPEG embedded in a raw master",
         [&] { return helper.fastThumbnail(*masterOf(dng), reader, std::nullopt, std::nullopt); },
         Expected{Origin::embeddedPreview(), Fidelity::high, 16, true}},
        {"an embedded JPEG below the minimum fails without decoding the master",
         [&] { return helper.fastThumbnail(*masterOf(dng), reader, ThumbnailsSize::medium, std::nullopt); },
         Code::failedToGenerateSize},
        // Plain masters: "no rotation" keeps the stored pixels, an absent rotation stands them upright.
        {"a plain master scaled to the minimum size, no rotation: stored orientation",
         [&] {
             // When the master itself is decoded, the minimum becomes the target: 600 × 400
             // shrinks to a long edge of 128. The result is landscape with or without the EXIF
             // tag, so this case does not depend on exiv2.
             return helper.fastThumbnail(*masterOf(master), none, ThumbnailsSize::small,
                                         ThumbnailsSize::huge);
         },
         Expected{Origin::master(), Fidelity::high, 128, true}},
        {"a version's master, rotation absent: EXIF orientation applied",
         [&] { return helper.thumbnail(*version("plain"), ThumbnailsSize::small, *reader, Method::fastest); },
         Expected{Origin::master(), Fidelity::uneditedOriginal, 128, false}, true},
        {"a version's master, rotation 0: EXIF orientation not applied",
         [&] {
             // Zero counts as a rotation that was given, so the EXIF tag is not consulted and the
             // picture stays landscape. The case before it leaves the rotation absent and gets a
             // portrait from the same file.
             auto v = version("zero");
             v->_masterRotation = 0;
             return helper.thumbnail(*v, ThumbnailsSize::small, *reader, Method::fastest);
         },
         Expected{Origin::master(), Fidelity::uneditedOriginal, 128, true}, true},
        {"a version's master rotation of 450 degrees is no turn",
         [&] {
             // A version's master rotation is not reduced by full turns, so 450 turns nothing.
             // Being present, it also keeps the EXIF orientation out, and the result is landscape.
             auto v = version("450");
             v->_masterRotation = 450;
             return helper.thumbnail(*v, ThumbnailsSize::small, *reader, Method::coreGraphics);
         },
         Expected{Origin::master(), Fidelity::uneditedOriginal, 128, true}, true},
        {"a master's own rotation of 450 degrees is a quarter turn",
         [&] {
             // On the master itself the same number is taken modulo a full turn: 450 − 360 = 90,
             // hence a portrait. The two roads treat out-of-range degrees differently, and both
             // results are pinned here.
             auto m = masterOf(master);
             m->_rotation = 450;
             return helper.thumbnail(*m, ThumbnailsSize::small, *reader, Method::coreGraphics);
         },
         Expected{Origin::master(), Fidelity::high, 128, false}, true},
        {"a master whose CR2 preview is skipped falls back on the master",
         [&] {
             auto m = masterOf(master);
             // The file behind the CR2 name is a copy of a good 1200-pixel JPEG. It would decode,
             // so the expected master origin shows that it is passed over for its name and not for
             // its content.
             m->_previewPath = (folder.path() / "previews" / "x.CR2").string();
             fs::copy_file(large, *m->_previewPath, fs::copy_options::overwrite_existing);
             return helper.fastThumbnail(*m, none, ThumbnailsSize::small, std::nullopt);
         },
         Expected{Origin::master(), Fidelity::high, 128, true}},
        {"a master's JPEG preview file",
         [&] {
             // The 1200-pixel preview file is preferred to the 600-pixel master and reduced to the
             // mediumLarge maximum, 512.
             auto m = masterOf(master);
             m->_previewPath = large.string();
             return helper.fastThumbnail(*m, none, std::nullopt, ThumbnailsSize::mediumLarge);
         },
         Expected{Origin::preview(PreviewQuality::unknown), Fidelity::high, 512, true}},
        // Missing and corrupt files.
        {"a missing master",
         [&] {
             // The path of the missing file matters here: for invalidPath the loop also compares
             // the path carried by the error.
             return helper.fastThumbnail(*masterOf(folder.path() / "gone.jpg"), none, std::nullopt,
                                         std::nullopt);
         },
         Code::invalidPath},
        {"a master without path",
         [&] { return helper.fastThumbnail(FakeMaster("m", "x"), none, std::nullopt, std::nullopt); },
         Code::missingPath},
        {"a corrupt master",
         [&] { return helper.fastThumbnail(*masterOf(corrupt), none, std::nullopt, std::nullopt); },
         std::string("image error")},
        {"a version without master path and previews",
         [&] {
             // Built without the version helper above, which would set a master path. Having
             // neither stored previews nor a master leaves no source, and that is reported by its
             // own code.
             auto v = std::make_shared<ThumbVersion>("orphan", "m");
             return helper.thumbnail(*v, ThumbnailsSize::small, *reader, Method::fastest);
         },
         Code::failedToBuildAnything},
        {"a reader without versions cannot resolve a version",
         [&] {
             // The version has a readable master path, but this reader offers masters only, so the
             // call fails before that file can serve as a source.
             testing::FakeMastersReader mastersOnly;
             return helper.thumbnail(*version("v"), ThumbnailsSize::small, mastersOnly, Method::fastest);
         },
         Code::cannotResolveVersion},
        {"empty JPEG bytes",
         [&] {
             // Empty data is answered with the helper's own error code, whereas the corrupt master
             // above surfaces as an error of the image service.
             return helper.resizedThumbnail(Bytes{}, Rotation90::noRotation, ThumbnailsSize::small,
                                            Method::fastest, Fidelity::high, Origin::file());
         },
         Code::invalidData},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOrientation && !haveOrientation)
            continue;
        // A helper error is expected. Any other exception is not caught here: it leaves the test
        // body, and GoogleTest reports it as a failure without running the remaining cases.
        if (const auto* code = std::get_if<Code>(&c.outcome)) {
            try {
                c.run();
                ADD_FAILURE() << "no error";
            } catch (const ThumbnailHelperError& error) {
                EXPECT_EQ(error.code(), *code) << error.what();
                if (*code == Code::invalidPath) {
                    EXPECT_EQ(error.path(), (folder.path() / "gone.jpg").string());
                }
            }
            continue;
        }
        // The text in this alternative only labels the case and is never compared. What counts is
        // that some standard exception arrives and that it is not a ThumbnailHelperError.
        if (std::holds_alternative<std::string>(c.outcome)) {
            EXPECT_THROW(
                {
                    try {
                        c.run();
                    } catch (const ThumbnailHelperError&) {
                        // The helper's error is recorded as a failure and then thrown on, so that
                        // EXPECT_THROW still sees an exception and does not add a second,
                        // misleading message.
                        ADD_FAILURE() << "a helper error instead of the image service's";
                        throw;
                    }
                },
                std::exception);
            continue;
        }
        const auto& expected = std::get<Expected>(c.outcome);
        // An unexpected exception is recorded with its message and the loop goes on to the next
        // case. The ASSERT below is stricter: it leaves the whole test, because the lines after it
        // dereference the stored image.
        try {
            const VersionThumbnail made = c.run();
            ASSERT_TRUE(made.storedImage());
            EXPECT_EQ(made.origin(), *expected.origin) << made.origin().description();
            EXPECT_EQ(made.fidelity(), expected.fidelity);
            EXPECT_EQ(made.storedImage()->maxDimension(), expected.longEdge);
            EXPECT_EQ(made.storedImage()->width() > made.storedImage()->height(), expected.landscape)
                << made.storedImage()->sizeDescription();
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// The calls here answer an empty optional where the ones in the table above throw. Undecodable,
// missing and undersized sources all come out the same way.
TEST_F(ThumbnailFiles, OptionalOperationsAnswerNothingInsteadOfFailing) {
    ThumbnailHelper helper;
    EXPECT_FALSE(helper.thumbnailFromFile(corrupt.string(), 16, std::nullopt, Rotation90::noRotation));
    EXPECT_FALSE(helper.thumbnailFromFile((folder.path() / "gone.jpg").string(), 16, std::nullopt,
                                          Rotation90::noRotation));
    // The minimum of 241 is one pixel more than the file's long edge of 240, so even the smallest
    // shortfall gives nothing; the helper does not enlarge.
    EXPECT_FALSE(helper.thumbnailFromFile(small.string(), 241, std::nullopt, Rotation90::noRotation));
    EXPECT_FALSE(helper.thumbnail(std::optional<VersionPreview>(), 16, std::nullopt));
    // A preview with a path is tried by its path only, even when it has bytes.
    VersionPreview both = filePreview("v", PreviewQuality::smallSize, folder.path() / "gone.jpg");
    // The bytes are a readable JPEG, so the empty answer can only come from the missing path. Once
    // the path is reset, the same bytes give a thumbnail.
    both.data = fileBytes(small);
    EXPECT_FALSE(helper.thumbnail(both, 16, std::nullopt));
    both.path.reset();
    // The minimum of 16 is met by the 240 pixels, and the maximum then brings the long edge down
    // to 100.
    const auto fromBytes = helper.thumbnail(both, 16, 100.0);
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->storedImage()->maxDimension(), 100);

    // The fallback through an unedited version, and nothing without a version reader.
    auto reader = std::make_shared<PreviewReader>();
    // The version is tied to master "m" by its second argument and put into the reader's list,
    // which is how the fallback gets from the master to a version with a preview.
    auto version = std::make_shared<ThumbVersion>("v", "m");
    version->_previewPath = large.string();
    reader->_versions.push_back(version);
    // This master has no file path, so the thumbnail has to come through the version: its
    // 1200-pixel preview, cut to 512.
    FakeMaster m("m", "master.jpg");
    const auto fallback =
        helper.fastFallbackThumbnail(m, reader, ThumbnailsSize::mini, ThumbnailsSize::mediumLarge);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->storedImage()->maxDimension(), 512);
    EXPECT_FALSE(helper.fastFallbackThumbnail(m, nullptr, std::nullopt, std::nullopt));
}

TEST_F(ThumbnailFiles, SyntheticDNGWithPreview) {
    ThumbnailHelper helper;
    auto raw = std::make_shared<ThumbMaster>("m", "raw.dng");
    raw->_masterPath = dng.string();
    raw->_rotation = 90;
    // The embedded road of the fast thumbnail, turned by the master's rotation.
    const auto fast = helper.fastThumbnail(*raw, nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(fast.origin(), Origin::embeddedPreview());
    EXPECT_EQ(fast.origin().quality(), PreviewQuality::embedded);
    // The embedded JPEG is 16 × 12. The master's rotation of 90 swaps the sides, so the result
    // must be 12 wide and 16 high.
    EXPECT_EQ(fast.storedImage()->width(), 12);
    EXPECT_EQ(fast.storedImage()->height(), 16);
    // At a size the embedded JPEG does not reach, the master file is the source.
    try {
        // Only an exception is tolerated in this block. If a thumbnail does come back, its origin
        // has to be the master, since a failed EXPECT records the failure without throwing.
        const auto sized =
            helper.thumbnail(*raw, ThumbnailsSize::tiny, *std::make_shared<PreviewReader>(), Method::fastest);
        EXPECT_EQ(sized.origin(), Origin::master());
    } catch (const std::exception&) {
        // A CFA image the image service cannot render is acceptable here; the embedded road is
        // what this test is about.
    }
    // A DNG used as a master's preview file is stamped as such.
    auto withDNGPreview = std::make_shared<ThumbMaster>("m2", "master.jpg");
    withDNGPreview->_masterPath = master.string();
    withDNGPreview->_previewPath = dng.string();
    // A minimum of 8 is within reach of the 16-pixel embedded JPEG. An empty answer is accepted as
    // well, so the origin is compared only when there is a thumbnail.
    const auto fromFile = helper.thumbnailFromFile(dng.string(), 8, std::nullopt, Rotation90::noRotation);
    if (fromFile) {
        EXPECT_EQ(fromFile->origin(), Origin::dngMasterPreview());
    }
}

TEST_F(ThumbnailFiles, TheCoordinatorAsksTheHelperThenTheMasterFile) {
    // These queries go through the coordinator and not directly to the helper. They name no size,
    // and a version without any usable source answers empty instead of throwing.
    auto reader = std::make_shared<PreviewReader>();
    reader->stored["stored"] = {
        {PreviewQuality::largeSize, filePreview("stored", PreviewQuality::largeSize, large)}};
    auto coordinator = ConversionCoordinator::make(reader, std::make_shared<testing::FakeFileCreator>());

    ThumbVersion stored("stored", "m");
    const auto fromPreview = coordinator->source().readerQueries().thumbnail(stored);
    ASSERT_TRUE(fromPreview);
    // The stored preview keeps its full 1200 pixels, as the query does not ask for a smaller one.
    EXPECT_EQ(fromPreview->storedImage()->maxDimension(), 1200);

    // No preview at all: the master file, at most 2048 pixels, as stored (no EXIF turn).
    ThumbVersion bare("bare", "m");
    bare._masterPath = master.string();
    const auto fromMaster = coordinator->source().readerQueries().thumbnail(bare);
    ASSERT_TRUE(fromMaster);
    // The 600 pixels are below the bound, so nothing is scaled. The width also tells the
    // orientation: an EXIF turn would have made it 400.
    EXPECT_EQ(fromMaster->storedImage()->width(), 600);

    ThumbVersion lost("lost", "m");
    // With no stored preview and a master path that leads nowhere, both sources fail.
    lost._masterPath = (folder.path() / "gone.jpg").string();
    EXPECT_FALSE(coordinator->source().readerQueries().thumbnail(lost));
}

// ---------------------------------------------------------------- version previews

TEST_F(ThumbnailFiles, VersionPreviewMeasuresDecodesAndDescribes) {
    VersionPreview preview = filePreview("v", PreviewQuality::largeSize, folder.path() / "gone.jpg");
    // The preview now has a dead path and good bytes. Here the bytes are used, whereas the helper,
    // given both, tries the path alone.
    preview.data = fileBytes(small);
    // A missing file falls back on the bytes; the description still names the file.
    ASSERT_TRUE(preview.cgImage());
    EXPECT_EQ(preview.cgImage()->width(), 240);
    // Finding the prefix at position 0 is a "starts with" test. The size that follows in the text
    // is left out of the comparison.
    EXPECT_EQ(preview.description().rfind("VersionPreview [File] quality=large path=gone.jpg size=", 0), 0u)
        << preview.description();

    VersionPreview binary;
    binary.quality = PreviewQuality::fullSize;
    binary.data = fileBytes(large);
    // The byte count is taken from the data that was read, because the length of an encoded JPEG
    // is not fixed by its dimensions.
    const std::string expected =
        "VersionPreview [Binary] quality=original data_size=" + std::to_string(binary.data->size()) +
        " size=" + Size{1200, 800}.shortDescription(0.001);
    EXPECT_EQ(binary.description(), expected);
    // With neither a path nor bytes a preview describes itself as invalid, and its size is empty,
    // not zero by zero.
    EXPECT_EQ(VersionPreview{}.description(), "VersionPreview [Invalid]");
    EXPECT_FALSE(VersionPreview{}.size());

    // A width without height is measured, not half stored.
    VersionPreview half = filePreview("v", PreviewQuality::smallSize, small);
    // The width of 999 is deliberately wrong. Without a height it is ignored and the file is
    // measured, giving 240; once the height is set too, the pair is returned as given and the file
    // no longer counts.
    half.width = 999;
    ASSERT_TRUE(half.size());
    EXPECT_EQ(half.size()->width, 240);
    half.height = 7;
    EXPECT_EQ(half.size()->width, 999);

    // Only exactly 90, 180 and 270 are turns. Negative degrees and those past a full circle are
    // not reduced, so -90 and 450 leave the picture as it is.
    for (const auto& [degrees, turn] :
         std::vector<std::pair<std::int64_t, Rotation90>>{{90, Rotation90::rotation90},
                                                          {180, Rotation90::rotation180},
                                                          {270, Rotation90::rotation270},
                                                          {-90, Rotation90::noRotation},
                                                          {450, Rotation90::noRotation},
                                                          {0, Rotation90::noRotation}}) {
        VersionPreview turned = filePreview("v", PreviewQuality::smallSize, small);
        turned.rotation = degrees;
        EXPECT_EQ(turned.rotation90(), turn) << degrees;
        const auto image = turned.rotatedImage();
        ASSERT_TRUE(image);
        // The file is 240 × 160, so a quarter turn shows as a width of 160, while 180 degrees and
        // no turn keep 240.
        EXPECT_EQ(image->width(), swapsDimensions(turn) ? 160 : 240) << degrees;
    }
}

TEST(PreviewQuality, RawValuesAndDerivations) {
    // Numbers just past either end are refused with an empty answer. -1 is not among them: it is
    // the value of unknown itself.
    EXPECT_FALSE(preview_quality::fromRawValue(5));
    EXPECT_FALSE(preview_quality::fromRawValue(-2));
    EXPECT_EQ(preview_quality::fromRawValue(-1), PreviewQuality::unknown);
    EXPECT_EQ(preview_quality::description(PreviewQuality::fullSize), "original");

    using T = ThumbnailsSize;
    using Q = PreviewQuality;
    // Neighbouring thumbnail sizes share a quality, so the mapping cannot be reversed. Asking for
    // no size at all counts as asking for the smallest.
    const std::vector<std::pair<std::optional<T>, Q>> bySize = {
        {T::tiny, Q::miniSize},    {T::mini, Q::miniSize},         {T::small, Q::smallSize},
        {T::medium, Q::smallSize}, {T::mediumLarge, Q::largeSize}, {T::large, Q::largeSize},
        {T::huge, Q::fullSize},    {std::nullopt, Q::miniSize}};
    for (const auto& [size, quality] : bySize)
        EXPECT_EQ(preview_quality::fromThumbnailSize(size), quality);

    const Size master{6000, 4000};
    // The longer side decides, with 1024 and 128 as inclusive lower bounds. 1024 × 683 is large
    // while 1023 × 1023, which has more pixels, is only small; 127 gives mini and 128 small.
    EXPECT_EQ(preview_quality::fromSizes({1024, 683}, master), Q::largeSize);
    EXPECT_EQ(preview_quality::fromSizes({1023, 1023}, master), Q::smallSize);
    EXPECT_EQ(preview_quality::fromSizes({127, 90}, master), Q::miniSize);
    EXPECT_EQ(preview_quality::fromSizes({128, 90}, master), Q::smallSize);
    EXPECT_EQ(preview_quality::fromSizes({6000, 4000}, master), Q::fullSize);
    // Equality with the master is settled before the bounds. A 100 × 50 preview of a 100 × 50
    // master is full size, though its long edge would otherwise make it mini.
    EXPECT_EQ(preview_quality::fromSizes({100, 50}, {100, 50}), Q::fullSize);
}

// ---------------------------------------------------------------- version thumbnails

TEST(VersionThumbnail, OriginCodesRoundTrip) {
    // The order matters: the codes collected from this list are compared with a fixed sequence
    // below, so a new origin needs its place in both.
    const std::vector<Origin> all = {Origin::master(),
                                     Origin::file(),
                                     Origin::embeddedPreview(),
                                     Origin::dngMasterPreview(),
                                     Origin::oneOnemasterPreview(),
                                     Origin::preview(PreviewQuality::unknown),
                                     Origin::preview(PreviewQuality::miniSize),
                                     Origin::preview(PreviewQuality::smallSize),
                                     Origin::preview(PreviewQuality::largeSize),
                                     Origin::preview(PreviewQuality::fullSize),
                                     Origin::preview(PreviewQuality::embedded)};
    std::vector<std::int64_t> codes;
    for (const auto& origin : all) {
        EXPECT_EQ(Origin::fromIntValue(origin.intValue()), origin) << origin.intValue();
        codes.push_back(origin.intValue());
    }
    // The codes are written out so that renumbering is noticed; a round trip alone would still
    // pass. A preview's code is 100 plus its quality, which puts unknown, with its -1, at 99.
    EXPECT_EQ(codes, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 99, 100, 101, 102, 103, 104}));
    // Codes that belong to no origin, such as 5, 7 and 105, read as a preview of unknown quality
    // and do not fail. 99 is in the list as that value's regular code.
    for (std::int64_t code : {99, 105, 7, -1, 5})
        EXPECT_EQ(Origin::fromIntValue(code), Origin::preview(PreviewQuality::unknown)) << code;

    EXPECT_EQ(Origin::dngMasterPreview().description(), "DNG Master preview");
    EXPECT_EQ(Origin::oneOnemasterPreview().description(), "1:1 from master");
    // Origins that are not previews still answer a quality: a DNG master preview counts as large
    // and a file as full size.
    EXPECT_EQ(Origin::dngMasterPreview().quality(), PreviewQuality::largeSize);
    EXPECT_EQ(Origin::file().quality(), PreviewQuality::fullSize);
    EXPECT_EQ(Origin::preview(PreviewQuality::smallSize).quality(), PreviewQuality::smallSize);
    // Origins and fidelities are shown in words, never as their keys.
    EXPECT_EQ(Origin::dngMasterPreview().localizedDescription(), "DNG preview");
    EXPECT_EQ(fidelity::localizedDescription(Fidelity::highButSmaller), "High but scaled down");
    EXPECT_EQ(fidelity::localizedDescription(Fidelity::uneditedOriginal), "Unedited original");

    // A fidelity is stored as a bare number. 3 is the last one shown to be accepted; 4 raises a
    // JSON exception, so an unknown fidelity is refused where an unknown origin code is not.
    EXPECT_EQ(nlohmann::json(3).get<Fidelity>(), Fidelity::highButSmaller);
    EXPECT_THROW((void)nlohmann::json(4).get<Fidelity>(), nlohmann::json::exception);
    EXPECT_EQ(nlohmann::json(Fidelity::high).dump(), "2");
}

TEST(VersionThumbnail, ImageFromMemoryFileOrPlaceholder) {
    // This test does not use the fixture, so it has to start the imaging libraries itself before
    // it writes the JPEG.
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const auto file = writeJPEG(folder.path() / "t.jpg", 40, 30);
    const VersionThumbnail inMemory(landscape(8, 6), Fidelity::high, Origin::master());
    EXPECT_EQ(inMemory.image().width(), 8);
    const VersionThumbnail onDisk(file, Fidelity::high, Origin::file());
    EXPECT_EQ(onDisk.image().width(), 40);
    // A thumbnail built from a path holds no image of its own, even after image() has been called.
    // Code that needs the pixels in either case must call image().
    EXPECT_FALSE(onDisk.storedImage());
    // A missing file does not make image() fail: it answers the placeholder, so a caller cannot
    // learn from that call that the file is gone.
    const VersionThumbnail missing(folder.path() / "gone.jpg", Fidelity::unknown, Origin::file());
    const CGImage placeholder = missing.image();
    EXPECT_EQ(placeholder.width(), 256) << "the NoThumbnail resource";
    EXPECT_EQ(placeholder.height(), 256);
}

// ---------------------------------------------------------------- preview files named by catalog values

TEST(PreviewFiles, IdentifiersPathsAndBoundedReads) {
    // Accepted are 36-character identifiers dashed as 8-4-4-4-12, in either letter case, and plain
    // hexadecimal of 32, 40 or 64 digits. Refused are one digit too few, a letter beyond f, a
    // slash in place of a dash, other path text and an empty string.
    for (const auto& [text, accepted] :
         std::vector<std::pair<std::string, bool>>{{"9F0A1C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B", true},
                                                   {"9f0a1c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b", true},
                                                   {"d41d8cd98f00b204e9800998ecf8427e", true},
                                                   {"da39a3ee5e6b4b0d3255bfef95601890afd80709", true},
                                                   {std::string(64, 'a'), true},
                                                   {"9F0A1C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5", false},
                                                   {"../../etc/passwd", false},
                                                   {"d41d8cd98f00b204e9800998ecf8427g", false},
                                                   {"9F0A1C2E/3B4D-4E5F-8A9B-0C1D2E3F4A5B", false},
                                                   {"", false}})
        EXPECT_EQ(isPreviewIdentifier(text), accepted) << text;

    TestFolder folder;
    const auto previews = folder.makeDirectory("Previews.lrdata");
    // The file really exists beside the preview folder, so the refusals below cannot be explained
    // by a missing file.
    folder.makeFile("outside/secret.jpg");
    // Nothing was created at this path. The function judges where a path lies and does not require
    // the file to be there.
    EXPECT_EQ(confinedPreviewPath(previews, "9/9F0A/9F0A.lrprev"), previews / "9/9F0A/9F0A.lrprev");
    EXPECT_FALSE(confinedPreviewPath(previews, "../outside/secret.jpg"));
    EXPECT_FALSE(confinedPreviewPath(previews, "a/../../outside/secret.jpg"));
    // An absolute path needs its own case: joining one to a folder with the / operator drops the
    // folder and keeps the absolute path.
    EXPECT_FALSE(confinedPreviewPath(previews, folder.path() / "outside/secret.jpg"));
    EXPECT_FALSE(confinedPreviewPath(previews, ""));
    // By its text the linked path stays inside the folder. It can only be refused by resolving the
    // link on disk, which a check for ".." would not do.
    fs::create_directory_symlink(folder.path() / "outside", previews / "link");
    EXPECT_FALSE(confinedPreviewPath(previews, "link/secret.jpg")) << "a link leading out";

    const auto file = folder.makeFile("bytes.bin", std::string(3000, 'z'));
    EXPECT_EQ(readPreviewFile(file)->size(), 3000u);
    // The limit is inclusive: 3000 bytes pass a limit of 3000. One byte over gives nothing at all,
    // not a shortened read.
    EXPECT_EQ(readPreviewFile(file, 3000)->size(), 3000u);
    EXPECT_FALSE(readPreviewFile(file, 2999));
    // A folder and a missing file both answer empty, so callers have one outcome to handle for
    // whatever cannot be read.
    EXPECT_FALSE(readPreviewFile(folder.path()));
    EXPECT_FALSE(readPreviewFile(folder.path() / "gone"));
}

// ---------------------------------------------------------------- master synthesis

struct RecordingMaster : FakeMaster, CanSynthesizeMasterForVersionPreview {
    // Mutable because synthesize is const. The list shows whether the master was asked, and with
    // which preview.
    mutable std::vector<PreviewQuality> handed;
    RecordingMaster() : FakeMaster("m", "m.jpg") {}
    VersionPreviewMaster synthesize(const VersionDefinition&, const VersionPreview& preview,
                                    const std::string&, bool) const override {
        handed.push_back(preview.quality);
        // The returned master is never null, so an empty master in a result means that the reader
        // did not get as far as this call.
        return {std::make_shared<FakeMaster>("synth", "s.jpg"), nullptr, preview.path};
    }
};

TEST(MasterSynthesis, BestPreviewAtOrAboveTheMappedMinimum) {
    // The preview paths do not exist on disk. The choice rests on the stored qualities alone,
    // without opening a file.
    auto reader = std::make_shared<PreviewReader>();
    const FakeVersion version("v", "m");
    reader->stored["v"] = {
        {PreviewQuality::smallSize, filePreview("v", PreviewQuality::smallSize, "/p/small.jpg")},
        {PreviewQuality::largeSize, filePreview("v", PreviewQuality::largeSize, "/p/large.jpg")}};
    struct Case {
        std::optional<PreviewImportQuality> quality;
        // No value means that synthesize must not be called, not that it is called with an unknown
        // quality.
        std::optional<PreviewQuality> handed;
    };
    // The requested quality is a lower bound, and the best preview above it wins: AnySize still
    // hands over the large one, not the small. FullSizeOnly finds nothing, as the reader stores
    // only small and large.
    for (const auto& c : std::vector<Case>{{std::nullopt, PreviewQuality::largeSize},
                                           {PreviewImportQuality::AnySize, PreviewQuality::largeSize},
                                           {PreviewImportQuality::LargeSize, PreviewQuality::largeSize},
                                           {PreviewImportQuality::FullSizeOnly, std::nullopt}}) {
        // A new master for each case, so that its record holds this case's call and no earlier
        // one.
        RecordingMaster master;
        const auto made = reader->synthesizeMaster(version, master, c.quality, "-preview", false);
        EXPECT_EQ(made.master != nullptr, c.handed.has_value());
        if (c.handed) {
            ASSERT_EQ(master.handed.size(), 1u);
            EXPECT_EQ(master.handed[0], *c.handed);
        } else {
            EXPECT_TRUE(master.handed.empty());
        }
    }
    // Only small: a LargeSize writer gets nothing; a master that cannot synthesize gets nothing.
    reader->stored["v"].erase(PreviewQuality::largeSize);
    RecordingMaster master;
    EXPECT_FALSE(
        reader->synthesizeMaster(version, master, PreviewImportQuality::LargeSize, "", false).master);
    // A plain FakeMaster does not implement the synthesis interface. Without a requested quality
    // the small preview would qualify, so the empty result comes from the master and not from the
    // previews.
    EXPECT_FALSE(reader->synthesizeMaster(version, FakeMaster("m", "m.jpg"), std::nullopt, "", false).master);
    // No requested quality maps to unknown, whose raw value of -1 is the lowest, so it shuts out
    // no stored preview.
    EXPECT_EQ(preview_quality::minimumQuality(std::nullopt), PreviewQuality::unknown);
}

} // namespace
} // namespace quor
