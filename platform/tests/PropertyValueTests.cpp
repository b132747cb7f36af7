/*
 * Pins down how a PropertyValue picks its kind, compares, converts and answers lookups. Three
 * strengths of access are kept apart: the exact accessors throw on another kind, the as-casts give
 * an empty optional unless the conversion loses nothing, and the lenient ones round, cut off or
 * parse. Equality is strict about kind but ignores the order of dictionary keys, which tests
 * elsewhere rely on when they compare whole trees.
 */
#include "platform/PropertyValue/PropertyValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quor {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

TEST(PropertyValueTests, ConstructorsChooseTheKindAndExactAccessorsRefuseOthers) {
    EXPECT_TRUE(PropertyValue("text").isString()); // not a bool, as a bare pointer would be
    // Small integer types widen to the one integer kind, and a float becomes a real.
    EXPECT_TRUE(PropertyValue(std::uint8_t{7}).isInt());
    EXPECT_TRUE(PropertyValue(2.5f).isReal());
    // 2^63 is one more than the largest signed 64-bit integer, so it turns into a real instead of
    // wrapping to a negative number. The line below is the last value that stays an integer.
    EXPECT_EQ(PropertyValue(std::uint64_t{1} << 63), PropertyValue(9223372036854775808.0));
    EXPECT_EQ(PropertyValue(std::uint64_t{int64Max}).intValue(), int64Max);

    EXPECT_THROW((void)PropertyValue(1).stringValue(), PropertyValueError);
    // The text "1" could be parsed, but the exact accessor goes by kind and refuses it.
    EXPECT_THROW((void)PropertyValue("1").intValue(), PropertyValueError);
    EXPECT_THROW((void)PropertyValue().arrayValue(), PropertyValueError);
}

TEST(PropertyValueTests, DictionariesKeepInsertionOrderAndCompareRegardlessOfIt) {
    PropertyValue::Dictionary first;
    first["zebra"] = 1;
    first["apple"] = 2;
    first["mango"] = 3;
    first["apple"] = 4; // replacing keeps the place
    std::vector<std::string> keys;
    for (const auto& [key, value] : first)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"zebra", "apple", "mango"}));

    PropertyValue::Dictionary second;
    second["mango"] = 3;
    second["apple"] = 4;
    second["zebra"] = 1;
    EXPECT_EQ(PropertyValue(first), PropertyValue(second));
    // The same number as a real is enough to make the dictionaries differ, so strictness about
    // kind reaches into the elements.
    second["zebra"] = 1.0;
    EXPECT_NE(PropertyValue(first), PropertyValue(second));
}

TEST(PropertyValueTests, EqualityIsExactInKind) {
    EXPECT_NE(PropertyValue(1), PropertyValue(1.0));
    EXPECT_NE(PropertyValue(1), PropertyValue(true));
    EXPECT_NE(PropertyValue("1"), PropertyValue(1));
    // Unlike doubles, where NaN differs from itself. Without this, a value containing a NaN could
    // not equal its own copy; dates follow the same rule.
    EXPECT_EQ(PropertyValue(nan), PropertyValue(nan));
    EXPECT_EQ(PropertyValue(Date::sinceReferenceDate(nan)), PropertyValue(Date::sinceReferenceDate(nan)));
    EXPECT_NE(PropertyValue(Date::sinceReferenceDate(1)), PropertyValue(1.0));
    EXPECT_EQ(PropertyValue(), PropertyValue(nullptr));
}

