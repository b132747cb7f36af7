/*
 * Checks that values survive being written and read back as binary and XML property lists, and
 * that bad input ends in a PropertyListError with the expected reason. Most tests build a value or
 * raw bytes, pass them through PropertyList, and compare the result using PropertyValue's own
 * equality; the refusals go through expectFailure, which compares the reason. The fixture for
 * libplist converts through that library as well, so a mistake made alike in our reader and writer
 * would still show. Limits on size, depth and expansion are tested with small inputs that would be
 * costly to process in full.
 */
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

namespace quor {
namespace {

using Format = PropertyList::Format;
using Reason = PropertyListError::Reason;

const std::filesystem::path dataDir = QUOR_TEST_DATA_DIR;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Builds the dictionary form in which a UID appears as a value: one entry, `CF$UID`, holding the
// number. The binary format has a separate object type for it, so the tests compare against this
// form.
PropertyValue uid(std::int64_t n) {
    PropertyValue::Dictionary entries;
    entries["CF$UID"] = n;
    return entries;
}

// One of every kind, nested, with texts and numbers at their edges.
PropertyValue sampleValue() {
    // The keys go in against alphabetical order, and the empty containers have no elements from
    // which a reader could tell an array from a dictionary.
    PropertyValue::Dictionary inner;
    inner["zeta"] = "last key first";
    inner["alpha"] = PropertyValue::Array{};
    inner["empty dict"] = PropertyValue::Dictionary{};

    PropertyValue::Dictionary entries;
    entries["string"] = "Grüße \xF0\x9F\x93\xB7 <&> \"quoted\"";
    entries["empty string"] = "";
    entries["bools"] = PropertyValue::Array{true, false};
    // The numbers sit where a binary integer needs another width: 255 is the last to fit one byte,
    // 256 needs two, 65536 more than two. Negative numbers and both ends of the 64-bit range
    // follow.
    entries["ints"] = PropertyValue::Array{0,
                                           1,
                                           -1,
                                           255,
                                           256,
                                           65536,
                                           std::numeric_limits<std::int64_t>::max(),
                                           std::numeric_limits<std::int64_t>::min()};
    // 5e-324 is the smallest positive double, and 0.1 needs enough digits in XML to come back as
    // the same double. 3.0 must return as a real, because an integer 3 would not compare equal.
    entries["reals"] = PropertyValue::Array{0.0, -0.5, 0.1, 1e300, 5e-324, 3.0};
    entries["dates"] = PropertyValue::Array{Date::sinceReferenceDate(0), Date::since1970(1189987531),
                                            Date::sinceReferenceDate(-63113904000.0),  // 0001-01-01
                                            Date::sinceReferenceDate(252423993599.0)}; // 9999-12-31T23:59:59
    // The parentheses matter: Bytes(100, 0xAB) is a hundred equal bytes, while braces would make
    // two bytes. A hundred is too long for the length to fit in a binary object's first byte,
    // which holds counts up to 14.
    entries["data"] = PropertyValue::Array{Bytes{}, Bytes{0}, Bytes(100, 0xAB)};
    entries["inner"] = inner;
    entries["$dollar"] = 7;
    return entries;
}

// Runs `work` and demands a PropertyListError with this reason. Ending without an error is
// recorded as a failure but does not stop the test; an exception of another type is not caught
// here and reaches GoogleTest, which fails the test.
void expectFailure(const std::function<void()>& work, Reason reason) {
    try {
        work();
        ADD_FAILURE() << "no error";
    } catch (const PropertyListError& error) {
        EXPECT_EQ(error.reason(), reason) << error.what();
    }
}

TEST(PropertyListTests, EveryKindRoundTripsInBothFormatsKeepingKeyOrder) {
    const PropertyValue value = sampleValue();
    for (const Format format : {Format::binary, Format::xml}) {
        SCOPED_TRACE(format == Format::binary ? "binary" : "xml");
        const Bytes written = PropertyList::write(value, format);
        EXPECT_EQ(PropertyList::formatOf(written), format);
        const PropertyValue read = PropertyList::read(written);
        // Dictionaries compare equal whatever their order, so this can't notice reordered keys.
        // The key checks below are there for that.
        EXPECT_EQ(read, value);
        std::vector<std::string> keys;
        for (const auto& [key, element] : read.dictionaryValue())
            keys.push_back(key);
        // Sorted by byte value, the keys would run from "$dollar" to "string", exactly the other
        // way round, so sorting anywhere on the way fails both checks.
        EXPECT_EQ(keys.front(), "string");
        EXPECT_EQ(keys.back(), "$dollar");
        EXPECT_EQ(PropertyList::write(read, format), written) << "writing is reproducible";
    }
}

TEST(PropertyListTests, NonFiniteRealsAndFractionalDates) {
    PropertyValue::Dictionary entries;
    entries["nan"] = std::numeric_limits<double>::quiet_NaN();
    entries["inf"] = HUGE_VAL;
    entries["-inf"] = -HUGE_VAL;
    // A quarter of a second before the reference date, 2001-01-01T00:00:00Z. Rounding down gives
    // -1, hence 23:59:59 on the day before; cutting off the fraction would give 0 and the wrong
    // day.
    entries["date"] = Date::sinceReferenceDate(-0.25);
    const PropertyValue value(entries);

    // This works with a NaN inside because PropertyValue treats two NaNs as equal, unlike plain
    // doubles.
    EXPECT_EQ(PropertyList::read(PropertyList::write(value, Format::binary)), value);

    const PropertyValue xml = PropertyList::read(PropertyList::write(value, Format::xml));
    EXPECT_TRUE(std::isnan(xml["nan"].realValue()));
    EXPECT_EQ(xml["inf"], PropertyValue(HUGE_VAL));
    EXPECT_EQ(xml["-inf"], PropertyValue(-HUGE_VAL));
    // XML keeps whole seconds, rounding down.
    EXPECT_EQ(xml["date"], PropertyValue(Date::sinceReferenceDate(-1)));
    EXPECT_NE(textOf(PropertyList::write(value, Format::xml)).find("<date>2000-12-31T23:59:59Z</date>"),
              std::string::npos);
}

TEST(PropertyListTests, XMLLayoutIsTheCustomaryOne) {
    // The keys are out of alphabetical order to show that the text follows insertion. The bytes 1,
    // 2, 3 become AQID in Base64, on a line indented like the data tags, and the empty array
    // becomes a single closed tag.
    PropertyValue::Dictionary entries;
    entries["b"] = PropertyValue::Array{1, 2.5, true};
    entries["a"] = Bytes{1, 2, 3};
    entries["e"] = PropertyValue::Array{};
    EXPECT_EQ(textOf(PropertyList::write(entries, Format::xml)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>b</key>\n"
              "\t<array>\n"
              "\t\t<integer>1</integer>\n"
              "\t\t<real>2.5</real>\n"
              "\t\t<true/>\n"
              "\t</array>\n"
              "\t<key>a</key>\n"
              "\t<data>\n"
              "\tAQID\n"
              "\t</data>\n"
              "\t<key>e</key>\n"
              "\t<array/>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST(PropertyListTests, UIDsRoundTripAsTheirDictionaryForm) {
    // 255 still fits one byte, while 70000 needs more than two.
    const PropertyValue value = PropertyValue::Array{uid(0), uid(255), uid(70000)};
    EXPECT_EQ(PropertyList::read(PropertyList::write(value, Format::binary)), value);
    EXPECT_EQ(PropertyList::read(PropertyList::write(value, Format::xml)), value);
}

// libplist is an independent implementation of both formats: what we write, it reads, and the other
// way round (within its 32-bit date range).
class LibplistTests : public ::testing::Test {
protected:
    // Lets libplist serialize `node` and reads the result with PropertyList. The buffer belongs to
    // us and is released with free once copied. The copy takes the length explicitly, because
    // binary output contains zero bytes. The node stays with the caller, who has to free it.
    static PropertyValue readWithUs(plist_t node, Format format) {
        char* out = nullptr;
        std::uint32_t length = 0;
        if (format == Format::binary)
            plist_to_bin(node, &out, &length);
        else
            plist_to_xml(node, &out, &length);
        const std::string text(out, length);
        std::free(out);
        return PropertyList::read(text);
    }
};

TEST_F(LibplistTests, WhatLibplistWritesWeRead) {
    // The dictionary takes ownership of each node set into it, and the array of its items, so the
    // one plist_free on the root at the end releases the whole tree.
    plist_t root = plist_new_dict();
    // The cast turns -5 into 18446744073709551611, the same 64 bits; the reader is expected to
    // give -5 again.
    plist_dict_set_item(root, "negative", plist_new_uint(static_cast<std::uint64_t>(-5)));
    plist_dict_set_item(root, "real", plist_new_real(0.1));
    plist_dict_set_item(root, "text", plist_new_string("Fotos \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"));
    plist_dict_set_item(root, "ascii", plist_new_string("plain"));
    plist_dict_set_item(root, "flag", plist_new_bool(1));
    plist_dict_set_item(root, "uid", plist_new_uid(42));
    plist_dict_set_item(root, "date", plist_new_date(1000000, 0));
    const char bytes[] = {0, 1, 2};
    plist_dict_set_item(root, "data", plist_new_data(bytes, 3));
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("plain")); // shared with "ascii" in the binary form
    plist_dict_set_item(root, "array", array);

    for (const Format format : {Format::binary, Format::xml}) {
        SCOPED_TRACE(format == Format::binary ? "binary" : "xml");
        const PropertyValue value = readWithUs(root, format);
        EXPECT_EQ(value["negative"], PropertyValue(-5));
        EXPECT_EQ(value["real"], PropertyValue(0.1));
        EXPECT_EQ(value["text"], PropertyValue("Fotos été €"));
        EXPECT_EQ(value["flag"], PropertyValue(true));
        EXPECT_EQ(value["date"], PropertyValue(Date::sinceReferenceDate(1000000)));
        EXPECT_EQ(value["data"], PropertyValue(Bytes{0, 1, 2}));
        EXPECT_EQ(value["array"], PropertyValue(PropertyValue::Array{"plain"}));
        if (format == Format::binary) {
            EXPECT_EQ(value["uid"], uid(42));
        }
    }
    plist_free(root);
}

TEST_F(LibplistTests, WhatWeWriteLibplistReads) {
    PropertyValue::Dictionary entries;
    entries["text"] = "Grüße \xF0\x9F\x93\xB7";
    entries["int"] = -123456789012;
    entries["real"] = 2.5;
    entries["list"] = PropertyValue::Array{true, Date::sinceReferenceDate(86400), Bytes{9, 8}};
    const PropertyValue value(entries);

    // Each half crosses the formats: our binary goes into libplist and comes back as XML, then our
    // XML comes back as binary. The value must survive both, so its date has whole seconds.
    const Bytes binary = PropertyList::write(value, Format::binary);
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(binary.data()), static_cast<std::uint32_t>(binary.size()),
                   &node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(readWithUs(node, Format::xml), value);
    plist_free(node);

    const Bytes xml = PropertyList::write(value, Format::xml);
    // Reset after the free, so that the assertion below tells whether this second parse succeeded
    // and not whether the first one had.
    node = nullptr;
    plist_from_xml(reinterpret_cast<const char*>(xml.data()), static_cast<std::uint32_t>(xml.size()), &node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(readWithUs(node, Format::binary), value);
    plist_free(node);
}

// A binary plist of `levels` arrays, each holding the next one twice: tiny, but a reader that copies
// shared objects would produce 2^levels values.
Bytes doublingBinaryPlist(int levels) {
    // With one level, the array object takes bytes 8 to 10 (A2 01 01), the integer 1 bytes 11 and
    // 12, and the offset table starts at 13 with 00 08 00 0B. Object i refers to object i + 1
    // twice, and the last object is the integer. References are one byte and offsets two, so
    // `levels` must stay at 255 or below.
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(out.size());
        out += '\xA2';
        out += static_cast<char>(i + 1);
        out += static_cast<char>(i + 1);
    }
    offsets.push_back(out.size());
    out += "\x10\x01";
    const std::size_t table = out.size();
    for (const std::size_t offset : offsets) {
        out += static_cast<char>(offset >> 8);
        out += static_cast<char>(offset & 0xFF);
    }
    // The trailer takes 32 bytes: six zeros, the two sizes, then three big-endian 64-bit numbers
    // for the object count, the top object's index and the table's position.
    out.append(6, '\0');
    out += '\x02'; // offset size
    out += '\x01'; // reference size
    const auto append64 = [&](std::uint64_t n) {
        for (int shift = 56; shift >= 0; shift -= 8)
            out += static_cast<char>((n >> shift) & 0xFF);
    };
    append64(offsets.size());
    append64(0);
    append64(table);
    return bytesOf(out);
}

TEST(PropertyListTests, BinaryPlistsThatExpandTooFarOrContainThemselvesAreRefused) {
    const auto start = std::chrono::steady_clock::now();
    // Forty levels stand for 2^40 values in under 300 bytes. The generous time bound catches a
    // reader that finds the limit only after expanding much of them.
    expectFailure([] { PropertyList::read(doublingBinaryPlist(40)); }, Reason::limitExceeded);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // A few doublings stay within the allowance.
    EXPECT_EQ(PropertyList::read(doublingBinaryPlist(3))[0][1], PropertyValue(PropertyValue::Array{1, 1}));

    // An array whose only element is itself.
    Bytes self = doublingBinaryPlist(1);
    self[9] = 0; // both references of object 0 now point at object 0
    self[10] = 0;
    expectFailure([&] { PropertyList::read(self); }, Reason::malformed);
}

TEST(PropertyListTests, NestingDeeperThanTheLimitIsRefused) {
    PropertyValue deep = 1;
    for (int i = 0; i < 20; ++i)
        deep = PropertyValue::Array{deep};
    // The same twenty levels are refused with a limit of ten and accepted with the default limits,
    // so the refusal comes from the limit passed in.
    PropertyListLimits limits;
    limits.maxDepth = 10;
    for (const Format format : {Format::binary, Format::xml}) {
        const Bytes written = PropertyList::write(deep, format);
        expectFailure([&] { PropertyList::read(written, limits); }, Reason::limitExceeded);
        EXPECT_EQ(PropertyList::read(written), deep);
    }
    PropertyValue tooDeep = 1;
    for (int i = 0; i < 600; ++i)
        tooDeep = PropertyValue::Array{tooDeep};
    expectFailure([&] { PropertyList::write(tooDeep, Format::xml); }, Reason::notRepresentable);
    // None of these elements is closed, yet the expected reason is the limit and not malformed
    // input. Depth therefore has to be checked as elements open, which also keeps a recursive
    // reader from exhausting the stack.
    std::string xml;
    for (int i = 0; i < 100000; ++i)
        xml += "<array>";
    expectFailure([&] { PropertyList::read(xml); }, Reason::limitExceeded);
}

TEST(PropertyListTests, InputLargerThanTheLimitIsRefusedBeforeParsing) {
    const Bytes written = PropertyList::write(sampleValue(), Format::binary);
    PropertyListLimits limits;
    // One byte less than the input, the tightest limit that must still refuse it.
    limits.maxSize = written.size() - 1;
    expectFailure([&] { PropertyList::read(written, limits); }, Reason::limitExceeded);

    const auto path = std::filesystem::temp_directory_path() / "quor-plist-limit-test.plist";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // readFile opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    expectFailure([&] { PropertyList::readFile(path, limits); }, Reason::limitExceeded);
    EXPECT_EQ(PropertyList::readFile(path), sampleValue());
    std::filesystem::remove(path);
    expectFailure([&] { PropertyList::readFile(path); }, Reason::unreadable);
    expectFailure([&] { PropertyList::readFile(path.parent_path()); }, Reason::unreadable);
}

TEST(PropertyListTests, DamagedBinaryPlistsFailCleanly) {
    const Bytes good = PropertyList::write(sampleValue(), Format::binary);
    // Every truncation loses the trailer.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_THROW(PropertyList::read(std::span(good.data(), length)), PropertyListError) << length;
    // Flipped bytes anywhere: either a value or a PropertyListError, never anything else.
    std::mt19937 random(1234);
    // The fixed seed repeats the same damage on each run. Bytes 0 to 7 are spared so that the
    // input is still recognized as binary and the damage reaches the objects, the offset table or
    // the trailer. An exception of another type would leave the loop and fail the test.
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = good;
        for (int flips = 0; flips < 3; ++flips)
            damaged[8 + random() % (damaged.size() - 8)] = static_cast<std::uint8_t>(random());
        try {
            (void)PropertyList::read(damaged);
        } catch (const PropertyListError&) {
        }
    }
    expectFailure(
        [] {
            // The length is given because the literal contains zeros; without it, the view would
            // end after the eight header characters.
            PropertyList::read(std::string_view("bplist15\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                                                "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
                                                48));
        },
        Reason::malformed);
}

TEST(PropertyListTests, XMLDetailsAreRead) {
    // Covers a byte order mark, comments around and inside elements, character references, CDATA,
    // spaces around numbers and Base64 split over lines. In CDATA, `&amp;` stays as it is, while
    // outside it becomes `&`. AAEC gives the bytes 0, 1, 2 and Aw== the byte 3.
    const PropertyValue value = PropertyList::read(std::string_view(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- a comment -->\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict>\n"
        "  <key>text</key><string>a &lt;b&gt; &amp; &#233;&#x1F4F7; <![CDATA[<raw>&amp;]]><!-- x "
        "-->end</string>\n"
        "  <key>hex</key><integer> 0x1F </integer>\n"
        "  <key>negative</key><integer>-9223372036854775808</integer>\n"
        "  <key>huge</key><integer>18446744073709551615</integer>\n"
        "  "
        "<key>reals</key><array><real>+infinity</real><real>-Infinity</real><real>1e400</real><real>.5</real>"
        "<real>-1e-400</real></array>\n"
        "  <key>dup</key><integer>1</integer>\n"
        "  <key>empty</key><string/>\n"
        "  <key>bools</key><array><true/><false></false></array>\n"
        "  <key>data</key><data>\n\tAAEC\n\tAw==\n</data>\n"
        "  <key>date</key><date>2007-09-17T00:05:31Z</date>\n"
        "  <key>dup</key><integer>2</integer>\n"
        "</dict></plist>\n"));
    EXPECT_EQ(value["text"], PropertyValue("a <b> & \xC3\xA9\xF0\x9F\x93\xB7 <raw>&amp;end"));
    EXPECT_EQ(value["hex"], PropertyValue(31));
    EXPECT_EQ(value["negative"], PropertyValue(std::numeric_limits<std::int64_t>::min()));
    // 2^64 - 1 is beyond a signed 64-bit integer, so it is read as a real and rounded to the
    // nearest double, 2^64.
    EXPECT_EQ(value["huge"], PropertyValue(18446744073709551615.0));
    // 1e400 is too large for a double and becomes infinity; -1e-400 is too small and becomes
    // negative zero.
    EXPECT_EQ(value["reals"], PropertyValue(PropertyValue::Array{HUGE_VAL, -HUGE_VAL, HUGE_VAL, 0.5, -0.0}));
    EXPECT_EQ(value["empty"], PropertyValue(""));
    EXPECT_EQ(value["bools"], PropertyValue(PropertyValue::Array{true, false}));
    EXPECT_EQ(value["data"], PropertyValue(Bytes{0, 1, 2, 3}));
    EXPECT_EQ(value["date"], PropertyValue(Date::since1970(1189987531)));
    // The last duplicate wins and keeps the first one's place.
    EXPECT_EQ(value["dup"], PropertyValue(2));
    // Index 5 is the place after text, hex, negative, huge and reals, where "dup" first appeared.
    EXPECT_EQ(std::next(value.dictionaryValue().begin(), 5)->first, "dup");
    // A document without the plist element is read too.
    EXPECT_EQ(PropertyList::read(std::string_view("<string>x</string>")), PropertyValue("x"));
}

TEST(PropertyListTests, DamagedXMLIsRefusedWithAClearError) {
    // Each text breaks one rule, such as a key without a value, mismatched tags, two top-level
    // values or text after the end. The integers lie one outside what can be read: -2^63 - 1 and
    // 2^64, whereas 2^64 - 1 is still accepted as a real.
    const char* documents[] = {
        "",
        "not xml",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>a</string></dict></plist>",
        "<plist><array><string>a</array></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><integer></integer></plist>",
        "<plist><integer>-9223372036854775809</integer></plist>",
        "<plist><integer>18446744073709551616</integer></plist>",
        "<plist><real>one</real></plist>",
        "<plist><date>2007-13-17T00:05:31Z</date></plist>",
        "<plist><date>2007-09-17 00:05:31</date></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>&#0;</string></plist>",
        "<plist><string>unclosed",
        "<plist><set/></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><string>a</string></plist> trailing",
        "<plist></plist>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><true/></plist>",
        "\xFF\xFE<\0p\0",
        // Entities of a document type are never expanded.
        "<!DOCTYPE plist [<!ENTITY boom \"boom\">]><plist><string>&boom;</string></plist>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        expectFailure([&] { PropertyList::read(std::string_view(document)); }, Reason::malformed);
    }
    try {
        PropertyList::read(
            std::string_view("<plist>\n<dict>\n<key>a</key>\n<integer>x</integer>\n</dict></plist>"));
    } catch (const PropertyListError& error) {
        EXPECT_STREQ(error.what(), "The XML property list is damaged at line 4: \"x\" is not an integer");
    }
}

TEST(PropertyListTests, ValuesAPropertyListCannotHoldAreRefused) {
    expectFailure([] { PropertyList::write(PropertyValue(), Format::binary); }, Reason::notRepresentable);
    expectFailure([] { PropertyList::write(PropertyValue::Array{PropertyValue()}, Format::xml); },
                  Reason::notRepresentable);
    // C3 opens a two-byte UTF-8 sequence that never gets its second byte, so the text is invalid
    // in both formats.
    expectFailure([] { PropertyList::write(PropertyValue("bad \xC3"), Format::binary); },
                  Reason::notRepresentable);
    expectFailure([] { PropertyList::write(PropertyValue("bad \xC3"), Format::xml); },
                  Reason::notRepresentable);
    // 1e12 seconds are over 31,000 years, past the four-digit years of the XML form. The binary
    // form stores the seconds as a double and can hold them.
    expectFailure([] { PropertyList::write(PropertyValue(Date::sinceReferenceDate(1e12)), Format::xml); },
                  Reason::notRepresentable);
    EXPECT_NO_THROW(PropertyList::write(PropertyValue(Date::sinceReferenceDate(1e12)), Format::binary));
}

TEST(PropertyListTests, ReadsARealApertureVersionFile) {
    const PropertyValue version = PropertyList::readFile(dataDir / "Version-0.apversion");
    // A missing key would answer null and fail the comparison, so these chained lookups need no
    // checks of their own.
    EXPECT_EQ(version["rotation"], PropertyValue(270));
    EXPECT_EQ(version["imageTimeZoneName"], PropertyValue("America/Vancouver"));
    EXPECT_EQ(version["exifProperties"]["ImageDate"], PropertyValue(Date::since1970(1189987531)));
    EXPECT_EQ(version["exifProperties"]["Model"], PropertyValue("Canon EOS 20D"));
    const PropertyValue& adjustment = version["RKImageAdjustments"][0];
    EXPECT_EQ(adjustment["name"], PropertyValue("RKRawDecodeOperation"));
    // The data entry is itself a complete binary property list, embedded as bytes in the outer
    // one.
    EXPECT_EQ(PropertyList::formatOf(adjustment["data"].dataValue()), Format::binary);
    // Written again and read back, nothing changes (XML would keep whole seconds only).
    EXPECT_EQ(PropertyList::read(PropertyList::write(version, Format::binary)), version);
}

} // namespace
} // namespace quor
