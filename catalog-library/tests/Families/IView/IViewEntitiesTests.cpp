// The records of an iView catalog item: the field dictionary the reader fills from the parser's
// reports, the still-image master (flip codes, dimensions from the catalog or the file, the file's
// properties), its version, and the video master with its version.

#include "catalog-library/Catalogs/Families/IView/Reader/IVFields.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVMasterDefinition.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadataBuilder.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVVersionDefinition.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVVideoDefinitions.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "iview-parser/tests/support/IvcWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Packs two characters big-endian into the low 16 bits, the form INFO_Orientation takes in these
// tests: "HV" is 0x48 and 0x56, so 0x4856. The parameter is a reference to an array of three
// chars, so a literal of any length but two does not compile. One-letter codes therefore carry a
// trailing blank, as in "H ".
std::uint32_t letters(const char (&two)[3]) {
    return (static_cast<std::uint32_t>(two[0]) << 8) | static_cast<std::uint32_t>(two[1]);
}

// MARK: The field dictionary

TEST(IVFieldDictionary, ReportsOfAParsedCatalogBecomeValuesOfTheirForm) {
    ivc::Item item;
    item.uid = 7;
    item.width = 400;
    item.fileSize = 1234;
    item.rating = 4;
    // Both tags occur twice on purpose. 537 arrives as IPTC_Keyword, which gathers its values into
    // a list in order; 632 arrives as IPTC_Caption, which holds one text, so the second value
    // replaces the first.
    item.iptc = {{537, "harbour"}, {537, "dawn"}, {632, "Boats"}, {632, "Boats again"}};
    // Each atom exercises a different conversion: 28/10 becomes the number 2.8, a zero denominator
    // must produce no entry at all, and the three GPS pairs stay as six separate integers instead
    // of being divided.
    item.atoms = {ivc::Atom::rational(ivc::exifAtomCode(0x829D), 28, 10),
                  ivc::Atom::rational(ivc::exifAtomCode(0x829A), 1, 0), // no quotient: left out
                  ivc::Atom::rationals(ivc::gpsAtomCode(2), {48, 1, 30, 1, 0xFFFFFFFFu, 1})};
    ivc::Catalog catalog;
    catalog.items = {item};
    catalog.userFields = {"Client", "Job"};
    ivc::Folder root;
    root.name = "<root>";
    // The 7 ties this file entry to the item's uid, so the path is reported under the same key as
    // the item's other fields.
    root.files = {{7, "a.jpg"}};
    catalog.root = root;
    const ivc::Written written = ivc::write(catalog);

    // What a reader does: one dictionary per UID.
    struct Collector : IVParserDelegate {
        std::map<std::uint32_t, IVFieldDictionary> items;
        // The subscript creates an empty dictionary the first time a UID is reported, so the order
        // in which items and their fields arrive does not matter. Reports that belong to no single
        // item land under UID 0.
        void parsedElement(const IVField& field) override { items[field.uid].add(field); }
    } collector;
    const auto result =
        IVParser(std::make_shared<MemoryByteSource>(written.bytes), "x.ivc").parseWithDelegate(collector);
    // This has to stop the test on failure: at(7) below throws if the parse never reported the
    // item.
    ASSERT_TRUE(result.succeeded());
    const IVFieldDictionary& fields = collector.items.at(7);
    EXPECT_EQ(fields.int32("INFO_Width"), 400);
    EXPECT_EQ(fields.uint32("INFO_FileSize"), 1234u);
    EXPECT_EQ(fields.int32("INFO_Rating"), 4);
    // The size is held as an unsigned 32-bit value. Asking for it through the signed accessor
    // gives an empty optional, not a converted number, so a caller must know the form of each
    // field.
    EXPECT_FALSE(fields.int32("INFO_FileSize")); // of another form
    ASSERT_TRUE(fields.list("IPTC_Keyword"));
    EXPECT_EQ(*fields.list("IPTC_Keyword"), (std::vector<std::string>{"harbour", "dawn"}));
    EXPECT_EQ(*fields.text("IPTC_Caption"), "Boats again"); // does not repeat: the last one stays
    EXPECT_EQ(fields.number("EXIF_Aperture"), 2.8);
    EXPECT_FALSE(fields.value("EXIF_ShutterSpeed"));
    // The last numerator was written as 0xFFFFFFFF and comes back as -1, because the six integers
    // are signed.
    EXPECT_EQ(*fields.sixIntegers("GPS_Latitude"), (IVSixIntegers{48, 1, 30, 1, -1, 1}));
    // The path starts at the root with a slash, and the root folder's own name "<root>" does not
    // appear in it.
    EXPECT_EQ(*fields.text("PATH_FileTree"), "/a.jpg");
    // The names of the user fields describe the whole catalog and not one item, which is why they
    // are looked up under UID 0.
    EXPECT_EQ(*collector.items.at(0).list("UF_Definition"), (std::vector<std::string>{"Client", "Job"}));
}

