#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace quor {

// Base of every error the project throws. Each component's error enumeration becomes one class
// deriving from this one that keeps its case and payload; what() gives the system's own text as of
// the moment the error was made.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}

    // The case within the error's enumeration (0 for an error without cases).
    virtual int errorCode() const { return 0; }
    // The text shown to the user; errors with a string table look it up now. what() by default.
    virtual std::string errorDescription() const { return what(); }
};

// The one description of any failure: errorDescription() of the project's errors, what() of any
// other exception, "unknown error" for anything else and for no exception at all.
std::string describe(std::exception_ptr error);

// A copy of the failure when it is (or derives from) E; nothing otherwise. For the few places that
// treat one kind of error apart, instead of a ladder of catch clauses.
template <class E>
std::optional<E> errorAs(std::exception_ptr error) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
        // Not an E: the caller handles every other failure itself.
    }
    return std::nullopt;
}

} // namespace quor
