// The variant rows of a version: three layers with their metadata rows and the ZVARIANT row.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImageRows.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneVariantRows.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace capture_one_rows;
using testing::CaptureOneStepTask;
using testing::ScopedTimeZone;
using testing::SourceMaster;
using testing::SourceVersion;
using testing::StoredAdjustmentStack;

// A stack straightened by 2.5 degrees and flipped both ways; the caller adds its develop settings.
std::shared_ptr<StoredAdjustmentStack> straightenedAndFlipped() {
    auto stack = std::make_shared<StoredAdjustmentStack>();
    stack->_straightenAdjustment = StraightenAdjustment();
    // The straighten and flip parts each have their own isEnabled switch, so both are set here
    // rather than left to a default.
    stack->_straightenAdjustment->isEnabled = true;
    stack->_straightenAdjustment->rotation = 2.5;
    stack->_flipAdjustment = FlipAdjustment();
    stack->_flipAdjustment->isEnabled = true;
    // Flipping both ways is a half turn, and the rotation test relies on that: a version rotated
    // by 90 gives 90 + 180 + 2.5 = 272.5 with ZFLIP at 0.
    stack->_flipAdjustment->type = FlipType::FlipBoth;
    return stack;
}

// Each test of this fixture runs once for each library version listed at the end of the file. The
// tests write through write() and then compare the rows as SQL text.
class CaptureOneVariantRows : public testing::CaptureOneWriterFixture {
protected:
    // The master's image (with its folder row) when it has none yet, then the version's variant; the
    // variant's Z_PK, or 0 when the step failed.
    std::int64_t write(const SourceMaster& master, const SourceVersion& version, bool useIPTC = false,
                       bool isPreview = false) {
        // Stays 0 unless a variant comes back, so callers can tell failure from a real Z_PK
        // without looking at the task's result.
        std::int64_t key = 0;
        // The lambda's bool is the outcome of the step. It receives the same database, generator
        // and filings as the image and variant steps, so all rows of one write belong to one step.
        CaptureOneStepTask task([&](Database& db, CaptureOneTaskContext& co, GenericEntityGenerator& g,
                                    TaskFilings& filings, ConversionCoordinator& c) {
            // The generator is asked by uuid, so a second version of the same master skips the
            // image and adds its variant to the ZIMAGE row already there.
            if (!g.entity(master.uuid(), std::string("ZIMAGE"))) {
                // The folder key comes from the generator, not from a literal, so the row inserted
                // by hand below and the generator's counter for ZPATHLOCATION agree. The uuid in
                // the path gives each master its own folder entity.
                const auto location = g.createEntity("/P/" + master.uuid(), "ZPATHLOCATION");
                db.execute(
                    "INSERT INTO ZPATHLOCATION (Z_ENT, Z_PK, ZMACROOT, ZRELATIVEPATH, ZISRELATIVE, ZVOLUME) "
                    "VALUES (38, ?, '/', 'P', 0, '/')",
                    {location->id_local});
                // Needs the folder entity made above. Returning false here ends the step before a
                // variant is tried, and write() then answers 0.
                if (!getAndInsertImage(db, master, c, co, *location, g, nullptr, filings))
                    return false;
            }
            // Must come after the image, since a variant without its master's image is refused, as
            // the orphan step in the failure test shows.
            const auto variant =
                getAndInsertVariant(db, co, c, version, master, AdjustmentConversionQuality::exact, g,
                                    filings, useIPTC, isPreview);
            if (variant)
                key = variant->id_local;
            return variant.has_value();
        });
        // The key is set while the task runs, so it can be read only after this call. The result
        // of the run is not checked here; a failed step shows as 0.
        run(task);
        return key;
    }
    // Ordering by Z_PK gives the layers in the order they were written: default (Z_ENT 18),
    // adjustment (17), combined (20). Every expected list in this file counts on that order.
    std::vector<std::string> layers(const std::string& columns, std::int64_t variant) {
        return rows("SELECT " + columns + " FROM ZVARIANTLAYER WHERE ZVARIANT = " + std::to_string(variant) +
                    " ORDER BY Z_PK");
    }
};

