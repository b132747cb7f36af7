// The versions of a Photos library: the real 13.0 library on a private copy (names, keywords, dates,
// derivative paths, and render plists laid into its renders folder), and generated libraries for the
// row rules, the caches, cancellation and the restricted read.

#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/tests/Families/Photos/PhotosAdjustmentPlists.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Dates/DateFormats.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// A cancellation request that can be set by hand. The flag is atomic, so a read on another thread
// may poll it while it is being changed.
struct Flag : HasCancellation {
    std::atomic<bool> cancelled{false};
    bool isCancelled() const override { return cancelled; }
};

// Indexes the versions by uuid. A version of another type is kept as a null entry instead of being
// skipped, so callers check the pointer; a repeated uuid overwrites the earlier entry and shows up
// as a smaller map.
std::map<std::string, std::shared_ptr<NewApplePhotosVersionDefinition>>
byUuid(const HasVersions::Versions& versions) {
    std::map<std::string, std::shared_ptr<NewApplePhotosVersionDefinition>> map;
    for (const auto& version : versions)
        map[version->uuid()] = std::dynamic_pointer_cast<NewApplePhotosVersionDefinition>(version);
    return map;
}

TEST(NewApplePhotosVersions, TheThirteenLibrarysVersions) {
    TestFolder folder;
    const auto copy = copyRealPhotosLibrary(folder, "Test-13.0.0");
    // The library files its resources by the first character of the uuid, which is why the plist
    // for this one goes into folder 7. It is written before the reader is loaded, so the read
    // below finds it.
    const std::string edited = "7783E8E6-9CAC-40F3-BE22-81FB7051C266";
    // A render plist of Photos' layout laid where the library keeps the one of this edited photo.
    writeRenderPlist(copy / "resources" / "renders" / "7" / (edited + ".plist"),
                     photosAdjustmentDocument(photosAdjustment("SmartTone", R"("offsetExposure":0.75)"),
                                              R"("masterWidth":3024,"masterHeight":4032,"orientation":6)"));
    auto reader = loadPhotosReader(copy);
    ASSERT_TRUE(reader);
    // The ids are available before any version has been read, whereas `hasVersion` just below
    // still answers false for an id that is among them.
    EXPECT_EQ(reader->versionIds().size(), 14u);
    EXPECT_FALSE(reader->hasVersion(edited + "-MV")); // before any read
    const auto versions = byUuid(reader->versions(nullptr));
    ASSERT_EQ(versions.size(), 14u);
    for (const auto& [uuid, version] : versions) {
        ASSERT_TRUE(version);
        EXPECT_TRUE(uuid.ends_with("-MV"));
        // A version's uuid is its master's with "-MV" appended, and the paths below are built from
        // the bare master uuid, without that suffix.
        EXPECT_EQ(*version->masterUuid() + "-MV", uuid);
        EXPECT_TRUE(version->isMasterVersion());
        EXPECT_TRUE(version->captureDate()) << uuid;
        ASSERT_TRUE(version->adjustments());
        // The uuid's first character names the subfolder, so 3DD2C897-... is looked up under
        // `renders/3` and `derivatives/3`.
        const auto first = uuid.substr(0, 1);
        EXPECT_EQ(version->adjustmentDataPath,
                  (copy / "resources" / "renders" / first / (version->_masterUuid + ".plist")).string());
        EXPECT_EQ(
            version->previewPath(),
            (copy / "resources" / "derivatives" / first / (version->_masterUuid + "_1_105_c.jpeg")).string());
        // A position of 0 means that the path starts with the copy's resources folder, so no
        // version points back into the library the copy was made from.
        EXPECT_EQ(version->fullSizePreviewPath()->find((copy / "resources").string()), 0u);
    }
    EXPECT_EQ(versions.at("3DD2C897-F19E-4CA6-8C22-B027D5A71907-MV")->versionName(), "Elder Park");
    EXPECT_EQ(versions.at("1EB2B765-0765-43BA-A90C-0D0580E6172C-MV")->versionName(), "Untitled");
    EXPECT_EQ(versions.at("4D521201-92AC-43E5-8F7C-59BC41C37A96-MV")->rotation(), 90);
    EXPECT_EQ(versions.at("D05A5FE3-15FB-49A1-A15D-AB3DA6F8B068-MV")->rotation(), 270);
    const auto& tulips = *versions.at("6191423D-8DB8-4D4C-92BE-9BBBA308AAC4-MV");
    EXPECT_TRUE(tulips.hasAdjustments);
    EXPECT_EQ(tulips.pixelWidth(), 2047);
    // For a version with adjustments, the full size path is that of the edited render.
    EXPECT_EQ(tulips.fullSizePreviewPath(), tulips.fullSizeEditedPreviewPath());
    EXPECT_TRUE(tulips.lastEditedDate());

    const auto& withPlist = *versions.at(edited + "-MV");
    // The plist's orientation 6 stands for a turn of 90 degrees, and its exposure of 0.75 is taken
    // over unscaled.
    EXPECT_EQ(withPlist.rotation(), 90);
    EXPECT_EQ(withPlist.adjustments()->developAdjustment()->light.exposure, 0.75);
    EXPECT_EQ(withPlist.adjustments()->origin(), DataOrigin::originalOK);

    int kids = 0;
    for (const auto& [uuid, version] : versions) {
        const auto keywords = reader->keywords(*version);
        // Keywords must be present for every version, even if the list is empty, since the loop
        // dereferences them.
        ASSERT_TRUE(keywords) << uuid;
        // Adds the comparison's result, 1 or 0, so `kids` counts the matching keywords over all
        // versions.
        for (const auto& keyword : *keywords)
            kids += keyword.name() == "Kids";
    }
    EXPECT_EQ(kids, 4);
    // The same question as before the read, now answered with true: the full read is what fills
    // the lookup.
    EXPECT_TRUE(reader->hasVersion(edited + "-MV"));
    EXPECT_FALSE(reader->version(edited)); // the bare master uuid is no version
}

