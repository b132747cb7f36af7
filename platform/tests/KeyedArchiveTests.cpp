/*
 * Checks that KeyedArchive turns object graphs into bytes and back, in the keyed-archiver property
 * list form and in a JSON form, and that it reports bad input with the expected KeyedArchiveError
 * reason. Two small archivable classes stand for application objects, and testClasses() maps their
 * archived names to the C++ types for decoding. Some tests read sample files, some round-trip
 * graphs built in memory, and others assemble an "$objects" table by hand or pass raw text, to
 * reach states the encoder would not write. In a hand-built table an object's position is its UID,
 * so the order of the entries matters. Failure cases go through expectFailure, which compares the
 * reason and not the message.
 */
#include "platform/KeyedArchive/KeyedArchive.h"

#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

namespace quor {
namespace {

using Format = KeyedArchiveFormat;
using Reason = KeyedArchiveError::Reason;

// The build must define QUOR_TEST_DATA_DIR as the directory with the sample archives; without it
// this does not compile.
const std::filesystem::path dataDir = QUOR_TEST_DATA_DIR;

// A curve point as Aperture archives them.
class TestPoint : public ArchivedObject {
public:
    TestPoint(double x, double y, bool editable) : x(x), y(y), editable(editable) {}
    // The decoding constructor that a registered class needs. It reads the keys encode() writes,
    // so the two must change together. A key that is absent reads as zero or false, which the
    // missing-key test relies on for "editable".
    explicit TestPoint(KeyedDecoder& coder)
        : x(coder.decodeDouble("x")), y(coder.decodeDouble("y")), editable(coder.decodeBool("editable")) {}
    // The archived name differs from the C++ name and has to equal the string given to
    // add<TestPoint>(), because decoding finds the type by that string.
    std::string archivedClassName() const override { return "DGControlPoint"; }
    void encode(KeyedEncoder& coder) const override {
        coder.encodeDouble("x", x);
        coder.encodeDouble("y", y);
        coder.encodeBool("editable", editable);
    }
    double x, y;
    bool editable;
};

// An object that holds any value, objects included, and a few inline fields.
class TestHolder : public ArchivedObject {
public:
    TestHolder() = default;
    // Members are initialised in the order they are declared, so "content" is decoded before the
    // rest. That makes a self-reference in "content" surface while this constructor is still
    // running. hadContent is not archived: it records whether the key was present, which a null
    // content alone would not tell.
    explicit TestHolder(KeyedDecoder& coder)
        : content(coder.decodeValue("content")), count(coder.decodeInteger("count")),
          offset(coder.decodePoint("offset")), hadContent(coder.containsValue("content")),
          dollar(coder.decodeValue("$weird")) {}
    std::string archivedClassName() const override { return "TestHolder"; }
    // Listed from the class itself up to its root.
    std::vector<std::string> archivedClassHierarchy() const override {
        return {"TestHolder", "TestBase", "NSObject"};
    }
    void encode(KeyedEncoder& coder) const override {
        coder.encode("content", content);
        coder.encodeInteger("count", count);
        coder.encodePoint("offset", offset);
        // The leading dollar sign makes this key resemble the format's own names such as "$class",
        // so a round trip shows that a field with such a name survives in both forms.
        coder.encode("$weird", dollar);
    }
    ArchiveValue content;
    std::int64_t count = 0;
    ArchivedPoint offset;
    bool hadContent = false;
    ArchiveValue dollar;
};

KeyedArchiveClasses testClasses() {
    // Both names must match what archivedClassName() returns. The map is needed for decoding
    // alone; archiving works without it.
    KeyedArchiveClasses classes;
    classes.add<TestPoint>("DGControlPoint").add<TestHolder>("TestHolder");
    return classes;
}

void expectFailure(const std::function<void()>& work, Reason reason) {
    // An exception of another type is not caught here, so it reaches the test framework and fails
    // the test. That is how a stray standard exception from the decoder would show up.
    try {
        work();
        ADD_FAILURE() << "no error";
    } catch (const KeyedArchiveError& error) {
        EXPECT_EQ(error.reason(), reason) << error.what();
    }
}

// A keyed archive written by hand from its "$objects" (UIDs as {"CF$UID": n}) and root UID.
Bytes keyedArchive(PropertyValue::Array objects, std::int64_t root = 1) {
    // Entry n of the objects is what UID n refers to. Slot 0 holds "$null" by convention, so the
    // default root of 1 is the first real object. The root is not checked against the table, which
    // lets a test point it past the end.
    PropertyValue::Dictionary top;
    PropertyValue::Dictionary rootUID;
    rootUID["CF$UID"] = root;
    top["root"] = rootUID;
    PropertyValue::Dictionary archive;
    archive["$version"] = 100000;
    archive["$archiver"] = "NSKeyedArchiver";
    archive["$top"] = top;
    archive["$objects"] = std::move(objects);
    return PropertyList::write(archive, PropertyList::Format::binary);
}

// The property list reader gives UIDs this same one-entry dictionary shape, so the result serves
// both for building archives and for comparing with parsed ones.
PropertyValue uid(std::int64_t n) {
    PropertyValue::Dictionary entries;
    entries["CF$UID"] = n;
    return entries;
}

// The hierarchy is fixed to the class and NSObject, which is enough for the hand-built archives
// here.
PropertyValue classRecord(const char* name) {
    PropertyValue::Dictionary record;
    record["$classname"] = name;
    record["$classes"] = PropertyValue::Array{name, "NSObject"};
    return record;
}

// The references must be uid() values, and classUID is the slot where the caller puts the matching
// class record. Nothing here checks either, so adding an entry to the table means renumbering by
// hand.
PropertyValue arrayObject(PropertyValue::Array references, std::int64_t classUID) {
    PropertyValue::Dictionary object;
    object["NS.objects"] = std::move(references);
    object["$class"] = uid(classUID);
    return object;
}

// No class map is passed, yet the colours below come back as ArchivedColor: that class needs no
// registration, unlike the test classes.
TEST(KeyedArchiveTests, DecodesARealApertureAdjustmentArchive) {
    const ArchiveValue root =
        KeyedArchive::unarchiveFile(dataDir / "aperture-white-balance.archive", Format::keyedArchiver);
    ASSERT_NE(root.dictionary(), nullptr);
    // Collected into a vector so that the order of the keys is compared too, not just which keys
    // exist.
    std::vector<std::string> keys;
    for (const auto& [key, value] : *root.dictionary())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"DGOperationVersionNumber", "inputKeys", "DGOperationClassName",
                                              "DGOperationDisplayName", "enabled", "DGOperationIdentifier"}));
    EXPECT_EQ(root["DGOperationIdentifier"], ArchiveValue("RKWhiteBalanceOperation"));
    EXPECT_EQ(root["enabled"], ArchiveValue(true));

    const ArchiveValue& inputs = root["inputKeys"];
    EXPECT_EQ(inputs.size(), 15u);
    EXPECT_EQ(inputs["inputTemperature"], ArchiveValue(5105.060546875));
    EXPECT_EQ(inputs["inputColorType"], ArchiveValue(2));
    EXPECT_EQ(inputs["inputWaitingForAutoValues"], ArchiveValue(false));
    const auto face = inputs["inputFaceColor"].object<ArchivedColor>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->space, ArchivedColor::Space::calibratedRGB);
    EXPECT_EQ((std::vector<double>{face->red, face->green, face->blue, face->alpha}),
              (std::vector<double>{1, 0, 0, 1}));
    const auto gray = inputs["inputGrayColor"].object<ArchivedColor>();
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(gray->red, 0.0);
    // One nested colour is enough for the whole dictionary to have no plain property list form,
    // while a string on its own has one.
    EXPECT_FALSE(inputs.propertyValue()) << "colours are objects";
    EXPECT_TRUE(root["DGOperationClassName"].propertyValue());
}

