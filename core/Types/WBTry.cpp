/*
 * Runs work with catch and finally steps, and builds on that to turn standard exceptions into
 * TryError. An exception due to be rethrown is parked in a pointer until the finally step has run.
 */
#include "core/Types/WBTry.h"

#include <fmt/format.h>

namespace quor {

namespace {

// what() of the failure as it was thrown (the error text of the moment, not a translation).
std::string whatOf(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace

void WBTry::tryBlock(const std::function<void()>& tryBlock, const CatchAndRethrowBlock& catchAndRethrowBlock,
                     const std::function<void()>& finallyBlock) {
    std::exception_ptr marked;
    try {
        tryBlock();
    } catch (const std::exception&) {
        if (catchAndRethrowBlock) {
            const std::exception_ptr raised = std::current_exception();
            try {
                if (catchAndRethrowBlock(raised))
                    marked = raised;
            } catch (...) {
                // Catching here keeps an exception from the catch block from skipping
                // finallyBlock.
                marked = std::current_exception();
            }
        }
    } catch (...) {
        marked = std::current_exception();
    }
    if (finallyBlock)
        finallyBlock();
    if (marked)
        std::rethrow_exception(marked);
}

// The base is initialised before the member, so whatOf reads the pointer before it is moved from.
TryError::TryError(std::exception_ptr exception)
    : Error(fmt::format("{} error {}: {}", domain, code, whatOf(exception))),
      _exception(std::move(exception)) {}

void performCatchingException(const std::function<void()>& work) {
    std::exception_ptr caught;
    WBTry::tryBlock(work, [&caught](std::exception_ptr exception) {
        caught = std::move(exception);
        // Answering false stops tryBlock from rethrowing, so control reaches the check below;
        // foreign exceptions never come here.
        return false;
    });
    if (caught)
        throw TryError(caught);
}

} // namespace quor
