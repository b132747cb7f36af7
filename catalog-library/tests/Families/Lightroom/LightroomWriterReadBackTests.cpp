// A generated source — ratings, labels, picks, EXIF, IPTC, GPS, develop stacks, a virtual copy, a
// video and a photo imported from its preview — converted by the coordinator into a new Lightroom
// Classic catalog reads back through our Lightroom reader with the same values, within what the
// catalog's columns keep (apertures stored as APEX values, XMP stored packed), and the written
// catalog holds every invariant.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadata.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/Families/Lightroom/LightroomConformance.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Base/Error.h"
#include "core/Dates/DateFormats.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace lightroom_test;

// The text has to be a complete ISO 8601 date and time with no zone, as in "2021-07-14T10:15:30",
// because the parsed value is taken without a check.
Date localDate(const char* text) {
    return *iso8601LocalDateFormatter().date(text);
}

// Works on its own copy, so the caller's text stays as it is. The lambda takes an unsigned char
// because std::toupper is undefined for negative values, which a plain char above 127 can have.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Answers with a fixed size and format, since the file that touch() writes for a master has no
// pixels to read them from. Only the capture date differs by instance, and it is empty until set.
struct SourceMaster : FakeMaster {
    using FakeMaster::FakeMaster;
    std::optional<Date> date;
    std::optional<Date> captureDate() const override { return date; }
    std::optional<double> fileWidth() const override { return 6000; }
    std::optional<double> fileHeight() const override { return 4000; }
    std::string fileFormat() const override { return "JPEG"; }
};

// Takes on HasFlags and PhotoMetadataEntity beside FakeVersion, so that label, pick and metadata
// record can be reached by casting to those interfaces, the way the test itself reaches the flags
// of the version it reads back.
struct SourceVersion : FakeVersion, HasFlags, PhotoMetadataEntity {
    using FakeVersion::FakeVersion;
    std::optional<Date> date;
    PhotoStatusFlag flag = PhotoStatusFlag::none;
    PhotoColorTag tag = PhotoColorTag::unset;
    // Starts as an empty record and not as null, so a test can fill it in place after the version
    // has been registered. Two versions may point to one record, and then a change through either
    // shows in both. Outside this struct it is handed out as const.
    std::shared_ptr<IVPhotoMetadata> record = std::make_shared<IVPhotoMetadata>();
    std::optional<Date> captureDate() const override { return date; }
    PhotoStatusFlag flagStatus() const override { return flag; }
    PhotoColorTag colorTag() const override { return tag; }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return record; }
};

struct SourceVideo : FakeVideo {
    using FakeVideo::FakeVideo;
    std::optional<Date> captureDate() const override { return localDate("2021-07-14T18:30:00"); }
    std::optional<double> duration() const override { return 12.5; }
    std::optional<double> fileWidth() const override { return 1920; }
    std::optional<double> fileHeight() const override { return 1080; }
};

// These three answers are constants that the first test repeats as literals when it checks the
// video version read back, so a change here has to be made there too.
struct SourceVideoVersion : FakeVideoVersion, HasFlags {
    using FakeVideoVersion::FakeVideoVersion;
    std::optional<std::string> versionName() const override { return "Fireworks"; }
    PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::picked; }
    PhotoColorTag colorTag() const override { return PhotoColorTag::blue; }
};