TEST(KeyedArchiveTests, DecodesTheArchiveInsideARealApertureVersionFile) {
    // The outer file is an ordinary property list. The archive is a data value inside the first
    // adjustment, so its bytes go to unarchive() directly and no second file is read.
    const PropertyValue version = PropertyList::readFile(dataDir / "Version-0.apversion");
    const ArchiveValue root =
        KeyedArchive::unarchive(version["RKImageAdjustments"][0]["data"].dataValue(), Format::keyedArchiver);
    EXPECT_EQ(root["DGOperationIdentifier"], ArchiveValue("RKRawDecodeOperation"));
    EXPECT_EQ(root["DGOperationDisplayName"], ArchiveValue("RAW Fine Tuning"));
    EXPECT_EQ(root["inputKeys"]["inputBoostAmount"], ArchiveValue(1.0));
    // The value is text that happens to be a digit and has to stay a string.
    EXPECT_EQ(root["inputKeys"]["inputMethodVersion"], ArchiveValue("3"));
}

TEST(KeyedArchiveTests, ObjectGraphsRoundTripInBothFormats) {
    ArchiveValue::Dictionary parameters;
    parameters["curve"] = ArchiveValue::Array{std::make_shared<TestPoint>(0.25, 0.75, false),
                                              std::make_shared<TestPoint>(1, 1, true)};
    parameters["name"] = "Grüße";
    parameters["$class"] = "a key that looks like the format's"; // escaped on the way
    parameters["when"] = Date::sinceReferenceDate(123.5);
    parameters["bytes"] = Bytes{0, 255};
    // JSON has no literal for NaN, so the value needs a special spelling there. The comparison
    // further down passes only because ArchiveValue equality treats two NaNs as equal, which plain
    // doubles would not.
    parameters["nan"] = std::numeric_limits<double>::quiet_NaN();
    // The magnitude 2^63 is one more than the largest int64, so a parser that read the digits
    // first and negated afterwards would overflow.
    parameters["big"] = std::numeric_limits<std::int64_t>::min();
    // A null entry must keep its key: "nothing" is expected in the list of decoded keys.
    parameters["nothing"] = ArchiveValue();
    parameters["colour"] =
        std::make_shared<ArchivedColor>(ArchivedColor::Space::deviceWhite, 0.5, 0.5, 0.5, 0.25);
    auto holder = std::make_shared<TestHolder>();
    holder->content = parameters;
    holder->count = -42;
    holder->offset = {-1.5, 2e-3};
    holder->dollar = "dollar";

    for (const Format format : {Format::keyedArchiver, Format::json}) {
        SCOPED_TRACE(format == Format::json ? "json" : "keyed");
        const Bytes archive = KeyedArchive::archive(holder, format);
        const ArchiveValue root = KeyedArchive::unarchive(archive, format, testClasses());
        const auto decoded = root.object<TestHolder>();
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->count, -42);
        // 0.002 has no exact binary form, so this equality holds only if the archive keeps enough
        // precision to give back the identical double.
        EXPECT_EQ(decoded->offset, (ArchivedPoint{-1.5, 2e-3}));
        EXPECT_TRUE(decoded->hadContent);
        EXPECT_EQ(decoded->dollar, ArchiveValue("dollar"));
        const ArchiveValue& content = decoded->content;
        std::vector<std::string> keys;
        for (const auto& [key, value] : *content.dictionary())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"curve", "name", "$class", "when", "bytes", "nan", "big",
                                                  "nothing", "colour"}));
        const auto point = content["curve"][0].object<TestPoint>();
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->x, 0.25);
        EXPECT_EQ(point->y, 0.75);
        EXPECT_FALSE(point->editable);
        EXPECT_TRUE(content["curve"][1].object<TestPoint>()->editable);
        EXPECT_EQ(content["name"], ArchiveValue("Grüße"));
        EXPECT_EQ(content["$class"], parameters["$class"]);
        EXPECT_EQ(content["when"], ArchiveValue(Date::sinceReferenceDate(123.5)));
        EXPECT_EQ(content["bytes"], ArchiveValue(Bytes{0, 255}));
        EXPECT_EQ(content["nan"], parameters["nan"]);
        EXPECT_EQ(content["big"], parameters["big"]);
        EXPECT_TRUE(content["nothing"].isNull());
        const auto colour = content["colour"].object<ArchivedColor>();
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->space, ArchivedColor::Space::deviceWhite);
        EXPECT_EQ(colour->blue, 0.5);
        EXPECT_EQ(colour->alpha, 0.25);
        // Byte equality needs key order, sharing and numbering to come out the same for the
        // decoded graph as for the original one.
        EXPECT_EQ(KeyedArchive::archive(root, format), archive) << "archiving is reproducible";
    }
}

TEST(KeyedArchiveTests, KeyedArchivesHaveTheArchiverStructure) {
    // The same point is put in the array twice, and so is the string "a", to show what sharing
    // looks like in the raw table.
    auto point = std::make_shared<TestPoint>(0.5, 0.5, true);
    const Bytes archive =
        KeyedArchive::archive(ArchiveValue::Array{point, point, "a", "a"}, Format::keyedArchiver);
    const PropertyValue plist = PropertyList::read(archive);
    EXPECT_EQ(PropertyList::formatOf(archive), PropertyList::Format::binary);
    EXPECT_EQ(plist["$archiver"], PropertyValue("NSKeyedArchiver"));
    EXPECT_EQ(plist["$version"], PropertyValue(100000));
    EXPECT_EQ(plist["$top"]["root"], uid(1));
    const PropertyValue& objects = plist["$objects"];
    EXPECT_EQ(objects[0], PropertyValue("$null"));
    const PropertyValue& array = objects[1];
    // Classes are reached in two steps: the object's "$class" gives a UID, and that number indexes
    // "$objects" to find the class record.
    EXPECT_EQ(objects[array["$class"]["CF$UID"].intValue()]["$classname"], PropertyValue("NSArray"));
    // The shared object and the equal strings are archived once.
    EXPECT_EQ(array["NS.objects"][0], array["NS.objects"][1]);
    // Both sides are UIDs, not the strings themselves, so equality means the same slot in the
    // table.
    EXPECT_EQ(array["NS.objects"][2], array["NS.objects"][3]);
    const PropertyValue& stored = objects[array["NS.objects"][0]["CF$UID"].intValue()];
    EXPECT_EQ(stored["x"], PropertyValue(0.5));
    EXPECT_EQ(stored["editable"], PropertyValue(true));
    EXPECT_EQ(objects[stored["$class"]["CF$UID"].intValue()]["$classes"],
              PropertyValue(PropertyValue::Array{"DGControlPoint", "NSObject"}));

    // Decoding keeps the sharing.
    const ArchiveValue decoded = KeyedArchive::unarchive(archive, Format::keyedArchiver, testClasses());
    // Compares object identity, so two separate points with equal fields would fail.
    EXPECT_EQ(decoded[0].object(), decoded[1].object());
}

