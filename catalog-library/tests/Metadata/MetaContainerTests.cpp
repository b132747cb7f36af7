/*
 * Tests how a photo's metadata gets from a catalog record, a sidecar or a file's properties into
 * one MetaContainer. Fake records return values that name their own kind, so a wrong loader shows
 * up in the result. The loading tests call _load() on containers made by hand, while the factory
 * tests hand an Entity to makeMetaContainer and look at which parts the container received. The
 * last tests work below the container, on the functions that turn property dictionaries into EXIF
 * and IPTC values and on the GPS type.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePhotoMetadata.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneMetadataRecord.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadata.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMetadata.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomMetadataRecord.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarPhotoMetadata.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMetadata.h"
#include "catalog-library/Metadata/ImagePropertiesMetadata.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Imaging/ImagingLibraries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using Dictionary = PropertyValue::Dictionary;

// Builds each text from the given title, so a field tells which record it came from: "luminar"
// gives "luminar caption". Two creators are set because the loaders must join them. Keywords stay
// absent when none are passed, which differs from an empty list.
IPTC iptcNamed(const std::string& title, const std::optional<Keywords>& keywords = std::nullopt) {
    IPTC iptc;
    iptc.status.title = title;
    iptc.contact.creator = std::vector<std::string>{"Ann", "Bob"};
    iptc.content.description = title + " caption";
    iptc.copyright.copyright = title + " ©";
    iptc.copyright.usageTerms = title + " terms";
    if (keywords) {
        std::vector<std::string> names;
        for (const auto& keyword : *keywords)
            names.push_back(keyword.name().value_or(""));
        iptc.content.keywords = names;
    }
    return iptc;
}

EXIF exifMade(const std::string& make) {
    EXIF exif;
    exif.photo.make = make;
    return exif;
}

// Passes the keywords it receives on into the IPTC value, so a test can see whether the container
// handed them over.
struct FakeAperture : AperturePhotoMetadata {
    IPTC iptc(const std::optional<Keywords>& keywords, const std::optional<FaceNames>&) const override {
        return iptcNamed("aperture", keywords);
    }
    EXIF exif() const override { return exifMade("aperture"); }
};
struct FakeCaptureOne : CaptureOneMetadataRecord {
    IPTC iptc(const std::optional<Keywords>& keywords, const std::optional<FaceNames>&) const override {
        return iptcNamed("c1", keywords);
    }
    EXIF exif() const override { return exifMade("c1"); }
};
// Media properties are absent until a test sets them, so the loader can be tested with and without
// them. The IPTC value ignores its arguments and carries no keywords.
struct FakeLegacyPhotos : ApplePhotosMetadata {
    std::optional<ApplePhotosMediaProperties> media;
    std::optional<ApplePhotosMediaProperties> mediaProperties() const override { return media; }
    IPTC iptc(const std::optional<ApplePhotosMediaProperties>&, const std::optional<Keywords>&,
              const std::optional<FaceNames>&) const override {
        return iptcNamed("legacy");
    }
};
struct FakeNewPhotos : NewApplePhotosMetadata {
    IPTC iptc(const std::optional<Keywords>&, const std::optional<FaceNames>&) const override {
        return iptcNamed("photos");
    }
};
struct FakeLuminar : LuminarPhotoMetadata {
    IPTC iptc(const std::optional<Keywords>&, const std::optional<FaceNames>&) const override {
        return iptcNamed("luminar");
    }
    EXIF exif() const override { return exifMade("luminar"); }
};
// Each value can be set or left absent on its own. The two complete functions stand for data
// gathered from elsewhere in the catalog and fill a field just when it is empty, so they cannot
// hide a value from the XMP.
struct FakeLightroom : LightroomMetadataRecord {
    std::optional<std::string> caption, creatorText, copyright;
    std::optional<std::int64_t> stars;
    std::optional<Bytes> xmp;
    std::optional<std::string> lightroomCaption() const override { return caption; }
    std::optional<std::string> lightroomCreator() const override { return creatorText; }
    std::optional<std::string> lightroomCopyright() const override { return copyright; }
    std::optional<std::int64_t> lightroomRating() const override { return stars; }
    std::optional<Bytes> lightroomXMP() const override { return xmp; }
    void completeIPTC(IPTC& iptc, const std::optional<Keywords>&,
                      const std::optional<FaceNames>&) const override {
        if (!iptc.content.headline)
            iptc.content.headline = "harvested";
    }
    void completeEXIF(EXIF& exif) const override {
        if (!exif.photo.lens)
            exif.photo.lens = "harvested lens";
    }
};

// Copies the characters without a terminating zero, so comparisons are on the text alone.
Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Wraps the body in a packet that declares the dc and xmp prefixes; a body using another prefix
// would need its namespace declared as well.
std::string xmpWith(const std::string& body) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">" +
           body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

TEST(MetaContainerLoading, EachRecordLoaderFillsItsFieldsByItsTable) {
    // Holds a loaded container next to the values expected of it. An empty optional means that the
    // loader must leave the field absent, which is not the same as an empty text.
    struct Row {
        std::string name;
        std::shared_ptr<MetaContainer> container;
        MetaContainerSource source;
        std::optional<std::string> title, description, rights, usageTerms, creator;
        std::optional<std::int64_t> rating;
        std::optional<bool> favorite;
        std::optional<std::string> iptcTitle, exifMake;
    };
    auto aperture = std::make_shared<FakeAperture>();
    // The title is taken from the ObjectName entry of the record's own strings, while the IPTC
    // title in the same row comes from iptc() and reads "aperture".
    aperture->iptcStringData = IPTCStringData{{"ObjectName", "A title"}};
    aperture->starRating = 4;
    auto captureOne = std::make_shared<FakeCaptureOne>();
    captureOne->starRating = 2;
    auto legacy = std::make_shared<FakeLegacyPhotos>();
    // Two keys could serve as the caption; iptcCaptionAbstract must win, and the text of the other
    // one would give the mistake away.
    legacy->stringData = std::map<std::string, std::string, std::less<>>{{"ObjectName", "L title"},
                                                                         {"iptcCaptionAbstract", "L caption"},
                                                                         {"Caption/Abstract", "not this"},
                                                                         {"RightsUsageTerms", "L terms"},
                                                                         {"By-line", "L creator"}};
    legacy->favorite = true;
    // Copies the record, so setting the media below leaves the first legacy row without them.
    // Title, caption and favorite carry over into the second row.
    auto legacyWithMedia = std::make_shared<FakeLegacyPhotos>(*legacy);
    legacyWithMedia->media = ApplePhotosMediaProperties{};
    legacyWithMedia->media->iptc = ApplePhotosMediaProperties::ApplePhotosIPTC{};
    // Notice and star rating come from the media's IPTC part; the row without media has neither.
    legacyWithMedia->media->iptc->copyrightNotice = "L ©";
    legacyWithMedia->media->iptc->starRating = 5;
    auto photos = std::make_shared<FakeNewPhotos>();
    // Title and caption follow different rules: the edited title is used, but the record's own
    // caption below wins over the edited one.
    photos->_editedIPTCAttributes = NewApplePhotosMetadata::EditedIPTCAttributes{"edited", "edited caption"};
    photos->_caption = "own caption";
    // An explicit false has to arrive as false and not as an absent value.
    photos->favorite = false;
    auto luminar = std::make_shared<FakeLuminar>();
    luminar->starRating = 3;
    luminar->favorite = true;
    auto iview = std::make_shared<IVPhotoMetadata>();
    iview->title = "I title";
    iview->rating = 1;
    // The record has no description of its own and the row expects an empty text for it, not the
    // "iview caption" of this IPTC value.
    iview->iptc = iptcNamed("iview");
    iview->exif = EXIF{};
    auto lightroom = std::make_shared<FakeLightroom>();
    lightroom->caption = "R caption";
    lightroom->copyright = "R ©";
    lightroom->stars = 5;
    // The record's title and creators exist just in this XMP. The two creators are joined as "Ann,
    // Bob" here, with a space, whereas the Luminar loader gives "Ann,Bob".
    lightroom->xmp = bytes(
        xmpWith("<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>"
                "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">X title</rdf:li></rdf:Alt></dc:title>"));
    auto lightroomNotXML = std::make_shared<FakeLightroom>(*lightroom);
    lightroomNotXML->xmp = bytes("not xml <");

    // Each container holds its record as a record's makeContainer builds it, with no file: the record's
    // load names the source.
    const auto make = [](std::shared_ptr<const PhotoMetadataRecord> record) {
        auto container = std::make_shared<MetaContainer>(std::move(record), MetaContainer::RecordParts{});
        // Set beforehand so that the rows expecting no favorite show that the loader cleared it;
        // otherwise an untouched field would pass as well.
        container->favorite = true; // loaders that say "none" must clear it
        container->_load();
        return container;
    };
    using S = MetaContainerSource;
    const std::optional<std::string> none;
    // The containers are loaded while this table is built. The order matters further down, where
    // the Lightroom row is picked by its index.
    const std::vector<Row> rows = {
        {"aperture", make(aperture), S::Aperture, "A title", none, none, none, none, 4, std::nullopt,
         "aperture", "aperture"},
        {"capture one", make(captureOne), S::CaptureOne, none, none, none, none, none, 2, std::nullopt, "c1",
         "c1"},
        {"legacy photos", make(legacy), S::ApplePhotos, "L title", "L caption", none, "L terms", "L creator",
         std::nullopt, true, "legacy", std::nullopt},
        {"legacy photos, media", make(legacyWithMedia), S::ApplePhotos, "L title", "L caption", "L ©",
         "L terms", "L creator", 5, true, "legacy", std::nullopt},
        {"photos", make(photos), S::ApplePhotosNew, "edited", "own caption", none, none, none, std::nullopt,
         false, "photos", std::nullopt},
        {"luminar", make(luminar), S::Luminar, "luminar", "luminar caption", "luminar ©", "luminar terms",
         "Ann,Bob", 3, true, "luminar", "luminar"},
        {"iview", make(iview), S::iViewMediaParsedEntity, "I title", "", none, none, none, 1, std::nullopt,
         "iview", std::nullopt},
        {"lightroom", make(lightroom), S::Lightroom, "X title", "R caption", "R ©", none, "Ann, Bob", 5,
         std::nullopt, "X title", std::nullopt},
        {"lightroom, not xml", make(lightroomNotXML), S::Lightroom, none, "R caption", "R ©", none, none, 5,
         std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        // Row names are attached to the checks because all the loaders run through the same lines.
        const auto& c = *row.container;
        EXPECT_EQ(c.source, row.source) << row.name;
        EXPECT_EQ(c.title, row.title) << row.name;
        EXPECT_EQ(c.description, row.description) << row.name;
        EXPECT_EQ(c.rights, row.rights) << row.name;
        EXPECT_EQ(c.usageTerms, row.usageTerms) << row.name;
        EXPECT_EQ(c.creator, row.creator) << row.name;
        EXPECT_EQ(c.rating, row.rating) << row.name;
        EXPECT_EQ(c.favorite, row.favorite) << row.name;
        // Fatal on purpose, since the next line dereferences the value. Even the record with
        // unusable XMP must end up with an IPTC and an EXIF value.
        ASSERT_TRUE(c.iptc) << row.name;
        EXPECT_EQ(c.iptc->status.title, row.iptcTitle) << row.name;
        ASSERT_TRUE(c.exif) << row.name;
        EXPECT_EQ(c.exif->photo.make, row.exifMake) << row.name;
    }
    // The Lightroom record's copyright fills a notice its XMP lacks, and the harvested values
    // complete what is still absent.
    const auto& lr = *rows[7].container;
    EXPECT_EQ(lr.iptc->copyright.copyright, "R ©");
    EXPECT_EQ(lr.iptc->content.headline, "harvested");
    EXPECT_EQ(lr.exif->photo.lens, "harvested lens");
}

TEST(MetaContainerLoading, TheRecordNotTheSourceChoosesOneLoader) {
    // One sidecar is given to several containers, so the differences in the results come from the
    // record each one holds.
    const Bytes sidecar =
        bytes(xmpWith("<dc:title><rdf:Alt><rdf:li>From bytes</rdf:li></rdf:Alt></dc:title>"));
    MetaContainer withXMP(std::make_shared<FakeLightroom>(), MetaContainer::RecordParts{});
    withXMP._xmpData = sidecar;
    withXMP._load();
    // The bytes come from the container, but the source still names the record, because the
    // record's own loader did the reading.
    EXPECT_EQ(withXMP.source, MetaContainerSource::Lightroom);
    EXPECT_EQ(withXMP.title, "From bytes") << "without its own XMP the record reads the container's";
    EXPECT_EQ(withXMP.iptc->copyright.copyright, std::nullopt);

    // A record's own load wins over a sidecar read in; an iView item's gives way to it.
    MetaContainer aperture(std::make_shared<FakeAperture>(), MetaContainer::RecordParts{});
    // The sidecar's title must not show up in the result, although its bytes are there when the
    // load starts.
    aperture._xmpData = sidecar;
    aperture._load();
    EXPECT_EQ(aperture.source, MetaContainerSource::Aperture);
    EXPECT_EQ(aperture.iptc->status.title, "aperture");
    auto item = std::make_shared<IVPhotoMetadata>();
    item->title = "From the item";
    MetaContainer iview(item, MetaContainer::RecordParts{});
    iview._xmpData = sidecar;
    iview._load();
    // The source changes to XMP when the sidecar takes over. The title then sits in the IPTC
    // value, and the container's own title stays empty instead of keeping "From the item".
    EXPECT_EQ(iview.source, MetaContainerSource::XMP);
    EXPECT_EQ(iview.iptc->status.title, "From bytes");
    EXPECT_EQ(iview.title, std::nullopt);

    MetaContainer xmpOnly;
    // Bytes that do not parse still make XMP the source, but no IPTC value is created; callers
    // cannot conclude one from the other.
    xmpOnly._xmpData = bytes("not xml");
    xmpOnly._load();
    EXPECT_EQ(xmpOnly.source, MetaContainerSource::XMP);
    EXPECT_FALSE(xmpOnly.iptc);

    // With no record, no bytes and no file, loading is allowed and leaves the source Unknown.
    MetaContainer nothing;
    nothing._load();
    EXPECT_EQ(nothing.source, MetaContainerSource::Unknown);
    EXPECT_EQ(nothing.debugDescription(), "MetaContainer for unknown image");
}

TEST(MetaContainerConstruction, APathIsClassifiedByItsExtension) {
    // The extension is compared without regard to case. An unknown extension and a missing one
    // both give Unknown, and the constructor does not need the file to exist.
    const std::vector<std::pair<std::string, MetaContainerSource>> cases = {
        {"/x/a.JPG", MetaContainerSource::NonRawFile}, {"/x/a.NEF", MetaContainerSource::RawFile},
        {"/x/a.MOV", MetaContainerSource::videoFile},  {"/x/a.txt", MetaContainerSource::Unknown},
        {"/x/a", MetaContainerSource::Unknown},
    };
    for (const auto& [path, source] : cases)
        EXPECT_EQ(MetaContainer(path).source, source) << path;
}

// Entities of every kind, handing their record over through the hook.
struct Entity : testing::FakeMaster, PhotoMetadataEntity {
    // A null record is allowed and stands for an entity that has the hook but nothing to hand
    // over.
    std::shared_ptr<const PhotoMetadataRecord> record;
    MetadataEntityKind kind = MetadataEntityKind::other;
    // Filled in after construction by the tests that need them; while they are empty, the entity
    // reports no known properties and no orientation.
    std::optional<ImageProperties> properties;
    std::optional<EXIFOrientation> turned;
    Entity(std::shared_ptr<const PhotoMetadataRecord> record, MetadataEntityKind kind,
           std::optional<std::string> path)
        : FakeMaster("entity"), record(std::move(record)), kind(kind) {
        // The path is set on the base class, where the fake master keeps it; an absent path is
        // possible too.
        _masterPath = std::move(path);
    }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return record; }
    MetadataEntityKind metadataEntityKind() const override { return kind; }
    std::optional<ImageProperties> metadataMasterIOProperties() const override { return properties; }
    std::optional<EXIFOrientation> metadataOrientation() const override { return turned; }
};

TEST(MetaContainerFactory, TheRecordBuildsTheContainerForTheEntitysPart) {
    auto log = testing::catalogLogCapture();
    const Keywords keywords = {
        CatalogKeyword(1, "k1", std::string("Travel"), std::nullopt, std::nullopt, true, std::nullopt)};
    // The file does not exist, so whatever the containers know must come from the record and the
    // entity, and a lookup of a sidecar must fail.
    const std::string jpegPath = "/nonexistent/IMG_1.CR2";

    Entity apertureMaster(std::make_shared<FakeAperture>(), MetadataEntityKind::master, jpegPath);
    // The second argument says whether the master's file is to be included; with false no image
    // path is handed over, while the keywords still are.
    auto container = makeMetaContainer(apertureMaster, false, keywords);
    ASSERT_TRUE(container);
    EXPECT_FALSE(container->_imageUrl);
    EXPECT_EQ(container->iptc->content.keywords, std::vector<std::string>{"Travel"})
        << "Aperture masters keep keywords";

    Entity luminarMaster(std::make_shared<FakeLuminar>(), MetadataEntityKind::master, jpegPath);
    container = makeMetaContainer(luminarMaster, true, keywords);
    ASSERT_TRUE(container);
    EXPECT_FALSE(container->_keywords) << "Luminar entities drop keywords";
    EXPECT_EQ(container->_imageUrl, fs::path(jpegPath));

    Entity luminarVersion(std::make_shared<FakeLuminar>(), MetadataEntityKind::version, jpegPath);
    // The orientation comes from the entity. It reaches the container wrapped as image properties,
    // so it is known even with the file left out.
    luminarVersion.turned = EXIFOrientation::RightTop;
    container = makeMetaContainer(luminarVersion, false);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->orientation(), EXIFOrientation::RightTop)
        << "from the one-entry properties, no file read";

    Entity luminarOther(std::make_shared<FakeLuminar>(), MetadataEntityKind::other, jpegPath);
    // Luminar and Capture One know masters and versions, so for another kind of entity the factory
    // returns null, even when the file is asked for.
    EXPECT_FALSE(makeMetaContainer(luminarOther, true));
    Entity captureOneOther(std::make_shared<FakeCaptureOne>(), MetadataEntityKind::other, jpegPath);
    EXPECT_FALSE(makeMetaContainer(captureOneOther, true));
    // A null result also stands for an entity whose hook returns no record, and below for a master
    // that lacks the hook altogether. Neither is treated as an error.
    Entity noRecord(nullptr, MetadataEntityKind::master, jpegPath);
    EXPECT_FALSE(makeMetaContainer(noRecord, true));
    testing::FakeMaster plain("plain");
    EXPECT_FALSE(makeMetaContainer(plain, true));

    // A Lightroom master is handed its sidecar's path; a missing sidecar is logged and the source stays.
    Entity lightroomMaster(std::make_shared<FakeLightroom>(), MetadataEntityKind::master, jpegPath);
    container = makeMetaContainer(lightroomMaster, true);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->source, MetaContainerSource::Lightroom);
    // The path in the message shows how the sidecar is found: the photo's extension is replaced,
    // so IMG_1.CR2 leads to IMG_1.xmp in the same folder.
    bool logged = false;
    for (const auto& line : log->messages())
        logged = logged || line.find("Cannot load XMP at path /nonexistent/IMG_1.xmp") != std::string::npos;
    EXPECT_TRUE(logged);

    Entity iview(std::make_shared<IVPhotoMetadata>(), MetadataEntityKind::other, jpegPath);
    container = makeMetaContainer(iview, false);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->_imageUrl, fs::path(jpegPath)) << "an iView item always gets its file";

    // The file is attached although the second argument is false, and its .mov extension then
    // decides the source, as the folder record names none itself.
    Entity folderMaster(std::make_shared<FSPhotoMetadataRecord>(), MetadataEntityKind::master,
                        "/nonexistent/a.mov");
    container = makeMetaContainer(folderMaster, false);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->source, MetaContainerSource::videoFile);
}

TEST(MetaContainerFactory, EachRecordBuildsItsContainerForTheEntitiesItKnows) {
    // One letter group per part an entity plays (master, version, other): "-" no container, "r" the
    // record alone, else F the entity's file, K the keywords, P the file's properties given
    // beforehand, X the sidecar beside the file looked for.
    auto log = testing::catalogLogCapture();
    const Keywords keywords = {
        CatalogKeyword(1, "k1", std::string("Travel"), std::nullopt, std::nullopt, true, std::nullopt)};
    const std::vector<MetadataEntityKind> kinds = {MetadataEntityKind::master, MetadataEntityKind::version,
                                                   MetadataEntityKind::other};
    // Runs one record through the three kinds and writes each result as a group of letters, so a
    // whole rule fits in one text that is easy to compare and to read when it fails.
    const auto outcomes = [&](const std::shared_ptr<const PhotoMetadataRecord>& record,
                              bool includeMasterFile) {
        std::string text;
        for (auto kind : kinds) {
            Entity entity(record, kind, "/nonexistent/IMG_1.CR2");
            // Both are set on each entity, so a missing P means that the record chose not to pass
            // them on, not that there was nothing to pass.
            entity.properties = ImageProperties::withOrientation(6);
            entity.turned = EXIFOrientation::RightTop;
            // The log keeps growing over the runs, so just the lines added after this point are
            // searched.
            const auto before = log->messages().size();
            const auto container = makeMetaContainer(entity, includeMasterFile, keywords);
            // The container does not tell whether a sidecar was looked for. The failure message is
            // the sign of it, which works because the file is known to be missing.
            bool sidecar = false;
            for (auto i = before; i < log->messages().size(); ++i)
                sidecar = sidecar || log->messages()[i].find("Cannot load XMP") != std::string::npos;
            std::string outcome;
            if (container) {
                outcome += container->_imageUrl ? "F" : "";
                outcome += container->_keywords ? "K" : "";
                outcome += container->__imageProperties ? "P" : "";
                outcome += sidecar ? "X" : "";
                // A container that received none of the parts is still a container, so it gets its
                // own letter and cannot be mistaken for "-".
                if (outcome.empty())
                    outcome = "r";
            }
            text += (text.empty() ? "" : " ") + (container ? outcome : std::string("-"));
        }
        return text;
    };
    struct Case {
        std::string name;
        std::shared_ptr<const PhotoMetadataRecord> record;
        std::string withFile, withoutFile;
    };
    // For Capture One, "FKP r -" reads: a master gets file, keywords and properties, a version the
    // record alone, other kinds nothing. Leaving out the file turns the first group into "KP".
    // Lightroom looks for a sidecar just when the file is included, and iView and folder records
    // attach the file in both cases.
    const std::vector<Case> cases = {
        {"aperture", std::make_shared<FakeAperture>(), "FKP FKP r", "KP KP r"},
        {"capture one", std::make_shared<FakeCaptureOne>(), "FKP r -", "KP r -"},
        {"legacy photos", std::make_shared<FakeLegacyPhotos>(), "r r r", "r r r"},
        {"photos", std::make_shared<FakeNewPhotos>(), "r r r", "r r r"},
        {"lightroom", std::make_shared<FakeLightroom>(), "FX r r", "r r r"},
        {"luminar", std::make_shared<FakeLuminar>(), "FP FP -", "P P -"},
        {"iview", std::make_shared<IVPhotoMetadata>(), "F F F", "F F F"},
        {"folders", std::make_shared<FSPhotoMetadataRecord>(), "F F -", "F F -"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcomes(c.record, true), c.withFile) << c.name;
        EXPECT_EQ(outcomes(c.record, false), c.withoutFile) << c.name;
    }
}

TEST(MetaContainerSidecar, OnlyARegularFileUnderTheCapIsRead) {
    testing::catalogLogCapture();
    // The process id in the name keeps test runs that go on at the same time from using the same
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("quor-sidecar-" + std::to_string(::getpid()));
    // Makes a directory that carries the sidecar extension, so the path exists and has the right
    // name but is no regular file.
    fs::create_directories(folder / "dir.xmp");
    std::ofstream(folder / "a.xmp") << "anything";
    MetaContainer container;
    container._initXMPDataFrom((folder / "dir.xmp").string());
    // The refusal leaves the data absent, so the same container can be used for the next attempt.
    EXPECT_FALSE(container._xmpData);
    container._initXMPDataFrom((folder / "a.xmp").string());
    // The text is no XML, yet it is stored as it is and the source becomes XMP: this step reads
    // bytes and does not parse them.
    EXPECT_EQ(container._xmpData, bytes("anything"));
    EXPECT_EQ(container.source, MetaContainerSource::XMP);
    fs::remove_all(folder);
}

// Copies the listed pairs one by one into a dictionary, which keeps the nested tables in the tests
// short.
Dictionary dict(std::initializer_list<std::pair<const std::string, PropertyValue>> items) {
    Dictionary d;
    for (const auto& [k, v] : items)
        d.insert({k, v});
    return d;
}

TEST(ImagePropertiesMetadata, EXIFValuesAndTheirDerivations) {
    // Null stands for a dictionary the file does not have; with all three missing the result
    // equals a default EXIF value.
    EXPECT_EQ(exifFromImageProperties(nullptr, nullptr, nullptr), EXIF());
    auto exifDict = dict(
        {{"ShutterSpeedValue", PropertyValue(6.906890596)},
         {"ApertureValue", PropertyValue(5.0)},
         {"ISOSpeedRatings", PropertyValue(PropertyValue::Array{PropertyValue(std::int64_t(100))})},
         {"LensSpecification",
          PropertyValue(PropertyValue::Array{PropertyValue(24.0), PropertyValue(70.0), PropertyValue(2.8)})},
         {"ColorSpace", PropertyValue(std::int64_t(65535))},
         {"MeteringMode", PropertyValue(std::int64_t(7))},
         {"Flash", PropertyValue(std::int64_t(0x19))}});
    auto gps = dict({{"Latitude", PropertyValue(48.85)},
                     {"LatitudeRef", PropertyValue(std::string("S"))},
                     {"Longitude", PropertyValue(std::string("2.29"))},
                     {"ImgDirection", PropertyValue(360.0)},
                     {"Altitude", PropertyValue(12.0)},
                     {"AltitudeRef", PropertyValue(std::int64_t(1))}});
    const EXIF exif = exifFromImageProperties(&exifDict, nullptr, &gps);
    // The shutter value is a power of two: 2 to the -6.906890596 is very nearly 1/120. The exact
    // comparison passes because the result is rounded to a whole denominator.
    EXPECT_DOUBLE_EQ(*exif.exposure.exposureTime, 1.0 / 120);
    // The aperture value counts half powers of two, so 5.0 gives 2 to the 2.5, about 5.657.
    EXPECT_NEAR(*exif.exposure.aperture, 5.657, 1e-3);
    // The sensitivity arrives as a list; one entry is taken as the value, while two entries, as in
    // the second dictionary, give none.
    EXPECT_EQ(exif.exposure.ISO, 100);
    EXPECT_EQ(exif.photo.minFocalLength, 24.0);
    // The lens list has three entries where the standard has four. The focal length is still used,
    // but no aperture is taken from the incomplete list.
    EXPECT_FALSE(exif.photo.minFocalAperture);
    EXPECT_EQ(exif.photo.colorSpace, EXIFColorSpace::Uncalibrated);
    // Metering mode 7 is not among the values the standard defines, so it is dropped rather than
    // stored as an unknown number.
    EXPECT_FALSE(exif.exposure.meteringMode);
    // 0x19: fired, return light bits 1-2 = 0, mode bits 3-4 = 3 (the EXIF standard's numbering).
    EXPECT_TRUE(exif.flash.exifFired);
    EXPECT_EQ(exif.flash.exifReturn, 0);
    EXPECT_EQ(exif.flash.exifMode, 3);
    EXPECT_EQ(exif.gps._latitude, 48.85);
    // The number stays positive and the letter carries the hemisphere, so 48.85 with S means a
    // latitude of -48.85.
    EXPECT_EQ(exif.gps._latitudeRef, ExifLatitudeRef::S);
    EXPECT_FALSE(exif.gps._longitude) << "a numeric text is no plain number";
    // Directions are reduced to less than a full turn, so 360 becomes 0.
    EXPECT_EQ(exif.gps._imgDirection, 0.0);
    EXPECT_EQ(exif.gps.altitude, -12.0) << "below sea level";

    exifDict =
        dict({{"ShutterSpeedValue", PropertyValue(-1.0)},
              {"ExposureTime", PropertyValue(0.004)},
              {"ISOSpeedRatings", PropertyValue(PropertyValue::Array{PropertyValue(std::int64_t(100)),
                                                                     PropertyValue(std::int64_t(200))})}});
    const EXIF second = exifFromImageProperties(&exifDict, nullptr, nullptr);
    // The stated exposure time is used; the shutter value of -1 would have meant 2 seconds.
    EXPECT_EQ(second.exposure.exposureTime, 0.004);
    EXPECT_FALSE(second.exposure.ISO);
    auto tiff = dict({{"DateTime", PropertyValue(std::string("2021:03:14 10:15:00"))}});
    exifDict = dict({{"DateTimeOriginal", PropertyValue(std::string("2020:01:02 03:04:05"))}});
    const EXIF dated = exifFromImageProperties(&exifDict, &tiff, nullptr);
    // The TIFF date is later and is given as well, but the capture date must be the original one.
    EXPECT_EQ(dated._captureDate, dated._originalDate);
    EXPECT_TRUE(dated._originalDate);
}

// One rule for every file: the original date with its fraction and offset, else the digitized one
// with its own; the TIFF DateTime (an editor's last save) never.
TEST(ImagePropertiesMetadata, CaptureDatesTakeTheirFractionAndOffset) {
    const auto text = [](const char* value) { return PropertyValue(std::string(value)); };
    // The expected dates are built from the true instant plus the offset, which gives the wall
    // clock counted as if it were UTC.
    const auto utc = [](double seconds) { return Date::since1970(seconds); };
    struct Case {
        const char* name;
        Dictionary exif;
        std::optional<Date> capture;
        std::optional<std::int32_t> offset;
        bool original;
    };
    // First case: 1557002873.12 is 20:47:53.12 UTC, and taking off 18000 seconds for -05:00 gives
    // the 15:47:53.12 on the camera's clock. The third case has an original offset but no original
    // date, so that offset must be ignored in favour of +05:30. An offset made of blanks counts as
    // none, and the date is kept.
    const Case cases[] = {
        {"original with fraction and offset",
         dict({{"DateTimeOriginal", text("2019:05:04 15:47:53")},
               {"SubsecTimeOriginal", text("120")},
               {"OffsetTimeOriginal", text("-05:00")},
               {"DateTimeDigitized", text("2000:01:01 00:00:00")},
               {"OffsetTimeDigitized", text("+01:00")}}),
         utc(1557002873.12 - 18000), -18000, true},
        {"east of UTC, the wall clock of the new year",
         dict({{"DateTimeOriginal", text("2021:01:01 00:30:00")},
               {"SubsecTimeOriginal", text("5")},
               {"OffsetTimeOriginal", text("+09:00")}}),
         utc(1609428600.5 + 32400), 32400, true},
        {"digitized only, with its own fraction and offset",
         dict({{"DateTimeDigitized", text("2018:06:01 08:00:00")},
               {"SubsecTimeDigitized", text("25")},
               {"OffsetTimeDigitized", text("+05:30")},
               {"OffsetTimeOriginal", text("-08:00")}}),
         utc(1527820200.25 + 19800), 19800, false},
        {"an offset the camera did not know",
         dict({{"DateTimeOriginal", text("2019:05:04 15:47:53")}, {"OffsetTimeOriginal", text("   :  ")}}),
         meta_utilities::exifDate("2019:05:04 15:47:53"), std::nullopt, true},
        {"no date of the capture", dict({}), std::nullopt, std::nullopt, false},
    };
    // Passed in each case with a date none of them expects. In the case without a capture date it
    // would show at once if it were used as a fallback.
    const Dictionary tiff = dict({{"DateTime", text("2024:02:02 02:02:02")}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EXIF exif = exifFromImageProperties(&c.exif, &tiff, nullptr);
        ASSERT_EQ(exif._captureDate.has_value(), c.capture.has_value());
        if (c.capture) {
            // Compared with a tolerance because fractions such as .12 have no exact binary form.
            EXPECT_NEAR(exif._captureDate->timeIntervalSince1970(), c.capture->timeIntervalSince1970(), 1e-4);
        }
        EXPECT_EQ(exif.captureOffset(), c.offset);
        // The offset belongs to whichever date is used, so with just a digitized date
        // originalOffset() returns the digitized one.
        EXPECT_EQ(exif.originalOffset(), c.offset);
        EXPECT_EQ(exif._originalDate.has_value(), c.original);
        if (!c.original && c.capture) {
            // The field _originalDate stays empty in this case, but the originalDate() accessor
            // falls back to the digitized date. Code that must know which of the two was in the
            // file has to look at the field.
            EXPECT_EQ(exif.originalDate(), exif._digitizedDate) << "written as the original date";
        }
    }
}

TEST(ImagePropertiesMetadata, DimensionTagsOfZeroAndZeroPositionsAreNothing) {
    // Width and height are judged separately, so the zero is dropped and the 1704 beside it is
    // kept.
    const Dictionary exifDict = dict({{"PixelXDimension", PropertyValue(std::int64_t(0))},
                                      {"PixelYDimension", PropertyValue(std::int64_t(1704))}});
    const Dictionary gps = dict({{"Latitude", PropertyValue(0.0)},
                                 {"LatitudeRef", PropertyValue(std::string("N"))},
                                 {"Longitude", PropertyValue(0.0)},
                                 {"LongitudeRef", PropertyValue(std::string("E"))},
                                 {"Altitude", PropertyValue(0.0)}});
    const EXIF exif = exifFromImageProperties(&exifDict, nullptr, &gps);
    EXPECT_FALSE(exif.image.pixelWidth);
    EXPECT_EQ(exif.image.pixelHeight, 1704);
    // A position of exactly 0, 0 is taken as "not known". The reference letters go with it, as
    // they would mean nothing without the numbers.
    EXPECT_FALSE(exif.gps._latitude || exif.gps._longitude || exif.gps._latitudeRef);
    EXPECT_FALSE(exif.hasGPS());
}

TEST(ImagePropertiesMetadata, DescriptionsOfAnyOriginButNotACamerasDefault) {
    const auto text = [](const char* value) { return PropertyValue(std::string(value)); };
    const Dictionary caption = dict({{"Caption/Abstract", text("From the caption")}});
    const Dictionary boilerplateCaption = dict({{"Caption/Abstract", text("OLYMPUS DIGITAL CAMERA")}});
    const Dictionary described = dict({{"ImageDescription", text("Harbour at dawn")}});
    const Dictionary camera = dict({{"ImageDescription", text("SONY DSC")}});
    EXPECT_EQ(iptcFromImageProperties(nullptr, &described).content.description, "Harbour at dawn");
    // A real caption wins over the image description, which serves when the caption is missing.
    EXPECT_EQ(iptcFromImageProperties(&caption, &described).content.description, "From the caption");
    // A camera's default text counts as missing, so the search goes on to the description. When
    // both are defaults, as below, the result is empty and not the last text tried.
    EXPECT_EQ(iptcFromImageProperties(&boilerplateCaption, &described).content.description,
              "Harbour at dawn");
    EXPECT_FALSE(iptcFromImageProperties(&boilerplateCaption, &camera).content.description);
}

TEST(ImagePropertiesMetadata, IPTCValuesAndTheCreationDate) {
    EXPECT_EQ(iptcFromImageProperties(nullptr, nullptr), IPTC());
    // The values mix forms found in real files: names with uneven blanks around the comma, a list
    // where one text is expected, comma-separated text in place of a list, and an empty
    // dictionary.
    auto iptc =
        dict({{"By-line", PropertyValue(std::string("Ann ,  Bob"))},
              {"By-lineTitle", PropertyValue(PropertyValue::Array{PropertyValue(std::string("Boss")),
                                                                  PropertyValue(std::string("Other"))})},
              {"SupplementalCategory", PropertyValue(std::string("a,b"))},
              {"SubjectReference", PropertyValue(std::string("a,b"))},
              {"DateCreated", PropertyValue(std::string("20210314"))},
              {"TimeCreated", PropertyValue(std::string("101500+0100"))},
              {"CreatorContactInfo", PropertyValue(Dictionary())}});
    auto tiff = dict({{"DateTime", PropertyValue(std::string("not a date"))}});
    const IPTC value = iptcFromImageProperties(&iptc, &tiff);
    EXPECT_EQ(value.contact.creator, (std::vector<std::string>{"Ann", "Bob"}));
    // From a list the first text is taken and the rest is ignored.
    EXPECT_EQ(value.contact.jobTitle, "Boss");
    // The same text "a,b" is treated in two ways: a supplemental category is not split and is
    // dropped when it is no list, while a subject reference is split into two codes.
    EXPECT_FALSE(value.content.otherCategories);
    EXPECT_EQ(value.content.subjectCode, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(value.contact.city);
    // The IIM date stands; a TIFF DateTime (a modification time), even one that does not parse,
    // neither replaces nor clears it.
    ASSERT_TRUE(value.image.dateCreated);
    // The wall clock 2021-03-14 10:15:00; the zone after the time says only where it was read.
    EXPECT_EQ(value.image.dateCreated->timeIntervalSince1970(), 1615716900);

    auto artistOnly = dict({{"Artist", PropertyValue(std::string("Cy"))},
                            {"DateTime", PropertyValue(std::string("2021:03:14 10:15:00"))}});
    auto dateOnly = dict({{"DateCreated", PropertyValue(std::string("20210314"))}});
    const IPTC fallback = iptcFromImageProperties(&dateOnly, &artistOnly);
    // The TIFF artist is used as the creator because the IPTC dictionary has no By-line.
    EXPECT_EQ(fallback.contact.creator, std::vector<std::string>{"Cy"});
    EXPECT_TRUE(fallback.image.dateCreated) << "the TIFF date stands in for a missing IIM date";
}

TEST(ExifGPSValues, PositionsTextsAndCompletion) {
    EXIF::ExifGPS gps;
    gps.setLatitude(33.0, 30.0, std::string_view("S"));
    // Minutes are added as sixtieths: 33 + 30 / 60 = 33.5, with the hemisphere from the letter.
    EXPECT_EQ(gps._latitude, 33.5);
    EXPECT_EQ(gps._latitudeRef, ExifLatitudeRef::S);
    gps.setLatitude(33.0, 30.0, std::string_view("X"));
    // An unknown letter is ignored, and the sign of the degrees decides; 33 is positive, so N.
    EXPECT_EQ(gps._latitudeRef, ExifLatitudeRef::N);
    gps.setLatitude(-33.0, 0.0, std::nullopt);
    // Negative degrees are stored as a positive number with S, so a missing letter does not lose
    // the hemisphere.
    EXPECT_EQ(gps._latitude, 33.0);
    EXPECT_EQ(gps._latitudeRef, ExifLatitudeRef::S);
    gps.setLatitude(std::nullopt, 1.0, std::nullopt);
    // Without degrees the call changes nothing, and the minutes are not applied on their own.
    EXPECT_EQ(gps._latitude, 33.0);

    EXPECT_EQ(EXIF::ExifGPS().description(), "Latitude:-  Longitude:-  Altitude:-");
    const auto paris = EXIF::ExifGPS::make(48.858093, 2.294113, 35, std::nullopt);
    // The fraction of a degree is turned into minutes: 0.858093 * 60 = 51.48558. The text with
    // seconds goes one step further, 0.48558 * 60 = 29.1348.
    EXPECT_EQ(paris.description(), "Latitude:48,51.485580N  Longitude:2,17.646780E  Altitude:35.000000");
    EXPECT_EQ(paris.latitudeDMSText(), "48°51'29.134800\" N");
    EXPECT_EQ(paris.latitudeDecimalMinutesText(), "48°51.485580' N");
    // The decimal text keeps both the minus sign and the letter, unlike the forms in degrees and
    // minutes, so a reader must not apply the two together.
    EXPECT_EQ(EXIF::ExifGPS::make(-33.8688, 0, std::nullopt, std::nullopt).latitudeDecimalText(),
              "-33.8688S");

    EXIF::ExifGPS partial;
    // Set before filling, so that the altitude shows that present values win: it stays 1 although
    // the other position has 3.
    partial.altitude = 1;
    partial.fillMissing(EXIF::ExifGPS::make(-1, -2, 3, 720.25));
    EXPECT_EQ(partial.signedLatitude(), -1);
    EXPECT_EQ(partial.signedLongitude(), -2);
    EXPECT_EQ(partial.altitude, 1);
    // The direction is reduced while the other position is built or filled in: 720.25 less two
    // full turns is 0.25.
    EXPECT_EQ(partial._imgDirection, 0.25);

    try {
        // The position is empty and the file is missing; the error reported must be the one about
        // the file.
        EXIF::ExifGPS().writeToFile("/nonexistent/photo.jpg");
        FAIL() << "no error";
    } catch (const MetadataError& error) {
        EXPECT_EQ(error.code(), MetadataError::Code::noSuchFileError);
    }
}

} // namespace
} // namespace quor