// The generated reader: its masters, versions and video, and one version whose preview stands in
// for a master of its own.
class GeneratedSource : public FakeFullReader,
                        public virtual HasPreviews,
                        public virtual HasKeywords,
                        public virtual HasVideoKeywords {
public:
    using FakeFullReader::versions;
    // Keyed by the uuid of the version that is rendered, not of the preview's own version. The
    // lookup is case-sensitive, so the key must be spelled exactly as that version gives it.
    std::map<std::string, VersionPreviewMaster> previewMasters;
    std::shared_ptr<KeywordManager> keywordTable = std::make_shared<KeywordManager>();
    // Holds photo and video versions alike, as both keyword methods look in here. A keyword listed
    // here also has to be added to keywordTable, as the keyword test does.
    std::map<std::string, std::vector<CatalogKeyword>> keywordsByVersion;

    std::shared_ptr<KeywordManager> keywordManager() override { return keywordTable; }
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override {
        return keywordsOf(photo.uuid());
    }
    std::optional<std::vector<CatalogKeyword>> videoKeywords(const VideoVersionDefinition& video) override {
        return keywordsOf(video.uuid());
    }
    // A uuid with no entry gives an engaged optional holding an empty list, not nullopt: the
    // answer is "no keywords", rather than "no answer".
    std::optional<std::vector<CatalogKeyword>> keywordsOf(const std::string& uuid) const {
        const auto found = keywordsByVersion.find(uuid);
        return found == keywordsByVersion.end() ? std::vector<CatalogKeyword>{} : found->second;
    }

    // The counts are taken from the vectors at the time of the call, so photos added later are
    // still counted. In the first test that makes 3 masters and 4 versions, because the virtual
    // copy shares a master and the preview's master and version are held only in previewMasters.
    CatalogInfo getInfo() override {
        CatalogInfo info(type, url);
        info.photoCount = CatalogPhotoCount{0, static_cast<std::int64_t>(_masters.size()), 0, 0,
                                            static_cast<std::int64_t>(_versions.size())};
        info.videoCount = CatalogVideoCount{static_cast<std::int64_t>(_videos.size()), 0, 0,
                                            static_cast<std::int64_t>(_videoVersions.size())};
        return info;
    }

    // This source offers no preview images. The one thing it does offer is a whole master standing
    // in for a preview, through versionPreviewMaster.
    std::optional<VersionPreviews> allPreviews(const VersionDefinition&) override { return std::nullopt; }
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition&) override { return std::nullopt; }
    // Quality, folder and the final switch are ignored: the answer depends on the version's uuid
    // alone. A version without an entry gets an empty VersionPreviewMaster.
    VersionPreviewMaster versionPreviewMaster(const VersionDefinition& version, const MasterDefinition&,
                                              PreviewQuality, const std::string&, bool) override {
        const auto found = previewMasters.find(version.uuid());
        return found == previewMasters.end() ? VersionPreviewMaster{} : found->second;
    }
};

constexpr const char* kMaster1 = "A1000000-0000-4000-8000-000000000001";
constexpr const char* kMaster2 = "A1000000-0000-4000-8000-000000000002";
constexpr const char* kMaster3 = "A1000000-0000-4000-8000-000000000003";
constexpr const char* kPreviewMaster = "A1000000-0000-4000-8000-000000000004";
constexpr const char* kVideo = "A1000000-0000-4000-8000-000000000005";
// Lower case on purpose: the catalog keeps a source uuid upper-cased.
constexpr const char* kRated = "b2000000-0000-4000-8000-000000000001";
constexpr const char* kCopy = "B2000000-0000-4000-8000-000000000002";
constexpr const char* kPlain = "B2000000-0000-4000-8000-000000000003";
constexpr const char* kWithPreview = "B2000000-0000-4000-8000-000000000004";
constexpr const char* kPreviewVersion = "B2000000-0000-4000-8000-000000000005";
// Must stay upper case, since the first test compares it directly with the upper-cased uuid of the
// video version read back.
constexpr const char* kVideoVersion = "B2000000-0000-4000-8000-000000000006";

// Sets exposure and contrast and leaves the other develop values as they are by default. The
// adjustment is created as a Lightroom one, and the test expects both numbers back unchanged to
// within 1e-6.
std::shared_ptr<StoredAdjustmentStack> exposureStack(double exposure, double contrast) {
    auto stack = std::make_shared<StoredAdjustmentStack>();
    PhotoDevelopmentAdjustment develop(CatalogType::Lightroom);
    develop.light.exposure = exposure;
    develop.light.contrast = contrast;
    stack->_developAdjustment = develop;
    return stack;
}

// What a version of the source carries beyond its metadata record, and the label and pick the
// read-back version must carry.
struct Generated {
    std::string uuid;
    // Label given to the source version. It differs from readBack where Lightroom has no
    // counterpart, as with orange, which comes back as unset.
    PhotoColorTag written;
    PhotoColorTag readBack;
    PhotoStatusFlag flag;
    // Writes into the record the source version already holds, so it must run before the
    // conversion. Where two versions share a record, a later fill would overwrite an earlier one.
    std::function<void(IVPhotoMetadata&)> fill;
};