TEST(PropertyValueTests, CheckedCastsSucceedOnlyWhenExact) {
    struct Case {
        PropertyValue value;
        std::optional<bool> asBool;
        std::optional<std::int64_t> asInt;
        std::optional<double> asDouble;
    };
    // The expected results are in the order bool, integer, double. Only 0 and 1 become a bool, as
    // integer or real. 2.5 has no integer, and 1e19 is beyond the largest, about 9.22e18. 2^53 + 1
    // is the first positive integer that a double can't hold, so it has no exact double; -2^63 is
    // a power of two and converts both ways.
    const Case cases[] = {
        {true, true, 1, 1.0},
        {false, false, 0, 0.0},
        {0, false, 0, 0.0},
        {1, true, 1, 1.0},
        {2, std::nullopt, 2, 2.0},
        {-1, std::nullopt, -1, -1.0},
        {1.0, true, 1, 1.0},
        {0.0, false, 0, 0.0},
        {2.5, std::nullopt, std::nullopt, 2.5},
        {-3.0, std::nullopt, -3, -3.0},
        {1e19, std::nullopt, std::nullopt, 1e19},
        {-9223372036854775808.0, std::nullopt, int64Min, -9223372036854775808.0},
        {int64Max, std::nullopt, int64Max, std::nullopt}, // 2^63-1 has no double
        {(std::int64_t{1} << 53) + 1, std::nullopt, (std::int64_t{1} << 53) + 1, std::nullopt},
        {"1", std::nullopt, std::nullopt, std::nullopt},
        {Bytes{1}, std::nullopt, std::nullopt, std::nullopt},
        {PropertyValue(), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.debugDescription());
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asDouble(), c.asDouble);
    }
    // EXPECT_FALSE on an optional asks whether it is empty, not whether the value inside is false
    // or zero.
    EXPECT_FALSE(PropertyValue(nan).asInt());
    EXPECT_FALSE(PropertyValue(nan).asBool());
    EXPECT_EQ(PropertyValue("a").asString(), "a");
    EXPECT_FALSE(PropertyValue(1).asString());
}

TEST(PropertyValueTests, LenientConversionsOfNumbersFollowTheFoundationAccessors) {
    EXPECT_EQ(PropertyValue(2).lenientBool(), true);
    // Compared with `false`, since the optional has to hold a value here; testing the optional
    // itself would mix up "false" and "no answer".
    EXPECT_EQ(PropertyValue(0.0).lenientBool(), false);
    EXPECT_EQ(PropertyValue(nan).lenientBool(), true);
    // Reals are cut off toward zero: 2.9 gives 2 and -2.9 gives -2, not -3. NaN and numbers out of
    // range have no integer at all, whereas text that is out of range goes to the nearest limit.
    EXPECT_EQ(PropertyValue(2.9).lenientInt(), 2);
    EXPECT_EQ(PropertyValue(-2.9).lenientInt(), -2);
    EXPECT_FALSE(PropertyValue(nan).lenientInt());
    EXPECT_FALSE(PropertyValue(1e19).lenientInt());
    // asDouble refuses this number; the lenient form accepts rounding up to 2^63.
    EXPECT_EQ(PropertyValue(int64Max).lenientDouble(), 9223372036854775808.0);
    EXPECT_EQ(PropertyValue(true).lenientString(), "1");
    EXPECT_EQ(PropertyValue(-12).lenientString(), "-12");
    EXPECT_EQ(PropertyValue(0.1).lenientString(), "0.1");
    EXPECT_EQ(PropertyValue(3.0).lenientString(), "3");
    EXPECT_EQ(PropertyValue(nan).lenientString(), "nan");
    EXPECT_EQ(PropertyValue(-HUGE_VAL).lenientString(), "-inf");
    for (const PropertyValue& other :
         {PropertyValue(), PropertyValue(Date()), PropertyValue(Bytes{}),
          PropertyValue(PropertyValue::Array{}), PropertyValue(PropertyValue::Dictionary{})}) {
        EXPECT_FALSE(other.lenientBool());
        EXPECT_FALSE(other.lenientInt());
        EXPECT_FALSE(other.lenientDouble());
        EXPECT_FALSE(other.lenientString());
    }
}