// Adds nothing of its own; it gives the cases below a suite name, while `builder`, `folder` and
// `load` come from the base.
class NewApplePhotosGeneratedVersions : public GeneratedPhotosLibraryTest {};

TEST_F(NewApplePhotosGeneratedVersions, RowRulesOfTheVersion) {
    // EXIF orientations run from 1 to 8, so 9 is out of range, while the second asset holds a
    // database NULL. The two are treated differently: the invalid number leaves the orientation
    // unset, and NULL counts as TopLeft, the upright one.
    photosAsset(*builder, photosTestUuid(1), "A", "one.CR2", {{"ZORIENTATION", 9}});
    photosAsset(*builder, photosTestUuid(2), "A", "two.jpg", {{"ZORIENTATION", DatabaseValue()}});
    const auto reader = load();
    const auto versions = byUuid(reader->versions(nullptr));
    ASSERT_EQ(versions.size(), 2u);
    const auto& raw = *versions.at(photosTestUuid(1) + "-MV");
    EXPECT_TRUE(raw.hasRawMaster());
    EXPECT_FALSE(raw.orientation);
    const auto& plain = *versions.at(photosTestUuid(2) + "-MV");
    EXPECT_FALSE(plain.hasRawMaster());
    EXPECT_EQ(plain.orientation, EXIFOrientation::TopLeft);
    const auto edited = plain.fullSizeEditedPreviewPath();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->substr(edited->size() - 4), "jpeg");
    // An edited render in HEIC, there when the version was read, is the one answered.
    const auto heic = edited->substr(0, edited->size() - 4) + "heic";
    fs::create_directories(fs::path(heic).parent_path());
    std::ofstream(heic) << "x";
    // The path was settled when the version was read, so a file that appears later does not change
    // it. Only the fresh reader below picks up the HEIC.
    EXPECT_EQ(plain.fullSizeEditedPreviewPath(), edited);
    const auto again = load();
    const auto reread = byUuid(again->versions(nullptr));
    EXPECT_EQ(reread.at(photosTestUuid(2) + "-MV")->fullSizeEditedPreviewPath(), heic);
    // The other asset has no HEIC file and keeps its JPEG path. Using the first path's length as
    // the offset works because both paths are equally long: same folder, uuids of one length, same
    // suffix.
    EXPECT_EQ(reread.at(photosTestUuid(1) + "-MV")->fullSizeEditedPreviewPath()->substr(edited->size() - 4),
              "jpeg");
}

