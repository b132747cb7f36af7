/*
 * Covers several small, independent types: display names, a count tied to a date, a set of
 * optional hashes, angle conversion and exception wrappers. The wrappers get the closest look,
 * because the order of body, catch block and finally block, and the kind of exception thrown,
 * decide what reaches the caller.
 */
#include "core/Types/AKCoreMLRequestType.h"
#include "core/Types/AngleConversions.h"
#include "core/Types/CountOnDate.h"
#include "core/Types/PradixHashes.h"
#include "core/Types/WBTry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace quor {
namespace {

TEST(AKCoreMLRequestType, DisplayNames) {
    EXPECT_EQ(displayName(AKCoreMLRequestType::NimaTech), "Nima Tech");
    // The names follow no single rule: this one keeps its words joined, CloseUp Style is split,
    // and the portrait one reverses the word order. They cannot be derived from the enumerators.
    EXPECT_EQ(displayName(AKCoreMLRequestType::AerialStyle), "AerialStyle");
    EXPECT_EQ(displayName(AKCoreMLRequestType::CloseUpStyle), "CloseUp Style");
    EXPECT_EQ(displayName(AKCoreMLRequestType::FaceDetectionPortrait), "Portrait Face Detection");
    EXPECT_EQ(displayName(AKCoreMLRequestType::FaceSignature), "Face Signature");
}

TEST(CountOnDate, OrdersByCountButEqualityNeedsTheDate) {
    const CountOnDate a(Date::since1970(0), 5);
    const CountOnDate b(Date::since1970(86400), 5);
    // Ordering looks at the count alone, while equality also needs the date. Two records can
    // therefore be neither less nor greater and still unequal, and an ordered set would treat them
    // as duplicates.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a > b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(a >= b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, CountOnDate(Date::since1970(0), 5));

    std::vector<CountOnDate> timeline = {CountOnDate(Date::since1970(1), 9),
                                         CountOnDate(Date::since1970(2), 1),
                                         CountOnDate(Date::since1970(3), 4)};
    std::sort(timeline.begin(), timeline.end());
    EXPECT_EQ(timeline[0].count, 1);
    EXPECT_EQ(timeline[1].count, 4);
    EXPECT_EQ(timeline[2].count, 9);
}

TEST(CountOnDate, DebugDescription) {
    // 2020-01-02T03:04:05.678Z
    const CountOnDate record(Date::since1970(1577934245.678), 12);
    EXPECT_EQ(record.debugDescription(), "Count: 12 onDate: 2020-01-02T03:04:05.678Z");
}

TEST(PradixHashes, SelectionByProviderOptions) {
    const PradixHashes hashes(1, 2, 4);
    struct Case {
        std::uint32_t options;
        std::optional<std::int64_t> expected;
    };
    // The options are bits, and the lowest known bit that is set wins: 6 is 2 + 4 and gives the
    // second hash, 7 gives the first. No bits, or only an unknown one such as 8, give nothing.
    const Case cases[] = {
        {0, std::nullopt}, {1, 1}, {2, 2}, {4, 4}, {6, 2}, {7, 1}, {5, 1}, {8, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hashes.hash(c.options), c.expected) << "options " << c.options;

    EXPECT_TRUE(PradixHashes().isEmpty());
    EXPECT_FALSE(PradixHashes(std::nullopt, std::nullopt, 7).isEmpty());
    // A requested hash that is missing gives an empty result, though the other two are present.
    EXPECT_EQ(PradixHashes(std::nullopt, 3, 7).hash(PradixHashes::averageHashOption), std::nullopt);
}

TEST(AngleConversions, WholeAnglesAreExact) {
    // These compare exactly, so the order of multiplying and dividing in the conversion matters.
    // The 90 degree case allows a few units of rounding.
    EXPECT_EQ(degreesToRadians(180), std::numbers::pi);
    EXPECT_EQ(radiansToDegrees(std::numbers::pi), 180.0);
    EXPECT_DOUBLE_EQ(degreesToRadians(90), std::numbers::pi / 2);
}

// Not derived from std::exception, so it stands for exceptions that the wrappers must not
// intercept.
struct Foreign {
    int value;
};

TEST(WBTry, CatchDecidesAndFinallyAlwaysRuns) {
    // Caught and let go.
    int finallyRuns = 0;
    std::string seen;
    EXPECT_NO_THROW(WBTry::tryBlock([] { throw std::runtime_error("bad data"); },
                                    [&](std::exception_ptr e) {
                                        // An exception_ptr cannot be read directly, so the block
                                        // rethrows it to reach the message.
                                        try {
                                            std::rethrow_exception(e);
                                        } catch (const std::exception& ex) {
                                            seen = ex.what();
                                        }
                                        // False drops the exception, true sends it on to the
                                        // caller.
                                        return false;
                                    },
                                    [&] { ++finallyRuns; }));
    EXPECT_EQ(seen, "bad data");
    EXPECT_EQ(finallyRuns, 1);

    // Caught and rethrown: the finally block still runs first.
    EXPECT_THROW(WBTry::tryBlock([] { throw std::runtime_error("again"); },
                                 [](std::exception_ptr) { return true; }, [&] { ++finallyRuns; }),
                 std::runtime_error);
    EXPECT_EQ(finallyRuns, 2);

    // No catch block: dropped.
    EXPECT_NO_THROW(WBTry::tryBlock([] { throw std::runtime_error("dropped"); }));

    // The catch block's own exception replaces the caught one.
    EXPECT_THROW(WBTry::tryBlock([] { throw std::runtime_error("first"); },
                                 [](std::exception_ptr) -> bool { throw std::logic_error("from catch"); }),
                 std::logic_error);

    // A foreign exception passes through unchanged without asking the catch block.
    bool asked = false;
    EXPECT_THROW(WBTry::tryBlock([] { throw Foreign{3}; },
                                 [&](std::exception_ptr) {
                                     asked = true;
                                     return false;
                                 },
                                 [&] { ++finallyRuns; }),
                 Foreign);
    EXPECT_FALSE(asked);
    // The finally block ran for the foreign exception too, taking the total from 2 to 3.
    EXPECT_EQ(finallyRuns, 3);

    // An exception of the finally block wins over a marked one.
    EXPECT_THROW(WBTry::tryBlock([] { throw std::runtime_error("marked"); },
                                 [](std::exception_ptr) { return true; },
                                 [] { throw std::out_of_range("finally"); }),
                 std::out_of_range);
}

TEST(WBTry, PerformCatchingException) {
    bool ran = false;
    EXPECT_NO_THROW(performCatchingException([&] { ran = true; }));
    EXPECT_TRUE(ran);

    // Written out by hand because the caught error is inspected further. FAIL covers the case
    // where nothing is thrown.
    try {
        performCatchingException([] { throw std::runtime_error("malformed archive"); });
        FAIL() << "expected a TryError";
    } catch (const TryError& error) {
        EXPECT_EQ(TryError::domain, "Try");
        EXPECT_EQ(TryError::code, 1);
        EXPECT_EQ(TryError::exceptionKey, "exception");
        ASSERT_TRUE(error.exception());
        // The original exception travels inside the error with its type intact, and its message is
        // part of what().
        EXPECT_THROW(std::rethrow_exception(error.exception()), std::runtime_error);
        EXPECT_NE(std::string(error.what()).find("malformed archive"), std::string::npos);
    }

    // A foreign exception is not wrapped in a TryError and arrives as its own type.
    EXPECT_THROW(performCatchingException([] { throw Foreign{1}; }), Foreign);
}

} // namespace
} // namespace quor