TEST(IVFieldDictionary, UserFieldKeysAndLabelColours) {
    // Keys count from one and are padded to two digits, so index i holds number i + 1. Indices 8
    // and 9 check the step from "UF_09" to "UF_10", where the padding ends.
    EXPECT_EQ(userFieldKeys().front(), "UF_01");
    EXPECT_EQ(userFieldKeys()[8], "UF_09");
    EXPECT_EQ(userFieldKeys()[9], "UF_10");
    EXPECT_EQ(userFieldKeys().back(), "UF_16");
    using C = PhotoColorTag;
    // Labels 1 to 8 each have a colour. The last row holds the values just outside that range, a
    // negative one and an absent label, all of which must give unset and not fail.
    const std::vector<std::pair<std::optional<std::int32_t>, C>> labels = {
        {1, C::red},    {2, C::green},  {3, C::blue},   {4, C::brown},
        {5, C::purple}, {6, C::orange}, {7, C::yellow}, {8, C::cyan},
        {0, C::unset},  {9, C::unset},  {-1, C::unset}, {std::nullopt, C::unset}};
    // An absent label is printed as -99 in a failure message, which keeps it apart from the real
    // -1 in the table.
    for (const auto& [label, colour] : labels)
        EXPECT_EQ(ivLabelColorTag(label), colour) << label.value_or(-99);
}

// MARK: Masters

TEST(IVMasterDefinition, FlipCodesAndTheirDegrees) {
    struct Case {
        std::optional<std::uint32_t> code;
        int index;
        std::int64_t degrees;
    };
    // Each row gives the code, its index and the clockwise degrees. Mirroring is not expressed in
    // degrees: "H " has index 1 but turns by 0. An absent code, zero and the unknown "ZZ" fall
    // back to index 0. The last row is 0x4856, "HV", with one more bit set above it; it must not
    // match, so the code has to be compared whole and not cut to its low 16 bits.
    const std::vector<Case> cases = {{std::nullopt, 0, 0},    {0, 0, 0},
                                     {letters("H "), 1, 0},   {letters("HV"), 2, 180},
                                     {letters("V "), 3, 180}, {letters("CF"), 4, 90},
                                     {letters("W "), 5, 90},  {letters("WF"), 6, 270},
                                     {letters("CW"), 7, 270}, {letters("ZZ"), 0, 0},
                                     {0x00014856u, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ivFlipCode(c.code), c.index) << c.code.value_or(0);
        EXPECT_EQ(ivFlipDegrees(c.index), c.degrees) << c.index;
        IVMasterDefinition master("/nonexistent/a.jpg", 1, "u");
        // Both dimensions are given so that the orientation is taken from the catalog; without
        // them the master would turn to the file, which does not exist here.
        IVFieldDictionary fields{{"INFO_Width", std::int32_t{4}}, {"INFO_Height", std::int32_t{3}}};
        // The key is left out altogether for the absent code, so the first row tests a missing
        // field and the second a field that holds zero.
        if (c.code)
            fields.set("INFO_Orientation", *c.code);
        master.update(fields, {});
        EXPECT_EQ(master.rotation(), c.degrees) << c.code.value_or(0);
    }
}