TEST(KeyedArchiveTests, MissingKeysDecodeAsZeroAndWrongKindsFail) {
    // A point archived without "editable", and holders with fields of the wrong kind.
    PropertyValue::Dictionary point;
    point["x"] = 0.25;
    point["y"] = 1; // an integer reads as a double
    // The table below has "$null" in slot 0, the point in slot 1 and its class record in slot 2.
    point["$class"] = uid(2);
    const ArchiveValue decoded = KeyedArchive::unarchive(
        keyedArchive({"$null", point, classRecord("DGControlPoint")}), Format::keyedArchiver, testClasses());
    EXPECT_EQ(decoded.object<TestPoint>()->y, 1.0);
    EXPECT_FALSE(decoded.object<TestPoint>()->editable);

    // Builds a holder that has one chosen key, leaving its other fields absent. The holder sits in
    // slot 1 and its class in slot 2.
    const auto holderWith = [](const char* key, PropertyValue value) {
        PropertyValue::Dictionary holder;
        holder[key] = std::move(value);
        holder["$class"] = uid(2);
        return keyedArchive({"$null", holder, classRecord("TestHolder")});
    };
    // A key the class does not ask for is ignored, so this holder decodes with all its fields at
    // their defaults.
    const auto empty = KeyedArchive::unarchive(holderWith("other", 1), Format::keyedArchiver, testClasses());
    EXPECT_EQ(empty.object<TestHolder>()->count, 0);
    EXPECT_EQ(empty.object<TestHolder>()->offset, ArchivedPoint{});
    EXPECT_FALSE(empty.object<TestHolder>()->hadContent);
    // Text is the right kind for a point, so unreadable text gives the zero point without an
    // error. A number in its place is the wrong kind and fails, as the last case of this test
    // shows.
    const auto garbled =
        KeyedArchive::unarchive(holderWith("offset", "not a point"), Format::keyedArchiver, testClasses());
    EXPECT_EQ(garbled.object<TestHolder>()->offset, ArchivedPoint{});
    // The fraction is dropped: 2.9 gives 2, where rounding would give 3.
    const auto truncated =
        KeyedArchive::unarchive(holderWith("count", 2.9), Format::keyedArchiver, testClasses());
    EXPECT_EQ(truncated.object<TestHolder>()->count, 2);

    // Digits in a string are not converted to a number.
    expectFailure(
        [&] { KeyedArchive::unarchive(holderWith("count", "12"), Format::keyedArchiver, testClasses()); },
        Reason::typeMismatch);
    // 1e30 is far above the int64 maximum of about 9.2e18. Converting such a double is undefined
    // in C++, so the range has to be tested before the cast.
    expectFailure(
        [&] { KeyedArchive::unarchive(holderWith("count", 1e30), Format::keyedArchiver, testClasses()); },
        Reason::typeMismatch);
    expectFailure(
        [&] { KeyedArchive::unarchive(holderWith("offset", 5), Format::keyedArchiver, testClasses()); },
        Reason::typeMismatch);
}