TEST(PropertyValueTests, LenientConversionsOfTextFollowTheFoundationStringAccessors) {
    struct Case {
        const char* text;
        std::int64_t integer;
        double real;
        bool boolean;
    };
    // Integers stop at the first character that isn't a digit, so "1.5e3x" is 1, while the real
    // reads on to 1500. An exponent without digits is ignored. For the bool, white space, a sign
    // and zeros are skipped and the next character decides: y, t or a digit from 1 to 9 means
    // true. So ".5" is false, "00y" true and "1e-400" true although its real is 0. The literal
    // before "42" is split because a hex escape would swallow the digits.
    const Case cases[] = {
        {"12", 12, 12.0, true},
        {"  12abc", 12, 12.0, true},
        {"\t\n-7.9", -7, -7.9, true},
        {"\xC2\xA0\xE3\x80\x80"
         "42",
         42, 42.0, true}, // no-break space, ideographic space
        {"+3", 3, 3.0, true},
        {"", 0, 0.0, false},
        {"abc", 0, 0.0, false},
        {"-0x1F", 0, -0.0, false},
        {"99999999999999999999", int64Max, 1e20, true},
        {"-99999999999999999999", int64Min, -1e20, true},
        {"-9223372036854775808", int64Min, -9223372036854775808.0, true},
        {"1.5e3x", 1, 1500.0, true},
        {".5", 0, 0.5, false},
        {"5.", 5, 5.0, true},
        {"1e", 1, 1.0, true},
        {"e5", 0, 0.0, false},
        {"1e400", 1, HUGE_VAL, true},
        {"-1e400", -1, -HUGE_VAL, true},
        {"1e-400", 1, 0.0, true},
        {"0.000e999999999", 0, 0.0, false},
        {"inf", 0, 0.0, false},
        {"nan", 0, 0.0, false},
        {"YES", 0, 0.0, true},
        {"no", 0, 0.0, false},
        {"true", 0, 0.0, true},
        {"False", 0, 0.0, false},
        {"-007", -7, -7.0, true},
        {"000", 0, 0.0, false},
        {"00y", 0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PropertyValue value(c.text);
        EXPECT_EQ(value.lenientInt(), c.integer);
        EXPECT_EQ(value.lenientDouble(), c.real);
        EXPECT_EQ(value.lenientBool(), c.boolean);
        // Text comes back unchanged, with its spaces and trailing characters.
        EXPECT_EQ(value.lenientString(), c.text);
    }
}

TEST(PropertyValueTests, LookupsAnswerNullForWhatIsMissing) {
    PropertyValue::Dictionary entries;
    entries["stored null"] = PropertyValue();
    entries["list"] = PropertyValue::Array{1, "two"};
    const PropertyValue value(entries);

    EXPECT_EQ(value["list"][1], PropertyValue("two"));
    EXPECT_TRUE(value["list"][2].isNull());
    // A missing key gives null, and looking into null gives null again, so a whole path can be
    // followed without checks between the steps.
    EXPECT_TRUE(value["missing"]["deeper"].isNull());
    // Lookup answers null both for a stored null and for a missing key; only contains tells them
    // apart.
    EXPECT_TRUE(value.contains("stored null"));
    EXPECT_FALSE(value.contains("missing"));
    EXPECT_EQ(value.size(), 2u);
    EXPECT_EQ(PropertyValue(5).size(), 0u);
}

TEST(PropertyValueTests, DebugDescriptionShowsKindsAndOrder) {
    PropertyValue::Dictionary entries;
    entries["b"] = PropertyValue::Array{1, 2.0, true, PropertyValue()};
    entries["a"] = "x\"y\n";
    entries["d"] = Bytes{0x0a, 0x1b};
    entries["t"] = Date::since1970(0);
    // Reals show a decimal point even when whole, so 2.0 can't be taken for the integer 2. Bytes
    // print as two hex digits each, dates with milliseconds, and quotes and line breaks are
    // escaped.
    EXPECT_EQ(PropertyValue(entries).debugDescription(),
              "{\"b\": [1, 2.0, true, null], \"a\": \"x\\\"y\\n\", \"d\": <0a1b>, "
              "\"t\": date(1970-01-01T00:00:00.000Z)}");
}

} // namespace
} // namespace quor
