// Which failures end a run: those every later write into the destination would meet as well. A file
// missing or unreadable on the source's side belongs to that file; the same errno on the
// destination's side means the destination went away.

#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "database/DatabaseError.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quor {
namespace {

FileTaskError fileError(int error, bool onDestination) {
    return FileTaskError("FileSystem error [Failed to copy a file]", "a.jpg", std::strerror(error),
                         std::string("copy of a.jpg: ") + std::strerror(error), error, onDestination);
}

TEST(RunEndingFailure, OnlyFailuresThatRepeatForEveryWriteEndTheRun) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool endsTheRun;
    };
    const Case cases[] = {
        {"no space, on either side", std::make_exception_ptr(fileError(ENOSPC, false)), true},
        {"quota", std::make_exception_ptr(fileError(EDQUOT, true)), true},
        {"read-only file system", std::make_exception_ptr(fileError(EROFS, true)), true},
        {"source file deleted", std::make_exception_ptr(fileError(ENOENT, false)), false},
        {"source unreadable", std::make_exception_ptr(fileError(EIO, false)), false},
        {"destination gone", std::make_exception_ptr(fileError(ENOENT, true)), true},
        {"destination disk failing", std::make_exception_ptr(fileError(EIO, true)), true},
        {"name taken", std::make_exception_ptr(fileError(EEXIST, true)), false},
        {"no errno", std::make_exception_ptr(fileError(0, true)), false},
        {"database full", std::make_exception_ptr(DatabaseError(SQLITE_FULL, "database or disk is full")),
         true},
        {"database busy", std::make_exception_ptr(DatabaseError(SQLITE_BUSY, "database is locked")), false},
        {"file system error",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "cannot create directory", std::make_error_code(std::errc::read_only_file_system))),
         true},
        {"anything else", std::make_exception_ptr(std::runtime_error("the reader went away")), false},
        {"already ending", std::make_exception_ptr(RunEndingFailure("stopped")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = run_ending::failureText(c.error);
        EXPECT_EQ(text.has_value(), c.endsTheRun);
        if (text) {
            EXPECT_EQ(*text, describe(c.error)) << "the failure's own words";
        }
    }
}

} // namespace
} // namespace quor