TEST(KeyedArchiveTests, OnlyAllowedClassesAreMade) {
    const Bytes keyed =
        KeyedArchive::archive(std::make_shared<TestPoint>(1, 2, false), Format::keyedArchiver);
    const Bytes json = KeyedArchive::archive(std::make_shared<TestPoint>(1, 2, false), Format::json);
    expectFailure([&] { KeyedArchive::unarchive(keyed, Format::keyedArchiver); }, Reason::unknownClass);
    expectFailure([&] { KeyedArchive::unarchive(json, Format::json); }, Reason::unknownClass);
    // A map that lacks the needed name is refused just like no map at all.
    KeyedArchiveClasses other;
    other.add<TestHolder>("TestHolder");
    expectFailure([&] { KeyedArchive::unarchive(keyed, Format::keyedArchiver, other); },
                  Reason::unknownClass);
}

TEST(KeyedArchiveTests, CyclesAreRefusedBothWays) {
    // An NSArray whose only element is itself.
    expectFailure(
        [] {
            // Slot 1 is the array and its one reference is UID 1, so resolving the element asks
            // for an array that is still being built.
            KeyedArchive::unarchive(keyedArchive({"$null", arrayObject({uid(1)}, 2), classRecord("NSArray")}),
                                    Format::keyedArchiver);
        },
        Reason::cycle);
    // A holder that holds itself.
    PropertyValue::Dictionary holder;
    // Here the loop runs through a decoding constructor: TestHolder asks for "content", which is
    // slot 1, the holder under construction.
    holder["content"] = uid(1);
    holder["$class"] = uid(2);
    expectFailure(
        [&] {
            KeyedArchive::unarchive(keyedArchive({"$null", holder, classRecord("TestHolder")}),
                                    Format::keyedArchiver, testClasses());
        },
        Reason::cycle);

    auto looping = std::make_shared<TestHolder>();
    // The loop passes through a plain array, so the encoder has to notice the holder again below a
    // container. On this side the reason is notEncodable, since cycle is what decoding reports.
    looping->content = ArchiveValue::Array{looping};
    for (const Format format : {Format::keyedArchiver, Format::json})
        expectFailure([&] { KeyedArchive::archive(looping, format); }, Reason::notEncodable);
    looping->content = ArchiveValue(); // breaks the reference cycle so the holder is freed
}

