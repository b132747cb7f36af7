/*
 * Checks how cached previews are found: map keys are parsed into quality, identifier and state,
 * units are filed into per-quality maps, and lookups turn a version into image data or a file
 * path. Most cache tests follow one path: write EntitiesStorage.map and some .prv archives under a
 * private data folder, construct the cache helper, call load(), then query it. A version with a
 * state id is looked up by that id, one without by the hash of its master uuid. The last two tests
 * go through a catalog reader instead, to show that its versions pick up these paths or do without
 * them.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCachedPreviews.h"

#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Utils/Extensions/StringHash.h"
#include "core/tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// This suffix is a prefix of the next one, so a key with the high suffix also contains this one.
// The parser has to tell them apart, or high previews would be filed as plain gallery ones.
constexpr std::string_view kGallery = "_Processed_kMPDAMPreviewSizeKeyGallery";
constexpr std::string_view kGalleryHigh = "_Processed_kMPDAMPreviewSizeKeyGalleryHigh";
constexpr std::string_view kSingle = "_Processed_kMPDAMPreviewSizeKeySingle";

// A unit as Luminar archives it: decoded back through the allow-list, so the map key is parsed.
std::shared_ptr<MPEntitiesStorageMapUnit> unit(const std::string& mapKey,
                                               const std::optional<std::string>& subpath) {
    // Quality, identifier and state are left unset on purpose. They come out of _mapKey when the
    // unit is decoded, which is what the tests check.
    auto u = std::make_shared<MPEntitiesStorageMapUnit>();
    u->_mapKey = mapKey;
    u->_subpath = subpath;
    u->_size = 1234;
    return u;
}

std::shared_ptr<MPEntitiesStorageMapUnit> decodedUnit(const std::string& mapKey) {
    // The round trip is the point here: archiving stores the raw key, and unarchiving with the
    // preview class list yields the parsed fields. The subpath "x" is filler that no key test
    // looks at.
    const auto bytes =
        KeyedArchive::archive(ArchiveValue(unit(mapKey, "x")), KeyedArchiveFormat::keyedArchiver);
    return KeyedArchive::unarchive(bytes, KeyedArchiveFormat::keyedArchiver, luminarPreviewArchiveClasses())
        .object<MPEntitiesStorageMapUnit>();
}

// Creates missing parent folders and replaces an existing file, so a test can swap a broken map
// for a good one. The stream closes on return, before the cache opens the file.
void writeBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Only the fourth byte varies. Each test gives its files different tags, so comparing the returned
// data tells which file was served.
Bytes jpegBytes(std::uint8_t tag) {
    return Bytes{0xFF, 0xD8, 0xFF, tag, 0xFF, 0xD9};
}

// Result picks the archived class, which matters apart from the size key: a folder scan treats a
// processed result differently from a plain preview result with the same key.
template <class Result = MPPreviewResult>
Bytes previewArchive(std::optional<std::string> sizeKey, std::uint8_t tag) {
    auto result = std::make_shared<Result>();
    result->_thumb = jpegBytes(tag);
    result->_sizeKey = std::move(sizeKey);
    return KeyedArchive::archive(ArchiveValue(result), KeyedArchiveFormat::keyedArchiver);
}

// Without a state id the adjustments stay as the constructor left them, which makes the version an
// unedited one. With an id, the stack exists just to carry it; its other values are neutral.
LuminarVersionDefinition version(const std::string& masterUuid, const std::optional<std::string>& stateId) {
    LuminarVersionDefinition v(masterUuid);
    if (stateId) {
        auto stack = std::make_shared<LuminarImageAdjustmentStack>(false, 0, 0, Size{});
        stack->stateId = *stateId;
        v._adjustments = stack;
    }
    return v;
}

// $XDG_DATA_HOME at a private folder holding the Luminar AI cache.
class LuminarCachedPreviewsTest : public ::testing::Test {
protected:
    // The variable has to point at the private folder before the test body builds its cache,
    // because the cache root is derived from it.
    void SetUp() override { _environment.emplace("XDG_DATA_HOME", _data.path().string()); }
    void TearDown() override { _environment.reset(); }

    // Must equal the root the cache works out for luminarAI, since files written elsewhere would
    // not be found.
    fs::path root() const { return _data.path() / "com.zividi.luminarAI" / "Entities"; }

    // The dictionary keys are plain counters, so a lookup that works must have used the unit's own
    // map key rather than the key it is stored under.
    void writeMap(const std::vector<std::shared_ptr<MPEntitiesStorageMapUnit>>& units) {
        ArchiveValue::Dictionary dictionary;
        int n = 0;
        for (const auto& u : units)
            dictionary.emplace("key" + std::to_string(n++), ArchiveValue(u));
        // Every map written here also holds a value that is not a unit. Loading has to pass over
        // it without failing, even when the list of units is empty.
        dictionary.emplace("not a unit", ArchiveValue("text"));
        writeBytes(root() / "EntitiesStorage.map", KeyedArchive::archive(ArchiveValue(std::move(dictionary)),
                                                                         KeyedArchiveFormat::keyedArchiver));
    }

    TestFolder _data;
    // Declared after _data, so it is also destroyed first and the variable does not outlive the
    // folder it names.
    std::optional<ScopedEnvironment> _environment;
};

} // namespace

TEST(LuminarMapKey, QualityIdentifierAndStateFromTheKey) {
    // Take "A_Original_S_more": the identifier is "A", up to the first underscore, the suffix
    // gives the quality, and the state is "S", ending at the next underscore, so "more" is
    // dropped. Leading spaces are dropped too. An empty optional means the part must be absent,
    // not an empty string.
    const struct {
        std::string key;
        MPEntitiesQuality quality;
        std::optional<std::string> uuid;
        std::optional<std::string> state;
    } cases[] = {
        {"A" + std::string(kGalleryHigh) + "_S", MPEntitiesQuality::galeryHigh, "A", "S"},
        {"A" + std::string(kGallery) + "_S", MPEntitiesQuality::galery, "A", "S"},
        {"A" + std::string(kSingle), MPEntitiesQuality::single, "A", std::nullopt},
        {"A_Processed_kMPPreviewSizeCacheConsistent_S", MPEntitiesQuality::preview, "A", "S"},
        {"A_Original", MPEntitiesQuality::original, "A", std::nullopt},
        {"A_Original_S_more", MPEntitiesQuality::original, "A", "S"},
        {"  A_Original", MPEntitiesQuality::original, "A", std::nullopt},
        // An unlisted processed size keeps no quality, even with "_Original" in it.
        {"A_Processed_kMPOther_Original", MPEntitiesQuality::unknown, std::nullopt, std::nullopt},
        {"A_Thumbnail", MPEntitiesQuality::unknown, std::nullopt, std::nullopt},
        // A leading "_" reads no identifier; the quality still stands.
        {"_Original", MPEntitiesQuality::original, std::nullopt, std::nullopt},
        // The suffix must follow the identifier directly.
        {"A_B_Original", MPEntitiesQuality::original, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto u = decodedUnit(c.key);
        // Stops the test when decoding fails, since the checks below dereference the pointer.
        ASSERT_TRUE(u);
        EXPECT_EQ(u->_quality, c.quality);
        EXPECT_EQ(u->_uuid, c.uuid);
        EXPECT_EQ(u->_stateID, c.state);
        EXPECT_EQ(u->_size, 1234u);
    }
}

TEST(LuminarMapKey, DescriptionAndNegativeSizes) {
    auto u = unit("A_Original", std::nullopt);
    // Archives a unit with no size at all, to tell a missing size from an invalid one further
    // down.
    u->_size.reset();
    auto bytes = KeyedArchive::archive(ArchiveValue(u), KeyedArchiveFormat::keyedArchiver);
    auto decoded =
        KeyedArchive::unarchive(bytes, KeyedArchiveFormat::keyedArchiver, luminarPreviewArchiveClasses())
            .object<MPEntitiesStorageMapUnit>();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->_size, 0u); // a missing size reads 0
    // Absent values print as "-", so the description can be built for a unit that lacks a state, a
    // touch mark and a subpath.
    EXPECT_EQ(decoded->description(), "[Original] stateId:- touched:- subpath = - mapKey=A_Original");
    // The cast wraps to 18446744073709551611, whose bits read as -5 when taken as signed. Decoding
    // must treat that as negative and drop it.
    u->_size = static_cast<std::uint64_t>(-5);
    bytes = KeyedArchive::archive(ArchiveValue(u), KeyedArchiveFormat::keyedArchiver);
    decoded =
        KeyedArchive::unarchive(bytes, KeyedArchiveFormat::keyedArchiver, luminarPreviewArchiveClasses())
            .object<MPEntitiesStorageMapUnit>();
    // This tests for an empty optional. A size of 0 would still count as a value and fail here, so
    // a negative size is not the same as a missing one.
    EXPECT_FALSE(decoded->_size);
}

TEST(LuminarMapKey, ImageFolderFromTheHashKey) {
    // The first part is the first two characters, the second the next two. With fewer than four
    // characters the second part slides back and overlaps, so "abc" gives "ab" and "bc", and "7"
    // gives "7" twice.
    EXPECT_EQ(luminar_previews::imageFolder("123456"), fs::path("12") / "34");
    EXPECT_EQ(luminar_previews::imageFolder("abc"), fs::path("ab") / "bc");
    EXPECT_EQ(luminar_previews::imageFolder("7"), fs::path("7") / "7");
    EXPECT_EQ(luminar_previews::masterHashKey("a"), "1062");
}

TEST_F(LuminarCachedPreviewsTest, LoadFilesUnitsByQualityAndKey) {
    // One unit per quality, plus two that must be filed nowhere: "_Original" has no identifier and
    // the kMPOther key has no known quality. The "D" unit has the preview quality, which belongs
    // to none of the four maps checked below.
    writeMap({unit("A" + std::string(kGallery) + "_S1", "g/a.prv"), unit("A_Original", "o/a.prv"),
              unit("B" + std::string(kGalleryHigh) + "_S2", "h/b.prv"),
              unit("C" + std::string(kSingle) + "_S3", "s/c.prv"),
              unit("D_Processed_kMPPreviewSizeCacheConsistent_S4", "p/d.prv"), unit("_Original", "x"),
              unit("E_Processed_kMPOther_S5", "x")});
    LuminarCatalogCachedPreviewsHelper cache(LuminarAppVersion::luminarAI);
    cache.load();
    EXPECT_TRUE(cache.isLoaded());
    // Collects the keys in iteration order. The expected vectors are sorted, so the comparison
    // relies on the map iterating in key order.
    const auto keys = [](const LuminarCatalogCachedPreviewsHelper::UnitMap& map) {
        std::vector<std::string> out;
        for (const auto& [key, value] : map)
            out.push_back(key);
        return out;
    };
    // A unit with both parts is filed twice, under its identifier and under its state, so that
    // either can be used for a lookup.
    EXPECT_EQ(keys(cache.galeryPreviews()), (std::vector<std::string>{"A", "S1"}));
    EXPECT_EQ(keys(cache.galeryHighPreviews()), (std::vector<std::string>{"B", "S2"}));
    EXPECT_EQ(keys(cache.singleImagePreviews()), (std::vector<std::string>{"C", "S3"}));
    // "A" is here as well as in the gallery map: the same identifier can hold one unit per quality
    // without a clash.
    EXPECT_EQ(keys(cache.originalImagePreviews()), (std::vector<std::string>{"A"}));
}

TEST_F(LuminarCachedPreviewsTest, LoadFailuresAndRetry) {
    // One cache object goes through all the stages, because the subject is what a failed load
    // leaves behind: no map, then a broken map, then a good one.
    LuminarCatalogCachedPreviewsHelper cache(LuminarAppVersion::luminarAI);
    try {
        cache.load();
        FAIL() << "no map";
    } catch (const LuminarError& error) {
        EXPECT_EQ(error.code(), LuminarError::Code::cannotReadPreviewCache);
        EXPECT_EQ(error.reason(), "Cannot access the entity map");
    }
    // The file exists now but is no archive, so this failure comes from decoding rather than from
    // access.
    writeBytes(root() / "EntitiesStorage.map", Bytes{'n', 'o', 't'});
    EXPECT_THROW(cache.load(), LuminarError);
    EXPECT_FALSE(cache.isLoaded());
    writeMap({unit("A_Original", "o/a.prv")});
    // The earlier failures must not stick. As isLoaded() stayed false, this call reads the file
    // again and succeeds.
    cache.load();
    EXPECT_EQ(cache.originalImagePreviews().size(), 1u);
    // A second load after a success reads nothing again.
    fs::remove(root() / "EntitiesStorage.map");
    // With the map gone, a real read would throw as the first one did. Returning quietly shows
    // that the loaded state is kept.
    EXPECT_NO_THROW(cache.load());
    EXPECT_EQ(cache.originalImagePreviews().size(), 1u);
}

// A map holding an object of a class outside the allow-list is refused as a whole.
TEST_F(LuminarCachedPreviewsTest, ClassesOutsideTheAllowListFailTheLoad) {
    // Encodes no fields, so the class name alone has to cause the refusal.
    struct Stranger : ArchivedObject {
        std::string archivedClassName() const override { return "NSUserDefaultsController"; }
        void encode(KeyedEncoder&) const override {}
    };
    ArchiveValue::Dictionary dictionary;
    // A valid unit sits beside the stranger to show that no part of the map is kept: the originals
    // must stay empty after the throw.
    dictionary.emplace("a", ArchiveValue(unit("A_Original", "o/a.prv")));
    dictionary.emplace("b", ArchiveValue(std::make_shared<Stranger>()));
    writeBytes(root() / "EntitiesStorage.map",
               KeyedArchive::archive(ArchiveValue(std::move(dictionary)), KeyedArchiveFormat::keyedArchiver));
    LuminarCatalogCachedPreviewsHelper cache(LuminarAppVersion::luminarAI);
    EXPECT_THROW(cache.load(), LuminarError);
    EXPECT_TRUE(cache.originalImagePreviews().empty());
}

TEST_F(LuminarCachedPreviewsTest, PreviewsByStateIdAndByMasterHashKey) {
    const std::string master = "9E3E5B0C-2E8F-4C4B-9D0A-7A4A1C2B3D4E";
    // The decimal text of the hash serves as the identifier in map keys of unedited images.
    const std::string hash = std::to_string(platformStringHash(master));
    writeMap({unit("I" + std::string(kGallery) + "_S1", "g/s1.prv"),
              unit("I" + std::string(kSingle) + "_S1", "s/s1.prv"), unit(hash + "_Original", "o/m.prv"),
              unit(hash + std::string(kGallery), "g/m.prv")});
    // Tags 1 and 2 belong to state S1, tags 3 and 4 to the master. The last two archives have no
    // size key, so their quality can come from the map key alone.
    writeBytes(root() / "g/s1.prv", previewArchive("kMPDAMPreviewSizeKeyGallery", 1));
    writeBytes(root() / "s/s1.prv", previewArchive<MPProcessedResult>("kMPDAMPreviewSizeKeySingle", 2));
    writeBytes(root() / "o/m.prv", previewArchive<MPOriginalResult>(std::nullopt, 3));
    writeBytes(root() / "g/m.prv", previewArchive(std::nullopt, 4));
    LuminarCatalogCachedPreviewsHelper cache(LuminarAppVersion::luminarAI);
    cache.load();

    const auto edited = version(master, "S1");
    const auto small = cache.preview(edited, PreviewQuality::smallSize);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->data, jpegBytes(1));
    // The result carries the key that was looked up: the state id here, the hash for an unedited
    // image further down, and not the master uuid.
    EXPECT_EQ(small->versionUuid, "S1");
    EXPECT_EQ(small->quality, PreviewQuality::smallSize);
    EXPECT_EQ(small->dataType, PreviewDataType::jpegData);
    EXPECT_FALSE(small->path);
    EXPECT_EQ(cache.preview(edited, PreviewQuality::largeSize)->data, jpegBytes(2));
    // The master has an original, but a version with a state does not fall back to it: what it
    // shows would lack the edits.
    EXPECT_FALSE(cache.preview(edited, PreviewQuality::fullSize));
    EXPECT_FALSE(cache.preview(edited, PreviewQuality::embedded));
    EXPECT_FALSE(cache.preview(edited, PreviewQuality::unknown));
    EXPECT_TRUE(cache.hasPreviews(edited));

    // Without a state, and with the placeholder state, the master hash key is the key.
    for (const auto& plain : {version(master, std::nullopt), version(master, "__NO_STATE_ID__")}) {
        EXPECT_EQ(cache.preview(plain, PreviewQuality::fullSize)->data, jpegBytes(3));
        EXPECT_EQ(cache.preview(plain, PreviewQuality::miniSize)->data, jpegBytes(4));
        EXPECT_EQ(cache.preview(plain, PreviewQuality::miniSize)->versionUuid, hash);
        EXPECT_TRUE(cache.hasPreviews(plain));
    }
    // The state's own lookups ignore the originals.
    EXPECT_FALSE(cache.hasPreviews(version("other", "S9")));

    // Best path: the state's units first, then the master's; the original wins among the master's.
    EXPECT_EQ(cache.cachedPreviewPath(master, "S1"), (root() / "s/s1.prv").string());
    // No unit carries S9, so the search moves on to the master's units.
    EXPECT_EQ(cache.cachedPreviewPath(master, "S9"), (root() / "o/m.prv").string());
    EXPECT_EQ(cache.cachedPreviewPath(master, std::nullopt), (root() / "o/m.prv").string());
    fs::remove(root() / "o/m.prv");
    // The path lookup checks the files on each call and passes over the missing original, unlike
    // the preview lookup below, which stays with the unit it chose.
    EXPECT_EQ(cache.cachedPreviewPath(master, std::nullopt), (root() / "g/m.prv").string());
    // The chosen unit's file gone: no preview, the other candidates are not tried.
    EXPECT_FALSE(cache.preview(version(master, std::nullopt), PreviewQuality::fullSize));
}

// Units whose path leaves the cache root or names no regular file give neither preview nor path.
TEST_F(LuminarCachedPreviewsTest, SubpathsOutsideTheRootOrNotRegularFilesGiveNothing) {
    const TestFolder outside;
    // A valid archive, so it would decode if it were reached. An empty result must therefore come
    // from the path being refused.
    writeBytes(outside.path() / "secret.prv", previewArchive("kMPDAMPreviewSizeKeyGallery", 9));
    writeBytes(root() / "inside.prv", previewArchive("kMPDAMPreviewSizeKeyGallery", 1));
    fs::create_symlink(outside.path() / "secret.prv", root() / "link.prv");
    // Opening a pipe for reading blocks until a writer appears, so the file type has to be checked
    // before the open, or the test would hang.
    ASSERT_EQ(::mkfifo((root() / "fifo.prv").c_str(), 0600), 0);
    // Serves two cases: "sub" itself is a directory, and "sub/../../x" climbs out of the root
    // although it starts inside.
    fs::create_directories(root() / "sub");
    // An absolute subpath would replace the root when the two are joined with the path operator,
    // so it needs its own case.
    const std::string secret = (outside.path() / "secret.prv").string();
    const struct {
        std::string state;
        std::string subpath;
    } cases[] = {
        {"S1", "../x"},        {"S2", secret}, {"S3", "link.prv"}, {"S4", "fifo.prv"},
        {"S5", "sub/../../x"}, {"S6", "sub"},  {"S7", ""},
    };
    std::vector<std::shared_ptr<MPEntitiesStorageMapUnit>> units;
    for (const auto& c : cases)
        units.push_back(unit("I" + std::string(kGallery) + "_" + c.state, c.subpath));
    // The control unit: if this one loads, the empty results are due to the subpaths and not to a
    // broken map or setup.
    units.push_back(unit("I" + std::string(kGallery) + "_OK", "inside.prv"));
    writeMap(units);
    LuminarCatalogCachedPreviewsHelper cache(LuminarAppVersion::luminarAI);
    cache.load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subpath);
        // Each case has its own state, so a lookup meets exactly one unit. "M" has no units under
        // its hash that could stand in for a refused one.
        EXPECT_FALSE(cache.preview(version("M", c.state), PreviewQuality::smallSize));
        EXPECT_FALSE(cache.cachedPreviewPath("M", c.state));
    }
    EXPECT_EQ(cache.preview(version("M", "OK"), PreviewQuality::smallSize)->data, jpegBytes(1));
}

// An image without a state and without a unit of the map: its folder is scanned after the request,
// and the next request finds the previews; an unreadable entry does not hide the later ones.
TEST_F(LuminarCachedPreviewsTest, LazyFolderScanServesTheNextRequest) {
    const std::string master = "M-1";
    const std::string hash = luminar_previews::masterHashKey(master);
    // The map has no units but must exist, otherwise load() would throw before any folder could be
    // scanned.
    writeMap({});
    const fs::path folder = root() / luminar_previews::imageFolder(hash);
    // Files a and b share a size key and differ in class, which shows which of the two is
    // preferred. File e has an unlisted size, and f and the pipe cannot be decoded; none of these
    // may stop the scan.
    writeBytes(folder / "a.prv", previewArchive<MPProcessedResult>("kMPDAMPreviewSizeKeySingle", 1));
    writeBytes(folder / "b.prv", previewArchive("kMPDAMPreviewSizeKeySingle", 2));
    writeBytes(folder / "c.prv", previewArchive("kMPDAMPreviewSizeKeyGalleryHigh", 3));
    writeBytes(folder / "d.prv", previewArchive("kMPDAMPreviewSizeKeyGallery", 4));
    writeBytes(folder / "e.prv", previewArchive("kMPOther", 5));
    writeBytes(folder / "f.prv", Bytes{'j', 'u', 'n', 'k'});
    ASSERT_EQ(::mkfifo((folder / "g.fifo").c_str(), 0600), 0); // not readable as a file
    LuminarCatalogCachedPreviewsHelper cache(LuminarAppVersion::luminarAI);
    cache.load();
    const auto plain = version(master, std::nullopt);

    EXPECT_FALSE(cache.cachedPreviewPath(master, std::nullopt)); // schedules the scan
    // Asked again with no wait in between, the cache must already see the results of the scan.
    // Without an original in the folder, the high gallery file ranks first.
    EXPECT_EQ(cache.cachedPreviewPath(master, std::nullopt), (folder / "c.prv").string());
    EXPECT_EQ(cache.preview(plain, PreviewQuality::largeSize)->data, jpegBytes(1)); // processed first
    EXPECT_EQ(cache.preview(plain, PreviewQuality::miniSize)->data, jpegBytes(4));
    const auto single = cache.singleImagePreviews();
    ASSERT_TRUE(single.contains(hash));
    // Scanned units store their subpath relative to the root, like units from the map. The plain
    // hash key holds b.prv, the preview result.
    EXPECT_EQ(single.at(hash)->_subpath, (luminar_previews::imageFolder(hash) / "b.prv").string());
    // The processed result is kept under a "p" prefix so that it does not overwrite the plain one.
    // Its _uuid is still the bare hash.
    EXPECT_EQ(single.at("p" + hash)->_uuid, hash);
    EXPECT_TRUE(cache.hasPreviews(plain));
    // A state id never starts a scan.
    EXPECT_FALSE(cache.hasPreviews(version("M-2", "S")));
}

// The reader installs the cache of its application and loads it with the catalog: a version's
// pyramid preview path comes from its state's units, an unedited image's from its master hash key.
TEST_F(LuminarCachedPreviewsTest, VersionsTakeTheirPyramidPreviewPathFromTheCache) {
    using namespace quor::luminar_reader_tests;
    using namespace quor::test;
    const TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarAI);
    const auto edited = kit.add("EDITED", "IMG_1.jpg");
    const auto state = stateWithTools<LuminarAIState, LuminarAILayerState>(
        {layer<LuminarAILayerState>("GrainNewAdjustmentLayer")});
    // The state id has to match the "_S-EDIT" ending of the map key below, as it is the one link
    // between the edited image and its cached file.
    kit.catalog.addHistoryState(edited, lf::state("S-EDIT", "Edit", true, state.stringRepresentation()));
    kit.add("PLAIN", "IMG_2.jpg");
    // The map and the files must be in place before the reader is created, because loading the
    // catalog also loads the cache. "X" matches no image, so the edited version can be found by
    // its state alone.
    writeMap({unit("X" + std::string(kGallery) + "_S-EDIT", "g/edit.prv"),
              unit(luminar_previews::masterHashKey("PLAIN") + "_Original", "o/plain.prv")});
    writeBytes(root() / "g/edit.prv", previewArchive("kMPDAMPreviewSizeKeyGallery", 1));
    writeBytes(root() / "o/plain.prv", previewArchive<MPOriginalResult>(std::nullopt, 2));

    // The catalog names images that the test does not write itself, so reading metadata and raw
    // data from disk is switched off.
    const auto reader =
        loadedReader(kit.catalog, {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                   CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    ASSERT_TRUE(reader);
    reader->versions(CancellationRef());
    const auto editedVersion = reader->version("EDITED-MV");
    const auto plainVersion = reader->version("PLAIN-MV");
    ASSERT_TRUE(editedVersion && plainVersion);
    EXPECT_EQ(editedVersion->pyramidPreviewPath(), (root() / "g/edit.prv").string());
    EXPECT_EQ(plainVersion->pyramidPreviewPath(), (root() / "o/plain.prv").string());
}

// A user who never ran Luminar here has no data folder of its own: the load fails with the cache's
// error, every lookup (the background folder scan too) finds nothing and creates nothing, and the
// catalog still reads, its versions without a preview path. A relative $XDG_DATA_HOME is not taken.
TEST_F(LuminarCachedPreviewsTest, WithoutTheDataFolderTheLoadFailsAndTheCatalogStillReads) {
    using namespace quor::luminar_reader_tests;
    using namespace quor::test;
    // Nothing in the test creates this folder. Both cases resolve to a place inside it, so one
    // check at the end of each round covers them.
    const fs::path absent = _data.path() / "absent";
    // In the second case the relative value is ignored and the data folder becomes .local/share
    // below HOME, which is also absent.
    const struct {
        std::string name;
        std::string dataHome;
        std::optional<std::string> home;
        fs::path expectedData;
    } cases[] = {
        {"missing data folder", absent.string(), std::nullopt, absent},
        {"relative data folder, missing home", "relative/share", absent.string(),
         absent / ".local" / "share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
        // Lives outside the condition so that the override lasts for the whole round. The first
        // case leaves HOME alone, as its absolute data folder decides the root.
        std::optional<ScopedEnvironment> home;
        if (c.home)
            home.emplace("HOME", *c.home);
        {
            LuminarCatalogCachedPreviewsHelper cache(LuminarAppVersion::luminarAI);
            EXPECT_EQ(cache.rootFolder(), c.expectedData / "com.zividi.luminarAI" / "Entities");
            try {
                cache.load();
                // Records the failure and carries on, so the lookups on the unloaded cache are
                // still checked.
                ADD_FAILURE() << "no cache";
            } catch (const LuminarError& error) {
                EXPECT_EQ(error.code(), LuminarError::Code::cannotReadPreviewCache);
                EXPECT_EQ(error.reason(), "Cannot access the entity map");
            }
            EXPECT_FALSE(cache.isLoaded());
            EXPECT_FALSE(cache.preview(version("M", "S"), PreviewQuality::smallSize));
            EXPECT_FALSE(cache.hasPreviews(version("M", std::nullopt)));
            EXPECT_FALSE(cache.previewPath("M", "S"));
            // Asked twice because a request without a state may start the folder scan, and the
            // second call would see what it found. On an absent folder that must still be nothing.
            EXPECT_FALSE(cache.previewPath("M", std::nullopt));
            EXPECT_FALSE(cache.previewPath("M", std::nullopt));
        }

        const TestFolder folder;
        KitCatalog kit(folder.path(), LuminarAppVersion::luminarAI);
        const auto edited = kit.add("EDITED", "IMG_1.jpg");
        const auto state = stateWithTools<LuminarAIState, LuminarAILayerState>(
            {layer<LuminarAILayerState>("GrainNewAdjustmentLayer")});
        kit.catalog.addHistoryState(edited, lf::state("S-EDIT", "Edit", true, state.stringRepresentation()));
        kit.add("PLAIN", "IMG_2.jpg");
        const auto reader =
            loadedReader(kit.catalog, {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                       CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        ASSERT_TRUE(reader);
        // Both versions are listed although the cache could not load, so its error must not reach
        // the caller of the reader.
        EXPECT_EQ(reader->versions(CancellationRef()).size(), 2u);
        for (const auto* id : {"EDITED-MV", "PLAIN-MV"}) {
            const auto v = reader->version(id);
            ASSERT_TRUE(v) << id;
            EXPECT_FALSE(v->pyramidPreviewPath()) << id;
        }
        // Checked after both the cache and the reader have run, so it covers folders that either
        // might have made while looking.
        EXPECT_FALSE(fs::exists(absent));
    }
}