// Makes a missing text and an empty one compare as equal, so the check does not depend on which of
// the two a side uses for "no value".
std::string text(const std::optional<std::string>& value) {
    return value.value_or(std::string());
}

// Creates the missing parent folders, then writes a short text as a placeholder. The stream is a
// temporary that closes at the end of its statement, so the file is complete on disk before the
// path is returned.
fs::path touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "not an image";
    return file;
}

// A test first fills source, then calls convert() once and looks at result and the written
// catalog. GoogleTest builds a new fixture for each test, so neither photos nor files carry over
// from one to the next.
class LightroomWriterReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        source = std::make_shared<GeneratedSource>();
    }

    // Registers a version, and its master when needed. The returned pointer is the same object the
    // source holds, so tags, flags and adjustments set on it later still reach the conversion.
    std::shared_ptr<SourceVersion> addPhoto(const char* masterUuid, const char* file, const char* versionUuid,
                                            bool isMaster) {
        // A master is added only the first time its uuid is seen; on later calls the file name is
        // ignored. So kRated and kCopy, both on kMaster1, end up as one master with two versions.
        if (std::none_of(source->_masters.begin(), source->_masters.end(),
                         [&](const auto& m) { return m->uuid() == masterUuid; })) {
            auto master = std::make_shared<SourceMaster>(masterUuid, file);
            master->_masterPath = touch(folder.path() / "source" / file).string();
            master->date = localDate("2021-07-14T10:15:30");
            source->_masters.push_back(master);
        }
        auto version = std::make_shared<SourceVersion>(versionUuid, masterUuid, isMaster);
        version->date = localDate("2021-07-14T10:15:30");
        source->_versions.push_back(version);
        return version;
    }

    // Converts the source as the conversion screen does; the catalog written.
    fs::path convert(PreviewImportType previews) {
        // Declared first so that it is destroyed last: executor is a reference into it, and the
        // creator and coordinator below must be gone before the queue is.
        quor::testing::ScopedMainQueue mainQueue;
        auto& executor = mainQueue.executor;
        const fs::path out = folder.path() / "out";
        fs::create_directories(out);
        auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
        // The test compares develop values to within 1e-6, so no learned adjustment may come
        // between the source and the catalog.
        options.adjustDevelopSettingsUsingML = false;
        // Copying needs a real file at each master's path, which is why the tests create one with
        // touch() for photos, preview and video.
        options.copyReferencedMasterFiles = true;
        options.previewImportType = previews;
        auto creator = LightroomCatalogCreator::create(&options);
        // The checks here are EXPECT and not ASSERT because a fatal GoogleTest assertion can only
        // be used in a function that returns void, and this one returns the path.
        EXPECT_TRUE(creator);
        auto coordinator = ConversionCoordinator::make(source, creator);
        auto run = quor::testing::prepareAndExport(*coordinator, *executor);
        EXPECT_TRUE(run.prepared);
        // Kept in the fixture so the test can stop with ASSERT_TRUE(result) before it opens the
        // catalog, which convert() itself cannot do.
        result = std::move(run.result);
        EXPECT_TRUE(run.completed) << run.failure;
        return *creator->databaseURL();
    }

    TestFolder folder;
    std::shared_ptr<GeneratedSource> source;
    std::optional<CatalogCreatorResult> result;
};

