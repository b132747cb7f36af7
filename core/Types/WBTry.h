#pragma once

// Running work that may raise an exception object, and turning such an exception into an ordinary
// error. An exception object is anything derived from std::exception (decoders of outside data throw
// those when the data is malformed); anything else thrown is foreign and passes through unchanged.

#include "core/Base/Error.h"

#include <exception>
#include <functional>
#include <string_view>

namespace quor {

class WBTry {
public:
    // Receives the exception raised by the try block; answers whether to rethrow it.
    using CatchAndRethrowBlock = std::function<bool(std::exception_ptr exception)>;

    // Runs tryBlock. An exception object it raises goes to catchAndRethrowBlock, whose answer decides
    // whether it is rethrown (without a catch block it is dropped; an exception raised by the catch
    // block is rethrown instead). A foreign exception is rethrown unchanged without asking the catch
    // block. finallyBlock runs in every case; an exception it raises propagates at once and replaces
    // any other.
    static void tryBlock(const std::function<void()>& tryBlock,
                         const CatchAndRethrowBlock& catchAndRethrowBlock = {},
                         const std::function<void()>& finallyBlock = {});
};

// The error that performCatchingException throws: domain "Try", code 1, the caught exception object
// under the user-information key "exception".
class TryError : public Error {
public:
    static constexpr std::string_view domain = "Try";
    static constexpr int code = 1;
    static constexpr std::string_view exceptionKey = "exception";

    explicit TryError(std::exception_ptr exception);

    const std::exception_ptr& exception() const { return _exception; }

private:
    std::exception_ptr _exception;
};

// Runs work; when it raises an exception object, throws a TryError holding it. Foreign exceptions
// pass through unchanged.
void performCatchingException(const std::function<void()>& work);

} // namespace quor