TEST(IVMasterDefinition, CatalogDimensionsNeedNoFile) {
    IVMasterDefinition master("/nonexistent/quor/IMG_1.jpg", 42, "U-42");
    master.update({{"INFO_Width", std::int32_t{400}},
                   {"INFO_Height", std::int32_t{300}},
                   {"INFO_Orientation", letters("CW")},
                   {"INFO_ColorSpace", std::string("RGB ")},
                   {"INFO_Resolution", std::int32_t{300}},
                   {"INFO_Depth", std::int32_t{24}},
                   {"INFO_URLSource", std::string("file:///x")}},
                  {});
    // Had the file been opened, the dimensions would be absent: there is no file.
    EXPECT_EQ(master.fileWidth(), 400.0);
    EXPECT_EQ(master.fileHeight(), 300.0);
    EXPECT_EQ(master.rotation(), 270);
    // A turn of 270 degrees swaps the sides: the file's 400 x 300 becomes 300 x 400 in pixel
    // dimensions, while fileWidth and fileHeight keep the unturned values.
    EXPECT_EQ(master.pixelWidth(), 300.0);
    EXPECT_EQ(master.pixelHeight(), 400.0);
    // The trailing blank of the four-character name is kept, so code comparing against "RGB" would
    // not match.
    EXPECT_EQ(master.colorSpaceName(), "RGB ");
    EXPECT_EQ(master.resolution, 300);
    EXPECT_EQ(master.depth, 24);
    EXPECT_EQ(master.urlSource, "file:///x");
    // No file size in the catalog is 0, and stays 0.
    EXPECT_EQ(master.fileSize(), 0u);
    EXPECT_EQ(master.description(), "IVMasterDefinition [42] IMG_1.jpg");
    EXPECT_EQ(master.uuid(), "U-42");
    EXPECT_TRUE(ivPhotoMetadataOf(master.fsMetadata()));
}

TEST(IVMasterDefinition, RawFilesByTheirExtension) {
    // Raw status and format name are expected from the path alone, since update is never called.
    // The extension is matched without regard to case, "dng" counts as raw but keeps a format name
    // of its own, and a name without an extension is "Unknown" and not an error.
    for (const auto& [name, raw, format] :
         std::vector<std::tuple<std::string, bool, std::string>>{{"a.NEF", true, "RAW"},
                                                                 {"a.nef", true, "RAW"},
                                                                 {"a.dng", true, "DNG"},
                                                                 {"a.jpg", false, "JPEG"},
                                                                 {"a", false, "Unknown"}}) {
        const IVMasterDefinition master("/p/" + name, 1, "u");
        EXPECT_EQ(master.isTrulyRaw(), raw) << name;
        EXPECT_EQ(master.fileFormat(), format) << name;
    }
}

// Shared ground for the tests that touch the file system or the log: a folder for generated images
// and a captured log. GoogleTest builds a new fixture object for every test, so the folder member
// is not shared between them.
class IVMasterFile : public ::testing::Test {
protected:
    void SetUp() override {
        capture = quor::testing::catalogLogCapture();
        // Clearing makes a test's count of alerts start at zero, whatever the capture held before.
        capture->clear();
    }

    // The shell exits with 0 only if it finds the command. Tests that need a generated image skip
    // themselves when this is false.
    static bool hasFfmpeg() { return std::system("command -v ffmpeg > /dev/null 2>&1") == 0; }

    // A 16 x 8 JPEG turned by the EXIF orientation 6 (a quarter to the right).
    fs::path turnedJPEG() {
        // Works in two steps: ffmpeg writes an upright image, then its bytes are written again
        // with the orientation tag added. An empty path reports failure of either step, so callers
        // must check it before using the result.
        const fs::path plain = folder.file("plain.jpg");
        const std::string command = "ffmpeg -loglevel error -f lavfi -i color=c=red:s=16x8 -frames:v 1 " +
                                    plain.string() + " > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return {};
        std::ifstream in(plain, std::ios::binary);
        const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const fs::path turned = folder.file("IMG_2.jpg");
        // RightTop is EXIF orientation 6. The tag changes and the stored pixels stay 16 x 8, so a
        // reader must report those dimensions together with a rotation of 90.
        if (!meta_utilities::writeImage(data, turned, EXIFOrientation::RightTop))
            return {};
        return turned;
    }

    quor::testing::TestFolder folder;
    std::shared_ptr<MemoryLogDestination> capture;
};

