/*
 * Checks that describe turns an exception_ptr of whatever content, even an int or null, into a
 * text, and that errorAs finds an error by its type or a base type.
 */
#include "core/Base/Error.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

// An error whose shown text is looked up later than what() was made.
class TranslatedError : public Error {
public:
    // This text differs from errorDescription on purpose: if describe read what() instead of the
    // virtual method, the first case below would fail.
    TranslatedError() : Error("message of the moment") {}
    int errorCode() const override { return 7; }
    std::string errorDescription() const override { return "translated text"; }
};

TEST(Error, oneDescriptionForEveryKindOfFailure) {
    const struct {
        std::exception_ptr error;
        std::string expected;
    } cases[] = {
        {std::make_exception_ptr(TranslatedError()), "translated text"},
        {std::make_exception_ptr(Error("plain")), "plain"},
        {std::make_exception_ptr(std::out_of_range("out of range")), "out of range"},
        {std::make_exception_ptr(42), "unknown error"},
        {nullptr, "unknown error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.error), c.expected);
}

TEST(Error, errorAsPicksOutOneKindAndItsSubclasses) {
    const auto translated = std::make_exception_ptr(TranslatedError());
    ASSERT_TRUE(errorAs<TranslatedError>(translated));
    EXPECT_EQ(errorAs<TranslatedError>(translated)->errorCode(), 7);
    // Through the base, the case and the text are the subclass's.
    ASSERT_TRUE(errorAs<Error>(translated));
    // The cast to the base shows that the override is reached through virtual dispatch.
    EXPECT_EQ(static_cast<const Error&>(*errorAs<TranslatedError>(translated)).errorDescription(),
              "translated text");
    EXPECT_FALSE(errorAs<TranslatedError>(std::make_exception_ptr(Error("other"))));
    // An int is no Error and a null pointer holds nothing, so both lookups come back empty instead
    // of throwing.
    EXPECT_FALSE(errorAs<Error>(std::make_exception_ptr(7)));
    EXPECT_FALSE(errorAs<Error>(nullptr));
}

} // namespace
} // namespace quor
