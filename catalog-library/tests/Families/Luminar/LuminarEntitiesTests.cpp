// The entities of the Luminar readers: masters and versions (geometry, texts, the file properties read
// from disk), volumes from their JSON descriptions, import sessions and albums.

#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/ImageSource.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "raw-bridge/RawWhiteBalance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

using namespace quor;
namespace lf = quor::luminar_fixture;
namespace fs = std::filesystem;

namespace {

// Counts lines, not occurrences: a line that holds the text twice counts once. The messages are
// taken into a local first so that both iterators belong to the same container.
std::size_t linesContaining(const MemoryLogDestination& log, const std::string& text) {
    const auto messages = log.messages();
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(),
                      [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// The image service of the tests: the files it knows, with the properties they hold, and how often a
// file was opened.
struct FakeImages {
    // Keyed by the path exactly as text, so a test has to register the same string it gives to the
    // master.
    std::map<std::string, ImageProperties> files;
    std::map<std::string, int> opened;

    // Gives the same properties for whatever index is asked, so a test need not know which image
    // of the file the code under test reads.
    class Source : public ImageSource {
    public:
        explicit Source(ImageProperties properties) : _properties(std::move(properties)) {}
        std::optional<ImageProperties> properties(std::size_t) const override { return _properties; }

    private:
        ImageProperties _properties;
    };

    // The opener keeps a pointer to this object, so it must be replaced before the object goes
    // away; TearDown does that.
    void install() {
        ImageSource::setOpener([this](const fs::path& path) -> std::shared_ptr<ImageSource> {
            // Counted before the lookup, so an attempt on a file that is not registered is counted
            // as well.
            ++opened[path.string()];
            const auto found = files.find(path.string());
            if (found == files.end())
                return nullptr;
            return std::make_shared<Source>(found->second);
        });
    }
};

// Answers the same temperature for each file, whatever multipliers are passed. An empty value
// plays the file whose temperature cannot be computed.
class FakeRaw : public RawWhiteBalanceService {
public:
    std::optional<CCT> value;
    std::optional<CCT> asShotCCT(const std::string&,
                                 const std::optional<std::array<float, 3>>&) const override {
        return value;
    }
    std::optional<std::vector<float>> cameraMultipliers(const CCT&, const std::string&) const override {
        return std::nullopt;
    }
};

// The image opener and the raw service are process-wide, so the fixture puts its fakes in place
// before each test and takes them out after it. Tests steer them through images and raw and read
// the results in log.
class LuminarEntities : public ::testing::Test {
protected:
    void SetUp() override {
        log = quor::testing::catalogLogCapture();
        // Drops lines logged before this test, since the checks count lines from the start of the
        // log.
        log->clear();
        images.install();
        // Has to be read before the fake goes in; the other way round, TearDown would put the fake
        // back as the real service.
        installedRaw = rawWhiteBalanceServiceSlot();
        setRawWhiteBalanceService(raw);
    }
    void TearDown() override {
        ImageSource::setOpener(nullptr); // the real image service
        setRawWhiteBalanceService(installedRaw);
    }
    // Creates a real file, because a master opens only what exists as a regular file. The bytes
    // are no image: the properties come from FakeImages under the returned path.
    std::string file(const std::string& name, const std::string& bytes = "x") {
        const fs::path path = folder.file(name);
        // The stream is a temporary, so it is closed, and the file complete, at the end of this
        // statement.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Takes the orientation as a plain number so that a test can also pass one outside the range
    // of 1 to 8.
    ImageProperties withProfile(std::int64_t orientation, const std::string& profile) {
        ImageProperties::Dictionary values;
        values["Orientation"] = PropertyValue(orientation);
        values["ProfileName"] = PropertyValue(profile);
        return ImageProperties(std::move(values));
    }

    quor::testing::TestFolder folder;
    std::shared_ptr<MemoryLogDestination> log;
    FakeImages images;
    std::shared_ptr<FakeRaw> raw = std::make_shared<FakeRaw>();
    std::shared_ptr<const RawWhiteBalanceService> installedRaw;
};

} // namespace

// MARK: Masters and versions

TEST_F(LuminarEntities, FreshMasterAndVersion) {
    // Pins what a master says before anything is filled in. Absent values come back as nothing,
    // but the ratio as 0, the uuid as "Unset" and the id as -1, so callers have to test for these
    // values.
    const LuminarMasterDefinition master;
    EXPECT_EQ(master.uuid(), "Unset");
    EXPECT_EQ(master.id_int_64, -1);
    EXPECT_TRUE(master.isTrulyRaw());
    EXPECT_TRUE(master.currentStateIsOriginal);
    EXPECT_EQ(master.fileFormat(), "Unknown");
    EXPECT_EQ(master.aspectRatio(), 0);
    EXPECT_FALSE(master.rotation());
    EXPECT_FALSE(master.pixelWidth());
    EXPECT_FALSE(master.fileName());
    EXPECT_TRUE(master.fileIsReference());
    EXPECT_FALSE(master.originalFileName());
    EXPECT_FALSE(master.projectName());
    EXPECT_FALSE(master.caption());
    EXPECT_EQ(master.metadataEntityKind(), MetadataEntityKind::master);
    EXPECT_EQ(master.description(), "Luminar4/AI Master Unnamed");

    const LuminarVersionDefinition version("A");
    // The version takes its master's uuid and adds "-MV". Both ids come from this one text, which
    // keeps a version tied to its master.
    EXPECT_EQ(version.uuid(), "A-MV");
    EXPECT_EQ(version.masterUuid(), "A");
    EXPECT_EQ(version.flagStatus(), PhotoStatusFlag::none);
    EXPECT_EQ(version.colorTag(), PhotoColorTag::clear);
    EXPECT_FALSE(version.hasRawMaster());
    EXPECT_TRUE(version.isMasterVersion());
    EXPECT_EQ(version.versionNumber(), 0);
    EXPECT_EQ(version.aspectRatio(), 0);
    EXPECT_EQ(version.metadataEntityKind(), MetadataEntityKind::version);
    // The text ends in a space because the name that would follow it is empty.
    EXPECT_EQ(version.description(), "Luminar4 Version-0 ");
    EXPECT_EQ(version.debugDescription(), version.description());
}

// The stored sizes are those of the file, and pixelWidth and pixelHeight swap them for
// orientations that turn the image by a quarter. The eight orientations are all listed, along with
// a missing one.
TEST_F(LuminarEntities, MasterGeometryFollowsTheOrientation) {
    // The first width and height go into the master as file sizes; the other fields are what the
    // master has to work out from them and the orientation.
    struct Case {
        std::optional<EXIFOrientation> orientation;
        std::optional<double> width, height;
        std::optional<double> pixelWidth, pixelHeight;
        std::optional<std::int64_t> rotation;
        double aspectRatio;
    };
    // Take RightTop: a file of 6000 by 4000 becomes 4000 by 6000, rotation 90 and ratio 4000/6000.
    // Mirroring leaves no trace in the rotation: TopRight gives 0 like TopLeft, and LeftTop gives
    // 90 like RightTop.
    const std::vector<Case> cases{
        {EXIFOrientation::RightTop, 6000, 4000, 4000, 6000, 90, 4000.0 / 6000.0},
        {EXIFOrientation::TopLeft, 6000, 4000, 6000, 4000, 0, 1.5},
        {EXIFOrientation::TopRight, 6000, 4000, 6000, 4000, 0, 1.5},
        {EXIFOrientation::BottomRight, 6000, 4000, 6000, 4000, 180, 1.5},
        {EXIFOrientation::BottomLeft, 6000, 4000, 6000, 4000, 180, 1.5},
        {EXIFOrientation::LeftTop, 6000, 4000, 4000, 6000, 90, 4000.0 / 6000.0},
        {EXIFOrientation::RightBottom, 6000, 4000, 4000, 6000, 270, 4000.0 / 6000.0},
        {EXIFOrientation::LeftBottom, 6000, 4000, 4000, 6000, 270, 4000.0 / 6000.0},
        {std::nullopt, 6000, 4000, 6000, 4000, std::nullopt, 1.5},
        // A width without height, or a height of 0, gives 0, not nothing.
        {std::nullopt, 6000, std::nullopt, 6000, std::nullopt, std::nullopt, 0},
        {std::nullopt, 6000, 0, 6000, 0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation ? static_cast<int>(*c.orientation) : 0);
        LuminarMasterDefinition master;
        master.orientation = c.orientation;
        master._fileWidth = c.width;
        master._fileHeight = c.height;
        EXPECT_EQ(master.pixelWidth(), c.pixelWidth);
        EXPECT_EQ(master.pixelHeight(), c.pixelHeight);
        EXPECT_EQ(master.rotation(), c.rotation);
        EXPECT_DOUBLE_EQ(master.aspectRatio(), c.aspectRatio);
        // The file's own width must stay 6000 even where the pixel sizes were swapped.
        EXPECT_EQ(master.fileWidth(), c.width);
    }
    // A version's ratio is its own size's, unturned.
    LuminarVersionDefinition version("A");
    // The same orientation that gives a master 4000/6000 leaves this version at 3000/2000 = 1.5.
    // Its rotation is still 90, so only the sizes are taken as they stand.
    version.orientation = EXIFOrientation::RightTop;
    version._pixelWidth = 3000;
    version._pixelHeight = 2000;
    EXPECT_DOUBLE_EQ(version.aspectRatio(), 1.5);
    EXPECT_EQ(version.rotation(), 90);
    EXPECT_EQ(version.metadataOrientation(), EXIFOrientation::RightTop);
}

// The debug text shows both pairs of sizes, the turned one under Geometry and the stored one under
// File, so a mix-up of the two would show here.
TEST_F(LuminarEntities, MasterTexts) {
    LuminarMasterDefinition master;
    master.name = "IMG_1.CR3";
    master.currentStateUuid = std::string("STATE");
    master.orientation = EXIFOrientation::RightTop;
    master._fileWidth = 6000;
    master._fileHeight = 4000;
    EXPECT_EQ(master.description(), "Luminar4/AI Master IMG_1.CR3");
    EXPECT_EQ(master.debugDescription(),
              "Luminar4/AI master IMG_1.CR3 state:[STATE] Geometry:[\u2194\uFE0E:4000.0 "
              "\u2195\uFE0E:6000.0 \u2221:90] File:[\u2194\uFE0E:6000.0 "
              "\u2195\uFE0E:4000.0] Reference:[yes]");
    const LuminarMasterDefinition unknown;
    EXPECT_EQ(unknown.debugDescription(),
              "Luminar4/AI master Unnamed state:[???] Geometry:[\u2194\uFE0E:0.0 "
              "\u2195\uFE0E:0.0 \u2221:999] File:[\u2194\uFE0E:0.0 \u2195\uFE0E:0.0] "
              "Reference:[yes]");
    master._fileWidth = 6000.5;
    // Fractions are printed, not rounded away. Only the File part is compared, since the turned
    // geometry changes with the width as well.
    EXPECT_NE(master.debugDescription().find("File:[\u2194\uFE0E:6000.5 "), std::string::npos);

    LuminarVersionDefinition version("A");
    version._versionName = "Edit 2";
    EXPECT_EQ(version.description(), "Luminar4 Version-0 Edit 2");
}

// The digest is the MD5 of a fixed prefix and the uuid. The prefixes differ between master and
// version, and the version's uuid includes its "-MV", so the two digests of one image differ.
TEST_F(LuminarEntities, DigestsAndIdentity) {
    LuminarMasterDefinition master;
    master._uuid = "ABC";
    EXPECT_EQ(master.digest(), md5Hex("LuminarMasterDigestABC"));
    EXPECT_EQ(master.digest().size(), 32u);
    LuminarVersionDefinition version("ABC");
    EXPECT_EQ(version.digest(), md5Hex("LuminarVersionDigestABC-MV"));

    // Equality and hash rest on the uuid alone: a copy with another path and id is still the same
    // master, and changing one letter of the uuid makes it another.
    LuminarMasterDefinition other = master;
    other._masterPath = "/elsewhere/b.jpg";
    other.id_int_64 = 40;
    EXPECT_EQ(master, other);
    // Equal masters must hash alike, or unordered containers would keep both.
    EXPECT_EQ(std::hash<LuminarMasterDefinition>{}(master), std::hash<LuminarMasterDefinition>{}(other));
    other._uuid = "ABD";
    EXPECT_FALSE(master == other);
    LuminarVersionDefinition renamed = version;
    // The version's name may change without making it a different version.
    renamed._versionName = "other";
    EXPECT_EQ(version, renamed);
}

// Reading from disk fills in what the catalog lacks. Here the sizes are set but the orientation is
// not, so the file has to be opened, and its value 6 becomes RightTop.
TEST_F(LuminarEntities, MasterReadsTheFilesPropertiesOnce) {
    const std::string path = file("a.jpg");
    images.files[path] = withProfile(6, "Display P3");
    LuminarMasterDefinition master;
    master._masterPath = path;
    master._fileWidth = 6000;
    master._fileHeight = 4000;
    master.readIOProperties(false);
    EXPECT_EQ(master.colorSpaceName(), "Display P3");
    EXPECT_EQ(master.orientation, EXIFOrientation::RightTop);
    EXPECT_EQ(master.fileWidth(), 6000); // the catalog's sizes stay
    EXPECT_EQ(master.metadataMasterIOProperties(), master.masterIOProperties());
    master.readIOProperties(true);
    // The second call finds sizes and orientation known and must not open the file again: the
    // count stays 1.
    EXPECT_EQ(images.opened[path], 1);

    // Nothing to read once size and orientation are known; an orientation outside 1 to 8 is none.
    LuminarMasterDefinition known;
    known._masterPath = path;
    known._fileWidth = 1;
    known._fileHeight = 1;
    known.orientation = EXIFOrientation::TopLeft;
    known.readIOProperties(true);
    // Had the file been opened, the properties registered above for this path would be held here.
    EXPECT_FALSE(known.masterIOProperties());
    const std::string odd = file("odd.jpg");
    images.files[odd] = withProfile(9, "sRGB");
    // No sizes are set, so the file is read although an orientation is already there.
    LuminarMasterDefinition turned;
    turned._masterPath = odd;
    turned.orientation = EXIFOrientation::LeftBottom;
    turned.readIOProperties(false);
    // What the file says replaces the stored orientation even when it is unusable: 9 clears
    // LeftBottom and does not leave it standing.
    EXPECT_FALSE(turned.orientation);
}

// The three paths end in .jpg but lead to a pipe, a folder and nothing. The kind of the path must
// be checked before the opener is called.
TEST_F(LuminarEntities, MasterOpensOnlyRegularFiles) {
    const fs::path fifo = folder.file("pipe.jpg");
    // Opening a pipe for reading normally blocks until someone writes to it, so a reader that
    // opened this path could hang for good.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path directory = folder.makeDirectory("folder.jpg");
    for (const std::string& path : {fifo.string(), directory.string(), folder.file("missing.jpg").string()}) {
        SCOPED_TRACE(path);
        LuminarMasterDefinition master;
        master._masterPath = path;
        master.orientation = EXIFOrientation::RightTop;
        master.readIOProperties(false);
        EXPECT_FALSE(master.masterIOProperties());
        // Nothing was read, so the known orientation stays, unlike the file above that was read
        // and held a bad one.
        EXPECT_EQ(master.orientation, EXIFOrientation::RightTop);
        // The count is taken at the opener, which would count an unknown path too, so 0 means that
        // it was never called.
        EXPECT_EQ(images.opened[path], 0);
    }
}

// Goes through success, then failure on the same master, then a master without a path. The log is
// not cleared in between; the lines are told apart by the name at their end.
TEST_F(LuminarEntities, RawPropertiesReplaceTheStoredTemperature) {
    LuminarMasterDefinition master;
    master._masterPath = file("a.cr3");
    raw->value = CCT::withTemperature(5200, 0.004);
    master.readRAWProperties();
    ASSERT_TRUE(master.cct());
    EXPECT_EQ(linesContaining(*log, "Not able to compute CCT for"), 0u);

    // The temperature read before must go when a new read fails. Keeping it would show a value
    // that the last read did not give.
    raw->value.reset();
    master.readRAWProperties();
    EXPECT_FALSE(master.cct());
    // The line names the file alone, without its folder.
    EXPECT_EQ(linesContaining(*log, "Not able to compute CCT for a.cr3"), 1u);

    LuminarMasterDefinition pathless;
    pathless.readRAWProperties();
    EXPECT_EQ(linesContaining(*log, "Not able to compute CCT for nil"), 1u);
}

// MARK: Volumes

TEST_F(LuminarEntities, VolumesFromTheirDescriptions) {
    // Each row is a volume's JSON text with what has to come of it: whether a volume is built, a
    // part of the expected log line, and the mount point as a clean path.
    struct Case {
        std::string name;
        std::string info;
        bool built;
        std::string logged; // "" for no log line
        std::string url;
    };
    // An array is valid JSON but no object: it gives no volume and, unlike the other refused
    // texts, no log line. Accepted mount points are brought to one form: "Volumes/Photos" gets its
    // leading "/", "/Volumes/Photos/./" loses its tail, and an empty one becomes "/". The last row
    // nests 40 arrays, which the decoder refuses as too deep although the brackets match.
    const std::vector<Case> cases{
        {"empty text", "", false, "Failed to decode volume  in LuminarFileVolume because of error ", ""},
        {"not JSON", "{nope", false, "Failed to decode volume {nope in LuminarFileVolume because of error ",
         ""},
        {"empty object", "{}", false, "Failed to find a mount point in {} for LuminarFileVolume. Aborting.",
         ""},
        {"array", "[1, 2]", false, "", ""},
        {"mount point of another type", R"({"kMountPointSerializationKey": 7})", false, "is not a text", ""},
        {"Mac volume", lf::volumeInfo("/Volumes/Photos"), true, "", "/Volumes/Photos"},
        {"without its leading separator", lf::volumeInfo("Volumes/Photos"), true, "", "/Volumes/Photos"},
        {"trailing separator and dots", lf::volumeInfo("/Volumes/Photos/./"), true, "", "/Volumes/Photos"},
        {"start-up disk", lf::volumeInfo("/"), true, "", "/"},
        {"empty mount point", lf::volumeInfo(""), true, "", "/"},
        {"nested too deep",
         R"({"kMountPointSerializationKey": "/", "x": )" + std::string(40, '[') + std::string(40, ']') + "}",
         false, "Failed to decode volume", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each row, since an empty log is itself one of the expected results.
        log->clear();
        const auto volume = LuminarFileVolume::make(LuminarVolume{3, "VOL-3", c.info});
        EXPECT_EQ(volume.has_value(), c.built);
        if (c.logged.empty())
            EXPECT_TRUE(log->messages().empty());
        else
            EXPECT_EQ(linesContaining(*log, c.logged), 1u);
        if (!volume)
            continue;
        EXPECT_EQ(volume->fileUrl(), c.url);
        // The uuid comes from the database row, not from the description.
        EXPECT_EQ(volume->uuid(), "VOL-3");
        EXPECT_EQ(volume->_id_int_64, 3);
    }
}

TEST_F(LuminarEntities, VolumeFieldsAndTexts) {
    // The test folder serves as mount point because it exists, which makes the volume online on
    // any machine.
    const auto full = LuminarFileVolume::make(
        LuminarVolume{1, "V1", lf::volumeInfo(folder.path().string(), "UUID-1", "disk2s1", true, false)});
    ASSERT_TRUE(full);
    // Two ids are kept apart: "UUID-1" from the description is the volumeUUID, while "V1" from the
    // row is the uuid, and the debug text shows the latter.
    EXPECT_EQ(full->volumeUUID(), "UUID-1");
    EXPECT_EQ(full->bsdName, "disk2s1");
    EXPECT_EQ(full->internalDrive, true);
    EXPECT_EQ(full->ejectableDrive, false);
    EXPECT_TRUE(full->isOnline());
    EXPECT_EQ(full->description(), "Luminar File Volume at '" + folder.path().string() + "'");
    EXPECT_EQ(full->debugDescription(), "Luminar File Volume at [" + folder.path().string() +
                                            "] (bsd = disk2s1, uuid = V1, internal = yes, ejectable = no, "
                                            "isOnline = yes");

    // Booleans given as texts are not Booleans; an unmounted Mac volume is offline.
    const auto bare = LuminarFileVolume::make(
        LuminarVolume{2, "V2", R"({"kMountPointSerializationKey": "/Volumes/No Such Volume Here",
                                   "kIsInternalSerializationKey": "true", "kEjectableSerializationKey": 1})"});
    ASSERT_TRUE(bare);
    // The text "true" and the number 1 are both ignored, so the flag stays unknown and prints as
    // "-". Reading them as false would claim something the catalog does not say.
    EXPECT_FALSE(bare->internalDrive);
    EXPECT_FALSE(bare->ejectableDrive);
    EXPECT_FALSE(bare->isOnline());
    EXPECT_EQ(bare->debugDescription(),
              "Luminar File Volume at [/Volumes/No Such Volume Here] (bsd = -, uuid = V2, "
              "internal = -, ejectable = -, isOnline = no");
}

// Sorting looks at the BSD name and equality at the uuid, so the two answer different questions
// and must not stand in for each other.
TEST_F(LuminarEntities, VolumesOrderByBSDNameAndCompareByUuid) {
    std::vector<LuminarFileVolume> volumes{
        {"A", std::string("disk3"), std::nullopt, "/a"},
        {"B", std::nullopt, std::nullopt, "/b"},
        {"C", std::string("disk1"), std::nullopt, "/c"},
        {"D", std::string("+disk"), std::nullopt, "/d"},
    };
    // A volume without a name sorts as if it were called "-". The name "+disk" shows this: it
    // comes before B, whereas an empty name would have put B first.
    std::sort(volumes.begin(), volumes.end(), LuminarFileVolumeBSDNameOrder{});
    std::vector<std::string> order;
    for (const auto& volume : volumes)
        order.push_back(volume._uuid);
    // "+" < "-" < "d" in text order.
    EXPECT_EQ(order, (std::vector<std::string>{"D", "B", "C", "A"}));

    const LuminarFileVolume one{"X", std::string("disk1"), std::nullopt, "/x"};
    const LuminarFileVolume sameName{"Y", std::string("disk1"), std::nullopt, "/y"};
    // Neither comes before the other, as a sort needs for equal names, yet the volumes are not
    // equal. A sorted set with this order would therefore drop one of them.
    EXPECT_FALSE(LuminarFileVolumeBSDNameOrder{}(one, sameName));
    EXPECT_FALSE(LuminarFileVolumeBSDNameOrder{}(sameName, one));
    EXPECT_FALSE(one == sameName);
    // Name and mount point both differ here; the shared uuid alone makes the volumes equal, and
    // their hashes have to agree.
    const LuminarFileVolume sameUuid{"X", std::nullopt, std::nullopt, "/elsewhere"};
    EXPECT_EQ(one, sameUuid);
    EXPECT_EQ(std::hash<LuminarFileVolume>{}(one), std::hash<LuminarFileVolume>{}(sameUuid));
}

// MARK: Import sessions and albums

TEST_F(LuminarEntities, ImportSessionTexts) {
    // The uuid carries whole seconds while the date keeps its fraction: 1620003600.25 prints as
    // 01:00:00.250Z. A quarter of a second is exact in a double, so the comparison below needs no
    // tolerance.
    const LuminarImportDefinition dated("L4Import_1620003600", 2, Date::since1970(1'620'003'600.25));
    EXPECT_EQ(dated.description(),
              "Luminar Import Definition 2: uuid=L4Import_1620003600 date=2021-05-03T01:00:00.250Z");
    EXPECT_EQ(dated.importDate(), Date::since1970(1'620'003'600.25));
    // A missing date prints as "nil" and is not replaced by 1970, even though the uuid ends in 0.
    const LuminarImportDefinition undated("L4Import_0", 1, std::nullopt);
    EXPECT_EQ(undated.description(), "Luminar Import Definition 1: uuid=L4Import_0 date=nil");
}

// The image count in both texts is the number of version uuids the album holds, so it follows any
// change of that list.
TEST_F(LuminarEntities, Albums) {
    LuminarAlbumDefinition empty(7, "7", "Trip");
    EXPECT_EQ(empty.description(), "L4AlbumDefinition: name=Trip image_count=0");
    EXPECT_EQ(empty.debugDescription(), "L4AlbumDefinition: id=7 name=Trip image_count=0");
    EXPECT_TRUE(empty.versionUuids().empty());
    EXPECT_FALSE(empty.parentUuid());
    EXPECT_EQ(empty.typeOfRoot(), OrganizableRootType::unset);
    // An album without an order number reports none, which is not the same as 0.
    EXPECT_FALSE(empty.orderNumber());

    LuminarAlbumDefinition full(7, "7", "Trip again");
    full._versionsUuids = {"A-MV", "B-MV"};
    full._orderNumber = 3;
    EXPECT_EQ(full.description(), "L4AlbumDefinition: name=Trip again image_count=2");
    EXPECT_EQ(full.versionUuids(), full._versionsUuids);
    // Name, versions and order number all differ, but id and uuid are the same, so the albums are
    // equal and must hash alike.
    EXPECT_EQ(empty, full);
    EXPECT_EQ(std::hash<LuminarAlbumDefinition>{}(empty), std::hash<LuminarAlbumDefinition>{}(full));
}