TEST_F(IVMasterFile, DimensionsTheCatalogLacksComeFromTheFile) {
    if (!hasFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path file = turnedJPEG();
    ASSERT_FALSE(file.empty());
    IVMasterDefinition master(file.string(), 2, "u");
    // One missing dimension is enough to send the master to the file for everything. The catalog's
    // height of 300 gives way to the file's 8, and its "HV", which would mean 180 degrees, gives
    // way to the file's 90.
    master.update({{"INFO_Height", std::int32_t{300}}, {"INFO_Orientation", letters("HV")}}, {});
    EXPECT_EQ(master.fileWidth(), 16.0);
    EXPECT_EQ(master.fileHeight(), 8.0);
    EXPECT_EQ(master.rotation(), 90);

    IVMasterDefinition missing("/nonexistent/quor/IMG_3.jpg", 3, "v");
    // A width of 0 counts as lacking, just like an absent one. As the file cannot be opened
    // either, the dimensions stay empty and the rotation is 0, although "HV" alone would give 180.
    missing.update({{"INFO_Width", std::int32_t{0}}, {"INFO_Orientation", letters("HV")}}, {});
    EXPECT_FALSE(missing.fileWidth());
    EXPECT_FALSE(missing.fileHeight());
    EXPECT_EQ(missing.rotation(), 0);
}

TEST_F(IVMasterFile, FilePropertiesAreTheSameForBothDepthsAndKeepTheCatalogsSize) {
    if (!hasFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path file = turnedJPEG();
    ASSERT_FALSE(file.empty());
    std::string digest;
    // Builds the lowercase hexadecimal text of the digest. Padding to two digits matters, since a
    // byte of 0x0a must add "0a" and not "a"; the buffer's third char is for the terminator.
    for (const std::uint8_t byte : meta_utilities::md5Digest(file)) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        digest += two;
    }
    std::vector<IVMasterDefinition> read;
    for (const bool deep : {false, true}) {
        IVMasterDefinition master(file.string(), 2, "u");
        // The catalog has both dimensions but no size and no orientation. This update is what
        // fixes the size at 0, so the later read of the file must leave it alone.
        master.update({{"INFO_Width", std::int32_t{16}}, {"INFO_Height", std::int32_t{8}}}, {});
        master.readIOProperties(deep);
        EXPECT_EQ(master.signature(), digest) << deep;
        EXPECT_EQ(master.rotation(), 90) << deep; // the file's orientation over the catalog's none
        EXPECT_EQ(master.fileSize(), 0u) << deep; // the catalog's 0 stays
        EXPECT_TRUE(master.lastEditedDate()) << deep;
        read.push_back(master);
    }
    EXPECT_EQ(read[0].lastEditedDate(), read[1].lastEditedDate());

    // A master that never had its fields read takes the file's size.
    IVMasterDefinition fresh(file.string(), 2, "u");
    fresh.readIOProperties(false);
    EXPECT_EQ(fresh.fileSize(), fs::file_size(file));
}

TEST_F(IVMasterFile, ADigestThatCannotBeComputedIsLoggedAndLeavesTheSignature) {
    IVMasterDefinition master("/nonexistent/quor/IMG_4.jpg", 4, "w");
    master.update({}, {});
    // These two values are set by hand after update, because update assigns the rotation itself.
    // They are recognisable, so the checks below can tell "left as it was" from "reset to a
    // default".
    master._signature = "before";
    master._rotation = 180;
    master.readIOProperties(false);
    EXPECT_EQ(master.signature(), "before");
    EXPECT_EQ(master.rotation(), 180);
    EXPECT_FALSE(master.lastEditedDate());
    std::vector<std::string> alerts;
    for (const auto& record : capture->records())
        if (record.level == LogLevel::alert)
            alerts.push_back(record.message);
    // The failed read logs two alerts, and the digest's comes first. The assertion stops the test
    // before alerts[0] could index an empty vector.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "Could not compute MD5 hash for master at /nonexistent/quor/IMG_4.jpg");
}

// MARK: Versions

TEST(IVVersionDefinition, TakesItsMastersValuesAndItsLabelsColour) {
    IVMasterDefinition master("/p/IMG_1.JPG", 1, "abc");
    master.update({{"INFO_Width", std::int32_t{6000}},
                   {"INFO_Height", std::int32_t{4000}},
                   {"INFO_Orientation", letters("CF")},
                   {"INFO_Label", std::int32_t{6}},
                   {"INFO_CreationDate", std::uint32_t{3'600'000'000u}},
                   {"IPTC_Caption", std::string("Boats")},
                   {"IPTC_Copyright", std::string("© Ann")}},
                  {});
    // The signature must be in place before the version is constructed, because the version takes
    // its master's values at that moment.
    master._signature = "sig";
    const IVVersionDefinition version(master);
    EXPECT_EQ(version.uuid(), "900150983cd24fb0d6963f7d28e17f72"); // MD5 of "abc"
    EXPECT_EQ(version.masterUuid(), "abc");
    EXPECT_EQ(version.colorTag(), PhotoColorTag::orange);
    EXPECT_EQ(version.flagStatus(), PhotoStatusFlag::none);
    EXPECT_EQ(version.signature(), "sig");
    // "CF" turns by 90 degrees, so the version sees 6000 x 4000 as 4000 x 6000, and the aspect
    // ratio follows the turned sides: about 0.67 and not 1.5.
    EXPECT_EQ(version.masterPixelWidth(), 4000.0);
    EXPECT_EQ(version.masterPixelHeight(), 6000.0);
    EXPECT_DOUBLE_EQ(version.masterAspectRatio(), 4000.0 / 6000.0);
    EXPECT_EQ(version.rotation(), 90);
    EXPECT_EQ(version.caption(), "Boats");
    EXPECT_EQ(version.copyright(), "© Ann");
    // The catalog's creation date is not a capture date.
    EXPECT_FALSE(version.captureDate());
    EXPECT_EQ(version.fsMetadata(), master.fsMetadata());
    // The master's own JPEG serves as the full-size preview. The ".CR2" master further down has
    // none, so callers must handle an empty result.
    EXPECT_EQ(version.fullSizePreviewPath(), "/p/IMG_1.JPG");
    EXPECT_EQ(version.description(), "FSVersionDefinition IMG_1.JPG");
    // What every iView version answers.
    EXPECT_EQ(version.versionNumber(), 0);
    EXPECT_TRUE(version.isMasterVersion());
    EXPECT_FALSE(version.versionName());
    EXPECT_FALSE(version.hasRawMaster());
    EXPECT_FALSE(version.adjustments());

    IVMasterDefinition unturned("/p/IMG_1.CR2", 2, "abd");
    // The counterpart to the first master: no orientation, so the sides are not swapped and 6000 /
    // 4000 gives 1.5; label 9 lies outside the colours; and an EXIF capture date is present, which
    // does count as a capture date.
    unturned.update({{"INFO_Width", std::int32_t{6000}},
                     {"INFO_Height", std::int32_t{4000}},
                     {"INFO_Label", std::int32_t{9}},
                     {"EXIF_CaptureDate", std::string("2019:07:14 18:30:05")}},
                    {});
    const IVVersionDefinition other(unturned);
    EXPECT_NE(other.uuid(), version.uuid());
    EXPECT_EQ(other.masterPixelWidth(), 6000.0);
    EXPECT_DOUBLE_EQ(other.masterAspectRatio(), 1.5);
    EXPECT_EQ(other.colorTag(), PhotoColorTag::unset);
    EXPECT_FALSE(other.fullSizePreviewPath());
    EXPECT_EQ(other.captureDate(), ivMasterCaptureDate(unturned));
    // Without this check, the comparison above would also pass if both dates were empty.
    EXPECT_TRUE(other.captureDate());
}

TEST(IVVersionDefinition, AMasterOfAnotherReaderChangesNothing) {
    IVMasterDefinition master("/p/a.jpg", 1, "abc");
    master.update({{"INFO_Label", std::int32_t{2}}}, {});
    IVVersionDefinition version(master);
    // A minimal master of a different type. Its signature "x" and its null metadata differ from
    // what the version already holds, so either would show up below if update copied from it.
    struct OtherMaster : FSMasterDefinition {
        std::string path = "/q/b.jpg";
        std::string uuid() const override { return "other"; }
        const std::string& filePath() const override { return path; }
        void setUrl(std::filesystem::path) override {}
        std::optional<Date> lastEditedDate() const override { return Date::since1970(1); }
        void setLastEditedDate(std::optional<Date>) override {}
        std::optional<std::string> signature() const override { return "x"; }
        void setSignature(std::optional<std::string>) override {}
        FSPhotoMetadataRef fsMetadata() const override { return nullptr; }
        void setFsMetadata(FSPhotoMetadataRef) override {}
        std::shared_ptr<FSMasterDefinition> clone() const override { return nullptr; }
        bool isTrulyRaw() const override { return false; }
        void readRAWProperties() override {}
    } other;
    // The version must ignore a master that is not an IVMasterDefinition: the green of label 2,
    // the empty signature and the metadata all survive.
    version.update(other);
    EXPECT_EQ(version.colorTag(), PhotoColorTag::green);
    EXPECT_FALSE(version.signature());
    EXPECT_TRUE(version.fsMetadata());
}

// MARK: Videos

TEST(IVVideoMasterDefinition, FieldsGiveDurationRotationTracksAndChannels) {
    struct Case {
        IVFieldDictionary fields;
        double duration;
        std::int64_t rotation;
        std::optional<std::int32_t> tracks;
    };
    // The catalog counts durations in tenths of a second, so 125 becomes 12.5, and a missing
    // duration is 0. In the second row the track count is text instead of an integer, so it is
    // treated as absent and not parsed.
    const std::vector<Case> cases = {
        {{{"INFO_Duration", std::uint32_t{125}},
          {"INFO_Orientation", letters("CF")},
          {"INFO_Tracks", std::int32_t{2}}},
         12.5,
         90,
         2},
        {{{"INFO_Orientation", letters("H ")}, {"INFO_Tracks", std::string("2")}}, 0, 0, std::nullopt},
        {{{"INFO_Orientation", letters("WF")}}, 0, 270, std::nullopt},
    };
    for (const Case& c : cases) {
        IVVideoMasterDefinition video("/v/clip.mov", 5, "V");
        video.update(c.fields, {});
        EXPECT_EQ(video.duration(), c.duration);
        EXPECT_EQ(video.rotation(), c.rotation);
        EXPECT_EQ(video.tracks, c.tracks);
        // After an update, a missing width reads as 0 and not as empty. This differs from a video
        // whose update was never called, which has no width at all.
        EXPECT_EQ(video.fileWidth(), 0.0);
        EXPECT_EQ(video.fileSize(), 0);
    }
    const IVVideoMasterDefinition mov("/v/clip.mov", 5, "V");
    // Format and support follow from the file extension at construction, without any update; an
    // unknown extension gives an unsupported video of type Unknown.
    EXPECT_EQ(mov.isSupportedFormat, true);
    EXPECT_EQ(mov.videoFormat, VideoType::MOV);
    EXPECT_EQ(mov.description(), "FSVideoDefinition clip.mov");
    EXPECT_FALSE(mov.captureDate());
    const IVVideoMasterDefinition odd("/v/clip.xyz", 6, "W");
    EXPECT_EQ(odd.isSupportedFormat, false);
    EXPECT_EQ(odd.videoFormat, VideoType::Unknown);
}

TEST(IVVideoVersionDefinition, SharesTheVideosIdentifierAndTakesItsLabelsColour) {
    IVVideoMasterDefinition video("/v/clip.mov", 5, "U");
    video.update({{"INFO_Label", std::int32_t{4}},
                  {"INFO_Width", std::int32_t{1920}},
                  {"INFO_Height", std::int32_t{1080}}},
                 {});
    const IVVideoVersionDefinition version(video);
    // Unlike a photo version, whose identifier is the MD5 of its master's, a video version uses
    // the master's identifier unchanged. The two therefore cannot be told apart by uuid alone.
    EXPECT_EQ(version.uuid(), "U");
    EXPECT_EQ(version.masterUuid(), "U");
    EXPECT_EQ(version.colorTag(), PhotoColorTag::brown);
    EXPECT_EQ(version.flagStatus(), PhotoStatusFlag::none);
    EXPECT_EQ(version.masterFileWidth(), 1920.0);
    EXPECT_DOUBLE_EQ(*version.catalogAspectRatio(), 1920.0 / 1080.0);
    EXPECT_EQ(version.description(), "FSVideoVersionDefinition clip.mov");
    EXPECT_EQ(version.versionNumber(), 0);

    for (const std::int32_t label : {0, 9}) {
        IVVideoMasterDefinition other("/v/clip.mov", 5, "U");
        other.update({{"INFO_Label", label}}, {});
        EXPECT_EQ(IVVideoVersionDefinition(other).colorTag(), PhotoColorTag::unset) << label;
    }
    // A video never filled from fields has no dimensions.
    const IVVideoVersionDefinition bare(IVVideoMasterDefinition("/v/clip.mov", 5, "U"));
    EXPECT_FALSE(bare.masterFileWidth());
    EXPECT_FALSE(bare.masterFileHeight());
    // The ratio needs both dimensions, so it is empty here; callers must check it before
    // dereferencing.
    EXPECT_FALSE(bare.catalogAspectRatio());
}

} // namespace
} // namespace quor