TEST_F(LightroomWriterReadBack, aGeneratedSourceReadsBackWithTheSameValues) {
    // Two versions of one master (the second a virtual copy), a plain photo with EXIF but no IPTC,
    // and a photo whose preview is imported beside it.
    auto rated = addPhoto(kMaster1, "IMG_0001.jpg", kRated, true);
    // Passing false for isMaster makes this the virtual copy: it adds a second version to kMaster1
    // and no new master.
    auto copy = addPhoto(kMaster1, "IMG_0001.jpg", kCopy, false);
    auto plain = addPhoto(kMaster2, "IMG_0002.jpg", kPlain, true);
    auto withPreview = addPhoto(kMaster3, "IMG_0003.jpg", kWithPreview, true);
    // The two stacks differ in both size and sign, so versions of one master that swapped or
    // shared their settings would fail the comparison.
    rated->_adjustments = exposureStack(1.0, 20);
    copy->_adjustments = exposureStack(-0.5, -10);
    copy->_versionName = "Copy 1";

    // Built by hand and not through addPhoto, because it must not be in the source's lists of
    // masters and versions. The conversion can find it only by asking versionPreviewMaster for
    // kWithPreview.
    auto previewMaster = std::make_shared<SourceMaster>(kPreviewMaster, "IMG_0003_preview.jpg");
    previewMaster->_masterPath = touch(folder.path() / "previews" / "IMG_0003_preview.jpg").string();
    previewMaster->date = localDate("2021-07-14T10:15:30");
    auto previewVersion = std::make_shared<SourceVersion>(kPreviewVersion, kPreviewMaster, true);
    // Both versions point to one record, so filling it for kWithPreview fills it for the preview
    // as well. That is why the entry for kPreviewVersion further down has an empty fill.
    previewVersion->record = withPreview->record;
    previewVersion->date = localDate("2021-07-14T10:15:30");
    source->previewMasters[kWithPreview] = {previewMaster, previewVersion, previewMaster->_masterPath};

    auto video = std::make_shared<SourceVideo>(kVideo);
    video->_name = "CLIP.mov";
    video->_videoPath = touch(folder.path() / "source" / "CLIP.mov").string();
    source->_videos.push_back(video);
    source->_videoVersions.push_back(std::make_shared<SourceVideoVersion>(kVideoVersion, kVideo, true));

    const auto fullExif = [](IVPhotoMetadata& r) {
        EXIF exif;
        exif.photo.make = "Canon";
        exif.photo.model = "Canon EOS R5";
        exif.photo.lens = "RF24-70mm F2.8 L IS USM";
        exif.photo.focalLength = 50;
        exif.exposure.aperture = 2.8;
        exif.exposure.exposureTime = 1.0 / 250;
        exif.exposure.ISO = 400;
        // Longitude west of Greenwich and altitude below sea level are both negative, so a sign
        // lost on the way into the catalog or back shows up as a mismatch.
        exif.gps = EXIF::ExifGPS::make(48.858093, -2.294694, -12.5, std::nullopt);
        exif._captureDate = localDate("2021-07-14T10:15:30");
        r.exif = exif;
    };
    const std::vector<Generated> generated = {
        {kRated, PhotoColorTag::red, PhotoColorTag::red, PhotoStatusFlag::picked,
         [&](IVPhotoMetadata& r) {
             fullExif(r);
             r.rating = 4;
             r.title = "Eiffel Tower";
             r.caption = "Seen from the Champ de Mars";
             r.creator = "Jeanne Martin";
             r.rights = "© 2021 Jeanne Martin";
             IPTC iptc;
             // A catalog keeps a title in the XMP packet alone, which is made of the IPTC values.
             iptc.status.title = r.title;
             iptc.content.headline = "Bastille Day";
             iptc.contact.creator = std::vector<std::string>{"Jeanne Martin"};
             iptc.image.location = "Champ de Mars";
             iptc.image.city = "Paris";
             iptc.image.stateProvince = "Paris"; // a city equal to a state
             iptc.image.country = "France";
             iptc.image.countryIsoCode = "FR";
             r.iptc = iptc;
         }},
        {kCopy, PhotoColorTag::green, PhotoColorTag::green, PhotoStatusFlag::rejected,
         [&](IVPhotoMetadata& r) {
             fullExif(r);
             // The copy gets EXIF and a rating but no texts. The text comparison therefore also
             // catches a title or city taken over from kRated, which shares its master.
             r.rating = 2;
         }},
        // Rating 0 is no rating; an orange label has no Lightroom name and is written without one.
        // EXIF without IPTC, and a position of an altitude alone.
        {kPlain, PhotoColorTag::orange, PhotoColorTag::unset, PhotoStatusFlag::none,
         [](IVPhotoMetadata& r) {
             r.rating = 0;
             EXIF exif;
             exif.photo.make = "NIKON CORPORATION";
             exif.photo.model = "NIKON Z 6";
             exif.exposure.aperture = 4;
             exif.exposure.exposureTime = 0.5;
             // Latitude and longitude stay empty, and so do lens, focal length and ISO. The
             // comparison below demands that they come back empty and not as zero.
             exif.gps.altitude = 310;
             r.exif = exif;
         }},
        // The photo on the preview is written from the metadata of the version it renders.
        {kWithPreview, PhotoColorTag::purple, PhotoColorTag::purple, PhotoStatusFlag::none,
         [](IVPhotoMetadata& r) {
             r.rating = 5;
             r.title = "Night market";
             // The optional has to be given a value first, as the next two lines write through it.
             r.iptc = IPTC{};
             r.iptc->status.title = r.title;
             r.iptc->image.city = "Lyon";
             EXIF exif;
             exif.photo.make = "FUJIFILM";
             exif.photo.model = "X-T4";
             exif.exposure.aperture = 8;
             exif.exposure.exposureTime = 1.0 / 125;
             exif.exposure.ISO = 3200;
             r.exif = exif;
         }},
        {kPreviewVersion, PhotoColorTag::yellow, PhotoColorTag::yellow, PhotoStatusFlag::picked,
         [](IVPhotoMetadata&) {}},
    };
    const std::map<std::string, std::shared_ptr<SourceVersion>> sourceVersions = {
        {kRated, rated},
        {kCopy, copy},
        {kPlain, plain},
        {kWithPreview, withPreview},
        {kPreviewVersion, previewVersion}};
    // Has to run before convert(), which reads these objects. Label and pick belong to the version
    // and not to the record, so the preview can be yellow and picked while kWithPreview, sharing
    // its record, is purple with no pick.
    for (const auto& g : generated) {
        auto& version = *sourceVersions.at(g.uuid);
        g.fill(*version.record);
        version.tag = g.written;
        version.flag = g.flag;
    }

    // Always is needed for the preview to be imported as a photo of its own; the count of versions
    // below relies on it.
    const fs::path converted = convert(PreviewImportType::Always);
    ASSERT_TRUE(result);
    {
        // Lives in a block of its own so that this connection is gone before the reader opens the
        // same catalog.
        Database db(converted);
        EXPECT_EQ(lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
        // The city and the state are one text but rows of two tables.
        for (const char* table : {"AgInternedIptcCity", "AgInternedIptcState"})
            EXPECT_EQ(db.fetchValue<std::int64_t>(std::string("SELECT count(*) FROM ") + table +
                                                  " WHERE value = 'Paris'"),
                      1)
                << table;
    }

    // Our reader reads the written catalog as it reads any Lightroom catalog.
    EXPECT_THAT(conformanceOfCatalog(converted), ::testing::IsEmpty());

    auto back = makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    std::map<std::string, std::shared_ptr<VersionDefinition>> read;
    // Keys are upper-cased because kRated is in lower case in the source and in upper case in the
    // catalog. Two versions with the same uuid would fall into one entry and make the size check
    // fail.
    for (const auto& version : back->versions(CancellationRef()))
        read[upper(version->uuid())] = version;
    // Five are expected although the source lists four versions: the fifth is the photo imported
    // from the preview of kWithPreview.
    ASSERT_EQ(read.size(), generated.size());

    for (const auto& g : generated) {
        SCOPED_TRACE(g.uuid);
        ASSERT_TRUE(read.count(upper(g.uuid)));
        const auto& version = *read.at(upper(g.uuid));
        const auto& original = *sourceVersions.at(g.uuid);
        const auto* flags = dynamic_cast<const HasFlags*>(&version);
        ASSERT_TRUE(flags);
        // Compared with readBack, not with the label of the source version: kPlain is orange in
        // the source and must come back unset.
        EXPECT_EQ(flags->colorTag(), g.readBack);
        EXPECT_EQ(flags->flagStatus(), g.flag);
        EXPECT_EQ(version.isMasterVersion(), original.isMasterVersion());
        EXPECT_EQ(version.versionName(), original.versionName());
        ASSERT_TRUE(version.captureDate());
        EXPECT_NEAR(version.captureDate()->timeIntervalSince1970(), original.date->timeIntervalSince1970(),
                    1.0);

        // The metadata as a container sees it on both sides: the XMP packet of the catalog decoded,
        // completed from the harvested rows.
        const auto want = makeMetaContainer(original, false);
        // Both sides go through the same function, so what is compared is two containers built
        // alike and not a source record against catalog rows.
        const auto got = makeMetaContainer(version, false);
        ASSERT_TRUE(want && got);
        // No rating and rating 0 count as the same, which kPlain needs: its source says 0, and the
        // catalog may answer with no rating at all.
        EXPECT_EQ(got->rating.value_or(0), want->rating.value_or(0));
        const IPTC wantIPTC = want->iptc.value_or(IPTC{});
        const IPTC gotIPTC = got->iptc.value_or(IPTC{});
        // The name serves only to tell in a failure message which text differs. A new field is
        // covered by adding one row.
        const struct {
            const char* name;
            std::optional<std::string> want, got;
        } texts[] = {
            {"title", want->title, got->title},
            {"description", want->description, got->description},
            {"rights", want->rights, got->rights},
            {"creator", want->creator, got->creator},
            {"headline", wantIPTC.content.headline, gotIPTC.content.headline},
            {"location", wantIPTC.image.location, gotIPTC.image.location},
            {"city", wantIPTC.image.city, gotIPTC.image.city},
            {"state", wantIPTC.image.stateProvince, gotIPTC.image.stateProvince},
            {"country", wantIPTC.image.country, gotIPTC.image.country},
            {"country code", wantIPTC.image.countryIsoCode, gotIPTC.image.countryIsoCode},
        };
        for (const auto& t : texts)
            EXPECT_EQ(text(t.got), text(t.want)) << t.name;

        if (const auto& exif = original.record->exif) {
            // EXIF within what the catalog's columns keep: the aperture goes through its APEX value.
            ASSERT_TRUE(got->exif);
            // Within this block back is the EXIF that was read, and hides the reader of the same
            // name outside it.
            const EXIF& back = *got->exif;
            EXPECT_EQ(back.photo.make, exif->photo.make);
            EXPECT_EQ(back.photo.model, exif->photo.model);
            EXPECT_EQ(back.photo.lens, exif->photo.lens);
            EXPECT_EQ(back.exposure.ISO, exif->exposure.ISO);
            // Aperture has the wider tolerance because it is converted twice: f/2.8 becomes the
            // APEX value 2 * log2(2.8), about 2.970854, and is turned back by 2^(value / 2), so
            // rounding can leave a small difference.
            const struct {
                const char* name;
                std::optional<double> want, got;
                double tolerance;
            } numbers[] = {
                {"aperture", exif->exposure.aperture, back.exposure.aperture, 1e-3},
                {"exposure time", exif->exposure.exposureTime, back.exposure.exposureTime, 1e-6},
                {"focal length", exif->photo.focalLength, back.photo.focalLength, 1e-6},
                {"latitude", exif->gps.signedLatitude(), back.gps.signedLatitude(), 1e-6},
                {"longitude", exif->gps.signedLongitude(), back.gps.signedLongitude(), 1e-6},
                {"altitude", exif->gps.altitude, back.gps.altitude, 1e-6},
            };
            for (const auto& n : numbers) {
                SCOPED_TRACE(n.name);
                // Presence is compared before value. For kPlain this means altitude must be there
                // and latitude must not, so a reader answering 0 for a missing position fails. It
                // also makes the dereference of both values below valid.
                ASSERT_EQ(n.got.has_value(), n.want.has_value());
                if (n.want) {
                    EXPECT_NEAR(*n.got, *n.want, n.tolerance);
                }
            }
        }

        // Develop stacks: the light values come back.
        if (const auto& stack = original.adjustments()) {
            // Reached for kRated and kCopy, the two versions given a stack. The assertions come
            // before each dereference, so a missing stack or value ends the test with a message
            // and not with a crash.
            ASSERT_TRUE(version.adjustments());
            const auto develop = version.adjustments()->developAdjustment();
            ASSERT_TRUE(develop);
            const auto light = stack->developAdjustment()->light;
            ASSERT_TRUE(develop->light.exposure);
            EXPECT_NEAR(*develop->light.exposure, *light.exposure, 1e-6);
            ASSERT_TRUE(develop->light.contrast);
            EXPECT_NEAR(*develop->light.contrast, *light.contrast, 1e-6);
        }
    }

    // The video and its version.
    auto* videoReader = dynamic_cast<HasVideoVersions*>(back.get());
    ASSERT_TRUE(videoReader);
    const auto videoVersions = videoReader->videoVersions(CancellationRef());
    ASSERT_EQ(videoVersions.size(), 1u);
    // The uuid read is upper-cased first, so the check does not depend on the case in which the
    // reader returns it.
    EXPECT_EQ(upper(videoVersions[0]->uuid()), kVideoVersion);
    EXPECT_EQ(videoVersions[0]->versionName(), "Fireworks");
    const auto* videoFlags = dynamic_cast<const HasFlags*>(videoVersions[0].get());
    ASSERT_TRUE(videoFlags);
    EXPECT_EQ(videoFlags->flagStatus(), PhotoStatusFlag::picked);
    EXPECT_EQ(videoFlags->colorTag(), PhotoColorTag::blue);
}

// A keyword that only a video holds is written into the catalog and linked to the video's image,
// and our reader answers it for the video version.
TEST_F(LightroomWriterReadBack, aKeywordOnlyAVideoHoldsIsKept) {
    // This photo has no entry in keywordsByVersion. It is here for the last check, which makes
    // sure that the video's keyword was not linked to a photo as well.
    addPhoto(kMaster2, "IMG_0002.jpg", kPlain, true);
    auto video = std::make_shared<SourceVideo>(kVideo);
    video->_name = "CLIP.mov";
    video->_videoPath = touch(folder.path() / "source" / "CLIP.mov").string();
    source->_videos.push_back(video);
    source->_videoVersions.push_back(std::make_shared<SourceVideoVersion>(kVideoVersion, kVideo, true));
    const CatalogKeyword travel(7, "C3000000-0000-4000-8000-000000000001", "Travel", std::nullopt, "travel",
                                true, std::nullopt);
    // The keyword goes into two places: the table makes it known to the source, and the map ties
    // it to the video version. No photo refers to it, so the video is its sole holder.
    source->keywordTable->add(travel);
    source->keywordsByVersion[kVideoVersion] = {travel};

    // No version here has a preview master, so the import of previews is left out.
    const fs::path converted = convert(PreviewImportType::Never);
    ASSERT_TRUE(result);
    {
        Database db(converted);
        EXPECT_EQ(lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
        // Follows the link row to its keyword and to its image, and counts video images alone. No
        // link would give 0 and a link written twice would give 2, so exactly 1 is required.
        EXPECT_EQ(db.fetchValue<std::int64_t>(
                      "SELECT count(*) FROM AgLibraryKeywordImage ki JOIN AgLibraryKeyword k ON k.id_local = "
                      "ki.tag JOIN Adobe_images i ON i.id_local = ki.image WHERE k.name = 'Travel' AND "
                      "i.fileFormat = 'VIDEO'"),
                  1);
    }

    auto back = makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    // Video versions and video keywords are separate interfaces of the reader, so each is asked
    // for with its own cast, and both must be there before either is used.
    auto* videoReader = dynamic_cast<HasVideoVersions*>(back.get());
    auto* keywordReader = dynamic_cast<HasVideoKeywords*>(back.get());
    ASSERT_TRUE(videoReader && keywordReader);
    const auto videoVersions = videoReader->videoVersions(CancellationRef());
    ASSERT_EQ(videoVersions.size(), 1u);
    const auto keywords = keywordReader->videoKeywords(*videoVersions[0]);
    ASSERT_TRUE(keywords);
    ASSERT_EQ(keywords->size(), 1u);
    EXPECT_EQ(keywords->front().name(), "Travel");
    // The photo holds none.
    for (const auto& version : back->versions(CancellationRef()))
        EXPECT_EQ(back->keywords(*version).value_or(std::vector<CatalogKeyword>{}).size(), 0u);
}

} // namespace
} // namespace quor