TEST(KeyedArchiveTests, SharedValuesThatExpandTooFarAreRefused) {
    // Each array holds the next one twice: 40 levels would make 2^40 values.
    PropertyValue::Array objects{"$null"};
    const std::int64_t levels = 40;
    // Slot 0 is "$null", slots 1 to 40 are the arrays, slot 41 is the leaf and slot 42 the class
    // record, hence levels + 2. The array in slot 40 refers to slot 41, so the chain ends at the
    // leaf.
    const std::int64_t classUID = levels + 2;
    for (std::int64_t i = 1; i <= levels; ++i)
        objects.push_back(arrayObject({uid(i + 1), uid(i + 1)}, classUID));
    objects.push_back("leaf");
    objects.push_back(classRecord("NSArray"));
    // The bound is generous on purpose: it tells a refusal made partway from an attempt to build
    // about 1.1 trillion values.
    const auto start = std::chrono::steady_clock::now();
    expectFailure([&] { KeyedArchive::unarchive(keyedArchive(objects), Format::keyedArchiver); },
                  Reason::limitExceeded);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    // Shared values within the allowance are copied faithfully.
    const ArchiveValue small =
        KeyedArchive::unarchive(keyedArchive(objects, levels - 2), Format::keyedArchiver);
    // Starting at slot 38 leaves the arrays 38, 39 and 40, so three indexes reach one of 2^3 = 8
    // leaves.
    EXPECT_EQ(small[1][0][1], ArchiveValue("leaf"));
}

// A chain of holders, each holding the next one twice: 16 levels unfold into 2^16 holders (and 60 into
// 2^60).
// Re-archived in either form, each holder is written once and the sharing comes back.
TEST(KeyedArchiveTests, SharedObjectsAreWrittenOnceInBothFormats) {
    constexpr int levels = 16;
    auto leaf = std::make_shared<TestHolder>();
    leaf->count = levels;
    // The chain is built from the bottom up. The leaf has count 16, the first pass wraps it in a
    // holder with count 15, and the last pass makes the top with count 0, so a holder's count
    // equals its distance from the top.
    std::shared_ptr<TestHolder> top = leaf;
    for (int i = levels - 1; i >= 0; --i) {
        auto holder = std::make_shared<TestHolder>();
        holder->count = i;
        holder->content = ArchiveValue::Array{top, top};
        top = holder;
    }
    const auto start = std::chrono::steady_clock::now();
    const Bytes keyed = KeyedArchive::archive(top, Format::keyedArchiver);
    for (const Format format : {Format::keyedArchiver, Format::json}) {
        SCOPED_TRACE(format == Format::json ? "json" : "keyed");
        // From the keyed archive another application would have written, then in this form.
        const ArchiveValue decoded = KeyedArchive::unarchive(keyed, Format::keyedArchiver, testClasses());
        const Bytes again = KeyedArchive::archive(decoded, format);
        // The limit is 65536 bytes. Written out in full, the lowest level alone would have 2^16 =
        // 65536 holders, so even one byte for each would reach it.
        EXPECT_LT(again.size(), 64u * 1024) << "every shared object written once";
        const ArchiveValue back = KeyedArchive::unarchive(again, format, testClasses());
        auto holder = back.object<TestHolder>();
        // Following the first element is enough, because both elements have just been shown to be
        // the same object. The loop checks counts 0 to 15 and leaves the holder variable on the
        // leaf.
        for (int i = 0; i < levels; ++i) {
            ASSERT_NE(holder, nullptr) << i;
            EXPECT_EQ(holder->count, i);
            ASSERT_EQ(holder->content.size(), 2u);
            EXPECT_EQ(holder->content[0], holder->content[1]) << "the same object, not a copy";
            holder = holder->content[0].object<TestHolder>();
        }
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->count, levels);
        EXPECT_EQ(KeyedArchive::archive(back, format), again) << "archiving is reproducible";
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Takes the chain apart from the top, so holders are released one at a time and not through
    // nested destructors. The next holder must be fetched before the content is cleared, or the
    // link to it would be lost. The leaf's content is null, so indexing it yields no object and
    // ends the loop.
    for (auto holder = top; holder;) {
        auto next = holder->content[0].object<TestHolder>();
        holder->content = ArchiveValue();
        holder = next;
    }
}