// Two versions share one master, so the totals are two variants, six layers and six metadata rows,
// while each variant keeps its own three.
TEST_P(CaptureOneVariantRows, threeLayersInOrderEachWithItsOwnMetadataRow) {
    SourceMaster master("M1", "a.jpg", "JPEG");
    SourceVersion first("V1", "M1"), second("V2", "M1");
    // Only the first version gets pixel sizes here. They reach ZCANVASSIZE as 6000.0;4000.0, and
    // the second variant is expected at 800.0;600.0, so a size carried over from the first would
    // show.
    first._pixelWidth = 6000;
    first._pixelHeight = 4000;
    const auto v1 = write(master, first), v2 = write(master, second);
    ASSERT_NE(v1, 0);
    ASSERT_NE(v2, 0);
    EXPECT_EQ(layers("Z_ENT", v1), (std::vector<std::string>{"18", "17", "20"}));
    // Each metadata row names its own layer, and the layer names it back.
    EXPECT_EQ(count("ZVARIANTLAYER l JOIN ZVARIANTMETADATA m ON m.Z_PK = l.ZMETADATA AND m.ZLAYER = l.Z_PK"),
              6);
    // ZINDEX grows by 128 from one variant to the next, 127 and then 255, even though both belong
    // to the same image.
    EXPECT_EQ(
        rows("SELECT ZINDEX, ZVARIANTUUID, ZCANVASSIZE, ZPRODUCTID, ZPROCESSINGENGINE, ZISMODIFIED FROM "
             "ZVARIANT ORDER BY Z_PK"),
        (std::vector<std::string>{"127|V1|6000.0;4000.0|FileSystemJpeg|1300|1",
                                  "255|V2|800.0;600.0|FileSystemJpeg|1300|1"}));
    // The joins check the key and the kind of layer together, so the count reaches 2 only when all
    // three references of both variants point at a layer of the right Z_ENT.
    EXPECT_EQ(count("ZVARIANT v JOIN ZVARIANTLAYER a ON a.Z_PK = v.ZADJUSTMENTLAYER AND a.Z_ENT = 17 "
                    "JOIN ZVARIANTLAYER d ON d.Z_PK = v.ZDEFAULTLAYER AND d.Z_ENT = 18 "
                    "JOIN ZVARIANTLAYER c ON c.Z_PK = v.ZCOMBINEDSETTINGS AND c.Z_ENT = 20"),
              2);
    // The layer and metadata keys are the generator's: its counters stand at the last key written, so
    // no later row of either table can take one of them.
    for (const std::string table : {"ZVARIANTLAYER", "ZVARIANTMETADATA"})
        EXPECT_EQ(column("SELECT MAX(Z_PK) FROM " + table),
                  std::vector<std::string>{std::to_string(generator().lastId(table).value_or(-1))})
            << table;
    // Written once: a second call answers the same variant.
    EXPECT_EQ(write(master, first), v1);
    // Six layers as before: the repeated call for V1 found the variant by its uuid and added no
    // layers.
    EXPECT_EQ(count("ZVARIANTLAYER"), 6);
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// The default layer shows the version's own rotation only, the adjustment layer holds just what
// was changed, and the combined layer holds the result of both together with the file's defaults.
TEST_P(CaptureOneVariantRows, eachLayerTakesItsOwnColumns) {
    SourceMaster master("M1", "a.cr2", "RAW");
    SourceVersion version("V1", "M1");
    // The default layer keeps this 90.0. The other two show 272.5, because the half turn of the
    // flip and the 2.5 degrees of straightening are added to it.
    version._rotation = 90;
    auto stack = straightenedAndFlipped();
    PhotoDevelopmentAdjustment develop(CatalogType::Aperture);
    develop.light.exposure = 1;
    // A switched-off mixer gives ZBWENABLED 0 on the default and combined layers but NULL on the
    // adjustment layer, which therefore states nothing about black and white.
    develop.bwChannelMixer.isEnabled = false;
    stack->_developAdjustment = develop;
    version._adjustments = stack;
    const auto variant = write(master, version);
    ASSERT_NE(variant, 0);
    // default, adjustment, combined
    EXPECT_EQ(
        layers("ZCROP, ZROTATION, ZFLIP, ZEXPOSURE, ZBWENABLED, ZBWRED, ZLENSIDGUID, ZFILMCURVE", variant),
        (std::vector<std::string>{
            "0.000000;0.000000;0.000000;0.000000|90.0|0|0.0|0|0.0|E936EE15-75CA-42EC-9602-629D90D9947E|"
            "GenericDngFile-DNG Standard.fcrv",
            "NULL|272.5|0|1.0|NULL|NULL|NULL|NULL",
            "0.000000;0.000000;0.000000;0.000000|272.5|0|1.0|0|0.0|E936EE15-75CA-42EC-9602-629D90D9947E|"
            "GenericDngFile-DNG Standard.fcrv"}));
    // 0.800000011920929 is the float 0.8 widened to a double, so the radius passes through single
    // precision before it is stored. The expected text has to keep those digits.
    EXPECT_EQ(layers("ZUSMAMOUNT, ZUSMRADIUS, ZUSMTHRESHOLD, ZCOLORCORRECTIONS", variant),
              (std::vector<std::string>{"140.0|0.800000011920929|1.0|", "NULL|NULL|NULL|",
                                        "140.0|0.800000011920929|1.0|"}));

    // Without rotation and flip the adjustment layer keeps both NULL.
    SourceVersion plain("V2", "M1");
    // The version carries no adjustments at all, yet its adjustment layer is still written. NULL
    // there means unchanged, while the default and combined layers hold plain zeros.
    const auto second = write(master, plain);
    EXPECT_EQ(layers("ZROTATION, ZFLIP, ZEXPOSURE", second),
              (std::vector<std::string>{"0.0|0|0.0", "NULL|NULL|NULL", "0.0|0|0.0"}));
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneVariantRows, aPlainVariantAfterADevelopedOneTakesNoneOfItsValues) {
    // Every layer column but the keys, of the variant's three layers.
    std::string columns;
    // The list is built from the schema's own column table, so a column added there is compared
    // without a change here. The three skipped keys differ between any two variants and would make
    // equality impossible.
    for (const Column& column : ZVARIANTLAYER::Columns::all)
        if (column.name != "Z_PK" && column.name != "ZMETADATA" && column.name != "ZVARIANT")
            columns += (columns.empty() ? "" : ", ") + std::string(column.name);
    // Three separate raw masters, written in the order plain, developed, plain. The two plain ones
    // differ only in names and keys, so any difference in their layers is a value left over from
    // the developed one.
    SourceMaster before("M1", "a.cr2", "RAW"), developedMaster("M2", "b.cr2", "RAW"),
        after("M3", "c.cr2", "RAW");
    SourceVersion plainBefore("V1", "M1"), developed("V2", "M2"), plainAfter("V3", "M3");
    auto stack = straightenedAndFlipped();
    PhotoDevelopmentAdjustment develop(CatalogType::Aperture);
    develop.light.isEnabled = true;
    develop.light.exposure = 1;
    develop.light.shadows = 20;
    develop.bwChannelMixer.isEnabled = true;
    // The mix is optional and has to be created before a colour is set through the arrow, since
    // that access on an empty optional is undefined.
    develop.bwChannelMixer.bwColorMix = ColorMix{};
    develop.bwChannelMixer.bwColorMix->redValue = 30;
    develop.details.isEnabled = true;
    develop.details.sharpening = 10;
    stack->_developAdjustment = develop;
    developed._adjustments = stack;
    developed._rotation = 90;

    const auto first = write(before, plainBefore);
    const auto second = write(developedMaster, developed);
    const auto third = write(after, plainAfter);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    ASSERT_NE(third, 0);
    // Guards the next check: if the develop settings left no trace in the layers, the two plain
    // variants would match without proving anything.
    EXPECT_NE(layers(columns, second), layers(columns, first));
    EXPECT_EQ(layers(columns, third), layers(columns, first));
}

TEST_P(CaptureOneVariantRows, theMetadataRowsCarryTheVersionsMetadata) {
    const ScopedTimeZone zone("UTC");
    SourceMaster master("M1", "a.jpg", "JPEG");
    master._captureDate = Date::since1970(1620043200.0); // 2021-05-03T12:00:00
    SourceVersion version("V1", "M1");
    version._versionName = "Blue hour";
    version._colorTag = PhotoColorTag::pink;
    version.metadata = quor::testing::metadataRecord([](MetaContainer& container) {
        // The rating and title land in the ZBASIC columns, the title as ZBASIC_LABEL. The rest
        // comes from the IPTC record, which is why write() is called with useIPTC set.
        container.rating = 4;
        container.title = "Bridge";
        IPTC iptc;
        iptc.content.subjectCode = std::vector<std::string>{"a", "b"};
        // A list that is present but empty is written as an empty text. A field never set, such as
        // the headline, stays NULL.
        iptc.content.descriptionWriter = std::vector<std::string>{};
        // Set so that there is something to override: ZSTATUS_TITLE is expected to hold the
        // version name, Blue hour, and not this title.
        iptc.status.title = "Status title";
        iptc.status.source = "Agency";
        container.iptc = iptc;
    });
    const auto variant = write(master, version, true);
    ASSERT_NE(variant, 0);
    // DISTINCT must fold the three metadata rows into one, which proves that all layers carry the
    // same values. The one source, Agency, fills both ZSTATUS_SOURCE and ZSTATUS_PROVIDER.
    EXPECT_EQ(
        rows("SELECT DISTINCT ZBASIC_RATING, ZBASIC_LABEL, ZCONTENT_SUBJECTCODE, ZCONTENT_DESCRIPTIONWRITER, "
             "ZIMAGE_DATECREATED, ZSTATUS_TITLE, ZSTATUS_SOURCE, ZSTATUS_PROVIDER, ZCOLOR_TAG_INDEX, "
             "ZCONTENT_HEADLINE FROM ZVARIANTMETADATA"),
        std::vector<std::string>{"4|Bridge|a,b||20210503|Blue hour|Agency|Agency|6|NULL"});

    SourceVersion grey("V2", "M1");
    grey._colorTag = PhotoColorTag::grey;
    write(master, grey, true);
    // Z_PK > 3 leaves out the first variant's three metadata rows. The ifnull is needed because
    // joining a NULL with || makes the whole text NULL in SQLite.
    EXPECT_EQ(column("SELECT DISTINCT ZCOLOR_TAG_INDEX || '|' || ifnull(ZSTATUS_TITLE, 'NULL') FROM "
                     "ZVARIANTMETADATA WHERE Z_PK > 3"),
              std::vector<std::string>{"0|NULL"});
}

// The creation date is the day of the time written for the photo (the version's own date, else its
// master's), as the photographer's clock showed it, on a machine of any zone; the file's own IPTC date
// gives way to it, and where no date is written none is.
TEST_P(CaptureOneVariantRows, theCreationDateIsTheDayOfTheWrittenTimeInEveryZone) {
    // Both times lie half an hour from midnight UTC, so a conversion to local time changes the
    // day: 23:30 on 3 May is already 4 May in Tokyo, and 00:30 on 4 May is still 3 May in New
    // York.
    constexpr double lateMay3 = 1620084600.0;  // 2021-05-03T23:30:00
    constexpr double earlyMay4 = 1620088200.0; // 2021-05-04T00:30:00
    struct Case {
        const char* what;
        std::optional<double> master, version;
        const char* expected;
    };
    const Case cases[] = {
        {"the master's date", lateMay3, std::nullopt, "20210503"},
        {"the version's own date", lateMay3, earlyMay4, "20210504"},
        {"no date at all", std::nullopt, std::nullopt, "NULL"},
    };
    // Counts across all zones, so each of the twelve runs has its own master and version. A
    // repeated uuid would answer the variant written earlier and hide the new case.
    int n = 0;
    for (const char* name : {"UTC", "Asia/Tokyo", "America/New_York", "Pacific/Honolulu"})
        for (const auto& test : cases) {
            // Stays in force until the end of the iteration, so the dates are both built and
            // written under this zone.
            const ScopedTimeZone zone(name);
            const std::string id = std::to_string(++n);
            SourceMaster master("M" + id, "a.jpg", "JPEG");
            if (test.master)
                master._captureDate = Date::since1970(*test.master);
            SourceVersion version("V" + id, "M" + id);
            if (test.version)
                version._captureDate = Date::since1970(*test.version);
            // Present in each case, also in the one without any date: there the column must be
            // NULL and not 20200101.
            version.metadata = quor::testing::metadataRecord([](MetaContainer& container) {
                IPTC iptc;
                iptc.image.dateCreated = Date::since1970(1577836800.0); // 2020-01-01, the file's own
                container.iptc = iptc;
            });
            const auto variant = write(master, version);
            ASSERT_NE(variant, 0) << name << ", " << test.what;
            // The table keeps the rows of earlier cases, so the join limits the query to this
            // variant's layers. A single distinct value means its three metadata rows agree.
            EXPECT_EQ(column("SELECT DISTINCT ifnull(m.ZIMAGE_DATECREATED, 'NULL') FROM ZVARIANTMETADATA m "
                             "JOIN ZVARIANTLAYER l ON m.ZLAYER = l.Z_PK WHERE l.ZVARIANT = " +
                             std::to_string(variant)),
                      std::vector<std::string>{test.expected})
                << name << ", " << test.what;
        }
}

TEST_P(CaptureOneVariantRows, aRowThatFailsFailsTheVariantAndNothingStays) {
    SourceMaster master("M1", "a.jpg", "JPEG");
    SourceVersion version("V1", "M1");
    // The metadata row of the second layer finds its key taken.
    const auto next = generator().lastId("ZVARIANTMETADATA").value_or(0);
    // The first layer takes metadata key next + 1 and succeeds, and the second collides at next +
    // 2. The step therefore fails with rows already written, so there is something to undo.
    execute("INSERT INTO ZVARIANTMETADATA (Z_ENT, Z_PK) VALUES (13, " + std::to_string(next + 2) + ")");
    EXPECT_EQ(write(master, version), 0);
    EXPECT_EQ(count("ZVARIANTLAYER"), 0);
    EXPECT_EQ(count("ZVARIANT"), 0);
    // The image was inserted earlier in the same step, so it has to go too.
    EXPECT_EQ(count("ZIMAGE"), 0);
    // The generator must forget the entities along with the rows. Otherwise a later attempt would
    // find V1 there and refer to a row that does not exist. Layer entities are filed under the
    // version's uuid, a dash and the Z_ENT.
    EXPECT_EQ(generator().entity("V1-18", std::string("ZVARIANTLAYER")), std::nullopt);
    EXPECT_EQ(generator().entity("V1", std::string("ZVARIANT")), std::nullopt);
    // Without the master's image there is no variant.
    CaptureOneStepTask orphan([&](Database& db, CaptureOneTaskContext& co, GenericEntityGenerator& g,
                                  TaskFilings& filings, ConversionCoordinator& c) {
        // Called directly, because write() would first add the missing image.
        return getAndInsertVariant(db, co, c, SourceVersion("V9", "M9"), SourceMaster("M9", "z.jpg", "JPEG"),
                                   AdjustmentConversionQuality::exact, g, filings, false, false)
            .has_value();
    });
    EXPECT_FALSE(run(orphan)->success());
}

// Counts the file readings of the as-shot white balance.
class CountingRawReading final : public CaptureOneRawReading {
public:
    // Mutable because the reading interface is const, yet the call has to be counted.
    mutable int reads = 0;
    std::optional<std::vector<float>> asShotNeutral(const std::string&) const override {
        ++reads;
        return std::vector<float>{0.5f, 1, 0.6f};
    }
};

TEST_P(CaptureOneVariantRows, theAsShotWhiteOfARawMasterIsReadOnceForAllItsVariants) {
    // The test keeps its own pointer, so the count can still be read after the reading has been
    // uninstalled.
    const auto reading = std::make_shared<CountingRawReading>();
    CaptureOneRawReading::install(reading);
    SourceMaster master("M1", "a.nef", "RAW");
    // The file need not exist, since the installed reading answers for it.
    master._masterPath = "/nowhere/a.nef";
    SourceVersion first("V1", "M1"), second("V2", "M1");
    const auto v1 = write(master, first), v2 = write(master, second);
    // Uninstalled before the first ASSERT, because a failing ASSERT leaves the test at once and
    // the double would stay installed for the tests that follow.
    CaptureOneRawReading::install(nullptr);
    ASSERT_NE(v1, 0);
    ASSERT_NE(v2, 0);
    EXPECT_EQ(reading->reads, 1);
    // Covers the default and combined layers of both variants, so the second variant must carry
    // the same text although the file was not read again for it.
    EXPECT_EQ(column("SELECT DISTINCT ifnull(ZWHITEBALANCE, 'NULL') FROM ZVARIANTLAYER WHERE Z_ENT <> 17"),
              std::vector<std::string>{"0.500000;1.000000;0.600000"});
    // The as-shot white is no change by the user, so the adjustment layer leaves it NULL.
    EXPECT_EQ(column("SELECT DISTINCT ifnull(ZWHITEBALANCE, 'NULL') FROM ZVARIANTLAYER WHERE Z_ENT = 17"),
              std::vector<std::string>{"NULL"});
}

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneVariantRows,
                         ::testing::Values(CaptureOneLibraryVersion::v16, CaptureOneLibraryVersion::v21,
                                           CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor
