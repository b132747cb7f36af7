/*
 * Rethrows a stored exception to learn its type; Error is caught before its base std::exception,
 * so that errorDescription() wins over what().
 */
#include "core/Base/Error.h"

namespace quor {

std::string describe(std::exception_ptr error) {
    if (!error)
        return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.errorDescription();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace quor