// References of the JSON form are checked like the keyed archiver's UIDs.
TEST(KeyedArchiveTests, DamagedJSONReferencesFailCleanly) {
    // An "$id" has to be a positive integer used once, and a "$ref" has to name an existing one.
    // The self-reference is reported as cycle and not as malformed, because its id does exist but
    // belongs to an object that is still being decoded.
    const std::vector<std::pair<std::string, Reason>> cases = {
        {R"({"$ref":1})", Reason::malformed},
        {R"([{"$class":"TestHolder","$id":1},{"$class":"TestHolder","$id":1}])", Reason::malformed},
        {R"({"$class":"TestHolder","$id":"one"})", Reason::malformed},
        {R"({"$class":"TestHolder","$id":0})", Reason::malformed},
        {R"({"$class":"TestHolder","$id":1,"content":{"$ref":1}})", Reason::cycle},
        {R"({"$class":"TestHolder","content":{"$ref":"x"}})", Reason::malformed},
    };
    for (const auto& c : cases) {
        const std::string& text = c.first;
        SCOPED_TRACE(text);
        expectFailure(
            [&] { KeyedArchive::unarchive(Bytes(text.begin(), text.end()), Format::json, testClasses()); },
            c.second);
    }
    // A reference may come before the place the object is written in full.
    const std::string forward =
        R"({"$class":"TestHolder","content":[{"$ref":7},{"$class":"TestHolder","$id":7,"count":3}]})";
    const ArchiveValue value =
        KeyedArchive::unarchive(Bytes(forward.begin(), forward.end()), Format::json, testClasses());
    // The first element has to resolve to the object that the second one defines, so the two
    // compare equal and the count of 3 is visible through the reference.
    const auto holder = value.object<TestHolder>();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->content[0], holder->content[1]);
    EXPECT_EQ(holder->content[0].object<TestHolder>()->count, 3);
}

TEST(KeyedArchiveTests, LimitsOfSizeAndDepthHold) {
    // Forty nested arrays fit the default limits but not a maxDepth of 20, so the same bytes are
    // accepted once and then refused.
    ArchiveValue deep = "leaf";
    for (int i = 0; i < 40; ++i)
        deep = ArchiveValue::Array{deep};
    KeyedArchiveLimits limits;
    limits.maxDepth = 20;
    for (const Format format : {Format::keyedArchiver, Format::json}) {
        const Bytes archive = KeyedArchive::archive(deep, format);
        EXPECT_EQ(KeyedArchive::unarchive(archive, format), deep);
        expectFailure([&] { KeyedArchive::unarchive(archive, format, {}, limits); }, Reason::limitExceeded);
        KeyedArchiveLimits small;
        // One byte less than the archive needs, with the depth limit left at its default, so size
        // is the one thing that can trip.
        small.maxSize = archive.size() - 1;
        expectFailure([&] { KeyedArchive::unarchive(archive, format, {}, small); }, Reason::limitExceeded);
    }
    // Far deeper JSON than the limit is stopped while parsing.
    const std::string brackets(1000000, '[');
    // The text closes none of its brackets, so it is malformed as well. Getting limitExceeded
    // shows that the depth check acts before the parser reaches the end of the text.
    expectFailure([&] { KeyedArchive::unarchive(Bytes(brackets.begin(), brackets.end()), Format::json); },
                  Reason::limitExceeded);
    // Archiving has a depth bound of its own, although no limits are passed to it: 40 levels were
    // written above, 300 are refused.
    ArchiveValue tooDeep = 1;
    for (int i = 0; i < 300; ++i)
        tooDeep = ArchiveValue::Array{tooDeep};
    expectFailure([&] { KeyedArchive::archive(tooDeep, Format::json); }, Reason::notEncodable);
    expectFailure([&] { KeyedArchive::unarchiveFile(dataDir / "missing.archive", Format::json); },
                  Reason::unreadable);
}

