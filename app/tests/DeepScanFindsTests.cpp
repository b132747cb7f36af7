// The deep scan's finds kept across starts: what a new store reads back, replacing and adding, and a
// damaged file set aside instead of lost.

#include "app/src/UI/VolumeBrowser/DeepScanFinds.h"
#include "support/AppTestSupport.h"

#include <gtest/gtest.h>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Both tests use this volume. Its id is repeated as the key inside the damaged JSON texts further
// down, so the two have to change together.
const CatalogVolume kVolume{"VOLUME-A", std::string("Photos"), std::string("sdb1")};

// The display name is the last path component, so "/media/ann/Photos/Trip.lrcat" is named
// "Trip.lrcat". The volume is kVolume whatever the path says, even for the find kept under
// VOLUME-B, of which only the count is checked.
CatalogLocation at(const std::string& path, CatalogType type) {
    return CatalogLocation(kVolume, type, fs::path(path).filename().string(), fs::path(path));
}

// One "path:type" text per location lets a single comparison check order, paths and types
// together, and a failure prints readably. The url is dereferenced unchecked, so a location has to
// have one.
std::vector<std::string> described(const std::vector<CatalogLocation>& locations) {
    std::vector<std::string> texts;
    for (const auto& location : locations)
        texts.push_back(location.url->string() + ":" +
                        std::string(catalog_type::untranslatedDescription(location.type)));
    return texts;
}

} // namespace

TEST(DeepScanFinds, aNewStoreReadsWhatTheLastOneKept) {
    TemporaryFolder folder;
    // The "quor" folder does not exist yet, so the store has to make it on its first save.
    const fs::path file = folder.path() / "quor" / "deep-scan.json";
    {
        // The scope ends this store before the next one opens the file, so what is read back comes
        // from the disk and not from shared memory.
        DeepScanFinds finds(file);
        EXPECT_TRUE(finds.finds(kVolume.volumeUUID()).empty());
        // Asking for finds must not leave a file behind; only a save creates it.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(finds.replaceFinds(kVolume.volumeUUID(),
                                       {at("/media/ann/Photos/Takeout", CatalogType::GooglePhotos),
                                        at("/media/ann/Photos/Old.photolibrary", CatalogType::Unknown)}));
        // The file and its folder are open to their owner alone, as the finds reveal paths on the
        // user's disks.
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(modeOf(file.parent_path()), 0700u);
        // A stopped scan adds what is new, in its order.
        EXPECT_TRUE(finds.addFinds(kVolume.volumeUUID(),
                                   {at("/media/ann/Photos/Takeout", CatalogType::GooglePhotos),
                                    at("/media/ann/Photos/Trip.lrcat", CatalogType::Lightroom)}));
        // A second volume in the same file shows later that clearing one leaves the other.
        EXPECT_TRUE(finds.replaceFinds("VOLUME-B", {at("/media/b/Other.lrcat", CatalogType::Lightroom)}));
    }
    DeepScanFinds again(file);
    // Two finds replaced and two added make three, not four: Takeout was in both lists and keeps
    // its first place, while Trip is appended.
    EXPECT_EQ(described(again.finds(kVolume.volumeUUID())),
              (std::vector<std::string>{"/media/ann/Photos/Takeout:Google Photos",
                                        "/media/ann/Photos/Old.photolibrary:Unknown.Catalog",
                                        "/media/ann/Photos/Trip.lrcat:Lightroom"}));
    EXPECT_EQ(again.finds(kVolume.volumeUUID())[0].volume.volumeUUID(), kVolume.volumeUUID());
    // A scan that ran to its end and found nothing forgets the volume, and only it.
    EXPECT_TRUE(again.replaceFinds(kVolume.volumeUUID(), {}));
    // A third store is opened because the one that did the clearing could answer from memory.
    DeepScanFinds third(file);
    EXPECT_TRUE(third.finds(kVolume.volumeUUID()).empty());
    EXPECT_EQ(third.finds("VOLUME-B").size(), 1u);
}

TEST(DeepScanFinds, aDamagedFileIsSetAsideAtTheFirstSaveAndAStoreWithoutFileKeepsItsFindsInMemory) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "quor" / "deep-scan.json";
    // Three depths of damage: text that does not parse, an object where the volume's list belongs,
    // and a list entry that has a type but nothing else.
    for (const std::string damaged :
         {"{not json", R"({"VOLUME-A": {"a": 1}})", R"({"VOLUME-A": [{"type": 2}]})"}) {
        SCOPED_TRACE(damaged);
        // Each round starts with an empty folder, or the files set aside in earlier rounds would
        // be counted again.
        fs::remove_all(folder.path() / "quor");
        fs::create_directories(folder.path() / "quor");
        write(file, damaged);
        RecordingLogger log;
        DeepScanFinds finds(file, log.logger);
        EXPECT_TRUE(finds.finds(kVolume.volumeUUID()).empty());
        // Damage is reported once, and the store goes on as an empty one.
        EXPECT_EQ(log.lines(LogLevel::error).size(), 1u);
        EXPECT_EQ(contents(file), damaged); // left as it is until a save
        EXPECT_TRUE(finds.replaceFinds(kVolume.volumeUUID(),
                                       {at("/media/ann/Photos/Takeout", CatalogType::GooglePhotos)}));
        std::vector<std::string> aside;
        // The end of the set-aside name varies, so only its start is matched; rfind with position
        // 0 is a prefix test.
        for (const auto& entry : fs::directory_iterator(folder.path() / "quor"))
            if (entry.path().filename().string().rfind("deep-scan.json.unreadable-", 0) == 0)
                aside.push_back(contents(entry.path()));
        // Comparing whole lists also demands that exactly one file was set aside, with its bytes
        // unchanged.
        EXPECT_EQ(aside, std::vector<std::string>{damaged});
        EXPECT_EQ(DeepScanFinds(file).finds(kVolume.volumeUUID()).size(), 1u);
    }

    DeepScanFinds memoryOnly(std::nullopt);
    // False says that nothing was written, not that the finds were refused: they can still be read
    // from this store.
    EXPECT_FALSE(memoryOnly.replaceFinds(kVolume.volumeUUID(),
                                         {at("/media/ann/Photos/Takeout", CatalogType::GooglePhotos)}));
    EXPECT_EQ(memoryOnly.finds(kVolume.volumeUUID()).size(), 1u);
}
