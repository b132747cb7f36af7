// The compact fields and the byte packing readers keep their per-photo records in: each must give
// back exactly what was put in.

#include "catalog-library/Catalogs/Model/CompactFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quor::compact {
namespace {

std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Integers on both sides of every length step of the variable-length numbers and at the ends of the
// range, doubles whose sign, infinity or NaN payload a lossy coding would lose, and texts empty,
// holding a NUL, and long enough to need a two-byte length; interleaved, as a record packs them.
TEST(CompactFields, PackedValuesReadBackExactly) {
    const std::vector<std::int64_t> integers = {0,
                                                1,
                                                -1,
                                                63,
                                                64,
                                                -64,
                                                -65,
                                                127,
                                                128,
                                                8191,
                                                8192,
                                                1'600'000'000,
                                                -86'400'000,
                                                std::numeric_limits<std::int64_t>::max(),
                                                std::numeric_limits<std::int64_t>::min()};
    std::uint64_t payloadNaN = 0x7FF8'0000'0000'1234;
    double nan;
    std::memcpy(&nan, &payloadNaN, sizeof nan);
    const std::vector<double> reals = {0.0,
                                       -0.0,
                                       1.0 / 3,
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::denorm_min(),
                                       nan};
    const std::vector<std::string> texts = {"", std::string("a\0b", 3), std::string(300, 'x'),
                                            "NIKKOR Z 24-70mm \xC3\xA9"};

    CompactWriter out;
    for (std::size_t i = 0; i < integers.size(); ++i) {
        out.integer(integers[i]);
        out.real(reals[i % reals.size()]);
        out.text(texts[i % texts.size()]);
        out.number(static_cast<std::uint64_t>(integers[i]));
    }
    CompactReader in(reinterpret_cast<const std::uint8_t*>(out.bytes.data()));
    for (std::size_t i = 0; i < integers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(in.integer(), integers[i]);
        EXPECT_EQ(bitsOf(in.real()), bitsOf(reals[i % reals.size()]));
        EXPECT_EQ(in.text(), texts[i % texts.size()]);
        EXPECT_EQ(in.number(), static_cast<std::uint64_t>(integers[i]));
    }
}

// A rarely set value is copied with its record (a change to the copy leaves the original alone); a
// shared text is shared by its copies and stands for the optional it was made from.
TEST(CompactFields, RarelySetCopiesAndSharedTextShares) {
    RarelySet<std::string> none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none, std::nullopt);
    EXPECT_EQ(none.value_or("fallback"), "fallback");
    RarelySet<std::string> set = std::string("value");
    RarelySet<std::string> copy = set;
    *copy = "changed";
    EXPECT_EQ(set, std::optional<std::string>("value"));
    EXPECT_EQ(copy.optional(), std::optional<std::string>("changed"));
    copy = none;
    EXPECT_FALSE(copy.has_value());

    const SharedText path = std::string("/Volumes/Photos/a.jpg");
    const SharedText again = path;
    EXPECT_EQ(&*again, &*path);
    EXPECT_EQ(again, "/Volumes/Photos/a.jpg");
    EXPECT_EQ(std::optional<std::string>(again), std::optional<std::string>("/Volumes/Photos/a.jpg"));
    EXPECT_EQ(SharedText(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(SharedText(std::string()).optional(), std::optional<std::string>(""));
}

} // namespace
} // namespace quor::compact
