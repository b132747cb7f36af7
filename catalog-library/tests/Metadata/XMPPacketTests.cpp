/*
 * Writes metadata records as XMP packets and checks the text, then reads packets back and checks
 * the values, so that the writer and the reader are held to the same forms. A shared set of named
 * sample containers feeds the byte comparison with stored golden files, the read-back test, the
 * compressed blob and JSON tests and the check with external command line tools. Expected losses,
 * such as dropped control characters or joined credit lines, are applied to the expected value
 * before comparing. Dates are handled as wall clocks held in UTC fields with an optional offset
 * beside them, which keeps the results independent of the machine's time zone.
 */
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/Metadata/XMPPacket.h"
#include "catalog-library/QuorCatalogKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace quor {
namespace {

namespace mu = meta_utilities;
namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk, which a byte for byte comparison needs. A file
// that cannot be opened gives an empty string, so a missing golden file shows up as a mismatch in
// the calling test and not as an exception.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again and the loop ends. The searched text must not be empty: an empty
// match is found at every position and the loop would go on for ever.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const Date captureDate = Date::since1970(1588328430); // 2020-05-01 10:20:30 UTC
// Exactly 86400 seconds before the capture date, so 2020-04-30 10:20:30. The two must differ, or a
// test could not tell which of them a property was written from.
const Date originalDate = Date::since1970(1588242030);

// A date without a zone as every packet writes it: its wall clock, read in UTC.
std::string wallText(Date date) {
    // A date that has no wall clock text becomes an empty string here, so a comparison with a real
    // packet fails instead of throwing.
    return capture_dates::wallClockText(date, std::nullopt).value_or("");
}

// The containers of the golden packets in tests/data/xmp/<name>.xmp.
std::vector<std::pair<std::string, XMPMetadata>> goldenContainers() {
    // The order matters as well as the names: other tests take the full container as element 1, so
    // a new container belongs at the end. Each name is also the stem of a golden file that has to
    // exist.
    std::vector<std::pair<std::string, XMPMetadata>> containers;
    containers.emplace_back("empty", XMPMetadata{});

    XMPMetadata full;
    EXIF exif;
    exif.version = "2.31";
    // Capture and original date are both set and differ by a day, which lets the read-back test
    // show that the original date is the one that returns.
    exif._captureDate = captureDate;
    exif._originalDate = originalDate;
    exif.photo.make = "Canon";
    exif.photo.model = "Canon EOS R5";
    exif.photo.software = "Test Tool 1.0";
    exif.photo.lens = "RF24-70mm F2.8 L IS USM";
    exif.photo.minFocalLength = 24;
    exif.photo.maxFocalLength = 70;
    exif.photo.minFocalAperture = 2.8;
    exif.photo.maxFocalAperture = 2.8;
    exif.photo.focalLength = 50;
    exif.photo.focalLengthIn35mmFilm = 50;
    exif.photo.colorSpace = EXIFColorSpace::sRGB;
    exif.photo.sceneCaptureType = EXIFSceneCaptureType::Standard;
    exif.photo.userComment = "comment";
    exif.exposure.aperture = 2.8;
    // Written as the fraction 1/250, which divides back to the same double as the literal 0.004.
    exif.exposure.exposureTime = 0.004;
    exif.exposure.exposureBiasValue = -0.33;
    exif.exposure.ISO = 400;
    exif.exposure.contrast = 0;
    exif.exposure.meteringMode = EXIFMeteringMode::MultiSegment;
    exif.exposure.exposureProgram = EXIFExposureProgram::AperturePriority;
    exif.exposure.whiteBalance = EXIFWhiteBalance::Auto;
    exif.exposure.lightSource = EXIFLightSource::Daylight;
    exif.image.orientation = EXIFOrientation::RightTop;
    exif.image.pixelWidth = 8192;
    exif.image.pixelHeight = 5464;
    // The signs are carried by separate references in the packet: south for the negative latitude,
    // and an altitude of 12.5 with reference 1 for the negative height.
    exif.gps = EXIF::ExifGPS::make(-33.8688, 151.2093, -12.5, 270.5);
    // In EXIF's bit layout 25 is 1 + 24: bit 0 says the flash fired and bits 3 and 4 hold mode 3.
    // The external tool test expects both the mode 3 and the recombined 25.
    exif.flash = EXIF::ExifFlash::fromExifValue(25);
    full.exif = exif;
    IPTC iptc;
    iptc.status.title = "Harbour at dusk";
    // Two items on purpose: the packet joins them as "A, B" and the reader returns that as a
    // single item.
    iptc.status.creditLine = std::vector<std::string>{"A", "B"};
    iptc.content.description = "Line one\nline two";
    iptc.content.headline = "Headline";
    iptc.contact.creator = std::vector<std::string>{"Ann", "Bob"};
    iptc.contact.email = "ann@example.org";
    iptc.copyright.copyright = "\xC2\xA9 2021 Caf\xC3\xA9 Lumi\xC3\xA8re: all rights";
    iptc.copyright.copyrightInfoUrl = "https://example.org/rights";
    // A list that is present but empty, unlike one that is not set. The packet cannot keep that
    // difference, and the read-back test allows for it.
    iptc.extended.peopleShown = std::vector<std::string>{};
    iptc.image.city = "Sydney";
    iptc.image.iptcScene = std::vector<std::string>{"011900"};
    full.iptc = iptc;
    full.rating = 4;
    containers.emplace_back("full", full);

    // Text that strains the writer: control characters, markup characters, an emoji outside the
    // basic plane, right-to-left letters with a direction mark, and two bytes that are not valid
    // UTF-8.
    XMPMetadata hostile;
    IPTC text;
    text.status.title =
        std::string("ctl\x01\x02\x1f tab\tcr\r lf\n <&\"'> \xF0\x9F\x93\xB7 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
                    "\xE2\x80\x8F bad\xFF\xFE end");
    // Must be escaped once more, to "&amp;amp; already", and come back as it stands here. A writer
    // that left existing entities alone would change the value on reading.
    text.content.headline = "&amp; already";
    text.content.keywords = std::vector<std::string>{"not written"};
    text.extended.event = "";
    hostile.iptc = text;
    EXIF gpsOnly;
    // An altitude without coordinates: it is expected to be written and read on its own, while
    // latitude and longitude stay unset.
    gpsOnly.gps.altitude = 120;
    gpsOnly.photo.software = "Tool";
    hostile.exif = gpsOnly;
    hostile.rating = -1;
    containers.emplace_back("hostile", hostile);
    return containers;
}

// The tool name depends on the version, and the golden files hold placeholders for it and for the dates
// (each written from its UTC fields whatever the machine's zone).
std::string expandedGolden(const std::string& name) {
    // The placeholders are filled with the same wall clock text that the other tests use, so a
    // change in the date format or version label needs no edit of the golden files, while a change
    // of layout does.
    std::string golden = readFile(fs::path(QUOR_TEST_DATA_DIR) / "xmp" / (name + ".xmp"));
    golden = replaced(golden, "{CAPTURE}", wallText(captureDate));
    golden = replaced(golden, "{ORIGINAL}", wallText(originalDate));
    golden = replaced(golden, "{TOOL}", QuorCatalogKitModule::versionLabel());
    return golden;
}

TEST(XMPPacketTests, GoldenPacketsMatchByteForByte) {
    for (const auto& [name, metadata] : goldenContainers()) {
        const std::string packet = xmpPacket(metadata, false);
        // With the variable set, each golden file is overwritten before it is read, so the
        // comparison below is with the text just written. The stream is a temporary that closes at
        // the end of its statement, which puts the bytes on disk before the read. The new file
        // then holds the real dates and tool name where the placeholders stood.
        if (std::getenv("QUOR_WRITE_GOLDEN"))
            std::ofstream(fs::path(QUOR_TEST_DATA_DIR) / "xmp" / (name + ".xmp"), std::ios::binary) << packet;
        const std::string golden = expandedGolden(name);
        EXPECT_EQ(packet, golden) << name;
        // The compact form is derived from the golden text by dropping raw line feeds and tabs.
        // That works because those characters inside values are written as numeric references,
        // such as "Line one&#10;line two", so the raw ones are layout only.
        std::string compact = golden;
        compact.erase(
            std::remove_if(compact.begin(), compact.end(), [](char c) { return c == '\n' || c == '\t'; }),
            compact.end());
        EXPECT_EQ(xmpPacket(metadata, true), compact) << name;
        EXPECT_EQ(xmpPacket(metadata, true).find_first_of("\n\t"), std::string::npos);
        EXPECT_EQ(xmpPacket(metadata, false), packet) << "a second call gives the same text";
    }
}

TEST(XMPPacketTests, FrameAndEscaping) {
    const std::string packet = xmpPacket(XMPMetadata{}, false);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that does not scan the rest of the packet.
    EXPECT_EQ(
        packet.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<x:xmpmeta x:xmptk=", 0),
        0u);
    EXPECT_NE(packet.find("\t\t<rdf:Description rdf:about=\"\" xmlns:Iptc4xmpCore="), std::string::npos);
    EXPECT_NE(packet.find("></rdf:Description>"), std::string::npos);
    // The closing tag is 12 characters long, so this also proves that no line feed follows it.
    EXPECT_EQ(packet.substr(packet.size() - 12), "</x:xmpmeta>");

    // Line feed, tab and carriage return become numeric references because an XML parser turns the
    // raw characters into spaces inside an attribute. The control character 1 has no legal form in
    // XML 1.0 and is dropped.
    std::string escaped;
    appendXMLEscaped(escaped, "&<\">'\n\t\r\x01x");
    EXPECT_EQ(escaped, "&amp;&lt;&quot;&gt;&apos;&#10;&#9;&#13;x");
}

TEST(XMPPacketTests, PropertiesFollowTheRecords) {
    XMPMetadata metadata;
    metadata.exif = EXIF();
    // Zero is a value that is present but has no logarithm. The aperture can still be written as
    // the fraction 0/1, while the shutter speed and aperture values, which are logarithmic, are
    // left out, and so is the exposure time itself.
    metadata.exif->exposure.exposureTime = 0;
    metadata.exif->exposure.aperture = 0;
    // Set directly and not through make, so the north or south and east or west references stay
    // unset.
    metadata.exif->gps._latitude = 1;
    metadata.exif->gps._longitude = 2;
    metadata.exif->gps._imgDirection = 10;
    metadata.exif->_captureDate = captureDate;
    std::string packet = xmpPacket(metadata, true);
    EXPECT_EQ(packet.find("exif:ExposureTime"), std::string::npos);
    EXPECT_EQ(packet.find("exif:ShutterSpeedValue"), std::string::npos);
    EXPECT_NE(packet.find("exif:FNumber=\"0/1\""), std::string::npos);
    EXPECT_EQ(packet.find("exif:ApertureValue"), std::string::npos);
    // Coordinates without references are not written; the direction still is.
    EXPECT_EQ(packet.find("exif:GPSLatitude"), std::string::npos);
    EXPECT_NE(packet.find("exif:GPSImgDirection=\"10/1\""), std::string::npos);
    // Only the capture date is set, so all five properties have to fall back on it.
    for (const char* name : {"xmp:CreateDate", "exif:DateTimeDigitized", "exif:DateTimeOriginal",
                             "photoshop:DateCreated", "xmp:ModifyDate"})
        EXPECT_NE(packet.find(std::string(name) + "=\"" + wallText(captureDate) + "\""), std::string::npos)
            << name;

    XMPMetadata iptcOnly;
    iptcOnly.iptc = IPTC();
    iptcOnly.iptc->copyright.copyrightInfoUrl = "u";
    packet = xmpPacket(iptcOnly, true);
    EXPECT_EQ(packet.find("xmpRights:Marked"), std::string::npos);
    EXPECT_EQ(packet.find("xmp:Rating"), std::string::npos);
    EXPECT_EQ(packet.find("exif:"), std::string::npos);
    EXPECT_EQ(packet.find("xmlns:Iptc4xmpExt"), std::string::npos);
}

// Every date is a wall clock written from its UTC fields whatever this machine's zone: with a known
// offset it carries it and its milliseconds, without one it has no designator, and a date of a day
// only is that day.
TEST(XMPPacketTests, DatesCarryTheirOffsetAndFraction) {
    // The instant is true UTC and the offset is in seconds east of it. The text is what the packet
    // must hold, and it serves as the trace name too.
    struct Case {
        double instant;
        std::optional<std::int32_t> offset;
        std::string text;
    };
    // The cases cover the arithmetic as well as the forms. A fraction of .9996 rounds to 1000
    // milliseconds and must carry into the next second, giving 02:30:01 with no fraction. The
    // instant -1.5 lies before 1970 and must round down to second 58 with 500 milliseconds, not
    // towards zero.
    const Case cases[] = {
        {1557002873.12, -18000, "2019-05-04T15:47:53.120-05:00"},
        {1609428600.5, 32400, "2021-01-01T00:30:00.500+09:00"},
        {1527820200, 19800, "2018-06-01T08:00:00+05:30"},
        {1527820200.9996, 0, "2018-06-01T02:30:01+00:00"},
        {-1.5, -3600, "1969-12-31T22:59:58.500-01:00"},
        {1557002873.25, std::nullopt, "2019-05-04T20:47:53.250"},
        // 02:30 on 2019-03-10 does not exist in New York: as a wall clock it stays 02:30.
        {1552185000, std::nullopt, "2019-03-10T02:30:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        XMPMetadata metadata;
        metadata.exif = EXIF();
        // The record holds the wall clock, not the instant. For the first case 20:47:53 UTC less
        // 18000 seconds is stored as 15:47:53, and the offset beside it supplies only the
        // designator. Storing the bare instant would write the UTC hour with a foreign offset.
        metadata.exif->_captureDate = Date::since1970(c.instant + c.offset.value_or(0));
        metadata.exif->_captureOffset = c.offset;
        const std::string packet = xmpPacket(metadata, true);
        for (const char* name : {"exif:DateTimeOriginal", "photoshop:DateCreated", "xmp:CreateDate"})
            EXPECT_NE(packet.find(std::string(name) + "=\"" + c.text + "\""), std::string::npos)
                << name << " " << c.text;
        const auto [iptc, exif] = metadataFromXMP(packet);
        ASSERT_TRUE(exif._originalDate);
        // The text has three decimals, so the value read may differ by under a millisecond: .9996
        // returns as the next whole second, 0.0004 away.
        EXPECT_NEAR(exif._originalDate->timeIntervalSince1970(), c.instant + c.offset.value_or(0), 1e-3);
        EXPECT_EQ(exif.originalOffset(), c.offset);
    }
    // A day only: the day alone, with no zone, in every date.
    XMPMetadata day;
    day.exif = EXIF();
    day.exif->_captureDate = Date::since1970(1590969600); // 2020-06-01
    // The offset is set to show that a date of a day only ignores it. Applied to this midnight,
    // minus ten hours would give 2020-05-31.
    day.exif->_captureOffset = -36000;
    day.exif->datePrecision = capture_dates::DatePrecision::day;
    const std::string packet = xmpPacket(day, true);
    for (const char* name :
         {"exif:DateTimeOriginal", "photoshop:DateCreated", "xmp:CreateDate", "xmp:ModifyDate"})
        EXPECT_NE(packet.find(std::string(name) + "=\"2020-06-01\""), std::string::npos) << name << "\n"
                                                                                         << packet;
}

// A packet holds no date the writers refuse to write elsewhere: with or without its offset, a date whose
// instant lies outside the years 1800 to 2200 of the UTC calendar is left out, the edges themselves
// kept.
TEST(XMPPacketTests, ADateThatCannotBeOneIsLeftOut) {
    // A case without a text is one whose date must be missing from the packet.
    struct Case {
        const char* name;
        double since1970;
        std::optional<std::int32_t> offset;
        std::optional<std::string> text;
    };
    // The limit is tested on the instant and not on the year that is printed. The first instant of
    // 1800 seen four hours west prints as 1799 and is kept, while one second earlier seen four
    // hours east would print as 1800-01-01T03:59:59 and is left out. The end of 2200 mirrors this.
    // Without an offset the wall clock itself is taken as UTC.
    const Case cases[] = {
        {"the year 3914159", 123456789012345.0, 0, std::nullopt},
        {"the year 3914159, local", 123456789012345.0, std::nullopt, std::nullopt},
        {"1601", -11644473600.0, -14400, std::nullopt},
        {"the first instant, west", -5364662400.0, -14400, "1799-12-31T20:00:00-04:00"},
        {"just before it", -5364662401.0, 14400, std::nullopt},
        {"the last instant, east", 7289654399.0, 14400, "2201-01-01T03:59:59+04:00"},
        {"past the last, west", 7289654400.0, -14400, std::nullopt},
        {"huge", 1e300, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XMPMetadata metadata;
        metadata.exif = EXIF();
        // The wall clock of the instant at its offset, as the capture and the digitized date.
        metadata.exif->_captureDate = Date::since1970(c.since1970 + c.offset.value_or(0));
        metadata.exif->_captureOffset = c.offset;
        metadata.exif->_digitizedDate = metadata.exif->_captureDate;
        metadata.exif->_digitizedOffset = c.offset;
        const std::string packet = xmpPacket(metadata, true);
        for (const char* name : {"exif:DateTimeOriginal", "photoshop:DateCreated", "xmp:CreateDate",
                                 "exif:DateTimeDigitized", "xmp:ModifyDate"}) {
            // The bare property name is searched, so an attribute with an empty value would fail
            // too.
            if (!c.text) {
                EXPECT_EQ(packet.find(name), std::string::npos) << name << "\n" << packet;
            } else {
                EXPECT_NE(packet.find(std::string(name) + "=\"" + *c.text + "\""), std::string::npos) << name;
            }
        }
    }
}

TEST(XMPPacketTests, AZeroPositionIsNoPosition) {
    XMPMetadata metadata;
    metadata.exif = EXIF();
    // Both coordinates and the altitude are zero, and no property with GPS in its name may remain,
    // the altitude included.
    metadata.exif->gps = EXIF::ExifGPS::make(0.0, 0.0, 0.0, std::nullopt);
    EXPECT_FALSE(metadata.exif->hasGPS());
    EXPECT_EQ(xmpPacket(metadata, true).find("GPS"), std::string::npos);
    // Only the pair 0,0 counts as missing. One zero coordinate is a valid place, so each may not
    // be tested for zero by itself.
    metadata.exif->gps = EXIF::ExifGPS::make(0.0, 2.5, std::nullopt, std::nullopt);
    EXPECT_NE(xmpPacket(metadata, true).find("exif:GPSLatitude=\"0,0.000000N\""), std::string::npos)
        << "the equator is a place";
    // Read back, a sidecar's 0,0 is no position either.
    const auto [iptc, exif] = metadataFromXMP(
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
        R"(<rdf:Description exif:GPSLatitude="0,0.000000N" exif:GPSLongitude="0,0.000000E"/></rdf:RDF></x:xmpmeta>)");
    EXPECT_FALSE(exif.gps._latitude || exif.gps._longitude);
}

// Values read back from each golden packet are those that were written.
TEST(XMPPacketTests, PacketsReadBackToTheSameValues) {
    for (const auto& [name, metadata] : goldenContainers()) {
        for (const bool compact : {false, true}) {
            const auto [iptc, exif] = metadataFromXMP(xmpPacket(metadata, compact));
            if (metadata.iptc) {
                // The expected record starts as a copy of what was written and is then reduced by
                // what the packet cannot carry. A new field that does not survive the trip needs
                // its own line here.
                IPTC expected = *metadata.iptc;
                expected.content.keywords.reset(); // not part of the packet
                if (expected.status.creditLine)    // written joined, read as one item
                    expected.status.creditLine = std::vector<std::string>{"A, B"};
                if (expected.extended.peopleShown && expected.extended.peopleShown->empty())
                    expected.extended.peopleShown.reset(); // an empty list reads as none
                if (expected.extended.event && expected.extended.event->empty())
                    expected.extended.event.reset(); // an empty item has no text
                // The three control characters are gone, and each of the two invalid bytes has
                // become one replacement character, EF BF BD. Tab, carriage return and line feed
                // survive because they were written as references.
                if (name == "hostile")
                    expected.status.title = std::string(
                        "ctl tab\tcr\r lf\n <&\"'> \xF0\x9F\x93\xB7 "
                        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x80\x8F bad\xEF\xBF\xBD\xEF\xBF\xBD end");
                if (metadata.exif) // photoshop:DateCreated carries the EXIF original date
                    expected.image.dateCreated = metadata.exif->originalDate();
                EXPECT_EQ(iptc, expected) << name << (compact ? " compact" : "") << "\n"
                                          << iptc.toJSON() << "\n"
                                          << expected.toJSON();
            }
            // These fields are compared one by one because the EXIF record does not come back
            // whole. In the full container the capture date of 1 May is read as the original date
            // of 30 April.
            if (metadata.exif) {
                const EXIF& written = *metadata.exif;
                EXPECT_EQ(exif.photo.make, written.photo.make) << name;
                EXPECT_EQ(exif.photo.software, written.photo.software) << name;
                EXPECT_EQ(exif.image, written.image) << name;
                EXPECT_EQ(exif.flash, written.flash) << name;
                EXPECT_EQ(exif.exposure.ISO, written.exposure.ISO) << name;
                EXPECT_EQ(exif.photo.lensSpecificationValues(), written.photo.lensSpecificationValues())
                    << name;
                EXPECT_EQ(exif.gps.altitude, written.gps.altitude) << name;
                EXPECT_EQ(exif.gps._latitudeRef, written.gps._latitudeRef) << name;
                // Latitude is held as a magnitude with its reference apart, so both sides are
                // positive here. The text has six decimals of a minute, far finer than the
                // tolerance.
                if (written.gps._latitude) {
                    EXPECT_NEAR(*exif.gps._latitude, *written.gps._latitude, 1e-6) << name;
                }
                // The capture date reads back as the original date: xmp:ModifyDate is no capture date.
                EXPECT_EQ(exif._captureDate, written.originalDate()) << name;
                EXPECT_EQ(exif._originalDate, written.originalDate()) << name;
                if (written.exposure.aperture) {
                    EXPECT_NEAR(*exif.exposure.aperture, *written.exposure.aperture, 1e-9);
                }
                EXPECT_EQ(exif.exposure.exposureTime, written.exposure.exposureTime) << name;
            }
        }
    }
}

TEST(XMPReaderTests, PropertyForms) {
    // The frame declares only the x and rdf prefixes. The properties below use photoshop, exif, dc
    // and others undeclared, so the reader has to find them by the prefix as written.
    const std::string head =
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)";
    const auto read = [&](const std::string& description) {
        return metadataFromXMP(head + description + "</rdf:RDF></x:xmpmeta>");
    };
    // Each property here is either a form that must be understood or one that must be ignored
    // without spoiling its neighbours.
    auto [iptc, exif] =
        read(R"(<rdf:Description photoshop:CaptionWriter="Ann, Bob ,,Cy" photoshop:Credit="Ann, Bob"
        tiff:Orientation="9" exif:ExposureTime="1/250" exif:ApertureValue="4/1" exif:FocalLength="0.5"
        exif:WhiteBalance="3" exif:MeteringMode="auto" exif:GPSLatitude="48,51.4856N" exif:GPSLongitude="2,17.6468E"
        exif:DateTimeOriginal="2020-05-01T10:20:30+02:00" aux:LensInfo="24/1 70/1 28/10 28/10">
        <photoshop:City>Paris</photoshop:City>
        <dc:title><rdf:Alt><rdf:li xml:lang="fr">Titre</rdf:li><rdf:li xml:lang="x-default">Title</rdf:li></rdf:Alt></dc:title>
        <aux:LensInfo><rdf:Seq><rdf:li>1/1</rdf:li><rdf:li>2/1</rdf:li><rdf:li>3/1</rdf:li><rdf:li>4/1</rdf:li></rdf:Seq></aux:LensInfo>
        </rdf:Description><rdf:Description photoshop:Country="France"/>)");
    // The caption writers are split at commas, trimmed, and the empty piece between the two commas
    // is dropped. The credit is left as one item because a credit line may contain a comma.
    EXPECT_EQ(*iptc.content.descriptionWriter, (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(*iptc.status.creditLine, std::vector<std::string>{"Ann, Bob"});
    // The city is given as an element, and this property is read from an attribute only. The
    // country is an attribute, but of a second description, and only the first one counts.
    EXPECT_FALSE(iptc.image.city);
    EXPECT_FALSE(iptc.image.country);
    // The first item of the list is taken, whatever its language, even though a default title
    // follows.
    EXPECT_EQ(iptc.status.title, "Titre");
    // Orientation runs from 1 to 8, so 9 yields no value instead of an unknown one. The white
    // balance of 3, the word given as metering mode and the focal length without a fraction are
    // dropped in the same way.
    EXPECT_FALSE(exif.image.orientation);
    EXPECT_EQ(exif.exposure.exposureTime, 0.004);
    // There is no f-number here, so the aperture comes from the logarithmic value: 2 to the power
    // of 4/2 is 4.
    EXPECT_EQ(exif.exposure.aperture, 4.0);
    EXPECT_FALSE(exif.photo.focalLength);
    EXPECT_FALSE(exif.exposure.whiteBalance);
    EXPECT_FALSE(exif.exposure.meteringMode);
    // Degrees and decimal minutes: 48 + 51.4856 / 60 = 48.858093.
    EXPECT_NEAR(*exif.gps._latitude, 48.858093, 1e-6);
    EXPECT_EQ(exif.gps._latitudeRef, ExifLatitudeRef::N);
    EXPECT_NEAR(*exif.gps._longitude, 2.294113, 1e-6);
    // The date is the wall clock 10:20:30, whatever the machine's zone; the designator is its offset
    // (the instant 08:20:30 UTC).
    EXPECT_EQ(exif._originalDate, Date::since1970(1588328430));
    EXPECT_EQ(exif._originalOffset, 7200);
    EXPECT_EQ(exif._captureDate, exif._originalDate);
    EXPECT_EQ(exif.captureOffset(), 7200);
    // The lens data stands in the packet twice, and the attribute wins over the element list. The
    // next packet has only the list, which is then used.
    EXPECT_EQ(exif.photo.lensSpecificationValues(), (std::array<double, 4>{24, 70, 2.8, 2.8}));

    // Both records are replaced as a whole, so nothing read from the first packet can satisfy the
    // checks below.
    std::tie(iptc, exif) =
        read(R"(<rdf:Description exif:FNumber="28/10" exif:FocalLength="50/1" exif:ExposureTime="2"
        exif:GPSLatitude="-33.8688" exif:GPSLongitude="151.2093" exif:GPSAltitude="125/10" exif:GPSAltitudeRef="1"
        exif:DateTimeOriginal="2020-05-01T10:20:30" xmp:ModifyDate="2021-01-01T00:00:00">
        <aux:LensInfo><rdf:Seq><rdf:li>1/1</rdf:li><rdf:li>2/1</rdf:li><rdf:li>3/1</rdf:li><rdf:li>4/1</rdf:li></rdf:Seq></aux:LensInfo>
        <exif:Flash exif:Fired="True" exif:Function="True" exif:Mode="x" exif:Return="2"/></rdf:Description>)");
    EXPECT_EQ(exif.exposure.aperture, 2.8);
    EXPECT_EQ(exif.photo.focalLength, 50.0);
    EXPECT_EQ(exif.exposure.exposureTime, 2.0);
    // A signed decimal is accepted too: the minus sign moves into the reference and the stored
    // number is positive. Altitude goes the other way, where 125/10 with reference 1 becomes
    // -12.5.
    EXPECT_EQ(exif.gps._latitude, 33.8688);
    EXPECT_EQ(exif.gps._latitudeRef, ExifLatitudeRef::S);
    EXPECT_EQ(exif.gps._longitudeRef, ExifLongitudeRef::E);
    EXPECT_EQ(exif.gps.altitude, -12.5);
    // xmp:ModifyDate is an editor's last save, never the capture date.
    EXPECT_EQ(exif._captureDate, captureDate);
    EXPECT_FALSE(exif.captureOffset());
    EXPECT_EQ(exif.photo.lensSpecificationValues(), (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(exif.flash.exifFired);
    EXPECT_FALSE(exif.flash.exifFunction);
    // A mode that is not a number reads as 0 and leaves the return value beside it intact.
    EXPECT_EQ(exif.flash.exifMode, 0);
    EXPECT_EQ(exif.flash.exifReturn, 2);

    // No XML, no description, hostile declarations: defaults, and no entity is expanded.
    for (
        const std::string& text :
        {std::string(), std::string("<<<"), std::string("<a/>"),
         std::string(
             R"(<!DOCTYPE x [<!ENTITY e "boom">]><x:xmpmeta><rdf:RDF><rdf:Description photoshop:City="&e;"/></rdf:RDF></x:xmpmeta>)")}) {
        const auto [i, e] = metadataFromXMP(text);
        // An unset city passes as well as any other text: the check is only that the declared
        // entity was not expanded.
        EXPECT_NE(i.image.city, "boom") << text;
        EXPECT_FALSE(e.image.orientation) << text;
    }
}

// The reader reads back every date form its writer writes: each offset of a zone of the world with its
// fraction, the day alone; an offset no zone has is written as no designator, and read back as none.
TEST(XMPReaderTests, ReadsBackEveryDateFormTheWriterWrites) {
    // Unlike the instants in the writer's date test, the first value here is already the wall
    // clock, so the hour 10:30:23 is the same in every text and no offset is added.
    struct Case {
        double wallClock;
        std::optional<std::int32_t> offset;
        std::string text;
        std::optional<std::int32_t> readOffset;
    };
    // Offsets from -12:00 to +14:00 are kept, quarter hours included. -46800 is -13:00, 54000 is
    // +15:00 and 86399 is one second short of a day, so these three lose the designator while the
    // clock stays as it was.
    const Case cases[] = {
        {1555324223, -43200, "2019-04-15T10:30:23-12:00", -43200},
        {1555324223.25, -34200, "2019-04-15T10:30:23.250-09:30", -34200},
        {1555324223, 20700, "2019-04-15T10:30:23+05:45", 20700},
        {1555324223, 49500, "2019-04-15T10:30:23+13:45", 49500},
        {1555324223.5, 50400, "2019-04-15T10:30:23.500+14:00", 50400},
        {1555324223, 0, "2019-04-15T10:30:23+00:00", 0},
        {1555324223, 86399, "2019-04-15T10:30:23", std::nullopt},
        {1555324223, -46800, "2019-04-15T10:30:23", std::nullopt},
        {1555324223, 54000, "2019-04-15T10:30:23", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        XMPMetadata metadata;
        metadata.exif = EXIF();
        metadata.exif->_captureDate = Date::since1970(c.wallClock);
        metadata.exif->_captureOffset = c.offset;
        const std::string packet = xmpPacket(metadata, true);
        EXPECT_NE(packet.find("exif:DateTimeOriginal=\"" + c.text + "\""), std::string::npos) << packet;
        const auto [iptc, exif] = metadataFromXMP(packet);
        ASSERT_TRUE(exif._originalDate);
        EXPECT_NEAR(exif._originalDate->timeIntervalSince1970(), c.wallClock, 1e-3);
        EXPECT_EQ(exif.originalOffset(), c.readOffset);
        // A fraction of a second does not raise the precision: it is still counted as seconds.
        EXPECT_EQ(exif.datePrecision, capture_dates::DatePrecision::seconds);
    }
    // The day alone, before any camera: that day, of days only, in every date it is written to.
    XMPMetadata day;
    day.exif = EXIF();
    // The year lies just inside the range that the writer accepts, which starts at 1800.
    const auto dayOf = capture_dates::dateOfWallClock(1808, 6, 27);
    ASSERT_TRUE(dayOf);
    day.exif->_captureDate = *dayOf;
    day.exif->datePrecision = capture_dates::DatePrecision::day;
    const std::string packet = xmpPacket(day, true);
    ASSERT_NE(packet.find("exif:DateTimeOriginal=\"1808-06-27\""), std::string::npos) << packet;
    const auto [iptc, exif] = metadataFromXMP(packet);
    EXPECT_EQ(exif._originalDate, dayOf);
    EXPECT_EQ(exif._captureDate, dayOf);
    EXPECT_FALSE(exif.originalOffset());
    EXPECT_EQ(exif.datePrecision, capture_dates::DatePrecision::day);
    EXPECT_EQ(iptc.image.dateCreated, dayOf);
    // Another program's designator beyond the zones of the world leaves the wall clock alone.
    const auto [otherIptc, other] = metadataFromXMP(
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
        R"(<rdf:Description exif:DateTimeOriginal="2019-04-16T18:40:23+23:59"/></rdf:RDF></x:xmpmeta>)");
    // The offset of +23:59 is discarded and must not be subtracted either: the clock stays at
    // 18:40:23.
    EXPECT_EQ(other._originalDate, capture_dates::dateOfWallClock(2019, 4, 16, 18, 40, 23));
    EXPECT_FALSE(other.originalOffset());
}

TEST(LightroomBlobTests, PackAndUnpack) {
    // The blob is a four byte length, highest byte first, of the unpacked data, followed by a zlib
    // stream. For "abc" the checksum is 1 + 97 + 98 + 99 = 295, or 0x0127, in the low half, and
    // the running sums 98 + 196 + 295 = 589, or 0x024D, in the high half.
    const auto blob = *mu::lengthPrefixedData("abc");
    // Stops the test before the slices below if the blob is shorter than length, zlib header and
    // checksum together, since they would reach outside it.
    ASSERT_GE(blob.size(), 4u + 2 + 4);
    EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 6), (Bytes{0, 0, 0, 3, 0x78, 0x5E}));
    // The Adler-32 of "abc" closes the stream.
    EXPECT_EQ(Bytes(blob.end() - 4, blob.end()), (Bytes{0x02, 0x4D, 0x01, 0x27}));
    EXPECT_EQ(mu::xmpData(blob), (Bytes{'a', 'b', 'c'}));

    // Element 1 is the full container.
    const std::string packet = xmpPacket(goldenContainers()[1].second, true);
    const auto packed = *mu::lengthPrefixedData(packet);
    EXPECT_EQ(mu::xmpData(packed), Bytes(packet.begin(), packet.end()));

    // A wrong checksum alone does not lose the data: the text is complete and is still returned.
    auto wrongChecksum = packed;
    wrongChecksum.back() ^= 0xFF;
    EXPECT_EQ(mu::xmpData(wrongChecksum), Bytes(packet.begin(), packet.end()));

    // Anything that does not unpack is handed back unchanged. Read as a blob, these bytes would
    // declare a length of 0x01020304, and no zlib header follows.
    const Bytes tenBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(mu::xmpData(tenBytes), tenBytes);
    const Bytes plain(packet.begin(), packet.end());
    EXPECT_EQ(mu::xmpData(plain), plain);
    const std::string xpacket = "<?xpacket begin=\"\"?><x:xmpmeta/>";
    const Bytes wrapped(xpacket.begin(), xpacket.end());
    EXPECT_EQ(mu::xmpData(wrapped), wrapped);
    // Half a stream yields the input again, not the part of the text that could be unpacked, so a
    // caller does not receive a cut packet as if it were whole.
    auto truncated = packed;
    truncated.resize(truncated.size() / 2);
    EXPECT_EQ(mu::xmpData(truncated), truncated);
}

TEST(LightroomBlobTests, ZipBombIsRefused) {
    // 200 MiB of zeros squeezed into a few hundred kilobytes, once with its true length declared and
    // once claiming to be small.
    const std::string zeros(200u << 20, '\0');
    auto bomb = *mu::lengthPrefixedData(zeros);
    ASSERT_LT(bomb.size(), 1u << 20);
    // Refusal means that the packed bytes come back as they are, with no error raised.
    EXPECT_EQ(mu::xmpData(bomb), bomb);
    auto understated = *mu::lengthPrefixedData(std::string(100, 'x'));
    const auto longer = *mu::lengthPrefixedData(std::string(1000, 'x'));
    // Keeps the length of 100 and puts the stream of 1000 characters behind it, so the data
    // outgrows what was declared.
    understated.resize(4);
    understated.insert(understated.end(), longer.begin() + 4, longer.end());
    EXPECT_EQ(mu::xmpData(understated), understated);
}

TEST(IPTCJSONTests, StoredFormRoundTrips) {
    // All six sections are written even when empty, in a fixed order. The decoder requires them,
    // so leaving out an empty one would make the stored form unreadable.
    const IPTC empty;
    EXPECT_EQ(empty.toJSON(),
              R"({"content":{},"contact":{},"image":{},"status":{},"copyright":{},"extended":{}})");
    EXPECT_EQ(IPTC::fromJSON(empty.toJSON()), empty);

    IPTC iptc = goldenContainers()[1].second.iptc.value();
    // Repeated keywords must both survive, in order: the list is not treated as a set.
    iptc.content.keywords = std::vector<std::string>{"same", "same"};
    iptc.image.dateCreated = Date::sinceReferenceDate(0);
    // The image has a city as well. The two share a key name in different sections and must not be
    // mixed up.
    iptc.contact.city = "Contact city";
    for (const bool pretty : {false, true}) {
        const std::string json = iptc.toJSON(pretty);
        const IPTC decoded = IPTC::fromJSON(json);
        EXPECT_EQ(decoded, iptc);
        // Encoding the decoded record again gives the same text, so stored forms can be compared
        // as strings.
        EXPECT_EQ(decoded.toJSON(pretty), json);
    }
    // Dates are stored as seconds from the reference date, and a whole number keeps its decimal
    // point.
    EXPECT_NE(iptc.toJSON().find(R"("dateCreated":0.0)"), std::string::npos);
    EXPECT_NE(iptc.toJSON().find(R"("keywords":["same","same"])"), std::string::npos);

    // A null counts as not set, and unknown keys are skipped both inside a section and at the top.
    // A missing section, by contrast, is an error.
    const IPTC lenient = IPTC::fromJSON(
        R"({"content":{"headline":null,"extra":1},"contact":{},"image":{"city":"x"},"status":{},"copyright":{},"extended":{},"more":[]})");
    EXPECT_FALSE(lenient.content.headline);
    EXPECT_EQ(lenient.image.city, "x");
    EXPECT_FALSE(lenient.contact.city);
}

TEST(IPTCJSONTests, StrictDecoderNamesTheKeyPath) {
    // The path names the first problem met: with only the content present, the contact is reported
    // although four more sections are missing. List items are counted from 0, so the third keyword
    // is [2]. An error at the root, or text that is not JSON, has an empty path.
    const std::vector<std::tuple<std::string, IPTCDecodingError::Kind, std::string>> cases{
        {R"({"content":{},"contact":{},"image":{},"status":{},"copyright":{}})",
         IPTCDecodingError::Kind::keyNotFound, "extended"},
        {R"({"content":{}})", IPTCDecodingError::Kind::keyNotFound, "contact"},
        {R"({"content":[],"contact":{},"image":{},"status":{},"copyright":{},"extended":{}})",
         IPTCDecodingError::Kind::typeMismatch, "content"},
        {R"({"content":{},"contact":{},"image":{"city":5},"status":{},"copyright":{},"extended":{}})",
         IPTCDecodingError::Kind::typeMismatch, "image.city"},
        {R"({"content":{"keywords":"a"},"contact":{},"image":{},"status":{},"copyright":{},"extended":{}})",
         IPTCDecodingError::Kind::typeMismatch, "content.keywords"},
        {R"({"content":{"keywords":["a","b",3]},"contact":{},"image":{},"status":{},"copyright":{},"extended":{}})",
         IPTCDecodingError::Kind::typeMismatch, "content.keywords[2]"},
        {R"({"content":{},"contact":{},"image":{"dateCreated":"2020"},"status":{},"copyright":{},"extended":{}})",
         IPTCDecodingError::Kind::typeMismatch, "image.dateCreated"},
        {R"([1])", IPTCDecodingError::Kind::typeMismatch, ""},
        {R"({"content":)", IPTCDecodingError::Kind::dataCorrupted, ""},
    };
    for (const auto& [json, kind, path] : cases) {
        try {
            // The result is not needed: the call has to throw, and reaching the next statement is
            // the failure.
            IPTC::fromJSON(json);
            ADD_FAILURE() << json;
        } catch (const IPTCDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << json;
            EXPECT_EQ(error.keyPath(), path) << json;
            // For an empty path this holds with whatever message, so those cases rest on the kind
            // and the path above.
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
        }
    }
}

// Independent readers of XMP agree with what the sidecar says.
class SidecarToolsTest : public ::testing::Test {
protected:
    // Runs the command through the shell and returns its standard output. Error output is included
    // only if the command redirects it, and the exit status is not reported, so callers judge by
    // the text alone. A pipe that cannot be opened gives the same empty string as a command that
    // prints nothing.
    static std::string run(const std::string& command) {
        // The deleter closes the pipe on every way out and waits for the command to end. It is not
        // called for a null pointer, so the check below may return at once.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
        if (!pipe)
            return {};
        std::string output;
        char buffer[4096];
        // A count of 0 means end of output or a read error. The count is passed on because the
        // buffer has no terminating zero.
        while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe.get()))
            output.append(buffer, count);
        return output;
    }
};

TEST_F(SidecarToolsTest, ExiftoolAndExiv2ReadOurSidecars) {
    // The shell prints the path of a command it finds and nothing for one it does not, so empty
    // output means not installed.
    if (run("command -v exiftool").empty() || run("command -v exiv2").empty())
        GTEST_SKIP() << "exiftool or exiv2 is not installed";
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("quor-sidecars-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const auto& [name, metadata] : goldenContainers()) {
        const fs::path sidecar = folder / (name + ".xmp");
        // The temporary stream is closed at the end of this statement, so the tools started next
        // see the whole file.
        std::ofstream(sidecar, std::ios::binary) << xmpPacket(metadata, false);

        // The options ask for XML output with plain numbers, which is why the checks below look
        // for tags and for values such as 4 or -33.8688 instead of worded ones.
        const std::string exiftool = run("exiftool -X -n " + sidecar.string() + " 2>&1");
        EXPECT_EQ(exiftool.find("Error"), std::string::npos) << exiftool;
        EXPECT_EQ(exiftool.find("Warning"), std::string::npos) << exiftool;
        const std::string exiv2 = run("exiv2 -px " + sidecar.string() + " 2>&1");
        // The first letter is left out so that both "Error" and "error" match, and likewise for
        // warnings.
        EXPECT_EQ(exiv2.find("rror"), std::string::npos) << exiv2;
        EXPECT_EQ(exiv2.find("arning"), std::string::npos) << exiv2;

        if (name == "full") {
            EXPECT_NE(exiftool.find("<XMP-dc:Title>Harbour at dusk</XMP-dc:Title>"), std::string::npos)
                << exiftool;
            EXPECT_NE(exiftool.find("<XMP-xmp:Rating>4</XMP-xmp:Rating>"), std::string::npos);
            EXPECT_NE(exiftool.find("<XMP-exif:GPSLatitude>-33.8688"), std::string::npos) << exiftool;
            EXPECT_NE(exiftool.find("<XMP-exif:GPSLongitude>151.2093"), std::string::npos) << exiftool;
            EXPECT_NE(exiftool.find("<XMP-exif:GPSAltitude>12.5</XMP-exif:GPSAltitude>"), std::string::npos);
            EXPECT_NE(exiftool.find("<XMP-exif:GPSAltitudeRef>1</XMP-exif:GPSAltitudeRef>"),
                      std::string::npos);
            // The tool prints dates with colons and a blank: 2020-04-30T10:20:30 becomes
            // 2020:04:30 10:20:30, where position 10 is the T.
            EXPECT_NE(exiftool.find("<XMP-exif:DateTimeOriginal>" +
                                    replaced(wallText(originalDate), "-", ":").replace(10, 1, " ")),
                      std::string::npos)
                << exiftool;
            EXPECT_NE(exiftool.find("<XMP-dc:Rights>\xC2\xA9 2021 Caf\xC3\xA9 Lumi\xC3\xA8re: all rights"),
                      std::string::npos);
            EXPECT_NE(exiftool.find("<Composite:Flash>25</Composite:Flash>"), std::string::npos) << exiftool;
            EXPECT_NE(exiftool.find("<XMP-exif:FlashMode>3</XMP-exif:FlashMode>"), std::string::npos)
                << exiftool;

            EXPECT_NE(exiv2.find("Xmp.dc.title"), std::string::npos);
            EXPECT_NE(exiv2.find("Harbour at dusk"), std::string::npos) << exiv2;
            // The match includes the column spacing of the tool's listing, so a change in that
            // layout fails here even if the rating is right.
            EXPECT_NE(exiv2.find("Xmp.xmp.Rating                               XmpText     1  4"),
                      std::string::npos)
                << exiv2;
            EXPECT_NE(exiv2.find("Xmp.exif.GPSAltitudeRef"), std::string::npos);
            // The latitude as written: 0.8688 of a degree times 60 is 52.128 minutes.
            EXPECT_NE(exiv2.find("33,52.128000S"), std::string::npos) << exiv2;
            EXPECT_NE(exiv2.find(wallText(originalDate)), std::string::npos) << exiv2;
        }
        if (name == "hostile") {
            EXPECT_NE(exiftool.find("\xF0\x9F\x93\xB7"), std::string::npos) << exiftool;
        }
    }
    // Failed expectations do not end the test, so the folder is removed after them too.
    fs::remove_all(folder);
}

} // namespace
} // namespace quor