TEST(KeyedArchiveTests, DamagedArchivesFailCleanly) {
    // Returns a callable for expectFailure, so nothing is decoded until it runs inside the try
    // block. It keeps just the pointer, so the text must outlive it, as string literals do, and
    // must not contain a zero byte.
    const auto keyed = [](const char* text) {
        return [text] {
            KeyedArchive::unarchive(std::span(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)),
                                    Format::keyedArchiver);
        };
    };
    expectFailure(keyed("not a plist"), Reason::malformed);
    expectFailure(keyed("<plist><dict><key>$archiver</key><string>Other</string></dict></plist>"),
                  Reason::malformed);
    expectFailure(
        [] {
            // The table has slots 0 and 1, so a root of 5 points past its end.
            KeyedArchive::unarchive(keyedArchive({"$null", "x"}, 5), Format::keyedArchiver);
        },
        Reason::malformed);
    expectFailure(
        [] {
            // A dictionary in the table without "$class" does not say what it is.
            KeyedArchive::unarchive(keyedArchive({"$null", PropertyValue::Dictionary{{"a", 1}}}),
                                    Format::keyedArchiver);
        },
        Reason::malformed);
    PropertyValue::Dictionary badDictionary;
    // UID 3 is the valid string "k", so the fault being tested is one key against no values.
    badDictionary["NS.keys"] = PropertyValue::Array{uid(3)};
    badDictionary["NS.objects"] = PropertyValue::Array{};
    badDictionary["$class"] = uid(2);
    expectFailure(
        [&] {
            KeyedArchive::unarchive(keyedArchive({"$null", badDictionary, classRecord("NSDictionary"), "k"}),
                                    Format::keyedArchiver);
        },
        Reason::malformed);
    // The counts now agree, with the value in slot 3 and the key in slot 4. That key is the number
    // 7, and since keys must be strings the reason becomes typeMismatch.
    badDictionary["NS.objects"] = PropertyValue::Array{uid(3)};
    badDictionary["NS.keys"] = PropertyValue::Array{uid(4)};
    expectFailure(
        [&] {
            KeyedArchive::unarchive(
                keyedArchive({"$null", badDictionary, classRecord("NSDictionary"), "v", 7}),
                Format::keyedArchiver);
        },
        Reason::typeMismatch);

    const auto json = [](const char* text) {
        return [text] {
            KeyedArchive::unarchive(std::span(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)),
                                    Format::json);
        };
    };
    expectFailure(json("{"), Reason::malformed);
    expectFailure(json("{\"$data\": \"!!\"}"), Reason::malformed);
    expectFailure(json("{\"$real\": \"huge\"}"), Reason::malformed);
    // Names with a leading dollar sign belong to the format, so an unknown one is an error and not
    // an ordinary key. This is why the round-trip test needs its "$class" key escaped.
    expectFailure(json("{\"$unknown\": 1, \"b\": 2}"), Reason::malformed);
    expectFailure(json("{\"$class\": 5}"), Reason::malformed);
    // The byte C3 opens a two-byte UTF-8 sequence, but the closing quote follows, so the sequence
    // is incomplete.
    expectFailure(json("\"\xC3\""), Reason::malformed);
    // The number is 2^64 - 1, above the int64 maximum of 9223372036854775807. It is read as a
    // double, which rounds it to 2^64, instead of wrapping or failing.
    EXPECT_EQ(KeyedArchive::unarchive(Bytes{'1', '8', '4', '4', '6', '7', '4', '4', '0', '7',
                                            '3', '7', '0', '9', '5', '5', '1', '6', '1', '5'},
                                      Format::json),
              ArchiveValue(18446744073709551615.0));

    // Flipped bytes of a real archive: a value or a KeyedArchiveError, never anything else.
    const Bytes good = KeyedArchive::archive(
        ArchiveValue::Array{std::make_shared<TestPoint>(1, 2, true), ArchiveValue::Dictionary{{"k", "v"}}},
        Format::keyedArchiver);
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = good;
        // The first 8 bytes are the "bplist00" header of a binary property list. Leaving them
        // intact keeps the input recognisable as one, so the damage lands in the tables and
        // objects behind it. Both writes may hit the same byte or store its old value, so a round
        // can still decode normally.
        for (int flips = 0; flips < 2; ++flips)
            damaged[8 + random() % (damaged.size() - 8)] = static_cast<std::uint8_t>(random());
        // The decoded value is ignored because either outcome is acceptable. Any other exception
        // type would leave the test body and fail it.
        try {
            (void)KeyedArchive::unarchive(damaged, Format::keyedArchiver, testClasses());
        } catch (const KeyedArchiveError&) {
        }
    }
}

} // namespace
} // namespace quor