TEST_F(NewApplePhotosGeneratedVersions, VersionsTakeTheirAssetsExtendedAndEditedRowsFromTheirMasters) {
    // The returned keys link the rows below: extended attributes refer to the asset itself, edited
    // IPTC attributes to its attributes row. The second asset gets neither, as the counterexample.
    const auto asset = photosAsset(*builder, photosTestUuid(1), "A", "one.jpg");
    builder->insert("ZEXTENDEDATTRIBUTES", {{"ZASSET", asset.key}, {"ZISO", 400}});
    builder->insert("ZEDITEDIPTCATTRIBUTES", {{"ZASSETATTRIBUTES", asset.attributes}, {"ZBYLINE", "Ann"}});
    photosAsset(*builder, photosTestUuid(2), "A", "two.jpg");
    const auto reader = load();
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 2u);
    // Picks the master by uuid, because the order of the masters is not something to rely on.
    const auto first = std::dynamic_pointer_cast<NewApplePhotosMasterDefinition>(
        masters[0]->uuid() == photosTestUuid(1) ? masters[0] : masters[1]);
    ASSERT_TRUE(first);

    // A master handed over without its record: the version reads the rows itself.
    NewApplePhotosMasterDefinition bare = *first;
    bare.metadata.reset();
    const auto restricted = reader->incrementalVersions(bare);
    ASSERT_TRUE(restricted && restricted->size() == 1u);
    const auto alone = std::dynamic_pointer_cast<NewApplePhotosVersionDefinition>((*restricted)[0]);
    // Each step is checked before the next is dereferenced, so a missing row fails the case
    // instead of crashing it.
    ASSERT_TRUE(alone && alone->metadata && alone->metadata->extendedAttributes() &&
                alone->metadata->editedIPTCAttributes());
    EXPECT_EQ(alone->metadata->extendedAttributes()->ZISO, 400);
    EXPECT_EQ(alone->metadata->editedIPTCAttributes()->ZBYLINE, "Ann");

    // Read with their masters, versions share the masters' rows.
    const auto versions = byUuid(reader->versions(nullptr));
    ASSERT_EQ(versions.size(), 2u);
    for (const auto& master : masters) {
        SCOPED_TRACE(master->uuid());
        const auto photo = std::dynamic_pointer_cast<NewApplePhotosMasterDefinition>(master);
        ASSERT_TRUE(photo && photo->metadata);
        const auto& version = *versions.at(master->uuid() + "-MV");
        ASSERT_TRUE(version.metadata);
        // For the second photo both sides are empty, so equality alone would also hold if no row
        // had been read at all. The checks after the loop make sure that the first photo really
        // has its rows.
        EXPECT_EQ(version.metadata->extendedAttributes(), photo->metadata->extendedAttributes());
        EXPECT_EQ(version.metadata->editedIPTCAttributes(), photo->metadata->editedIPTCAttributes());
    }
    const auto& read = *versions.at(photosTestUuid(1) + "-MV");
    ASSERT_TRUE(read.metadata->extendedAttributes() && read.metadata->editedIPTCAttributes());
    EXPECT_EQ(read.metadata->extendedAttributes()->ZISO, 400);
    // The creator has to come out the same whether the version read the rows itself or took them
    // from its master.
    EXPECT_EQ(read.metadata->creator(), alone->metadata->creator());
    EXPECT_FALSE(versions.at(photosTestUuid(2) + "-MV")->metadata->extendedAttributes());
}

TEST_F(NewApplePhotosGeneratedVersions, CancelledReadsKeepNothingAndRestrictedReadsTheirOwn) {
    for (int n = 1; n <= 3; ++n)
        photosAsset(*builder, photosTestUuid(n), "A", fmt::format("{}.jpg", n));
    const auto reader = load();
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 3u);
    auto cancelled = std::make_shared<Flag>();
    // Set before the read starts, so the outcome does not depend on timing.
    cancelled->cancelled = true;
    EXPECT_TRUE(reader->versions(cancelled).empty());
    // The cancelled read leaves nothing in the lookup; otherwise a partial set of versions could
    // pass for the whole library.
    EXPECT_FALSE(reader->hasVersion(photosTestUuid(1) + "-MV"));

    // Reads the version of a single master and returns it to the caller without entering it in the
    // reader's lookup, as the check below shows.
    const auto restricted = reader->incrementalVersions(*masters[0]);
    ASSERT_TRUE(restricted);
    ASSERT_EQ(restricted->size(), 1u);
    EXPECT_EQ((*restricted)[0]->uuid(), masters[0]->uuid() + "-MV");
    EXPECT_FALSE(reader->hasVersion(masters[0]->uuid() + "-MV")); // no full read yet
    EXPECT_EQ(reader->incrementalMasterCount(), 3u);
    // A full read after the cancelled and the restricted one still returns all three versions, so
    // neither was remembered as the complete result.
    EXPECT_EQ(reader->versions(nullptr).size(), 3u);
    EXPECT_TRUE(reader->hasVersion(masters[0]->uuid() + "-MV"));
}

TEST_F(NewApplePhotosGeneratedVersions, PreviewsAreTheDerivativesThatAreRegularFiles) {
    photosAsset(*builder, photosTestUuid(1), "A", "one.jpg");
    const auto reader = load();
    const auto versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 1u);
    // Serves as the template for all cases: its paths are known although no derivative has been
    // written yet, so each case can decide which of them exist.
    const auto read = std::dynamic_pointer_cast<NewApplePhotosVersionDefinition>(versions[0]);
    ASSERT_TRUE(read && read->thumbnailPath() && read->previewPath());
    const std::string thumbnail = *read->thumbnailPath(), preview = *read->previewPath();
    const std::string edited = *read->fullSizeEditedPreviewPath(),
                      unedited = *read->fullSizeUneditedOriginalPreviewPath();
    // A real file for the link to point at. A check that followed links would find a regular file
    // there, so the link case fails unless the link itself is examined.
    const auto outside = folder.path() / "outside.jpeg";
    std::ofstream(outside) << "x";

    // `previewLink` is not a fourth derivative but a link placed at the preview's path, which is
    // why it has no entry in `paths` and is handled separately.
    enum File { thumbnailFile, previewFile, editedFile, uneditedFile, previewLink };
    struct Case {
        const char* name;
        bool hasAdjustments;
        std::set<File> files;
        // The qualities expected, in the order in which `allPreviews` iterates them, since the
        // vectors are compared element by element.
        std::vector<PreviewQuality> keys;
        // Broader than `keys`: an edited or unedited render alone makes `hasPreview` true although
        // `allPreviews` lists nothing for it.
        bool hasPreview;
    };
    using Q = PreviewQuality;
    const Case cases[] = {
        {"no file", false, {}, {}, false},
        {"the preview alone, twice", false, {previewFile}, {Q::largeSize, Q::fullSize}, true},
        {"the thumbnail alone", false, {thumbnailFile}, {Q::smallSize}, true},
        {"every file",
         false,
         {thumbnailFile, previewFile, editedFile, uneditedFile},
         {Q::smallSize, Q::largeSize, Q::fullSize},
         true},
        {"the unedited derivative of an unedited version", false, {uneditedFile}, {}, true},
        // An edited version asks for its edited render only, then goes on with the preview.
        {"the unedited derivative of an edited version", true, {uneditedFile}, {}, false},
        {"the edited render of an edited version", true, {editedFile}, {}, true},
        {"a preview that is a link", false, {previewLink}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty set. `fs::remove` deletes a link and not its target, so
        // the outside file survives the link case.
        for (const auto& path : {thumbnail, preview, edited, unedited})
            fs::remove(path);
        const std::map<File, std::string> paths = {{thumbnailFile, thumbnail},
                                                   {previewFile, preview},
                                                   {editedFile, edited},
                                                   {uneditedFile, unedited}};
        for (const auto file : c.files) {
            if (file == previewLink) {
                fs::create_directories(fs::path(preview).parent_path());
                fs::create_symlink(outside, preview);
                continue;
            }
            fs::create_directories(fs::path(paths.at(file)).parent_path());
            std::ofstream(paths.at(file)) << "x";
        }
        // Changing a copy keeps one case's `hasAdjustments` from reaching the next.
        auto version = *read;
        version.hasAdjustments = c.hasAdjustments;

        const auto all = reader->allPreviews(version);
        ASSERT_TRUE(all); // present even when empty
        std::vector<PreviewQuality> keys;
        for (const auto& [quality, found] : *all) {
            keys.push_back(quality);
            EXPECT_EQ(found.quality, quality);
            EXPECT_EQ(found.versionUuid, photosTestUuid(1) + "-MV");
            // The entries carry a path, not loaded image bytes.
            EXPECT_FALSE(found.data);
        }
        EXPECT_EQ(keys, c.keys);
        // False for the link case too, as only a regular file at the preview's path counts. When
        // true, that one file answers for both the large and the full size.
        const bool withPreview = c.files.contains(previewFile);
        if (withPreview) {
            EXPECT_EQ(all->at(Q::largeSize).path, preview);
            EXPECT_EQ(all->at(Q::fullSize).path, preview);
        }
        const auto full = reader->fullSizePreview(version);
        // The full size preview follows the preview file alone: with just an edited or unedited
        // render on disk it is absent, even where `hasPreview` says true.
        EXPECT_EQ(full.has_value(), withPreview);
        if (full) {
            EXPECT_EQ(full->quality, Q::fullSize);
        }
        EXPECT_EQ(reader->hasPreview(version), c.hasPreview);
        // A large preview asked for is the preview, never the thumbnail.
        const auto large = reader->preview(version, Q::largeSize);
        // Comparing optionals covers both outcomes at once: the preview's path when the file is
        // there, and no result when, say, only the thumbnail exists.
        EXPECT_EQ(large ? large->path : std::nullopt,
                  withPreview ? std::optional<std::string>(preview) : std::nullopt);
    }

    // Carries the uuid of a version the reader knows, so the refusal must come from its type and
    // not from an unknown id. Here `allPreviews` returns no value, in contrast to the empty
    // collection for a known version without files.
    const FakeVersion foreign(photosTestUuid(1) + "-MV", photosTestUuid(1));
    EXPECT_FALSE(reader->allPreviews(foreign));
    EXPECT_FALSE(reader->fullSizePreview(foreign));
    EXPECT_FALSE(reader->hasPreview(foreign));
}

} // namespace
